// Properties shared by the converters of the packed YUV, 16-bit RGB, 4:2:2
// and float inputs: the loop that reads column_table and the loop that steps
// the input pointer give the same pixels, and same-model copies are exact.
#include "colormodels/cmodel_private.h"
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

namespace {

using namespace cmtest;

const int kInputs[] = {GX_RGB161616, GX_RGBA16161616, GX_YUV888,     GX_YUVA8888,
                       GX_YUV161616, GX_YUVA16161616, GX_YUV422,     GX_YUV101010,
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
    for (int i = 0; i < h; i++)
      memcpy(b.row(i) + shift, a.row(i), packed_row_bytes(in_model, w));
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

}  // namespace
