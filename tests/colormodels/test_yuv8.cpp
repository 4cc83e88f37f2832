// Conversions from the 8-bit packed YUV models: pinned pixels and the chroma
// placement of the shared-chroma outputs.
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

namespace {

using namespace cmtest;

// Grey 128 weighted by alpha 255 as a plain product is 32640, just under 0x8000. Its top 5 bits
// are 15 and its top 6 bits 31, where unweighted grey gives 16 and 32 (0x8410).
const int kGrey565 = (15 << 11) + (31 << 5) + 15;

// Exact outputs are pinned pixel by pixel, and the later tests check what a single pixel cannot
// show: which pixel supplies shared chroma, and where planes are written when the output rectangle
// is offset. Inputs with alpha are weighted when the output has none, and the rounding depends on
// the pair of models, so one grey packs to different bytes. Expected values therefore belong to
// their own pair of models and cannot be carried over to another.
TEST(Yuv8, PinnedPixels) {
  // Float outputs run from 0 to 1, so a byte is divided by 255, not 256; 255 must come out as
  // exactly 1.
  const float g128 = 128.0f / 255.0f;
  // For the widening rows, 255 x 65793 is 0xffffff and 255 x 65536 is 0xff0000, almost one output
  // step apart; V one below neutral then lowers red to 254 or 253. For the UYVA rows into 16 bits,
  // chroma is mixed with neutral: U 10 at alpha 0 gives 10 x 0 + 128 x 255 = 32640, and full luma
  // at full alpha gives 255 x 255 = 65025.
  run_cases({
      {"grey", GX_YUV888, B({128, 128, 128}), GX_RGB888, B({128, 128, 128})},
      {"grey", GX_YUV888, B({128, 128, 128}), GX_RGB8, B({0xa4})},
      {"grey", GX_YUV888, B({128, 128, 128}), GX_RGB565, W({0x8410})},
      {"grey", GX_YUV888, B({128, 128, 128}), GX_BGR565, W({0x8410})},
      {"grey", GX_YUV888, B({128, 128, 128}), GX_RGB_FLOAT, F({g128, g128, g128})},
      {"grey", GX_YUV888, B({128, 128, 128}), GX_RGBA_FLOAT, F({g128, g128, g128, 1.0f})},
      {"grey keeps 4th byte", GX_YUV888, B({128, 128, 128}), GX_BGR8888, B({128, 128, 128, kFill})},
      {"alpha 255", GX_YUV888, B({128, 128, 128}), GX_ARGB8888, B({255, 128, 128, 128})},
      // Widening by 65793 against 65536: the same sample, one lower from VYU.
      {"luma x 65793", GX_YUV888, B({255, 128, 127}), GX_RGB888, B({254, 255, 255})},
      {"luma x 65536", GX_VYU888, B({127, 255, 128}), GX_RGB888, B({253, 255, 255})},
      {"luma x 65536", GX_VYU888, B({127, 255, 128}), GX_BGR888, B({255, 255, 253})},
      // Alpha weighting by product keeps the top bits: 128 * 255 < 0x8000.
      {"product form", GX_YUVA8888, B({128, 128, 128, 255}), GX_RGB565, W({kGrey565})},
      {"product form", GX_YUVA8888, B({128, 128, 128, 255}), GX_BGR565, W({kGrey565})},
      {"product form", GX_YUVA8888, B({128, 128, 128, 255}), GX_RGB8, B({0x5b})},
      {"divided form", GX_YUVA8888, B({128, 128, 128, 255}), GX_RGB888, B({128, 128, 128})},
      {"white", GX_YUVA8888, B({255, 128, 128, 255}), GX_RGB565, W({0xffff})},
      {"white", GX_YUVA8888, B({255, 128, 128, 255}), GX_RGB8, B({0xff})},
      {"half", GX_YUVA8888, B({255, 128, 128, 128}), GX_BGR888, B({128, 128, 128})},
      {"alpha kept", GX_YUVA8888, B({255, 128, 128, 77}), GX_RGBA8888, B({255, 255, 255, 77})},
      {"alpha kept", GX_YUVA8888, B({255, 128, 128, 77}), GX_ARGB8888, B({77, 255, 255, 255})},
      {"uyva weighs then packs", GX_UYVA8888, B({128, 128, 128, 255}), GX_RGB565, W({0x8410})},
      {"uyva half", GX_UYVA8888, B({128, 255, 128, 128}), GX_RGB8, B({0x80 + 0x20 + 4})},
      {"uyva alpha kept", GX_UYVA8888, B({128, 255, 128, 9}), GX_RGBA8888, B({255, 255, 255, 9})},
      // Planar and 4:2:2 outputs of YUVA lie at 1..255.
      {"transparent", GX_YUVA8888, B({200, 10, 240, 0}), GX_YUV444P, B({1, 128, 128})},
      {"opaque black", GX_YUVA8888, B({0, 128, 128, 255}), GX_YUV444P, B({1, 128, 128})},
      {"opaque white", GX_YUVA8888, B({255, 255, 255, 255}), GX_YUV444P, B({255, 255, 255})},
      {"transparent", GX_YUVA8888, B({200, 10, 240, 0, 90, 20, 30, 0}), GX_YUV422,
       B({1, 128, 1, 128})},
      {"transparent", GX_YUVA8888, B({200, 10, 240, 0, 90, 20, 30, 0}), GX_YUV422P,
       B({1, 1, 128, 128})},
      {"transparent", GX_YUVA8888, B({200, 10, 240, 0}), GX_VYU888, B({128, 0, 128})},
      {"transparent", GX_YUVA8888, B({200, 10, 240, 0}), GX_YUV101010, B({0x1c, 0x70, 0xc0, 0x01})},
      {"grey", GX_YUVA8888, B({128, 128, 128, 255}), GX_YUV101010, B({0x14, 0x58, 0x60, 0x81})},
      {"grey", GX_YUV888, B({128, 128, 128}), GX_YUV101010, B({0x00, 0x08, 0x20, 0x80})},
      {"top bits", GX_YUV888, B({255, 0, 1}), GX_YUV101010, Y10(1020, 0, 4)},
      {"transparent", GX_UYVA8888, B({10, 200, 240, 0}), GX_YUV888, B({0, 128, 128})},
      {"transparent", GX_UYVA8888, B({10, 200, 240, 0}), GX_YUV161616, W({0, 32640, 32640})},
      {"opaque", GX_UYVA8888, B({128, 255, 128, 255}), GX_YUV161616, W({65025, 32640, 32640})},
      // The 16-bit tables see 128 as 32896 and leave a faint tint.
      {"grey", GX_VYU888, B({128, 128, 128}), GX_RGB161616, W({33075, 32761, 33123})},
      {"grey", GX_VYU888, B({128, 128, 128}), GX_RGBA16161616, W({33075, 32761, 33123, 0xffff})},
      {"grey", GX_UYVA8888, B({128, 128, 128, 255}), GX_RGB161616, W({32947, 32632, 32994})},
      {"alpha x 256", GX_UYVA8888, B({128, 128, 128, 100}), GX_RGBA16161616,
       W({32947, 32632, 32994, 25600})},
      // Reordering and widening by a shift.
      {"reorder", GX_YUV888, B({1, 2, 3}), GX_VYU888, B({3, 1, 2})},
      {"reorder", GX_YUV888, B({1, 2, 3}), GX_UYVA8888, B({2, 1, 3, 255})},
      {"reorder", GX_YUV888, B({1, 2, 3}), GX_YUVA8888, B({1, 2, 3, 255})},
      {"reorder", GX_YUVA8888, B({1, 2, 3, 4}), GX_UYVA8888, B({2, 1, 3, 4})},
      {"reorder", GX_VYU888, B({3, 1, 2}), GX_YUV888, B({1, 2, 3})},
      {"reorder", GX_VYU888, B({3, 1, 2}), GX_YUVA8888, B({1, 2, 3, 255})},
      {"shift", GX_VYU888, B({3, 255, 2}), GX_YUV161616, W({0xff00, 0x200, 0x300})},
      {"shift", GX_VYU888, B({3, 255, 2}), GX_YUVA16161616, W({0xff00, 0x200, 0x300, 0xffff})},
      {"reorder", GX_UYVA8888, B({2, 1, 3, 4}), GX_YUVA8888, B({1, 2, 3, 4})},
      {"shift", GX_UYVA8888, B({2, 1, 3, 4}), GX_YUVA16161616, W({0x100, 0x200, 0x300, 0x400})},
      // Float outputs of alpha inputs: weighted without alpha, carried with it.
      {"weighted", GX_YUVA8888, B({255, 128, 128, 0}), GX_RGB_FLOAT, F({0, 0, 0})},
      {"carried", GX_UYVA8888, B({128, 255, 128, 0}), GX_RGBA_FLOAT, F({1, 1, 1, 0})},
  });
}

// Shared chroma is picked, never averaged: the later pixel of a pair wins, and
// in 4:2:0 the lower row; packed 4:2:2 keeps the left pixel's chroma.
TEST(Yuv8, ChromaPlacement) {
  Frame in(GX_YUV888, 4, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 4; j++) {
      unsigned char *p = in.pixel(i, j);
      // Every sample encodes its origin: the hundreds give the component, the tens the row and the
      // units the column, so 113 is U of row 1, column 3. An averaged or misplaced sample would
      // show as a different number. The largest value, 213, still fits a byte.
      p[0] = uint8_t(10 * i + j), p[1] = uint8_t(100 + 10 * i + j),
      p[2] = uint8_t(200 + 10 * i + j);
    }
  Frame p422(GX_YUV422P, 4, 2, 0), p420(GX_YUV420P, 4, 2, 0), y422(GX_YUV422, 4, 2, 0);
  for (Frame *out : {&p422, &p420, &y422}) transfer(*out, in, {0, 0, 4, 2}, {0, 0, 4, 2});
  // Two chroma samples a row, with the second row directly after the first: 101 and 103 come from
  // columns 1 and 3 of row 0, 111 and 113 from the same columns of row 1.
  EXPECT_EQ(hex(Bytes(p422.u(), p422.u() + 4)), hex(B({101, 103, 111, 113})));
  EXPECT_EQ(hex(Bytes(p422.v(), p422.v() + 4)), hex(B({201, 203, 211, 213})));
  // Only one chroma row exists for the two picture rows, and both its samples come from row 1.
  EXPECT_EQ(hex(Bytes(p420.u(), p420.u() + 2)), hex(B({111, 113})));
  EXPECT_EQ(hex(Bytes(p420.v(), p420.v() + 2)), hex(B({211, 213})));
  // Packed order is Y0 U Y1 V, so the first group holds luma 0 and 1 around U 100 and V 200, both
  // from column 0, where the planar outputs took column 1.
  EXPECT_EQ(hex(Bytes(y422.row(0), y422.row(0) + 8)), hex(B({0, 100, 1, 200, 2, 102, 3, 202})));
  EXPECT_EQ(hex(Bytes(p420.y(), p420.y() + 4)), hex(B({0, 1, 2, 3})));
  // Luma is not shared, so the second row must arrive complete, one rowspan further on.
  EXPECT_EQ(hex(Bytes(p420.y() + p420.rowspan(), p420.y() + p420.rowspan() + 4)),
            hex(B({10, 11, 12, 13})));
}

// Planes always start at their first row; out_x moves the luma by out_x and
// the 4:2:x chroma by out_x / 2.
TEST(Yuv8, PlanarOutputOffsets) {
  Frame in(GX_YUVA8888, 2, 1);
  // Alpha is 255 in both pixels, so weighting leaves the samples recognisable and the checks below
  // can tell the left pixel from the right by value.
  memcpy(in.row(0), B({50, 60, 70, 255, 51, 61, 71, 255}).data(), 8);
  for (int model : {GX_YUV420P, GX_YUV422P, GX_YUV444P}) {
    SCOPED_TRACE(model);
    Frame out(model, 8, 4, 0);
    // The output x of 3 is odd on purpose: the chroma offset is 3 / 2 = 1, rounded down. The y of
    // 2 lies inside the 4-row frame, so a moved plane would show in the last check.
    transfer(out, in, {0, 0, 2, 1}, {3, 2, 2, 1});
    // The product is shifted down and raised by 1: 50 x 255 = 12750, which gives 49 after the
    // shift and 50 after the addition, the input value again.
    EXPECT_EQ(out.y()[3], (50 * 255 >> 8) + 1);
    EXPECT_EQ(out.y()[4], (51 * 255 >> 8) + 1);
    if (model == GX_YUV444P) {
      // With 4:4:4 chroma nothing is shared, so U and V sit in the same columns as the luma, 3 for
      // the left pixel and 4 for the right.
      EXPECT_EQ(out.u()[3], (60 * 255 >> 8) + 1);
      EXPECT_EQ(out.v()[4], (71 * 255 >> 8) + 1);
    } else {
      // Both pixels share sample 1; the right one wrote last.
      EXPECT_EQ(out.u()[1], (61 * 255 >> 8) + 1);
      // Pairs are counted from the left edge of the output rectangle, not of the frame; otherwise
      // column 4 would have landed in sample 2.
      EXPECT_EQ(out.v()[1], (71 * 255 >> 8) + 1);
      // Sample 0 lies before the chroma offset and must keep its initial 0.
      EXPECT_EQ(out.u()[0], 0);
    }
    EXPECT_EQ(out.y()[2], 0);
    // Row 2, column 3 is where the left pixel's luma would be if the output y were applied to the
    // plane.
    EXPECT_EQ(out.y()[out.rowspan() * 2 + 3], 0) << "out_y must not move the planes";
  }
}

}  // namespace
