// The drag window: its shape with a hole under the pointer, following the
// pointer, and the fly-back after a failed drop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxdragwindow.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwindow.h"

using namespace vztest;

namespace {

// Places drag windows over a blue 300 by 200 window at the root's origin and compares pixels and
// positions with what the server reports. SetUp leaves the pointer at (110, 105), so a drag window
// made at (100, 100) keeps an offset of -10 and -5 from it. Tests move the pointer with warp, call
// the drag handlers directly instead of running an event loop, and read the result through
// position.
class DragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_START_SERVER(server_, 640, 480, 24);
    window_.reset(new GX_Window("Drag", 0, 0, 300, 200, -1, -1, 0, 0, 0,
                                0x0000ff, server_.display().c_str(), 0));
    warp(110, 105);
  }
  void TearDown() override { window_.reset(); }
  void warp(int x, int y) {
    Display *display = window_->get_display();
    XWarpPointer(display, None, window_->rootwin, 0, 0, 0, 0, x, y);
    // Waits until the server has moved the pointer, so that code asking for its position next gets
    // the new one.
    XSync(display, False);
  }
  // Where the server has the window.
  static void position(GX_WindowBase *w, int *x, int *y) {
    Window root, child;
    unsigned int width, height, border, depth;
    XGetGeometry(w->get_display(), w->win, &root, x, y, &width, &height,
                 &border, &depth);
    // XGetGeometry gives x and y relative to the parent; this overwrites them with the position on
    // the root.
    XTranslateCoordinates(w->get_display(), w->win, root, 0, 0, x, y, &child);
  }
  ToolkitServer server_;
  std::unique_ptr<GX_Window> window_;
};

}  // namespace

TEST_F(DragTest, FrameMakesAShapedPopupWithAHoleAtItsCentre) {
  VZ_REQUIRE_PROGRAM("xwd");
  VZ_REQUIRE_PROGRAM("convert");
  VFrame frame(0, 40, 30, GX_RGB888, -1);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      unsigned char *p = frame.get_rows()[y] + x * 3;
      p[0] = 0xff, p[1] = 0, p[2] = 0;
    }
  GX_DragWindow drag(window_.get(), &frame, 100, 100);
  EXPECT_EQ(drag.get_w(), 40);
  EXPECT_EQ(drag.get_h(), 30);
  ASSERT_TRUE(drag.drag_pixmap);
  EXPECT_TRUE(drag.drag_pixmap->use_alpha());
  EXPECT_EQ(drag.get_offset_x(), -10);
  EXPECT_EQ(drag.get_offset_y(), -5);
  // xwd reads the screen over a connection of its own, so the drawing requests must have been
  // processed first.
  XSync(window_->get_display(), False);
  Image root = xwd_image(server_, "-root", 300, 200);
  ASSERT_EQ(root.w, 300);
  // The hole is at the frame's centre, 40 / 2 = 20 and 30 / 2 = 15, where the blue window shows
  // through; the pixels left of it and above it stay red.
  EXPECT_EQ(hex(root.at(100 + 20, 100 + 15)), hex(0x0000ff));
  EXPECT_EQ(hex(root.at(100 + 19, 100 + 15)), hex(0xff0000));
  EXPECT_EQ(hex(root.at(100 + 20, 100 + 14)), hex(0xff0000));
  EXPECT_EQ(hex(root.at(100, 100)), hex(0xff0000));
  // The frame covers columns 100 to 139, so 140 is the first one outside it.
  EXPECT_EQ(hex(root.at(140, 100)), hex(0x0000ff));
}

TEST_F(DragTest, FollowsThePointerAndFliesBackAfterAFailedDrop) {
  VFrame frame(0, 16, 16, GX_RGBA8888, -1);
  memset(frame.get_data(), 0xff, 16 * 16 * 4);
  GX_DragWindow drag(window_.get(), &frame, 100, 100);
  warp(200, 150);
  EXPECT_EQ(drag.cursor_motion_event(), 1);
  int x, y;
  position(&drag, &x, &y);
  // The pointer plus the offset kept from the start: 200 - 10 = 190 and 150 - 5 = 145.
  EXPECT_EQ(x, 190);
  EXPECT_EQ(y, 145);

  // Dropped where it stands: the last step is nine tenths of the way back.
  EXPECT_EQ(drag.drag_failure_event(), 0);
  position(&drag, &x, &y);
  // Integer division drops the fraction: x is 190 - 81 = 109, and y is 145 - 40 = 105, from -405 /
  // 10.
  EXPECT_EQ(x, 190 + (100 - 190) * 9 / 10);
  EXPECT_EQ(y, 145 + (100 - 145) * 9 / 10);

  // The flight starts from end_x and end_y, not from where the window stands: 500 - 400 * 9 / 10 =
  // 140 and 400 - 300 * 9 / 10 = 130.
  drag.end_x = 500;
  drag.end_y = 400;
  drag.drag_failure_event();
  position(&drag, &x, &y);
  EXPECT_EQ(x, 140);
  EXPECT_EQ(y, 130);

  // Without animation a failed drop leaves the window where it was last put.
  drag.set_animation(0);
  drag.reposition_window(300, 300);
  drag.drag_failure_event();
  position(&drag, &x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 300);
}

TEST_F(DragTest, CallersPixmapAndRootPositionsOfWidgets) {
  VFrame frame(0, 10, 8, GX_RGB888, -1);
  GX_Pixmap pixmap(window_.get(), &frame);
  {
    GX_DragWindow drag(window_.get(), &pixmap, 50, 60);
    EXPECT_EQ(drag.get_w(), 10);
    EXPECT_EQ(drag.get_h(), 8);
    // Stays null when the caller brings the pixmap; it is set when the window builds one from a
    // frame, as in the first test.
    EXPECT_EQ(drag.drag_pixmap, nullptr);
  }
  // The caller's pixmap outlives the window.
  EXPECT_EQ(pixmap.get_w(), 10);

  GX_SubWindow *child = new GX_SubWindow(30, 20, 50, 50);
  window_->add_subwindow(child);
  XSync(window_->get_display(), False);
  // The child's place in the window plus the point inside it, 30 + 5 and 20 + 5; the window itself
  // is at the root's origin and adds nothing.
  EXPECT_EQ(GX_DragWindow::get_init_x(child, 5), 35);
  EXPECT_EQ(GX_DragWindow::get_init_y(child, 5), 25);
  EXPECT_EQ(GX_DragWindow::get_init_x(window_.get(), 7), 7);
}
