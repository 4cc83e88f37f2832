// x86 forms of the row conversions in cmodel_fast.h, compiled for their
// instruction sets and chosen at run time.
#include "colormodels/cmodel_fast.h"

#include "colormodels/cmodel_forward16.h"
#include "colormodels/cmodel_private.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cmodel {

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool cpu_has_fma() {
  static const bool has = __builtin_cpu_supports("fma");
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
  int bytes;     // 3 or 4
  int order[4];  // source byte of each pixel byte (0 red, 1 green, 2 blue, -1 other)
  bool keep;     // the -1 byte keeps its previous contents (else 255)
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
__attribute__((target("avx2"))) void rgb_row(const uint8_t *y, const int32_t *cr, const int32_t *cg,
                                             const int32_t *cb, uint8_t *dst, int w,
                                             const Layout &l) {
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
                               const int32_t *cb, int cshift, uint8_t *dst, int w, int out_model) {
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
__attribute__((target("avx2"))) inline __m256i luma_term(const LumaForm &f, int ch, __m256i c,
                                                         __m256i alpha) {
  __m256i x = _mm256_mullo_epi16(c, alpha);  // c * a < 65536, high halves stay 0
  __m256i k = _mm256_srli_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(32897)), 23);
  __m256i term = _mm256_add_epi32(
      _mm256_mullo_epi32(k, _mm256_set1_epi32(f.a[ch])),
      _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(k, _mm256_set1_epi32(f.b[ch])),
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

__attribute__((target("ssse3"))) void rgb888_to_rgba8888_row_ssse3(const uint8_t *src, uint8_t *dst,
                                                                   int w) {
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

// Eight pixels from 24 bytes at S into 32 bytes with alpha 255: each lane
// reads 16 bytes, four pixels and four bytes of the next.
__attribute__((target("avx2"))) inline __m256i rgba_of_8(const uint8_t *s, __m256i shuf,
                                                         __m256i alpha) {
  __m256i in = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)s)),
                                       _mm_loadu_si128((const __m128i *)(s + 12)), 1);
  return _mm256_or_si256(_mm256_shuffle_epi8(in, shuf), alpha);
}

__attribute__((target("avx2"))) void rgb888_to_rgba8888_row_avx2(const uint8_t *src, uint8_t *dst,
                                                                 int w) {
  const __m256i shuf = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1,
                                        2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i alpha = _mm256_set1_epi32((int)0xff000000);
  int j = 0;
  // The reads of a group of eight end four bytes past its 24, so the last
  // group must leave at least two pixels of the row after it.
  for (; j + 10 <= w; j += 8)
    _mm256_storeu_si256((__m256i *)(dst + 4 * j), rgba_of_8(src + 3 * j, shuf, alpha));
  // The last pixels by the 16-byte form, which gives the same bytes.
  rgb888_to_rgba8888_row_ssse3(src + 3 * j, dst + 4 * j, w - j);
}

__attribute__((target("ssse3"))) void rgba8888_to_rgb888_row_ssse3(const uint8_t *src, uint8_t *dst,
                                                                   int w) {
  const __m128i zero = _mm_setzero_si128(), scale = _mm_set1_epi16((short)32897);
  // Each pixel's alpha under its four 16-bit channels.
  const __m128i alphas = _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int j = 0;
  // Each 16-byte write holds four pixels and four bytes that the next
  // write covers; the last one must still end inside the row.
  for (; j + 6 <= w; j += 4) {
    __m128i in = _mm_loadu_si128((const __m128i *)(src + 4 * j));
    __m128i lo = _mm_unpacklo_epi8(in, zero), hi = _mm_unpackhi_epi8(in, zero);
    // c * a fits 16 bits unsigned (at most 65025); the high half of its
    // product with 32897 is the plain loop's shift by 23 less 7.
    lo = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(lo, _mm_shuffle_epi8(lo, alphas)), scale),
                        7);
    hi = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(hi, _mm_shuffle_epi8(hi, alphas)), scale),
                        7);
    _mm_storeu_si128((__m128i *)(dst + 3 * j), _mm_shuffle_epi8(_mm_packus_epi16(lo, hi), pack));
  }
  for (; j < w; j++) {
    const uint8_t *s = src + 4 * j;
    for (int k = 0; k < 3; k++)
      dst[3 * j + k] = (uint8_t)(((unsigned)(s[k] * s[3]) * 32897u) >> 23);
  }
}

// ---- Pair-chroma rows, sixteen pixels to a register ----------------------
//
// With t the chroma term of a channel (a 16.16 table sum), the plain loop
// gives clamp((Y * 65793 + t) >> 16). Split t into tq = t >> 16 and
// tr = t & 0xffff: since Y * 65793 = Y * 65536 + Y * 257 and Y * 257 and tr
// both lie in 0..65535, the shifted sum is Y + tq + carry, the carry being
// Y * 257 + tr >= 65536. That is a 16-bit compare and two 16-bit additions
// per pixel, and the saturating pack does the clamp. The compare is signed,
// so both sides carry a bias: Y * 257 ^ 0x8000 against tr ^ 0x7fff. The
// term word t ^ 0x7fff holds the second in its low half and tq in its high.
//
// The terms themselves come from arithmetic instead of table reads: every
// inverse table entry is trunc(k * c), k = chroma - 128, which for n = |k|
// is n * A + floor(n * F / 65536) with the sign of k * c. A and F are
// derived from the tables and the form is checked against all their
// entries before it is used.

namespace {

struct ChromaTable {
  int a, f;  // |entry| = n * a + ((n * f) >> 16)
};

// A and F of one table whose entries have the sign of k * SIGN, or false.
bool derive_chroma(const int32_t *tab, int sign, ChromaTable &ct) {
  int64_t a = tab[129] * (int64_t)sign;  // k = 1
  if (a < 0) return false;
  int64_t lo = 0, hi = 65535;
  for (int k = -128; k < 128; k++) {
    if (!k) continue;
    int n = k < 0 ? -k : k;
    int64_t e = tab[k + 128] * (int64_t)sign * (k < 0 ? -1 : 1) - n * a;
    if (e < 0 || e >= 65536) return false;
    // floor(n * F / 65536) = e  <=>  65536 e <= n F < 65536 (e + 1)
    lo = std::max(lo, (65536 * e + n - 1) / n);
    hi = std::min(hi, (65536 * (e + 1) + n - 1) / n - 1);
  }
  if (lo > hi) return false;
  ct = {int(a), int(lo)};
  for (int k = -128; k < 128; k++) {
    int n = k < 0 ? -k : k;
    int32_t f = n * ct.a + ((n * ct.f) >> 16);
    int32_t want = k < 0 ? -f : k > 0 ? f : 0;
    if (want * sign != tab[k + 128]) return false;
  }
  return true;
}

struct ChromaForm {
  bool ok = false;
  ChromaTable vr, vg, ug, ub;  // v_to_r, -v_to_g, -u_to_g, u_to_b
};

ChromaForm make_chroma_form(const cmodel_tables *t) {
  ChromaForm f;
  f.ok = derive_chroma(t->vtor_tab, 1, f.vr) && derive_chroma(t->vtog_tab, -1, f.vg) &&
         derive_chroma(t->utog_tab, -1, f.ug) && derive_chroma(t->utob_tab, 1, f.ub);
  return f;
}

const ChromaForm &chroma_form() {
  static const ChromaForm form = make_chroma_form(yuv_table);
  return form;
}

// Per block of 32 pixels, for red, green and blue in turn: the low and the
// high term words of half A of the pixels, then those of half B, matching
// the lanes that unpacking the 32 luma bytes gives. For 3-byte output the
// luma is unpacked as loaded: A holds pixels 0-7 and 16-23, B 8-15 and
// 24-31. For 4-byte output the luma's groups of four are first gathered so
// that the channel bytes interleave straight into pixel order: A holds
// pixels 0-3, 8-11 | 4-7, 12-15 and B 16-19, 24-27 | 20-23, 28-31.
const int kBlock = 32;
const int kBlockTerms = 12 * 16;

// |k| * A + floor(|k| * F / 65536) with the sign of k, eight samples.
__attribute__((target("avx2"))) inline __m256i chroma_term(__m256i k, __m256i n,
                                                           const ChromaTable &ct) {
  __m256i f = _mm256_add_epi32(_mm256_mullo_epi32(n, _mm256_set1_epi32(ct.a)),
                               _mm256_mulhi_epu16(n, _mm256_set1_epi32(ct.f)));
  return _mm256_sign_epi32(f, k);
}

// The red, green and blue chroma terms of eight samples, K being U - 128
// and V - 128: V's red term, minus the green terms of V and U, U's blue term.
__attribute__((target("avx2"))) inline void chroma_terms(const ChromaForm &cf, __m256i ku,
                                                         __m256i kv, __m256i t[3]) {
  __m256i nu = _mm256_abs_epi32(ku), nv = _mm256_abs_epi32(kv);
  t[0] = chroma_term(kv, nv, cf.vr);
  t[1] = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), chroma_term(kv, nv, cf.vg)),
                          chroma_term(ku, nu, cf.ug));
  t[2] = chroma_term(ku, nu, cf.ub);
}

}  // namespace

bool pair_terms_ready() { return cpu_has_avx2() && yuv_table && chroma_form().ok; }

size_t pair_terms_bytes(int w) {
  return sizeof(int16_t) * kBlockTerms * (size_t)(w > 0 ? w / kBlock + 1 : 1);
}

__attribute__((target("avx2"))) void pair_terms_row_avx2(const uint8_t *u, const uint8_t *v, int w,
                                                         int out_model, int16_t *terms) {
  const ChromaForm &cf = chroma_form();
  const __m256i c128 = _mm256_set1_epi32(128), bias = _mm256_set1_epi32(0x7fff);
  // The chroma samples of each half, widened: for 3-byte output samples
  // 0-3 | 8-11 (A) and 4-7 | 12-15 (B), for 4-byte output 0, 1, 4, 5 |
  // 2, 3, 6, 7 (A) and 8, 9, 12, 13 | 10, 11, 14, 15 (B).
  alignas(32) static const int8_t picks[2][2][32] = {
      {
          {0, -1, -1, -1, 1, -1, -1, -1, 2,  -1, -1, -1, 3,  -1, -1, -1,
           8, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1, -1},
          {4,  -1, -1, -1, 5,  -1, -1, -1, 6,  -1, -1, -1, 7,  -1, -1, -1,
           12, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1},
      },
      {
          {0, -1, -1, -1, 1, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1,
           2, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1},
          {8,  -1, -1, -1, 9,  -1, -1, -1, 12, -1, -1, -1, 13, -1, -1, -1,
           10, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1},
      },
  };
  const int four = cmodel_calculate_pixelsize(out_model) == 4;
  const __m256i pick[2] = {_mm256_load_si256((const __m256i *)picks[four][0]),
                           _mm256_load_si256((const __m256i *)picks[four][1])};
  // Each sample's low and high halves, repeated for its two pixels.
  const __m256i low = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0,
                                       1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
  const __m256i high = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2,
                                        3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
  for (int j = 0; j + kBlock <= w; j += kBlock, terms += kBlockTerms) {
    __m256i ub = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)(u + j / 2)));
    __m256i vb = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)(v + j / 2)));
    for (int h = 0; h < 2; h++) {
      __m256i ku = _mm256_sub_epi32(_mm256_shuffle_epi8(ub, pick[h]), c128);
      __m256i kv = _mm256_sub_epi32(_mm256_shuffle_epi8(vb, pick[h]), c128);
      __m256i t[3];
      chroma_terms(cf, ku, kv, t);
      for (int c = 0; c < 3; c++) {
        __m256i word = _mm256_xor_si256(t[c], bias);
        int16_t *d = terms + c * 64 + h * 32;
        _mm256_storeu_si256((__m256i *)d, _mm256_shuffle_epi8(word, low));
        _mm256_storeu_si256((__m256i *)(d + 16), _mm256_shuffle_epi8(word, high));
      }
    }
  }
}

__attribute__((target("avx2"))) void pixel_terms_row_avx2(const uint8_t *u, const uint8_t *v, int w,
                                                          int32_t *cr, int32_t *cg, int32_t *cb) {
  const ChromaForm &cf = chroma_form();
  const __m256i c128 = _mm256_set1_epi32(128);
  int j = 0;
  for (; j + 8 <= w; j += 8) {
    __m256i ku =
        _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i *)(u + j))), c128);
    __m256i kv =
        _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i *)(v + j))), c128);
    __m256i t[3];
    chroma_terms(cf, ku, kv, t);
    _mm256_storeu_si256((__m256i *)(cr + j), t[0]);
    _mm256_storeu_si256((__m256i *)(cg + j), t[1]);
    _mm256_storeu_si256((__m256i *)(cb + j), t[2]);
  }
  const cmodel_tables *t = yuv_table;
  for (; j < w; j++) {
    int U = u[j], V = v[j];
    cr[j] = t->vtor_tab[V], cg[j] = t->vtog_tab[V] + t->utog_tab[U], cb[j] = t->utob_tab[U];
  }
}

size_t gather_plan_bytes(int w) { return 8 * (size_t)(w > 0 ? w / 8 : 0); }

void gather_plan(const int *cols, int w, uint8_t *plan) {
  int last = 0;
  for (int j = 0; j < w; j++) last = std::max(last, cols[j]);
  for (int g = 0; g + 8 <= w; g += 8, plan += 8) {
    const int base = cols[g];
    bool near = base + 15 <= last;
    for (int q = 0; q < 8 && near; q++) near = cols[g + q] >= base && cols[g + q] - base <= 15;
    for (int q = 0; q < 8; q++) plan[q] = near ? uint8_t(cols[g + q] - base) : 0xff;
  }
}

__attribute__((target("ssse3"))) void gather_bytes_ssse3(const uint8_t *src, const int *cols,
                                                         const uint8_t *plan, int w, uint8_t *dst) {
  int j = 0;
  for (; j + 8 <= w; j += 8, plan += 8) {
    if (plan[0] == 0xff) {
      for (int q = 0; q < 8; q++) dst[j + q] = src[cols[j + q]];
      continue;
    }
    __m128i in = _mm_loadu_si128((const __m128i *)(src + cols[j]));
    __m128i order = _mm_loadl_epi64((const __m128i *)plan);
    _mm_storel_epi64((__m128i *)(dst + j), _mm_shuffle_epi8(in, order));
  }
  for (; j < w; j++) dst[j] = src[cols[j]];
}

namespace {

// The 32 bytes of one channel of a block, in pixel order.
__attribute__((target("avx2"))) inline __m256i channel_bytes(const int16_t *t, __m256i ya,
                                                             __m256i yb, __m256i xa, __m256i xb) {
  const __m256i *p = (const __m256i *)t;
  __m256i a = _mm256_sub_epi16(_mm256_add_epi16(ya, _mm256_loadu_si256(p + 1)),
                               _mm256_cmpgt_epi16(xa, _mm256_loadu_si256(p)));
  __m256i b = _mm256_sub_epi16(_mm256_add_epi16(yb, _mm256_loadu_si256(p + 3)),
                               _mm256_cmpgt_epi16(xb, _mm256_loadu_si256(p + 2)));
  return _mm256_packus_epi16(a, b);
}

// Pixel byte q of a layout: 0-2 the channel, 3 alpha 255 or a kept byte.
template <int Bytes, int O0, int O1, int O2, int O3, bool Keep>
__attribute__((target("avx2"))) void pair_rgb_row(const uint8_t *y, const uint8_t *u,
                                                  const uint8_t *v, const int16_t *terms,
                                                  uint8_t *dst, int w) {
  const __m256i flip = _mm256_set1_epi8((char)0x80), low_byte = _mm256_set1_epi16(0xff);
  // 3-byte pixels: each channel is spread so that its pixel i sits at byte
  // 3i + q (mod 16) of its lane, then the three are merged chunk by chunk.
  alignas(32) int8_t spread[3][32], take1[3][32], take2[3][32];
  for (int q = 0; q < 3; q++)
    for (int p = 0; p < 32; p++) {
      spread[q][p] = int8_t((11 * ((p & 15) - q + 48)) & 15);
      int ch = (16 * q + (p & 15)) % 3;  // chunk q: the channel of byte p
      take1[q][p] = ch == 1 ? -1 : 0;
      take2[q][p] = ch == 2 ? -1 : 0;
    }
  static_assert(!Keep || O3 == 3, "the kept byte is the last of the pixel");
  // The kept byte of a pixel (only GX_BGR8888 keeps one).
  const __m256i keep = _mm256_set1_epi32((int)0xff000000);
  // 4-byte output: luma groups 0, 2, 4, 6 in the low lane, 1, 3, 5, 7 in
  // the high one (see the term layout).
  const __m256i gather = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  int j = 0;
  for (; j + kBlock <= w; j += kBlock, terms += kBlockTerms) {
    __m256i yv = _mm256_loadu_si256((const __m256i *)(y + j));
    if (Bytes == 4) yv = _mm256_permutevar8x32_epi32(yv, gather);
    __m256i yx = _mm256_xor_si256(yv, flip);
    __m256i xa = _mm256_unpacklo_epi8(yv, yx), xb = _mm256_unpackhi_epi8(yv, yx);
    // The luma words are the low bytes of the compare words.
    __m256i ya = _mm256_and_si256(xa, low_byte), yb = _mm256_and_si256(xb, low_byte);
    __m256i ch[4];
    ch[0] = channel_bytes(terms, ya, yb, xa, xb);
    ch[1] = channel_bytes(terms + 64, ya, yb, xa, xb);
    ch[2] = channel_bytes(terms + 128, ya, yb, xa, xb);
    ch[3] = _mm256_set1_epi8((char)0xff);
    uint8_t *d = dst + j * Bytes;
    if (Bytes == 3) {
      __m256i s0 = _mm256_shuffle_epi8(ch[O0], _mm256_load_si256((const __m256i *)spread[0]));
      __m256i s1 = _mm256_shuffle_epi8(ch[O1], _mm256_load_si256((const __m256i *)spread[1]));
      __m256i s2 = _mm256_shuffle_epi8(ch[O2], _mm256_load_si256((const __m256i *)spread[2]));
      __m256i c[3];
      for (int q = 0; q < 3; q++)
        c[q] = _mm256_blendv_epi8(
            _mm256_blendv_epi8(s0, s1, _mm256_load_si256((const __m256i *)take1[q])), s2,
            _mm256_load_si256((const __m256i *)take2[q]));
      // Lane 0 of the chunks holds bytes 0-47, lane 1 bytes 48-95.
      _mm256_storeu_si256((__m256i *)d, _mm256_permute2x128_si256(c[0], c[1], 0x20));
      _mm256_storeu_si256((__m256i *)(d + 32), _mm256_permute2x128_si256(c[2], c[0], 0x30));
      _mm256_storeu_si256((__m256i *)(d + 64), _mm256_permute2x128_si256(c[1], c[2], 0x31));
    } else {
      __m256i lo01 = _mm256_unpacklo_epi8(ch[O0], ch[O1]);
      __m256i hi01 = _mm256_unpackhi_epi8(ch[O0], ch[O1]);
      __m256i lo23 = _mm256_unpacklo_epi8(ch[O2], ch[O3]);
      __m256i hi23 = _mm256_unpackhi_epi8(ch[O2], ch[O3]);
      // Pixels 0-7, 8-15, 16-23 and 24-31, each already in order.
      __m256i out[4] = {_mm256_unpacklo_epi16(lo01, lo23), _mm256_unpackhi_epi16(lo01, lo23),
                        _mm256_unpacklo_epi16(hi01, hi23), _mm256_unpackhi_epi16(hi01, hi23)};
      for (int q = 0; q < 4; q++) {
        __m256i *o = (__m256i *)(d + 32 * q);
        if (Keep) out[q] = _mm256_blendv_epi8(out[q], _mm256_loadu_si256(o), keep);
        _mm256_storeu_si256(o, out[q]);
      }
    }
  }
  // The last pixels of a row that does not fill a block, from the tables.
  const cmodel_tables *t = yuv_table;
  const int order[4] = {O0, O1, O2, O3};
  for (; j < w; j++) {
    int U = u[j >> 1], V = v[j >> 1];
    int32_t yy = y[j] * 65793;
    int c[4] = {cmodel_clamp16_8(yy + t->vtor_tab[V]),
                cmodel_clamp16_8(yy + t->vtog_tab[V] + t->utog_tab[U]),
                cmodel_clamp16_8(yy + t->utob_tab[U]), 255};
    uint8_t *d = dst + j * Bytes;
    for (int q = 0; q < Bytes; q++)
      if (!(Keep && order[q] == 3)) d[q] = (uint8_t)c[order[q]];
  }
}

}  // namespace

void pair_terms_to_rgb_row_avx2(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                                const int16_t *terms, uint8_t *dst, int w, int out_model) {
  switch (out_model) {
    case GX_RGB888: pair_rgb_row<3, 0, 1, 2, 3, false>(y, u, v, terms, dst, w); break;
    case GX_BGR888: pair_rgb_row<3, 2, 1, 0, 3, false>(y, u, v, terms, dst, w); break;
    case GX_BGR8888: pair_rgb_row<4, 2, 1, 0, 3, true>(y, u, v, terms, dst, w); break;
    case GX_RGBA8888: pair_rgb_row<4, 0, 1, 2, 3, false>(y, u, v, terms, dst, w); break;
    case GX_ARGB8888: pair_rgb_row<4, 3, 0, 1, 2, false>(y, u, v, terms, dst, w); break;
    case GX_ABGR8888: pair_rgb_row<4, 3, 2, 1, 0, false>(y, u, v, terms, dst, w); break;
  }
}

// ---- GX_RGBA_FLOAT laid over black, into 8-bit Y, U and V ------------------

namespace {

// The integer form of the forward tables, four 64-bit lanes at a time:
// term k of entry i is (i * m + add) >> shift. AVX2 multiplies 32-bit
// halves only, so m is split into mh * 2^16 + ml (ml below 2^16, both
// products exact), and the shift is taken as the high half of the sum
// moved left by 32 - shift, which fits because every term fits 32 bits.
// A term whose products stay below 2^53 is also worked out in double
// precision, as floor(i * dm + dadd): m and add scaled by 2^-shift, every
// product and sum exact. DEXACT says the form gave every entry back.
struct LaneForward {
  int64_t mh[9], ml[9], add[9];
  int lshift[9];
  double dm[9], dadd[9];
  bool dexact[9];
  bool ok;
};

// One term's constants, spread over the lanes once a row.
struct TermLanes {
  __m256i mh, ml, add;
  __m128i lshift;
  __m256d dm, dadd;
  bool exact;
};

__attribute__((target("avx2"))) inline TermLanes term_lanes(const LaneForward &f, int k) {
  return {_mm256_set1_epi64x(f.mh[k]),
          _mm256_set1_epi64x(f.ml[k]),
          _mm256_set1_epi64x(f.add[k]),
          _mm_cvtsi32_si128(f.lshift[k]),
          _mm256_set1_pd(f.dm[k]),
          _mm256_set1_pd(f.dadd[k]),
          f.dexact[k]};
}

// The term of four entries I held in 64-bit lanes.
__attribute__((target("avx2"))) inline __m128i lane_term(const TermLanes &t, __m256i i) {
  __m256i hi = _mm256_mul_epi32(i, t.mh);
  __m256i lo = _mm256_mul_epu32(i, t.ml);
  __m256i x = _mm256_add_epi64(_mm256_add_epi64(_mm256_slli_epi64(hi, 16), lo), t.add);
  x = _mm256_sll_epi64(x, t.lshift);
  __m256i odd = _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7));
  return _mm256_castsi256_si128(odd);
}

// The term of four entries I held as doubles, by the cheaper double form
// where it is exact.
__attribute__((target("avx2"))) inline __m128i term_epi32(const TermLanes &t, __m256d i) {
  if (t.exact)
    return _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(_mm256_mul_pd(i, t.dm), t.dadd)));
  return lane_term(t, _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(i)));
}

// The three terms of one output.
struct OutputLanes {
  TermLanes r, g, b;
};

__attribute__((target("avx2"))) inline OutputLanes output_lanes(const LaneForward &f, int k) {
  return {term_lanes(f, 3 * k), term_lanes(f, 3 * k + 1), term_lanes(f, 3 * k + 2)};
}

__attribute__((target("avx2"))) bool lane_form_holds(const LaneForward &f) {
  const Forward16 &form = forward16();
  for (int k = 0; k < 9; k++)
    for (int i = 0; i < 65536; i += 4) {
      __m128i t = lane_term(term_lanes(f, k), _mm256_setr_epi64x(i, i + 1, i + 2, i + 3));
      int32_t got[4];
      memcpy(got, &t, sizeof(got));
      for (int n = 0; n < 4; n++)
        if (got[n] != forward16_term(form, k, i + n)) return false;
    }
  return true;
}

LaneForward make_lane_forward() {
  LaneForward d = {};
  if (!yuv_table) return d;
  const Forward16 &f = forward16();
  if (!f.ok) return d;
  for (int k = 0; k < 9; k++) {
    if (f.shift[k] < 0 || f.shift[k] > 32 || std::llabs(f.m[k]) >= ((int64_t)1 << 46)) return d;
    d.mh[k] = f.m[k] >> 16;
    d.ml[k] = f.m[k] & 0xffff;
    d.add[k] = f.add[k];
    d.lshift[k] = 32 - f.shift[k];
    d.dm[k] = std::ldexp((double)f.m[k], -f.shift[k]);
    d.dadd[k] = std::ldexp((double)f.add[k], -f.shift[k]);
    d.dexact[k] =
        std::llabs(f.m[k]) < ((int64_t)1 << 36) && std::llabs(f.add[k]) < ((int64_t)1 << 52);
    for (int i = 0; i < 65536 && d.dexact[k]; i++)
      if (std::floor((double)i * d.dm[k] + d.dadd[k]) != (double)forward16_term(f, k, i))
        d.dexact[k] = false;
  }
  d.ok = lane_form_holds(d);
  return d;
}

const LaneForward *lane_forward() {
  if (!cpu_has_avx2() || !yuv_table) return nullptr;
  static const LaneForward form = make_lane_forward();
  return form.ok ? &form : nullptr;
}

// C(x): clamped to 0..1, NaN as 0 (the maximum gives its second operand
// when the first is not a number).
__attribute__((target("avx2"))) inline __m128 clamp01_ps(__m128 x) {
  return _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

__attribute__((target("avx2"))) inline __m256d trunc_pd(__m256d x) {
  return _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

struct Rgb4d {
  __m256d r, g, b;
};

// Four pixels STRIDE bytes apart: 255 * C(c) * Q(a, 257) for each channel,
// truncated, as the plain loop gives it. The product is exact in double in
// either order (C has 24 significant bits, 255 needs 8 and Q(a, 257) 9), so
// the two constants are multiplied once for all three channels.
__attribute__((target("avx2"))) inline Rgb4d weighted257_4d(const uint8_t *p, ptrdiff_t stride) {
  __m128 p0 = _mm_loadu_ps((const float *)p);
  __m128 p1 = _mm_loadu_ps((const float *)(p + stride));
  __m128 p2 = _mm_loadu_ps((const float *)(p + 2 * stride));
  __m128 p3 = _mm_loadu_ps((const float *)(p + 3 * stride));
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  __m256d a257 = trunc_pd(_mm256_mul_pd(_mm256_cvtps_pd(clamp01_ps(p3)), _mm256_set1_pd(257.0)));
  __m256d k = _mm256_mul_pd(a257, _mm256_set1_pd(255.0));
  return {trunc_pd(_mm256_mul_pd(_mm256_cvtps_pd(clamp01_ps(p0)), k)),
          trunc_pd(_mm256_mul_pd(_mm256_cvtps_pd(clamp01_ps(p1)), k)),
          trunc_pd(_mm256_mul_pd(_mm256_cvtps_pd(clamp01_ps(p2)), k))};
}

// One output of four pixels as bytes: the 24.8 sum shifted to 16 bits and
// clamped, then its high byte, which is the sum shifted by 16 and clamped
// to 0..255.
__attribute__((target("avx2"))) inline void store4(const OutputLanes &o, const Rgb4d &c,
                                                   uint8_t *out) {
  __m128i sum = _mm_add_epi32(_mm_add_epi32(term_epi32(o.r, c.r), term_epi32(o.g, c.g)),
                              term_epi32(o.b, c.b));
  __m128i v = _mm_srai_epi32(sum, 16);
  v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
  int32_t word = _mm_cvtsi128_si32(v);
  memcpy(out, &word, 4);
}

// One pixel the plain way: the channels as the plain loop weights them and
// the integer form of the tables.
inline int weighted257(const uint8_t *s, int c) {
  float x[4];
  memcpy(x, s, sizeof(x));
  auto clamp = [](float v) -> float { return !(v >= 0) ? 0.0f : v > 1 ? 1.0f : v; };
  double a257 = (int)((double)clamp(x[3]) * 257);
  return (int)(255.0 * clamp(x[c]) * a257);
}
inline uint8_t plain_output(const uint8_t *s, int k) {
  const Forward16 &f = forward16();
  int r = weighted257(s, 0), g = weighted257(s, 1), b = weighted257(s, 2);
  int32_t sum = forward16_term(f, 3 * k, r) + forward16_term(f, 3 * k + 1, g) +
                forward16_term(f, 3 * k + 2, b);
  return (uint8_t)(cmodel_clamp8_16(sum) >> 8);
}

__attribute__((target("avx2"))) void float_luma_row(const LaneForward &f, const uint8_t *src,
                                                    uint8_t *y, int w) {
  const OutputLanes luma = output_lanes(f, 0);
  int j = 0;
  for (; j + 4 <= w; j += 4) store4(luma, weighted257_4d(src + 16 * j, 16), y + j);
  for (; j < w; j++) y[j] = plain_output(src + 16 * j, 0);
}

__attribute__((target("avx2"))) void float_chroma_row(const LaneForward &f, const uint8_t *src,
                                                      uint8_t *u, uint8_t *v, int w) {
  const int samples = (w + 1) / 2;
  const OutputLanes cu = output_lanes(f, 1), cv = output_lanes(f, 2);
  int k = 0;
  // Sample k comes from pixel 2k + 1 while that lies in the row.
  for (; k + 4 <= samples && 2 * (k + 3) + 1 < w; k += 4) {
    Rgb4d c = weighted257_4d(src + 16 * (2 * k + 1), 32);
    store4(cu, c, u + k);
    store4(cv, c, v + k);
  }
  for (; k < samples; k++) {
    const uint8_t *s = src + 16 * (2 * k + 1 < w ? 2 * k + 1 : 2 * k);
    u[k] = plain_output(s, 1);
    v[k] = plain_output(s, 2);
  }
}

// The same terms by one fused multiply-add in double precision, rounded
// down: term k of entry i as floor(fma(i, dm, dadd)), dm and dadd being m
// and add scaled by 2^-shift. The rounding of the sum is not always exact
// here, so the form is checked against every entry of every table, which
// are all the entries the rows can ask for. Luma terms are never negative,
// and there the truncation of the conversion does the rounding down. OK says
// the form gave every entry back.
struct FusedForward {
  double dm[9], dadd[9];
  bool ok;
};

__attribute__((target("avx2,fma"))) FusedForward make_fused_forward() {
  FusedForward d = {};
  const Forward16 &f = forward16();
  if (!f.ok) return d;
  for (int k = 0; k < 9; k++) {
    d.dm[k] = std::ldexp((double)f.m[k], -f.shift[k]);
    // An add too long for a double is taken at the nearest one below it, so
    // that rounding it cannot lift a sum over a whole number.
    double add_d = (double)f.add[k];
    if ((int64_t)add_d > f.add[k]) add_d = std::nextafter(add_d, -INFINITY);
    d.dadd[k] = std::ldexp(add_d, -f.shift[k]);
    const __m256d m = _mm256_set1_pd(d.dm[k]), add = _mm256_set1_pd(d.dadd[k]);
    for (int i = 0; i < 65536; i += 4) {
      __m256d x = _mm256_fmadd_pd(_mm256_setr_pd(i, i + 1, i + 2, i + 3), m, add);
      if (k >= 3) x = _mm256_floor_pd(x);
      __m128i t = _mm256_cvttpd_epi32(x);
      int32_t got[4];
      memcpy(got, &t, sizeof(got));
      for (int n = 0; n < 4; n++)
        if (got[n] != forward16_term(f, k, i + n)) return d;
    }
  }
  d.ok = true;
  return d;
}

const FusedForward *fused_forward() {
  if (!cpu_has_fma()) return nullptr;
  if (!cpu_has_avx2() || !yuv_table) return nullptr;
  static const FusedForward form = make_fused_forward();
  return form.ok ? &form : nullptr;
}

struct FusedLanes {
  __m256d m[3], add[3];
};

__attribute__((target("avx2,fma"))) inline FusedLanes fused_lanes(const FusedForward &f, int k) {
  FusedLanes l;
  for (int c = 0; c < 3; c++) {
    l.m[c] = _mm256_set1_pd(f.dm[3 * k + c]);
    l.add[c] = _mm256_set1_pd(f.dadd[3 * k + c]);
  }
  return l;
}

// One output of four pixels as bytes, as store4 gives them; chroma terms
// are rounded down (FLOOR), luma terms need only the truncation.
template <bool Floor>
__attribute__((target("avx2,fma"))) inline __m256d fused_term(const FusedLanes &o, int c,
                                                              __m256d i) {
  __m256d x = _mm256_fmadd_pd(i, o.m[c], o.add[c]);
  return Floor ? _mm256_floor_pd(x) : x;
}
template <bool Floor>
__attribute__((target("avx2,fma"))) inline __m128i fused_output4(const FusedLanes &o,
                                                                 const Rgb4d &c) {
  __m128i r = _mm256_cvttpd_epi32(fused_term<Floor>(o, 0, c.r));
  __m128i g = _mm256_cvttpd_epi32(fused_term<Floor>(o, 1, c.g));
  __m128i b = _mm256_cvttpd_epi32(fused_term<Floor>(o, 2, c.b));
  __m128i v = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(r, g), b), 16);
  return _mm_packus_epi16(_mm_packs_epi32(v, v), v);
}

// Luma of every pixel and, with CHROMA, the shared chroma of the row (sample
// k from pixel 2k + 1, or the lone last pixel), each pixel weighted once.
template <bool Chroma>
__attribute__((target("avx2,fma"))) inline void fused_row(const FusedForward &f, const uint8_t *src,
                                                          uint8_t *y, uint8_t *u, uint8_t *v,
                                                          int w) {
  const FusedLanes luma = fused_lanes(f, 0);
  const FusedLanes cu = Chroma ? fused_lanes(f, 1) : FusedLanes{};
  const FusedLanes cv = Chroma ? fused_lanes(f, 2) : FusedLanes{};
  int j = 0;
  for (; j + 8 <= w; j += 8) {
    Rgb4d p = weighted257_4d(src + 16 * j, 16), q = weighted257_4d(src + 16 * j + 64, 16);
    __m128i a = fused_output4<false>(luma, p), b = fused_output4<false>(luma, q);
    _mm_storel_epi64((__m128i *)(y + j), _mm_unpacklo_epi32(a, b));
    if constexpr (Chroma) {
      // Pixels 1, 3, 5 and 7: the odd lanes of both, in order.
      Rgb4d odd = {_mm256_permute4x64_pd(_mm256_unpackhi_pd(p.r, q.r), 0xd8),
                   _mm256_permute4x64_pd(_mm256_unpackhi_pd(p.g, q.g), 0xd8),
                   _mm256_permute4x64_pd(_mm256_unpackhi_pd(p.b, q.b), 0xd8)};
      int32_t su = _mm_cvtsi128_si32(fused_output4<true>(cu, odd));
      int32_t sv = _mm_cvtsi128_si32(fused_output4<true>(cv, odd));
      memcpy(u + j / 2, &su, 4);
      memcpy(v + j / 2, &sv, 4);
    }
  }
  for (int t = j; t < w; t++) y[t] = plain_output(src + 16 * t, 0);
  if constexpr (Chroma) {
    for (int k = j / 2; k < (w + 1) / 2; k++) {
      const uint8_t *s = src + 16 * (2 * k + 1 < w ? 2 * k + 1 : 2 * k);
      u[k] = plain_output(s, 1);
      v[k] = plain_output(s, 2);
    }
  }
}

__attribute__((target("avx2,fma"))) void fused_luma_row(const FusedForward &f, const uint8_t *src,
                                                        uint8_t *y, int w) {
  fused_row<false>(f, src, y, nullptr, nullptr, w);
}

__attribute__((target("avx2,fma"))) void fused_luma_chroma_row(const FusedForward &f,
                                                               const uint8_t *src, uint8_t *y,
                                                               uint8_t *u, uint8_t *v, int w) {
  fused_row<true>(f, src, y, u, v, w);
}

}  // namespace

bool rgba_float_luma_row_avx2(const uint8_t *src, uint8_t *y, int w) {
  if (const FusedForward *ff = fused_forward()) {
    fused_luma_row(*ff, src, y, w);
    return true;
  }
  const LaneForward *f = lane_forward();
  if (!f) return false;
  float_luma_row(*f, src, y, w);
  return true;
}

bool rgba_float_chroma_row_avx2(const uint8_t *src, uint8_t *u, uint8_t *v, int w) {
  const LaneForward *f = lane_forward();
  if (!f) return false;
  float_chroma_row(*f, src, u, v, w);
  return true;
}

bool rgba_float_rows_ready() { return fused_forward() != nullptr; }

bool rgba_float_luma_chroma_row_avx2(const uint8_t *src, uint8_t *y, uint8_t *u, uint8_t *v,
                                     int w) {
  const FusedForward *f = fused_forward();
  if (!f) return false;
  fused_luma_chroma_row(*f, src, y, u, v, w);
  return true;
}

}  // namespace cmodel
