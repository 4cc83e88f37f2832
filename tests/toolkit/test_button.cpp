// Push buttons under a real server: clicks driven by xdotool, faces read
// back by screenshot, dialog results from the window's loop.
#include <gtest/gtest.h>

#include <string>

#include "base/vframe.h"
#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxresources.h"

using namespace vztest;

namespace {

// Three pure colours, handed to ColorSet in the order up, highlighted, down, so a single pixel
// tells which face is showing.
const int up_color = 0xff0000, hi_color = 0x00ff00, down_color = 0x0000ff;

class CountingButton : public GX_Button {
 public:
  CountingButton(int x, int y, int w, VFrame **data)
      : GX_Button(x, y, w, data) {}
  // Runs from the window's loop while the test goes on, which is why the tests read calls inside
  // window.locked().
  int handle_event() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

}  // namespace

// A click fires on the release inside the button; a press dragged off
// fires nothing, and one dragged off and back fires again.
TEST(Button, ClickFiresOnReleaseInside) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> path;  // pointer stops while held
    int calls;
    int face_after;  // colour after the release
  } cases[] = {
      {"press and release inside", {}, 1, hi_color},
      {"dragged off", {{150, 150}}, 0, up_color},
      {"dragged off and back", {{150, 150}, {10, 10}}, 1, hi_color},
  };
  // Each case gets a new window and button, so neither the count nor the face carries over; the
  // server is shared.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ColorSet images({up_color, hi_color, down_color}, 40, 20);
    WidgetWindow window(server.display());
    CountingButton *button = new CountingButton(20, 20, 0, images.data());
    window.add_subwindow(button);
    // Started once the button is in place, and declared after the window so that it is destroyed
    // first and the loop does not outlive its window.
    LoopRunner loop(&window);
    // The button is 40x20, since width 0 takes the image's, so (10,10) is inside. settle_server()
    // comes before each look at the screen or the counter; without it the test could see the state
    // from before the event.
    ASSERT_EQ(0, server.run(xdotool_move(window, button, 10, 10)));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(hi_color, widget_pixel(server, button, 5, 5));
    ASSERT_EQ(0, server.run("xdotool mousedown 1"));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(down_color, widget_pixel(server, button, 5, 5));
    for (auto stop : c.path) {
      // From the button's own corner, so the stops are relative to it.
      ASSERT_EQ(
          0, server.run(xdotool_move(window, button, stop.first, stop.second)));
      ASSERT_TRUE(window.settle_server());
    }
    // Applies only when the last stop is outside the button's width of 40. The path that ends at
    // (10,10) is back inside and has no popped-up face to check.
    if (!c.path.empty() && c.path.back().first > 40) {
      EXPECT_EQ(up_color, widget_pixel(server, button, 5, 5))
          << "the face pops up when the pointer leaves";
    }
    ASSERT_EQ(0, server.run("xdotool mouseup 1"));
    ASSERT_TRUE(window.settle_server());
    EXPECT_EQ(c.calls, window.locked([&] { return button->calls; }));
    // The pointer has not moved since the release, so the face shows where it rests: highlighted
    // over the button, up when outside.
    EXPECT_EQ(c.face_after, widget_pixel(server, button, 5, 5));
  }
}

TEST(Button, DisabledIgnoresPointer) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  ColorSet images({up_color, hi_color, down_color}, 40, 20);
  WidgetWindow window(server.display());
  CountingButton *button = new CountingButton(20, 20, 0, images.data());
  window.add_subwindow(button);
  // Done before the loop starts, so no lock is needed.
  button->disable();
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdotool_move(window, button, 10, 10) + " click 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(0, window.locked([&] { return button->calls; }));
  // The pointer is over the button, yet the face is the plain one: a disabled button ignores
  // hovering as well as the click.
  EXPECT_EQ(up_color, widget_pixel(server, button, 5, 5));
}

// Return ends a dialog with 0 through its OK button, Escape with 1 through
// its Cancel button, for the image and the text buttons alike.
TEST(Button, DialogKeysEndTheLoop) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *key;
    int text_buttons;
    int result;
  } cases[] = {
      {"Return", 0, 0}, {"Escape", 0, 1}, {"Return", 1, 0}, {"Escape", 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.text_buttons ? " text" : " image"));
    WidgetWindow window(server.display());
    if (c.text_buttons) {
      window.add_subwindow(new GX_OKTextButton(&window));
      window.add_subwindow(new GX_CancelTextButton(&window));
    } else {
      window.add_subwindow(new GX_OKButton(&window));
      window.add_subwindow(new GX_CancelButton(&window));
    }
    // The buttons are added before the loop runs, so they are there to receive the key.
    LoopRunner loop(&window);
    ASSERT_EQ(
        0, server.run("xdotool mousemove 200 150 key " + std::string(c.key)));
    // join() hands back the value the loop ended with, which is how a dialog's caller learns which
    // button was chosen.
    EXPECT_EQ(c.result, loop.join());
  }
}

TEST(Button, SizesAndPlaces) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Resources *resources = GX_WindowBase::get_resources();
  ColorSet images({up_color, hi_color, down_color}, 40, 20);
  WidgetWindow window(server.display(), 400, 300);

  GX_Button *plain = new GX_Button(0, 0, 0, images.data());
  window.add_subwindow(plain);
  EXPECT_EQ(40, plain->get_w()) << "width 0 takes the up image's";
  EXPECT_EQ(20, plain->get_h());
  GX_Button *wide = new GX_Button(0, 0, 70, images.data());
  window.add_subwindow(wide);
  EXPECT_EQ(70, wide->get_w());

  GX_GenericButton *text = new GX_GenericButton(0, 0, "Apply", images.data());
  window.add_subwindow(text);
  // The caption's width plus 30 pixels. The static calculate_w() has to agree with it, so that a
  // layout can be worked out before the button exists.
  EXPECT_EQ(window.get_text_width(MEDIUMFONT, "Apply") + 30, text->get_w());
  EXPECT_EQ(GX_GenericButton::calculate_w(&window, "Apply"), text->get_w());

  VFrame *ok = resources->ok_images[0], *cancel = resources->cancel_images[0];
  GX_OKButton *ok_button = new GX_OKButton(&window);
  GX_CancelButton *cancel_button = new GX_CancelButton(&window);
  window.add_subwindow(ok_button);
  window.add_subwindow(cancel_button);
  // Both buttons keep 10 pixels from the edges, OK at the bottom left and Cancel at the bottom
  // right. In this 400x300 window an image 24 high would put the top at 266.
  EXPECT_EQ(10, ok_button->get_x());
  EXPECT_EQ(300 - ok->get_h() - 10, ok_button->get_y());
  EXPECT_EQ(400 - cancel->get_w() - 10, cancel_button->get_x());
  EXPECT_EQ(300 - cancel->get_h() - 10, cancel_button->get_y());
  EXPECT_STREQ("OK", ok_button->tooltip_text);
  EXPECT_STREQ("Cancel", cancel_button->tooltip_text);

  // A resized parent moves them to its new corners.
  ok_button->resize_event(500, 400);
  // The window itself keeps its 400x300; the new size is passed only as arguments, so the new
  // places must be computed from them and not from the window.
  cancel_button->resize_event(500, 400);
  EXPECT_EQ(400 - ok->get_h() - 10, ok_button->get_y());
  EXPECT_EQ(500 - cancel->get_w() - 10, cancel_button->get_x());
}

// The caption is drawn in the text colour, in the disabled colour once
// disabled, and the underline adds text-coloured pixels below it.
TEST(Button, TextButtonCaption) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Resources *resources = GX_WindowBase::get_resources();
  // All faces are white, so pixels in a text colour can come only from the caption.
  ColorSet images({0xffffff, 0xffffff, 0xffffff}, 30, 24);
  WidgetWindow window(server.display());
  GX_GenericButton *button =
      new GX_GenericButton(10, 10, "HHHH", images.data());
  window.add_subwindow(button);
  // Syncs under the lock before taking the picture, so that drawing still on its way is included.
  // Only exact matches of the colour count.
  auto count = [&](int color) {
    window.locked([&] { return window.sync_display(); });
    Image image = xwd_window(server, button);
    int n = 0;
    for (int p : image.pixels) n += p == color;
    return n;
  };
  int enabled_pixels = count(resources->default_text_color);
  EXPECT_GT(enabled_pixels, 10);
  EXPECT_EQ(0, count(resources->disabled_text_color));
  window.locked([&] { return button->set_underline(0) + button->draw_face(); });
  EXPECT_GT(count(resources->default_text_color), enabled_pixels);
  window.locked([&] { return button->disable(); });
  // Zero means that the underline added above has changed to the disabled colour along with the
  // letters.
  EXPECT_EQ(0, count(resources->default_text_color));
  EXPECT_GT(count(resources->disabled_text_color), 10);
}

// The tooltip comes up after the tooltip delay while the pointer rests on
// the button, and goes when it leaves.
TEST(Button, TooltipAfterDelay) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Resources *resources = GX_WindowBase::get_resources();
  ColorSet images({up_color, hi_color, down_color}, 40, 20);
  WidgetWindow window(server.display());
  CountingButton *button = new CountingButton(20, 20, 0, images.data());
  window.add_subwindow(button);
  button->set_tooltip("Helpful words");
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdotool_move(window, button, 10, 10)));
  // Polls instead of sleeping for a fixed time, and gives up after three times the configured
  // delay.
  ASSERT_TRUE(wait_until(
      [&] { return window.locked([&] { return button->tooltip_on; }) != 0; },
      3 * resources->tooltip_delay));
  // The tooltip is expected to start at the button's bottom right corner, so the sample is taken
  // one pixel beyond it. It lies outside the button, hence the screenshot of the root window and
  // the screen coordinates.
  auto corner = screen_point(window, button, button->get_w(), button->get_h());
  EXPECT_EQ(
      resources->tooltip_bg_color,
      screenshot_pixel(server, "-root", corner.first + 1, corner.second + 1));
  // (150,150) counts from the button's corner and is far outside its 40x20.
  ASSERT_EQ(0, server.run(xdotool_move(window, button, 150, 150)));
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(0, window.locked([&] { return button->tooltip_on; }));
}
