// Widgets set up by the program before they are added to a window: the
// changes wait for the window and show once it exists.
#include <gtest/gtest.h>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxscrollbar.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxtumble.h"

using namespace vztest;

// Seven widgets are built and changed while they belong to no window, then added to one window in
// a loop, and their states are read only after that. The order matters: a change made after
// add_subwindow would say nothing about changes that have to wait. The widgets' own accessors and
// fields give the results, and one screenshot pixel shows the disabled button.
TEST(WidgetState, ChangesBeforeAddingShowWhenAdded) {
  VZ_REQUIRE_PROGRAM("xwd");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  ColorSet button_images({0xff0000, 0x00ff00, 0x0000ff}, 30, 20);

  GX_Button *button = new GX_Button(10, 10, button_images.data());
  button->disable();
  GX_Toggle *toggle = new GX_CheckBox(10, 40, 0, "Check");
  toggle->set_value(1);
  GX_Title *title = new GX_Title(10, 70, "x");
  title->update("a longer title");
  GX_TextBox *box = new GX_TextBox(10, 100, 200, 1, "old");
  box->update("new text");
  GX_ProgressBar *bar = new GX_ProgressBar(10, 130, 100, 10);
  bar->update(5);
  GX_ScrollBar *scroll = new GX_ScrollBar(10, 160, SCROLL_HORIZ, 200, 0, 0, 0);
  scroll->update_length(1000, 100, 100);
  GX_Tumbler *tumbler = new GX_Tumbler(250, 10);
  tumbler->reposition_window(260, 20);

  for (GX_WindowBase *widget :
       {(GX_WindowBase *)button, (GX_WindowBase *)toggle,
        (GX_WindowBase *)title, (GX_WindowBase *)box, (GX_WindowBase *)bar,
        (GX_WindowBase *)scroll, (GX_WindowBase *)tumbler})
    window.add_subwindow(widget);
  window.sync_display();
  EXPECT_EQ(0, button->get_enabled());
  // 0xff0000 is the first of the three image colours, so the disabled button is still drawn with
  // its first image.
  EXPECT_EQ(0xff0000, widget_pixel(server, button, 5, 5));
  EXPECT_EQ(TOGGLE_CHECKED, toggle->get_status());
  EXPECT_EQ(GX_Title::calculate_w(&window, "a longer title"), title->get_w());
  EXPECT_STREQ("new text", box->get_text());
  // The cursor stands behind the last of the 8 letters of "new text", not where "old" ended.
  EXPECT_EQ(8, box->get_ibeam_letter());
  // 5 of a length of 10 on a bar 100 wide: 100 * 5 / 10 = 50.
  EXPECT_EQ(50, bar->pixel);
  EXPECT_EQ(100, scroll->get_position());
  EXPECT_EQ(260, tumbler->get_x());
}
