// Nearest-neighbour scale and placement: index tables, the plain column
// shift, the Normal divisor that differs from the blend engine's, agreement
// with the blend engine for everything else, bands, untouched surroundings
// and unserved models.
#include "editor/compositing/scaletranslateengine.h"

#include <gtest/gtest.h>

#include "editor/compositing/blendengine.h"
#include "editor/compositing/transfermodes.h"
#include "tests/editor/compositing/pixels.h"

using namespace pixels;

namespace {

// Runs one engine over a single placement. The input rectangle is given in floats and the output
// rectangle in whole pixels; both are half-open, so 0 to 4 covers columns 0 to 3. The default of 4
// CPUs makes even these small frames go through several bands.
void place(VFrame &out, VFrame &in, float ix1, float iy1, float ix2, float iy2, int ox1, int oy1,
    int ox2, int oy2, float alpha, int mode, int cpus = 4) {
  ScaleTranslateEngine e(nullptr, cpus);
  e.output = &out;
  e.input = &in;
  e.in_x1 = ix1;
  e.in_y1 = iy1;
  e.in_x2 = ix2;
  e.in_y2 = iy2;
  e.out_x1 = ox1;
  e.out_y1 = oy1;
  e.out_x2 = ox2;
  e.out_y2 = oy2;
  e.alpha = alpha;
  e.mode = mode;
  e.process_packages();
}

// A row whose pixel x holds x + 1 in every component.
std::unique_ptr<VFrame> counting_row(int w, int model) {
  // The added 1 keeps 0 free to mean a pixel that was not written, and lets a test read the source
  // column from the output: a 4 came from column 3.
  std::unique_ptr<VFrame> f = frame(w, 1, model);
  for (int x = 0; x < w; x++) set_pixel(*f, x, 0, {x + 1.0, x + 1.0, x + 1.0, x + 1.0});
  return f;
}

// Each expected column is the input position of an output pixel with its fraction cut off. 10 onto
// 3 steps by 3.33, so 0, 3.33 and 6.67 give columns 0, 3 and 6; 2 onto 4 steps by 0.5 and repeats
// each column.
TEST(ScaleTranslateEngine, SourceColumnsOfEachGeometry) {
  struct Case {
    const char *what;
    float in_x1, in_x2;
    int in_w, out_w;
    std::vector<int> columns;
  } cases[] = {
      {"2 pixels onto 4 repeat", 0, 2, 2, 4, {0, 0, 1, 1}},
      {"10 onto 3 skip", 0, 10, 10, 3, {0, 3, 6}},
      {"half-pixel start of equal width shifts from 0", 0.5f, 10.5f, 11, 10,
          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"1 onto 1", 4, 5, 5, 1, {4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VFrame> in = counting_row(c.in_w, GX_RGB888),
                            out = frame(c.out_w, 1, GX_RGB888);
    // Over a zeroed output Max gives the input as well, so one list of columns serves both modes.
    for (int mode : {TRANSFER_REPLACE, TRANSFER_MAX}) {
      // Needed before each mode: the values left by the Replace pass would otherwise satisfy the
      // Max pass even if it wrote nothing.
      memset(out->get_data(), 0, out->get_data_size());
      place(*out, *in, c.in_x1, 0, c.in_x2, 1, 0, 0, c.out_w, 1, 1, mode);
      for (int x = 0; x < c.out_w; x++) EXPECT_EQ(get(*out, x, 0, 0), c.columns[x] + 1) << x;
    }
  }
  ScaleTranslateEngine e(nullptr, 1);
  ScaleTranslateUnit unit(&e, nullptr);
  int *table;
  // Output 0 to 3 from input 0 to 10, asked of the table builder directly. The call allocates the
  // table and the caller owns it, hence the delete[] at the end.
  unit.scale_array_f(table, 0, 3, 0, 10);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 3);
  EXPECT_EQ(table[2], 6);
  delete[] table;
}

// The expected values fit a weight of 128 out of 255: 200 * 128 / 255 is 100.4 and gives 100, and
// 255 * 128 / 255 is exactly 128. The full-scale input is the telling one, since a divisor of 256
// would put it at 127.5.
TEST(ScaleTranslateEngine, NormalWithoutAlphaDividesByFullScale) {
  struct Case {
    double in, out, expect;
  } cases[] = {{200, 0, 100}, {10, 0, 5}, {255, 0, 128}};
  for (const Case &c : cases) {
    std::unique_ptr<VFrame> in = frame(1, 1, GX_RGB888), out = frame(1, 1, GX_RGB888);
    fill(*in, {c.in, c.in, c.in});
    fill(*out, {c.out, c.out, c.out});
    place(*out, *in, 0, 0, 1, 1, 0, 0, 1, 1, 0.5f, TRANSFER_NORMAL);
    EXPECT_EQ(get(*out, 0, 0, 0), c.expect) << c.in;
  }
}

// 30 - 200 has to stop at 0; carried out in unsigned samples without a clamp it would wrap round
// to a large value.
TEST(ScaleTranslateEngine, SubtractOfBrighterInputIsZero) {
  for (int model : {GX_RGB888, GX_YUV888, GX_RGB161616, GX_RGB_FLOAT}) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(2, 2, model), out = frame(2, 2, model);
    double hi = is_float(model) ? 0.9 : is_16bit(model) ? 60000 : 200;
    double lo = is_float(model) ? 0.2 : is_16bit(model) ? 100 : 30;
    fill(*in, {hi, hi, hi});
    fill(*out, {lo, lo, lo});
    place(*out, *in, 0, 0, 2, 2, 0, 0, 2, 2, 1, TRANSFER_SUBTRACT);
    EXPECT_EQ(get(*out, 1, 1, 0), 0);
    // For YUV component 2 is chroma, where 0 is not the dark end, so only luma is checked there.
    if (model != GX_YUV888) {
      EXPECT_EQ(get(*out, 1, 1, 2), 0);
    }
  }
}

// A 1:1 placement of the whole frame is a blend: every mode on every model
// must agree with the blend engine, except Normal without alpha, whose
// divisors differ by design and so by at most one step.
TEST(ScaleTranslateEngine, AgreesWithBlendEngine) {
  for (int model : kModels) {
    for (const TransferMode &m : kTransferModes) {
      SCOPED_TRACE(testing::Message() << model << " " << m.text);
      std::unique_ptr<VFrame> in = frame(9, 7, model), a = frame(9, 7, model);
      randomize(*in, 21);
      randomize(*a, 22);
      // Copied before the placement below changes a, so that both engines blend onto the same
      // random pixels.
      std::unique_ptr<VFrame> b = copy_of(*a);
      place(*a, *in, 0, 0, 9, 7, 0, 0, 9, 7, 0.7f, m.mode);
      BlendEngine blend(nullptr, 3);
      blend.output = b.get();
      blend.input = in.get();
      blend.alpha = 0.7f;
      blend.mode = m.mode;
      blend.process_packages();
      // Only the three-component models get a tolerance, one step for integers and 1e-6 for
      // floats. Everything else has to match byte for byte, although the two engines run with
      // different CPU counts.
      if (m.mode == TRANSFER_NORMAL && components(model) == 3) {
        double step = is_float(model) ? 1e-6 : 1;
        for (int y = 0; y < 7; y++)
          for (int x = 0; x < 9; x++)
            for (int k = 0; k < 3; k++) EXPECT_NEAR(get(*a, x, y, k), get(*b, x, y, k), step);
      } else {
        EXPECT_TRUE(same_bytes(*a, *b));
      }
    }
  }
}

// The output starts as noise, so a stray write outside the rectangle shows up as a difference from
// the copy taken beforehand. Pixels inside are not looked at here.
TEST(ScaleTranslateEngine, OnlyTheDestinationRectangleChanges) {
  for (int model : kModels) {
    for (int mode : {TRANSFER_REPLACE, TRANSFER_NORMAL, TRANSFER_ADDITION}) {
      SCOPED_TRACE(testing::Message() << model << " mode " << mode);
      std::unique_ptr<VFrame> in = frame(6, 6, model), out = frame(12, 11, model);
      randomize(*in, 31);
      randomize(*out, 32);
      std::unique_ptr<VFrame> before = copy_of(*out);
      // A 4x3 input area grows to 6x6, so scaling is active on both axes; the rectangle covers
      // columns 3 to 8 and rows 2 to 7.
      place(*out, *in, 1, 1, 5, 4, 3, 2, 9, 8, 0.8f, mode);
      int bpp = out->get_bytes_per_pixel();
      for (int y = 0; y < 11; y++)
        for (int x = 0; x < 12; x++) {
          bool inside = x >= 3 && x < 9 && y >= 2 && y < 8;
          if (!inside) {
            EXPECT_EQ(memcmp(out->get_rows()[y] + x * bpp, before->get_rows()[y] + x * bpp, bpp), 0)
                << x << "," << y;
          }
        }
    }
  }
}

// 11 rows over 4 packages give 11 / 4 = 2 rows each, counted from out_y1 = 3, and the last package
// also takes the 3 left over: 9 to 14. Each band's row2 is the next one's row1, so no row is done
// twice or missed.
TEST(ScaleTranslateEngine, BandsStartAtTheDestinationTop) {
  ScaleTranslateEngine e(nullptr, 4);
  std::unique_ptr<VFrame> in = frame(4, 20, GX_RGB888), out = frame(4, 20, GX_RGB888);
  e.output = out.get();
  e.input = in.get();
  e.in_x2 = 4;
  e.in_y2 = 11;
  e.out_x2 = 4;
  e.out_y1 = 3;
  e.out_y2 = 14;
  e.mode = TRANSFER_REPLACE;
  e.process_packages();
  int bands[4][2] = {{3, 5}, {5, 7}, {7, 9}, {9, 14}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(((ScaleTranslatePackage *)e.get_package(i))->row1, bands[i][0]);
    EXPECT_EQ(((ScaleTranslatePackage *)e.get_package(i))->row2, bands[i][1]);
  }
}

// The unscaled Replace is a byte copy for any packed model; every other
// case leaves a model the engine does not serve alone.
TEST(ScaleTranslateEngine, UnservedModelsOnlyGetTheRowCopy) {
  for (int model : kUnservedModels) {
    SCOPED_TRACE(model);
    std::unique_ptr<VFrame> in = frame(8, 4, model), out = frame(8, 4, model);
    noise(*in, 41);
    noise(*out, 42);
    std::unique_ptr<VFrame> before = copy_of(*out);
    // Scaled Replace first, then unscaled Normal. Neither may write anything, so one comparison
    // after both is enough.
    place(*out, *in, 0, 0, 4, 4, 0, 0, 8, 4, 1, TRANSFER_REPLACE);
    place(*out, *in, 0, 0, 8, 4, 0, 0, 8, 4, 1, TRANSFER_NORMAL);
    EXPECT_TRUE(same_bytes(*out, *before));
    // Equal sizes, so this one does copy: input columns 2 to 5 land on output columns 1 to 4. The
    // copy needs only the bytes per pixel, not the meaning of the components.
    place(*out, *in, 2, 0, 6, 4, 1, 0, 5, 4, 1, TRANSFER_REPLACE);
    int bpp = in->get_bytes_per_pixel();
    for (int y = 0; y < 4; y++)
      EXPECT_EQ(memcmp(out->get_rows()[y] + bpp, in->get_rows()[y] + 2 * bpp, 4 * bpp), 0);
  }
}

}  // namespace
