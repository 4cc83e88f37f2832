// Frame rotation: exact right angles, sampled angles in both modes, the fill
// of places without a source, the worker bands and the reuse of tables, with
// ImageMagick as the outside reference.
#include "base/rotateframe.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/condition.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "tests/support/testsupport.h"

namespace {

const int kModels[] = {GX_RGB888,   GX_RGBA8888,  GX_RGB161616,    GX_RGBA16161616, GX_YUV888,
                       GX_YUVA8888, GX_YUV161616, GX_YUVA16161616, GX_RGB_FLOAT,    GX_RGBA_FLOAT};

// A frame over its own memory, rows back to back.
std::unique_ptr<VFrame> frame(int w, int h, int model) {
  return std::unique_ptr<VFrame>(new VFrame(nullptr, w, h, model, -1));
}

int pixel_size(VFrame &f) { return f.get_bytes_per_pixel(); }
const unsigned char *at(VFrame &f, int x, int y) {
  return f.get_rows()[y] + (long)x * pixel_size(f);
}
bool same_pixel(VFrame &a, int ax, int ay, VFrame &b, int bx, int by) {
  return memcmp(at(a, ax, ay), at(b, bx, by), pixel_size(a)) == 0;
}

// Random bytes; float models get floats in 0..1 instead.
void randomize(VFrame &f, unsigned seed) {
  std::mt19937 rng(seed);
  int model = f.get_color_model();
  for (int y = 0; y < f.get_h(); y++) {
    unsigned char *row = f.get_rows()[y];
    if (model == GX_RGB_FLOAT || model == GX_RGBA_FLOAT) {
      std::uniform_real_distribution<float> d(0, 1);
      for (int k = 0; k < f.get_w() * pixel_size(f) / 4; k++) {
        float v = d(rng);
        memcpy(row + 4 * k, &v, 4);
      }
    } else {
      for (int k = 0; k < f.get_w() * pixel_size(f); k++) row[k] = uint8_t(rng() % 250 + 1);
    }
  }
}

// The fill pixel of a model: zero, with neutral chroma in YUV.
std::vector<unsigned char> fill_of(int model) {
  std::unique_ptr<VFrame> f = frame(1, 1, model);
  f->clear_frame();
  std::vector<unsigned char> p(at(*f, 0, 0), at(*f, 0, 0) + pixel_size(*f));
  // clear_frame makes YUVA alpha 0 as the fill does; RGBA alpha is 0 too.
  return p;
}

TEST(RotateFrame, ZeroCopiesAndHalfTurnMirrorsEveryRow) {
  RotateFrame rotate(2, 5, 3);
  for (int model : kModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(5, 3, model), out = frame(5, 3, model);
    randomize(*in, model);
    EXPECT_EQ(rotate.rotate(out.get(), in.get(), 0, 0), 0);
    EXPECT_EQ(0, memcmp(out->get_data(), in->get_data(), out->get_data_size()));
    EXPECT_EQ(rotate.rotate(out.get(), in.get(), 180, 0), 0);
    // The middle row of the odd height is mirrored like the others.
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 5; x++) EXPECT_TRUE(same_pixel(*out, x, y, *in, 4 - x, 2 - y));
  }
}

TEST(RotateFrame, QuarterTurnsMoveTheCentralSquareClockwise) {
  RotateFrame rotate(1, 4, 2);
  // 4 x 2: the square is columns 1-2; columns 0 and 3 are cleared.
  std::unique_ptr<VFrame> in = frame(4, 2, GX_RGB888), out = frame(4, 2, GX_RGB888);
  randomize(*in, 1);
  rotate.rotate(out.get(), in.get(), 90, 0);
  EXPECT_TRUE(same_pixel(*out, 1, 0, *in, 1, 1));  // bottom left comes to the top left
  EXPECT_TRUE(same_pixel(*out, 2, 0, *in, 1, 0));
  EXPECT_TRUE(same_pixel(*out, 2, 1, *in, 2, 0));
  EXPECT_TRUE(same_pixel(*out, 1, 1, *in, 2, 1));
  for (int y = 0; y < 2; y++)
    for (int x : {0, 3})
      for (int k = 0; k < 3; k++) EXPECT_EQ(at(*out, x, y)[k], 0);

  // 3 x 3: the top row becomes the right column, the centre stays.
  RotateFrame rotate3(2, 3, 3);
  std::unique_ptr<VFrame> in3 = frame(3, 3, GX_YUVA8888), out3 = frame(3, 3, GX_YUVA8888);
  randomize(*in3, 2);
  rotate3.rotate(out3.get(), in3.get(), 90, 1);
  for (int k = 0; k < 3; k++) EXPECT_TRUE(same_pixel(*out3, 2, k, *in3, k, 0));
  EXPECT_TRUE(same_pixel(*out3, 1, 1, *in3, 1, 1));

  // 90 then 270 gives the square back, for every model and an odd and an
  // even side (whose rings end in a centre pixel or do not).
  for (int side : {6, 7})
    for (int model : kModels) {
      SCOPED_TRACE(std::to_string(side) + " " + std::to_string(model));
      RotateFrame r(3, side, side);
      std::unique_ptr<VFrame> a = frame(side, side, model), b = frame(side, side, model),
                              c = frame(side, side, model);
      randomize(*a, side * 100 + model);
      r.rotate(b.get(), a.get(), 90, 0);
      r.rotate(c.get(), b.get(), 270, 0);
      EXPECT_EQ(0, memcmp(a->get_data(), c->get_data(), a->get_data_size()));
      r.rotate(c.get(), a.get(), 270, 0);
      for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
          ASSERT_TRUE(same_pixel(*c, x, y, *a, side - 1 - y, x)) << x << "," << y;
    }
}

TEST(RotateFrame, RightDimensions) {
  RotateFrame rotate(1, 1, 1);
  const struct {
    int w, h, d, x1, y1;
  } cases[] = {{4, 2, 2, 1, 0}, {3, 3, 3, 0, 0}, {5, 8, 5, 0, 2}, {7, 4, 4, 1, 0}};
  for (const auto &c : cases) {
    std::unique_ptr<VFrame> f = frame(c.w, c.h, GX_RGB888);
    int d, x1, y1, x2, y2, ox1, oy1, ox2, oy2;
    rotate.get_rightdimensions(f.get(), d, x1, y1, x2, y2, ox1, oy1, ox2, oy2);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    EXPECT_EQ(x2, c.x1 + c.d - 1);
    EXPECT_EQ(y2, c.y1 + c.d - 1);
    EXPECT_EQ(ox1, x1);
    EXPECT_EQ(oy2, y2);
  }
}

// Corners of a 45 degree turn have no source: black in both modes,
// transparent with alpha, neutral chroma in YUV; the centre pixel keeps its
// own value.
TEST(RotateFrame, PlacesWithoutSourceGetTheFillPixel) {
  for (int interpolate : {0, 1})
    for (int model : kModels) {
      SCOPED_TRACE(std::to_string(model) + (interpolate ? " bilinear" : " nearest"));
      RotateFrame rotate(2, 9, 9);
      std::unique_ptr<VFrame> in = frame(9, 9, model), out = frame(9, 9, model);
      randomize(*in, model + 17);
      memset(out->get_data(), 0x5a, out->get_data_size());
      rotate.rotate(out.get(), in.get(), 45, interpolate);
      std::vector<unsigned char> fill = fill_of(model);
      for (int x : {0, 8})
        for (int y : {0, 8}) EXPECT_EQ(0, memcmp(at(*out, x, y), fill.data(), fill.size()));
      EXPECT_TRUE(same_pixel(*out, 4, 4, *in, 4, 4));
    }
}

TEST(RotateFrame, BandsSplitTheRowsAndCoverEveryRow) {
  RotateFrame rotate(3, 40, 100);
  const int expected[3][2] = {{0, 33}, {33, 66}, {66, 100}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rotate.engines[i]->row1, expected[i][0]);
    EXPECT_EQ(rotate.engines[i]->row2, expected[i][1]);
  }
  // Input bytes are never 0x5a and the fill is 0, so after a nearest turn
  // no output byte keeps the 0x5a it started with.
  std::unique_ptr<VFrame> in = frame(40, 100, GX_RGBA8888), out = frame(40, 100, GX_RGBA8888);
  randomize(*in, 3);
  for (long k = 0; k < in->get_data_size(); k++)
    if (in->get_data()[k] == 0x5a) in->get_data()[k] = 0x5b;
  memset(out->get_data(), 0x5a, out->get_data_size());
  rotate.rotate(out.get(), in.get(), 10, 0);
  for (int y = 0; y < 100; y++)
    for (int k = 0; k < 40 * 4; k++) ASSERT_NE(out->get_rows()[y][k], 0x5a) << "row " << y;

  // Fewer rows than workers: the last band takes them all.
  RotateFrame few(4, 3, 3);
  EXPECT_EQ(few.engines[3]->row1, 0);
  EXPECT_EQ(few.engines[3]->row2, 3);
}

// The source table is computed once per angle and mode: a mark put into it
// survives a second call with the same angle and mode, and is gone after a
// change of either.
TEST(RotateFrame, TablesAreReusedUntilTheAngleOrModeChanges) {
  RotateFrame rotate(2, 8, 8);
  std::unique_ptr<VFrame> in = frame(8, 8, GX_RGB888), out = frame(8, 8, GX_RGB888);
  randomize(*in, 4);
  rotate.rotate(out.get(), in.get(), 30, 0);
  ASSERT_NE(rotate.int_matrix, nullptr);
  int centre = rotate.int_rows[4][4];
  rotate.int_rows[2][3] = 0;  // source: the first pixel
  rotate.rotate(out.get(), in.get(), 30, 0);
  EXPECT_TRUE(same_pixel(*out, 3, 2, *in, 0, 0));
  rotate.rotate(out.get(), in.get(), 31, 0);
  EXPECT_NE(rotate.int_rows[2][3], 0);
  EXPECT_EQ(rotate.int_rows[4][4], centre);

  rotate.rotate(out.get(), in.get(), 31, 1);
  ASSERT_NE(rotate.float_matrix, nullptr);
  rotate.int_rows[2][3] = 0;
  rotate.rotate(out.get(), in.get(), 31, 0);  // mode changed back: recomputed
  EXPECT_NE(rotate.int_rows[2][3], 0);
  EXPECT_EQ(rotate.last_angle, 31);
  EXPECT_EQ(rotate.last_interpolate, 0);
}

// A source column just below a whole number (1.99999988 as a float) has its
// neighbours at columns 1 and 2: the weights stay those of one pixel even
// where x + 1 rounds up to 3 in float.
TEST(RotateFrame, BilinearNeighboursOfAlmostWholeCoordinates) {
  RotateFrame rotate(1, 6, 6);
  std::unique_ptr<VFrame> in = frame(6, 6, GX_RGB888), out = frame(6, 6, GX_RGB888);
  memset(in->get_data(), 200, in->get_data_size());
  rotate.rotate(out.get(), in.get(), 20, 1);
  const float almost = 1.99999988f;
  ASSERT_LT(almost, 2.0f);
  rotate.float_rows[1][1].x = almost;
  rotate.float_rows[1][1].y = almost;
  rotate.rotate(out.get(), in.get(), 20, 1);  // same angle and mode: the table is kept
  for (int k = 0; k < 3; k++) EXPECT_NEAR(at(*out, 1, 1)[k], 200, 1);
}

// Frames of another size than the first get tables and bands of their own:
// each turn equals that of a RotateFrame made for its size. Tables kept from
// the first size would read and write outside the frames.
TEST(RotateFrame, AnotherFrameSizeGetsItsOwnTables) {
  RotateFrame shared(3, 8, 8);
  std::unique_ptr<VFrame> first = frame(8, 8, GX_RGBA8888), first_out = frame(8, 8, GX_RGBA8888);
  randomize(*first, 5);
  shared.rotate(first_out.get(), first.get(), 25, 1);
  const struct { int w, h; } sizes[] = {{16, 12}, {4, 3}, {8, 8}, {5, 20}};
  for (const auto &s : sizes)
    for (int interpolate : {1, 0}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
      std::unique_ptr<VFrame> in = frame(s.w, s.h, GX_RGBA8888), a = frame(s.w, s.h, GX_RGBA8888),
                              b = frame(s.w, s.h, GX_RGBA8888);
      randomize(*in, s.w * s.h);
      shared.rotate(a.get(), in.get(), 25, interpolate);
      RotateFrame fresh(3, s.w, s.h);
      fresh.rotate(b.get(), in.get(), 25, interpolate);
      EXPECT_EQ(0, memcmp(a->get_data(), b->get_data(), a->get_data_size()));
    }
}

TEST(RotateFrame, OtherModelsAreClearedOrLeftAlone) {
  RotateFrame rotate(2, 4, 4);
  std::unique_ptr<VFrame> in = frame(4, 4, GX_YUV420P), out = frame(4, 4, GX_YUV420P);
  memset(in->get_data(), 0x33, in->get_data_size());
  memset(out->get_data(), 0x77, out->get_data_size());
  rotate.rotate(out.get(), in.get(), 45, 1);
  for (long k = 0; k < out->get_data_size(); k++) ASSERT_EQ(out->get_data()[k], 0x77);
  rotate.rotate(out.get(), in.get(), 90, 0);
  for (int k = 0; k < 16; k++) EXPECT_EQ(out->get_y()[k], 0);
  for (int k = 0; k < 4; k++) EXPECT_EQ(out->get_u()[k], 0x80);
}

// ---- Against ImageMagick ----------------------------------------------------

void write_ppm(const std::string &path, VFrame &f) {
  std::string data =
      "P6\n" + std::to_string(f.get_w()) + " " + std::to_string(f.get_h()) + "\n255\n";
  for (int y = 0; y < f.get_h(); y++) data.append((const char *)f.get_rows()[y], f.get_w() * 3);
  ASSERT_TRUE(vztest::write_file(path, data));
}

// Reads a binary PPM of the given size into F.
bool read_ppm(const std::string &path, VFrame &f) {
  std::string data;
  if (!vztest::read_file(path, data)) return false;
  int w, h, max, used = 0;
  if (sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return false;
  if (w != f.get_w() || h != f.get_h() || max != 255) return false;
  used++;  // the one blank after the header
  if (data.size() < size_t(used) + size_t(w) * h * 3) return false;
  for (int y = 0; y < h; y++) memcpy(f.get_rows()[y], data.data() + used + y * w * 3, w * 3);
  return true;
}

// ImageMagick's result for ARGS applied to IN.
bool magick(VFrame &in, VFrame &out, const std::string &args) {
  vztest::TempDir dir;
  write_ppm(dir.file("in.ppm"), in);
  std::string cmd = "convert " + vztest::shell_quote(dir.file("in.ppm")) + " " + args +
      " -depth 8 ppm:" + vztest::shell_quote(dir.file("out.ppm"));
  if (vztest::run_command(cmd) != 0) return false;
  return read_ppm(dir.file("out.ppm"), out);
}

TEST(RotateFrameMagick, RightAnglesEqualImageMagickRotate) {
  VZ_REQUIRE_PROGRAM("convert");
  const struct {
    int w, h, angle;
  } cases[] = {{7, 5, 180}, {6, 9, 180}, {9, 9, 90}, {9, 9, 270}, {8, 8, 90}, {8, 8, 270}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.angle));
    RotateFrame rotate(2, c.w, c.h);
    std::unique_ptr<VFrame> in = frame(c.w, c.h, GX_RGB888), ours = frame(c.w, c.h, GX_RGB888),
                            theirs = frame(c.w, c.h, GX_RGB888);
    randomize(*in, c.w * 31 + c.angle);
    rotate.rotate(ours.get(), in.get(), c.angle, 0);
    ASSERT_TRUE(magick(*in, *theirs, "-rotate " + std::to_string(c.angle)));
    EXPECT_EQ(0, memcmp(ours->get_data(), theirs->get_data(), ours->get_data_size()));
  }
}

// A smooth, photo-like picture turned by oblique angles, bilinear, beside
// ImageMagick's point-filtered bilinear distortion about the same centre
// (an odd side puts both centres on pixel 32), compared over the disc that
// stays inside the frame.
TEST(RotateFrameMagick, BilinearTurnsMatchImageMagickDistort) {
  VZ_REQUIRE_PROGRAM("convert");
  const int n = 65;
  std::unique_ptr<VFrame> in = frame(n, n, GX_RGB888);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      unsigned char *p = in->get_rows()[y] + 3 * x;
      p[0] = uint8_t(128 + 90 * sin(x * 0.21 + y * 0.05));
      p[1] = uint8_t(128 + 90 * cos(y * 0.17 - x * 0.07));
      p[2] = uint8_t(128 + 60 * sin((x + y) * 0.11) + 30 * cos(x * 0.3));
    }
  for (double angle : {30.0, -50.0, 137.0}) {
    SCOPED_TRACE(angle);
    RotateFrame rotate(4, n, n);
    std::unique_ptr<VFrame> ours = frame(n, n, GX_RGB888), theirs = frame(n, n, GX_RGB888);
    rotate.rotate(ours.get(), in.get(), angle, 1);
    char args[128];
    snprintf(args, sizeof args,
             "-virtual-pixel black -interpolate bilinear -filter point -distort SRT %g", angle);
    ASSERT_TRUE(magick(*in, *theirs, args));
    double sum = 0;
    long count = 0;
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        if ((x - 32) * (x - 32) + (y - 32) * (y - 32) > 28 * 28) continue;
        for (int k = 0; k < 3; k++) {
          double d = at(*ours, x, y)[k] - at(*theirs, x, y)[k];
          sum += d * d;
          count++;
        }
      }
    double psnr = 10 * log10(255.0 * 255.0 / (sum / count + 1e-9));
    EXPECT_GE(psnr, 30.0);
    RecordProperty("psnr_" + std::to_string(int(angle)), std::to_string(psnr));
  }
}

}  // namespace

// Frames taller and wider than they are square, larger than one tile and
// split over several workers: every output pixel is the turned square's or
// the blank pixel, whichever band and tile it falls in.
TEST(RotateFrame, QuarterTurnsOfLargeFramesOnSeveralWorkers) {
  struct Case {
    int w, h, model, angle;
  };
  const Case cases[] = {{70, 41, GX_RGBA8888, 90},
                        {41, 70, GX_YUV888, 270},
                        {97, 66, GX_RGB161616, 90},
                        {66, 97, GX_RGBA_FLOAT, 270},
                        {64, 64, GX_YUVA8888, 90}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    std::unique_ptr<VFrame> in = frame(c.w, c.h, c.model), out = frame(c.w, c.h, c.model);
    std::unique_ptr<VFrame> blank = frame(1, 1, c.model);
    blank->clear_frame();
    randomize(*in, (unsigned)(c.w * c.h));
    randomize(*out, 3);
    RotateFrame rotate(4, c.w, c.h);
    rotate.rotate(out.get(), in.get(), c.angle, 0);
    int d = c.w < c.h ? c.w : c.h, x1 = c.w / 2 - d / 2, y1 = c.h / 2 - d / 2;
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        int u = x - x1, v = y - y1;
        if (u < 0 || v < 0 || u >= d || v >= d) {
          ASSERT_TRUE(same_pixel(*out, x, y, *blank, 0, 0)) << x << "," << y;
        } else {
          int su = c.angle == 90 ? v : d - 1 - v, sv = c.angle == 90 ? d - 1 - u : u;
          ASSERT_TRUE(same_pixel(*out, x, y, *in, x1 + su, y1 + sv)) << x << "," << y;
        }
      }
    }
  }
}
