// Conversions from the 8-bit packed RGB models.
#include "colormodels/cmodel_private.h"
#include "colormodels/colormodels.h"
#include "tests/colormodels/cmodel_cpu.h"
#include "tests/colormodels/cmodel_pixel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace cmtest;

struct PixelCase {
  int in;
  Bytes src;
  int out;
  int bg;
  Bytes want;
};

void run_cases(const std::vector<PixelCase> &cases) {
  for (const PixelCase &c : cases) {
    std::string what = std::to_string(c.in) + " -> " + std::to_string(c.out) + " bg " +
                       std::to_string(c.bg) + " src";
    for (uint8_t b : c.src) what += " " + std::to_string(b);
    EXPECT_EQ(convert_pixel(c.in, c.src, c.out, c.bg), c.want) << what;
  }
}

const int kNoBg = 0;

TEST(Rgb8Conversions, ByteMoves) {
  const Bytes rgb = {10, 20, 30}, bgr = {30, 20, 10}, bgrx = {30, 20, 10, 99};
  const Bytes rgba = {10, 20, 30, 40};
  run_cases({
      {GX_BGR888, bgr, GX_RGB888, kNoBg, rgb},
      {GX_BGR8888, bgrx, GX_BGR8888, kNoBg, {30, 20, 10, 0xee}},
      {GX_BGR8888, bgrx, GX_RGB888, kNoBg, rgb},
      {GX_RGB888, rgb, GX_BGR888, kNoBg, bgr},
      {GX_RGB888, rgb, GX_BGR8888, kNoBg, {30, 20, 10, 0xee}},
      {GX_RGB888, rgb, GX_RGB888, kNoBg, rgb},
      {GX_RGB888, rgb, GX_RGBA8888, kNoBg, {10, 20, 30, 255}},
      {GX_RGB888, rgb, GX_ARGB8888, kNoBg, {255, 10, 20, 30}},
      {GX_RGB888, rgb, GX_ABGR8888, kNoBg, {255, 30, 20, 10}},
      {GX_RGBA8888, rgba, GX_RGBA8888, 0x123456, rgba},
      {GX_RGBA8888, rgba, GX_ARGB8888, kNoBg, {40, 10, 20, 30}},
  });
}

TEST(Rgb8Conversions, SmallRgbModels) {
  run_cases({
      {GX_RGB888, {128, 128, 128}, GX_RGB8, kNoBg, {0xa4}},
      {GX_RGB888, {128, 128, 128}, GX_RGB565, kNoBg, words({0x8410})},
      {GX_RGB888, {255, 0, 0}, GX_RGB565, kNoBg, words({0xf800})},
      {GX_RGB888, {0, 0, 255}, GX_RGB8, kNoBg, {0x07}},
      // BGR565 packs blue, green and red as they are, like every other
      // input; reversing their bits turned mid grey into black.
      {GX_RGB888, {128, 128, 128}, GX_BGR565, kNoBg, words({0x8410})},
      {GX_RGB888, {255, 0, 0}, GX_BGR565, kNoBg, words({0x001f})},
      {GX_RGB888, {0, 0, 255}, GX_BGR565, kNoBg, words({0xf800})},
      {GX_RGB888, {0, 255, 0}, GX_BGR565, kNoBg, words({0x07e0})},
      {GX_RGB888, {255, 255, 255}, GX_BGR565, kNoBg, words({0xffff})},
      {GX_RGB888, {1, 0, 0}, GX_BGR565, kNoBg, words({0x0000})},
  });
}

TEST(Rgb8Conversions, RgbaOntoBackgroundOrWeighted) {
  const Bytes grey = {128, 128, 128, 255};
  run_cases({
      // RGB8 without a background keeps the top bits of the 16-bit products,
      // about 255 times the channel, so opaque 128 loses its top bit.
      {GX_RGBA8888, grey, GX_RGB8, 0, {0x5b}},
      {GX_RGBA8888, grey, GX_RGB8, 0x000001, {0xa4}},
      {GX_RGBA8888, grey, GX_RGB565, 0, words({0x8410})},
      {GX_RGBA8888, grey, GX_BGR565, 0, words({0x8410})},
      {GX_RGBA8888, {200, 100, 50, 0}, GX_RGB888, 0x123456, {18, 52, 86}},
      {GX_RGBA8888, {200, 100, 50, 0}, GX_RGB888, 0, {0, 0, 0}},
      {GX_RGBA8888, {200, 100, 50, 0}, GX_RGB888, -1, {0, 0, 0}},
      {GX_RGBA8888, {255, 255, 255, 128}, GX_RGB888, 0, {128, 128, 128}},
      {GX_RGBA8888, {255, 255, 255, 128}, GX_RGB888, 0xffffff, {255, 255, 255}},
      {GX_RGBA8888, {255, 255, 255, 128}, GX_BGR888, 0x0000ff, {255, 128, 128}},
      {GX_RGBA8888, {0, 0, 0, 0}, GX_BGR8888, 0x102030, {0x30, 0x20, 0x10, 0xee}},
      {GX_RGBA8888, {255, 0, 0, 255}, GX_BGR8888, 0, {0, 0, 255, 0xee}},
      // Blended 565 words: red 0xff over nothing, onto blue.
      {GX_RGBA8888, {255, 0, 0, 0}, GX_RGB565, 0x0000ff, words({0x001f})},
      {GX_RGBA8888, {255, 0, 0, 0}, GX_BGR565, 0x0000ff, words({0xf800})},
      // Weighted: the low field is the top five bits of the weighted channel.
      {GX_RGBA8888, {255, 255, 255, 128}, GX_RGB565, 0, words({0x8410})},
      {GX_RGBA8888, {255, 0, 0, 128}, GX_BGR565, 0, words({0x0010})},
      {GX_RGBA8888, {0, 0, 255, 128}, GX_BGR565, 0, words({0x8000})},
  });
}

TEST(Rgb8Conversions, ToYuv) {
  const Bytes clear_white = {255, 255, 255, 0};
  run_cases({
      {GX_RGB888, {255, 255, 255}, GX_YUV888, kNoBg, {254, 128, 128}},
      {GX_RGB888, {0, 0, 0}, GX_YUV888, kNoBg, {0, 128, 128}},
      {GX_RGB888, {128, 128, 128}, GX_YUV888, kNoBg, {127, 128, 128}},
      {GX_RGB888, {255, 0, 0}, GX_YUV888, kNoBg, {76, 84, 255}},
      {GX_RGB888, {255, 0, 0}, GX_YUVA8888, kNoBg, {76, 84, 255, 255}},
      {GX_RGB888, {255, 255, 255}, GX_YUV101010, kNoBg, {0x00, 0x08, 0xe0, 0xfe}},
      {GX_RGB888, {255, 255, 255}, GX_YUV161616, kNoBg, words({65534, 32768, 32768})},
      {GX_RGB888, {255, 255, 255}, GX_YUVA16161616, kNoBg, words({65534, 32768, 32768, 0xffff})},
      {GX_RGBA8888, {0, 0, 0, 0}, GX_YUV101010, kNoBg, {0x00, 0x08, 0xe0, 0x01}},
      {GX_RGBA8888, {200, 10, 90, 0}, GX_YUV101010, kNoBg, {0x00, 0x08, 0xe0, 0x01}},
      {GX_RGBA8888, {255, 255, 255, 255}, GX_YUV101010, kNoBg, {0x00, 0x08, 0xe0, 0xff}},
      // Alpha is dropped into YUV888, kept in YUVA8888, weighted elsewhere.
      {GX_RGBA8888, clear_white, GX_YUV888, 0xffffff, {254, 128, 128}},
      {GX_RGBA8888, clear_white, GX_YUVA8888, kNoBg, {254, 128, 128, 0}},
      {GX_RGBA8888, clear_white, GX_YUV420P, 0xffffff, {0, 128, 128}},
      {GX_RGBA8888, clear_white, GX_YUV422P, kNoBg, {0, 128, 128}},
      {GX_RGBA8888, clear_white, GX_YUV444P, kNoBg, {0, 128, 128}},
      {GX_RGBA8888, clear_white, GX_YUV422, kNoBg, {0, 128}},
      {GX_RGBA8888, clear_white, GX_YUV161616, kNoBg, words({0, 32768, 32768})},
      {GX_RGBA8888, clear_white, GX_YUVA16161616, kNoBg, words({65534, 32768, 32768, 0})},
      {GX_RGB888, {255, 0, 0}, GX_YUV444P, kNoBg, {76, 84, 255}},
  });
}

TEST(Rgb8Conversions, DeepAndFloatOutputs) {
  run_cases({
      {GX_RGBA8888, {255, 0, 0, 128}, GX_RGB161616, kNoBg, words({32896, 0, 0})},
      {GX_RGBA8888, {255, 0, 0, 128}, GX_RGBA16161616, kNoBg, words({65535, 0, 0, 32896})},
      {GX_RGB888, {255, 1, 0}, GX_RGB161616, kNoBg, words({65535, 257, 0})},
      {GX_RGB888, {255, 1, 0}, GX_RGBA16161616, kNoBg, words({65535, 257, 0, 65535})},
      {GX_RGB888, {255, 51, 0}, GX_RGB_FLOAT, kNoBg, floats({1.0f, 0.2f, 0.0f})},
      {GX_RGB888, {255, 51, 0}, GX_RGBA_FLOAT, kNoBg, floats({1.0f, 0.2f, 0.0f, 1.0f})},
      {GX_RGBA8888,
       {255, 51, 0, 51},
       GX_RGB_FLOAT,
       kNoBg,
       floats({0.2f, float(51.0 * 51 / 65025), 0.0f})},
      {GX_RGBA8888, {255, 51, 0, 51}, GX_RGBA_FLOAT, kNoBg, floats({1.0f, 0.2f, 0.0f, 0.2f})},
  });
}

TEST(Rgb8Conversions, AlphaFirstInputs) {
  run_cases({
      {GX_ARGB8888, {128, 255, 0, 0}, GX_RGB888, kNoBg, {128, 0, 0}},
      {GX_ARGB8888, {128, 255, 0, 0}, GX_BGR8888, kNoBg, {0, 0, 128, 0xee}},
      {GX_ARGB8888, {7, 1, 2, 3}, GX_RGBA8888, kNoBg, {1, 2, 3, 7}},
      {GX_ARGB8888, {7, 1, 2, 3}, GX_ARGB8888, kNoBg, {7, 1, 2, 3}},
      {GX_ARGB8888, {7, 1, 2, 3}, GX_ABGR8888, kNoBg, {7, 3, 2, 1}},
      {GX_ABGR8888, {255, 10, 20, 30}, GX_RGB888, kNoBg, {30, 20, 10}},
      {GX_ABGR8888, {255, 10, 20, 30}, GX_ARGB8888, kNoBg, {255, 30, 20, 10}},
      {GX_ABGR8888, {255, 10, 20, 30}, GX_ABGR8888, kNoBg, {255, 10, 20, 30}},
      {GX_ABGR8888, {255, 10, 20, 30}, GX_RGBA8888, 0x123456, {30, 20, 10, 255}},
      {GX_ABGR8888, {51, 10, 20, 255}, GX_BGR8888, 0x123456, {2, 4, 51, 0xee}},
  });
}

TEST(Rgb8Conversions, TransparencyMask) {
  // Ten pixels: alpha 126 marks a pixel transparent, 127 does not.
  Bytes row;
  const int alpha[10] = {0, 127, 126, 255, 200, 127, 126, 126, 126, 127};
  for (int a : alpha) row.insert(row.end(), {9, 9, 9, uint8_t(a)});
  // Filled with 0xff first: the touched bytes are cleared before the bits go in.
  Bytes mask = convert_row(GX_RGBA8888, row, GX_TRANSPARENCY, 0, 0xff);
  ASSERT_EQ(mask.size(), 2u);
  EXPECT_EQ(mask[0], 0b11000101);
  EXPECT_EQ(mask[1], 0b00000001);
}

TEST(Rgb8Conversions, ChromaOfSharedSamplesComesFromTheLastWriter) {
  // Four pixels of distinct chroma; U of each is easy to tell apart.
  const Bytes px[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  Bytes row;
  for (const Bytes &p : px) row.insert(row.end(), p.begin(), p.end());
  auto u_of = [](const Bytes &p) { return convert_pixel(GX_RGB888, p, GX_YUV888)[1]; };
  auto v_of = [](const Bytes &p) { return convert_pixel(GX_RGB888, p, GX_YUV888)[2]; };

  Bytes p422 = convert_row(GX_RGB888, row, GX_YUV422P);  // 4 Y, 2 U, 2 V
  EXPECT_EQ(p422[4], u_of(px[1]));
  EXPECT_EQ(p422[5], u_of(px[3]));
  EXPECT_EQ(p422[7], v_of(px[3]));
  Bytes packed = convert_row(GX_RGB888, row, GX_YUV422);  // Y0 U Y1 V Y2 U Y3 V
  EXPECT_EQ(packed[1], u_of(px[0]));
  EXPECT_EQ(packed[3], v_of(px[0]));
  EXPECT_EQ(packed[5], u_of(px[2]));
  EXPECT_EQ(packed[7], v_of(px[2]));

  // A 2x2 block into 4:2:0 carries the chroma of its bottom-right pixel.
  Frame in(GX_RGB888, 2, 2);
  for (int k = 0; k < 4; k++) memcpy(in.pixel(k / 2, k % 2), px[k].data(), 3);
  Frame out(GX_YUV420P, 2, 2, 0xee);
  transfer(out, in, {0, 0, 2, 2}, {0, 0, 2, 2});
  EXPECT_EQ(out.u()[0], u_of(px[3]));
  EXPECT_EQ(out.v()[0], v_of(px[3]));
}

TEST(Rgb8Conversions, OddWidthIntoPacked422StaysInsideTheRectangle) {
  Bytes row = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  Frame in(GX_RGB888, 3, 1);
  memcpy(in.row(0), row.data(), row.size());
  Frame out(GX_YUV422, 4, 1, 0xee);  // the row has room for a fourth pixel
  transfer(out, in, {0, 0, 3, 1}, {0, 0, 3, 1});
  const unsigned char *o = out.row(0);
  Bytes third = convert_pixel(GX_RGB888, {0, 0, 255}, GX_YUV888);
  EXPECT_EQ(o[4], third[0]);  // Y of pixel 2
  EXPECT_EQ(o[5], third[1]);  // its U
  EXPECT_EQ(o[6], 0xee);      // past the rectangle: untouched
  EXPECT_EQ(o[7], 0xee);
}

TEST(Rgb8Conversions, PlanarOutputsApplyOutXButNotOutY) {
  Frame in(GX_RGB888, 4, 2);
  in.randomize(3);
  for (int model : {GX_YUV420P, GX_YUV422P, GX_YUV444P}) {
    SCOPED_TRACE(model);
    Frame a(model, 8, 2, 0xee), b(model, 8, 2, 0xee);
    transfer(a, in, {0, 0, 4, 2}, {3, 0, 4, 2});
    transfer(b, in, {0, 0, 4, 2}, {3, 1, 4, 2});
    EXPECT_EQ(a.bytes(), b.bytes());  // out_y plays no part
    EXPECT_EQ(a.y()[2], 0xee);
    EXPECT_NE(a.y()[3], 0xee);
    int first_chroma = model == GX_YUV444P ? 3 : 1;
    EXPECT_EQ(a.u()[first_chroma - 1], 0xee);
    EXPECT_NE(a.u()[first_chroma], 0xee);
  }
}

TEST(Rgb8Conversions, Bgr8888OutputsKeepTheFourthByte) {
  const struct {
    int in;
    int bg;
  } cases[] = {{GX_RGB888, 0},  {GX_RGBA8888, 0}, {GX_RGBA8888, 0x808080},
               {GX_BGR8888, 0}, {GX_ARGB8888, 0}, {GX_ABGR8888, 0},
               {GX_YUV420P, 0}, {GX_YUV444P, 0},  {GX_YUV9P, 0}};
  for (const auto &c : cases) {
    Frame in(c.in, 5, 3);
    in.randomize(11);
    Frame out(GX_BGR8888, 5, 3, 0x3c);
    transfer(out, in, {0, 0, 5, 3}, {0, 0, 5, 3}, c.bg);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 5; j++) EXPECT_EQ(out.pixel(i, j)[3], 0x3c) << c.in;
  }
}

// The only opaque colours whose luma sum lies exactly on a step of the
// truncated tables: entries 125 and 250 sit one below the decimal product,
// and for these colours that decides the luma byte. A faster form that
// rounds those entries the other way differs from the tables only here.
TEST(Rgb8Conversions, LumaOnTableStepsInPlanarOutputs) {
  const uint8_t colours[4][3] = {{0, 250, 125}, {125, 125, 125}, {250, 0, 125}, {250, 250, 250}};
  const int w = 24;
  Frame in(GX_RGBA8888, w, 2);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < w; j++) {
      unsigned char *p = in.pixel(i, j);
      memcpy(p, colours[(i + j) % 4], 3);
      p[3] = 255;
    }
  for (int fast : {0, 1}) {
    // The plain loops are checked; the fast form needs its instructions.
    if (fast) {
      CMTEST_SKIP_WITHOUT(cmodel::cpu_has_avx2(), "AVX2");
    }
    cmodel_fast_paths = fast;
    Frame packed(GX_YUV888, w, 2), planar(GX_YUV420P, w, 2);
    transfer(packed, in, {0, 0, w, 2}, {0, 0, w, 2});
    transfer(planar, in, {0, 0, w, 2}, {0, 0, w, 2});
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < w; j++)
        ASSERT_EQ(planar.y()[i * planar.rowspan() + j], packed.pixel(i, j)[0])
            << "fast " << fast << " pixel " << i << "," << j;
  }
  cmodel_fast_paths = 1;
  // (125, 125, 125): 2449407 + 4808703 + 933888 = 8191998, just below 125 << 16.
  EXPECT_EQ(convert_pixel(GX_RGB888, {125, 125, 125}, GX_YUV888)[0], 124);
}

}  // namespace
