// Every (input, output) pair: exactly the pairs the pair table lists write,
// and no converter writes a byte outside the output rectangle.
#include "colormodels/cmodel_forward16.h"
#include "colormodels/cmodel_private.h"
#include "tests/colormodels/cmodel_cpu.h"
#include "tests/colormodels/cmodel_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using cmtest::Frame;
using cmtest::Rect;

struct Geometry {
  const char *name;
  int in_frame_w, in_frame_h;
  Rect src;
  int out_frame_w, out_frame_h;
  Rect dst;
};

// Odd widths and heights throughout; one copy without scaling (scale 0), one
// shrinking from an odd column, one enlarging.
const Geometry kGeometries[] = {
    {"unscaled", 12, 5, {0, 0, 7, 5}, 11, 7, {2, 1, 7, 5}},
    {"shrink", 12, 8, {1, 1, 9, 6}, 11, 7, {3, 2, 5, 3}},
    {"enlarge", 12, 8, {3, 1, 3, 2}, 11, 7, {1, 1, 7, 5}},
};

const int kModels[] = {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Runs the pair into an output filled with FILL and returns the output.
Frame convert(int in_model, int out_model, const Geometry &g, uint8_t fill) {
  Frame in(in_model, g.in_frame_w, g.in_frame_h);
  in.randomize(1000 + in_model);
  Frame out(out_model, g.out_frame_w, g.out_frame_h, fill);
  cmtest::transfer(out, in, g.src, g.dst, 0x102030);
  return out;
}

TEST(CmodelPairs, ExactlyTheListedPairsWriteAndOnlyInsideTheRectangle) {
  std::set<std::string> not_built;
  int checked = 0;
  for (const Geometry &g : kGeometries) {
    for (int in_model : kModels) {
      const cmodel_pair_row *row = cmodel_pair_lookup(in_model);
      for (int out_model : kModels) {
        SCOPED_TRACE(std::string(g.name) + ": " + std::to_string(in_model) + " -> " +
                     std::to_string(out_model));
        bool listed = cmodel_pair_writes(in_model, out_model);
        bool built = listed && row->family && row->family->built;
        if (listed && !built) not_built.insert(row->family->name);

        // Two fills, so that an output byte equal to one fill by chance
        // still shows as written in the other.
        bool wrote = false;
        for (uint8_t fill : {uint8_t(0x5a), uint8_t(0xa5)}) {
          Frame out = convert(in_model, out_model, g, fill);
          std::vector<bool> allowed = cmtest::allowed_bytes(out, g.dst);
          const std::vector<uint8_t> &bytes = out.bytes();
          size_t outside = 0, first_outside = 0;
          for (size_t k = 0; k < bytes.size(); k++) {
            if (bytes[k] == fill) continue;
            if (allowed[k]) {
              wrote = true;
            } else if (outside++ == 0) {
              first_outside = k;
            }
          }
          EXPECT_EQ(outside, 0u) << "bytes written outside the rectangle, first at offset "
                                 << first_outside;
        }
        EXPECT_EQ(wrote, built) << (listed ? (built ? "listed pair wrote nothing"
                                                    : "family not built, yet it wrote")
                                           : "unlisted pair wrote");
        checked++;
      }
    }
  }
  EXPECT_EQ(checked, 3 * 34 * 34);
  if (!not_built.empty()) {
    std::string names;
    for (const std::string &n : not_built) names += (names.empty() ? "" : ", ") + n;
    std::cout << "not yet built (their pairs were only checked to write nothing): " << names
              << "\n";
    RecordProperty("not_built", names);
  }
}

// Inputs the converters do not take, and pairs the table leaves out on
// purpose, leave the output untouched.
TEST(CmodelPairs, UnsupportedInputsAndPairsWriteNothing) {
  const struct {
    int in, out;
  } cases[] = {
      {GX_YUV411P, GX_RGB888},
      {22, GX_RGB888},
      {-1, GX_RGB888},
      {GX_YUVA8888, GX_YUV888},
      {GX_BGR888, GX_RGBA8888},
      {GX_RGBA8888, GX_ABGR8888},
      {GX_YUV420P, GX_YUV9P},
      {GX_YUV420P, GX_YUV411P},
      {GX_YUV444P, GX_A8},
      {GX_RGB161616, GX_RGB161616},
      {GX_RGB_FLOAT, GX_RGB_FLOAT},
      {GX_RGB888, GX_A_FLOAT},
      {GX_RGB888, GX_TRANSPARENCY},
      {GX_RGB888, -1},
      {GX_RGB888, 40},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(cmodel_pair_writes(c.in, c.out)) << c.in << " -> " << c.out;
    Frame out = convert(c.in, c.out, kGeometries[0], 0x77);
    for (uint8_t b : out.bytes()) ASSERT_EQ(b, 0x77) << c.in << " -> " << c.out;
  }
}

// A converter handed an input that the table routes elsewhere refuses it.
TEST(CmodelPairs, ConvertersRefuseInputsRoutedElsewhere) {
  Frame in(GX_RGB888, 4, 2), out(GX_RGB888, 4, 2, 0x33);
  in.randomize(5);
  int rows[2] = {0, 1}, cols[5] = {0, 1, 2, 3, 0};
  cmodel_converter others[] = {cmodel_float, cmodel_yuv420p, cmodel_yuv422, cmodel_yuv444p,
                               cmodel_yuv9p};
  for (cmodel_converter conv : others) {
    conv(out.rows(), in.rows(), 0, 0, 0, 0, 0, 0, 0, 0, 4, 2, 0, 0, 4, 2, GX_RGB888, GX_RGB888, 0,
         4, 4, 0, 3, 3, rows, cols, 0, 0, 0);
    for (uint8_t b : out.bytes()) ASSERT_EQ(b, 0x33);
  }
}

// Every pair has a loop reading column_table and one stepping the input
// pointer; with column_table[j] = j both must give the same bytes.
TEST(CmodelPairs, SteppedAndTableLoopsAgree) {
  const int w = 7, h = 5;
  std::vector<int> rows = {0, 1, 1, 3, 4}, cols(w + 1);
  for (int j = 0; j <= w; j++) cols[j] = j;
  int compared = 0;
  // The converters read the shared tables, which the first transfer creates.
  Frame any(GX_RGB888, 1, 1), other(GX_RGB888, 1, 1);
  cmtest::transfer(other, any, {0, 0, 1, 1}, {0, 0, 1, 1});
  for (int in_model = 0; in_model < GX_MODEL_COUNT; in_model++) {
    const cmodel_pair_row *row = cmodel_pair_lookup(in_model);
    if (!row->family || !row->family->built) continue;
    for (int out_model = 0; out_model < GX_MODEL_COUNT; out_model++) {
      if (!cmodel_pair_writes(in_model, out_model)) continue;
      SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model));
      Frame in(in_model, 8, h);
      in.randomize(in_model * 100 + out_model);
      Frame stepped(out_model, 9, h, 0x5a), table(out_model, 9, h, 0x5a);
      for (int scale : {0, 1}) {
        Frame &out = scale ? table : stepped;
        row->converter(out.rows(), in.rows(), out.y(), out.u(), out.v(), in.y(), in.u(), in.v(), 0,
                       0, w, h, 1, 0, w, h, in_model, out_model, 0x405060, in.rowspan(),
                       out.rowspan(), scale, cmodel_calculate_pixelsize(out_model),
                       cmodel_calculate_pixelsize(in_model), rows.data(), cols.data(), 0x40, 0x50,
                       0x60);
      }
      EXPECT_EQ(stepped.bytes(), table.bytes());
      compared++;
    }
  }
  EXPECT_GT(compared, 0);
}

// The fast forms of common pairs must give the bytes of the plain loops, for
// widths that exercise their wide steps and their tails.
TEST(CmodelPairs, FastFormsMatchThePlainLoops) {
  CMTEST_SKIP_WITHOUT(cmodel::cpu_has_avx2() && cmodel::cpu_has_ssse3(), "AVX2 or SSSE3");
  struct Shape {
    int frame_w, frame_h;
    Rect src, dst;
  };
  const Shape shapes[] = {
      {72, 6, {0, 0, 67, 6}, {1, 0, 67, 6}},     // odd width, unscaled
      {96, 4, {0, 0, 96, 4}, {0, 0, 96, 4}},     // whole wide rows
      {72, 9, {0, 1, 64, 7}, {2, 1, 64, 5}},     // unscaled columns, scaled rows
      {72, 6, {3, 0, 61, 6}, {0, 0, 33, 6}},     // scaled
      {160, 8, {0, 0, 160, 8}, {0, 0, 80, 4}},   // halved, wide enough for whole steps
      {160, 8, {1, 1, 150, 6}, {1, 0, 75, 3}},   // halved from an odd column
      {150, 6, {0, 0, 150, 6}, {2, 1, 100, 4}},  // two of every three columns
      {80, 3, {0, 0, 74, 3}, {0, 0, 74, 3}},     // last wide groups end at the row's end
  };
  for (int in_model = 0; in_model < GX_MODEL_COUNT; in_model++) {
    const cmodel_pair_row *row = cmodel_pair_lookup(in_model);
    if (!row->family || !row->family->built) continue;
    for (int out_model = 0; out_model < GX_MODEL_COUNT; out_model++) {
      if (!cmodel_pair_writes(in_model, out_model)) continue;
      // Alpha blended onto a background colour, and weighted towards black.
      for (const Shape &sh : shapes) {
        for (int bg_color : {0x203040, 0}) {
          SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model) + " width " +
                       std::to_string(sh.dst.w) + " background " + std::to_string(bg_color));
          Frame in(in_model, sh.frame_w, sh.frame_h);
          in.randomize(in_model * 31 + out_model);
          Frame plain(out_model, sh.frame_w, sh.frame_h, 0x5a);
          Frame fast(plain);
          cmodel_fast_paths = 0;
          cmtest::transfer(plain, in, sh.src, sh.dst, bg_color);
          cmodel_fast_paths = 1;
          cmtest::transfer(fast, in, sh.src, sh.dst, bg_color);
          ASSERT_EQ(fast.bytes(), plain.bytes());
        }
      }
    }
  }
}

// The fast form of 4:2:0 and 4:2:2 into 8-bit RGB works chroma out by its
// own arithmetic and carries luma into it with 16-bit compares; a term one
// unit off changes a byte only at the one luma value where the carry flips.
// So every (Y, U, V) triple goes through it: 64 frames whose chroma samples
// run through every (U, V) pair, each sample's four pixels taking four more
// luma values.
TEST(CmodelPairs, PairChromaFastFormGivesEveryYuvTriple) {
  CMTEST_SKIP_WITHOUT(cmodel::cpu_has_avx2(), "AVX2");
  const int w = 512, h = 512;
  Frame in(GX_YUV420P, w, h);
  for (int q = 0; q < h / 2; q++)
    for (int s = 0; s < w / 2; s++) {
      in.u()[q * in.chroma_span() + s] = uint8_t(s);
      in.v()[q * in.chroma_span() + s] = uint8_t(q);
    }
  Frame plain(GX_RGB888, w, h), fast(GX_RGB888, w, h);
  for (int f = 0; f < 64; f++) {
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++)
        in.y()[r * in.rowspan() + c] = uint8_t(4 * f + 2 * (r & 1) + (c & 1));
    cmodel_fast_paths = 0;
    cmtest::transfer(plain, in, {0, 0, w, h}, {0, 0, w, h});
    cmodel_fast_paths = 1;
    cmtest::transfer(fast, in, {0, 0, w, h}, {0, 0, w, h});
    // With the instructions there, only tables other than the shared ones
    // would keep the fast form out.
    ASSERT_TRUE(cmodel::pair_terms_ready());
    ASSERT_EQ(fast.bytes(), plain.bytes()) << "luma from " << 4 * f;
  }
}

// The same form in every layout it writes, from both pair-chroma inputs, and
// for the pixels after the last whole group of 32.
TEST(CmodelPairs, PairChromaFastFormInEveryLayout) {
  CMTEST_SKIP_WITHOUT(cmodel::cpu_has_avx2(), "AVX2");
  const int w = 531, h = 512;  // 265 samples a row: 16 whole groups and a tail
  for (int in_model : {GX_YUV420P, GX_YUV422P}) {
    Frame in(in_model, w, h);
    const int rows_per_chroma = in_model == GX_YUV420P ? 2 : 1;
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) in.y()[r * in.rowspan() + c] = uint8_t(c * 7 + r * 13 + (c >> 3));
    for (int q = 0; q < h / rows_per_chroma; q++)
      for (int s = 0; s < in.chroma_span(); s++) {
        in.u()[q * in.chroma_span() + s] = uint8_t(s);
        in.v()[q * in.chroma_span() + s] = uint8_t(q * rows_per_chroma / 2 + (s >> 8));
      }
    for (int out_model :
         {GX_RGB888, GX_BGR888, GX_BGR8888, GX_RGBA8888, GX_ARGB8888, GX_ABGR8888}) {
      SCOPED_TRACE(std::to_string(in_model) + " -> " + std::to_string(out_model));
      Frame plain(out_model, w, h, 0x5a);
      Frame fast(plain);
      cmodel_fast_paths = 0;
      cmtest::transfer(plain, in, {0, 0, w, h}, {0, 0, w, h});
      cmodel_fast_paths = 1;
      cmtest::transfer(fast, in, {0, 0, w, h}, {0, 0, w, h});
      ASSERT_TRUE(cmodel::pair_terms_ready());
      ASSERT_EQ(fast.bytes(), plain.bytes());
    }
  }
}

// Scaled rows gather one U and V sample a pixel and work their terms out by
// the pair-chroma arithmetic: every (U, V) pair must give the table sums, in
// the wide steps and in the tail of a row.
TEST(CmodelPairs, PixelChromaTermsAreTheTableSums) {
  CMTEST_SKIP_WITHOUT(cmodel::cpu_has_avx2(), "AVX2");
  Frame any(GX_RGB888, 1, 1), other(GX_RGB888, 1, 1);
  cmtest::transfer(other, any, {0, 0, 1, 1}, {0, 0, 1, 1});
  ASSERT_TRUE(cmodel::pair_terms_ready());
  const cmodel_tables *t = yuv_table;
  const int w = 259;  // 32 whole steps of eight and three in the tail
  std::vector<uint8_t> u(w), v(w);
  std::vector<int32_t> cr(w), cg(w), cb(w);
  for (int V = 0; V < 256; V++) {
    for (int j = 0; j < w; j++) u[j] = uint8_t(j + V), v[j] = uint8_t(V);
    cmodel::pixel_terms_row_avx2(u.data(), v.data(), w, cr.data(), cg.data(), cb.data());
    for (int j = 0; j < w; j++) {
      int U = u[j];
      ASSERT_EQ(cr[j], t->vtor_tab[V]) << "U " << U << " V " << V << " pixel " << j;
      ASSERT_EQ(cg[j], t->vtog_tab[V] + t->utog_tab[U])
          << "U " << U << " V " << V << " pixel " << j;
      ASSERT_EQ(cb[j], t->utob_tab[U]) << "U " << U << " V " << V << " pixel " << j;
    }
  }
}

}  // namespace

// The wide form of alpha-weighted float rows into planar YUV must give the
// plain loop's bytes for the values where truncation and clamping decide:
// quantisation steps of alpha (k / 257) and of the channels, their float
// neighbours, out-of-range values, infinities and NaN, over widths that
// leave every tail of the four-pixel groups.
TEST(FastPaths, FloatRowsIntoPlanarYuvMatchThePlainLoops) {
  CMTEST_SKIP_WITHOUT(cmodel::cpu_has_avx2(), "AVX2");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1e-30f, 1e-30f, 2.0f, -0.5f, inf, -inf, nan};
  for (int k = 0; k <= 257; k += 7) {
    float step = (float)k / 257.0f;
    values.push_back(step);
    values.push_back(std::nextafter(step, 0.0f));
    values.push_back(std::nextafter(step, 2.0f));
  }
  for (int k = 0; k <= 255; k += 5) values.push_back((float)k / 255.0f);
  std::mt19937 rng(5);
  for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 64, 67}) {
    const int h = 5;
    Frame in(GX_RGBA_FLOAT, w, h);
    for (int i = 0; i < h; i++)
      for (int j = 0; j < 4 * w; j++) {
        float f = values[rng() % values.size()];
        memcpy(in.row(i) + 4 * j, &f, 4);
      }
    for (int out_model : {GX_YUV420P, GX_YUV422P, GX_YUV444P}) {
      SCOPED_TRACE(std::to_string(out_model) + " width " + std::to_string(w));
      Frame plain(out_model, w, h, 0x5a);
      Frame fast(plain);
      cmodel_fast_paths = 0;
      cmtest::transfer(plain, in, {0, 0, w, h}, {0, 0, w, h});
      cmodel_fast_paths = 1;
      cmtest::transfer(fast, in, {0, 0, w, h}, {0, 0, w, h});
      ASSERT_EQ(fast.bytes(), plain.bytes());
    }
  }
}

// Both wide forms of RGB888 into RGBA8888 (the transfer takes only the widest
// the processor has) against the plain result, for widths through every
// tail of their groups and a row that starts off the 4-byte grid; neither
// may write outside the row.
TEST(FastPaths, RgbIntoRgbaRowFormsMatchThePlainLoop) {
  struct Form {
    const char *name;
    bool usable;
    void (*row)(const uint8_t *, uint8_t *, int);
  };
  const Form forms[] = {
      {"SSSE3", cmodel::cpu_has_ssse3(), cmodel::rgb888_to_rgba8888_row_ssse3},
      {"AVX2", cmodel::cpu_has_avx2(), cmodel::rgb888_to_rgba8888_row_avx2},
  };
  std::mt19937 rng(9);
  int ran = 0;
  for (const Form &f : forms) {
    if (!f.usable) continue;
    ran++;
    for (int w = 0; w <= 70; w++)
      for (int offset : {0, 1}) {
        SCOPED_TRACE(std::string(f.name) + " width " + std::to_string(w) + " offset " +
                     std::to_string(offset));
        // The source row ends exactly where its last pixel does.
        std::vector<uint8_t> src(3 * (size_t)w);
        for (auto &b : src) b = uint8_t(rng());
        std::vector<uint8_t> dst(4 * (size_t)w + 40, 0x5a), want(dst);
        for (int j = 0; j < w; j++) {
          uint8_t *d = want.data() + offset + 4 * j;
          d[0] = src[3 * j], d[1] = src[3 * j + 1], d[2] = src[3 * j + 2], d[3] = 255;
        }
        f.row(src.data(), dst.data() + offset, w);
        ASSERT_EQ(dst, want);
      }
  }
  if (!ran) GTEST_SKIP() << "this processor lacks SSSE3, so the fast forms do not run here";
}

// The float converters multiply instead of reading the 16-bit forward
// tables; the form is taken only when it gives every entry of every table
// back, so the comparison of fast and plain loops above covers the rest.
TEST(FastPaths, ForwardTablesHaveAnExactIntegerForm) {
  cmtest::Frame in(GX_RGB_FLOAT, 2, 2), out(GX_YUV888, 2, 2);
  cmtest::transfer(out, in, {0, 0, 2, 2}, {0, 0, 2, 2});  // makes the shared tables
  const cmodel::Forward16 &form = cmodel::forward16();
  ASSERT_TRUE(form.ok);
  const int32_t *tables[9] = {yuv_table->r_to_y16, yuv_table->g_to_y16, yuv_table->b_to_y16,
                              yuv_table->r_to_u16, yuv_table->g_to_u16, yuv_table->b_to_u16,
                              yuv_table->r_to_v16, yuv_table->g_to_v16, yuv_table->b_to_v16};
  for (int k = 0; k < 9; k++)
    for (int i : {0, 1, 2, 125, 255, 256, 32767, 32768, 65534, 65535})
      ASSERT_EQ(cmodel::forward16_term(form, k, i), tables[k][i]) << k << " " << i;
  cmodel_fast_paths = 0;
  EXPECT_FALSE(cmodel::forward16_ready());
  cmodel_fast_paths = 1;
  EXPECT_TRUE(cmodel::forward16_ready());
}
