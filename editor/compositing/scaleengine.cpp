/*
 * Resamples bands of rows in parallel. The caller fills in the engine's fields and runs it; each
 * worker then validates them, picks a cubic, linear or area filter, and builds its own tables of
 * input indices and weights for both axes. A row loop compiled for the pixel layout applies those
 * tables. Workers share the engine's settings and the input for reading only, and each writes just
 * the output rows of its band, so no locking is needed.
 */
#include "editor/compositing/scaleengine.h"

#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include <type_traits>
#include <vector>

#include "base/vframe.h"
#include "editor/compositing/transfermodes.h"
#include "editor/compositing/transferpixel.h"

using transfer::usable_coordinate;
using transfer::visit_model;

ScaleEngine::ScaleEngine(OverlayFrame *overlay_frame, int cpus)
    : OverlayEngine(overlay_frame, cpus) {}

// The bands cover the requested height, which may exceed the output's; process_package cuts them
// to the frame.
void ScaleEngine::init_packages() { split_rows(0, scaled_h); }

ScaleUnit::ScaleUnit(ScaleEngine *server, OverlayFrame *overlay_frame)
    : LoadClient(server), overlay_frame(overlay_frame), engine(server) {}

namespace {

// A power cut off at zero. cubic_bspline adds shifted copies of it, and the cut is what makes each
// piece of the curve begin at its own knot.
inline float cube(float t) { return t > 0 ? t * t * t : 0; }

// Indices past either end repeat the border pixel, so taps near an edge keep their weight and the
// picture does not darken there. TOTAL must be at least 1.
inline int hold(int i, int total) { return i < 0 ? 0 : i >= total ? total - 1 : i; }

// The stored sample: truncated (and held to the sample range, which the
// filter weights already keep it in) for integers, as is for floats.
template <class S>
inline S store(float sum) {
  if constexpr (std::is_same<S, float>::value) {
    return sum;
  } else {
    constexpr float M = (float)transfer::SampleRange<S>::M;
    // The range is tested before the cast because converting an out-of-range float to an integer
    // is undefined. NaN fails both tests and is stored as 0.
    return sum >= M ? (S)M : sum > 0 ? (S)sum : 0;
  }
}

// Four sums into one 8-bit pixel: truncated and held to 0 .. 255, as
// store() does for each.
inline void store_rgba8(uint8_t *out, __m128 sum) {
  // The conversion truncates and the two packing steps saturate, first to signed 16 bits and then
  // to 0 .. 255: 300 becomes 255 and -5 becomes 0.
  __m128i whole = _mm_cvttps_epi32(sum);
  whole = _mm_packus_epi16(_mm_packs_epi32(whole, whole), whole);
  uint32_t pixel = (uint32_t)_mm_cvtsi128_si32(whole);
  // memcpy writes the four bytes without asking for any alignment of the output pixel.
  memcpy(out, &pixel, 4);
}

// The cubic filter is separable: each output row first mixes its four
// input rows into one row of floats over the columns the row's taps read,
// then each output pixel mixes four of those. That is 4 + 4 products a
// component where the 4 × 4 filter takes 16, in loops over whole rows.
template <class L>
void cubic_rows(ScaleEngine *e, int row1, int row2, int w, const float *xw, const int *xi,
                const float *yw, const int *yi) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  unsigned char **in_rows = e->input->get_rows(), **out_rows = e->output->get_rows();
  // The taps' columns run from the first output's first to the last
  // output's last (both held to the input).
  int x_lo = xi[0], x_hi = xi[w * 4 - 1];
  // The tap columns never decrease along the row, so the first and last entries bound them all,
  // and the mixed row need hold only these columns.
  int span = (x_hi - x_lo + 1) * C;
  std::vector<float> mixed(span > 0 ? span : 1);
  float *v = mixed.data();
  for (int r = row1; r < row2; r++) {
    S *out = (S *)out_rows[r];
    const S *rows[4];
    // Each pointer is moved on to column x_lo, so v[0] belongs to that column and the taps below
    // subtract x_lo. The vertical tables are indexed by the absolute row r and so must cover the
    // rows from 0.
    for (int ky = 0; ky < 4; ky++) rows[ky] = (const S *)in_rows[yi[r * 4 + ky]] + (long)x_lo * C;
    const float w0 = yw[r * 4], w1 = yw[r * 4 + 1], w2 = yw[r * 4 + 2], w3 = yw[r * 4 + 3];
    const S *a = rows[0], *b = rows[1], *c = rows[2], *d = rows[3];
    for (int i = 0; i < span; i++) v[i] = a[i] * w0 + b[i] * w1 + c[i] * w2 + d[i] * w3;
    for (int x = 0; x < w; x++, out += C) {
      const float *tw = xw + x * 4;
      const int *ti = xi + x * 4;
      if constexpr (C == 4) {
        // Each load takes the four components of one mixed pixel. The loads are unaligned because
        // the buffer's start and the tap offsets promise no 16-byte alignment.
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(v + (ti[0] - x_lo) * 4), _mm_set1_ps(tw[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(v + (ti[1] - x_lo) * 4), _mm_set1_ps(tw[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(v + (ti[2] - x_lo) * 4), _mm_set1_ps(tw[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(v + (ti[3] - x_lo) * 4), _mm_set1_ps(tw[3])));
        if constexpr (std::is_same<S, uint8_t>::value) {
          store_rgba8(out, sum);
        } else {
          // Other four-component sample types leave the register as floats and are converted one
          // by one by store.
          alignas(16) float f[4];
          _mm_store_ps(f, sum);
          for (int k = 0; k < 4; k++) out[k] = store<S>(f[k]);
        }
      } else {
        for (int k = 0; k < C; k++) {
          float sum = v[(ti[0] - x_lo) * C + k] * tw[0] + v[(ti[1] - x_lo) * C + k] * tw[1] +
                      v[(ti[2] - x_lo) * C + k] * tw[2] + v[(ti[3] - x_lo) * C + k] * tw[3];
          out[k] = store<S>(sum);
        }
      }
    }
  }
}

// Mixes two pixels across in each of two rows, then the two results down. ax and ay weigh the
// right and lower neighbours, bx and by the left and upper ones. The vertical tables start at the
// band's first row, so they are indexed by e_, while the horizontal ones are indexed by the output
// column.
template <class L>
void linear_rows(ScaleEngine *e, int row1, int row2, int w, const int *x1, const int *x2,
                 const float *ax, const float *bx, const int *y1, const int *y2, const float *ay,
                 const float *by) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  unsigned char **in_rows = e->input->get_rows(), **out_rows = e->output->get_rows();
  for (int r = row1; r < row2; r++) {
    int e_ = r - row1;
    S *out = (S *)out_rows[r];
    const S *top = (const S *)in_rows[y1[e_]];
    const S *bottom = (const S *)in_rows[y2[e_]];
    if constexpr (C == 4 && std::is_same<S, uint8_t>::value) {
      // The four components at once, each through the same products and
      // sums in the same order as below, so the bytes are the same.
      const __m128 vy = _mm_set1_ps(by[e_]), uy = _mm_set1_ps(ay[e_]);
      const __m128i zero = _mm_setzero_si128();
      auto load = [&](const S *p) {
        int32_t word;
        memcpy(&word, p, 4);
        // Interleaving with zeros widens the bytes to 16 and then 32 bits, unsigned, ready for
        // conversion to float.
        return _mm_cvtepi32_ps(
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
      };
      for (int c = 0; c < w; c++, out += C) {
        const __m128 vx = _mm_set1_ps(bx[c]), ux = _mm_set1_ps(ax[c]);
        __m128 upper = _mm_add_ps(_mm_mul_ps(load(top + (long)x1[c] * 4), vx),
                                  _mm_mul_ps(load(top + (long)x2[c] * 4), ux));
        __m128 lower = _mm_add_ps(_mm_mul_ps(load(bottom + (long)x1[c] * 4), vx),
                                  _mm_mul_ps(load(bottom + (long)x2[c] * 4), ux));
        __m128 sum = _mm_add_ps(_mm_mul_ps(upper, vy), _mm_mul_ps(lower, uy));
        store_rgba8(out, sum);
      }
      // The row is complete, so the general loop below is skipped.
      continue;
    }
    for (int c = 0; c < w; c++, out += C) {
      const S *tl = top + (long)x1[c] * C, *tr = top + (long)x2[c] * C;
      const S *bl = bottom + (long)x1[c] * C, *br = bottom + (long)x2[c] * C;
      for (int k = 0; k < C; k++) {
        float sum =
            (tl[k] * bx[c] + tr[k] * ax[c]) * by[e_] + (bl[k] * bx[c] + br[k] * ax[c]) * ay[e_];
        out[k] = store<S>(sum);
      }
    }
  }
}

// The weight of input pixel i within its span. The one-pixel case must be tested first: both end
// weights then belong to the same pixel, and returning infrac1 alone would lose part of the total.
inline float span_weight(const bilinear_table_t &t, int i) {
  if (t.inpixel1 == t.inpixel2) return t.infrac1 + t.infrac3;
  if (i == t.inpixel1) return t.infrac1;
  if (i == t.inpixel2) return t.infrac3;
  return t.infrac2;
}

// Each output pixel is the weighted sum of a rectangle of input pixels, a pixel's weight being the
// product of its row and column weights. Both tables are indexed by absolute output position.
template <class L>
void area_rows(ScaleEngine *e, int row1, int row2, int w, const bilinear_table_t *xt,
               const bilinear_table_t *yt) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  // store truncates, so starting at one half rounds integer samples to nearest: 99.6 becomes 100.1
  // and is stored as 100. It also absorbs small losses in the weights. Floats are stored as they
  // are and need no offset.
  constexpr float start = L::is_float ? 0.0f : 0.5f;
  unsigned char **in_rows = e->input->get_rows(), **out_rows = e->output->get_rows();
  for (int r = row1; r < row2; r++) {
    const bilinear_table_t &ye = yt[r];
    S *out = (S *)out_rows[r];
    for (int c = 0; c < w; c++, out += C) {
      const bilinear_table_t &xe = xt[c];
      float sum[C];
      for (int k = 0; k < C; k++) sum[k] = start;
      for (int y = ye.inpixel1; y <= ye.inpixel2; y++) {
        float wy = span_weight(ye, y);
        const S *row = (const S *)in_rows[y];
        for (int x = xe.inpixel1; x <= xe.inpixel2; x++) {
          float weight = wy * span_weight(xe, x);
          const S *p = row + (long)x * C;
          for (int k = 0; k < C; k++) sum[k] += p[k] * weight;
        }
      }
      for (int k = 0; k < C; k++) out[k] = store<S>(sum[k]);
    }
  }
}

}  // namespace

// Sums shifted cut-off cubes. At x = 1 this is (27 - 4 × 8 + 6 × 1 - 0) / 6 = 1/6, and at x = 2 it
// is (64 - 108 + 48 - 4) / 6 = 0.
float ScaleUnit::cubic_bspline(float x) {
  return (cube(x + 2) - 4 * cube(x + 1) + 6 * cube(x) - 4 * cube(x - 1)) / 6;
}

// The tables hold four entries per output index, and the caller frees both with delete[]. Position
// 2.25 reads pixels 1, 2, 3 and 4 at distances -1.25, -0.25, 0.75 and 1.75. A whole position gets
// the weights 1/6, 2/3, 1/6 and 0, so this filter smooths even where no interpolation is needed.
void ScaleUnit::tabulate_bcubic_f(float *&coef_table, int *&coord_table, float scale, float start,
                                  int pixels, int total_pixels, float kernel) {
  coef_table = new float[pixels * 4];
  coord_table = new int[pixels * 4];
  for (int i = 0; i < pixels; i++) {
    float pos = i * scale + start;
    float base = floorf(pos);
    float f = pos - base;
    for (int k = -1; k <= 2; k++) {
      coef_table[i * 4 + k + 1] = cubic_bspline(kernel * (k - f));
      // Only the index is held, not the weight: position 0.25 reads pixels 0, 0, 1 and 2, and the
      // four weights still add up to 1.
      coord_table[i * 4 + k + 1] = hold((int)base + k, total_pixels);
    }
  }
}

// Entry e describes output index first + e, so a caller asking for a band must index from the
// band's start. Position 1.25 gives pixels 1 and 2 with weights 0.75 and 0.25. Past the last pixel
// both indices are held to it and its two weights add up to 1. The caller frees all four arrays
// with delete[].
void ScaleUnit::tabulate_blinear_f(int *&table_int1, int *&table_int2, float *&table_frac,
                                   float *&table_antifrac, float scale, int first, int end,
                                   float start, int total_pixels) {
  int n = end > first ? end - first : 0;
  table_int1 = new int[n];
  table_int2 = new int[n];
  table_frac = new float[n];
  table_antifrac = new float[n];
  for (int e = 0; e < n; e++) {
    float pos = (first + e) * scale + start;
    float base = floorf(pos);
    table_int1[e] = hold((int)base, total_pixels);
    table_int2[e] = hold((int)base + 1, total_pixels);
    table_frac[e] = pos - base;
    table_antifrac[e] = 1 - table_frac[e];
  }
}

// Fills the area table for an axis that is not reduced: a span has at most two pixels, weighted as
// in linear interpolation. Position 1.5 gives pixels 1 and 2 at 0.5 each. The caller frees the
// table with delete[].
void ScaleUnit::tabulate_enlarge(bilinear_table_t *&table, float scale, float start, int pixels,
                                 int total_pixels) {
  table = new bilinear_table_t[pixels]();
  for (int i = 0; i < pixels; i++) {
    bilinear_table_t &t = table[i];
    float pos = i * scale + start;
    float base = floorf(pos);
    t.inpixel1 = base < 0 ? 0 : (int)base;
    t.inpixel2 = t.inpixel1 + 1;
    t.infrac3 = pos - base;
    t.infrac1 = t.inpixel2 - pos;
    t.infrac2 = 0;
    // There is no right neighbour, so the span shrinks to one pixel. The end weights are made to
    // add up to 1, because span_weight returns their sum here.
    if (t.inpixel2 >= total_pixels) {
      t.inpixel2 = t.inpixel1;
      t.infrac3 = 1 - t.infrac1;
    }
    if (t.inpixel1 >= total_pixels) t.inpixel1 = t.inpixel2 = total_pixels - 1;
  }
}

// Fills the area table for a reduced axis: output index i averages the input from i × scale to (i
// + 1) × scale, with partly covered end pixels counted by their covered share. With scale 2.5,
// index 1 covers 2.5 to 5: pixel 2 counts 0.5 and pixels 3 and 4 count 1 each, which normalise to
// 0.2, 0.4 and 0.4. The caller frees the table with delete[].
void ScaleUnit::tabulate_reduction(bilinear_table_t *&table, float scale, int offset, int pixels,
                                   int total_pixels) {
  table = new bilinear_table_t[pixels]();
  if (offset > total_pixels - 1) offset = total_pixels - 1;
  if (offset < 0) offset = 0;
  // Spans are worked out relative to OFFSET, so the end of the input is too; the offset is added
  // back last.
  int limit = total_pixels - offset;
  for (int i = 0; i < pixels; i++) {
    bilinear_table_t &t = table[i];
    float x1 = i * scale, x2 = (i + 1) * scale;
    t.infrac1 = floorf(x1 + 1) - x1;
    t.infrac2 = 1;
    t.infrac3 = x2 - floorf(x2);
    t.inpixel1 = (int)x1;
    if (x2 < limit) {
      t.inpixel2 = (int)x2;
    } else {
      // The span runs to the end of the input: its last pixel is covered
      // whole, and a span that starts past the end reads only that pixel.
      t.inpixel2 = limit - 1;
      t.infrac3 = 1;
      if (t.inpixel1 > t.inpixel2) {
        t.inpixel1 = t.inpixel2;
        t.infrac1 = 0;
      }
    }
    // Dividing by the covered length makes the weights add up to 1 and keeps brightness, also
    // where the input's end cuts a span short. infrac2 is scaled only if there are pixels between
    // the ends, since span_weight does not use it otherwise.
    float sum;
    if (t.inpixel2 > t.inpixel1 + 1) {
      sum = t.infrac1 + (t.inpixel2 - t.inpixel1 - 1) * t.infrac2 + t.infrac3;
      t.infrac2 /= sum;
    } else {
      sum = t.infrac1 + t.infrac3;
    }
    t.infrac1 /= sum;
    t.infrac3 /= sum;
    if (t.inpixel1 > t.inpixel2) {
      t.inpixel1 = t.inpixel2;
      t.infrac1 = 0;
    }
    t.inpixel1 += offset;
    t.inpixel2 += offset;
  }
}

// Checks the engine's settings, chooses the filter and runs it over one band. Settings that give
// no usable sampling grid leave the output untouched, without an error to the caller.
void ScaleUnit::process_package(LoadPackage *package) {
  ScalePackage *pkg = (ScalePackage *)package;
  ScaleEngine *e = engine;
  VFrame *in = e->input, *out = e->output;
  if (!in->get_rows() || !out->get_rows() || in->get_w() <= 0 || in->get_h() <= 0) return;
  // No grid to sample from a scale that is not a positive number.
  if (!(e->w_scale > 0) || !(e->h_scale > 0) || !usable_coordinate(e->in_x1) ||
      !usable_coordinate(e->in_y1) || !usable_coordinate(1 / e->w_scale) ||
      !usable_coordinate(1 / e->h_scale))
    return;
  // The block never reaches past the output.
  int w = e->scaled_w < out->get_w() ? e->scaled_w : out->get_w();
  int h = e->scaled_h < out->get_h() ? e->scaled_h : out->get_h();
  int row1 = pkg->row1, row2 = pkg->row2 < h ? pkg->row2 : h;
  // A band can be empty, for example when there are fewer rows than packages or when it lies below
  // the output.
  if (w <= 0 || row2 <= row1) return;
  int in_w = in->get_w(), in_h = in->get_h();
  // Input pixels per output pixel: a w_scale of 2 steps by 0.5.
  float x_step = 1 / e->w_scale, y_step = 1 / e->h_scale;
  // Every sample position must convert to an index.
  if (!usable_coordinate(e->in_x1 + x_step * (w + 1)) ||
      !usable_coordinate(e->in_y1 + y_step * (h + 1)))
    return;

  // Both axes must be enlarged for the linear filter, and for the cubic one under
  // INTERPOLATE_CUBIC_LINEAR. With scales 2 and 0.5 that type falls to the area filter, whereas
  // INTERPOLATE_CUBIC_CUBIC stays cubic at any scale.
  bool enlarge = e->w_scale > 1 && e->h_scale > 1;
  int type = e->interpolation_type;
  bool cubic = type == INTERPOLATE_CUBIC_CUBIC || (type == INTERPOLATE_CUBIC_LINEAR && enlarge);
  bool linear = !cubic && type != INTERPOLATE_CUBIC_LINEAR && enlarge;

  if (cubic) {
    float *xw, *yw;
    int *xi, *yi;
    tabulate_bcubic_f(xw, xi, x_step, e->in_x1, w, in_w, -1);
    // Covers all h rows rather than the band, because cubic_rows looks up its weights by absolute
    // row.
    tabulate_bcubic_f(yw, yi, y_step, e->in_y1, h, in_h, 1);
    // The input's colour model selects the sample type and component count for both frames, so the
    // output must have the same model.
    visit_model(in->get_color_model(), [&](auto layout) {
      cubic_rows<decltype(layout)>(e, row1, row2, w, xw, xi, yw, yi);
    });
    delete[] xw;
    delete[] xi;
    delete[] yw;
    delete[] yi;
  } else if (linear) {
    int *x1, *x2, *y1, *y2;
    float *ax, *bx, *ay, *by;
    tabulate_blinear_f(x1, x2, ax, bx, x_step, 0, w, e->in_x1, in_w);
    // Only the band's rows are tabulated here, matching the band-relative index in linear_rows.
    tabulate_blinear_f(y1, y2, ay, by, y_step, row1, row2, e->in_y1, in_h);
    visit_model(in->get_color_model(), [&](auto layout) {
      linear_rows<decltype(layout)>(e, row1, row2, w, x1, x2, ax, bx, y1, y2, ay, by);
    });
    delete[] x1;
    delete[] x2;
    delete[] ax;
    delete[] bx;
    delete[] y1;
    delete[] y2;
    delete[] ay;
    delete[] by;
  } else {
    // Each axis picks its table on its own, so one can be enlarged while the other is averaged. An
    // unchanged axis counts as enlarged, and at a whole start its pixels keep their full weight.
    // The reduction table starts from a whole input pixel.
    bilinear_table_t *xt, *yt;
    if (e->w_scale >= 1)
      tabulate_enlarge(xt, x_step, e->in_x1, w, in_w);
    else
      tabulate_reduction(xt, x_step, (int)e->in_x1, w, in_w);
    if (e->h_scale >= 1)
      tabulate_enlarge(yt, y_step, e->in_y1, h, in_h);
    else
      tabulate_reduction(yt, y_step, (int)e->in_y1, h, in_h);
    visit_model(in->get_color_model(),
                [&](auto layout) { area_rows<decltype(layout)>(e, row1, row2, w, xt, yt); });
    delete[] xt;
    delete[] yt;
  }
}
