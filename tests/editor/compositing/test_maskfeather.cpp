// Feathering masks: the binomial filter against an integer convolution
// written here, the recursive Gaussian against a directly summed Gaussian,
// the choice between them, bands that write only their rows, and the
// engine's feathered mask whatever the number of bands.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <random>

#include "editor/compositing/maskengine.h"
#include "editor/compositing/maskunit.h"
#include "tests/editor/compositing/masks.h"
#include "tests/editor/compositing/pixels.h"

using namespace masks;
using pixels::frame;

namespace {

// The largest sample of a mask model. Models other than the two integer ones count as float, whose
// full value is 1.
double top_of(int model) { return model == GX_A8 ? 255 : model == GX_A16 ? 65535 : 1; }

// About two samples in three are the largest value and the rest are spread over 65536 levels. The
// seed fixes the sequence, so a failure can be repeated. Integer masks get whole numbers, which
// keeps the reference sums exact.
void random_mask(VFrame &m, unsigned seed) {
  std::mt19937 rng(seed);
  double top = top_of(m.get_color_model());
  for (int y = 0; y < m.get_h(); y++)
    for (int x = 0; x < m.get_w(); x++) {
      // Runs of the largest sample push the sums to their widest.
      double v = rng() % 3 ? top : (double)(rng() % 65536) / 65535 * top;
      set_mask(m, x, y, m.get_color_model() == GX_A_FLOAT ? v : floor(v));
    }
}

void fill_mask(VFrame &m, double v) {
  for (int y = 0; y < m.get_h(); y++)
    for (int x = 0; x < m.get_w(); x++) set_mask(m, x, y, v);
}

// Multiplying before dividing keeps each step whole, because after step i the value is itself a
// binomial coefficient. For choose(4, 2) it runs 1, 3, then 3 * 4 / 2 = 6. With k = 0 the loop is
// skipped and the result is 1.
uint64_t choose(int n, int k) {
  uint64_t r = 1;
  for (int i = 1; i <= k; i++) r = r * (n - k + i) / i;
  return r;
}

// The N-tap binomial at (X, Y): the weighted sum over the square around it,
// the nearest pixel standing in outside the frame, rounded.
uint64_t binomial_at(VFrame &src, int n, int x, int y) {
  int h = (n - 1) / 2;
  unsigned __int128 sum = 0;
  for (int j = 0; j < n; j++) {
    // Clamping repeats the border pixel. At y = 0 with 3 taps the rows read are 0, 0 and 1, so the
    // border row carries weights 1 and 2 of the 4.
    int sy = std::min(std::max(y - h + j, 0), src.get_h() - 1);
    for (int i = 0; i < n; i++) {
      int sx = std::min(std::max(x - h + i, 0), src.get_w() - 1);
      sum +=
          (unsigned __int128)choose(n - 1, i) * choose(n - 1, j) * (uint64_t)mask_at(src, sx, sy);
    }
  }
  // Each direction's weights add up to 2^(n-1), so the square's add up to 2^shift and the shift is
  // the division. Adding half of that first rounds to nearest: a lone 255 under 3 taps gives 255 *
  // 4 = 1020 at its own pixel, and (1020 + 8) >> 4 = 64. N must be at least 2, or the half would
  // need a negative shift.
  int shift = 2 * (n - 1);
  return (uint64_t)((sum + ((unsigned __int128)1 << (shift - 1))) >> shift);
}

TEST(MaskFeather, BinomialEqualsTheIntegerConvolution) {
  struct Case {
    int model, n, w, h, row1, row2;
  };
  // Besides full frames the cases take bands in the middle and a single last row. Frames one pixel
  // wide or high put most of the kernel beyond the border, and a 1x1 frame must return its own
  // sample.
  const Case cases[] = {
      {GX_A8, 3, 23, 17, 0, 17},
      {GX_A8, 5, 23, 17, 5, 9},
      {GX_A8, 13, 23, 17, 0, 17},
      {GX_A8, 15, 23, 17, 16, 17},
      {GX_A8, 29, 40, 33, 0, 33},
      {GX_A8, 7, 1, 9, 0, 9},
      {GX_A8, 9, 12, 1, 0, 1},
      {GX_A16, 3, 23, 17, 0, 17},
      {GX_A16, 9, 23, 17, 3, 12},
      {GX_A16, 11, 23, 17, 0, 17},
      {GX_A16, 25, 31, 30, 0, 30},
      {GX_A16, 5, 1, 1, 0, 1},
  };
  // The unit is called directly, without do_mask, so a single filter runs over chosen rows with no
  // drawing or other workers involved.
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  for (const Case &c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " n " + std::to_string(c.n) + " " +
                 std::to_string(c.w) + "x" + std::to_string(c.h));
    std::unique_ptr<VFrame> src = frame(c.w, c.h, c.model), dst = frame(c.w, c.h, c.model);
    random_mask(*src, c.n);
    fill_mask(*dst, 7);
    // The size arrives as a float and its fraction is dropped, so 3.5 still means 3 taps. A return
    // of 1 says that the filter did the work.
    ASSERT_EQ(unit.do_feather_2(dst.get(), src.get(), (float)c.n + 0.5f, c.row1, c.row2), 1);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        // The destination was filled with 7, so a row outside the band that no longer holds 7 was
        // written by mistake.
        double expect = y >= c.row1 && y < c.row2 ? binomial_at(*src, c.n, x, y) : 7;
        ASSERT_EQ(mask_at(*dst, x, y), expect) << x << "," << y;
      }
  }
}

TEST(MaskFeather, BinomialRefusesSizesAndModelsItDoesNotServe) {
  struct Case {
    int model;
    float size;
  };
  // Sizes must be odd, from 3 up to 29 on 8 bits or 25 on 16 bits; 2.9 counts as 2. At those
  // limits the largest weighted sums, 255 * 2^56 and 65535 * 2^48, fit in 64 bits, while 31 or 27
  // taps would exceed them. NaN and 1e30 have no int value, and converting them is undefined, so
  // they have to be turned away as floats.
  const Case cases[] = {{GX_A8, 31}, {GX_A8, 4}, {GX_A8, 2.9f}, {GX_A8, 1}, {GX_A16, 27},
      {GX_A16, 26}, {GX_A_FLOAT, 3}, {GX_A8, NAN}, {GX_A8, 1e30f}};
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    std::unique_ptr<VFrame> src = frame(9, 9, c.model), dst = frame(9, 9, c.model);
    random_mask(*src, 1);
    fill_mask(*dst, 0);
    // Refusing means returning 0 with the destination untouched, so a caller can go on to the
    // other filter.
    EXPECT_EQ(unit.do_feather_2(dst.get(), src.get(), c.size, 0, 9), 0);
    for (int y = 0; y < 9; y++)
      for (int x = 0; x < 9; x++) ASSERT_EQ(mask_at(*dst, x, y), 0);
  }
}

// A Gaussian of the standard deviation at which it falls to 1/255 at R,
// summed directly along columns then rows, the nearest pixel standing in
// outside the frame.
std::vector<double> gaussian_reference(VFrame &src, double r) {
  int w = src.get_w(), h = src.get_h();
  // Solves exp(-r * r / (2 * s * s)) = 1/255 for s. A radius of 8 gives 8 / 3.329 = 2.40. The
  // radius must be above 0, or the weights below would divide by zero.
  double s = r / sqrt(2 * log(255.0));
  // At six standard deviations a weight is about 1.5e-8 of the peak, so cutting the kernel there
  // is far below the tolerance of the tests.
  int reach = (int)ceil(6 * s) + 1;
  std::vector<double> kernel(2 * reach + 1);
  double total = 0;
  for (int i = -reach; i <= reach; i++) total += kernel[i + reach] = exp(-i * i / (2 * s * s));
  // Normalising makes the weights add up to 1, so flat areas keep their value, including at the
  // borders, where clamping repeats pixels.
  for (double &k : kernel) k /= total;
  // The column pass stays in double precision, so the reference has no truncation between its
  // passes.
  std::vector<double> columns((size_t)w * h), out((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double v = 0;
      for (int i = -reach; i <= reach; i++)
        v += kernel[i + reach] * mask_at(src, x, std::min(std::max(y + i, 0), h - 1));
      columns[(size_t)y * w + x] = v;
    }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double v = 0;
      for (int i = -reach; i <= reach; i++)
        v += kernel[i + reach] * columns[(size_t)y * w + std::min(std::max(x + i, 0), w - 1)];
      out[(size_t)y * w + x] = v;
    }
  return out;
}

TEST(MaskFeather, GaussianIsCloseToADirectGaussian) {
  struct Case {
    int model, w, h;
    float radius;
  };
  const Case cases[] = {
      {GX_A8, 96, 80, 3},
      {GX_A8, 96, 80, 8},
      {GX_A8, 120, 100, 20},
      {GX_A16, 96, 80, 5},
      {GX_A_FLOAT, 96, 80, 11},
      {GX_A8, 60, 1, 6},
      {GX_A16, 1, 60, 6},
      {GX_A_FLOAT, 1, 1, 4},
  };
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  for (const Case &c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " radius " + std::to_string(c.radius) + " " +
                 std::to_string(c.w) + "x" + std::to_string(c.h));
    double top = top_of(c.model);
    std::unique_ptr<VFrame> src = frame(c.w, c.h, c.model), dst = frame(c.w, c.h, c.model);
    // Blocks with hard edges and a lone point.
    fill_mask(*src, 0);
    // The corner block touches the right and bottom borders and so tests the repeated edge pixel.
    // On the one-pixel-high frame the left block still exists, as 0 <= y <= 0 holds; on the 1x1
    // frame only the lone point's condition is met, so its single pixel is full.
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        if ((x >= c.w / 4 && x < c.w / 2 && y >= c.h / 5 && y <= c.h * 3 / 5) ||
            (x > c.w * 3 / 4 && y > c.h * 2 / 3) || (x == c.w * 2 / 3 && y == c.h / 4))
          set_mask(*src, x, y, top);
    unit.do_feather(dst.get(), src.get(), c.radius, 0, c.h);
    std::vector<double> ref = gaussian_reference(*src, c.radius);
    double worst = 0;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        worst = std::max(worst, fabs(mask_at(*dst, x, y) - ref[(size_t)y * c.w + x]));
    // Within 1 % of full scale, the truncation of the integer masks included.
    EXPECT_LT(worst / top, 0.01) << worst;
  }
}

TEST(MaskFeather, GaussianWritesOnlyTheRowsOfItsBand) {
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  std::unique_ptr<VFrame> src = frame(30, 40, GX_A16), dst = frame(30, 40, GX_A16);
  random_mask(*src, 5);
  fill_mask(*dst, 7);
  unit.do_feather(dst.get(), src.get(), 6, 12, 25);
  int changed = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 30; x++) {
      if (y < 12 || y >= 25)
        ASSERT_EQ(mask_at(*dst, x, y), 7) << x << "," << y;
      else
        changed += mask_at(*dst, x, y) != 7;
    }
  // The band holds 13 * 30 = 390 samples. Not all of them are required to differ, since a blurred
  // value may happen to be 7.
  EXPECT_GT(changed, 300);
}

TEST(MaskFeather, GaussianEqualsItsStripFilterDownColumnsThenAlongRows) {
  // The frame is filtered several strips at a time; each strip must come
  // out as the one-strip filter makes it.
  struct Case {
    int model, w, h, row1, row2;
    float radius;
  };
  const Case cases[] = {
      {GX_A8, 37, 21, 4, 15, 5}, {GX_A_FLOAT, 19, 40, 0, 40, 9.5f}, {GX_A16, 5, 33, 30, 33, 2}};
  MaskEngine engine(1);
  MaskUnit unit(&engine);
  for (const Case &c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    std::unique_ptr<VFrame> src = frame(c.w, c.h, c.model), dst = frame(c.w, c.h, c.model);
    random_mask(*src, 11);
    unit.do_feather(dst.get(), src.get(), c.radius, c.row1, c.row2);

    bool is_float = c.model == GX_A_FLOAT;
    int top = (int)top_of(c.model);
    int reach = (int)floor(c.radius);
    // A band is filtered from its own rows plus the reach on either side, cut to the frame. For
    // rows 4 to 15 and radius 5 that is rows 0 to 20. The recursive filter starts at the strip's
    // ends, so a different span would give slightly different values and break the exact
    // comparison.
    int s1 = std::max(c.row1 - reach, 0), s2 = std::min(c.row2 + reach, c.h);
    // The same buffers serve columns and rows, so they take the longer side.
    size_t size = std::max(c.w, c.h);
    std::vector<float> f(size), b(size), r(size), strip(size);
    // Neither strip filter is given a radius; they work with what the preceding do_feather call
    // set up, so that call has to come first. The result is left in r.
    auto filter = [&](int length) {
      if (is_float)
        unit.do_feather_helper(f.data(), b.data(), r.data(), strip.data(), length);
      else
        unit.blur_strip(f.data(), b.data(), r.data(), strip.data(), length, top);
    };
    std::vector<double> columns((size_t)c.w * c.h);
    for (int x = 0; x < c.w; x++) {
      for (int y = s1; y < s2; y++) strip[y - s1] = (float)mask_at(*src, x, y);
      filter(s2 - s1);
      // Integer masks are truncated between the passes as well as at the end. Carrying fractions
      // into the row pass would give other results.
      for (int y = c.row1; y < c.row2; y++)
        columns[(size_t)y * c.w + x] = is_float ? r[y - s1] : floor(r[y - s1]);
    }
    for (int y = c.row1; y < c.row2; y++) {
      for (int x = 0; x < c.w; x++) strip[x] = (float)columns[(size_t)y * c.w + x];
      filter(c.w);
      for (int x = 0; x < c.w; x++)
        ASSERT_EQ(mask_at(*dst, x, y), is_float ? r[x] : floor(r[x])) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------- engine

float cubic_radius(float f) {
  // The radius for the Gaussian as a cubic in the feather. For 2.5 it is 0.8784 + 2.4713 - 0.3064
  // + 0.0193 = 3.0627, the value in the table below.
  return 0.878441f + 0.988534f * f - 0.0490204f * f * f + 0.0012359f * f * f * f;
}

TEST(MaskFeather, TheEngineChoosesTheFilterByFeatherAndModel) {
  struct Case {
    const char *what;
    int output_model;
    float feather, radius;
    int binomial_taps;  // 0: the Gaussian
  };
  // A feather f asks for 2f - 1 taps: 2 gives 3, 13 gives 25 and 15 gives 29. When that size is
  // served the radius is the feather itself; when it is refused, as 4 taps are for 2.5, the radius
  // comes from the cubic.
  const Case cases[] = {
      {"feather 2 on 8 bits: 3 taps", GX_RGBA8888, 2, 2, 3},
      {"feather 2.5: an even size, so the Gaussian", GX_RGBA8888, 2.5f, 3.0627f, 0},
      {"feather 15 on 8 bits: 29 taps", GX_YUV888, 15, 15, 29},
      {"feather 15 on 16 bits: the Gaussian", GX_RGB161616, 15, cubic_radius(15), 0},
      {"feather 13 on 16 bits: 25 taps", GX_YUVA16161616, 13, 13, 25},
      {"float masks always take the Gaussian", GX_RGBA_FLOAT, 2, cubic_radius(2), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Keyframes k;
    set_outline(k.first(), 0, rectangle(12, 9, 40, 30));
    set_outline(k.first(), 1, {{50, 5, 0, 0, 8, 20}, {60, 35, -20, 0, 0, 0}, {45, 20}});
    k.first()->feather = c.feather;
    // With several bands, a band blurred before its neighbours were drawn
    // would differ from the filter of the finished drawing near its edges.
    for (int cpus : {1, 5}) {
      MaskEngine engine(cpus);
      std::unique_ptr<VFrame> out = frame(64, 41, c.output_model);
      engine.do_mask(out.get(), 0, 30, 30, &k.autos, PLAY_FORWARD, 0);
      // The tolerance matches the four decimals of the 3.0627 in the table.
      EXPECT_NEAR(engine.radius, c.radius, 1e-4);
      VFrame &mask = *engine.mask_frame;
      if (c.binomial_taps) {
        // When feathering, blur_frame holds the finished drawing and mask_frame its blurred form,
        // so the reference can be computed from the engine's own drawing, whatever the outlines
        // were.
        for (int y = 0; y < 41; y++)
          for (int x = 0; x < 64; x++)
            ASSERT_EQ(mask_at(mask, x, y), binomial_at(*engine.blur_frame, c.binomial_taps, x, y))
                << x << "," << y;
      } else {
        // Takes the engine's radius, not the table's, so the rounding in the table does not enter
        // the comparison.
        std::vector<double> ref = gaussian_reference(*engine.blur_frame, engine.radius);
        double top = top_of(mask.get_color_model());
        for (int y = 0; y < 41; y++)
          for (int x = 0; x < 64; x++)
            ASSERT_NEAR(mask_at(mask, x, y) / top, ref[(size_t)y * 64 + x] / top, 0.02)
                << x << "," << y;
      }
    }
  }
}

}  // namespace
