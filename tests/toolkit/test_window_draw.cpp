// Drawing into a window's back pixmap and showing it: every pixel of bevels,
// boxes, triangles and stretched segment images checked on a screenshot
// taken by xwd, frames of several colour models against cmodel_transfer,
// and the slides of the back pixmap.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/toolkit/draw_fixture.h"
#include <string.h>

#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwindow.h"

using namespace vztest;

namespace {

// Each test draws into the back pixmap of a small window on a 24-bit server and compares the
// pixels with a function that computes the expected colour at x, y. The fixture starts the server,
// paints the window white, and offers two readings: shown() brings the pixmap to the screen and
// takes a screenshot, back() reads the pixmap itself. Source images encode their own coordinates
// as colours, so a wrong pixel tells which source column and row it came from. One test runs
// outside the fixture because it needs a 16-bit screen.
const int kBg = 0xffffff;

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xwd");
    VZ_REQUIRE_PROGRAM("convert");
    VZ_START_SERVER(server_, 320, 240, 24);
    window_.reset(new GX_Window("Draw", 0, 0, 120, 60, -1, -1, 0, 0, 0, kBg,
                                server_.display().c_str(), 0));
    window_->set_color(kBg);
    window_->draw_box(0, 0, 120, 60);
  }
  // Closes the window while the server still runs. If SetUp ended early the pointer is empty and
  // this does nothing.
  void TearDown() override { window_.reset(); }

  // Drawing reaches only the back pixmap, so it has to be flashed, and the server has to finish,
  // before xwd looks at the window.
  Image shown() {
    window_->flash(1);
    window_->sync_display();
    return xwd_window(server_, window_.get());
  }
  // Reads the pixmap without a flash, so it sees drawing that the screen does not show yet.
  Image back() {
    window_->sync_display();
    return read_drawable(window_->get_display(), window_->pixmap->opaque_pixmap,
                         0, 0, window_->get_w(), window_->get_h());
  }

  // Compares every pixel of IMAGE with EXPECTED and reports the first few
  // differences.
  void expect_image(const Image &image,
                    const std::function<int(int, int)> &expected) {
    // Stops here if the screenshot failed, before pixels of an image of another size are compared.
    ASSERT_EQ(image.w, window_->get_w()) << "no screenshot";
    int wrong = 0;
    for (int y = 0; y < image.h; y++)
      for (int x = 0; x < image.w; x++) {
        int want = expected(x, y);
        // The counter is raised only for a pixel that differs. All of these are counted, but only
        // the first eight are printed, which keeps a completely wrong image readable.
        if (image.at(x, y) != want && wrong++ < 8)
          ADD_FAILURE() << "pixel " << x << "," << y << " is "
                        << hex(image.at(x, y)) << ", expected " << hex(want);
      }
    EXPECT_EQ(wrong, 0);
  }

  ToolkitServer server_;
  std::unique_ptr<GX_Window> window_;
};

// The colours of the five bevel lines (light1, light2, middle, shadow1,
// shadow2) of a w x h box at x, y, by the box's outline; bg outside.
int bevel_pixel(int px, int py, int x, int y, int w, int h, const int c[5],
                int filled) {
  if (px < x || py < y || px >= x + w || py >= y + h) return kBg;
  // The order of these tests settles the corners. The right and bottom lines come first, so for
  // the box at 10, 10 of 20 x 16 the corners 29, 10 and 10, 25 belong to shadow2 and not to
  // light1.
  if (px == x + w - 1 || py == y + h - 1) return c[4];
  if ((px == x + w - 2 && py >= y + 1) || (py == y + h - 2 && px >= x + 1))
    return c[3];
  // The second light line ends at x + w - 3, because column x + w - 2 already belongs to shadow1.
  // The left line ends above the bottom in the same way.
  if ((py == y + 1 && px >= x + 1 && px <= x + w - 3) ||
      (px == x + 1 && py >= y + 1 && py <= y + h - 3))
    return c[1];
  if ((py == y && px <= x + w - 2) || (px == x && py <= y + h - 2)) return c[0];
  // A border draws only the four lines around, so its inside keeps the background and c[2] plays
  // no part.
  return filled ? c[2] : kBg;
}

}  // namespace

TEST_F(DrawTest, BevelledBoxAndBorderLines) {
  const int c[5] = {0x110000, 0x220000, 0x330000, 0x440000, 0x550000};
  window_->draw_3d_box(10, 10, 20, 16, c[0], c[1], c[2], c[3], c[4]);
  window_->draw_3d_border(50, 10, 12, 9, c[0], c[1], c[3], c[4]);
  expect_image(shown(), [&](int x, int y) {
    // The box ends at column 29 and the border starts at column 50, so any split between them
    // serves.
    if (x < 40) return bevel_pixel(x, y, 10, 10, 20, 16, c, 1);
    return bevel_pixel(x, y, 50, 10, 12, 9, c, 0);
  });
}

TEST_F(DrawTest, ColouredBoxStatesUseTheButtonColours) {
  GX_Resources *r = GX_WindowBase::get_resources();
  // The colours stand in the order that bevel_pixel takes: two light lines, middle, two shadow
  // lines. When pressed, the outer light and shadow change places, which makes the box look
  // sunken.
  struct Case {
    int down, highlighted;
    int colours[5];
  } cases[] = {
      {0,
       0,
       {r->button_light, r->button_up, r->button_up, r->button_shadow, 0}},
      {0,
       1,
       {r->button_light, r->button_highlighted, r->button_highlighted,
        r->button_shadow, 0}},
      {1,
       0,
       {r->button_shadow, 0, r->button_down, r->button_down, r->button_light}},
      {1,
       1,
       {r->button_shadow, 0, r->button_up, r->button_up, r->button_light}},
  };
  for (int i = 0; i < 4; i++)
    window_->draw_colored_box(i * 25, 5, 20, 12, cases[i].down,
                              cases[i].highlighted);
  expect_image(shown(), [&](int x, int y) {
    // Boxes 20 wide stand 25 apart. The 5 columns between them select a box too, but lie outside
    // its outline, so bevel_pixel returns the background.
    int i = x / 25;
    if (i > 3) return kBg;
    return bevel_pixel(x, y, i * 25, 5, 20, 12, cases[i].colours, 1);
  });
}

TEST_F(DrawTest, RectangleCoversExactlyItsSize) {
  window_->set_color(0x000000);
  window_->draw_rectangle(0, 0, 10, 10);
  expect_image(shown(), [](int x, int y) {
    // A size of 10 covers pixels 0 to 9. XDrawRectangle given the same size would reach pixel 10,
    // so this catches a missing correction by one.
    bool edge = (x == 0 || x == 9) ? y <= 9 : (y == 0 || y == 9) && x <= 9;
    return edge ? 0x000000 : kBg;
  });
}

TEST_F(DrawTest, TrianglesLightTheirUpperEdgesAndShadeTheLower) {
  const int L1 = 0x110000, L2 = 0x220000, M = 0x330000, S1 = 0x440000,
            S2 = 0x550000;
  // Slanted edges are not computed here; chosen points on the middle lines of the triangle and one
  // point outside it stand for the shape.
  struct Probe {
    int x, y, colour;
  };
  struct Case {
    const char *name;
    void (GX_WindowBase::*draw)(int, int, int, int, int, int, int, int, int);
    std::vector<Probe> probes;
  } cases[] = {
      {"right",
       &GX_WindowBase::draw_triangle_right,
       {{15, 20, M},
        {10, 20, L1},
        {11, 20, L2},
        {20, 15, L1},
        {20, 16, L2},
        {20, 25, S2},
        {20, 24, S1},
        {31, 20, kBg}}},
      {"left",
       &GX_WindowBase::draw_triangle_left,
       {{25, 20, M},
        {30, 20, S2},
        {29, 20, S1},
        {20, 15, L1},
        {20, 16, L2},
        {20, 25, S2},
        {9, 20, kBg}}},
      {"up",
       &GX_WindowBase::draw_triangle_up,
       {{20, 22, M},
        {15, 20, L1},
        {15, 21, L2},
        {20, 30, S2},
        {20, 29, S1},
        {20, 9, kBg}}},
      {"down",
       &GX_WindowBase::draw_triangle_down,
       {{20, 15, M},
        {20, 10, L1},
        {20, 11, L2},
        {15, 20, S2},
        {15, 19, S1},
        {20, 31, kBg}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Wipes the triangle of the previous case, which was drawn in the same place.
    window_->set_color(kBg);
    window_->draw_box(0, 0, 120, 60);
    (window_.get()->*c.draw)(10, 10, 21, 21, L1, L2, M, S1, S2);
    Image image = shown();
    ASSERT_EQ(image.w, 120);
    for (const Probe &p : c.probes)
      EXPECT_EQ(hex(image.at(p.x, p.y)), hex(p.colour))
          << "at " << p.x << "," << p.y;
  }
}

TEST_F(DrawTest, FlatTriangleAndCheckMark) {
  window_->set_color(0x0000ff);
  window_->draw_triangle_down_flat(10, 10, 21, 11);
  window_->draw_check(50, 10);
  Image image = shown();
  ASSERT_EQ(image.w, 120);
  // The triangle is 21 wide and 11 high, so its point lies in the middle column, 20. Near the
  // point the rows are narrow, and 11, 18 is already outside.
  EXPECT_EQ(image.at(20, 11), 0x0000ff);
  EXPECT_EQ(image.at(20, 19), 0x0000ff);
  EXPECT_EQ(image.at(11, 18), kBg);
  // Both strokes of the check: down to (x+6, y+9..11), up to (x+11, y+4..6).
  EXPECT_EQ(image.at(56, 19), 0x0000ff);
  EXPECT_EQ(image.at(56, 21), 0x0000ff);
  EXPECT_EQ(image.at(61, 14), 0x0000ff);
  EXPECT_EQ(image.at(61, 16), 0x0000ff);
  EXPECT_EQ(image.at(50, 10), kBg);
}

namespace {

// Source pixel (sx, sy) of image `id` as a colour, so that each screen pixel
// tells where it came from.
int source_colour(int sx, int sy, int id = 0) {
  // Steps of 8 fit in a byte only up to 31 * 8 = 248. In a wider image, such as the bar of 40
  // columns, only the first 32 columns may be compared. The id goes to blue: 0x40, 0x80, 0xc0.
  return (sx * 8) << 16 | (sy * 8) << 8 | (0x40 + id * 0x40);
}

std::unique_ptr<VFrame> source_frame(int w, int h, int id = 0) {
  // The colour moves up by 8 bits to make room for an alpha of 0xff, so the picture is opaque.
  return rgba_frame(w, h, [id](int x, int y) {
    return ((unsigned)source_colour(x, y, id) << 8) | 0xff;
  });
}

}  // namespace

TEST_F(DrawTest, ThreeSegmentImagesTileTheirMiddle) {
  auto wide = source_frame(30, 6);
  auto tall = source_frame(6, 30);
  auto bar = source_frame(40, 4);
  GX_Pixmap wide_pixmap(window_.get(), wide.get());
  GX_Pixmap tall_pixmap(window_.get(), tall.get());
  GX_Pixmap bar_pixmap(window_.get(), bar.get());
  // Rows 0-5: 30 wide into 12; rows 6-11: into 50; rows 12-17: into 0;
  // columns 100-105: 30 high into 50; rows 20-23: the visible part 30..79
  // of a 100 wide bar; rows 30-33: its columns 5..14.
  window_->draw_3segmenth(0, 0, 12, &wide_pixmap);
  window_->draw_3segmenth(0, 6, 50, &wide_pixmap);
  window_->draw_3segmenth(0, 12, 0, &wide_pixmap);
  window_->draw_3segmentv(100, 0, 50, &tall_pixmap);
  window_->draw_3segmenth(30, 20, 50, 0, 100, &bar_pixmap);
  window_->draw_3segmenth(5, 30, 10, 0, 100, &bar_pixmap);
  expect_image(shown(), [](int x, int y) {
    if (x >= 100 && x < 106 && y < 50) {
      // Both end pieces are 10 high and the 10 rows between them repeat: y = 25 shows row 10 + 15
      // % 10 = 15, and y = 40 begins the lower piece at row 20.
      int sy = y < 10 ? y : y >= 40 ? 20 + y - 40 : 10 + (y - 10) % 10;
      return source_colour(x - 100, sy);
    }
    // 12 is too narrow for two end pieces of 10, so each gets half: columns 0 to 5 and 24 to 29.
    // The outer edges survive and the inner parts are lost.
    if (y < 6 && x < 12) return source_colour(x < 6 ? x : 24 + x - 6, y);
    if (y >= 6 && y < 12 && x < 50) {
      int sx = x < 10 ? x : x >= 40 ? 20 + x - 40 : 10 + (x - 10) % 10;
      return source_colour(sx, y - 6);
    }
    // Neither end of the bar lies in the visible part, so only the middle appears: 20 source
    // columns from 10 on, starting again at x = 50.
    if (y >= 20 && y < 24 && x >= 30 && x < 80)
      return source_colour(10 + (x - 30) % 20, y - 20);
    // The visible part begins 5 pixels into the bar, so the left end shows its columns 5 to 14 and
    // does not start over at 0.
    if (y >= 30 && y < 34 && x >= 5 && x < 15) return source_colour(x, y - 30);
    return kBg;
  });
}

TEST_F(DrawTest, ThreeSegmentFramesUseThirdsForCapsAndHalvesForTheMiddle) {
  auto wide = source_frame(30, 6);
  auto tall = source_frame(6, 30);
  window_->draw_3segmenth(0, 0, 12, wide.get());
  window_->draw_3segmenth(0, 6, 50, wide.get());
  window_->draw_3segmentv(100, 0, 50, tall.get());
  expect_image(shown(), [](int x, int y) {
    if (x >= 100 && x < 106 && y < 50) {
      int sy = y < 10 ? y : y >= 40 ? 20 + y - 40 : 10 + (y - 10) % 10;
      return source_colour(x - 100, sy);
    }
    // The right cap is drawn last, over the left one.
    if (y < 6 && x < 12) return source_colour(x < 2 ? x : 20 + x - 2, y);
    if (y >= 6 && y < 12 && x < 50) {
      // The middle repeats every 15 source columns, half of the image, so x = 25 is column 10
      // again. The pixmap drawn at the same width repeats every 10. The vertical frame also
      // repeats every 10 rows.
      int sx = x < 10 ? x : x >= 40 ? 20 + x - 40 : 10 + (x - 10) % 15;
      return source_colour(sx, y - 6);
    }
    return kBg;
  });
}

TEST_F(DrawTest, ThreeImagesGiveAllButTheirLastColumn) {
  auto left = source_frame(5, 4, 0);
  auto middle = source_frame(4, 4, 1);
  auto right = source_frame(6, 4, 2);
  GX_Pixmap lp(window_.get(), left.get()), mp(window_.get(), middle.get()),
      rp(window_.get(), right.get());
  window_->draw_3segment(0, 0, 20, 4, &lp, &mp, &rp);
  window_->draw_3segment(0, 10, 20, 4, left.get(), middle.get(), right.get());
  auto expected = [](int x, int y) {
    // The images are 5, 4 and 6 wide and show 4, 3 and 5 columns. In a width of 20 the right one
    // starts at 20 - 5 = 15, and the middle one fills columns 4 to 14 in steps of 3.
    if (x < 4) return source_colour(x, y, 0);
    if (x < 15) return source_colour((x - 4) % 3, y, 1);
    return source_colour(x - 15, y, 2);
  };
  expect_image(shown(), [&](int x, int y) {
    if (x < 20 && y < 4) return expected(x, y);
    if (x < 20 && y >= 10 && y < 14) return expected(x, y - 10);
    return kBg;
  });
}

TEST_F(DrawTest, NineSegmentImagesKeepCornersAndTileTheRest) {
  auto src = source_frame(25, 25);
  GX_Pixmap pixmap(window_.get(), src.get());
  window_->draw_9segment(0, 0, 100, 40, &pixmap);
  // A width of 0 draws nothing. The call covers the same corner as the one before, so anything it
  // drew would spoil the comparison.
  window_->draw_9segment(0, 0, 0, 10, &pixmap);
  // Borders 8 wide and high (right and bottom from column and row 17), the
  // middle pieces 9 pixels.
  auto axis = [](int d, int size) {
    // Along an axis of 100, pixels 0 to 7 are the first border, 92 to 99 show source 17 to 24, and
    // the 9 pixels from 8 on repeat between them: pixel 17 shows source 8 again.
    if (d < 8) return d;
    if (d >= size - 8) return 17 + d - (size - 8);
    return 8 + (d - 8) % 9;
  };
  expect_image(shown(), [&](int x, int y) {
    if (x >= 100 || y >= 40) return kBg;
    return source_colour(axis(x, 100), axis(y, 40));
  });
}

TEST_F(DrawTest, NineSegmentFrameTilesRightAndBottomEdgesByThirds) {
  auto src = source_frame(25, 25);
  window_->draw_9segment(0, 0, 100, 40, src.get());
  auto axis = [](int d, int size, int step) {
    if (d < 8) return d;
    if (d >= size - 8) return 17 + d - (size - 8);
    return 8 + (d - 8) % step;
  };
  expect_image(shown(), [&](int x, int y) {
    if (x >= 100 || y >= 40) return kBg;
    // Only the edge pieces on the right and at the bottom repeat every 25 / 3 = 8 pixels, each
    // along its own length. The other pieces repeat every 9, and the corners are not affected by
    // the step.
    int right = x >= 92, bottom = y >= 32;
    int sx = axis(x, 100, bottom ? 8 : 9);
    int sy = axis(y, 40, right ? 8 : 9);
    return source_colour(sx, sy);
  });
}

TEST_F(DrawTest, SlidesShiftTheBackPixmap) {
  struct Case {
    const char *name;
    void (GX_WindowBase::*slide)(int);
    std::function<int(int, int)> expected;
  };
  // Column x of the pattern is colour x, row y adds y << 8.
  auto pattern = [](int x, int y) { return x << 16 | y << 8; };
  // A slide left or right leaves the old pixels in the strip it uncovers, so columns 110 to 119
  // keep their pattern after slide_left(10). A slide up or down fills the strip with the
  // background colour instead.
  Case cases[] = {
      {"left", &GX_WindowBase::slide_left,
       [&](int x, int y) { return pattern(x < 110 ? x + 10 : x, y); }},
      {"right", &GX_WindowBase::slide_right,
       [&](int x, int y) { return pattern(x >= 10 ? x - 10 : x, y); }},
      {"up", &GX_WindowBase::slide_up,
       [&](int x, int y) { return y < 50 ? pattern(x, y + 10) : kBg; }},
      {"down", &GX_WindowBase::slide_down,
       [&](int x, int y) { return y >= 10 ? pattern(x, y - 10) : kBg; }},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 120; x++) {
        window_->set_color(pattern(x, y));
        window_->draw_pixel(x, y);
      }
    (window_.get()->*c.slide)(10);
    // A distance of the whole size changes nothing.
    (window_.get()->*c.slide)(200);
    // The slides change the back pixmap, so it is read directly, with no flash.
    expect_image(back(), c.expected);
  }
}

TEST_F(DrawTest, FramesOfEveryKindMatchTheirConversion) {
  // A 12 x 8 picture with partly transparent pixels, shown at 24 x 16.
  auto rgba = rgba_frame(12, 8, [](int x, int y) {
    // With x up to 11 and y up to 7, each product stays within a byte. Column 3 alone is half
    // transparent, so models that keep alpha also have to blend.
    return (unsigned)(x * 20) << 24 | (unsigned)(y * 30) << 16 |
           (unsigned)(255 - x * 10) << 8 | (x == 3 ? 0x80 : 0xff);
  });
  const int models[] = {GX_RGBA8888, GX_RGB888,  GX_BGR8888,
                        GX_ARGB8888, GX_YUV420P, GX_YUV422P};
  for (int model : models) {
    SCOPED_TRACE("model " + std::to_string(model));
    VFrame frame(0, 12, 8, model, -1);
    // Turns the picture into the model under test. Packed models use the rows, planar ones the
    // separate y, u and v pointers, so both are passed.
    cmodel_transfer(frame.get_rows(), rgba->get_rows(), frame.get_y(),
                    frame.get_u(), frame.get_v(), 0, 0, 0, 0, 0, 12, 8, 0, 0,
                    12, 8, GX_RGBA8888, model, 0, 12, 12);

    VFrame expected(0, 24, 16, GX_BGR8888, -1);
    // The reference is scaled to twice the size in one call, with kBg behind transparent pixels,
    // which is the colour the window has where the frame is drawn.
    cmodel_transfer(expected.get_rows(), frame.get_rows(), 0, 0, 0,
                    frame.get_y(), frame.get_u(), frame.get_v(), 0, 0, 12, 8, 0,
                    0, 24, 16, model, GX_BGR8888, kBg, 12, 24);

    window_->set_color(kBg);
    window_->draw_box(0, 0, 120, 60);
    window_->draw_vframe(&frame, 30, 20, 24, 16);
    expect_image(back(), [&](int x, int y) {
      if (x < 30 || y < 20 || x >= 54 || y >= 36) return kBg;
      // GX_BGR8888 stores blue in the first of its four bytes and red in the third.
      unsigned char *p = expected.get_rows()[y - 20] + (x - 30) * 4;
      return p[2] << 16 | p[1] << 8 | p[0];
    });
  }
}

TEST_F(DrawTest, FrameRegionIsCutToTheFrame) {
  auto src = source_frame(10, 10);
  // From (6, 4) the region 8 x 8 is cut to 4 x 6 and shown unscaled.
  window_->draw_vframe(src.get(), 0, 0, 4, 6, 6, 4, 8, 8);
  // The frame is 10 x 10, which leaves 10 - 6 = 4 columns and 10 - 4 = 6 rows from 6, 4 on. Pixels
  // beyond these have to keep the background.
  expect_image(back(), [](int x, int y) {
    if (x < 4 && y < 6) return source_colour(x + 6, y + 4);
    return kBg;
  });
}

TEST_F(DrawTest, BorderLeavesAGapForItsTitle) {
  const int x = 5, y = 5, w = 60, h = 30;
  // Grey, so that the white light lines show.
  const int bg = 0x808080;
  GX_Resources *r = GX_WindowBase::get_resources();
  window_->set_color(bg);
  window_->draw_box(0, 0, 120, 60);
  window_->draw_border("", x, y, w, h);
  auto expected = [&](int px, int py) {
    // The top lines are broken even for an empty title: the light one between x + 14 and x + 25,
    // the shadow one between x + 15 and x + 25. With x = 5 the shadow line leaves columns 21 to 29
    // free.
    bool light = (py == y + 1 && ((px >= x + 1 && px <= x + 14) ||
                                  (px >= x + 25 && px <= x + w - 3))) ||
                 (px == x + 1 && py >= y + 1 && py <= y + h - 3) ||
                 (px == x + w - 1 && py >= y && py <= y + h - 1) ||
                 (py == y + h - 1 && px >= x && px <= x + w - 1);
    bool shadow = (py == y && ((px >= x && px <= x + 15) ||
                               (px >= x + 25 && px <= x + w - 2))) ||
                  (px == x && py >= y && py <= y + h - 2) ||
                  (px == x + w - 2 && py >= y && py <= y + h - 2) ||
                  (py == y + h - 2 && px >= x && px <= x + w - 2);
    if (light) return r->button_light;
    if (shadow) return r->button_shadow;
    return bg;
  };
  expect_image(shown(), expected);

  // A title widens the gap by its width and is drawn inside it.
  window_->set_color(bg);
  window_->draw_box(0, 0, 120, 60);
  window_->draw_border("Ab", x, y, w, h);
  // The width depends on the font in use, so it is measured. The top shadow line has to go on at x
  // + tw + 25, just behind the widened gap.
  int tw = window_->get_text_width(MEDIUMFONT, "Ab");
  Image image = shown();
  ASSERT_EQ(image.w, 120);
  EXPECT_EQ(hex(image.at(x + tw + 25, y)), hex(r->button_shadow));
  EXPECT_EQ(hex(image.at(x + 15, y)), hex(r->button_shadow));
  // Only fully black pixels count as text. The lines of the border and the background are other
  // colours, so they cannot be taken for it.
  int ink = 0;
  for (int py = 0; py < 60; py++)
    for (int px = x + 16; px < x + tw + 25; px++)
      if (image.at(px, py) == 0x000000) ink++;
  EXPECT_GT(ink, 0) << "no title";
}

TEST_F(DrawTest, ChildrenPaintTheirParentsBackgroundUnderThemselves) {
  // A 5 x 3 tile whose pixels say where they are, then a pattern over it.
  auto tile = source_frame(5, 3);
  window_->set_background(tile.get());
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 120; x++) {
      // The pattern hides the tile in the window's pixmap, and its blue of 0x11 never occurs in
      // the tile. So the copied background and the drawn tiles cannot be mistaken for each other
      // below.
      window_->set_color(x << 16 | y << 8 | 0x11);
      window_->draw_pixel(x, y);
    }
  // Made with new because the window deletes its children.
  GX_SubWindow *child = new GX_SubWindow(30, 20, 20, 10);
  window_->add_subwindow(child);
  window_->sync_display();
  Display *display = window_->get_display();

  // The child stands at 30, 20, so its pixel 2, 3 lies over 32, 23 of the parent, where the copy
  // has to start.
  child->draw_top_background(window_.get(), 2, 3, 10, 5);
  Image copied =
      read_drawable(display, child->pixmap->opaque_pixmap, 2, 3, 10, 5);
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 10; i++)
      ASSERT_EQ(hex(copied.at(i, j)),
                hex((32 + i) << 16 | (23 + j) << 8 | 0x11))
          << i << "," << j;

  // The tiles line up with the parent's pattern.
  child->draw_top_tiles(window_.get(), 0, 0, 20, 10);
  // Tiles are counted from the parent's origin and not the child's: the child's first pixel shows
  // tile column 30 % 5 = 0 and row 20 % 3 = 2.
  Image tiled =
      read_drawable(display, child->pixmap->opaque_pixmap, 0, 0, 20, 10);
  for (int j = 0; j < 10; j++)
    for (int i = 0; i < 20; i++)
      ASSERT_EQ(hex(tiled.at(i, j)),
                hex(source_colour((30 + i) % 5, (20 + j) % 3)))
          << i << "," << j;
}

TEST(DrawDepthTest, FramesOnASixteenBitScreenMatchTheirConversion) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 16);
  GX_Window window("Sixteen", 0, 0, 64, 32, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  // The comparison below reads two bytes for each pixel, which is right only for this model.
  ASSERT_EQ(window.get_color_model(), GX_RGB565);
  auto rgba = source_frame(10, 6);
  VFrame frame(0, 10, 6, GX_RGB888, -1);
  cmodel_transfer(frame.get_rows(), rgba->get_rows(), 0, 0, 0, 0, 0, 0, 0, 0,
                  10, 6, 0, 0, 10, 6, GX_RGBA8888, GX_RGB888, 0, 10, 10);
  // The reference goes straight from GX_RGB888 to the scaled 16-bit picture, so it holds the same
  // kind of values as the pixmap.
  VFrame expected(0, 20, 12, GX_RGB565, -1);
  cmodel_transfer(expected.get_rows(), frame.get_rows(), 0, 0, 0, 0, 0, 0, 0, 0,
                  10, 6, 0, 0, 20, 12, GX_RGB888, GX_RGB565, 0, 10, 20);
  window.draw_vframe(&frame, 4, 2, 20, 12);
  window.sync_display();
  // Raw pixel values are fetched, not colours, so no widening from 16 to 24 bits can hide a
  // difference.
  XImage *image = XGetImage(window.get_display(), window.pixmap->opaque_pixmap,
                            4, 2, 20, 12, AllPlanes, ZPixmap);
  ASSERT_TRUE(image);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 20; x++) {
      uint16_t want;
      // Copies the two bytes in the host's byte order without treating the row as an array of
      // another type.
      memcpy(&want, expected.get_rows()[y] + x * 2, 2);
      ASSERT_EQ(XGetPixel(image, x, y), want) << x << "," << y;
    }
  XDestroyImage(image);
}

TEST_F(DrawTest, PolylinesStayOpenAndDiscsFillWhereCirclesDoNot) {
  ArrayList<int> xs, ys;
  // Three x and four y give the points 10, 10, then 30, 10, then 30, 30. The fourth y is left out,
  // so nothing is drawn below row 30.
  for (int p : {10, 30, 30}) xs.append(p);
  for (int p : {10, 10, 30, 99}) ys.append(p);
  window_->set_color(0x000000);
  window_->draw_polygon(&xs, &ys);
  // Width 21 and height 22 both give an ellipse of 20. From 50, 10 its centre is 60, 20, and the
  // circle from 80, 10 touches columns 80 and 100 and row 30.
  window_->draw_disc(50, 10, 21, 22);
  window_->draw_circle(80, 10, 21, 22);
  Image image = shown();
  ASSERT_EQ(image.w, 120);
  EXPECT_EQ(image.at(20, 10), 0x000000);
  EXPECT_EQ(image.at(30, 20), 0x000000);
  // No closing line back to the start, and the fourth y has no x.
  EXPECT_EQ(image.at(20, 20), kBg);
  EXPECT_EQ(image.at(30, 31), kBg);
  // Both ellipses are 20 wide and 20 high: centre and rim.
  EXPECT_EQ(image.at(60, 20), 0x000000);
  EXPECT_EQ(image.at(90, 20), kBg);
  EXPECT_EQ(image.at(80, 20), 0x000000);
  EXPECT_EQ(image.at(100, 20), 0x000000);
  EXPECT_EQ(image.at(90, 30), 0x000000);
  EXPECT_EQ(image.at(90, 31), kBg);
}
