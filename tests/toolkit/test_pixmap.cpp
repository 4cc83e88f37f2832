// Pixmaps made from frames, opaque and with alpha masks, copied into the
// back pixmap and checked pixel by pixel.
#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxwindow.h"

using namespace vztest;

namespace {

// Draws small generated frames through pixmaps into a window's back pixmap, then reads that back
// and compares it with a function giving the expected colour at each position. Frame colours
// encode their own column and row, so a shifted or scaled copy shows up as a wrong colour. Their
// blue is 0x80 and the background's is 0x40, so the two can't be confused.
const int kBg = 0x203040;

int colour_at(int x, int y) { return (x * 8) << 16 | (y * 8) << 8 | 0x80; }

// Transparent where TRANSPARENT(x, y), else colour_at.
std::unique_ptr<VFrame> masked_frame(int w, int h,
                                     bool (*transparent)(int, int)) {
  // The cast keeps the shift unsigned: from column 16 on, red reaches 0x80 and would run into the
  // sign bit of an int. Transparent pixels keep their colour and only lose their alpha.
  return rgba_frame(w, h, [transparent](int x, int y) {
    return ((unsigned)colour_at(x, y) << 8) | (transparent(x, y) ? 0 : 0xff);
  });
}

class PixmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_START_SERVER(server_, 320, 240, 24);
    window_.reset(new GX_Window("Pixmap", 0, 0, 64, 32, -1, -1, 0, 0, 0, kBg,
                                server_.display().c_str(), 0));
    window_->set_color(kBg);
    // The expected images count every untouched pixel as kBg, so the back pixmap is filled first.
    window_->draw_box(0, 0, 64, 32);
  }
  Image back() {
    // Xlib queues drawing requests, hence the sync before the pixels are read.
    window_->sync_display();
    return read_drawable(window_->get_display(), window_->pixmap->opaque_pixmap,
                         0, 0, 64, 32);
  }
  void expect_image(const Image &image,
                    const std::function<int(int, int)> &expected) {
    // The first 8 mismatches are reported one by one; later ones are only counted, and the total
    // fails the test at the end.
    int wrong = 0;
    for (int y = 0; y < image.h; y++)
      for (int x = 0; x < image.w; x++)
        if (image.at(x, y) != expected(x, y) && wrong++ < 8)
          ADD_FAILURE() << x << "," << y << ": " << hex(image.at(x, y))
                        << " expected " << hex(expected(x, y));
    EXPECT_EQ(wrong, 0);
  }
  // Declared before the window so that it is destroyed after it.
  ToolkitServer server_;
  std::unique_ptr<GX_Window> window_;
};

bool every_third_column(int x, int) { return x % 3 == 0; }
bool one_pixel(int x, int y) { return x == 5 && y == 5; }

}  // namespace

TEST_F(PixmapTest, MaskLinesUpWithTheCopiedPixels) {
  auto frame = masked_frame(12, 6, every_third_column);
  GX_Pixmap pixmap(window_.get(), frame.get(), PIXMAP_ALPHA);
  // Source columns 4 to 11 are copied, so holes 6 and 9 belong at x 12 and 15. As 4 is no multiple
  // of 3, a mask taken from column 0 would put them elsewhere.
  window_->draw_pixmap(&pixmap, 10, 10, 8, 6, 4, 0);
  expect_image(back(), [](int x, int y) {
    if (x < 10 || y < 10 || x >= 18 || y >= 16) return kBg;
    int sx = x - 10 + 4, sy = y - 10;
    return sx % 3 == 0 ? kBg : colour_at(sx, sy);
  });
}

TEST_F(PixmapTest, OpaqueCopyOfWholeWidthStartsAtColumnZero) {
  auto frame = masked_frame(12, 6, every_third_column);
  GX_Pixmap pixmap(window_.get(), frame.get());
  // Transparent pixels of an opaque pixmap are blended onto the window's
  // background.
  window_->draw_pixmap(&pixmap, 2, 3, -1, 4, 5, 1);
  expect_image(back(), [](int x, int y) {
    if (x < 2 || y < 3 || x >= 14 || y >= 7) return kBg;
    int sx = x - 2, sy = y - 3 + 1;
    return sx % 3 == 0 ? kBg : colour_at(sx, sy);
  });
}

TEST_F(PixmapTest, MaskShiftTakesTheMaskTwoPixelsIn) {
  auto frame = masked_frame(10, 10, one_pixel);
  GX_Pixmap shifted(window_.get(), frame.get(), PIXMAP_ALPHA, 1);
  // White differs from kBg, so a hole that lets the window through can be told from a transparent
  // pixel blended onto the background.
  window_->set_color(0xffffff);
  window_->draw_box(0, 0, 64, 32);
  window_->draw_pixmap(&shifted, 0, 0);
  Image image = back();
  // Colours come from the frame as it is; the hole moves up and left, and
  // the last two rows and columns have no mask source.
  EXPECT_EQ(image.at(3, 3), 0xffffff);
  // The hole has moved from 5, 5 to 3, 3, so this pixel is drawn, with its blended colour.
  EXPECT_EQ(hex(image.at(5, 5)), hex(kBg));
  EXPECT_EQ(hex(image.at(4, 4)), hex(colour_at(4, 4)));
}

TEST_F(PixmapTest, ResizeKeepsTheTopLeftContent) {
  auto frame = masked_frame(20, 10, [](int, int) { return false; });
  GX_Pixmap pixmap(window_.get(), frame.get());
  // The frame is 20 by 10; scaling it down instead of cropping would bring colours from further
  // columns into these 8.
  pixmap.resize(8, 5);
  EXPECT_EQ(pixmap.get_w(), 8);
  EXPECT_EQ(pixmap.get_h(), 5);
  window_->draw_pixmap(&pixmap, 0, 0);
  expect_image(back(), [](int x, int y) {
    return x < 8 && y < 5 ? colour_at(x, y) : kBg;
  });
}

TEST_F(PixmapTest, DrawingAFrameIntoAPixmap) {
  GX_Pixmap target(window_.get(), 16, 16);
  window_->set_color(kBg);
  // A new X pixmap has undefined contents, so it is filled before the frame covers part of it.
  window_->draw_box(0, 0, 16, 16, &target);
  auto frame = masked_frame(6, 4, [](int, int) { return false; });
  // Sizes of -1 take the whole 6 by 4 frame, which covers x 3 to 8 and y 2 to 5.
  target.draw_vframe(frame.get(), 3, 2, -1, -1, 0, 0);
  window_->draw_pixmap(&target, 0, 0);
  expect_image(back(), [](int x, int y) {
    if (x >= 3 && x < 9 && y >= 2 && y < 6) return colour_at(x - 3, y - 2);
    return kBg;
  });
}
