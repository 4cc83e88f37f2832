// x86 forms of the row conversions in cmodel_fast.h, compiled for their
// instruction sets and chosen at run time.
#include "colormodels/cmodel_fast.h"

#include "colormodels/cmodel_private.h"

#include <immintrin.h>

namespace cmodel {

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool cpu_has_ssse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

namespace {

// Byte orders of the output pixel, as indexes into the per-lane result of
// the packing steps: r0-3 at 0-3, g0-3 at 4-7, b0-3 at 8-11; -1 for bytes
// that are filled (alpha) or kept.
struct Layout {
  int bytes;      // 3 or 4
  int order[4];   // source byte of each pixel byte (0 red, 1 green, 2 blue, -1 other)
  bool keep;      // the -1 byte keeps its previous contents (else 255)
};

bool layout_of(int model, Layout &l) {
  switch (model) {
    case GX_RGB888: l = {3, {0, 1, 2, -1}, false}; return true;
    case GX_BGR888: l = {3, {2, 1, 0, -1}, false}; return true;
    case GX_BGR8888: l = {4, {2, 1, 0, -1}, true}; return true;
    case GX_RGBA8888: l = {4, {0, 1, 2, -1}, false}; return true;
    case GX_ARGB8888: l = {4, {-1, 0, 1, 2}, false}; return true;
    case GX_ABGR8888: l = {4, {-1, 2, 1, 0}, false}; return true;
    default: return false;
  }
}

}  // namespace

// Eight pixels' chroma terms starting at pixel J.
// Clamped 16.16 sums of eight pixels packed into one 32-byte register of
// pixels in the output's byte order.
struct RgbConsts {
  __m256i shuf, mask, mul, zero, squeeze;
};

template <int Bytes, bool Keep>
__attribute__((target("avx2"))) inline void put8(const RgbConsts &k, __m256i yy, __m256i tr,
                                                 __m256i tg, __m256i tb, uint8_t *d) {
  __m256i r = _mm256_srai_epi32(_mm256_add_epi32(yy, tr), 16);
  __m256i g = _mm256_srai_epi32(_mm256_add_epi32(yy, tg), 16);
  __m256i b = _mm256_srai_epi32(_mm256_add_epi32(yy, tb), 16);
  // Saturating packs clamp to 0..255 exactly like the plain loop.
  __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r, g), _mm256_packs_epi32(b, k.zero));
  __m256i px = _mm256_shuffle_epi8(bytes, k.shuf);
  if (Bytes == 3) {
    _mm256_storeu_si256((__m256i *)d, _mm256_permutevar8x32_epi32(px, k.squeeze));
  } else if (Keep) {
    __m256i old = _mm256_loadu_si256((const __m256i *)d);
    _mm256_storeu_si256((__m256i *)d, _mm256_or_si256(px, _mm256_and_si256(old, k.mask)));
  } else {
    _mm256_storeu_si256((__m256i *)d, _mm256_or_si256(px, k.mask));
  }
}

template <int CShift, int Bytes, bool Keep>
__attribute__((target("avx2"))) void rgb_row(const uint8_t *y, const int32_t *cr,
                                             const int32_t *cg, const int32_t *cb,
                                             uint8_t *dst, int w, const Layout &l) {
  // Shuffle of the packed lane (r0-3 g0-3 b0-3 0000) into pixel order, and
  // the bytes that are not colour (alpha to set, or bytes to keep).
  alignas(32) int8_t shuffle[32];
  alignas(32) uint8_t other[32];
  for (int at = 0; at < 32; at++) shuffle[at] = -1, other[at] = 0;
  for (int lane = 0; lane < 2; lane++)
    for (int p = 0; p < 4; p++)
      for (int q = 0; q < Bytes; q++) {
        int at = lane * 16 + p * Bytes + q, c = l.order[q];
        shuffle[at] = int8_t(c < 0 ? -1 : c * 4 + p);
        other[at] = c < 0 ? 0xff : 0;
      }
  RgbConsts k;
  k.shuf = _mm256_load_si256((const __m256i *)shuffle);
  k.mask = _mm256_load_si256((const __m256i *)other);
  k.mul = _mm256_set1_epi32(65793);
  k.zero = _mm256_setzero_si256();
  // 3-byte pixels: gather the two lanes' 12 bytes into 24 contiguous ones.
  k.squeeze = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i dup_lo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i dup_hi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);

  int j = 0;
  // A 3-byte group is stored with 32-byte writes that reach 8 bytes past its
  // 24, so those stop early enough to stay inside the row.
  const int wide_end = Bytes == 3 ? w - 18 : w - 15;
  for (; j < wide_end; j += 16) {
    __m128i y16 = _mm_loadu_si128((const __m128i *)(y + j));
    __m256i y0 = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(y16), k.mul);
    __m256i y1 = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(y16, 8)), k.mul);
    __m256i r0, r1, g0, g1, b0, b1;
    if (CShift) {
      __m256i r = _mm256_loadu_si256((const __m256i *)(cr + j / 2));
      __m256i g = _mm256_loadu_si256((const __m256i *)(cg + j / 2));
      __m256i b = _mm256_loadu_si256((const __m256i *)(cb + j / 2));
      r0 = _mm256_permutevar8x32_epi32(r, dup_lo), r1 = _mm256_permutevar8x32_epi32(r, dup_hi);
      g0 = _mm256_permutevar8x32_epi32(g, dup_lo), g1 = _mm256_permutevar8x32_epi32(g, dup_hi);
      b0 = _mm256_permutevar8x32_epi32(b, dup_lo), b1 = _mm256_permutevar8x32_epi32(b, dup_hi);
    } else {
      r0 = _mm256_loadu_si256((const __m256i *)(cr + j));
      r1 = _mm256_loadu_si256((const __m256i *)(cr + j + 8));
      g0 = _mm256_loadu_si256((const __m256i *)(cg + j));
      g1 = _mm256_loadu_si256((const __m256i *)(cg + j + 8));
      b0 = _mm256_loadu_si256((const __m256i *)(cb + j));
      b1 = _mm256_loadu_si256((const __m256i *)(cb + j + 8));
    }
    uint8_t *d = dst + j * Bytes;
    put8<Bytes, Keep>(k, y0, r0, g0, b0, d);
    put8<Bytes, Keep>(k, y1, r1, g1, b1, d + 8 * Bytes);
  }
  for (; j < w; j++) {
    int32_t yy = y[j] * 65793;
    int t = j >> CShift;
    int c[3] = {cmodel_clamp16_8(yy + cr[t]), cmodel_clamp16_8(yy + cg[t]),
                cmodel_clamp16_8(yy + cb[t])};
    uint8_t *d = dst + j * Bytes;
    for (int q = 0; q < Bytes; q++) {
      if (l.order[q] >= 0)
        d[q] = (uint8_t)c[l.order[q]];
      else if (!Keep)
        d[q] = 255;
    }
  }
}

template <int CShift>
void rgb_row_for(const uint8_t *y, const int32_t *cr, const int32_t *cg, const int32_t *cb,
                 uint8_t *dst, int w, const Layout &l) {
  if (l.bytes == 3)
    rgb_row<CShift, 3, false>(y, cr, cg, cb, dst, w, l);
  else if (l.keep)
    rgb_row<CShift, 4, true>(y, cr, cg, cb, dst, w, l);
  else
    rgb_row<CShift, 4, false>(y, cr, cg, cb, dst, w, l);
}

void yuv_terms_to_rgb_row_avx2(const uint8_t *y, const int32_t *cr, const int32_t *cg,
                               const int32_t *cb, int cshift, uint8_t *dst, int w,
                               int out_model) {
  Layout l;
  if (!layout_of(out_model, l)) return;
  if (cshift)
    rgb_row_for<1>(y, cr, cg, cb, dst, w, l);
  else
    rgb_row_for<0>(y, cr, cg, cb, dst, w, l);
}

namespace {

// The 8-bit luma tables are trunc(k * c) for c = 19595.264, 38469.632 and
// 7471.104, which is k * A + floor(k * B / 125), less one where the product
// with the double coefficient lies just below a whole number (k = 125, 250).
// floor(x / 125) for x < 20200 is (x * 8389) >> 20. The corrections are read
// from the tables and the whole form is checked against every entry once.
struct LumaForm {
  bool ok = false;
  int a[3], b[3], c125[3], c250[3];
};

int luma_entry(const LumaForm &f, int ch, int k) {
  return f.a[ch] * k + ((f.b[ch] * k * 8389) >> 20) - (k == 125 ? f.c125[ch] : 0) -
         (k == 250 ? f.c250[ch] : 0);
}

LumaForm make_luma_form(const cmodel_tables *t) {
  LumaForm f;
  const int32_t *tables[3] = {t->r_to_y, t->g_to_y, t->b_to_y};
  const int a[3] = {19595, 38469, 7471}, b[3] = {33, 79, 13};
  for (int ch = 0; ch < 3; ch++) {
    f.a[ch] = a[ch];
    f.b[ch] = b[ch];
    f.c125[ch] = f.c250[ch] = 0;
    f.c125[ch] = luma_entry(f, ch, 125) - tables[ch][125];
    f.c250[ch] = luma_entry(f, ch, 250) - tables[ch][250];
    for (int k = 0; k < 256; k++)
      if (luma_entry(f, ch, k) != tables[ch][k]) return f;
  }
  f.ok = true;
  return f;
}

// Weighted channel (c * a / 255) and its luma term, eight pixels at a time.
__attribute__((target("avx2"))) inline __m256i luma_term(const LumaForm &f, int ch,
                                                         __m256i c, __m256i alpha) {
  __m256i x = _mm256_mullo_epi16(c, alpha);  // c * a < 65536, high halves stay 0
  __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(32897)), 23);
  __m256i term = _mm256_add_epi32(
      _mm256_mullo_epi32(k, _mm256_set1_epi32(f.a[ch])),
      _mm256_srli_epi32(
          _mm256_mullo_epi32(_mm256_mullo_epi32(k, _mm256_set1_epi32(f.b[ch])),
                             _mm256_set1_epi32(8389)),
          20));
  term = _mm256_sub_epi32(term, _mm256_and_si256(_mm256_cmpeq_epi32(k, _mm256_set1_epi32(125)),
                                                 _mm256_set1_epi32(f.c125[ch])));
  return _mm256_sub_epi32(term, _mm256_and_si256(_mm256_cmpeq_epi32(k, _mm256_set1_epi32(250)),
                                                 _mm256_set1_epi32(f.c250[ch])));
}

__attribute__((target("avx2"))) void rgba_luma_row(const LumaForm &f, const uint8_t *src,
                                                   uint8_t *y, int w) {
  const __m256i byte = _mm256_set1_epi32(0xff);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int j = 0;
  for (; j + 8 <= w; j += 8) {
    __m256i v = _mm256_loadu_si256((const __m256i *)(src + 4 * j));
    __m256i alpha = _mm256_srli_epi32(v, 24);
    __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(luma_term(f, 0, _mm256_and_si256(v, byte), alpha),
                         luma_term(f, 1, _mm256_and_si256(_mm256_srli_epi32(v, 8), byte), alpha)),
        luma_term(f, 2, _mm256_and_si256(_mm256_srli_epi32(v, 16), byte), alpha));
    // Shift and clamp as the plain loop does, then eight bytes in order.
    __m256i y16 = _mm256_packs_epi32(_mm256_srai_epi32(sum, 16), zero);
    __m256i y8 = _mm256_packus_epi16(y16, zero);
    y8 = _mm256_permutevar8x32_epi32(y8, order);
    _mm_storel_epi64((__m128i *)(y + j), _mm256_castsi256_si128(y8));
  }
  const cmodel_tables *t = yuv_table;
  for (; j < w; j++) {
    const uint8_t *s = src + 4 * j;
    int a = s[3];
    y[j] = (uint8_t)cmodel_rgb_to_y8(t, s[0] * a / 255, s[1] * a / 255, s[2] * a / 255);
  }
}

}  // namespace

bool rgba_weighted_luma_row_avx2(const uint8_t *src, uint8_t *y, int w) {
  if (!cpu_has_avx2() || !yuv_table) return false;
  static const LumaForm form = make_luma_form(yuv_table);
  if (!form.ok) return false;
  rgba_luma_row(form, src, y, w);
  return true;
}

__attribute__((target("ssse3"))) void rgb888_to_rgba8888_row_ssse3(const uint8_t *src,
                                                                  uint8_t *dst, int w) {
  const __m128i shuf = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32((int)0xff000000);
  int j = 0;
  // Each 16-byte read covers four pixels and four bytes of the next; the
  // last one must still end inside the row.
  for (; j + 6 <= w; j += 4) {
    __m128i in = _mm_loadu_si128((const __m128i *)(src + 3 * j));
    _mm_storeu_si128((__m128i *)(dst + 4 * j), _mm_or_si128(_mm_shuffle_epi8(in, shuf), alpha));
  }
  for (; j < w; j++) {
    dst[4 * j] = src[3 * j];
    dst[4 * j + 1] = src[3 * j + 1];
    dst[4 * j + 2] = src[3 * j + 2];
    dst[4 * j + 3] = 255;
  }
}

}  // namespace cmodel
