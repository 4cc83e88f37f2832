// Toggles, check boxes and radio buttons clicked with xdotool; their value,
// the bound integer, the handler calls and the face in a screenshot.
#include <gtest/gtest.h>

#include <string>

#include "base/vframe.h"
#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtoggle.h"

using namespace vztest;

namespace {

// One colour per state: up, highlighted, on, down, on highlighted.
const int state_colors[5] = {0x400000, 0x800000, 0x004000, 0x000040, 0x008000};

// Adds the images in the order of state_colors, so the tests can look up the expected colour of a
// face with a TOGGLE_ constant as index.
ColorSet toggle_images(int w = 16, int h = 16) {
  ColorSet set;
  for (int color : state_colors) set.add(color, w, h);
  return set;
}

// Wraps a widget class to count its handler calls. It inherits the constructors and passes each
// event on to the base, so the widget behaves as it would without the wrapper.
template <class Base>
class Counting : public Base {
 public:
  using Base::Base;
  int handle_event() override {
    calls++;
    return Base::handle_event();
  }
  // Read through window.locked while a loop is running, since the handler changes it from there.
  int calls = 0;
};

}  // namespace

TEST(Toggle, ClicksByKind) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *name;
    int kind;  // 0 check box bound to an integer, 1 plain check box, 2 radio
    int initial;
    int clicks;
    // Check boxes flip with each click, so two clicks lead back to 0; a radio button ends at 1
    // however often it is clicked.
    int value;
  } cases[] = {
      {"bound check box, one click", 0, 0, 1, 1},
      {"bound check box, two clicks", 0, 0, 2, 0},
      {"plain check box", 1, 1, 1, 0},
      {"radio button that is set stays set", 2, 1, 2, 1},
      {"radio button that is clear", 2, 0, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WidgetWindow window(server.display());
    // Handed over by address in the first kind only. The other kinds get the plain number, so this
    // variable must keep its initial value.
    int bound = c.initial;
    GX_Toggle *toggle;
    // GX_Toggle has no such counter, so its address is taken while the full type is still known.
    int *calls;
    if (c.kind == 0) {
      auto *box = new Counting<GX_CheckBox>(20, 20, &bound, "Bound");
      toggle = box;
      calls = &box->calls;
    } else if (c.kind == 1) {
      auto *box = new Counting<GX_CheckBox>(20, 20, c.initial, "Plain");
      toggle = box;
      calls = &box->calls;
    } else {
      auto *radial = new Counting<GX_Radial>(20, 20, c.initial, "Radio");
      toggle = radial;
      calls = &radial->calls;
    }
    window.add_subwindow(toggle);
    // Started once the widget is in place, and declared after the window so that it is destroyed
    // first.
    LoopRunner loop(&window);
    for (int i = 0; i < c.clicks; i++) {
      // Slower than a double click, which toggles do not treat apart.
      ASSERT_EQ(0, server.run(xdotool_move(window, toggle, 5, 5) + " click 1"));
      // Each click has to be handled before the next is sent, or the counts below could be read
      // too early.
      ASSERT_TRUE(window.settle_server());
    }
    EXPECT_EQ(c.value, window.locked([&] { return toggle->get_value(); }));
    // The handler runs for each click, even when a radio button that is already set keeps its
    // value.
    EXPECT_EQ(c.clicks, window.locked([&] { return *calls; }));
    if (c.kind == 0)
      EXPECT_EQ(c.value, window.locked([&] { return bound; }));
    else
      EXPECT_EQ(c.initial, bound) << "nothing bound, nothing written";
  }
}

// The face follows the pointer and the value; a press dragged out flips
// nothing.
TEST(Toggle, FacesAndDragOut) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  // Declared before the window, so the images outlive the widget that was built from them.
  ColorSet images = toggle_images();
  WidgetWindow window(server.display());
  auto *toggle = new Counting<GX_Toggle>(20, 20, images.data(), 0);
  window.add_subwindow(toggle);
  LoopRunner loop(&window);
  // Waits for pending events and drawing, then samples the middle of the 16 by 16 image. Some
  // calls below drop the result and use it just to wait.
  auto face = [&] {
    window.settle_server();
    return widget_pixel(server, toggle, 8, 8);
  };
  EXPECT_EQ(state_colors[TOGGLE_UP], face());
  server.run(xdotool_move(window, toggle, 8, 8));
  EXPECT_EQ(state_colors[TOGGLE_UPHI], face());
  server.run("xdotool mousedown 1");
  EXPECT_EQ(state_colors[TOGGLE_DOWN], face());
  server.run("xdotool mouseup 1");
  // Released inside the widget, so the value becomes 1, and the pointer is still over it, hence
  // the highlighted variant.
  EXPECT_EQ(state_colors[TOGGLE_CHECKEDHI], face());
  server.run(xdotool_move(window, toggle, 100, 100));
  EXPECT_EQ(state_colors[TOGGLE_CHECKED], face());

  server.run(xdotool_move(window, toggle, 8, 8));
  server.run("xdotool mousedown 1");
  face();
  // Far outside the 16 by 16 image, so the release that follows does not count as a click.
  server.run(xdotool_move(window, toggle, 100, 100));
  EXPECT_EQ(state_colors[TOGGLE_CHECKED], face())
      << "dragged out: the value shows";
  server.run("xdotool mouseup 1");
  face();
  // Both numbers still come from the first, completed click; the press that was dragged out added
  // nothing.
  EXPECT_EQ(1, window.locked([&] { return toggle->get_value(); }));
  EXPECT_EQ(1, window.locked([&] { return toggle->calls; }));

  // The program's changes move the face without calling the handler.
  window.locked([&] { return toggle->set_value(0); });
  EXPECT_EQ(state_colors[TOGGLE_UP], face());
  EXPECT_EQ(1, window.locked([&] { return toggle->calls; }));
}

TEST(Toggle, DisabledIgnoresPointerAndGreysCaption) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images = toggle_images();
  WidgetWindow window(server.display());
  auto *toggle = new Counting<GX_Toggle>(20, 20, images.data(), 0, "HHHH");
  window.add_subwindow(toggle);
  // Done before the loop starts, so the widget never handles an event while enabled.
  toggle->disable();
  LoopRunner loop(&window);
  server.run(xdotool_move(window, toggle, 8, 8) + " click 1");
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(0, window.locked([&] { return toggle->get_value(); }));
  EXPECT_EQ(0, window.locked([&] { return toggle->calls; }));
  Image image = xwd_window(server, toggle);
  // Counts pixels by exact colour over the whole widget, which covers the caption as well as the
  // image.
  int grey = 0, black = 0, highlight = 0;
  for (int p : image.pixels) {
    grey += p == 0xafafaf;
    black += p == 0x000000;
    highlight += p == 0xe0e0e0;
  }
  // Asks for more than a few pixels, so that a stray one can't pass for the caption.
  EXPECT_GT(grey, 10);
  EXPECT_EQ(0, black);
  EXPECT_EQ(0, highlight) << "no highlight behind a disabled caption";
  // The pointer rests on the widget, yet the face is the plain one and not the highlighted one.
  EXPECT_EQ(state_colors[TOGGLE_UP], image.at(8, 8));
}

// The widget is as tall as the taller of image and caption; the caption is
// centred on a tall image or put at the bottom, and the image always sits
// at the top left.
TEST(Toggle, Extents) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  int text_h = window.get_text_height(MEDIUMFONT);
  int ascent = window.get_text_ascent(MEDIUMFONT);
  int descent = window.get_text_descent(MEDIUMFONT);
  int caption_w = window.get_text_width(MEDIUMFONT, "Caption");
  // Heights of 4 and 60 lie on either side of the text height. If the text were 13 high, the small
  // image would sit at (13 - 4) >> 1 = 4, and a centred caption beside the tall one at (60 - 13)
  // >> 1 = 23.
  struct Case {
    int image_h;
    int bottom_justify;
    int h, toggle_y, text_y, text_line;
  } cases[] = {
      {4, 0, text_h, (text_h - 4) >> 1, 0, ascent},
      {4, 1, text_h, (text_h - 4) >> 1, 0, text_h - descent},
      {60, 0, 60, 0, (60 - text_h) >> 1, ((60 - text_h) >> 1) + ascent},
      {60, 1, 60, 0, 60 - text_h, 60 - descent},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.image_h) +
                 (c.bottom_justify ? " bottom" : ""));
    ColorSet images = toggle_images(20, c.image_h);
    int line, w, h, tx, ty, text_x, text_y, text_w, th;
    GX_Toggle::calculate_extents(&window, images.data(), c.bottom_justify,
                                 &line, &w, &h, &tx, &ty, &text_x, &text_y,
                                 &text_w, &th, "Caption");
    EXPECT_EQ(c.h, h);
    EXPECT_EQ(0, tx);
    EXPECT_EQ(c.toggle_y, ty);
    // The image is 20 wide and the caption starts 5 pixels to the right of it; the total width
    // below is built on the same 25.
    EXPECT_EQ(25, text_x);
    EXPECT_EQ(c.text_y, text_y);
    EXPECT_EQ(c.text_line, line);
    EXPECT_EQ(25 + caption_w, w);
  }
  ColorSet images = toggle_images(20, 30);
  int line, w, h, tx, ty, text_x, text_y, text_w, th;
  // The last argument is the caption, here null. The text outputs are not checked in this case,
  // just the overall size.
  GX_Toggle::calculate_extents(&window, images.data(), 0, &line, &w, &h, &tx,
                               &ty, &text_x, &text_y, &text_w, &th, 0);
  EXPECT_EQ(20, w) << "without a caption the image's size";
  EXPECT_EQ(30, h);
}

// With select_drag the press flips the value and reports at once, and marks
// the drag in the top level; the release reports nothing more.
TEST(Toggle, SelectDragFlipsOnPress) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images = toggle_images();
  WidgetWindow window(server.display());
  auto *toggle = new Counting<GX_Toggle>(20, 20, images.data(), 0);
  // Starts out set and sits at y = 60, clear of the toggle, so that neither widget receives the
  // other's clicks.
  auto *radial = new Counting<GX_Radial>(20, 60, 1);
  window.add_subwindow(toggle);
  window.add_subwindow(radial);
  toggle->set_select_drag(1);
  radial->set_select_drag(1);
  LoopRunner loop(&window);
  // Presses without releasing, so the checks that follow see the state in the middle of a drag.
  ASSERT_EQ(0, server.run(xdotool_move(window, toggle, 5, 5) + " mousedown 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(1, window.locked([&] { return toggle->get_value(); }));
  EXPECT_EQ(1, window.locked([&] { return toggle->calls; }));
  EXPECT_EQ(1, window.locked([&] { return window.get_toggle_drag(); }));
  // The top level holds the value the toggle has just taken, 1, and not the one it had before the
  // press.
  EXPECT_EQ(1, window.locked([&] { return window.get_toggle_value(); }));
  ASSERT_EQ(0, server.run("xdotool mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  // The count is still the 1 from the press, and the drag mark is gone once the button is up.
  EXPECT_EQ(1, window.locked([&] { return toggle->calls; }));
  EXPECT_EQ(0, window.locked([&] { return window.get_toggle_drag(); }));
  // The release did not flip the value back, and the pointer has not left, so the face is set and
  // highlighted.
  EXPECT_EQ(TOGGLE_CHECKEDHI,
            window.locked([&] { return toggle->get_status(); }));

  // A full click this time, on a button that already holds 1: the value stays, yet the handler is
  // called, and just once for press and release together.
  ASSERT_EQ(0, server.run(xdotool_move(window, radial, 5, 5) + " click 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(1, window.locked([&] { return radial->get_value(); }))
      << "a radio button is set by the drag, never cleared";
  EXPECT_EQ(1, window.locked([&] { return radial->calls; }));
}
