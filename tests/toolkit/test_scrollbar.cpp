// The scroll bar: handle geometry from a table, clicks on its zones and
// the wheel by xdotool, a handle drag, the repeat of a held arrow, and the
// parts in a screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxrepeater.h"
#include "toolkit/gxscrollbar.h"
#include "toolkit/gxtumble.h"

using namespace vztest;

namespace {

// In each triple, index 0 is the normal image, 1 the one under the pointer and 2 the pressed one.
// All colours are distinct, so a single pixel tells which part was drawn and in which state.
const int handle_colors[3] = {0xff0000, 0xff8080, 0x800000};
const int track_color = 0x808080;
const int back_colors[3] = {0x0000ff, 0x8080ff, 0x000080};
const int fwd_colors[3] = {0x00ff00, 0x80ff80, 0x008000};

// Images with arrows 10 pixels long and a span of 10.
ColorSet scroll_images(int vertical = 0) {
  // The bar gets these images as a plain array, so the order counts: three handle images, the
  // track, three back arrows, three forward arrows. Handle and track images are 12 along the bar
  // and 10 across it, which is why w and h swap for a vertical bar.
  ColorSet set;
  int w = vertical ? 10 : 12, h = vertical ? 12 : 10;
  for (int c : handle_colors) set.add(c, w, h);
  set.add(track_color, w, h);
  for (int c : back_colors) set.add(c, 10, 10);
  for (int c : fwd_colors) set.add(c, 10, 10);
  return set;
}

// Records when and how often the bar reports a change. While a loop runs, the tests read both
// members through window.locked, since events are then handled outside the test's own flow.
class CountingScrollBar : public GX_ScrollBar {
 public:
  using GX_ScrollBar::GX_ScrollBar;
  int handle_event() override {
    calls++;
    times.push_back(std::chrono::steady_clock::now());
    return 1;
  }
  int calls = 0;
  std::vector<std::chrono::steady_clock::time_point> times;
};

}  // namespace

TEST(ScrollBar, HandleGeometry) {
  ColorSet images = scroll_images();
  GX_Resources *resources = GX_WindowBase::get_resources();
  // The two arrows take 20 of the 200 pixels, leaving a track of 180 that starts at 10. A handle
  // length of 100 in 1000 gives 18 pixels, and position 900 gives 10 + 162 = 172, ending at 190
  // where the forward arrow begins. One unit in 100000 would be under a pixel, so the minimum of
  // 15 applies, and at the end the handle is pushed back to 190 - 15 = 175.
  struct Case {
    const char *name;
    int64_t length, position, handlelength;
    int pixels, minhandle;
    int handle_pixel, handle_pixels;
  } cases[] = {
      {"a tenth of the length", 1000, 0, 100, 200, 0, 10, 18},
      {"at the end it meets the forward arrow", 1000, 900, 100, 200, 0, 172,
       18},
      {"the whole length fills the track", 1000, 0, 1000, 200, 0, 10, 180},
      {"length 0 fills the track", 0, 0, 0, 200, 0, 10, 180},
      {"length 0 with a handle length", 0, 5, 100, 200, 0, 10, 180},
      {"a minimum handle", 100000, 0, 1, 200, 15, 10, 15},
      {"a minimum handle at the end", 100000, 99999, 1, 200, 15, 175, 15},
      {"a position past the end", 1000, 5000, 100, 200, 0, 190, 0},
      {"a bar only as long as its arrows", 1000, 500, 100, 20, 0, 10, 0},
  };
  // The minimum handle size is shared by all bars in the process. The loop uses only EXPECT, so a
  // failing row still reaches the line that puts it back.
  int saved = resources->scroll_minhandle;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    resources->scroll_minhandle = c.minhandle;
    GX_ScrollBar bar(0, 0, SCROLL_HORIZ, c.pixels, c.length, c.position,
                     c.handlelength, images.data());
    bar.get_handle_dimensions();
    EXPECT_EQ(c.handle_pixel, bar.handle_pixel);
    EXPECT_EQ(c.handle_pixels, bar.handle_pixels);
  }
  resources->scroll_minhandle = saved;

  GX_ScrollBar bar(0, 0, SCROLL_HORIZ, 200, 1000, 0, 100, images.data());
  bar.get_handle_dimensions();
  // The points sit in pairs on both sides of each boundary: 9 and 10, 28 and 29, 189 and 190. The
  // handle starts at the back arrow here, so there is no page zone before it.
  struct Zone {
    int x, zone;
  } zones[] = {{0, SCROLL_BACKARROW},  {9, SCROLL_BACKARROW},
               {10, SCROLL_HANDLE},    {28, SCROLL_HANDLE},
               {29, SCROLL_FWDPAGE},   {189, SCROLL_FWDPAGE},
               {190, SCROLL_FWDARROW}, {199, SCROLL_FWDARROW}};
  for (const Zone &z : zones)
    EXPECT_EQ(z.zone, bar.get_cursor_zone(z.x, 5)) << z.x;
}

// One click on a zone or one wheel turn; the position it gives and whether
// the handler heard of it.
TEST(ScrollBar, ClicksOnZones) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  // An arrow or a wheel turn moves by a tenth of the handle length in whole numbers: 100 gives 10,
  // and 9 gives 0. A click on the track moves by a full handle length, 500 to 400. Positions end
  // at length less handle length, here 900. The wheel row goes 500, 510, 520, 510, which makes
  // three calls.
  struct Case {
    const char *name;
    int64_t length, position, handlelength;
    std::string clicks;  // xdotool commands with the pointer at x
    // Distance along the bar from its start, so for a vertical bar it is used as y.
    int x;
    int64_t result;
    // The handler hears only of real changes: a click that leaves the position where it was counts
    // 0.
    int calls;
    // Rows that leave this out get 0, a horizontal bar.
    int vertical;
  } cases[] = {
      {"forward arrow", 1000, 0, 100, "click 1", 195, 10, 1},
      {"back arrow at 0", 1000, 0, 100, "click 1", 5, 0, 0},
      {"track after the handle pages", 1000, 0, 100, "click 1", 100, 100, 1},
      {"track before the handle pages back", 1000, 500, 100, "click 1", 50, 400,
       1},
      {"forward arrow at the end", 1000, 900, 100, "click 1", 195, 900, 0},
      {"a handle as long as the length", 1000, 0, 1000, "click 1", 195, 0, 0},
      {"a handle below 10 steps nothing", 1000, 500, 9, "click 1", 195, 500, 0},
      {"wheel turns a tenth each", 1000, 500, 100, "click 5 click 5 click 4",
       100, 510, 3},
      {"vertical: down arrow", 1000, 0, 100, "click 1", 195, 10, 1, 1},
      {"vertical: track below the handle", 1000, 0, 100, "click 1", 100, 100, 1,
       1},
      {"vertical: up arrow", 1000, 500, 100, "click 1", 5, 490, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the window so that it is destroyed after it; the bar was given a pointer
    // into this set.
    ColorSet images = scroll_images(c.vertical);
    WidgetWindow window(server.display());
    CountingScrollBar *bar = new CountingScrollBar(
        20, 20, c.vertical ? SCROLL_VERT : SCROLL_HORIZ, 200, c.length,
        c.position, c.handlelength, images.data());
    window.add_subwindow(bar);
    EXPECT_EQ(c.vertical ? 10 : 200, bar->get_w());
    EXPECT_EQ(c.vertical ? 200 : 10, bar->get_h());
    // From here on the window handles events while the test goes on, so the bar is read only under
    // window.locked. Being declared last, the runner is destroyed before the window it works on.
    LoopRunner loop(&window);
    int x = c.vertical ? 5 : c.x, y = c.vertical ? c.x : 5;
    ASSERT_EQ(0, server.run(xdotool_move(window, bar, x, y) + " " + c.clicks));
    // Without this wait the position could be read before the click has been handled.
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(c.result, window.locked([&] { return bar->get_position(); }));
    EXPECT_EQ(c.calls, window.locked([&] { return bar->calls; }));
    // The button is up again, so the bar must have let go of its pressed state.
    EXPECT_EQ(0, window.locked([&] { return bar->in_use(); }));
  }
}

TEST(ScrollBar, DragTheHandle) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  // The press lands at 15, inside the handle, which starts at 10; for length 0 the handle fills
  // the track, so 15 hits it too. Moves of 400 and -30 take the pointer off the bar, and the drag
  // must still follow and stop at its limits.
  struct Case {
    int64_t length;
    int pixels;
    int move;
    int64_t result;
  } cases[] = {
      {1000, 200, 45, 250},   // (60 - 15) / 180 of the length
      {1000, 200, 400, 900},  // limited to length - handle length
      {1000, 200, -30, 0},
      {0, 200, 45, 0},  // an empty bar stays at 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.move));
    ColorSet images = scroll_images();
    WidgetWindow window(server.display());
    CountingScrollBar *bar = new CountingScrollBar(
        50, 20, SCROLL_HORIZ, c.pixels, c.length, 0, 100, images.data());
    window.add_subwindow(bar);
    LoopRunner loop(&window);
    ASSERT_EQ(0, server.run(xdotool_move(window, bar, 15, 5) + " mousedown 1"));
    ASSERT_TRUE(window.settle_server());
    ASSERT_EQ(0, server.run(xdotool_move(window, bar, 15 + c.move, 5)));
    ASSERT_TRUE(window.settle_server());
    // Read with the button still down: the position follows the pointer during the drag and does
    // not wait for the release.
    EXPECT_EQ(c.result, window.locked([&] { return bar->get_position(); }));
    ASSERT_EQ(0, server.run("xdotool mouseup 1"));
    ASSERT_TRUE(window.settle_server());
    // One drag may arrive as several motion events, so only whether the handler was called is
    // compared. Where the position stays at 0 there must be no call.
    EXPECT_EQ(c.result ? 1 : 0,
              window.locked([&] { return bar->calls; }) ? 1 : 0);
  }
}

// A held arrow steps at 0, 300, 450, 600 ms with the default period.
TEST(ScrollBar, HeldArrowRepeats) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images = scroll_images();
  WidgetWindow window(server.display());
  // A handle length of 1000 makes each step 100, and the length of 100000 is far too long for the
  // bar to reach its end during the test.
  CountingScrollBar *bar = new CountingScrollBar(
      20, 20, SCROLL_HORIZ, 200, 100000, 0, 1000, images.data());
  window.add_subwindow(bar);
  LoopRunner loop(&window);
  // The pointer is put in place and settled first, so that the timed command holds nothing but the
  // press.
  ASSERT_EQ(0, server.run(xdotool_move(window, bar, 195, 5)));
  ASSERT_TRUE(window.settle_server());
  ASSERT_EQ(0, server.run("xdotool mousedown 1 sleep 0.7 mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  auto times = window.locked([&] { return bar->times; });
  // Has to be an ASSERT: the average below divides by size - 2, which is 0 for two steps. The
  // nominal count for 0.7 s is 4, and the range of 3 to 6 allows for a slow machine.
  ASSERT_GE(times.size(), 3u);
  EXPECT_LE(times.size(), 6u);
  // Ties the two records together: each step of 100 was reported exactly once.
  EXPECT_EQ((int64_t)times.size() * 100,
            window.locked([&] { return bar->get_position(); }));
  auto ms = [&](size_t i) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(times[i] -
                                                                 times[i - 1])
        .count();
  };
  // The nominal gap is 300 ms, two periods of 150; 250 leaves some slack yet is well above the
  // single period that an unskipped repeat would give.
  EXPECT_GE(ms(1), 250) << "the first repeat is skipped";
  // Then one period apart (on average: a busy machine delays single ones).
  long later = 0;
  for (size_t i = 2; i < times.size(); i++) {
    EXPECT_GE(ms(i), 100) << i;
    later += ms(i);
  }
  // With steps at 0, 300, 450 and 600 the later gaps average (150 + 150) / 2 = 150, which is below
  // the first gap of 300.
  EXPECT_LT(later / (long)(times.size() - 2), ms(1));
  size_t steps = times.size();
  // 400 ms spans more than two periods, so a repeat that outlived the release would add a step
  // here.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(steps, window.locked([&] { return bar->times.size(); }));
}

// The parts where the geometry puts them, in their highlighted and pressed
// images while the pointer is over them.
TEST(ScrollBar, DrawsItsParts) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images = scroll_images();
  WidgetWindow window(server.display());
  GX_ScrollBar *bar = new GX_ScrollBar(20, 20, SCROLL_HORIZ, 200, 1000, 500,
                                       100, images.data());
  window.add_subwindow(bar);
  // With length 0 the handle covers the whole track from 10 to 190, so both 12 and 185 below must
  // show the handle colour.
  GX_ScrollBar *empty =
      new GX_ScrollBar(20, 60, SCROLL_HORIZ, 200, 0, 0, 0, images.data());
  window.add_subwindow(empty);
  LoopRunner loop(&window);
  ASSERT_TRUE(window.settle_server());
  Image image = xwd_window(server, bar);
  ASSERT_EQ(200, image.w);
  EXPECT_EQ(back_colors[0], image.at(5, 5));
  EXPECT_EQ(track_color, image.at(50, 5));
  EXPECT_EQ(handle_colors[0], image.at(105, 5));  // 100 .. 118
  EXPECT_EQ(track_color, image.at(150, 5));
  EXPECT_EQ(fwd_colors[0], image.at(195, 5));
  Image whole = xwd_window(server, empty);
  EXPECT_EQ(handle_colors[0], whole.at(12, 5));
  EXPECT_EQ(handle_colors[0], whole.at(185, 5));

  server.run(xdotool_move(window, bar, 105, 5));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(handle_colors[1], widget_pixel(server, bar, 105, 5));
  server.run(xdotool_move(window, bar, 195, 5));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(fwd_colors[1], widget_pixel(server, bar, 195, 5));
  // The pointer has moved on to the arrow, so the handle must have been redrawn in its normal
  // image.
  EXPECT_EQ(handle_colors[0], widget_pixel(server, bar, 105, 5));
  server.run("xdotool mousedown 1");
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(fwd_colors[2], widget_pixel(server, bar, 195, 5));
  // Ends the press while the loop is still running, so that neither the held button nor its repeat
  // is left over when the window goes.
  server.run("xdotool mouseup 1");
  ASSERT_TRUE(window.settle_server());
}

// A wheel turn on a bar stops no repeats it did not start: a tumbler of the
// same period keeps repeating.
TEST(ScrollBar, WheelLeavesOtherRepeatsAlone) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Resources *resources = GX_WindowBase::get_resources();
  // The test means something only while both periods are equal: then the bar and the tumbler
  // depend on the same repeater, and a stop by one would silence the other.
  ASSERT_EQ(resources->scroll_repeat, resources->tumble_duration);
  ColorSet images = scroll_images();
  WidgetWindow window(server.display());
  GX_Tumbler *tumbler = new GX_Tumbler(10, 10);
  GX_ScrollBar *bar =
      new GX_ScrollBar(50, 10, SCROLL_HORIZ, 200, 1000, 0, 100, images.data());
  window.add_subwindow(tumbler);
  window.add_subwindow(bar);
  // Fills in the window fields that describe the current event, so that the handlers can be called
  // directly. No xdotool and no running loop are needed, and the test decides the exact order of
  // the events.
  auto event = [&](GX_WindowBase *target, int button) {
    window.event_win = target->win;
    window.button_number = button;
    window.cursor_x = window.cursor_y = 2;
  };
  // Finds the repeater by its period and returns its flag. -1 means that there is no such
  // repeater, which keeps that case apart from one that exists but is stopped. The flag is loaded
  // atomically because repeats run alongside the test.
  auto repeating = [&] {
    for (int i = 0; i < window.repeaters->total; i++)
      if (window.repeaters->values[i]->delay == resources->scroll_repeat)
        return __atomic_load_n(&window.repeaters->values[i]->repeating,
                               __ATOMIC_ACQUIRE);
    return -1;
  };
  window.locked([&] {
    event(tumbler, 1);
    // The held button is part of the state as well, so it is set before the press and cleared
    // again before the tumbler's release further down.
    window.button_down = 1;
    return tumbler->button_press_event();
  });
  EXPECT_EQ(1, window.locked(repeating));
  window.locked([&] {
    // Button 5 is a wheel turn, which X delivers as a press and a release. The release is the step
    // that matters: the bar began no repeat on the press, so it has none to stop.
    event(bar, 5);
    bar->button_press_event();
    return bar->button_release_event();
  });
  EXPECT_EQ(1, window.locked(repeating)) << "the tumbler still repeats";
  window.locked([&] {
    event(tumbler, 1);
    window.button_down = 0;
    return tumbler->button_release_event();
  });
  // The tumbler's own release does stop the repeat. The 0, as opposed to -1, shows that the
  // repeater stays in the list with its flag cleared.
  EXPECT_EQ(0, window.locked(repeating));
}
