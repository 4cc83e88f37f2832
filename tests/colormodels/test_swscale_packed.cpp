// The packed YUV, 16-bit RGB, 4:2:2 and float inputs beside libswscale, on
// images of flat 8x8 blocks. Models that libswscale has no format for are
// repacked, without loss, into a planar format of the same depth (YUV888 as
// yuv444p, YUV161616 as yuv444p16le, YUV101010 as yuv444p10le, RGB_FLOAT as
// gbrpf32le ...), on the input side before libswscale converts and on the
// output side before the two results are compared.
#include "colormodels/cmodel_private.h"
#include "tests/colormodels/cmodel_frame.h"
#include "tests/colormodels/swscale_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace cmtest;

const int kW = 32, kH = 16, kBlock = 8;

// Primaries, white, black, grey and two mixed colours, as RGB and as YUV.
const int kRgb[8][3] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},     {255, 255, 255},
                        {0, 0, 0},   {128, 128, 128}, {200, 150, 100}, {30, 90, 220}};
const int kYuv[8][3] = {{76, 84, 255}, {150, 44, 21},   {29, 255, 107},  {255, 128, 128},
                        {0, 128, 128}, {128, 128, 128}, {160, 100, 160}, {90, 200, 90}};

int block_of(int r, int c) { return (r / kBlock) * (kW / kBlock) + c / kBlock; }

// How a model stores its components and which libswscale format holds the
// same samples. RAW: the format has our very layout, rows and planes are
// copied. Otherwise comp[k] places component k (R, G, B, A or Y, U, V, A) in
// our pixel: a byte offset for U8, U16 and F32, a field number for TEN.
enum Kind { RAW, U8, U16, F32, TEN };
struct Layout {
  int model;
  const char *format;
  Kind kind;
  bool yuv;
  int comp[4];
};

const Layout kLayouts[] = {
    {GX_RGB565, "rgb565le", RAW, false, {}},
    {GX_BGR565, "bgr565le", RAW, false, {}},
    {GX_BGR888, "bgr24", RAW, false, {}},
    {GX_BGR8888, "bgr0", RAW, false, {}},
    {GX_RGB888, "rgb24", RAW, false, {}},
    {GX_RGBA8888, "rgba", RAW, false, {}},
    {GX_ARGB8888, "argb", RAW, false, {}},
    {GX_RGB161616, "rgb48le", RAW, false, {0, 2, 4, -1}},
    {GX_RGBA16161616, "rgba64le", RAW, false, {0, 2, 4, 6}},
    {GX_YUV420P, "yuv420p", RAW, true, {}},
    {GX_YUV422P, "yuv422p", RAW, true, {}},
    {GX_YUV444P, "yuv444p", RAW, true, {}},
    {GX_YUV422, "yuyv422", RAW, true, {}},
    {GX_YUV888, "yuv444p", U8, true, {0, 1, 2, -1}},
    {GX_YUVA8888, "yuva444p", U8, true, {0, 1, 2, 3}},
    {GX_VYU888, "yuv444p", U8, true, {1, 2, 0, -1}},
    {GX_UYVA8888, "yuva444p", U8, true, {1, 0, 2, 3}},
    {GX_YUV161616, "yuv444p16le", U16, true, {0, 2, 4, -1}},
    {GX_YUVA16161616, "yuva444p16le", U16, true, {0, 2, 4, 6}},
    {GX_YUV101010, "yuv444p10le", TEN, true, {0, 1, 2, -1}},
    {GX_RGB_FLOAT, "gbrpf32le", F32, false, {0, 4, 8, -1}},
    {GX_RGBA_FLOAT, "gbrapf32le", F32, false, {0, 4, 8, 12}},
};

const Layout *layout_of(int model) {
  for (const Layout &l : kLayouts)
    if (l.model == model) return &l;
  return nullptr;
}

// Component k of our pixel P as an integer sample (float: its bits).
uint32_t get_sample(const Layout &l, const unsigned char *p, int k) {
  int at = l.comp[k];
  switch (l.kind) {
    case U8: return p[at];
    case U16: {
      uint16_t w;
      memcpy(&w, p + at, 2);
      return w;
    }
    case F32: {
      uint32_t bits;
      memcpy(&bits, p + at, 4);
      return bits;
    }
    case TEN: {
      uint32_t w = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
      return (w >> (22 - 10 * at)) & 0x3ff;
    }
    default: return 0;
  }
}

// Our frame F, repacked into a picture of the layout's format.
SwsPicture to_picture(Frame &f, const Layout &l) {
  SwsPicture p;
  EXPECT_TRUE(sws_picture_alloc(p, l.format, f.w(), f.h())) << l.format;
  if (l.kind == RAW && f.planar()) {
    int cd, rd;
    chroma_divisors(f.model(), cd, rd);
    for (int r = 0; r < f.h(); r++)
      memcpy(&p.planes[0][r * p.linesize[0]], f.y() + r * f.rowspan(), f.w());
    for (int r = 0; r < (f.h() + rd - 1) / rd; r++) {
      int n = (f.w() + cd - 1) / cd;
      memcpy(&p.planes[1][r * p.linesize[1]], f.u() + r * f.chroma_span(), n);
      memcpy(&p.planes[2][r * p.linesize[2]], f.v() + r * f.chroma_span(), n);
    }
  } else if (l.kind == RAW) {
    for (int r = 0; r < f.h(); r++)
      memcpy(&p.planes[0][r * p.linesize[0]], f.row(r), packed_row_bytes(f.model(), f.w()));
  } else {
    for (int k = 0; k < 4; k++) {
      if (l.comp[k] < 0) continue;
      int size, plane = sws_plane_of(l.format, k, size);
      for (int r = 0; r < f.h(); r++)
        for (int c = 0; c < f.w(); c++) {
          uint32_t v = get_sample(l, f.pixel(r, c), k);
          memcpy(&p.planes[plane][r * p.linesize[plane] + c * size], &v, size);
        }
    }
  }
  return p;
}

// The block image in an input model: 8-bit colours widened to the model's
// depth (16-bit luma and RGB by 257, 16-bit chroma by 256 so that 128 stays
// neutral, 10-bit by 4, floats divided by 255), alpha opaque.
void put_block_image(Frame &f, const Layout &l) {
  for (int r = 0; r < kH; r++)
    for (int c = 0; c < kW; c++) {
      const int *col = l.yuv ? kYuv[block_of(r, c)] : kRgb[block_of(r, c)];
      unsigned char *p = f.model() == GX_YUV422 ? f.row(r) + 2 * c : f.pixel(r, c);
      if (f.model() == GX_YUV422) {
        // Y then U for the even pixel, Y then V for the odd one; a pair lies
        // inside one block.
        p[0] = uint8_t(col[0]);
        p[1] = uint8_t((c & 1) ? col[2] : col[1]);
        continue;
      }
      for (int k = 0; k < 4; k++) {
        if (l.comp[k] < 0) continue;
        int v8 = k < 3 ? col[k] : 255;
        switch (l.kind) {
          case U8: p[l.comp[k]] = uint8_t(v8); break;
          case RAW:
          case U16: {
            uint16_t w = uint16_t(l.yuv && (k == 1 || k == 2) ? v8 << 8 : v8 * 257);
            memcpy(p + l.comp[k], &w, 2);
            break;
          }
          case F32: {
            float x = v8 / 255.0f;
            memcpy(p + l.comp[k], &x, 4);
            break;
          }
          case TEN: {
            uint32_t w = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
            w |= uint32_t(v8 << 2) << (22 - 10 * l.comp[k]);
            p[0] = uint8_t(w), p[1] = uint8_t(w >> 8), p[2] = uint8_t(w >> 16),
            p[3] = uint8_t(w >> 24);
            break;
          }
        }
      }
    }
}

// How far our samples may lie from libswscale's, in 8-bit units (565 fields
// in their own units). Where the two differ by more than one, the values are
// the ones our formulas fix, for the reasons given.
const int kYuvOut = -2;
struct Tolerance {
  int in_model, out_model;  // -1: any; kYuvOut: any YUV output
  double units;
  const char *why;
};
const Tolerance kTolerances[] = {
    // 8-bit chroma widened by 257 lands 128 above the 16-bit centre: up to 1.8
    // units after the coefficient, and luma times 65793 adds up to 1 more.
    {GX_YUV888, GX_RGB161616, 2.5, "chroma x 257"},
    {GX_YUV888, GX_RGBA16161616, 2.5, "chroma x 257"},
    {GX_YUVA8888, GX_RGB161616, 2.5, "chroma x 257"},
    {GX_YUVA8888, GX_RGBA16161616, 2.5, "chroma x 257"},
    {GX_VYU888, GX_RGB161616, 2.5, "chroma x 257"},
    {GX_VYU888, GX_RGBA16161616, 2.5, "chroma x 257"},
    {GX_UYVA8888, GX_RGB161616, 2.5, "chroma x 257"},
    {GX_UYVA8888, GX_RGBA16161616, 2.5, "chroma x 257"},
    {GX_YUV422, GX_RGB161616, 2.5, "chroma x 257"},
    {GX_YUV422, GX_RGBA16161616, 2.5, "chroma x 257"},
    // libswscale's 16-bit RGB input lands up to 1.3 above the exact luma (151
    // for pure green, where 0.587 x 255 = 149.7); our table sums truncate.
    {GX_RGB161616, kYuvOut, 2.0, "16-bit input rounding"},
    {GX_RGBA16161616, kYuvOut, 2.0, "16-bit input rounding"},
    // The 565 outputs: libswscale dithers them by up to one field step even
    // without a dither mode; ours truncate, the float input scales by 31 and
    // 63 rather than shifting, and the alpha product forms keep the top bits
    // of c x 255, one step below c x 256.
    {GX_YUVA8888, GX_RGB565, 2.0, "565 dither, alpha product"},
    {GX_YUVA8888, GX_BGR565, 2.0, "565 dither, alpha product"},
    {GX_YUVA16161616, GX_RGB565, 2.0, "565 dither, alpha product"},
    {GX_YUVA16161616, GX_BGR565, 2.0, "565 dither, alpha product"},
    {GX_RGB_FLOAT, GX_RGB565, 2.0, "565 dither, float scaled by 31"},
    {GX_RGB_FLOAT, GX_BGR565, 2.0, "565 dither, float scaled by 31"},
    // (Y x A + 510) >> 6 runs from 7 to 1023: up to 7 ten-bit steps above Y x 4.
    {GX_YUVA8888, GX_YUV101010, 2.0, "10-bit rounding term"},
    // The weighted words are Y x A, 255/257 of the full scale: 2 short at white.
    {GX_UYVA8888, GX_YUV161616, 2.0, "words Y x A"},
};

Tolerance tolerance(int in_model, int out_model) {
  Tolerance t = {in_model, out_model, 1.0, "plain rounding"};
  for (const Tolerance &k : kTolerances)
    if ((k.in_model == -1 || k.in_model == in_model) &&
        (k.out_model == -1 || k.out_model == out_model ||
         (k.out_model == kYuvOut && cmodel_is_yuv(out_model))) &&
        k.units > t.units)
      t = k;
  return t;
}

// Our float outputs are not clamped (a saturated colour may come out a
// little below 0 or above 1); libswscale clips its float output.
double clipped(int out_model, double v) {
  if (out_model != GX_RGB_FLOAT && out_model != GX_RGBA_FLOAT) return v;
  return std::min(255.0, std::max(0.0, v));
}

const int kInputs[] = {GX_RGB161616, GX_RGBA16161616, GX_YUV888,    GX_YUVA8888,
                       GX_YUV161616, GX_YUVA16161616, GX_YUV422,    GX_YUV101010,
                       GX_VYU888,    GX_UYVA8888,     GX_RGB_FLOAT, GX_RGBA_FLOAT};

TEST(SwscalePacked, FlatBlocksMatchWithinOne) {
  const struct {
    const char *name;
    int w, h;
  } sizes[] = {{"same size", kW, kH}, {"half size", kW / 2, kH / 2}};
  int compared = 0;
  for (int in_model : kInputs) {
    const Layout &il = *layout_of(in_model);
    Frame in(in_model, kW, kH, 0);
    put_block_image(in, il);
    SwsPicture src = to_picture(in, il);
    for (int out_model = 0; out_model < GX_MODEL_COUNT; out_model++) {
      const Layout *ol = layout_of(out_model);
      if (!cmodel_pair_writes(in_model, out_model) || !ol) continue;
      for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model) + ", " +
                     size.name);
        Frame ours(out_model, size.w, size.h, 0);
        transfer(ours, in, {0, 0, kW, kH}, {0, 0, size.w, size.h});
        SwsPicture mine = to_picture(ours, *ol), theirs;
        ASSERT_TRUE(sws_picture_alloc(theirs, ol->format, size.w, size.h));
        ASSERT_TRUE(sws_convert_picture(theirs, src)) << "libswscale refused the pair";
        Tolerance tol = tolerance(in_model, out_model);
        int bad = 0;
        for (int r = 0; r < size.h && bad < 3; r++)
          for (int c = 0; c < size.w && bad < 3; c++) {
            double a[4], b[4];
            int n = sws_read_components(mine, c, r, a);
            ASSERT_EQ(n, sws_read_components(theirs, c, r, b));
            for (int k = 0; k < n; k++)
              if (!(std::fabs(clipped(out_model, a[k]) - b[k]) <= tol.units) && bad++ < 3)
                ADD_FAILURE() << "pixel " << c << "," << r << " component " << k << ": ours "
                              << a[k] << ", libswscale " << b[k] << " (allowed " << tol.units
                              << ": " << tol.why << ")";
          }
        compared++;
      }
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
