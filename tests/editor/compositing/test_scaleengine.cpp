// The interpolating scale: path choice, the worked values of each filter,
// an independent per-pixel reference of the cubic and linear kernels, area
// halving against ImageMagick, bands, and the models left alone.
#include "editor/compositing/scaleengine.h"

#include <gtest/gtest.h>

#include <math.h>

#include "editor/compositing/overlayframe.h"
#include "editor/compositing/transfermodes.h"
#include "tests/editor/compositing/pixels.h"
#include "tests/support/testsupport.h"

using namespace pixels;

namespace {

// Runs the engine alone, without the overlay's clipping or path choice. The scales are output size
// over input size, in_x1 and in_y1 are the input position of output pixel (0, 0), and only a block
// of scaled_w by scaled_h is asked for.
void scale(VFrame &out, VFrame &in, float w_scale, float h_scale, float in_x1, float in_y1,
    int scaled_w, int scaled_h, int type, int cpus = 4) {
  ScaleEngine e(nullptr, cpus);
  e.output = &out;
  e.input = &in;
  e.w_scale = w_scale;
  e.h_scale = h_scale;
  e.in_x1 = in_x1;
  e.in_y1 = in_y1;
  e.scaled_w = scaled_w;
  e.scaled_h = scaled_h;
  e.interpolation_type = type;
  e.process_packages();
}

// The uniform cubic B-spline in its piecewise form.
double bspline(double x) {
  // The weight is 2/3 at the centre and 1/6 at a distance of 1, where both pieces meet, and falls
  // to 0 at 2. On a whole pixel the three weights 1/6, 2/3 and 1/6 add up to 1, so flat areas keep
  // their value, but even an unscaled picture is softened.
  x = fabs(x);
  if (x < 1) return 2.0 / 3 - x * x + x * x * x / 2;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}

// Repeats the edge pixel for positions outside the frame: with n = 23, -1 gives 0 and 23 gives 22.
int hold(int i, int n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// Output pixel (x, y) straight from the sampling grid, in doubles: the
// 4 × 4 cubic or the 2 × 2 linear filter, edges held.
double reference(VFrame &in, double w_scale, double h_scale, double in_x1, double in_y1, int x,
    int y, int k, bool cubic) {
  // There is no half-pixel shift: output pixel 0 samples exactly at in_x1. With a scale of 2.5 and
  // a start of 0.3, x = 4 lands at 1.9, which is base column 1 and fraction 0.9.
  double px = x / w_scale + in_x1, py = y / h_scale + in_y1;
  int bx = (int)floor(px), by = (int)floor(py);
  double fx = px - bx, fy = py - by;
  double sum = 0;
  if (cubic) {
    // The fraction is at least 0 and below 1, so the columns and rows from -1 to 2 are the only
    // ones within the filter's reach of 2.
    for (int j = -1; j <= 2; j++)
      for (int i = -1; i <= 2; i++)
        sum += get(in, hold(bx + i, in.get_w()), hold(by + j, in.get_h()), k) * bspline(i - fx) *
               bspline(j - fy);
  } else {
    for (int j = 0; j <= 1; j++)
      for (int i = 0; i <= 1; i++)
        sum += get(in, hold(bx + i, in.get_w()), hold(by + j, in.get_h()), k) * (i ? fx : 1 - fx) *
               (j ? fy : 1 - fy);
  }
  return sum;
}

TEST(ScaleEngine, CubicAndLinearMatchTheReference) {
  struct Case {
    const char *what;
    int type;
    float w_scale, h_scale, in_x1, in_y1;
    bool cubic;
  } cases[] = {
      {"cubic enlarge", INTERPOLATE_CUBIC_CUBIC, 2.5f, 1.75f, 0.3f, 1.6f, true},
      {"cubic reduces with the same filter", INTERPOLATE_CUBIC_CUBIC, 0.6f, 0.45f, 0.25f, 0, true},
      {"cubic-linear enlarges with cubic", INTERPOLATE_CUBIC_LINEAR, 2, 2, 0, 0, true},
      {"linear enlarge", INTERPOLATE_LINEAR_LINEAR, 3, 1.5f, 0.75f, 0.5f, false},
      {"any other type enlarges linearly", 9, 1.25f, 4, 2, 3.5f, false},
  };
  const int in_w = 23, in_h = 17;
  for (const Case &c : cases) {
    for (int model : {GX_RGB888, GX_RGBA16161616, GX_YUVA8888, GX_RGBA_FLOAT}) {
      SCOPED_TRACE(testing::Message() << c.what << ", model " << model);
      std::unique_ptr<VFrame> in = frame(in_w, in_h, model);
      randomize(*in, 3);
      // The largest whole block the input can fill: (23 - 0.3) * 2.5 = 56.75 gives 56 columns.
      int sw = (int)((in_w - c.in_x1) * c.w_scale), sh = (int)((in_h - c.in_y1) * c.h_scale);
      // Two spare columns and rows give room to notice writes past the block.
      std::unique_ptr<VFrame> out = frame(sw + 2, sh + 2, model);
      scale(*out, *in, c.w_scale, c.h_scale, c.in_x1, c.in_y1, sw, sh, c.type);
      // Integer models may differ by one level, because a result close to a whole number can be
      // cut to either side of it when the engine's arithmetic is less exact than these doubles.
      double lsb = is_float(model) ? 1e-5 : 1;
      double worst = 0;
      for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
          for (int k = 0; k < components(model); k++) {
            double want = reference(*in, c.w_scale, c.h_scale, c.in_x1, c.in_y1, x, y, k, c.cubic);
            // The engine drops the fraction in these filters, so the reference does the same
            // before comparing.
            if (!is_float(model)) want = floor(want);
            worst = std::max(worst, fabs(get(*out, x, y, k) - want));
          }
      EXPECT_LE(worst, lsb);
      // Beyond the block nothing is written.
      for (int x = 0; x < sw + 2; x++) EXPECT_EQ(get(*out, x, sh + 1, 0), 0);
    }
  }
}

TEST(ScaleEngine, WorkedValues) {
  // One bright pixel spreads at a scale of exactly 1.
  std::unique_ptr<VFrame> dot = frame(5, 5, GX_RGB888), out = frame(5, 5, GX_RGB888);
  set_pixel(*dot, 2, 2, {240, 240, 240});
  // The cubic filter runs even at a scale of 1. The centre gets 240 * 2/3 * 2/3 = 106.67, the four
  // side neighbours 240 * 2/3 * 1/6 = 26.67 and the diagonal ones 240 / 36 = 6.67, all cut to
  // whole numbers. The corner is two pixels away, where the weight is 0.
  scale(*out, *dot, 1, 1, 0, 0, 5, 5, INTERPOLATE_CUBIC_CUBIC);
  EXPECT_EQ(get(*out, 2, 2, 0), 106);
  for (auto p : {std::make_pair(1, 2), {3, 2}, {2, 1}, {2, 3}})
    EXPECT_EQ(get(*out, p.first, p.second, 1), 26);
  for (auto p : {std::make_pair(1, 1), {3, 1}, {1, 3}, {3, 3}})
    EXPECT_EQ(get(*out, p.first, p.second, 2), 6);
  EXPECT_EQ(get(*out, 0, 0, 0), 0);

  // Area halving averages pairs and rounds half up.
  std::unique_ptr<VFrame> row = frame(8, 2, GX_RGB888), half = frame(4, 1, GX_RGB888);
  double values[8] = {10, 11, 20, 30, 7, 7, 0, 255};
  for (int x = 0; x < 8; x++)
    for (int y = 0; y < 2; y++) set_pixel(*row, x, y, {values[x], values[x], values[x]});
  // The pairs average to 10.5, 25, 7 and 127.5; the halves go up to 11 and 128. Both input rows
  // are equal, so the vertical average changes nothing.
  scale(*half, *row, 0.5f, 0.5f, 0, 0, 4, 1, INTERPOLATE_LINEAR_LINEAR);
  EXPECT_EQ(get(*half, 0, 0, 0), 11);
  EXPECT_EQ(get(*half, 1, 0, 0), 25);
  EXPECT_EQ(get(*half, 2, 0, 0), 7);
  EXPECT_EQ(get(*half, 3, 0, 0), 128) << "the last span ends at the input's edge";

  // Linear at a half-pixel start: the first pixel averages columns 0 and 1.
  std::unique_ptr<VFrame> two = frame(4, 3, GX_RGB888), big = frame(4, 4, GX_RGB888);
  set_pixel(*two, 0, 1, {10, 0, 255});
  set_pixel(*two, 1, 1, {21, 255, 0});
  // The vertical start of 1 hits row 1 exactly, so only columns 0 and 1 mix: 15.5 becomes 15 and
  // 127.5 becomes 127. The linear filter cuts the fraction, unlike the area filter above.
  scale(*big, *two, 2, 2, 0.5f, 1, 4, 4, INTERPOLATE_LINEAR_LINEAR);
  EXPECT_EQ(get(*big, 0, 0, 0), 15);
  EXPECT_EQ(get(*big, 0, 0, 1), 127);
  EXPECT_EQ(get(*big, 0, 0, 2), 127);
}

// Which filter runs: a type must give the same pixels as the type known to
// take the same path, and others than the type known to take another.
TEST(ScaleEngine, PathChoice) {
  std::unique_ptr<VFrame> in = frame(12, 12, GX_RGB888);
  randomize(*in, 4);
  struct Case {
    const char *what;
    int type;
    float w_scale, h_scale;
    int same_as, differs_from;
  } cases[] = {
      {"cubic-linear enlarging both axes is cubic", INTERPOLATE_CUBIC_LINEAR, 2, 2,
          INTERPOLATE_CUBIC_CUBIC, INTERPOLATE_LINEAR_LINEAR},
      {"cubic-linear reducing one axis is area", INTERPOLATE_CUBIC_LINEAR, 2, 0.5f,
          INTERPOLATE_LINEAR_LINEAR, INTERPOLATE_CUBIC_CUBIC},
      {"linear with an unscaled width is area", INTERPOLATE_LINEAR_LINEAR, 1, 2,
          INTERPOLATE_CUBIC_LINEAR, INTERPOLATE_CUBIC_CUBIC},
      {"an unknown type enlarges linearly", 9, 2, 1.5f, INTERPOLATE_LINEAR_LINEAR,
          INTERPOLATE_CUBIC_LINEAR},
  };
  // The second comparison gives the first its meaning: it shows that this input and scale really
  // tell the two filters apart.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int sw = (int)(12 * c.w_scale), sh = (int)(12 * c.h_scale);
    std::unique_ptr<VFrame> out = frame(sw, sh, GX_RGB888), same = frame(sw, sh, GX_RGB888),
                            other = frame(sw, sh, GX_RGB888);
    scale(*out, *in, c.w_scale, c.h_scale, 0, 0, sw, sh, c.type);
    scale(*same, *in, c.w_scale, c.h_scale, 0, 0, sw, sh, c.same_as);
    scale(*other, *in, c.w_scale, c.h_scale, 0, 0, sw, sh, c.differs_from);
    EXPECT_TRUE(same_bytes(*out, *same));
    EXPECT_FALSE(same_bytes(*out, *other));
  }
}

TEST(ScaleEngine, UnscaledWidthCopiesRowsAndMixesThemLinearly) {
  std::unique_ptr<VFrame> in = frame(6, 3, GX_RGB888), out = frame(6, 6, GX_RGB888);
  randomize(*in, 5);
  // A width scale of 1 is not an enlargement, so this takes the area path, in which columns are
  // copied and only rows are mixed.
  scale(*out, *in, 1, 2, 0, 0, 6, 6, INTERPOLATE_LINEAR_LINEAR);
  for (int x = 0; x < 6; x++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(get(*out, x, 0, k), get(*in, x, 0, k));
      // Output row 1 lies at input row 0.5, halfway between rows 0 and 1, and the average is
      // rounded half up.
      EXPECT_EQ(get(*out, x, 1, k), floor((get(*in, x, 0, k) + get(*in, x, 1, k)) / 2 + 0.5));
      // Past the last input row only that row is read.
      EXPECT_EQ(get(*out, x, 5, k), get(*in, x, 2, k));
    }
  }
}

TEST(ScaleEngine, BandsGiveTheSamePixelsForEveryPath) {
  ScaleEngine e(nullptr, 4);
  std::unique_ptr<VFrame> in = frame(9, 5, GX_RGB888), out = frame(9, 6, GX_RGB888);
  e.output = out.get();
  e.input = in.get();
  e.scaled_w = 9;
  e.scaled_h = 6;
  e.process_packages();
  // Six rows over four packages is one row each, and the last package takes the remainder, rows 3
  // to 5. The end of a band is exclusive.
  int bands[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 6}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(((ScalePackage *)e.get_package(i))->row1, bands[i][0]);
    EXPECT_EQ(((ScalePackage *)e.get_package(i))->row2, bands[i][1]);
  }
  struct Case {
    int type;
    float w_scale, h_scale;
  } cases[] = {{INTERPOLATE_CUBIC_CUBIC, 1.7f, 1.3f}, {INTERPOLATE_LINEAR_LINEAR, 1.7f, 1.3f},
      {INTERPOLATE_CUBIC_LINEAR, 0.7f, 1.3f}};
  for (int model : kModels) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << model << " type " << c.type);
      std::unique_ptr<VFrame> src = frame(9, 5, model), one = frame(6, 6, model),
                              four = frame(6, 6, model);
      randomize(*src, 6);
      // One package against four: a filter that carried state from row to row, or started a band
      // at the wrong input row, would differ at the seams.
      scale(*one, *src, c.w_scale, c.h_scale, 0.5f, 0.25f, 6, 6, c.type, 1);
      scale(*four, *src, c.w_scale, c.h_scale, 0.5f, 0.25f, 6, 6, c.type, 4);
      EXPECT_TRUE(same_bytes(*one, *four));
    }
  }
}

TEST(ScaleEngine, YuvIsFilteredLikeRgbAndOtherModelsStayUntouched) {
  std::unique_ptr<VFrame> rgb = frame(7, 7, GX_RGB888), yuv = frame(7, 7, GX_YUV888);
  randomize(*rgb, 7);
  // The same bytes are labelled with another colour model, so equal output shows that the filter
  // treats the three components alike, with no special handling of chroma.
  memcpy(yuv->get_data(), rgb->get_data(), rgb->get_data_size());
  std::unique_ptr<VFrame> a = frame(10, 10, GX_RGB888), b = frame(10, 10, GX_YUV888);
  scale(*a, *rgb, 1.5f, 1.5f, 0, 0, 10, 10, INTERPOLATE_CUBIC_CUBIC);
  scale(*b, *yuv, 1.5f, 1.5f, 0, 0, 10, 10, INTERPOLATE_CUBIC_CUBIC);
  EXPECT_EQ(memcmp(a->get_data(), b->get_data(), a->get_data_size()), 0);

  for (int model : kUnservedModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(8, 8, model), out = frame(8, 8, model);
    // Both frames are filled with different noise, so either a copy of the input or a cleared
    // output would be noticed.
    noise(*in, 8);
    noise(*out, 9);
    std::unique_ptr<VFrame> before = copy_of(*out);
    for (int type : {INTERPOLATE_CUBIC_CUBIC, INTERPOLATE_LINEAR_LINEAR, INTERPOLATE_CUBIC_LINEAR})
      scale(*out, *in, 0.5f + type, 2, 0, 0, 8, 8, type);
    EXPECT_TRUE(same_bytes(*out, *before));
  }
}

// ImageMagick's -scale 50% averages 2 × 2 blocks, as the area path does.
TEST(ScaleEngine, AreaHalvingMatchesImageMagick) {
  VZ_REQUIRE_PROGRAM("convert");
  const int w = 96, h = 64;
  std::unique_ptr<VFrame> in = frame(w, h, GX_RGB888), ours = frame(w / 2, h / 2, GX_RGB888);
  randomize(*in, 10);
  vztest::TempDir dir;
  // A binary PPM is a short text header followed by packed RGB bytes, so an RGB888 frame's data
  // can be appended as it is.
  std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  data.append((const char *)in->get_data(), in->get_data_size());
  ASSERT_TRUE(vztest::write_file(dir.file("in.ppm"), data));
  ASSERT_EQ(vztest::run_command("convert " + vztest::shell_quote(dir.file("in.ppm")) +
                                " -scale 50% -depth 8 " + vztest::shell_quote(dir.file("out.ppm"))),
      0);
  std::string theirs;
  ASSERT_TRUE(vztest::read_file(dir.file("out.ppm"), theirs));
  std::string header = "P6\n" + std::to_string(w / 2) + " " + std::to_string(h / 2) + "\n255\n";
  // The size and the header are checked first because the pixel comparison below finds the data by
  // the header's length.
  ASSERT_EQ(theirs.size(), header.size() + ours->get_data_size());
  ASSERT_EQ(theirs.compare(0, header.size(), header), 0);

  // Through the overlay, as a project reduces a source.
  OverlayFrame overlay(3);
  // Reducing 96 x 64 to 48 x 32 gives a scale of 0.5 on both axes, and with linear interpolation
  // the overlay hands this to the scale engine's area filter.
  overlay.overlay(ours.get(), in.get(), 0, 0, w, h, 0, 0, w / 2, h / 2, 1, TRANSFER_REPLACE,
      INTERPOLATE_LINEAR_LINEAR);
  int worst = 0;
  for (long k = 0; k < ours->get_data_size(); k++)
    worst = std::max(worst, abs(ours->get_data()[k] - (unsigned char)theirs[header.size() + k]));
  // A block average can fall between two levels, and the two programs may round it differently, so
  // one level of difference is accepted.
  EXPECT_LE(worst, 1);
}

}  // namespace
