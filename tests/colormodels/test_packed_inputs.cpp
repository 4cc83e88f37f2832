// Properties shared by the converters of the packed YUV, 16-bit RGB, 4:2:2
// and float inputs: the loop that reads column_table and the loop that steps
// the input pointer give the same pixels, and same-model copies are exact.
#include "colormodels/cmodel_private.h"
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

namespace {

using namespace cmtest;

const int kInputs[] = {GX_RGB161616, GX_RGBA16161616, GX_YUV888,    GX_YUVA8888,
                       GX_YUV161616, GX_YUVA16161616, GX_YUV422,    GX_YUV101010,
                       GX_VYU888,    GX_UYVA8888,     GX_RGB_FLOAT, GX_RGBA_FLOAT};

// The same 7 x 3 picture converted once from column 0 (no column table) and
// once from column 2 of a wider frame holding it (column table 2 + j). Two
// columns keep the 4:2:2 pairs aligned; the odd width ends in a cut pair.
TEST(PackedInputs, TableAndSteppingLoopsAgree) {
  const int w = 7, h = 3;
  int pairs = 0;
  for (int in_model : kInputs) {
    Frame a(in_model, w, h);
    a.randomize(in_model * 7);
    Frame b(in_model, w + 2, h);
    b.randomize(in_model * 11);
    int shift = in_model == GX_YUV422 ? 4 : 2 * cmodel_calculate_pixelsize(in_model);
    for (int i = 0; i < h; i++) memcpy(b.row(i) + shift, a.row(i), packed_row_bytes(in_model, w));
    for (int out_model = 0; out_model < GX_MODEL_COUNT; out_model++) {
      if (!cmodel_pair_writes(in_model, out_model)) continue;
      SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model));
      Frame stepped(out_model, w, h, kFill), tabled(out_model, w, h, kFill);
      transfer(stepped, a, {0, 0, w, h}, {0, 0, w, h});
      transfer(tabled, b, {2, 0, w, h}, {0, 0, w, h});
      EXPECT_TRUE(stepped.bytes() == tabled.bytes());
      pairs++;
    }
  }
  EXPECT_EQ(pairs, 13 + 11 + 19 + 18 + 19 + 18 + 18 + 15 + 15 + 15 + 18 + 18);
}

// Same-model pairs that copy: unscaled rows come back exactly. GX_YUV422
// needs an even width, since a lone last pixel has no V of its own.
TEST(PackedInputs, SameModelCopiesAreExact) {
  for (int model : {GX_YUV888, GX_YUVA8888, GX_YUV161616, GX_YUVA16161616, GX_YUV422}) {
    SCOPED_TRACE(model);
    Frame in(model, 10, 4);
    in.randomize(model + 100);
    Frame out(model, 10, 4, 0);
    transfer(out, in, {0, 0, 10, 4}, {0, 0, 10, 4});
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(0, memcmp(in.row(i), out.row(i), packed_row_bytes(model, 10)));
  }
}

// Planar outputs start in the first row of every plane whatever out_y is;
// out_x moves the luma by out_x and the 4:2:x chroma by out_x / 2. The same
// odd-width picture written at (0, 0) and at (3, 4) must agree sample for
// sample after that shift, and nothing else of the wider planes may change.
TEST(PackedInputs, PlanarOutputsIgnoreOutYAndShiftByOutX) {
  const int w = 5, h = 2, x = 3;
  for (int in_model : kInputs) {
    Frame in(in_model, w, h);
    in.randomize(in_model * 3);
    for (int out_model : {GX_YUV420P, GX_YUV422P, GX_YUV444P}) {
      if (!cmodel_pair_writes(in_model, out_model)) continue;
      SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model));
      Frame at0(out_model, w, h, kFill), moved(out_model, 12, 6, kFill);
      transfer(at0, in, {0, 0, w, h}, {0, 0, w, h});
      transfer(moved, in, {0, 0, w, h}, {x, 4, w, h});
      Frame expected(out_model, 12, 6, kFill);
      int cd, rd;
      chroma_divisors(out_model, cd, rd);
      for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++)
          expected.y()[i * expected.rowspan() + x + j] = at0.y()[i * at0.rowspan() + j];
      for (int i = 0; i < (h + rd - 1) / rd; i++)
        for (int k = 0; k < (w + cd - 1) / cd; k++) {
          int to = i * expected.chroma_span() + x / cd + k, from = i * at0.chroma_span() + k;
          expected.u()[to] = at0.u()[from];
          expected.v()[to] = at0.v()[from];
        }
      EXPECT_TRUE(moved.bytes() == expected.bytes());
    }
  }
}

}  // namespace
