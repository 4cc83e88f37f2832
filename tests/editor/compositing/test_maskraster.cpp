// Drawing masks: the square whose every pixel is known, submasks combined by
// the larger value and each filled even-odd, Bezier outlines against cairo's
// anti-aliased even-odd fill, frames and crossing counts beyond 16 bits, and
// damaged coordinates that must neither crash nor hang.
#include <cairo.h>
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <random>

#include "editor/compositing/maskengine.h"
#include "tests/editor/compositing/masks.h"
#include "tests/editor/compositing/pixels.h"

using namespace masks;
using pixels::frame;

namespace {

// Draws the keyframes' mask for an output of W × H in MODEL with CPUS
// workers; the engine keeps the mask.
std::unique_ptr<MaskEngine> draw(Keyframes &k, int w, int h, int model, int cpus = 4) {
  // The engine is returned because it owns the mask; the output frame is only needed for the call
  // and is freed on return. The outlines must be ones that get drawn, or mask_frame stays null and
  // callers cannot read it.
  std::unique_ptr<MaskEngine> engine(new MaskEngine(cpus));
  std::unique_ptr<VFrame> out = frame(w, h, model);
  engine->do_mask(out.get(), 0, 25, 25, &k.autos, PLAY_FORWARD, 0);
  return engine;
}

// full is the sample inside the square and edge the one in the column where its right side lies.
struct SquareCase {
  const char *what;
  int output_model;
  double full, edge;
};
const SquareCase kSquareCases[] = {
    {"8-bit", GX_RGBA8888, 255, 31},
    {"16-bit", GX_YUV161616, 65535, 8191},
    {"float", GX_RGB_FLOAT, 1, 8191.0 / 65535},
};

TEST(MaskRaster, SquareIsExactInEveryMaskModelAndBandLayout) {
  Keyframes k;
  set_outline(k.first(), 0, rectangle(10, 10, 20, 20));
  for (const SquareCase &c : kSquareCases) {
    // With 3 workers the 27 rows split at 9 and 18, so a band border cuts through the square; with
    // 8 the bands are 3 rows high and several share it. The result must not depend on this.
    for (int cpus : {1, 3, 8}) {
      SCOPED_TRACE(std::string(c.what) + " cpus " + std::to_string(cpus));
      std::unique_ptr<MaskEngine> e = draw(k, 32, 27, c.output_model, cpus);
      VFrame &m = *e->mask_frame;
      for (int y = 0; y < 27; y++) {
        for (int x = 0; x < 32; x++) {
          double expect = 0;
          if (y >= 10 && y <= 19 && x >= 10 && x <= 19) expect = c.full;
          if (y >= 10 && y <= 19 && x == 20) expect = c.edge;
          ASSERT_NEAR(mask_at(m, x, y), expect, 1e-7) << x << "," << y;
        }
      }
      // The drawn rows are reported inclusively and for the whole mask, not for one band.
      EXPECT_EQ(e->first_row, 10);
      EXPECT_EQ(e->last_row, 19);
    }
  }
}

TEST(MaskRaster, OutlinesBeyondTheFrameStopAtItsEdges) {
  // Crossings are held to the frame: the last column is covered fully and
  // nothing is written past it.
  Keyframes k;
  // The bottom at 5.5 covers half of row 5, and 255 / 2 truncates to 127. The right side at 40 is
  // past the frame, so column 15 is full and no column shows the eighth.
  set_outline(k.first(), 0, rectangle(-7, -3, 40, 5.5f));
  std::unique_ptr<MaskEngine> e = draw(k, 16, 8, GX_RGB888, 3);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++)
      EXPECT_EQ(mask_at(*e->mask_frame, x, y), y < 5 ? 255 : y == 5 ? 127 : 0) << x << "," << y;
}

TEST(MaskRaster, SubmasksMeetAtTheLargerValueAndFillEvenOdd) {
  struct Case {
    const char *what;
    std::vector<std::vector<Point>> outlines;
    int x, y;
    double expect;
  };
  // A five-pointed star traced in one outline: its centre is crossed twice.
  std::vector<Point> star;
  // Steps of 144 degrees visit every second corner of a pentagon, which makes the sides cross. The
  // first point is the top, at (32, 4). At y = 8 that tip is already about 2.6 pixels wide, so
  // pixel 32 lies fully inside it.
  for (int i = 0; i < 5; i++) {
    double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back({(float)(32 + 28 * cos(a)), (float)(32 + 28 * sin(a))});
  }
  // Even-odd applies within one outline only. Squares in separate submasks are filled on their own
  // and then merged by the larger value, so the inner one cuts no hole. The lone point comes with
  // a second square because on its own it would lead to no mask at all.
  const Case cases[] = {
      {"overlap of two squares", {rectangle(4, 4, 40, 40), rectangle(20, 20, 60, 60)}, 30, 30, 255},
      {"square inside another is no hole", {rectangle(4, 4, 60, 60), rectangle(20, 20, 40, 40)}, 30,
          30, 255},
      {"star centre is a hole", {star}, 32, 32, 0},
      {"star point is filled", {star}, 32, 8, 255},
      {"a lone point is not drawn", {{{10, 10}}, rectangle(40, 40, 50, 50)}, 10, 10, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Keyframes k;
    for (size_t i = 0; i < c.outlines.size(); i++) set_outline(k.first(), (int)i, c.outlines[i]);
    std::unique_ptr<MaskEngine> e = draw(k, 64, 64, GX_YUVA8888);
    EXPECT_EQ(mask_at(*e->mask_frame, c.x, c.y), c.expect);
    // Adding submasks instead of taking the larger would show here as more than 255. Since each
    // case also fills some pixel completely, the maximum must be exactly 255.
    double largest = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) largest = std::max(largest, mask_at(*e->mask_frame, x, y));
    EXPECT_EQ(largest, 255) << "never more than the full value";
  }
}

// ---------------------------------------------------------------- cairo

// cairo's anti-aliased even-odd fill of the same outlines, as 8-bit coverage.
std::vector<double> cairo_fill(
    const std::vector<std::vector<Point>> &outlines, int w, int h, double full) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t *cr = cairo_create(surface);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  std::vector<double> result((size_t)w * h, 0);
  // Each outline is cleared, filled on its own and merged by the larger value, as the engine does
  // with submasks. Putting them all into one cairo path would apply even-odd across outlines and
  // cut holes where they overlap.
  for (const std::vector<Point> &o : outlines) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    // The operator has to be set back after clearing, or the fill would erase instead of paint.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_move_to(cr, o[0].x, o[0].y);
    for (size_t i = 0; i < o.size(); i++) {
      // The index wraps so that the last segment returns to the first point. Control points are
      // stored relative to their own point, so a segment uses the outgoing one of a and the
      // incoming one of b.
      const Point &a = o[i], &b = o[(i + 1) % o.size()];
      cairo_curve_to(cr, a.x + a.out_x, a.y + a.out_y, b.x + b.in_x, b.y + b.in_y, b.x, b.y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    // cairo may hold back drawing, so the surface has to be flushed before its bytes are read.
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    // Rows can be padded, so they are stepped through by the stride and not by w.
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        result[(size_t)y * w + x] =
            std::max(result[(size_t)y * w + x], data[y * stride + x] * full / 255);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return result;
}

// A closed smooth outline of N points around (CX, CY), the radius waving
// LOBES times, with tangent control points.
std::vector<Point> wavy(int n, double cx, double cy, double r, double wave, int lobes) {
  std::vector<Point> p;
  for (int i = 0; i < n; i++) {
    double a = 2 * M_PI * i / n;
    double rr = r + wave * sin(lobes * a);
    // The derivative of rr by the angle, needed for the direction of the curve at this point.
    double dr = wave * lobes * cos(lobes * a);
    // Tangent of the polar curve, a third of the step long.
    double tx = dr * cos(a) - rr * sin(a), ty = dr * sin(a) + rr * cos(a);
    // A cubic Bezier leaves its end point at three times the handle's length, so a third of the
    // angular step makes the segment follow the curve's own speed. For 9 points at radius 90
    // without waves this gives 2 * pi / 27 * 90, about 21 pixels. The incoming handle is the same
    // vector negated, which keeps the outline smooth at the point.
    double k = 2 * M_PI / n / 3;
    p.push_back({(float)(cx + rr * cos(a)), (float)(cy + rr * sin(a)), (float)(-tx * k),
        (float)(-ty * k), (float)(tx * k), (float)(ty * k)});
  }
  return p;
}

std::vector<Point> random_bezier(unsigned seed, int n, int w, int h) {
  std::mt19937 rng(seed);
  // Points stay 20 pixels inside the frame, so w and h must be above 40, but handles of up to 60
  // let curves cross themselves and leave the frame. The distribution may give other numbers with
  // another standard library; the comparison still holds because both renderers get the same
  // points.
  std::uniform_real_distribution<float> ux(20, w - 20), uy(20, h - 20), ud(-60, 60);
  std::vector<Point> p;
  for (int i = 0; i < n; i++) p.push_back({ux(rng), uy(rng), ud(rng), ud(rng), ud(rng), ud(rng)});
  return p;
}

TEST(MaskRaster, BezierOutlinesCoverAsCairosEvenOddFill) {
  struct Case {
    const char *what;
    int w, h;
    std::vector<std::vector<Point>> outlines;
  };
  const Case cases[] = {
      {"200-point wavy outline at 1080p", 1920, 1080, {wavy(200, 960, 540, 400, 120, 7)}},
      {"self-crossing random curves", 400, 300, {random_bezier(7, 12, 400, 300)}},
      {"three overlapping submasks", 640, 360,
          {wavy(16, 200, 180, 120, 30, 3), random_bezier(3, 6, 640, 360),
              wavy(9, 420, 160, 90, 0, 1)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Keyframes k;
    for (size_t i = 0; i < c.outlines.size(); i++) set_outline(k.first(), (int)i, c.outlines[i]);
    std::unique_ptr<MaskEngine> e = draw(k, c.w, c.h, GX_RGB888);
    std::vector<double> ref = cairo_fill(c.outlines, c.w, c.h, 255);
    // The totals reveal coverage that is too large or too small overall. apart adds up the
    // differences pixel by pixel and so also catches coverage in the wrong place, which would
    // cancel out in the totals.
    double ours = 0, theirs = 0, apart = 0;
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        double a = mask_at(*e->mask_frame, x, y), b = ref[(size_t)y * c.w + x];
        ours += a;
        theirs += b;
        apart += fabs(a - b);
      }
    }
    // Both limits are fractions of cairo's total, so an empty reference has to stop the case
    // before the division.
    ASSERT_GT(theirs, 0);
    EXPECT_LT(fabs(ours - theirs) / theirs, 0.01) << ours << " against " << theirs;
    EXPECT_LT(apart / theirs, 0.03);
  }
}

// ---------------------------------------------------------------- 32 bits

TEST(MaskRaster, FramesAndCrossingCountsBeyondSixteenBits) {
  struct Case {
    const char *what;
    int w, h;
    float x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"wider than 4096", 6000, 12, 4990, 2, 5100, 9},
      {"higher than 4095", 8, 5000, 2, 4500, 5, 4600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Keyframes k;
    set_outline(k.first(), 0, rectangle(c.x1, c.y1, c.x2, c.y2));
    std::unique_ptr<MaskEngine> e = draw(k, c.w, c.h, GX_RGBA8888);
    for (int y = 0; y < c.h; y++) {
      bool in_y = y >= c.y1 && y < c.y2;
      for (int x = 0; x < c.w; x++) {
        // The corners are whole numbers that float holds exactly, so comparing x with x2 for
        // equality picks out the column of the right side reliably.
        double expect = in_y && x >= c.x1 && x < c.x2 ? 255 : in_y && x == c.x2 ? 31 : 0;
        ASSERT_EQ(mask_at(*e->mask_frame, x, y), expect) << x << "," << y;
      }
    }
    EXPECT_EQ(e->first_row, (int)c.y1);
    EXPECT_EQ(e->last_row, (int)c.y2 - 1);
  }

  // A comb of one-pixel teeth 40000 pixels wide: 80000 points, and 40000
  // crossings in each subrow of the teeth's row.
  const int w = 40000;
  // Row 1 is a bar across the full width and the teeth hang from it into row 2. The 80003 points
  // exceed 65535, and the 40000 crossings exceed 32767, the largest signed 16-bit value.
  std::vector<Point> comb = {{0, 1}, {(float)w, 1}, {(float)w, 2}};
  // Teeth are traced from right to left so that the outline stays one loop: the last one ends at
  // (0, 2) and closes up to (0, 1). Tooth t covers pixel 2t.
  for (int t = w / 2 - 1; t >= 0; t--) {
    comb.push_back({(float)(2 * t + 1), 2});
    comb.push_back({(float)(2 * t + 1), 3});
    comb.push_back({(float)(2 * t), 3});
    comb.push_back({(float)(2 * t), 2});
  }
  Keyframes k;
  set_outline(k.first(), 0, comb);
  std::unique_ptr<MaskEngine> e = draw(k, w, 4, GX_RGB888, 2);
  for (int x = 0; x < w; x++) {
    ASSERT_EQ(mask_at(*e->mask_frame, x, 0), 0) << x;
    ASSERT_EQ(mask_at(*e->mask_frame, x, 1), 255) << x;
    // Odd columns are the gaps. Each holds only the eighth from the right side of the tooth before
    // it, so a lost or misordered crossing would change a long run of pixels.
    ASSERT_EQ(mask_at(*e->mask_frame, x, 2), x % 2 ? 31 : 255) << x;
    ASSERT_EQ(mask_at(*e->mask_frame, x, 3), 0) << x;
  }
}

TEST(MaskRaster, DamagedValuesNeitherCrashNorHang) {
  {
    // A value beyond 100 fills to the top of the mask, not past it.
    Keyframes k;
    set_outline(k.first(), 0, rectangle(2, 2, 6, 6));
    k.first()->value = 1000;
    std::unique_ptr<MaskEngine> e = draw(k, 8, 8, GX_RGB888);
    EXPECT_EQ(mask_at(*e->mask_frame, 3, 3), 255);
    // The value is limited before the eighth is taken. Limiting only the result would leave 2550 /
    // 8 = 318 here, cut to 255.
    EXPECT_EQ(mask_at(*e->mask_frame, 6, 3), 31);
  }
  const float inf = INFINITY, nan = NAN;
  // Covers infinities, NaN in points and in control points, and sizes such as 3e9 that a 32-bit
  // int cannot hold. Each outline has three points, so it is not passed over as too short and a
  // mask exists to be read.
  const std::vector<Point> outlines[] = {
      {{1e30f, 5}, {-1e30f, 20}, {3, 1e30f}},
      {{nan, 5}, {20, nan}, {3, 9}},
      {{4, 4, 0, 0, inf, -inf}, {20, 4, nan, 0, 0, 0}, {20, 20, 0, 0, 1e38f, 1e38f}},
      {{4, 4, 0, 0, 3e9f, 0}, {20, 4, 0, 0, 0, 0}, {20, 20}},
  };
  for (const std::vector<Point> &o : outlines) {
    Keyframes k;
    set_outline(k.first(), 0, o);
    // Damaged feather values are combined with damaged outlines, and 7 sends the damaged outlines
    // through an ordinary blur as well.
    for (float feather : {0.0f, nan, inf, 1e30f, 7.0f}) {
      k.first()->feather = feather;
      // A float mask shows any sample left unwritten or not a number.
      std::unique_ptr<MaskEngine> e = draw(k, 24, 24, GX_RGBA_FLOAT, 3);
      for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) {
          double v = mask_at(*e->mask_frame, x, y);
          // Comparisons with NaN are false, so this range check rejects NaN along with values
          // outside 0 to 1.
          ASSERT_TRUE(v >= 0 && v <= 1) << v;
        }
    }
  }
}

}  // namespace
