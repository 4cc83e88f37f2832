// Conversions from the planar YUV models.
#include "colormodels/colormodels.h"
#include "tests/colormodels/cmodel_pixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace cmtest;

const int kPlanarInputs[] = {GX_YUV420P, GX_YUV422P, GX_YUV444P, GX_YUV9P};

// A frame of one flat colour in any planar model.
Frame flat(int model, int w, int h, int Y, int U, int V) {
  Frame f(model, w, h);
  std::vector<uint8_t> &b = f.bytes();
  std::fill(b.begin() + f.y_offset(), b.begin() + f.u_offset() - Frame::kGuard, Y);
  std::fill(b.begin() + f.u_offset(), b.begin() + f.v_offset() - Frame::kGuard, U);
  std::fill(b.begin() + f.v_offset(), b.end() - Frame::kGuard, V);
  return f;
}

// The first output pixel of a flat 4x4 input in every planar model; they all
// agree on flat colour.
Bytes from_flat(int Y, int U, int V, int out_model) {
  Bytes first;
  for (int in_model : kPlanarInputs) {
    Frame in = flat(in_model, 4, 4, Y, U, V);
    Frame out(out_model, 4, 4, 0xee);
    transfer(out, in, {0, 0, 4, 4}, {0, 0, 4, 4});
    int ps = cmodel_calculate_pixelsize(out_model);
    Bytes px(out.row(0), out.row(0) + ps);
    if (first.empty()) first = px;
    EXPECT_EQ(px, first) << "input " << in_model << " output " << out_model;
  }
  return first;
}

struct FlatCase {
  int Y, U, V, out;
  Bytes want;
};

TEST(PlanarConversions, FlatColours) {
  const FlatCase cases[] = {
      {128, 128, 128, GX_RGB8, {0xa4}},
      {128, 128, 128, GX_RGB565, words({0x8410})},
      {128, 128, 128, GX_BGR565, words({0x8410})},
      {128, 128, 128, GX_RGB888, {128, 128, 128}},
      // 16-bit outputs widen chroma by 257: neutral chroma sits 128 above
      // the 16-bit centre.
      {128, 128, 128, GX_RGB161616, words({0x8133, 0x7ff9, 0x8163})},
      {128, 128, 128, GX_YUV161616, words({0x8080, 0x8080, 0x8080})},
      {128, 128, 128, GX_YUVA16161616, words({0x8080, 0x8080, 0x8080, 0xffff})},
      {255, 128, 128, GX_RGB888, {255, 255, 255}},
      {255, 128, 128, GX_BGR888, {255, 255, 255}},
      {255, 128, 128, GX_RGB161616, words({0xffff, 0xff78, 0xffff})},
      {255, 128, 128, GX_RGB_FLOAT, floats({1.0f, 1.0f, 1.0f})},
      {255, 128, 128, GX_RGBA_FLOAT, floats({1.0f, 1.0f, 1.0f, 1.0f})},
      {0, 128, 128, GX_RGB888, {0, 0, 0}},
      {0, 128, 128, GX_RGB161616, words({0x00b3, 0x0000, 0x00e2})},
      // Red and blue clamp from negative sums.
      {0, 0, 0, GX_RGB888, {0, 135, 0}},
      {0, 0, 0, GX_ABGR8888, {255, 0, 135, 0}},
      {0, 0, 0, GX_RGB565, words({135 >> 2 << 5})},
      // Alpha outputs are opaque; BGR8888 keeps its fourth byte.
      {90, 100, 110, GX_YUVA8888, {90, 100, 110, 255}},
      {90, 100, 110, GX_YUV888, {90, 100, 110}},
      {255, 128, 128, GX_RGBA8888, {255, 255, 255, 255}},
      {255, 128, 128, GX_ARGB8888, {255, 255, 255, 255}},
      {0, 128, 128, GX_ARGB8888, {255, 0, 0, 0}},
      {0, 128, 128, GX_BGR8888, {0, 0, 0, 0xee}},
      {0, 128, 128, GX_RGBA16161616, words({0x00b3, 0, 0x00e2, 0xffff})},
  };
  for (const FlatCase &c : cases)
    EXPECT_EQ(from_flat(c.Y, c.U, c.V, c.out), c.want)
        << "Y " << c.Y << " U " << c.U << " V " << c.V << " -> " << c.out;
}

TEST(PlanarConversions, FloatOutputsAreNotClamped) {
  const cmodel_tables *t = nullptr;
  Bytes px = from_flat(0, 0, 0, GX_RGB_FLOAT);
  t = yuv_table;
  float r, g, b;
  memcpy(&r, &px[0], 4);
  memcpy(&g, &px[4], 4);
  memcpy(&b, &px[8], 4);
  EXPECT_FLOAT_EQ(r, -128 * 1.402f / 255);
  EXPECT_FLOAT_EQ(g, (-128 * -0.71414f - 128 * -0.34414f) / 255);
  EXPECT_FLOAT_EQ(b, -128 * 1.772f / 255);
  EXPECT_EQ(r, 0.0f + t->v_to_r_float[-128]);
  EXPECT_LT(r, 0.0f);
}

// Where each input model finds the chroma of luma sample (r, c): U planes
// hold their own offsets, so the converted U tells which sample was read.
TEST(PlanarConversions, ChromaGeometryOfEachInput) {
  const int w = 8, h = 8, span = 8;
  for (int model : kPlanarInputs) {
    SCOPED_TRACE(model);
    Frame in(model, w, h, 0, span);
    std::vector<uint8_t> &b = in.bytes();
    for (size_t k = in.u_offset(); k < in.v_offset() - Frame::kGuard; k++)
      b[k] = uint8_t(k - in.u_offset());
    Frame out(GX_YUV888, w, h, 0);
    transfer(out, in, {0, 0, w, h}, {0, 0, w, h});
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        int want;
        switch (model) {
          case GX_YUV420P: want = (r / 2) * (span / 2) + c / 2; break;
          case GX_YUV422P: want = r * (span / 2) + c / 2; break;
          case GX_YUV444P: want = r * span + c; break;
          default: want = (r / 4) * (span / 4) + c / 4; break;
        }
        ASSERT_EQ(out.pixel(r, c)[1], want) << r << "," << c;
      }
  }
}

// With an odd row span, copies into planar outputs halve the product
// (r * span) / 2 while packed outputs halve the span first.
TEST(PlanarConversions, OddSpanChromaRowsOfCopies) {
  const int span = 5;
  Frame in(GX_YUV422P, 4, 4, 0, span);
  std::vector<uint8_t> &b = in.bytes();
  for (size_t k = in.u_offset(); k < in.v_offset() - Frame::kGuard; k++)
    b[k] = uint8_t(k - in.u_offset());
  Frame packed(GX_YUV888, 1, 4, 0);
  transfer(packed, in, {0, 0, 1, 4}, {0, 0, 1, 4});
  EXPECT_EQ(packed.pixel(3, 0)[1], 3 * (span / 2));
  Frame planar(GX_YUV444P, 1, 4, 0, 4);
  transfer(planar, in, {0, 0, 1, 4}, {0, 0, 1, 4});
  EXPECT_EQ(planar.u()[3 * 4], (3 * span) / 2);
}

TEST(PlanarConversions, SameModelCopyReproducesTheInput) {
  for (int model : {GX_YUV420P, GX_YUV422P, GX_YUV444P}) {
    SCOPED_TRACE(model);
    Frame in(model, 8, 6, 0xee);
    in.randomize(model);
    Frame out(model, 8, 6, 0xee);
    transfer(out, in, {0, 0, 8, 6}, {0, 0, 8, 6});
    EXPECT_EQ(out.bytes(), in.bytes());
  }
}

TEST(PlanarConversions, CopyWritesNothingPastOutW) {
  Frame in(GX_YUV420P, 8, 4);
  in.randomize(7);
  Frame out(GX_YUV420P, 8, 4, 0xee);
  transfer(out, in, {0, 0, 5, 4}, {0, 0, 5, 4});
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(out.y()[i * 8 + 4], in.y()[i * 8 + 4]);
    EXPECT_EQ(out.y()[i * 8 + 5], 0xee);
  }
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(out.u()[i * 4 + 2], in.u()[i * 4 + 2]);
    EXPECT_EQ(out.u()[i * 4 + 3], 0xee);
  }
}

TEST(PlanarConversions, SharedOutputChromaIsTheLastPixels) {
  // 4:4:4 input with a different U per pixel.
  Frame in(GX_YUV444P, 3, 3, 0, 3);
  for (int k = 0; k < 9; k++) in.u()[k] = uint8_t(10 + k);
  for (int k = 0; k < 9; k++) in.v()[k] = uint8_t(50 + k);
  Frame out420(GX_YUV420P, 4, 4, 0xee);
  transfer(out420, in, {0, 0, 2, 2}, {0, 0, 2, 2});
  EXPECT_EQ(out420.u()[0], 10 + 4);  // pixel (1, 1)
  EXPECT_EQ(out420.v()[0], 50 + 4);
  // Odd edges: the last even column and row supply the sample.
  Frame odd(GX_YUV420P, 4, 4, 0xee);
  transfer(odd, in, {0, 0, 3, 3}, {0, 0, 3, 3});
  EXPECT_EQ(odd.u()[1], 10 + 1 * 3 + 2);  // (1, 2)
  EXPECT_EQ(odd.u()[2], 10 + 2 * 3 + 1);  // (2, 1)
  EXPECT_EQ(odd.u()[3], 10 + 2 * 3 + 2);  // (2, 2)
  Frame out422(GX_YUV422P, 4, 4, 0xee);
  transfer(out422, in, {0, 0, 3, 3}, {0, 0, 3, 3});
  EXPECT_EQ(out422.u()[0], 10 + 1);      // (0, 1)
  EXPECT_EQ(out422.u()[1], 10 + 2);      // (0, 2)
  EXPECT_EQ(out422.u()[2 * 2], 10 + 7);  // (2, 1)
}

TEST(PlanarConversions, PlanarOutputsStartAtTheFirstByte) {
  Frame in(GX_YUV420P, 4, 4);
  in.randomize(9);
  Frame at_origin(GX_YUV420P, 8, 8, 0xee), shifted(GX_YUV420P, 8, 8, 0xee);
  transfer(at_origin, in, {0, 0, 4, 4}, {0, 0, 4, 4});
  transfer(shifted, in, {0, 0, 4, 4}, {3, 2, 4, 4});
  EXPECT_EQ(shifted.bytes(), at_origin.bytes());
  EXPECT_EQ(shifted.y()[0], in.y()[0]);
}

TEST(PlanarConversions, DifferentRowSpansOnEachSide) {
  for (int model : kPlanarInputs) {
    for (int out_model : {GX_YUV420P, GX_YUV422P, GX_YUV444P}) {
      SCOPED_TRACE(std::to_string(model) + " -> " + std::to_string(out_model));
      Frame in(model, 8, 8, 0, 12);  // 12 bytes per luma row
      in.randomize(model * 3 + out_model);
      Frame out(out_model, 8, 8, 0xee, 16);
      transfer(out, in, {0, 0, 8, 8}, {0, 0, 8, 8});
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) ASSERT_EQ(out.y()[r * 16 + c], in.y()[r * 12 + c]);
      // Bottom-right chroma of the output comes from input pixel (7, 7).
      int cd, rd, icd, ird;
      chroma_divisors(out_model, cd, rd);
      chroma_divisors(model, icd, ird);
      int got = out.u()[(7 / rd) * (16 / cd) + 7 / cd];
      int want = in.u()[((7 / ird) * 12) / icd + 7 / icd];
      EXPECT_EQ(got, want);
    }
  }
}

TEST(PlanarConversions, OddWidthIntoPacked422StaysInsideTheRectangle) {
  Frame in(GX_YUV444P, 4, 1);
  for (int c = 0; c < 4; c++) {
    in.y()[c] = uint8_t(100 + c);
    in.u()[c] = uint8_t(20 + c);
    in.v()[c] = uint8_t(60 + c);
  }
  Frame out(GX_YUV422, 4, 1, 0xee);
  transfer(out, in, {0, 0, 3, 1}, {0, 0, 3, 1});
  const unsigned char *o = out.row(0);
  EXPECT_EQ(Bytes(o, o + 8), (Bytes{100, 20, 101, 60, 102, 22, 0xee, 0xee}));
}

TEST(PlanarConversions, ScaledPicksNearestSamples) {
  // 8x8 4:2:0 with luma = column + 10 * row, shrunk to 4x2 from column 1.
  Frame in(GX_YUV420P, 8, 8);
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) in.y()[r * 8 + c] = uint8_t(c + 10 * r);
  Frame out(GX_YUV888, 4, 2, 0);
  transfer(out, in, {1, 0, 6, 8}, {0, 0, 4, 2});
  const int cols[4] = {1, 2, 4, 5};  // 1 + trunc(j * 1.5)
  const int rows[2] = {0, 4};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(out.pixel(i, j)[0], cols[j] + 10 * rows[i]);
}

// A 4:2:0 frame of odd width or height into the frame layout of the same
// size, whose chroma planes hold a quarter of the luma plane's bytes each
// and nothing after them: the picture arrives (luma whole, every chroma row
// that fits) and nothing is written past the planes. The source's chroma
// rows are rounded up, as a decoder gives them.
TEST(PlanarConversions, OddSizes420StayInsideTheFrame) {
  struct Size {
    int w, h;
  } sizes[] = {{32, 25}, {27, 30}, {27, 25}, {1, 1}, {3, 1}};
  for (const Size &z : sizes) {
    SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
    const int w = z.w, h = z.h, cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Source rows of an even span, so its chroma rows (half that span) are
    // whole.
    const int in_span = 2 * cw;
    std::vector<uint8_t> sy((size_t)in_span * h), su((size_t)cw * ch), sv((size_t)cw * ch);
    for (size_t k = 0; k < sy.size(); k++) sy[k] = (uint8_t)(k * 7 + 3);
    for (size_t k = 0; k < su.size(); k++)
      su[k] = (uint8_t)(k * 5 + 1), sv[k] = (uint8_t)(k * 3 + 2);
    std::vector<uint8_t *> in_rows(h);
    for (int r = 0; r < h; r++) in_rows[r] = &sy[(size_t)r * in_span];
    const long area = (long)w * h;
    // Exactly the planes: the address checker sees any byte past them.
    std::vector<uint8_t> out((size_t)(area + 2 * (area / 4)));
    std::vector<uint8_t *> out_rows(h);
    for (int r = 0; r < h; r++) out_rows[r] = &out[(size_t)r * w];
    uint8_t *ou = out.data() + area, *ov = ou + area / 4;
    cmodel_transfer(out_rows.data(), in_rows.data(), out.data(), ou, ov, sy.data(), su.data(),
                    sv.data(), 0, 0, w, h, 0, 0, w, h, GX_YUV420P, GX_YUV420P, 0, in_span, w);
    for (int r = 0; r < h; r++)
      EXPECT_TRUE(std::equal(in_rows[r], in_rows[r] + w, out_rows[r])) << "luma row " << r;
    // Chroma row r starts at r * w / 2; of the rows that fit, each keeps
    // its samples but, with an odd width, the last, which the next row's
    // first overlays.
    for (int r = 0; r < ch; r++) {
      long base = ((long)r * w) / 2;
      if (base + cw > area / 4) break;
      for (int k = 0; k < cw - (w & 1 && r + 1 < ch); k++) {
        EXPECT_EQ(ou[base + k], su[(size_t)r * cw + k]) << "row " << r << " sample " << k;
        EXPECT_EQ(ov[base + k], sv[(size_t)r * cw + k]) << "row " << r << " sample " << k;
      }
    }
  }
}

}  // namespace
