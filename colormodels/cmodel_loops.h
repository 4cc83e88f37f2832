// Row and column loops shared by the converter families whose input is a
// packed model. Each pair instantiates a loop with its own pixel formula, so
// every pair gets its own loop, once with column_table and once stepping the
// input pointer, and the choice is made outside the pixel loop.
#ifndef COLORMODELS_CMODEL_LOOPS_H
#define COLORMODELS_CMODEL_LOOPS_H

#include "colormodels/cmodel_private.h"

#include <cstdint>
#include <cstring>

namespace cmodel {

// Loads and stores in host byte order at component K of a pixel. Deep
// samples come back unsigned, so that products of two stay in range.
inline uint32_t get16(const unsigned char *p, int k) {
  uint16_t w;
  memcpy(&w, p + 2 * k, 2);
  return w;
}
inline void put16(unsigned char *p, int k, int v) {
  uint16_t w = (uint16_t)v;
  memcpy(p + 2 * k, &w, 2);
}
inline float getf(const unsigned char *p, int k) {
  float v;
  memcpy(&v, p + 4 * k, 4);
  return v;
}
inline void putf(unsigned char *p, int k, float v) { memcpy(p + 4 * k, &v, 4); }
inline void putf(unsigned char *p, int k, double v) { putf(p, k, (float)v); }

// Source row of output row I and first byte of output row I (packed output).
inline const unsigned char *in_row(const cmodel_args *a, int i) {
  return a->in_rows[a->row_table[i]];
}
inline unsigned char *out_row(const cmodel_args *a, int i, int out_pixelsize) {
  return a->out_rows[a->out_y + i] + a->out_x * out_pixelsize;
}

// Packed input into packed output: px(src, dst) makes one output pixel.
template <bool Scaled, int IN, int OUT, class Px>
void packed_rows_(const cmodel_args *a, Px px) {
  const int w = a->out_w;
  const int *columns = a->column_table;
  for (int i = 0; i < a->out_h; i++) {
    const unsigned char *src = in_row(a, i);
    unsigned char *dst = out_row(a, i, OUT);
    if (Scaled) {
      for (int j = 0; j < w; j++) px(src + columns[j] * IN, dst + j * OUT);
    } else {
      for (int j = 0; j < w; j++, src += IN, dst += OUT) px(src, dst);
    }
  }
}
template <int IN, int OUT, class Px>
void packed_rows(const cmodel_args *a, Px px) {
  if (a->scale)
    packed_rows_<true, IN, OUT>(a, px);
  else
    packed_rows_<false, IN, OUT>(a, px);
}

// Packed input into a planar YUV output (GX_YUV420P, GX_YUV422P, GX_YUV444P)
// with out_x applied: luma(src) gives Y, chroma(src, u, v) gives U and V.
// Pixels sharing a chroma sample all write it and the last write stays, so
// chroma is only worked out for that last pixel: the right pixel of a pair
// (or an odd row's lone last one) and, in 4:2:0, the lower row of a pair.
// LUMA_ROW(src, y, w) may write a whole unscaled luma row in a faster way
// and return true; returning false leaves the row to the per-pixel loop.
// CHROMA_ROW(src, u, v, w) may likewise write the (w + 1) / 2 shared chroma
// samples of an unscaled 4:2:0 or 4:2:2 row.
template <bool Scaled, int IN, class Luma, class Chroma, class LumaRow, class ChromaRow>
void packed_to_planar_(const cmodel_args *a, Luma luma, Chroma chroma, LumaRow luma_row,
                       ChromaRow chroma_row) {
  const int w = a->out_w, h = a->out_h, span = a->out_rowspan, x = a->out_x;
  const int *columns = a->column_table;
  const int model = a->out_cmodel;
  auto src_of = [&](const unsigned char *row, int j) {
    return row + (Scaled ? columns[j] : j) * IN;
  };
  for (int i = 0; i < h; i++) {
    const unsigned char *row = in_row(a, i);
    unsigned char *y = a->out_y_plane + (long)i * span + x;
    if (Scaled || !luma_row(row, y, w))
      for (int j = 0; j < w; j++) y[j] = (unsigned char)luma(src_of(row, j));

    if (model == GX_YUV444P) {
      unsigned char *u = a->out_u_plane + (long)i * span + x;
      unsigned char *v = a->out_v_plane + (long)i * span + x;
      for (int j = 0; j < w; j++) {
        int cu, cv;
        chroma(src_of(row, j), cu, cv);
        u[j] = (unsigned char)cu;
        v[j] = (unsigned char)cv;
      }
      continue;
    }
    long base;
    if (model == GX_YUV420P) {
      if (!(i & 1) && i + 1 < h) continue;  // the next row overwrites this chroma row
      base = ((long)(i / 2) * span) / 2 + x / 2;
    } else {
      base = ((long)i * span) / 2 + x / 2;
    }
    unsigned char *u = a->out_u_plane + base, *v = a->out_v_plane + base;
    if (!Scaled && chroma_row(row, u, v, w)) continue;
    for (int k = 0; k < (w + 1) / 2; k++) {
      int j = 2 * k + 1 < w ? 2 * k + 1 : 2 * k;
      int cu, cv;
      chroma(src_of(row, j), cu, cv);
      u[k] = (unsigned char)cu;
      v[k] = (unsigned char)cv;
    }
  }
}
template <int IN, class Luma, class Chroma, class LumaRow, class ChromaRow>
void packed_to_planar(const cmodel_args *a, Luma luma, Chroma chroma, LumaRow luma_row,
                      ChromaRow chroma_row) {
  if (a->scale)
    packed_to_planar_<true, IN>(a, luma, chroma, luma_row, chroma_row);
  else
    packed_to_planar_<false, IN>(a, luma, chroma, luma_row, chroma_row);
}
template <int IN, class Luma, class Chroma, class LumaRow>
void packed_to_planar(const cmodel_args *a, Luma luma, Chroma chroma, LumaRow luma_row) {
  packed_to_planar<IN>(
      a, luma, chroma, luma_row,
      [](const unsigned char *, unsigned char *, unsigned char *, int) { return false; });
}
template <int IN, class Luma, class Chroma>
void packed_to_planar(const cmodel_args *a, Luma luma, Chroma chroma) {
  packed_to_planar<IN>(a, luma, chroma,
                       [](const unsigned char *, unsigned char *, int) { return false; });
}

// Packed input into packed 4:2:2 (Y0 U Y1 V): each group holds the luma of
// both pixels and the chroma of the left one. An odd width leaves a lone last
// pixel whose group would reach two bytes past the rectangle: it gets its Y
// and U, and the V byte, which lies outside the rectangle, is not written.
template <bool Scaled, int IN, class Luma, class Chroma>
void packed_to_yuv422_(const cmodel_args *a, Luma luma, Chroma chroma) {
  const int w = a->out_w;
  const int *columns = a->column_table;
  for (int i = 0; i < a->out_h; i++) {
    const unsigned char *row = in_row(a, i);
    unsigned char *dst = out_row(a, i, 2);
    int j = 0;
    for (; j + 1 < w; j += 2, dst += 4) {
      const unsigned char *left = row + (Scaled ? columns[j] : j) * IN;
      const unsigned char *right = row + (Scaled ? columns[j + 1] : j + 1) * IN;
      int cu, cv;
      chroma(left, cu, cv);
      dst[0] = (unsigned char)luma(left);
      dst[1] = (unsigned char)cu;
      dst[2] = (unsigned char)luma(right);
      dst[3] = (unsigned char)cv;
    }
    if (j < w) {
      const unsigned char *last = row + (Scaled ? columns[j] : j) * IN;
      int cu, cv;
      chroma(last, cu, cv);
      dst[0] = (unsigned char)luma(last);
      dst[1] = (unsigned char)cu;
    }
  }
}
template <int IN, class Luma, class Chroma>
void packed_to_yuv422(const cmodel_args *a, Luma luma, Chroma chroma) {
  if (a->scale)
    packed_to_yuv422_<true, IN>(a, luma, chroma);
  else
    packed_to_yuv422_<false, IN>(a, luma, chroma);
}

}  // namespace cmodel

#endif
