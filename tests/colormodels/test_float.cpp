// Conversions from the floating-point RGB models: quantisation, the alpha
// scales of each output, and components that are out of range or not numbers.
#include "colormodels/cmodel_private.h"
#include "tests/colormodels/pixel_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace cmtest;

const int kGrey565 = (15 << 11) + (31 << 5) + 15;

TEST(Float, PinnedPixels) {
  const Bytes white = F({1, 1, 1}), black = F({0, 0, 0}), grey = F({0.5f, 0.5f, 0.5f});
  const Bytes half_white = F({1, 1, 1, 0.5f}), clear_white = F({1, 1, 1, 0});
  run_cases({
      {"white", GX_RGB_FLOAT, white, GX_YUV888, B({255, 128, 128})},
      {"white", GX_RGB_FLOAT, white, GX_YUV161616, W({65534, 32768, 32768})},
      {"white", GX_RGB_FLOAT, white, GX_YUV101010, B({0x00, 0x08, 0xe0, 0xff})},
      {"white", GX_RGB_FLOAT, white, GX_YUVA16161616, W({65534, 32768, 32768, 0xffff})},
      {"black", GX_RGB_FLOAT, black, GX_YUV888, B({0, 128, 128})},
      {"red", GX_RGB_FLOAT, F({1, 0, 0}), GX_YUV888, B({76, 84, 255})},
      {"grey", GX_RGB_FLOAT, grey, GX_RGB888, B({127, 127, 127})},
      {"grey", GX_RGB_FLOAT, grey, GX_RGB565, W({kGrey565})},
      {"grey", GX_RGB_FLOAT, grey, GX_BGR565, W({kGrey565})},
      {"grey", GX_RGB_FLOAT, grey, GX_RGB8, B({0x5b})},
      {"grey", GX_RGB_FLOAT, grey, GX_BGR8888, B({127, 127, 127, kFill})},
      {"grey", GX_RGB_FLOAT, grey, GX_ARGB8888, B({255, 127, 127, 127})},
      {"grey", GX_RGB_FLOAT, F({0.7f, 0.7f, 0.7f}), GX_RGB8, B({0xa4})},
      {"swap", GX_RGB_FLOAT, F({1, 0.5f, 0}), GX_BGR565, W({(31 << 5) + 31})},
      {"swap", GX_RGB_FLOAT, F({0, 0.5f, 1}), GX_BGR565, W({(31 << 11) + (31 << 5)})},
      {"order", GX_RGB_FLOAT, F({1, 0.5f, 0}), GX_BGR888, B({0, 127, 255})},
      // Components beyond 0..1 clamp, except into the other float model.
      {"clamp", GX_RGB_FLOAT, F({2, -1, 0.25f}), GX_RGB888, B({255, 0, 63})},
      {"clamp", GX_RGB_FLOAT, F({2, -1, 0.25f}), GX_YUV888,
       convert_checked(GX_RGB_FLOAT, F({1, 0, 0.25f}), GX_YUV888)},
      {"no clamp", GX_RGB_FLOAT, F({2, -1, 0.25f}), GX_RGBA_FLOAT, F({2, -1, 0.25f, 1})},
      {"weighted", GX_RGBA_FLOAT, half_white, GX_RGB888, B({127, 127, 127})},
      {"weighted", GX_RGBA_FLOAT, half_white, GX_YUV888, B({127, 128, 128})},
      {"carried", GX_RGBA_FLOAT, half_white, GX_RGBA8888, B({255, 255, 255, 127})},
      {"carried", GX_RGBA_FLOAT, half_white, GX_ARGB8888, B({127, 255, 255, 255})},
      {"carried", GX_RGBA_FLOAT, half_white, GX_YUVA8888, B({255, 128, 128, 127})},
      {"carried", GX_RGBA_FLOAT, half_white, GX_YUVA16161616, W({65534, 32768, 32768, 32767})},
      {"clear", GX_RGBA_FLOAT, clear_white, GX_YUV888, B({0, 128, 128})},
      {"clear", GX_RGBA_FLOAT, clear_white, GX_RGB565, W({0})},
      {"clear", GX_RGBA_FLOAT, clear_white, GX_BGR8888, B({0, 0, 0, kFill})},
      {"clear", GX_RGBA_FLOAT, clear_white, GX_YUV444P, B({0, 128, 128})},
      {"clear", GX_RGBA_FLOAT, clear_white, GX_RGBA8888, B({255, 255, 255, 0})},
      {"clear", GX_RGBA_FLOAT, clear_white, GX_RGB_FLOAT, F({0, 0, 0})},
      // Alpha scaled to 65536 keeps full white white in the small models.
      {"opaque", GX_RGBA_FLOAT, F({1, 1, 1, 1}), GX_RGB8, B({0xff})},
      {"opaque", GX_RGBA_FLOAT, F({1, 1, 1, 1}), GX_RGB565, W({0xffff})},
      {"opaque", GX_RGBA_FLOAT, F({1, 1, 1, 1}), GX_BGR565, W({0xffff})},
      {"opaque", GX_RGBA_FLOAT, F({0.7f, 0.7f, 0.7f, 1}), GX_RGB8, B({0xad})},
      {"opaque", GX_RGBA_FLOAT, F({1, 1, 1, 1}), GX_YUV101010, B({0x00, 0x08, 0xe0, 0xff})},
      {"opaque", GX_RGBA_FLOAT, F({1, 1, 1, 1}), GX_YUV161616, W({65534, 32768, 32768})},
      // Packed 4:2:2 weighs by C(c) * C(a) * 65535, the others by 255 * a257.
      {"4:2:2", GX_RGBA_FLOAT, F({1, 1, 1, 0.5f, 1, 1, 1, 0.5f}), GX_YUV422,
       B({127, 128, 127, 128})},
  });
}

// Shared chroma of the YUV outputs: the later pixel of a pair and the lower
// row win in the planes; packed 4:2:2 keeps the even pixel's chroma.
TEST(Float, ChromaPlacement) {
  for (int size : {2, 3}) {
    Frame in(GX_RGB_FLOAT, size, size);
    for (int i = 0; i < size; i++)
      for (int j = 0; j < size; j++) {
        float px[3] = {i == size - 1 && j == size - 1 ? 1.0f : 0.0f, 0, 0};
        memcpy(in.pixel(i, j), px, 12);
      }
    Frame out(GX_YUV420P, size, size, 0);
    transfer(out, in, {0, 0, size, size}, {0, 0, size, size});
    int last_chroma = ((size - 1) / 2) * (out.rowspan() / 2) + (size - 1) / 2;
    EXPECT_EQ(out.v()[last_chroma], 255) << size << ": red pixel's chroma";
    EXPECT_EQ(out.v()[0], size == 2 ? 255 : 128);
  }
  Bytes got = convert_checked(GX_RGB_FLOAT, F({1, 0, 0, 0, 0, 1}), GX_YUV422);
  EXPECT_EQ(got[1], 84);   // U of red, the even pixel
  EXPECT_EQ(got[3], 255);  // V of red
}

// Components that are not numbers count as 0 wherever they become integers,
// and infinities clamp: every output of (NaN, +inf, -inf) equals that of
// (0, 1, 0), and a NaN alpha acts as alpha 0. The float outputs carry the
// values over as they are.
TEST(Float, NotANumberAndInfinityConvertLikeTheirClampedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int model;
    Bytes odd, plain;
  } inputs[] = {
      {GX_RGB_FLOAT, F({nan, inf, -inf, -nan, -inf, inf}), F({0, 1, 0, 0, 0, 1})},
      {GX_RGBA_FLOAT, F({nan, inf, -inf, 1, 1, 1, 1, nan}), F({0, 1, 0, 1, 1, 1, 1, 0})},
      {GX_RGBA_FLOAT, F({inf, inf, inf, inf, 0.5f, 0.5f, 0.5f, -inf}),
       F({1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0})},
  };
  for (const auto &in : inputs) {
    for (int out = 0; out < GX_MODEL_COUNT; out++) {
      if (!cmodel_pair_writes(in.model, out) || out == GX_RGB_FLOAT || out == GX_RGBA_FLOAT)
        continue;
      SCOPED_TRACE(std::to_string(in.model) + " -> " + std::to_string(out));
      EXPECT_EQ(hex(convert_checked(in.model, in.odd, out)),
                hex(convert_checked(in.model, in.plain, out)));
    }
  }
  Bytes carried = convert_checked(GX_RGB_FLOAT, F({nan, inf, -inf}), GX_RGBA_FLOAT);
  float f[4];
  memcpy(f, carried.data(), 16);
  EXPECT_TRUE(std::isnan(f[0]));
  EXPECT_EQ(f[1], inf);
  EXPECT_EQ(f[2], -inf);
  EXPECT_EQ(f[3], 1.0f);
}

}  // namespace
