// The zoom bar under the canvas: its panels' menus and tumblers, the
// automation range controls and the selection boxes, in the main window.
#include <gtest/gtest.h>

#include <string>

#include "base/units.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/zoombar.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

// The fixture supplies the window, project and X server; this class only shortens the path to the
// zoom bar. bar() may be called only after open_window(), which creates mwindow.gui.
class ZoomBarTest : public tltest::TimelineTest {
 protected:
  ZoomBar *bar() { return mwindow.gui->zoombar; }
};

// Each table row gives a panel's entry count and end values, and the two must agree as doublings:
// 1 to 1048576 is 2^0 to 2^20, so 21 entries; 8 to 262144 is 2^3 to 2^18, so 16; 32 to 1024 is 2^5
// to 2^10, so 6. A changed limit therefore needs a changed count.
TEST_F(ZoomBarTest, PanelsOfferTheirPowersOfTwoAndClampTheirSteps) {
  open_window();
  ASSERT_TRUE(bar());
  const struct {
    const char *what;
    ZoomPanel *panel;
    int entries;
    double min, max;
  } panels[] = {
      {"samples", bar()->sample_zoom, 21, 1, 1048576},
      {"amplitude", bar()->amp_zoom, 16, 8, 262144},
      {"tracks", bar()->track_zoom, 6, 32, 1024},
  };
  for (const auto &p : panels) {
    EXPECT_EQ(p.panel->zoom_table.total, p.entries) << p.what;
    EXPECT_EQ(p.panel->zoom_text->total_items(), p.entries) << p.what;
    EXPECT_EQ(p.panel->zoom_table.values[0]->value, p.min) << p.what;
    EXPECT_EQ(p.panel->zoom_table.values[p.entries - 1]->value, p.max)
        << p.what;
    // The ends hold.
    p.panel->value = p.max;
    EXPECT_EQ(p.panel->step(1), p.max) << p.what;
    p.panel->value = p.min;
    EXPECT_EQ(p.panel->step(0), p.min) << p.what;
  }
  // The amplitude and track texts are plain numbers.
  EXPECT_STREQ(bar()->amp_zoom->zoom_table.values[1]->text, "16");
  // A value off the menu shows the first entry's text, yet steps from its
  // own value.
  ZoomPanel *amp = bar()->amp_zoom;
  // 12 lies between the entries 8 and 16. Doubling gives 24; halving gives 6, which is raised to
  // the minimum of 8. The two calls in a row also show that step() returns the new value without
  // storing it: had the first kept 24, the second would return 12.
  locked([&] {
    amp->update(12.0);
    return true;
  });
  EXPECT_STREQ(amp->get_text(), "8");
  EXPECT_EQ(amp->step(1), 24);
  EXPECT_EQ(amp->step(0), 8);
}

// A panel built from a caller's table moves to the neighbouring entry instead of doubling or
// halving. It is a local object under the zoom bar, so it is destroyed at the end of the test
// body, before TearDown deletes the window that holds it.
TEST_F(ZoomBarTest, TableFormStepsAlongItsEntries) {
  open_window();
  // Declared before the panel, so the array outlives it.
  double table[] = {0.25, 0.5, 1, 2};
  const struct {
    double value;
    int up;
    double expected;
  } cases[] = {
      {0.5, 1, 1},
      {0.5, 0, 0.25},
      {2, 1, 2},
      {0.25, 0, 0.25},
      // A value missing from the table goes to its last entry.
      {0.7, 1, 2},
      {0.7, 0, 2},
  };
  ZoomPanel panel(&mwindow, bar(), 1.0, 0, 0, 80, table, 4, ZOOM_PERCENTAGE);
  locked([&] {
    panel.create_objects();
    return true;
  });
  EXPECT_STREQ(panel.zoom_table.values[0]->text, "25%");
  EXPECT_EQ(panel.text_to_zoom("200%"), 2);
  // Text that matches no entry falls back to the first one, here 0.25, whereas a missing value in
  // step() ends at the last one.
  EXPECT_EQ(panel.text_to_zoom("nonsense"), 0.25);
  for (const auto &c : cases) {
    panel.value = c.value;
    EXPECT_EQ(panel.step(c.up), c.expected) << c.value << " " << c.up;
  }
}

TEST_F(ZoomBarTest, SampleTumblerZoomsTheTimeline) {
  open_window();
  LocalSession *local = edl->local_session;
  // The zoom is written straight into the project, so bar()->update() has to bring the panel in
  // line before the tumbler steps from it.
  local->zoom_sample = 1024;
  locked([&] {
    bar()->update();
    bar()->sample_zoom->zoom_tumbler->handle_up_event();
    return true;
  });
  // One step up doubles 1024 to 2048; the two steps down that follow pass 1024 again and end at
  // 512.
  EXPECT_EQ(local->zoom_sample, 2048);
  locked([&] {
    bar()->sample_zoom->zoom_tumbler->handle_down_event();
    bar()->sample_zoom->zoom_tumbler->handle_down_event();
    return true;
  });
  EXPECT_EQ(local->zoom_sample, 512);
  // Its texts are the durations the canvas shows, in the time format; a
  // new format rebuilds them.
  EDLSession *session = edl->session;
  int canvas_w = mwindow.edit_canvas_w();
  ASSERT_GT(canvas_w, 0);
  // Computes a menu text independently of the panel: samples per pixel times canvas width, divided
  // by the sample rate, is the visible time in seconds. At 1024 samples per pixel, 48000 Hz and a
  // canvas 1500 pixels wide that is 32 seconds. The session is read at each call, so the result
  // follows the time format set just before.
  auto expected = [&](double samples) {
    char text[64];
    Units::totext(text, samples * canvas_w / session->sample_rate,
                  session->time_format, (int)session->sample_rate,
                  (float)session->frame_rate, session->frames_per_foot);
    return std::string(text);
  };
  session->time_format = TIME_HMS;
  locked([&] {
    bar()->redraw_time_dependancies();
    return true;
  });
  // Entry 10 is 2^10, or 1024 samples per pixel.
  EXPECT_EQ(bar()->sample_zoom->zoom_table.values[10]->text, expected(1024));
  session->time_format = TIME_SAMPLES;
  locked([&] {
    bar()->redraw_time_dependancies();
    return true;
  });
  // The count is checked again because a rebuild that appended to the old entries would leave 42.
  EXPECT_EQ(bar()->sample_zoom->zoom_table.total, 21);
  EXPECT_EQ(bar()->sample_zoom->zoom_table.values[10]->text, expected(1024));
  // The zoom is still 512 from the tumbler steps, so the rebuilt menu must keep showing that entry
  // in the new format.
  EXPECT_EQ(std::string(bar()->sample_zoom->get_text()), expected(512));
}

// The rows run in order on one project and build on each other. The first sets the fade range to
// -40 to 6; "5 to 3" does not rise and "12" has no second number, so both must leave that range in
// place. For the zoom group the lower end -1 is raised to 0.
TEST_F(ZoomBarTest, RangeBoxTakesOnlyARisingRange) {
  open_window();
  LocalSession *local = edl->local_session;
  const struct {
    int group;
    const char *typed;
    float min, max;
    const char *shown;
  } cases[] = {
      {AUTOGROUPTYPE_AUDIO_FADE, "-40 to 6", -40, 6, "-40.0 to 6.0\n"},
      {AUTOGROUPTYPE_AUDIO_FADE, "5 to 3", -40, 6, "-40.0 to 6.0\n"},
      {AUTOGROUPTYPE_AUDIO_FADE, "12", -40, 6, "-40.0 to 6.0\n"},
      {AUTOGROUPTYPE_ZOOM, "-1 to 2", 0, 2, "0.000 to 2.000\n"},
      {AUTOGROUPTYPE_X, "-100 to 100", -100, 100, "-100 to 100\n"},
  };
  for (const auto &c : cases) {
    // The group is chosen first, because the typed range goes to the group on show.
    // update_autozoom() then rewrites the box from the stored range, which is how a refused entry
    // disappears from it.
    locked([&] {
      mwindow.zoombar_showautotype = c.group;
      bar()->auto_text->update(c.typed);
      bar()->auto_text->handle_event();
      bar()->update_autozoom();
      return true;
    });
    EXPECT_EQ(local->automation_mins[c.group], c.min) << c.typed;
    EXPECT_EQ(local->automation_maxs[c.group], c.max) << c.typed;
    EXPECT_STREQ(bar()->auto_text->get_text(), c.shown) << c.typed;
  }
  // The group menu names the five groups.
  EXPECT_EQ(bar()->auto_type->total_items(), 5);
  EXPECT_STREQ(AutoTypeMenu::to_text(AUTOGROUPTYPE_Y), "Y:");
  EXPECT_STREQ(AutoTypeMenu::to_text(AUTOGROUPTYPE_INT255), "??");
  EXPECT_EQ(AutoTypeMenu::from_text("Zoom:"), AUTOGROUPTYPE_ZOOM);
}

// The last argument of set_selection() tells which box was edited: 1 is from, 2 is length, 3 is
// to. The edited box wins a conflict, so from 7 and to 5 collapse to 7 when from was edited and to
// 5 when to was. An edited length moves the end and ignores the to box: 10 plus 3 gives 13, while
// 10 minus 2 gives 8 and pulls the start back with it.
TEST_F(ZoomBarTest, SelectionBoxesSetTheSelection) {
  open_window();
  EDLSession *session = edl->session;
  session->time_format = TIME_SECONDS;
  // The frame rate decides the aligned case: 1.01 s is 25.25 frames and rounds to 25, or 1.0 s;
  // 2.03 s is 50.75 frames and rounds to 51, or 2.04 s.
  session->frame_rate = 25;
  LocalSession *local = edl->local_session;
  const struct {
    const char *what;
    const char *from, *length, *to;
    int which;
    double start, end;
  } cases[] = {
      {"from and to", "2", "0", "5", 1, 2, 5},
      {"to before from, in from", "7", "0", "5", 1, 7, 7},
      {"to before from, in to", "7", "0", "5", 3, 5, 5},
      {"a length", "10", "3", "0", 2, 10, 13},
      {"a negative length", "10", "-2", "0", 2, 8, 8},
      {"aligned to frames", "1.01", "0", "2.03", 1, 1.0, 2.04},
  };
  for (const auto &c : cases) {
    locked([&] {
      bar()->from_value->update(c.from);
      bar()->length_value->update(c.length);
      bar()->to_value->update(c.to);
      bar()->set_selection(c.which);
      return true;
    });
    EXPECT_NEAR(local->get_selectionstart(1), c.start, 1e-9) << c.what;
    EXPECT_NEAR(local->get_selectionend(1), c.end, 1e-9) << c.what;
  }
  // The boxes show the selection again, start and end with the timecode
  // offset, the length without.
  session->timecode_offset[1] = 10;
  local->set_selectionstart(2);
  local->set_selectionend(5);
  locked([&] {
    bar()->update_clocks();
    return true;
  });
  // With the offset of 10, start 2 shows as 12 and end 5 as 15, while the length stays 5 - 2 = 3.
  EXPECT_STREQ(bar()->from_value->get_text(), "0012.000");
  EXPECT_STREQ(bar()->length_value->get_text(), "0003.000");
  EXPECT_STREQ(bar()->to_value->get_text(), "0015.000");
}

// The tumblers clicked with xdotool: the upper half zooms out, the lower
// half in, and the menu shows the new duration.
TEST_F(ZoomBarTest, ClickedTumblerChangesTheView) {
  VZ_REQUIRE_PROGRAM("xdotool");
  open_window();
  LocalSession *local = edl->local_session;
  local->zoom_sample = 256;
  locked([&] {
    bar()->update();
    return true;
  });
  // From here on the event loop's thread handles the clicks, so results are awaited with
  // wait_for(), which takes the window's lock for each look.
  run_window();
  ZoomTumbler *tumbler = bar()->sample_zoom->zoom_tumbler;
  std::string x = std::to_string(tumbler->get_w() / 2);
  // Three pixels below the top edge is in the upper half; the later click, three pixels above the
  // bottom edge, is in the lower half.
  ASSERT_TRUE(xdotool(tumbler, "mousemove --window WID " + x + " 3 click 1"));
  EXPECT_TRUE(wait_for([&] { return local->zoom_sample == 512; }))
      << local->zoom_sample;
  ASSERT_TRUE(xdotool(tumbler, "mousemove --window WID " + x + " " +
                                   std::to_string(tumbler->get_h() - 3) +
                                   " click 1"));
  // The value and the menu text are awaited together, so a moment when only one of them has
  // changed does not end the wait.
  EXPECT_TRUE(wait_for([&] {
    return local->zoom_sample == 256 &&
           std::string(bar()->sample_zoom->get_text()) ==
               bar()->sample_zoom->value_to_text(256, 1);
  })) << local->zoom_sample;
  // The track height tumbler changes the tracks' height.
  local->zoom_track = 64;
  locked([&] {
    bar()->update();
    return true;
  });
  tumbler = bar()->track_zoom->zoom_tumbler;
  ASSERT_TRUE(xdotool(tumbler, "mousemove --window WID " + x + " 3 click 1"));
  EXPECT_TRUE(wait_for([&] { return local->zoom_track == 128; }))
      << local->zoom_track;
  // Joins the event loop's thread. TearDown does the same if an assertion leaves the test early.
  close_window();
}

}  // namespace
