// Window backgrounds and icons made from frames: the tiled background as
// xwd and ImageMagick read it, the window-manager hints as xprop reads them.
#include <gtest/gtest.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"

using namespace vztest;

namespace {

// A frame filled by FILL(x, y, pixel bytes).
template <class Fill>
VFrame *make_frame(int w, int h, int model, Fill fill) {
  // The caller owns the returned frame; the tests hand it straight to a unique_ptr.
  VFrame *frame = new VFrame(nullptr, w, h, model, -1);
  // The fill callback gets a pointer to the first byte of its pixel and must write that pixel's
  // bytes only: the next column starts size bytes further on.
  int size = cmodel_calculate_pixelsize(model);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) fill(x, y, frame->get_rows()[y] + x * size);
  return frame;
}

}  // namespace

TEST(WindowImages, BackgroundFrameIsTiledFromTheOrigin) {
  VZ_REQUIRE_PROGRAM("xwd");
  VZ_REQUIRE_PROGRAM("convert");
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  // Placed at 0,0, the window shares its coordinates with the root window, so the screenshots of
  // the root below can use window positions directly.
  GX_Window window("Tiles", 0, 0, 24, 24, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  // A 2x2 checker of red and blue.
  std::unique_ptr<VFrame> frame(
      make_frame(2, 2, GX_RGB888, [](int x, int y, unsigned char *p) {
        bool red = ((x + y) & 1) == 0;
        p[0] = red ? 0xff : 0x00;
        p[1] = 0x00;
        p[2] = red ? 0x00 : 0xff;
      }));
  // The screenshot comes from a separate program with its own connection, so the drawing has to
  // reach the server before it is taken.
  window.set_background(frame.get());
  window.flash(1);
  window.sync_display();
  // With a 2x2 tile anchored at the origin, the parity of x + y decides the colour everywhere: 5 +
  // 4 = 9 is odd, so blue, and 23 + 22 = 45 is blue too, close to the far corner of the 24x24
  // window.
  struct Case {
    int x, y, rgb;
  } cases[] = {{0, 0, 0xff0000}, {1, 0, 0x0000ff}, {4, 4, 0xff0000},
               {5, 4, 0x0000ff}, {5, 5, 0xff0000}, {23, 22, 0x0000ff}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(screenshot_pixel(server, "-root", c.x, c.y), c.rgb);
  }
}

TEST(WindowImages, ResourcesBackgroundImageOnlyWithoutAColour) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  std::unique_ptr<VFrame> frame(
      make_frame(3, 3, GX_RGB888, [](int, int, unsigned char *p) {
        p[0] = 0x20;
        p[1] = 0x40;
        p[2] = 0x60;
      }));
  // Both windows are built while this shared pointer is set. They differ in the colour argument:
  // -1 means none was given, while 0x000000 is a real colour, black, and keeps the image out.
  GX_Resources::bg_image = frame.get();
  GX_Window plain("Tiled", 0, 0, 30, 30, -1, -1, 0, 0, 0, -1,
                  server.display().c_str(), 0);
  GX_Window coloured("Coloured", 40, 0, 30, 30, -1, -1, 0, 0, 0, 0x000000,
                     server.display().c_str(), 0);
  // Cleared before the first ASSERT, which may return early: the pointer would otherwise outlive
  // the frame and reach windows of later tests.
  GX_Resources::bg_image = nullptr;
  ASSERT_TRUE(plain.get_bg_pixmap());
  EXPECT_EQ(plain.get_bg_pixmap()->get_w(), 3);
  EXPECT_EQ(coloured.get_bg_pixmap(), nullptr);
  // Pixel 10,10 lies outside the first 3x3 tile, so a match also shows that the image repeats. The
  // second window starts at x = 40 and does not cover this one.
  XImage *image =
      XGetImage(plain.display, plain.win, 10, 10, 1, 1, AllPlanes, ZPixmap);
  ASSERT_TRUE(image);
  // The frame's bytes 0x20, 0x40, 0x60 form the colour 0x204060; get_color turns it into the pixel
  // value that this display uses.
  EXPECT_EQ((int)XGetPixel(image, 0, 0), plain.get_color(0x204060));
  XDestroyImage(image);
}

TEST(WindowImages, IconCarriesItsMaskWindowAndGroup) {
  VZ_REQUIRE_PROGRAM("xprop");
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Icon", 0, 0, 50, 50, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  // Left half transparent, right half opaque green.
  std::unique_ptr<VFrame> frame(
      make_frame(8, 8, GX_RGBA8888, [](int x, int, unsigned char *p) {
        p[0] = 0;
        p[1] = 0xff;
        p[2] = 0;
        p[3] = x < 4 ? 0 : 0xff;
      }));
  window.set_icon(frame.get());
  ASSERT_TRUE(window.icon_pixmap);
  EXPECT_TRUE(window.icon_pixmap->use_alpha());
  EXPECT_EQ(window.icon_pixmap->get_w(), 8);

  std::string out;
  char id[32];
  // xprop prints resource ids in hexadecimal, so the ids are formatted the same way and searched
  // for as text in its output.
  snprintf(id, sizeof(id), "0x%lx", window.win);
  server.run(std::string("xprop -id ") + id + " WM_HINTS", &out);
  char expect[64];
  snprintf(expect, sizeof(expect), "bitmap id # to use for icon: 0x%lx",
           window.icon_pixmap->get_pixmap());
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  snprintf(expect, sizeof(expect), "bitmap id # of mask for icon: 0x%lx",
           window.icon_pixmap->get_alpha());
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  snprintf(expect, sizeof(expect), "window id # to use for icon: 0x%lx",
           window.icon_window->win);
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  // The window is expected to name itself as the leader of its group.
  snprintf(expect, sizeof(expect), "window id # of group leader: 0x%lx",
           window.win);
  EXPECT_NE(out.find(expect), std::string::npos) << out;

  // The icon's mask is taken 2 pixels right and down: its column x shows
  // the frame's column x + 2.
  // The 2 columns and rows the shifted image does not cover are transparent.
  XImage *mask = XGetImage(window.display, window.icon_pixmap->get_alpha(), 0,
                           0, 8, 8, 1, XYPixmap);
  ASSERT_TRUE(mask);
  // Columns 0 and 1 show the frame's transparent columns 2 and 3, columns 2 to 5 show the opaque 4
  // to 7, and columns 6 and 7 are uncovered. Row 3 is a covered row, so only x matters.
  for (int x = 0; x < 8; x++)
    EXPECT_EQ(XGetPixel(mask, x, 3), x + 2 >= 4 && x < 6 ? 1u : 0u) << x;
  // Column 4 shows the frame's opaque column 6, so just the uncovered rows 6 and 7 read 0.
  for (int y = 0; y < 8; y++)
    EXPECT_EQ(XGetPixel(mask, 4, y), y < 6 ? 1u : 0u) << y;
  XDestroyImage(mask);
}

TEST(WindowImages, OnlyRgbaFramesGetAMask) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Masks", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  std::unique_ptr<VFrame> rgb(make_frame(
      4, 4, GX_RGB888,
      [](int, int, unsigned char *p) { p[0] = p[1] = p[2] = 0x80; }));
  // Both pixmaps ask for PIXMAP_ALPHA; the frame's colour model decides whether a mask is made.
  // Without one, get_alpha gives 0, which is no valid X resource id.
  GX_Pixmap opaque(&window, rgb.get(), PIXMAP_ALPHA);
  EXPECT_FALSE(opaque.use_alpha());
  EXPECT_EQ(opaque.get_alpha(), 0u);
  std::unique_ptr<VFrame> rgba(
      make_frame(4, 4, GX_RGBA8888, [](int x, int, unsigned char *p) {
        p[0] = p[1] = p[2] = 0x80;
        p[3] = x ? 0xff : 0;
      }));
  GX_Pixmap masked(&window, rgba.get(), PIXMAP_ALPHA);
  EXPECT_TRUE(masked.use_alpha());
  XImage *mask =
      XGetImage(window.display, masked.get_alpha(), 0, 0, 4, 4, 1, XYPixmap);
  ASSERT_TRUE(mask);
  // Only the frame's column 0 has alpha 0, and it stays in column 0 of the mask: a plain pixmap's
  // mask is not shifted as the icon's is.
  EXPECT_EQ(XGetPixel(mask, 0, 0), 0u);
  EXPECT_EQ(XGetPixel(mask, 1, 0), 1u);
  EXPECT_EQ(XGetPixel(mask, 3, 3), 1u);
  XDestroyImage(mask);
}
