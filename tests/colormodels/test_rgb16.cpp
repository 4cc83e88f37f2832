// Conversions from the 16-bit packed RGB models, with the four alpha
// weighting forms of GX_RGBA16161616.
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

namespace {

using namespace cmtest;

// 0x8000 under full alpha weighs in at 0x8000 * 0xffff = 0x7fff8000, whose top byte is 127, not
// 128. That leaves 127 >> 3 = 15 for red and blue and 127 >> 2 = 31 for green; with red and blue
// equal, RGB565 and BGR565 share this word.
const int kGrey565 = (15 << 11) + (31 << 5) + 15;

TEST(Rgb16, PinnedPixels) {
  // Three different channels, so swapped red and blue show up: 0xfc00 in RGB565 against 0x041f in
  // BGR565.
  const Bytes orange = W({0xffff, 0x8000, 0x0000});
  const Bytes white = W({0xffff, 0xffff, 0xffff});
  // Opaque, yet not the same as having no alpha: the 0x8000 green of orange converts to 128, this
  // grey to 127.
  const Bytes grey_opaque = W({0x8000, 0x8000, 0x8000, 0xffff});
  const Bytes white_opaque = W({0xffff, 0xffff, 0xffff, 0xffff});
  // 0x00ff is the largest alpha with a zero high byte. The full product, 0xffff * 0xff = 0xfeff01,
  // is also below 0xffffff, so dividing by that gives 0 as well.
  const Bytes white_faint = W({0xffff, 0xffff, 0xffff, 0x00ff});
  // Zero alpha takes luma to 0 but leaves chroma neutral: 128 in 8 bits, 512 in 10.
  const Bytes white_clear = W({0xffff, 0xffff, 0xffff, 0});
  // 65520 * 61455 is exactly 240 * 0xFFFFFF: the division gives 240, the top
  // byte of the product 239.
  const Bytes divisor_edge = W({65520, 65520, 65520, 61455});
  // The YUV101010 bytes form a little-endian word with luma in the top ten bits, then two chroma
  // fields and two spare bits. White reads 0xffe00800, which is 1023, 512, 512; opaque grey reads
  // 0x7fe00800, luma 511. A kFill in fourth place means BGR8888 output leaves that byte as it was.
  run_cases({
      {"orange", GX_RGB161616, orange, GX_RGB8, B({0xe0})},
      {"orange", GX_RGB161616, orange, GX_RGB565, W({0xfc00})},
      {"orange", GX_RGB161616, orange, GX_BGR565, W({0x041f})},
      {"orange", GX_RGB161616, orange, GX_RGB888, B({255, 128, 0})},
      {"orange", GX_RGB161616, orange, GX_BGR888, B({0, 128, 255})},
      {"orange", GX_RGB161616, orange, GX_BGR8888, B({0, 128, 255, kFill})},
      {"orange", GX_RGB161616, orange, GX_RGBA8888, B({255, 128, 0, 255})},
      {"high bytes", GX_RGB161616, W({0x1234, 0xab00, 0xffff}), GX_RGB888, B({0x12, 0xab, 0xff})},
      {"8-bit sums", GX_RGB161616, W({0x1234, 0xab00, 0xffff}), GX_YUV888, B({134, 195, 44})},
      {"8-bit sums", GX_RGB161616, W({0x1234, 0xab00, 0xffff}), GX_YUVA8888,
       B({134, 195, 44, 255})},
      {"white", GX_RGB161616, white, GX_YUV888, B({254, 128, 128})},
      {"white", GX_RGB161616, white, GX_YUV444P, B({254, 128, 128})},
      {"white", GX_RGB161616, white, GX_YUV101010, B({0x00, 0x08, 0xe0, 0xff})},
      {"grey", GX_RGBA16161616, grey_opaque, GX_RGB8, B({0x5b})},
      {"grey", GX_RGBA16161616, grey_opaque, GX_RGB565, W({kGrey565})},
      {"grey", GX_RGBA16161616, grey_opaque, GX_BGR565, W({kGrey565})},
      {"grey", GX_RGBA16161616, grey_opaque, GX_BGR888, B({127, 127, 127})},
      {"grey", GX_RGBA16161616, grey_opaque, GX_RGB888, B({127, 127, 127})},
      {"grey", GX_RGBA16161616, grey_opaque, GX_YUV101010, B({0x00, 0x08, 0xe0, 0x7f})},
      {"white", GX_RGBA16161616, white_opaque, GX_RGB8, B({0xff})},
      {"white", GX_RGBA16161616, white_opaque, GX_RGB565, W({0xffff})},
      {"white", GX_RGBA16161616, white_opaque, GX_BGR565, W({0xffff})},
      {"white", GX_RGBA16161616, white_opaque, GX_BGR888, B({255, 255, 255})},
      {"white", GX_RGBA16161616, white_opaque, GX_BGR8888, B({255, 255, 255, kFill})},
      {"white", GX_RGBA16161616, white_opaque, GX_RGB888, B({255, 255, 255})},
      {"white", GX_RGBA16161616, white_opaque, GX_YUV101010, B({0x00, 0x08, 0xe0, 0xff})},
      // Alpha below 0x100 has no high byte: the small models go black.
      {"faint", GX_RGBA16161616, white_faint, GX_RGB8, B({0})},
      {"faint", GX_RGBA16161616, white_faint, GX_RGB565, W({0})},
      {"faint", GX_RGBA16161616, white_faint, GX_BGR888, B({0, 0, 0})},
      {"faint", GX_RGBA16161616, white_faint, GX_RGB888, B({0, 0, 0})},
      {"clear", GX_RGBA16161616, white_clear, GX_YUV444P, B({0, 128, 128})},
      {"clear", GX_RGBA16161616, white_clear, GX_YUV101010, B({0x00, 0x08, 0x20, 0x00})},
      {"unweighted", GX_RGBA16161616, W({0x1234, 0x5600, 0x9abc, 0xdef0}), GX_RGBA8888,
       B({0x12, 0x56, 0x9a, 0xde})},
      {"divisor", GX_RGBA16161616, divisor_edge, GX_RGB888, B({240, 240, 240})},
      {"divisor", GX_RGBA16161616, divisor_edge, GX_BGR888, B({239, 239, 239})},
      {"divisor", GX_RGBA16161616, divisor_edge, GX_BGR8888, B({239, 239, 239, kFill})},
  });
}

}  // namespace
