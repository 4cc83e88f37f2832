// Conversions from packed 4:2:2 (Y0 U Y1 V): pinned pixels, chroma
// regrouping, and rows whose last pair is cut.
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace cmtest;

// Two pixels of one sample each: Y0 = Y1.
Bytes pair(int y, int u, int v) { return B({y, u, y, v}); }

TEST(Yuv422, PinnedPixels) {
  const Bytes grey = pair(128, 128, 128), white = pair(255, 128, 128), edge = pair(255, 128, 127);
  const float g = 128.0f / 255.0f;
  run_cases({
      {"grey", GX_YUV422, grey, GX_RGB8, B({0xa4, 0xa4})},
      {"grey", GX_YUV422, grey, GX_RGB565, W({0x8410, 0x8410})},
      {"grey", GX_YUV422, grey, GX_BGR565, W({0x8410, 0x8410})},
      {"grey", GX_YUV422, grey, GX_RGB888, B({128, 128, 128, 128, 128, 128})},
      {"grey", GX_YUV422, grey, GX_RGB161616, W({33075, 32761, 33123, 33075, 32761, 33123})},
      {"grey", GX_YUV422, grey, GX_RGB_FLOAT, F({g, g, g, g, g, g})},
      {"white", GX_YUV422, white, GX_BGR888, B({255, 255, 255, 255, 255, 255})},
      {"white", GX_YUV422, white, GX_RGB161616, W({65535, 65400, 65535, 65535, 65400, 65535})},
      {"white", GX_YUV422, white, GX_RGBA_FLOAT, F({1, 1, 1, 1, 1, 1, 1, 1})},
      // Luma x 65793 for RGB888 and RGBA8888, x 65536 for the others.
      {"widening", GX_YUV422, edge, GX_RGB888, B({254, 255, 255, 254, 255, 255})},
      {"widening", GX_YUV422, edge, GX_RGBA8888, B({254, 255, 255, 255, 254, 255, 255, 255})},
      {"widening", GX_YUV422, edge, GX_BGR888, B({255, 255, 253, 255, 255, 253})},
      {"widening", GX_YUV422, edge, GX_BGR8888, B({255, 255, 253, kFill, 255, 255, 253, kFill})},
      {"swap", GX_YUV422, B({200, 60, 200, 180}), GX_RGB565, W({0xfdc9, 0xfdc9})},
      {"swap", GX_YUV422, B({200, 60, 200, 180}), GX_BGR565, W({0x4ddf, 0x4ddf})},
      {"copy", GX_YUV422, B({1, 2, 3, 4}), GX_YUV888, B({1, 2, 4, 3, 2, 4})},
      {"copy", GX_YUV422, B({1, 2, 3, 4}), GX_YUVA8888, B({1, 2, 4, 255, 3, 2, 4, 255})},
      {"widen", GX_YUV422, B({255, 128, 0, 1}), GX_YUV161616,
       W({0xffff, 0x8080, 0x0101, 0, 0x8080, 0x0101})},
      {"widen", GX_YUV422, B({255, 128, 0, 1}), GX_YUVA16161616,
       W({0xffff, 0x8080, 0x0101, 0xffff, 0, 0x8080, 0x0101, 0xffff})},
      {"alpha", GX_YUV422, grey, GX_RGBA16161616,
       W({33075, 32761, 33123, 0xffff, 33075, 32761, 33123, 0xffff})},
  });
}

// The chroma of a pair, or of a 2 x 2 block in 4:2:0, is that of its
// top-left output pixel; odd output rows of 4:2:0 write luma only.
TEST(Yuv422, ChromaRegrouping) {
  // Source row i: groups (Y, 10i + 2k, Y, 100 + 10i + 2k).
  Frame in(GX_YUV422, 4, 2);
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 2; k++) {
      unsigned char *p = in.row(i) + 4 * k;
      p[0] = uint8_t(20 * i + 2 * k), p[2] = uint8_t(20 * i + 2 * k + 1);
      p[1] = uint8_t(10 * i + 2 * k), p[3] = uint8_t(100 + 10 * i + 2 * k);
    }
  // Unscaled: 4:2:2 into itself reproduces the rows.
  Frame same(GX_YUV422, 4, 2, 0);
  transfer(same, in, {0, 0, 4, 2}, {0, 0, 4, 2});
  for (int i = 0; i < 2; i++) EXPECT_EQ(0, memcmp(same.row(i), in.row(i), 8));

  // From column 1 on, the pairs regroup: output pair 0 is source 1-2.
  Frame shifted(GX_YUV422P, 2, 2, 0);
  transfer(shifted, in, {1, 0, 2, 2}, {0, 0, 2, 2});
  EXPECT_EQ(hex(Bytes(shifted.y(), shifted.y() + 2)), hex(B({1, 2})));
  EXPECT_EQ(shifted.u()[0], 0);  // column 1's chroma
  EXPECT_EQ(shifted.v()[0], 100);
  EXPECT_EQ(shifted.u()[shifted.rowspan() / 2], 10);

  Frame p420(GX_YUV420P, 4, 2, 0xee);
  transfer(p420, in, {0, 0, 4, 2}, {0, 0, 4, 2});
  EXPECT_EQ(hex(Bytes(p420.u(), p420.u() + 2)), hex(B({0, 2})));
  EXPECT_EQ(hex(Bytes(p420.v(), p420.v() + 2)), hex(B({100, 102})));
  EXPECT_EQ(hex(Bytes(p420.y() + p420.rowspan(), p420.y() + p420.rowspan() + 4)),
            hex(B({20, 21, 22, 23})));

  // Doubling a row: every output pair reads one source pixel, whose luma is
  // byte 2 of its group when the source column is odd.
  Frame wide(GX_YUV422, 8, 1, 0);
  transfer(wide, in, {0, 0, 4, 1}, {0, 0, 8, 1});
  EXPECT_EQ(hex(Bytes(wide.row(0), wide.row(0) + 16)),
            hex(B({0, 0, 0, 100, 1, 0, 1, 100, 2, 2, 2, 102, 3, 2, 3, 102})));
}

// An odd output width ends in a lone pixel: its group gets Y and U, and
// neither its byte 2 nor the V beyond the rectangle is written.
TEST(Yuv422, OddOutputWidthWritesOnlyInsideTheRectangle) {
  Bytes got = convert_checked(GX_YUV422, B({1, 2, 3, 4, 5, 6, 7, 8}), GX_YUV422, 3);
  EXPECT_EQ(hex(got), hex(B({1, 2, 3, 4, 5, 6, kFill, kFill})));
  Frame planar(GX_YUV422P, 3, 1, kFill);
  Frame in(GX_YUV422, 4, 1);
  memcpy(in.row(0), B({1, 2, 3, 4, 5, 6, 7, 8}).data(), 8);
  transfer(planar, in, {0, 0, 3, 1}, {0, 0, 3, 1});
  EXPECT_EQ(hex(Bytes(planar.u(), planar.u() + 2)), hex(B({2, 6})));
}

// A frame of odd width has no V byte for its last pixel: the row holds 2w
// bytes and the last group is cut after its U. Each row here is its own heap
// block of exactly 2w bytes, so reading past it is caught by the address
// checker; the cut pixel takes the V of the pair before it, or neutral
// chroma when there is none.
TEST(Yuv422, CutLastPairIsNotReadPastTheRow) {
  struct Case {
    int w;
    Rect src;
    int out_w;
    int expected_v;  // V of the last output pixel
  };
  const Case cases[] = {
      {3, {0, 0, 3, 1}, 3, 40},   // unscaled, V of pair 0
      {3, {0, 0, 3, 1}, 6, 40},   // enlarged
      {5, {1, 0, 4, 1}, 4, 41},   // scaled from column 1
      {1, {0, 0, 1, 1}, 1, 128},  // no pair before: neutral
      {3, {2, 0, 1, 1}, 1, 128},  // the pair before lies outside the rectangle
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("w=" + std::to_string(c.w) + " out_w=" + std::to_string(c.out_w));
    std::vector<std::unique_ptr<unsigned char[]>> rows;
    std::vector<unsigned char *> in_rows;
    for (int i = 0; i < 1; i++) {
      rows.emplace_back(new unsigned char[2 * c.w]);
      for (int k = 0; k < 2 * c.w; k++) rows.back()[k] = uint8_t(k * 3);
      // V bytes of the whole pairs: 40, 41, ...
      for (int k = 3; k < 2 * c.w; k += 4) rows.back()[k] = uint8_t(40 + k / 4);
      in_rows.push_back(rows.back().get());
    }
    Frame out(GX_YUV888, c.out_w, 1, 0);
    cmodel_transfer(out.rows(), in_rows.data(), 0, 0, 0, 0, 0, 0, c.src.x, c.src.y, c.src.w,
                    c.src.h, 0, 0, c.out_w, 1, GX_YUV422, GX_YUV888, 0, 0, 0);
    const unsigned char *last = out.pixel(0, c.out_w - 1);
    int col = c.src.x + c.src.w - 1;
    EXPECT_EQ(last[0], uint8_t(col * 2 * 3)) << "luma of the last column";
    EXPECT_EQ(last[1], uint8_t((col * 2 + 1) * 3)) << "U of the cut group";
    EXPECT_EQ(last[2], c.expected_v);
  }
}

}  // namespace
