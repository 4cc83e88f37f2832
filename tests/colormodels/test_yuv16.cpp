// Conversions from the deep packed YUV models: the 8-bit and 16-bit table
// paths, alpha weighting in wide arithmetic, and the 10-bit word.
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

namespace {

using namespace cmtest;

// Each row pins the exact output of one pixel in one output model, and the next test extends the
// 10-bit word into GX_RGB8 over a whole row of pixels. The sample 32896 tells the two table paths
// apart: the 8-bit one gives 128, 128, 128, the 16-bit one 129, 127, 129. Without an output alpha,
// luma is weighted towards 0 and chroma towards neutral, so alpha 0 gives 0, 128, 128 whatever the
// colour. With one, the colour stays unweighted and alpha is carried beside it.
TEST(Yuv16, PinnedPixels) {
  // All three fields are 1023 here, and the two low bits, which belong to no field, are set as
  // well.
  const Bytes white10 = B({0xff, 0xff, 0xff, 0xff});
  // Read as a little-endian word this is 0x80200800: Y in bits 22 to 31, U in bits 12 to 21 and V
  // in bits 2 to 11 are each 512, the middle of the 10-bit range.
  const Bytes grey10 = B({0x00, 0x08, 0x20, 0x80});
  run_cases({
      {"neutral", GX_YUV161616, W({32768, 32768, 32768}), GX_RGB888, B({128, 128, 128})},
      {"neutral", GX_YUV161616, W({32768, 32768, 32768}), GX_RGB8, B({0xa4})},
      // 32896 is neutral to the 8-bit tables, not to the 16-bit ones.
      {"8-bit path", GX_YUV161616, W({32896, 32896, 32896}), GX_RGB8, B({0xa4})},
      {"8-bit path", GX_YUV161616, W({32896, 32896, 32896}), GX_BGR8888, B({128, 128, 128, kFill})},
      {"16-bit path", GX_YUV161616, W({32896, 32896, 32896}), GX_RGB888,
       B({33075 >> 8, 32761 >> 8, 33123 >> 8})},
      {"16-bit path", GX_YUV161616, W({32896, 32896, 32896}), GX_BGR888,
       B({33123 >> 8, 32761 >> 8, 33075 >> 8})},
      {"16-bit path", GX_YUV161616, W({32896, 32896, 32896}), GX_ARGB8888,
       B({255, 33075 >> 8, 32761 >> 8, 33123 >> 8})},
      {"fields", GX_YUV161616, W({65535, 32768, 0}), GX_YUV101010, B({0x00, 0x00, 0xe0, 0xff})},
      {"high bytes", GX_YUV161616, W({65535, 32768, 0}), GX_UYVA8888, B({128, 255, 0, 255})},
      {"high bytes", GX_YUV161616, W({0x1234, 0x5678, 0x9abc}), GX_VYU888, B({0x9a, 0x12, 0x56})},
      {"high bytes", GX_YUV161616, W({0x1234, 0x5678, 0x9abc}), GX_YUVA8888,
       B({0x12, 0x56, 0x9a, 255})},
      {"high bytes", GX_YUV161616, W({0x1234, 0x5678, 0x9abc}), GX_YUV444P, B({0x12, 0x56, 0x9a})},
      {"opaque white", GX_YUVA16161616, W({65535, 32768, 32768, 65535}), GX_RGB888,
       B({255, 255, 255})},
      {"opaque white", GX_YUVA16161616, W({65535, 32768, 32768, 65535}), GX_BGR888,
       B({255, 255, 255})},
      {"half white", GX_YUVA16161616, W({65535, 32768, 32768, 32768}), GX_BGR8888,
       B({127, 127, 127, kFill})},
      // Negative red and blue sums clamp to 0.
      {"clamped", GX_YUVA16161616, W({0, 0, 0, 65535}), GX_RGB888, B({0, 135, 0})},
      {"clamped", GX_YUVA16161616, W({0, 0, 0, 65535}), GX_RGBA8888, B({0, 135, 0, 255})},
      {"alpha high byte", GX_YUVA16161616, W({0, 0, 0, 0x12ff}), GX_ARGB8888, B({0x12, 0, 135, 0})},
      {"product form", GX_YUVA16161616, W({32768, 32768, 32768, 65535}), GX_RGB8, B({0x5b})},
      {"transparent", GX_YUVA16161616, W({50000, 1000, 60000, 0}), GX_YUV444P, B({0, 128, 128})},
      {"transparent", GX_YUVA16161616, W({50000, 1000, 60000, 0}), GX_YUV101010, grey10},
      {"transparent", GX_YUVA16161616, W({50000, 1000, 60000, 0}), GX_VYU888, B({128, 0, 128})},
      {"opaque", GX_YUVA16161616, W({65535, 65535, 0, 65535}), GX_YUV444P, B({255, 255, 0})},
      {"opaque", GX_YUVA16161616, W({65535, 65535, 0, 65535}), GX_YUV101010,
       B({0x00, 0xf0, 0xff, 0xff})},
      {"alpha kept", GX_YUVA16161616, W({0x1234, 0x5678, 0x9abc, 0xdef0}), GX_UYVA8888,
       B({0x56, 0x12, 0x9a, 0xde})},
      {"10-bit white", GX_YUV101010, white10, GX_YUV888, B({255, 255, 255})},
      {"10-bit white", GX_YUV101010, white10, GX_YUV161616, W({0xffff, 0xffff, 0xffff})},
      {"10-bit white", GX_YUV101010, white10, GX_RGB161616, W({65535, 30859, 65535})},
      {"10-bit zero", GX_YUV101010, B({0, 0, 0, 0}), GX_YUVA16161616,
       W({0x3f, 0x3f, 0x3f, 0xffff})},
      {"10-bit grey", GX_YUV101010, grey10, GX_YUV888, B({128, 128, 128})},
      {"10-bit grey", GX_YUV101010, grey10, GX_YUVA8888, B({128, 128, 128, 255})},
      {"10-bit grey", GX_YUV101010, grey10, GX_RGB888, B({128, 127, 128})},
      {"10-bit grey", GX_YUV101010, grey10, GX_RGB565, W({0x83f0})},
      {"10-bit grey", GX_YUV101010, grey10, GX_BGR565, W({0x83f0})},
      {"low bits ignored", GX_YUV101010, B({0x03, 0x08, 0x20, 0x80}), GX_YUV161616,
       W({0x803f, 0x803f, 0x803f})},
  });
}

// The 10-bit word into GX_RGB8 is packed from the 16-bit path, so it agrees
// with the GX_RGB888 output of the same pixel; it used to come out as 0.
TEST(Yuv16, TenBitIntoRgb8FollowsTheSixteenBitPath) {
  Frame in(GX_YUV101010, 64, 1);
  in.randomize(24);
  // The packed output starts at 0, so a pixel the conversion leaves unwritten shows up as 0 in the
  // comparison.
  Frame rgb(GX_RGB888, 64, 1), small(GX_RGB8, 64, 1, 0);
  transfer(rgb, in, {0, 0, 64, 1}, {0, 0, 64, 1});
  transfer(small, in, {0, 0, 64, 1}, {0, 0, 64, 1});
  int nonzero = 0;
  for (int j = 0; j < 64; j++) {
    const unsigned char *p = rgb.pixel(0, j);
    // Two bits of red, three of green and three of blue, each masked or shifted so that the fields
    // cannot overlap. The 10-bit grey, 128, 127, 128 in GX_RGB888, packs to 0x80 + 0x18 + 4 =
    // 0x9c.
    int packed = (p[0] & 0xc0) + ((p[1] & 0xe0) >> 2) + (p[2] >> 5);
    EXPECT_EQ(small.pixel(0, j)[0], packed) << j;
    nonzero += packed != 0;
  }
  // Without this count, the comparison would also pass if both outputs were black throughout.
  EXPECT_GT(nonzero, 32);
  // Full-scale chroma pulls green down to 30859, whose high byte is 120. Its top three bits are
  // 0x60, so the expected byte is 0xdf and not 0xff.
  EXPECT_EQ(hex(convert_checked(GX_YUV101010, B({0xff, 0xff, 0xff, 0xff}), GX_RGB8)),
            hex(B({0xc0 + (0x60 >> 2) + 7})));
}

}  // namespace
