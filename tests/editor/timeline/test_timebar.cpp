// The time rulers driven by xdotool in a running main window: clicks and
// drags put the insertion point, double clicks select between labels,
// Ctrl+click changes the time format, a drag past the canvas scrolls it;
// label and point toggles follow the project; and the preview region of a
// whole-project ruler is dragged by its edges and inside.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/trackcanvas.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

class Rulers : public tltest::TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    if (IsSkipped()) return;
    VZ_REQUIRE_PROGRAM("xdotool");
    // A silent WAV of 60 s gives the tracks their length.
    std::string wav = dir.file("quiet.wav");
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i anullsrc=r=8000:cl=mono -t 60 -c:a pcm_s16le", wav));
    add_track(TRACK_AUDIO, add_asset(wav), 60.0);
    edl->session->cursor_on_frames = 1;
    edl->session->time_format = 0;
    edl->local_session->zoom_sample = 4800;  // a tenth of a second a pixel
    edl->labels->toggle_label(2.0, 2.0);
    edl->labels->toggle_label(5.0, 5.0);
    open_window();
    run_window();
  }
  // The time under column X of the main ruler, on a frame.
  double time_at(int x) {
    return std::floor((x + edl->local_session->view_start) * 0.1 * 10 + 1e-9) /
           10;
  }
  bool selection_is(double start, double end) {
    return wait_for([&] {
      return std::fabs(edl->local_session->selectionstart - start) < 1e-6 &&
             std::fabs(edl->local_session->selectionend - end) < 1e-6;
    });
  }
};

TEST_F(Rulers, ClicksAndDragsMoveTheInsertionPoint) {
  MTimeBar *bar = mwindow.gui->timebar;
  int y = bar->get_h() / 2;
  struct Case {
    const char *what;
    const char *command;
    double start, end;
  } cases[] = {
      {"click", "mousemove --window WID 300 Y click 1", time_at(300),
       time_at(300)},
      {"drag",
       "mousemove --window WID 100 Y mousedown 1 sleep 0.2 mousemove "
       "--window WID 400 Y sleep 0.2 mousemove --window WID 450 Y "
       "sleep 0.2 mouseup 1",
       time_at(450), time_at(450)},
      {"double click between labels",
       "mousemove --window WID 30 Y click --repeat 2 --delay 50 1", 2.0, 5.0},
      {"double click left of the first label",
       "mousemove --window WID 10 Y click --repeat 2 --delay 50 1", 0.0, 2.0},
      {"double click right of the last label",
       "mousemove --window WID 200 Y click --repeat 2 --delay 50 1", 5.0, 60.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string command = c.command;
    for (size_t at; (at = command.find(" Y")) != std::string::npos;)
      command.replace(at, 2, " " + std::to_string(y));
    // Away from the last click, so that no double click is seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(xdotool(bar, command));
    EXPECT_TRUE(selection_is(c.start, c.end))
        << edl->local_session->selectionstart << " "
        << edl->local_session->selectionend;
    EXPECT_TRUE(wait_for([&] { return bar->current_operation == 0; }));
  }
  // The labels at the selection's ends are lit.
  EXPECT_TRUE(wait_for([&] {
    return bar->labels.total == 2 && !bar->labels.values[0]->get_value() &&
           bar->labels.values[1]->get_value();
  }));
}

// A label's toggle puts the insertion point on the label; with Shift it
// moves the nearer end of the selection there.
TEST_F(Rulers, LabelTogglesSelectTheirLabel) {
  MTimeBar *bar = mwindow.gui->timebar;
  ASSERT_TRUE(wait_for([&] { return bar->labels.total == 2; }));
  LabelGUI *first = bar->labels.values[0], *second = bar->labels.values[1];
  ASSERT_TRUE(xdotool(second, "mousemove --window WID 3 3 click 1"));
  EXPECT_TRUE(selection_is(5.0, 5.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(xdotool(
      first, "mousemove --window WID 3 3 keydown shift click 1 keyup shift"));
  EXPECT_TRUE(selection_is(2.0, 5.0));
}

TEST_F(Rulers, CtrlClickCyclesTheTimeFormat) {
  MTimeBar *bar = mwindow.gui->timebar;
  edl->local_session->set_selectionstart(1.0);
  edl->local_session->set_selectionend(1.0);
  ASSERT_TRUE(xdotool(
      bar, "mousemove --window WID 300 10 keydown ctrl click 1 keyup ctrl"));
  EXPECT_TRUE(wait_for([&] { return edl->session->time_format == 1; }));
  // The selection stays where it was, and playback goes on.
  EXPECT_TRUE(selection_is(1.0, 1.0));
  EXPECT_EQ(mwindow.stops, 0);
}

// A press on the ruler or on a label's toggle stops playback, and does so
// before the insertion point moves.
TEST_F(Rulers, PressesStopPlaybackBeforeMovingTheInsertionPoint) {
  MTimeBar *bar = mwindow.gui->timebar;
  ASSERT_TRUE(wait_for([&] { return bar->labels.total == 2; }));
  std::string y = std::to_string(bar->get_h() / 2);
  struct Case {
    const char *what;
    GX_WindowBase *window;
    std::string command;
    double cursor;
  } cases[] = {
      {"ruler", bar, "mousemove --window WID 300 " + y + " click 1",
       time_at(300)},
      {"label", bar->labels.values[1], "mousemove --window WID 3 3 click 1",
       5.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    double before = -1;
    locked([&] {
      before = edl->local_session->selectionstart;
      return true;
    });
    int stops = mwindow.stops;
    ASSERT_TRUE(xdotool(c.window, c.command));
    EXPECT_TRUE(selection_is(c.cursor, c.cursor));
    EXPECT_EQ(mwindow.stops, stops + 1);
    EXPECT_EQ(mwindow.cursor_at_stop, before);
  }
}

TEST_F(Rulers, DragPastTheCanvasScrollsTheTimeline) {
  MTimeBar *bar = mwindow.gui->timebar;
  TrackCanvas *canvas = mwindow.gui->canvas;
  // The ruler reaches over the vertical scroll bar, beyond the canvas.
  ASSERT_GT(bar->get_w(), canvas->get_w() + 5);
  std::string right = std::to_string(bar->get_w() - 2);
  ASSERT_TRUE(xdotool(bar,
                      "mousemove --window WID 100 10 mousedown 1 "
                      "sleep 0.2 mousemove --window WID " +
                          right + " 10"));
  EXPECT_TRUE(wait_for([&] { return edl->local_session->view_start > 0; }));
  ASSERT_TRUE(xdotool(bar, "mouseup 1"));
  EXPECT_TRUE(wait_for([&] { return !canvas->drag_scroll; }));
  int64_t stopped = 0;
  locked([&] {
    stopped = edl->local_session->view_start;
    return true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(
      wait_for([&] { return edl->local_session->view_start == stopped; }));
}

TEST_F(Rulers, ToggleOnlyForLabelsAndPointsInsideTheBar) {
  MTimeBar *bar = mwindow.gui->timebar;
  LocalSession *local = edl->local_session;
  struct Case {
    const char *what;
    int64_t view_start;
    double in, out;
    int labels;
    bool in_shown, out_shown;
  } cases[] = {
      {"both labels and points", 0, 1.0, 3.0, 2, true, true},
      {"label at column 0 shown", 20, 1.0, 3.0, 2, false, true},
      {"first label scrolled away", 21, 1.0, 3.0, 1, false, true},
      {"no points set", 0, -1, -1, 2, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    locked([&] {
      local->view_start = c.view_start;
      local->inpoint = c.in;
      local->outpoint = c.out;
      bar->update(1, 1);
      EXPECT_EQ(bar->labels.total, c.labels);
      EXPECT_EQ(bar->in_point != nullptr, c.in_shown);
      EXPECT_EQ(bar->out_point != nullptr, c.out_shown);
      if (bar->labels.total) {
        EXPECT_EQ(bar->labels.values[bar->labels.total - 1]->pixel,
                  50 - c.view_start);
      }
      return true;
    });
  }
  // A label exactly at the bar's width gets no toggle.
  locked([&] {
    local->view_start = 0;
    edl->labels->toggle_label(bar->get_w() * 0.1, bar->get_w() * 0.1);
    bar->update(1, 1);
    EXPECT_EQ(bar->labels.total, 2);
    return true;
  });
}

// A ruler over the whole project, with its preview region.
class PreviewBar : public TimeBar {
 public:
  using TimeBar::TimeBar;
  void draw_time() override { draw_range(); }
};

TEST_F(Rulers, PreviewRegionDragsKeepItInsideTheProject) {
  LocalSession *local = edl->local_session;
  PreviewBar *bar = nullptr;
  // 600 pixels over 60 s: a tenth of a second each.
  locked([&] {
    local->preview_start = 10;
    local->preview_end = 20;
    mwindow.gui->add_subwindow(bar = new PreviewBar(&mwindow, mwindow.gui, 50,
                                                    mwindow.theme->mzoom_y, 600,
                                                    24));
    bar->create_objects();
    return true;
  });
  struct Case {
    const char *what;
    int from, to;
    double start, end;
  } cases[] = {
      {"start edge", 100, 150, 15, 20},
      {"end edge", 200, 300, 15, 30},
      {"inside", 250, 350, 25, 40},
      {"inside past the end keeps the length", 300, 590, 45, 60},
      {"inside past the start keeps the length", 500, 0, 0, 15},
      {"start edge past the end stops at it", 0, 400, 15, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(
        xdotool(bar, "mousemove --window WID " + std::to_string(c.from) +
                         " 10 mousedown 1 sleep 0.2 mousemove --window WID " +
                         std::to_string((c.from + c.to) / 2) +
                         " 10 sleep 0.2 mousemove --window WID " +
                         std::to_string(c.to) + " 10 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(wait_for([&] {
      return std::fabs(local->preview_start - c.start) < 1e-6 &&
             std::fabs(local->preview_end - c.end) < 1e-6 &&
             bar->current_operation == 0;
    })) << local->preview_start
        << " " << local->preview_end;
  }
  locked([&] {
    delete bar;
    return true;
  });
}

}  // namespace
