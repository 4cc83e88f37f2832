// Sliders: the mapping between value and knob, drags, steps and captions
// worked out without a server; then a drag, the keys and the wheel driven
// by xdotool and the knob found in a screenshot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxslider.h"

using namespace vztest;

namespace {

const int knob_colors[3] = {0xff0000, 0xff8080, 0x800000};
const int track_colors[3] = {0x0000ff, 0x8080ff, 0x000080};

// A knob 10 long and 20 across, a track 30 long.
ColorSet slider_images(int vertical) {
  ColorSet set;
  for (int c : knob_colors) set.add(c, vertical ? 20 : 10, vertical ? 10 : 20);
  for (int c : track_colors) set.add(c, vertical ? 20 : 30, vertical ? 30 : 20);
  return set;
}

class CountingISlider : public GX_ISlider {
 public:
  using GX_ISlider::GX_ISlider;
  int handle_event() override {
    calls++;
    return GX_ISlider::handle_event();
  }
  int calls = 0;
};

}  // namespace

TEST(Slider, KnobPlaceFollowsTheValue) {
  ColorSet h = slider_images(0), v = slider_images(1);
  struct Case {
    const char *what;
    int vertical;
    int64_t minvalue, maxvalue, value;
    int knob;
  } cases[] = {
      {"minimum at the left", 0, 0, 100, 0, 0},
      {"maximum at the right end less the knob", 0, 0, 100, 100, 190},
      {"halfway", 0, 0, 100, 50, 95},
      {"a negative range", 0, -50, 50, 0, 95},
      {"vertical maximum at the top", 1, 0, 100, 100, 0},
      {"vertical minimum at the bottom", 1, 0, 100, 0, 190},
      {"an empty range puts the knob at 0", 0, 7, 7, 7, 0},
      {"an empty vertical range too", 1, 7, 7, 3, 0},
  };
  for (const Case &c : cases) {
    GX_ISlider slider(0, 0, c.vertical, 200, 200, c.minvalue, c.maxvalue,
                      c.value, 0, c.vertical ? v.data() : h.data());
    EXPECT_EQ(c.knob, slider.value_to_pixel()) << c.what;
    GX_FSlider fslider(0, 0, c.vertical, 200, 200, c.minvalue, c.maxvalue,
                       c.value, 0, c.vertical ? v.data() : h.data());
    EXPECT_EQ(c.knob, fslider.value_to_pixel()) << "float: " << c.what;
  }
}

TEST(Slider, DragMapsThePointerRange) {
  ColorSet h = slider_images(0), v = slider_images(1);
  // The drag starts where the pointer is; the range of 100 pixels spans
  // the whole value range whatever the slider's length.
  struct Case {
    const char *what;
    int vertical;
    int64_t value;
    int start, to;
    int64_t result;
  } cases[] = {
      {"no movement keeps the value", 0, 30, 50, 50, 30},
      {"a quarter of the range", 0, 30, 50, 75, 55},
      {"far right pins at the maximum", 0, 30, 50, 900, 100},
      {"far left pins at the minimum", 0, 30, 50, -900, 0},
      {"vertical: up raises", 1, 30, 50, 25, 55},
      {"vertical: far down pins at the minimum", 1, 30, 50, 900, 0},
  };
  for (const Case &c : cases) {
    GX_ISlider slider(0, 0, c.vertical, 200, 100, 0, 100, c.value, 0,
                      c.vertical ? v.data() : h.data());
    slider.init_selection(c.start, c.start);
    slider.update_selection(c.to, c.to);
    EXPECT_EQ(c.result, slider.get_value()) << c.what;
  }
  // Truncation toward zero below zero.
  EXPECT_EQ(-2, GX_ISlider::fraction_to_value(0.49, -5, 1));
  EXPECT_EQ(1, GX_ISlider::fraction_to_value(7, -5, 1));

  // A float slider on a 0.5 grid gives only multiples of 0.5.
  GX_FSlider fslider(0, 0, 0, 200, 100, 0, 10, 0, 0, h.data());
  fslider.set_precision(0.5);
  fslider.init_selection(0, 0);
  for (int x = -20; x <= 120; x += 3) {
    fslider.update_selection(x, 0);
    float value = fslider.get_value();
    EXPECT_FLOAT_EQ(value, std::round(value * 2) / 2) << x;
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 10);
  }
  fslider.update_selection(37, 0);
  EXPECT_FLOAT_EQ(3.5f, fslider.get_value());

  // A pointer range of 0 gives the minimum, not a division by zero.
  GX_FSlider still(0, 0, 0, 200, 0, 0, 10, 5, 0, h.data());
  still.init_selection(10, 0);
  still.update_selection(50, 0);
  EXPECT_FLOAT_EQ(0, still.get_value());
}

TEST(Slider, StepsAndUpdates) {
  ColorSet h = slider_images(0);
  GX_ISlider islider(0, 0, 0, 200, 200, 0, 100, 50, 0, h.data());
  islider.increase_value_big();
  islider.decrease_value_big();
  EXPECT_EQ(50, islider.get_value()) << "Up then Down";
  islider.increase_value();
  islider.decrease_value();
  EXPECT_EQ(50, islider.get_value()) << "Right then Left";
  islider.update(95);
  islider.increase_value_big();
  EXPECT_EQ(100, islider.get_value()) << "a big step stops at the maximum";
  islider.update(3);
  islider.decrease_value_big();
  EXPECT_EQ(0, islider.get_value());

  // The program may store a value outside the range; the next step clamps.
  islider.update(250);
  EXPECT_EQ(250, islider.get_value());
  islider.decrease_value();
  EXPECT_EQ(100, islider.get_value()) << "brought back into the range";
  islider.update(250);
  islider.increase_value();
  EXPECT_EQ(100, islider.get_value());

  GX_FSlider fslider(0, 0, 0, 200, 200, -1, 1, 0, 0, h.data());
  fslider.set_pagination(0.25f, 0.75f);
  fslider.increase_value();
  EXPECT_FLOAT_EQ(0.25f, fslider.get_value());
  fslider.increase_value_big();
  EXPECT_FLOAT_EQ(1, fslider.get_value());
  fslider.decrease_value_big();
  fslider.decrease_value_big();
  fslider.decrease_value_big();
  EXPECT_FLOAT_EQ(-1, fslider.get_value());

  int output = 0;
  GX_ISlider bound(0, 0, 0, 200, 200, 0, 100, 42, 0, h.data(), &output);
  bound.handle_event();
  EXPECT_EQ(42, output);
}

TEST(Slider, Captions) {
  ColorSet h = slider_images(0);
  GX_ISlider islider(0, 0, 0, 200, 200, -100, 100, -5, 0, h.data());
  EXPECT_STREQ("-5", islider.get_caption());
  GX_FSlider fslider(0, 0, 0, 200, 200, 0, 1, 0.126f, 0, h.data());
  EXPECT_STREQ("0.13", fslider.get_caption());
  struct Case {
    float minvalue, maxvalue, value;
    const char *text;
  } cases[] = {
      {0, 10, 10, "100%"},
      {0, 10, 9.999f, "99%"},  // floored, never rounded up
      {-1, 1, 0, "50%"},
      {5, 5, 5, "0%"},  // an empty range
  };
  for (const Case &c : cases) {
    GX_PercentageSlider slider(0, 0, 0, 200, 200, c.minvalue, c.maxvalue,
                               c.value, 0, h.data());
    EXPECT_STREQ(c.text, slider.get_caption()) << c.value;
  }
}

// Hover, a drag, the keys and the wheel on a horizontal slider of 0 to 100
// whose pointer range is 200 pixels; the knob in its state's colour where
// the value puts it.
TEST(Slider, DraggedKeyedAndTurned) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images = slider_images(0);
  WidgetWindow window(server.display());
  CountingISlider *slider =
      new CountingISlider(20, 20, 0, 200, 200, 0, 100, 50, 0, images.data());
  window.add_subwindow(slider);
  EXPECT_EQ(200, slider->get_w());
  EXPECT_EQ(20, slider->get_h());
  LoopRunner loop(&window);
  ASSERT_TRUE(window.settle_server());
  Image image = xwd_window(server, slider);
  ASSERT_EQ(200, image.w);
  EXPECT_EQ(knob_colors[0], image.at(100, 10)) << hex(image.at(100, 10));
  EXPECT_EQ(track_colors[0], image.at(20, 10));

  auto value = [&] {
    return window.locked([&] { return slider->get_value(); });
  };
  ASSERT_EQ(0, server.run(xdotool_move(window, slider, 100, 10)));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(knob_colors[1], widget_pixel(server, slider, 100, 10));
  EXPECT_EQ(track_colors[1], widget_pixel(server, slider, 20, 10));

  ASSERT_EQ(0, server.run("xdotool mousedown 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(knob_colors[2], widget_pixel(server, slider, 100, 10));
  EXPECT_EQ(50, value()) << "the knob does not jump to the pointer";
  ASSERT_EQ(0, server.run(xdotool_move(window, slider, 150, 10)));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(75, value());
  // 75 puts the knob at 142; the pointer has left it behind.
  EXPECT_EQ(knob_colors[2], widget_pixel(server, slider, 145, 10));
  ASSERT_EQ(0, server.run(xdotool_move(window, slider, 150, 300)));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(75, value()) << "moving across the track changes nothing";
  ASSERT_EQ(0, server.run(xdotool_move(window, slider, 600, 300)));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(100, value()) << "the drag goes on outside the slider";
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(0, window.locked([&] { return slider->status; }))
      << "released outside";
  int calls = window.locked([&] { return slider->calls; });
  EXPECT_GE(calls, 2);

  // The slider keeps the keys after the drag (the pointer back in the
  // window gives it the keyboard).
  ASSERT_EQ(0, server.run(xdotool_move(window, slider, 100, 150)));
  ASSERT_EQ(0, server.run("xdotool key --delay 30 Left Left Down Right"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(89, value());
  ASSERT_EQ(0, server.run("xdotool key --delay 30 ctrl+Left shift+Up"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(89, value()) << "keys with Ctrl or Shift are not the slider's";

  // The wheel acts only while the pointer highlights the slider.
  ASSERT_EQ(0, server.run(xdotool_move(window, slider, 20, 10) + " click 4"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(90, value());
  ASSERT_EQ(0, server.run("xdotool click 5 click 5 click 5"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(87, value());
  EXPECT_EQ(calls + 8, window.locked([&] { return slider->calls; }));
  Image after = xwd_window(server, slider);
  // 87 of 100 over 190 pixels: the knob starts at 165.
  EXPECT_EQ(track_colors[1], after.at(163, 10));
  EXPECT_EQ(knob_colors[1], after.at(166, 10));
  EXPECT_EQ(knob_colors[1], after.at(174, 10));
  EXPECT_EQ(track_colors[1], after.at(176, 10));
}

TEST(Slider, WheelNeedsHighlight) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images = slider_images(1);
  WidgetWindow window(server.display());
  CountingISlider *slider =
      new CountingISlider(20, 20, 1, 200, 200, 0, 100, 50, 0, images.data());
  window.add_subwindow(slider);
  EXPECT_EQ(20, slider->get_w());
  EXPECT_EQ(200, slider->get_h());
  window.locked([&] {
    window.event_win = slider->win;
    window.button_number = 4;
    return slider->button_press_event();
  });
  EXPECT_EQ(50, slider->get_value());
  EXPECT_EQ(0, slider->calls);
}
