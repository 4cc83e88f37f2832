// Our conversions beside libswscale's for every pair both have, on images of
// flat 8x8 blocks (aligned to every chroma grid, so that how chroma is
// subsampled or picked makes no difference).
#include "colormodels/cmodel_private.h"
#include "tests/colormodels/cmodel_frame.h"
#include "tests/colormodels/swscale_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>

namespace {

using namespace cmtest;

const int kW = 32, kH = 16, kBlock = 8;

// Block colours: primaries, white, black, grey and two mixed colours. Alpha
// is opaque: libswscale drops alpha where our converters weight by it.
const uint8_t kRgb[8][3] = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},     {255, 255, 255},
                            {0, 0, 0},   {128, 128, 128}, {200, 150, 100}, {30, 90, 220}};
const uint8_t kYuv[8][3] = {{76, 84, 255}, {150, 44, 21},   {29, 255, 107},  {255, 128, 128},
                            {0, 128, 128}, {128, 128, 128}, {160, 100, 160}, {90, 200, 90}};

int block_of(int r, int c) { return (r / kBlock) * (kW / kBlock) + c / kBlock; }

void put_rgb(int model, unsigned char *p, const uint8_t *c) {
  const uint8_t r = c[0], g = c[1], b = c[2];
  switch (model) {
    case GX_BGR888: p[0] = b, p[1] = g, p[2] = r; break;
    case GX_BGR8888: p[0] = b, p[1] = g, p[2] = r, p[3] = 0; break;
    case GX_RGB888: p[0] = r, p[1] = g, p[2] = b; break;
    case GX_RGBA8888: p[0] = r, p[1] = g, p[2] = b, p[3] = 255; break;
    case GX_ARGB8888: p[0] = 255, p[1] = r, p[2] = g, p[3] = b; break;
    case GX_ABGR8888: p[0] = 255, p[1] = b, p[2] = g, p[3] = r; break;
  }
}

// The block image in MODEL, or false when we cannot build that input here.
bool block_image(int model, Frame &f) {
  if (f.planar()) {
    int cd, rd;
    chroma_divisors(model, cd, rd);
    for (int r = 0; r < kH; r++)
      for (int c = 0; c < kW; c++) f.y()[r * f.rowspan() + c] = kYuv[block_of(r, c)][0];
    for (int r = 0; r < kH / rd; r++)
      for (int c = 0; c < kW / cd; c++) {
        f.u()[r * f.chroma_span() + c] = kYuv[block_of(r * rd, c * cd)][1];
        f.v()[r * f.chroma_span() + c] = kYuv[block_of(r * rd, c * cd)][2];
      }
    return true;
  }
  if (model == GX_BGR888 || model == GX_BGR8888 || model == GX_RGB888 || model == GX_RGBA8888 ||
      model == GX_ARGB8888 || model == GX_ABGR8888) {
    for (int r = 0; r < kH; r++)
      for (int c = 0; c < kW; c++) put_rgb(model, f.pixel(r, c), kRgb[block_of(r, c)]);
    return true;
  }
  return false;
}

// The components of a whole output, for comparison, with the tolerance each
// kind of component gets.
struct Samples {
  std::vector<double> values;
  double tolerance = 1.0;
};

Samples samples(Frame &f) {
  Samples s;
  int model = f.model();
  if (f.planar()) {
    int cd, rd;
    chroma_divisors(model, cd, rd);
    for (int r = 0; r < f.h(); r++)
      for (int c = 0; c < f.w(); c++) s.values.push_back(f.y()[r * f.rowspan() + c]);
    for (int r = 0; r < f.h() / rd; r++)
      for (int c = 0; c < f.w() / cd; c++) {
        s.values.push_back(f.u()[r * f.chroma_span() + c]);
        s.values.push_back(f.v()[r * f.chroma_span() + c]);
      }
    return s;
  }
  for (int r = 0; r < f.h(); r++) {
    const unsigned char *p = f.row(r);
    for (int c = 0; c < f.w(); c++) {
      switch (model) {
        case GX_RGB565:
        case GX_BGR565: {
          // Fields compared in their own units.
          uint16_t w = f.word(r, c, 0);
          s.values.insert(s.values.end(), {double(w >> 11), double((w >> 5) & 63), double(w & 31)});
          break;
        }
        case GX_BGR8888:  // the fourth byte is not ours to write
          s.values.insert(s.values.end(),
                          {double(p[4 * c]), double(p[4 * c + 1]), double(p[4 * c + 2])});
          break;
        case GX_RGB161616:
        case GX_RGBA16161616: {
          int n = model == GX_RGB161616 ? 3 : 4;
          for (int k = 0; k < n; k++) s.values.push_back(f.word(r, c, k) / 256.0);
          // YUV inputs widen 8-bit chroma by 257 against the centre 32768,
          // so the chroma term is (C - 128) * 257/256 + 0.5 in 8-bit units:
          // up to 1.8 above libswscale's after the coefficient, and luma
          // times 65793 adds up to 1 more. The exact 16-bit values are pinned
          // in the planar conversion tests; here the bound is 2.5.
          s.tolerance = 2.5;
          break;
        }
        case GX_YUV422:
          if (c % 2 == 0) {
            const unsigned char *g = p + 2 * c;
            s.values.insert(s.values.end(), {double(g[0]), double(g[1])});
            if (c + 1 < f.w()) s.values.insert(s.values.end(), {double(g[2]), double(g[3])});
          }
          break;
        default: {
          int ps = cmodel_calculate_pixelsize(model);
          for (int k = 0; k < ps; k++) s.values.push_back(p[ps * c + k]);
        }
      }
    }
  }
  return s;
}

struct Size {
  const char *name;
  int w, h;
};

TEST(SwscaleReference, FlatBlocksMatchWithinOne) {
  const Size sizes[] = {{"same size", kW, kH}, {"half size", kW / 2, kH / 2}};
  int compared = 0;
  std::string skipped;
  for (int in_model = 0; in_model < GX_MODEL_COUNT; in_model++) {
    const cmodel_pair_row *row = cmodel_pair_lookup(in_model);
    if (!row->family || !sws_has_model(in_model)) continue;
    Frame in(in_model, kW, kH);
    if (!block_image(in_model, in)) continue;
    if (!row->family->built) {
      skipped += " " + std::to_string(in_model);
      continue;
    }
    for (int out_model = 0; out_model < GX_MODEL_COUNT; out_model++) {
      if (!cmodel_pair_writes(in_model, out_model) || !sws_has_model(out_model)) continue;
      for (const Size &size : sizes) {
        SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model) + ", " +
                     size.name);
        Frame ours(out_model, size.w, size.h, 0), theirs(out_model, size.w, size.h, 0);
        transfer(ours, in, {0, 0, kW, kH}, {0, 0, size.w, size.h});
        ASSERT_TRUE(sws_convert(theirs, in)) << "libswscale refused the pair";
        Samples a = samples(ours), b = samples(theirs);
        ASSERT_EQ(a.values.size(), b.values.size());
        int bad = 0;
        for (size_t k = 0; k < a.values.size() && bad < 3; k++)
          if (std::fabs(a.values[k] - b.values[k]) > a.tolerance) {
            bad++;
            ADD_FAILURE() << "sample " << k << ": ours " << a.values[k] << ", libswscale "
                          << b.values[k];
          }
        compared++;
      }
    }
  }
  EXPECT_GT(compared, 100);
  if (!skipped.empty())
    std::cout << "inputs whose family is not built yet, not compared:" << skipped << "\n";
}

}  // namespace
