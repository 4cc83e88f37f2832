#include "editor/compositing/maskunit.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "base/gxsignals.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/maskengine.h"
#include "editor/compositing/transferpixel.h"
#include "editor/model/maskautos.h"

namespace {

// Subpixel coordinates are held well inside the int32 range before they are
// truncated, so outlines far outside the frame (or not numbers at all, from
// a damaged project) still give defined crossings.
const double kSubpixelLimit = 1073741824.0;

int32_t to_subpixel(double v) {
  if (!(v > -kSubpixelLimit)) return (int32_t)-kSubpixelLimit;
  if (v > kSubpixelLimit) return (int32_t)kSubpixelLimit;
  return (int32_t)v;
}

// The finest step in t of one segment: a bend that would need more samples
// is so far outside any frame that the extra samples change nothing.
const double kMinStep = 1.0 / 65536;

// Lists larger than this many words are not grown further; a subrow with
// that many crossings cannot come from a frame that fits in memory.
const int32_t kMaxListWords = 1 << 30;

template <class S>
struct MaskTop;
template <>
struct MaskTop<uint8_t> {
  static constexpr int64_t v = 255;
};
template <>
struct MaskTop<uint16_t> {
  static constexpr int64_t v = 65535;
};
template <>
struct MaskTop<float> {
  static constexpr int64_t v = 65535;
};

}  // namespace

MaskUnit::MaskUnit(MaskEngine *owner) : LoadClient(owner), owner_engine(owner) {}

MaskUnit::~MaskUnit() { free_lists(); }

void MaskUnit::free_lists() {
  for (int32_t i = 0; i < crossing_list_count; i++) free(crossing_lists[i]);
  delete[] crossing_lists;
  crossing_lists = nullptr;
  crossing_list_count = 0;
}

void MaskUnit::make_lists(int32_t count) {
  free_lists();
  crossing_lists = new int32_t *[count];
  for (int32_t i = 0; i < count; i++) {
    int32_t *list = (int32_t *)malloc(4 * sizeof(int32_t));
    list[0] = 2;
    list[1] = 4;
    crossing_lists[i] = list;
  }
  crossing_list_count = count;
}

int64_t MaskUnit::get_difference(struct timeval *start) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return (int64_t)(now.tv_sec - start->tv_sec) * 1000000 + (now.tv_usec - start->tv_usec);
}

// ---------------------------------------------------------------- drawing

namespace {

// Doubles a full list; false when it cannot grow.
__attribute__((noinline)) bool grow_list(int32_t **slot) {
  int32_t *list = *slot;
  if (list[1] >= kMaxListWords) return false;
  int32_t capacity = list[1] * 2;
  int32_t *grown = (int32_t *)realloc(list, (size_t)capacity * sizeof(int32_t));
  if (!grown) return false;
  grown[1] = capacity;
  *slot = grown;
  return true;
}

// Appended here and put in ascending order before the list is filled
// (sort_list): the same list as inserting each crossing in place, without
// the quadratic cost on outlines of many points.
inline void append_crossing(int32_t **slot, int32_t x) {
  int32_t *list = *slot;
  if (list[0] >= list[1]) {
    if (!grow_list(slot)) return;
    list = *slot;
  }
  list[list[0]++] = x;
}

inline void sort_list(int32_t *list) {
  int32_t *begin = list + 2, *end = list + list[0];
  if (end - begin > 16) {
    if (!std::is_sorted(begin, end)) std::sort(begin, end);
    return;
  }
  // Short lists, the usual case, sort by insertion.
  for (int32_t *i = begin + 1; i < end; i++) {
    int32_t x = *i;
    int32_t *j = i;
    for (; j > begin && j[-1] > x; j--) *j = j[-1];
    *j = x;
  }
}

}  // namespace

void MaskUnit::add_edge(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int row1, int row2, int w) {
  if (ya == yb) return;
  int32_t x0 = xa, y0 = ya, x_other = xb, y1 = yb;
  if (yb < ya) {
    x0 = xb;
    y0 = yb;
    x_other = xa;
    y1 = ya;
  }
  double slope = (double)((int64_t)x_other - x0) / (double)((int64_t)y1 - y0);
  int64_t band_subrows = (int64_t)(row2 - row1) * 8;
  int64_t first = std::max<int64_t>(y0, 0);
  int64_t end = std::min<int64_t>(y1, band_subrows);
  int64_t x_max = (int64_t)w * 8 - 1;
  int32_t **lists = crossing_lists + (int64_t)row1 * 8;
  for (int64_t y = first; y < end; y++) {
    double x = x0 + (double)(y - y0) * slope;
    int64_t crossing = x <= 0 ? 0 : x >= (double)x_max ? x_max : (int64_t)x;
    append_crossing(&lists[y], (int32_t)crossing);
  }
}

void MaskUnit::trace_outline(ArrayList<MaskPoint *> *points, int row1, int row2, int w) {
  int total = points->total;
  int32_t prev_x = 0, prev_y = 0;
  bool have_prev = false;
  for (int i = 0; i < total; i++) {
    MaskPoint *start = points->values[i];
    MaskPoint *finish = points->values[(i + 1) % total];
    double x0 = start->x, y0 = (double)start->y - row1;
    double x1 = x0 + start->out_x, y1 = y0 + start->out_y;
    double x3 = finish->x, y3 = (double)finish->y - row1;
    double x2 = x3 + finish->in_x, y2 = y3 + finish->in_y;

    double ax3 = 8 * (x3 - 3 * x2 + 3 * x1 - x0), ay3 = 8 * (y3 - 3 * y2 + 3 * y1 - y0);
    double ax2 = 8 * (3 * x2 - 6 * x1 + 3 * x0), ay2 = 8 * (3 * y2 - 6 * y1 + 3 * y0);
    double ax1 = 8 * (3 * x1 - 3 * x0), ay1 = 8 * (3 * y1 - 3 * y0);
    double ax0 = 8 * x0, ay0 = 8 * y0;

    // Sample finely only where the segment bends.
    double m = std::max(fabs(6 * ax3) + fabs(2 * ax2), fabs(6 * ay3) + fabs(2 * ay2));
    double step = m <= 64 ? 1 : sqrt(64 / m);
    if (step < kMinStep) step = kMinStep;

    for (int64_t k = 0;; k++) {
      double t = (double)k * step;
      if (!(t < 1)) break;
      int32_t x = to_subpixel(((ax3 * t + ax2) * t + ax1) * t + ax0);
      int32_t y = to_subpixel(((ay3 * t + ay2) * t + ay1) * t + ay0);
      if (have_prev) add_edge(prev_x, prev_y, x, y, row1, row2, w);
      prev_x = x;
      prev_y = y;
      have_prev = true;
    }
    int32_t end_x = to_subpixel(8 * x3), end_y = to_subpixel(8 * y3);
    if (have_prev) add_edge(prev_x, prev_y, end_x, end_y, row1, row2, w);
    prev_x = end_x;
    prev_y = end_y;
    have_prev = true;
  }
}

template <class S>
void MaskUnit::fill_band(VFrame *target, int row1, int row2, int &first, int &last) {
  int64_t top = MaskTop<S>::v;
  int64_t full = (int64_t)(owner_engine->value / 100.0 * (double)top);
  full = std::min(std::max<int64_t>(full, 0), top);
  const S full_sample = std::is_same<S, float>::value ? (S)((float)full / 65535) : (S)full;
  int w = target->get_w();
  if ((int)partial.size() < w + 1) {
    partial.assign((size_t)w + 1, 0);
    delta.assign((size_t)w + 1, 0);
    touched.assign((size_t)w / 64 + 2, 0);
  }
  int32_t *part = partial.data(), *step = delta.data();
  uint64_t *marks = touched.data();
  auto touch = [&](int32_t p) { marks[p >> 6] |= (uint64_t)1 << (p & 63); };
  auto put = [&](S *row, int32_t p, int64_t covered) {
    int64_t coverage = (covered * full) >> 6;
    if constexpr (std::is_same<S, float>::value) {
      float value = (float)coverage / 65535;
      if (value > row[p]) row[p] = value;
    } else {
      if (coverage > row[p]) row[p] = (S)coverage;
    }
  };

  for (int y = row1; y < row2; y++) {
    bool any = false;
    int32_t x0 = INT32_MAX, x1 = -1;
    // Each subrow's crossings pair up in order (enter, exit), both samples
    // covered; a pair with enter = exit covers nothing. A pair covers part
    // of the pixels of its two ends and the whole of the pixels between:
    // the parts are added up per pixel, the whole pixels counted as a step
    // up after the enter pixel and a step down at the exit pixel.
    for (int k = 0; k < 8; k++) {
      int32_t *list = crossing_lists[y * 8 + k];
      sort_list(list);
      int32_t used = list[0];
      if (used > 2) any = true;
      for (int32_t c = 2; c + 1 < used; c += 2) {
        int32_t enter = list[c], exit = list[c + 1];
        if (enter == exit) continue;
        int32_t pa = enter >> 3, pb = std::min(exit >> 3, w - 1);
        x0 = std::min(x0, pa);
        x1 = std::max(x1, pb);
        touch(pa);
        if (pa == pb) {
          part[pa] += exit - enter + 1;
          continue;
        }
        part[pa] += pa * 8 + 8 - enter;
        part[pb] += exit - pb * 8 + 1;
        touch(pb);
        if (pb > pa + 1) {
          step[pa + 1] += 8;
          step[pb] -= 8;
          touch(pa + 1);
        }
      }
    }
    if (!any) continue;
    first = std::min(first, y);
    last = std::max(last, y);
    if (x1 < 0) continue;

    // Between the marked pixels the coverage stays what the steps make it.
    S *row = (S *)target->get_rows()[y];
    int64_t running = 0;
    int32_t run_start = x0;
    for (int32_t word = x0 >> 6; word <= (x1 >> 6); word++) {
      uint64_t bits = marks[word];
      marks[word] = 0;
      while (bits) {
        int32_t p = word * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        if (running == 64) {
          for (int32_t q = run_start; q < p; q++) row[q] = full_sample;
        } else if (running > 0) {
          for (int32_t q = run_start; q < p; q++) put(row, q, running);
        }
        running += step[p];
        put(row, p, running + part[p]);
        part[p] = step[p] = 0;
        run_start = p + 1;
      }
    }
  }
}

void MaskUnit::draw_band(VFrame *target, int row1, int row2) {
  MaskEngine *e = owner_engine;
  int w = target->get_w(), h = target->get_h();
  if (w <= 0 || h <= 0 || w > INT32_MAX / 8 - 8 || h > INT32_MAX / 8) return;
  if (!crossing_lists || crossing_list_count != h * 8) make_lists(h * 8);

  int first = INT32_MAX, last = INT32_MIN;
  for (int i = 0; i < e->cached_points.total; i++) {
    ArrayList<MaskPoint *> *points = e->cached_points.values[i];
    if (points->total < 2) continue;
    for (int64_t subrow = (int64_t)row1 * 8; subrow < (int64_t)row2 * 8; subrow++)
      crossing_lists[subrow][0] = 2;
    trace_outline(points, row1, row2, w);
    switch (target->get_color_model()) {
      case GX_A8: fill_band<uint8_t>(target, row1, row2, first, last); break;
      case GX_A16: fill_band<uint16_t>(target, row1, row2, first, last); break;
      case GX_A_FLOAT: fill_band<float>(target, row1, row2, first, last); break;
    }
  }

  if (first <= last) {
    e->extent_lock->lock("MaskUnit::draw_band");
    e->first_row = std::min(e->first_row, first);
    e->last_row = std::max(e->last_row, last);
    e->extent_lock->unlock();
  }
}

// ---------------------------------------------------------------- binomial

namespace {

template <class S, class Acc>
void binomial_rows(VFrame *mask, VFrame *source, int n, int row1, int row2) {
  int w = source->get_w(), h = source->get_h();
  int half = (n - 1) / 2;
  int levels = n - 1;
  int shift = 2 * levels;
  Acc round = (Acc)1 << (shift - 1);
  std::vector<Acc> sums((size_t)w + 2 * half);
  std::vector<Acc> state((size_t)levels * w, 0);
  unsigned char **in_rows = source->get_rows();
  unsigned char **out_rows = mask->get_rows();

  int fed = 0;
  for (int sy = row1 - half; sy <= row2 - 1 + half; sy++) {
    const S *in = (const S *)in_rows[std::min(std::max(sy, 0), h - 1)];
    int width = w + 2 * half;
    for (int i = 0; i < width; i++) sums[i] = in[std::min(std::max(i - half, 0), w - 1)];
    // Along the row: n - 1 cascaded sums of two neighbours.
    for (int k = 0; k < levels; k++)
      for (int i = 0; i < width - 1 - k; i++) sums[i] += sums[i + 1];
    // Down the columns: the same cascade, one state row per level.
    for (int k = 0; k < levels; k++) {
      Acc *prev = &state[(size_t)k * w];
      for (int x = 0; x < w; x++) {
        Acc p = prev[x];
        prev[x] = sums[x];
        sums[x] += p;
      }
    }
    if (++fed < n) continue;
    S *out = (S *)out_rows[sy - half];
    for (int x = 0; x < w; x++) out[x] = (S)((sums[x] + round) >> shift);
  }
}

}  // namespace

int MaskUnit::do_feather_2(VFrame *mask, VFrame *source, float size, int row1, int row2) {
  if (!(size >= 3 && size < 30)) return 0;
  int n = (int)size;
  if (!(n & 1)) return 0;
  int model = source->get_color_model();
  if (mask->get_color_model() != model || mask->get_w() != source->get_w() ||
      mask->get_h() != source->get_h())
    return 0;
  if (model == GX_A8 && n <= 29) {
    if (row2 > row1) {
      // The sums reach 2^(2(n - 1)) times the largest sample.
      if (n <= 13)
        binomial_rows<uint8_t, uint32_t>(mask, source, n, row1, row2);
      else
        binomial_rows<uint8_t, uint64_t>(mask, source, n, row1, row2);
    }
    return 1;
  }
  if (model == GX_A16 && n <= 25) {
    if (row2 > row1) {
      if (n <= 9)
        binomial_rows<uint16_t, uint32_t>(mask, source, n, row1, row2);
      else
        binomial_rows<uint16_t, uint64_t>(mask, source, n, row1, row2);
    }
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- Gaussian

void MaskUnit::gaussian_coefficients(float radius) {
  double r = radius;
  double s = r / sqrt(2 * log(255.0));
  double sigma = sqrt(2 * M_PI) * s;
  double e0 = -1.783 / s, e1 = -1.723 / s;
  double t0 = 0.6318 / s, t1 = 1.997 / s;
  double a0 = 1.6803 / sigma, a1 = 3.735 / sigma;
  double c0 = -0.6803 / sigma, c1 = -0.2598 / sigma;

  double n[5], d[5], m[5];
  n[0] = a0 + c0;
  n[1] = exp(e1) * (c1 * sin(t1) - (c0 + 2 * a0) * cos(t1)) +
         exp(e0) * (a1 * sin(t0) - (2 * c0 + a0) * cos(t0));
  n[2] = 2 * exp(e0 + e1) *
             ((a0 + c0) * cos(t1) * cos(t0) - a1 * cos(t1) * sin(t0) - c1 * cos(t0) * sin(t1)) +
         c0 * exp(2 * e0) + a0 * exp(2 * e1);
  n[3] = exp(e1 + 2 * e0) * (c1 * sin(t1) - c0 * cos(t1)) +
         exp(e0 + 2 * e1) * (a1 * sin(t0) - a0 * cos(t0));
  n[4] = 0;
  d[0] = 0;
  d[1] = -2 * exp(e1) * cos(t1) - 2 * exp(e0) * cos(t0);
  d[2] = 4 * cos(t1) * cos(t0) * exp(e0 + e1) + exp(2 * e1) + exp(2 * e0);
  d[3] = -2 * cos(t0) * exp(e0 + 2 * e1) - 2 * cos(t1) * exp(e1 + 2 * e0);
  d[4] = exp(2 * e0 + 2 * e1);
  m[0] = 0;
  for (int i = 1; i < 5; i++) m[i] = n[i] - d[i] * n[0];

  double sum_n = 0, sum_m = 0, sum_d = 0;
  for (int i = 0; i < 5; i++) {
    sum_n += n[i];
    sum_m += m[i];
    sum_d += d[i];
  }
  for (int i = 0; i < 5; i++) {
    n_coef[i] = (float)n[i];
    m_coef[i] = (float)m[i];
    d_coef[i] = (float)d[i];
    bd_coef[i] = (float)d[i];
    bn_coef[i] = (float)(d[i] * sum_n / (1 + sum_d));
    bm_coef[i] = (float)(d[i] * sum_m / (1 + sum_d));
  }
}

namespace {

// Forward and backward recursions of one strip; the terms before the first
// and after the last sample stand for a strip continued by its end values.
void gaussian_strip(const float *n, const float *m, const float *d, const float *bn,
                    const float *bm, float *forward, float *backward, float *result,
                    const float *source, int length, float top) {
  if (length <= 0) return;
  for (int i = 0; i < length; i++) forward[i] = backward[i] = 0;
  float first = source[0], last = source[length - 1];
  for (int i = 0; i < length; i++) {
    int k = i < 4 ? i : 4;
    float f = 0, b = 0;
    int back = length - 1 - i;
    for (int j = 0; j <= k; j++) {
      f += n[j] * source[i - j] - d[j] * forward[i - j];
      b += m[j] * source[back + j] - d[j] * backward[back + j];
    }
    for (int j = k + 1; j < 5; j++) {
      f += (n[j] - bn[j]) * first;
      b += (m[j] - bm[j]) * last;
    }
    forward[i] = f;
    backward[back] = b;
  }
  for (int i = 0; i < length; i++) {
    float v = forward[i] + backward[i];
    result[i] = !(v > 0) ? 0 : v > top ? top : v;
  }
}

}  // namespace

void MaskUnit::blur_strip(float *forward, float *backward, float *result, float *source, int length,
                          int top) {
  gaussian_strip(n_coef, m_coef, d_coef, bn_coef, bm_coef, forward, backward, result, source,
                 length, (float)top);
}

void MaskUnit::do_feather_helper(float *forward, float *backward, float *result, float *source,
                                 int length) {
  gaussian_strip(n_coef, m_coef, d_coef, bn_coef, bm_coef, forward, backward, result, source,
                 length, 1.0f);
}

namespace {

// The strip filter on B strips at once, interleaved sample by sample
// (SOURCE[i * B + b] is sample i of strip b): each strip goes through the
// same arithmetic as in gaussian_strip, and the independent strips keep the
// processor busy while each recursion waits for its previous result.
template <int B>
void gaussian_strips(const float *n, const float *m, const float *d, const float *bn,
                     const float *bm, float *forward, float *backward, float *result,
                     const float *source, int length, float top) {
  if (length <= 0) return;
  for (int i = 0; i < length * B; i++) forward[i] = backward[i] = 0;
  const float *first = source, *last = source + (size_t)(length - 1) * B;
  for (int i = 0; i < length; i++) {
    int k = i < 4 ? i : 4;
    int back = length - 1 - i;
    float f[B], g[B];
    for (int b = 0; b < B; b++) f[b] = g[b] = 0;
    for (int j = 0; j <= k; j++) {
      const float *s = source + (size_t)(i - j) * B, *fw = forward + (size_t)(i - j) * B;
      const float *t = source + (size_t)(back + j) * B, *bw = backward + (size_t)(back + j) * B;
      for (int b = 0; b < B; b++) {
        f[b] += n[j] * s[b] - d[j] * fw[b];
        g[b] += m[j] * t[b] - d[j] * bw[b];
      }
    }
    for (int j = k + 1; j < 5; j++) {
      for (int b = 0; b < B; b++) {
        f[b] += (n[j] - bn[j]) * first[b];
        g[b] += (m[j] - bm[j]) * last[b];
      }
    }
    for (int b = 0; b < B; b++) {
      forward[(size_t)i * B + b] = f[b];
      backward[(size_t)back * B + b] = g[b];
    }
  }
  for (int i = 0; i < length * B; i++) {
    float v = forward[i] + backward[i];
    result[i] = !(v > 0) ? 0 : v > top ? top : v;
  }
}

}  // namespace

template <class S>
void MaskUnit::gaussian_rows(VFrame *mask, VFrame *source, float radius, int row1, int row2,
                             float top) {
  constexpr int B = 16;
  int w = mask->get_w(), h = mask->get_h();
  size_t size = (size_t)std::max(w, h) * B;
  std::vector<float> forward(size), backward(size), result(size), strip(size);
  unsigned char **in_rows = source->get_rows();
  unsigned char **out_rows = mask->get_rows();
  // The rows a band's columns need: the band and the reach of the radius.
  double reach = floor((double)radius);
  int strip1 = (int)std::max(0.0, (double)row1 - reach);
  int strip2 = (int)std::min((double)h, (double)row2 + reach);
  int length = strip2 - strip1;
  auto store = [](float v) -> S {
    if constexpr (std::is_same<S, float>::value) return v;
    return (S)v;
  };
  auto filter = [&](int count) {
    gaussian_strips<B>(n_coef, m_coef, d_coef, bn_coef, bm_coef, forward.data(), backward.data(),
                       result.data(), strip.data(), count, top);
  };

  // Down B columns at a time.
  for (int x0 = 0; x0 < w; x0 += B) {
    int columns = std::min(B, w - x0);
    for (int y = strip1; y < strip2; y++) {
      const S *in = (const S *)in_rows[y] + x0;
      float *s = &strip[(size_t)(y - strip1) * B];
      for (int b = 0; b < columns; b++) s[b] = in[b];
      for (int b = columns; b < B; b++) s[b] = 0;
    }
    filter(length);
    for (int y = row1; y < row2; y++) {
      S *out = (S *)out_rows[y] + x0;
      const float *r = &result[(size_t)(y - strip1) * B];
      for (int b = 0; b < columns; b++) out[b] = store(r[b]);
    }
  }
  // Along B rows at a time, in place.
  for (int y0 = row1; y0 < row2; y0 += B) {
    int rows = std::min(B, row2 - y0);
    for (int b = 0; b < B; b++) {
      const S *row = b < rows ? (const S *)out_rows[y0 + b] : nullptr;
      for (int x = 0; x < w; x++) strip[(size_t)x * B + b] = row ? (float)row[x] : 0;
    }
    filter(w);
    for (int b = 0; b < rows; b++) {
      S *row = (S *)out_rows[y0 + b];
      for (int x = 0; x < w; x++) row[x] = store(result[(size_t)x * B + b]);
    }
  }
}

void MaskUnit::do_feather(VFrame *mask, VFrame *source, float radius, int row1, int row2) {
  int model = mask->get_color_model();
  if (source->get_color_model() != model || mask->get_w() != source->get_w() ||
      mask->get_h() != source->get_h() || row2 <= row1 || !(radius > 0))
    return;
  // Far beyond any frame the filter is flat; the hold keeps the strip bounds
  // integers.
  if (radius > 1e6f) radius = 1e6f;
  gaussian_coefficients(radius);
  switch (model) {
    case GX_A8: gaussian_rows<uint8_t>(mask, source, radius, row1, row2, 255); break;
    case GX_A16: gaussian_rows<uint16_t>(mask, source, radius, row1, row2, 65535); break;
    case GX_A_FLOAT: gaussian_rows<float>(mask, source, radius, row1, row2, 1); break;
  }
}

// ---------------------------------------------------------------- applying

namespace {

template <class L, class M>
void apply_rows(VFrame *output, VFrame *mask, int mode, int row1, int row2) {
  using S = typename L::Sample;
  constexpr int C = L::components;
  int w = output->get_w();
  for (int y = row1; y < row2; y++) {
    S *out = (S *)output->get_rows()[y];
    const M *m_row = (const M *)mask->get_rows()[y];
    for (int x = 0; x < w; x++, out += C) {
      if constexpr (L::is_float) {
        float m = mode == MASK_MODE_MULTIPLY ? m_row[x] : 1 - m_row[x];
        if (L::has_alpha) {
          out[3] *= m;
        } else {
          for (int k = 0; k < 3; k++) out[k] *= m;
        }
      } else {
        constexpr uint32_t T = (uint32_t)transfer::SampleRange<S>::M;
        constexpr uint32_t N = (uint32_t)transfer::SampleRange<S>::N;
        uint32_t m = m_row[x];
        // The weight of the pixel and of neutral chroma.
        uint32_t keep = mode == MASK_MODE_MULTIPLY ? m : T - m;
        uint32_t drop = T - keep;
        if (L::has_alpha) {
          out[3] = (S)(out[3] * keep / T);
        } else if (L::yuv) {
          out[0] = (S)(out[0] * keep / T);
          out[1] = (S)(out[1] * keep / T + drop * N / T);
          out[2] = (S)(out[2] * keep / T + drop * N / T);
        } else {
          for (int k = 0; k < 3; k++) out[k] = (S)(out[k] * keep / T);
        }
      }
    }
  }
}

}  // namespace

void MaskUnit::apply_band(int row1, int row2, float radius) {
  MaskEngine *e = owner_engine;
  VFrame *output = e->output, *mask = e->mask_frame;
  if (!output || !mask || mask->get_w() != output->get_w() || mask->get_h() != output->get_h() ||
      mask->get_color_model() != mask_model_of(output->get_color_model()))
    return;
  int64_t first = row1, end = row2;
  if (e->mode == MASK_MODE_SUBTRACT) {
    // Rows farther from the drawn outline than the feather reaches are
    // unchanged by a subtraction.
    int64_t reach = radius > 0 ? (int64_t)ceil(std::min((double)radius, 1e9)) : 0;
    e->extent_lock->lock("MaskUnit::apply_band");
    first = std::max<int64_t>((int64_t)e->first_row - reach, row1);
    end = std::min<int64_t>((int64_t)e->last_row + 1 + reach, row2);
    e->extent_lock->unlock();
  } else if (e->mode != MASK_MODE_MULTIPLY) {
    return;
  }
  if (end <= first) return;
  transfer::visit_model(output->get_color_model(), [&](auto layout) {
    using L = decltype(layout);
    using S = typename L::Sample;
    using M = typename std::conditional<
        L::is_float, float,
        typename std::conditional<std::is_same<S, uint16_t>::value, uint16_t, uint8_t>::type>::type;
    apply_rows<L, M>(output, mask, e->mode, (int)first, (int)end);
  });
}

// ---------------------------------------------------------------- package

void MaskUnit::process_package(LoadPackage *package) {
  MaskPackage *band = (MaskPackage *)package;
  MaskEngine *e = owner_engine;
  int row1 = band->row1, row2 = band->row2;
  GX_Signals::new_trace("maskengine", "process_package", __LINE__);

  if (e->rebuild) {
    VFrame *target = e->feather > 0 ? e->blur_frame : e->mask_frame;
    if (row2 > row1) draw_band(target, row1, row2);
  }

  // Without a redraw the radius of the last feathering holds.
  float radius = e->rebuild ? 0 : e->radius;
  if (e->rebuild && e->feather > 0) {
    // Every band must be drawn before any is blurred: the filters read the
    // rows of the neighbouring bands.
    {
      std::unique_lock<std::mutex> lock(e->stage_lock);
      e->stage_count++;
      if (e->stage_count >= e->get_total_packages())
        e->stage_wait.notify_all();
      else
        e->stage_wait.wait(lock, [e] { return e->stage_count >= e->get_total_packages(); });
    }

    struct timeval start;
    gettimeofday(&start, nullptr);
    // Beyond this the Gaussian is flat over any frame; the hold keeps the
    // radius a number.
    float f = std::min(e->feather, 1e6f);
    if (do_feather_2(e->mask_frame, e->blur_frame, 2 * f - 1, row1, row2)) {
      radius = f;
    } else {
      radius = 0.878441f + 0.988534f * f - 0.0490204f * f * f + 0.0012359f * f * f * f;
      do_feather(e->mask_frame, e->blur_frame, radius, row1, row2);
    }
    printf("diff: %lli\n", (long long)get_difference(&start));
  }
  if (e->rebuild) {
    // Every unit comes to the same radius; the others may be applying.
    std::lock_guard<std::mutex> lock(e->stage_lock);
    e->radius = radius;
  }

  apply_band(row1, row2, radius);
}
