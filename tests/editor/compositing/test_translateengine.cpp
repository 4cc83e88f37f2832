// Sub-pixel placement: the axis tables, border coverage in the sample and in
// the opacity, chroma pulled to neutral, agreement with the nearest engine
// at whole positions, edges of the output, bands and unserved models.
#include "editor/compositing/translateengine.h"

#include <gtest/gtest.h>

#include "editor/compositing/scaletranslateengine.h"
#include "editor/compositing/transfermodes.h"
#include "tests/editor/compositing/pixels.h"

using namespace pixels;

namespace {

void translate(VFrame &out, VFrame &in, float ix1, float iy1, float ox1, float oy1, float ox2,
    float oy2, float alpha, int mode, int cpus = 4) {
  TranslateEngine e(nullptr, cpus);
  e.output = &out;
  e.input = &in;
  e.in_x1 = ix1;
  e.in_y1 = iy1;
  e.in_x2 = ix1 + (ox2 - ox1);
  e.in_y2 = iy1 + (oy2 - oy1);
  e.out_x1 = ox1;
  e.out_y1 = oy1;
  e.out_x2 = ox2;
  e.out_y2 = oy2;
  e.alpha = alpha;
  e.mode = mode;
  e.process_packages();
}

// Each table has one entry per output pixel from o1 up to but not including o2, and entry 0
// belongs to o1, not to pixel 0. An entry names two neighbouring input pixels, the weight of each,
// and the share of the output pixel that is covered. The call allocates the table and the caller
// deletes it.
TEST(TranslateEngine, AxisTables) {
  transfer_table_f *t;
  int o1, o2;
  TranslateUnit::translation_array_f(t, 10.25f, 20.25f, 0, 10, 10, 100, o1, o2);
  // The rectangle 10.25 to 20.25 touches pixels 10 to 20, so the start is rounded down and the end
  // up.
  ASSERT_EQ(o1, 10);
  ASSERT_EQ(o2, 21);
  EXPECT_EQ(t[0].srcpixel1, 0);
  EXPECT_EQ(t[0].srcpixel2, 1);
  // Pixel 10 is covered from 10.25 to 11, which is 0.75 of it, all of it from input pixel 0.
  EXPECT_FLOAT_EQ(t[0].srcfrac1, 0.75f);
  EXPECT_FLOAT_EQ(t[0].srcfrac2, 0);
  EXPECT_FLOAT_EQ(t[0].coverage, 0.75f);
  // Pixel 11 spans 0.75 to 1.75 of the input: the last quarter of input pixel 0 and the first
  // three quarters of pixel 1. The following pixels repeat this one step further on, and their
  // weights add up to 1.
  for (int k = 11; k <= 19; k++) {
    const transfer_table_f &e = t[k - 10];
    EXPECT_EQ(e.srcpixel1, k - 11);
    EXPECT_EQ(e.srcpixel2, k - 10);
    EXPECT_FLOAT_EQ(e.srcfrac1, 0.25f);
    EXPECT_FLOAT_EQ(e.srcfrac2, 0.75f);
    EXPECT_FLOAT_EQ(e.coverage, 1);
  }
  EXPECT_EQ(t[10].srcpixel1, 9);
  EXPECT_EQ(t[10].srcpixel2, 9) << "past the input's end, held with no weight";
  EXPECT_FLOAT_EQ(t[10].srcfrac1, 0.25f);
  EXPECT_FLOAT_EQ(t[10].srcfrac2, 0);
  EXPECT_FLOAT_EQ(t[10].coverage, 0.25f);
  delete[] t;

  // Both edges fall inside pixel 10, so there is a single entry and its coverage is the distance
  // between them, 0.6 - 0.2 = 0.4.
  TranslateUnit::translation_array_f(t, 10.2f, 10.6f, 3, 4, 10, 100, o1, o2);
  EXPECT_EQ(o1, 10);
  EXPECT_EQ(o2, 11);
  EXPECT_NEAR(t[0].coverage, 0.4f, 1e-6);
  delete[] t;

  // An output edge past the frame stops the table there.
  TranslateUnit::translation_array_f(t, 95.5f, 120.5f, 0, 25, 30, 100, o1, o2);
  // The end would round up to 121 but is held at the output size of 100; the start is unaffected.
  EXPECT_EQ(o1, 95);
  EXPECT_EQ(o2, 100);
  delete[] t;

  transfer_table_i *ti;
  // The integer table holds the same fractions scaled by 65536: 0.75 * 65536 = 49152.
  TranslateUnit::translation_array_i(ti, 10.25f, 20.25f, 0, 10, 10, 100, o1, o2);
  EXPECT_EQ(ti[1].srcfrac2, 49152);
  EXPECT_EQ(ti[0].coverage, 49152);
  delete[] ti;
}

// The left border pixel is covered by 0.75, so its sample is 200 * 0.75 = 150. Replace writes
// that; Normal uses the coverage again as opacity over black, 150 * 0.75 = 112.5, giving 112. On
// the right 200 * 0.25 = 50 and 50 * 0.25 = 12.5, giving 12. Rows lie at whole positions and add
// no weight of their own.
TEST(TranslateEngine, BorderPixelsWeighByCoverage) {
  struct Case {
    const char *what;
    int mode;
    double left, inside, right;
  } cases[] = {
      {"Normal weighs twice at the border", TRANSFER_NORMAL, 112, 200, 12},
      {"Replace writes the sample", TRANSFER_REPLACE, 150, 200, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VFrame> in = frame(10, 3, GX_RGB888), out = frame(100, 3, GX_RGB888);
    fill(*in, {200, 200, 200});
    translate(*out, *in, 0, 0, 10.25f, 0, 20.25f, 3, 1, c.mode);
    for (int y = 0; y < 3; y++) {
      EXPECT_EQ(get(*out, 9, y, 0), 0);
      EXPECT_EQ(get(*out, 10, y, 0), c.left);
      for (int x = 11; x <= 19; x++) EXPECT_EQ(get(*out, x, y, 1), c.inside);
      EXPECT_EQ(get(*out, 20, y, 2), c.right);
      EXPECT_EQ(get(*out, 21, y, 0), 0);
    }
  }
}

TEST(TranslateEngine, ChromaOfAPartPixelIsPulledToNeutral) {
  std::unique_ptr<VFrame> in = frame(1, 1, GX_YUV888), out = frame(2, 1, GX_YUV888);
  fill(*in, {100, 200, 60});
  translate(*out, *in, 0, 0, 0, 0, 0.5f, 1, 1, TRANSFER_REPLACE);
  EXPECT_EQ(get(*out, 0, 0, 0), 50);
  EXPECT_EQ(get(*out, 0, 0, 1), 164);
  EXPECT_EQ(get(*out, 0, 0, 2), 94);
  EXPECT_EQ(get(*out, 1, 0, 1), 0) << "the next column is not part of the rectangle";
}

TEST(TranslateEngine, SubtractOfBrighterInputIsZero) {
  for (int model : {GX_RGB888, GX_RGB161616, GX_RGBA8888}) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(4, 4, model), out = frame(6, 6, model);
    double hi = is_16bit(model) ? 60000 : 250, lo = is_16bit(model) ? 50 : 20;
    fill(*in, {hi, hi, hi, hi});
    fill(*out, {lo, lo, lo, lo});
    translate(*out, *in, 0, 0, 1.5f, 1, 4.5f, 4, 1, TRANSFER_SUBTRACT);
    // The rectangle runs from 1.5 to 4.5, so columns 2 and 3 are the ones fully covered, where the
    // whole input is subtracted and the result has to stop at 0.
    for (int x = 2; x < 4; x++) EXPECT_EQ(get(*out, x, 2, 0), 0);
  }
}

// At whole positions every weight is 1 or 0, so the sampled pixel is the
// input pixel and the combination is the nearest engine's.
TEST(TranslateEngine, WholePositionsAgreeWithNearestEngine) {
  for (int model : kModels) {
    for (const TransferMode &m : kTransferModes) {
      SCOPED_TRACE(testing::Message() << model << " " << m.text);
      std::unique_ptr<VFrame> in = frame(8, 6, model), a = frame(12, 10, model);
      randomize(*in, 51);
      randomize(*a, 52);
      std::unique_ptr<VFrame> b = copy_of(*a);
      // The helper works out the input end as 1 + (9 - 3) = 7 and 1 + (7 - 2) = 6, the same
      // rectangle that is set by hand for the other engine below.
      translate(*a, *in, 1, 1, 3, 2, 9, 7, 0.6f, m.mode);
      ScaleTranslateEngine e(nullptr, 2);
      e.output = b.get();
      e.input = in.get();
      e.in_x1 = 1;
      e.in_y1 = 1;
      e.in_x2 = 7;
      e.in_y2 = 6;
      e.out_x1 = 3;
      e.out_y1 = 2;
      e.out_x2 = 9;
      e.out_y2 = 7;
      e.alpha = 0.6f;
      e.mode = m.mode;
      e.process_packages();
      // Compares whole frames, so the pixels around the rectangle must be left alone by both
      // engines too.
      EXPECT_TRUE(same_bytes(*a, *b));
    }
  }
}

TEST(TranslateEngine, StopsAtTheOutputEdges) {
  for (int model : kModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(20, 20, model), out = frame(10, 8, model);
    randomize(*in, 61);
    // The rectangle ends at 22.5 and 23.5, well past the 10x8 output, so the tables must stop at
    // the frame's size for the writes to stay inside it.
    translate(*out, *in, 0, 0, 2.5f, 3.5f, 22.5f, 23.5f, 1, TRANSFER_REPLACE);
    // Column 2 is half covered; column 3 on reads whole input pixels mixed
    // half and half.
    if (!is_float(model)) {
      // Output pixel 3, 4 starts at input position 3 - 2.5 = 0.5 and 4 - 3.5 = 0.5, so it takes a
      // quarter of each of the four input pixels around it. The tolerance of 1 allows for
      // fixed-point rounding.
      double want = floor((get(*in, 0, 0, 0) + get(*in, 1, 0, 0)) * 0.25 +
                          (get(*in, 0, 1, 0) + get(*in, 1, 1, 0)) * 0.25 + 0.5);
      EXPECT_NEAR(get(*out, 3, 4, 0), want, 1);
    }
  }
}

TEST(TranslateEngine, BandsGiveTheSamePixelsAsOne) {
  TranslateEngine e(nullptr, 4);
  std::unique_ptr<VFrame> in = frame(6, 6, GX_RGB888), out = frame(6, 6, GX_RGB888);
  e.output = out.get();
  e.input = in.get();
  e.out_x2 = 6;
  e.out_y1 = 0.5f;
  e.out_y2 = 5.5f;
  e.process_packages();
  // 0.5 to 5.5 touches rows 0 to 5. 6 / 4 gives 1 row to each package and the last one takes the
  // rest, 3 to 6.
  int bands[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 6}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(((TranslatePackage *)e.get_package(i))->row1, bands[i][0]);
    EXPECT_EQ(((TranslatePackage *)e.get_package(i))->row2, bands[i][1]);
  }
  for (int model : kModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> src = frame(6, 6, model), one = frame(6, 6, model);
    randomize(*src, 71);
    randomize(*one, 72);
    std::unique_ptr<VFrame> four = copy_of(*one);
    // The half-row offset makes inner output rows mix two input rows, so neighbouring bands read
    // the same input row. The result must not depend on where the bands are cut.
    translate(*one, *src, 0, 0, 0.3f, 0.5f, 5.3f, 5.5f, 0.8f, TRANSFER_NORMAL, 1);
    translate(*four, *src, 0, 0, 0.3f, 0.5f, 5.3f, 5.5f, 0.8f, TRANSFER_NORMAL, 4);
    EXPECT_TRUE(same_bytes(*one, *four));
  }
}

// Unlike the nearest engine, which still copies rows for an unscaled Replace, this one writes
// nothing at all for these models, even under Replace at full opacity.
TEST(TranslateEngine, UnservedModelsStayUntouched) {
  for (int model : kUnservedModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(8, 8, model), out = frame(8, 8, model);
    noise(*in, 81);
    noise(*out, 82);
    std::unique_ptr<VFrame> before = copy_of(*out);
    translate(*out, *in, 0, 0, 0.5f, 0.5f, 6.5f, 6.5f, 1, TRANSFER_REPLACE);
    EXPECT_TRUE(same_bytes(*out, *before));
  }
}

}  // namespace
