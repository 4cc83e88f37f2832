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
template <int CShift>
__attribute__((target("avx2"))) inline __m256i terms8(const int32_t *t, int j) {
  if (CShift == 0) return _mm256_loadu_si256((const __m256i *)(t + j));
  const __m256i dup = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  return _mm256_permutevar8x32_epi32(
      _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)(t + j / 2))), dup);
}

template <int CShift>
__attribute__((target("avx2"))) void rgb_row(const uint8_t *y, const int32_t *cr,
                                             const int32_t *cg, const int32_t *cb,
                                             uint8_t *dst, int w, const Layout &l) {
  // Shuffle of the packed lane (r0-3 g0-3 b0-3 0000) into pixel order, and
  // the bytes that are not colour (alpha to set, or bytes to keep).
  alignas(32) int8_t shuffle[32];
  alignas(32) uint8_t other[32];
  for (int lane = 0; lane < 2; lane++)
    for (int p = 0; p < 4; p++)
      for (int k = 0; k < 4; k++) {
        int at = lane * 16 + p * l.bytes + k;
        if (k >= l.bytes) continue;
        int c = l.order[k];
        shuffle[at] = int8_t(c < 0 ? -1 : c * 4 + p);
        other[at] = c < 0 ? 0xff : 0;
      }
  for (int lane = 0; lane < 2; lane++)
    for (int at = lane * 16 + 4 * l.bytes; at < lane * 16 + 16; at++) {
      shuffle[at] = -1;
      other[at] = 0;
    }
  const __m256i shuf = _mm256_load_si256((const __m256i *)shuffle);
  const __m256i mask = _mm256_load_si256((const __m256i *)other);
  const __m256i mul = _mm256_set1_epi32(65793);
  const __m256i zero = _mm256_setzero_si256();
  // 3-byte pixels: gather the two lanes' 12 bytes into 24 contiguous ones.
  const __m256i squeeze = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);

  int j = 0;
  // A 3-byte group is stored with 32-byte writes that reach 8 bytes past its
  // 24, so those stop early enough to stay inside the row.
  const int wide_end = l.bytes == 3 ? w - 10 : w - 7;
  for (; j < wide_end; j += 8) {
    __m256i Y = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i *)(y + j)));
    __m256i yy = _mm256_mullo_epi32(Y, mul);
    __m256i r = _mm256_srai_epi32(
        _mm256_add_epi32(yy, terms8<CShift>(cr, j)), 16);
    __m256i g = _mm256_srai_epi32(_mm256_add_epi32(yy, terms8<CShift>(cg, j)), 16);
    __m256i b = _mm256_srai_epi32(_mm256_add_epi32(yy, terms8<CShift>(cb, j)), 16);
    // Saturating packs clamp to 0..255 exactly like the plain loop.
    __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r, g), _mm256_packs_epi32(b, zero));
    __m256i px = _mm256_shuffle_epi8(bytes, shuf);
    uint8_t *d = dst + j * l.bytes;
    if (l.bytes == 3) {
      _mm256_storeu_si256((__m256i *)d, _mm256_permutevar8x32_epi32(px, squeeze));
    } else if (l.keep) {
      __m256i old = _mm256_loadu_si256((const __m256i *)d);
      _mm256_storeu_si256((__m256i *)d, _mm256_or_si256(px, _mm256_and_si256(old, mask)));
    } else {
      _mm256_storeu_si256((__m256i *)d, _mm256_or_si256(px, mask));
    }
  }
  for (; j < w; j++) {
    int32_t yy = y[j] * 65793;
    int k = j >> CShift;
    int c[3] = {cmodel_clamp16_8(yy + cr[k]), cmodel_clamp16_8(yy + cg[k]),
                cmodel_clamp16_8(yy + cb[k])};
    uint8_t *d = dst + j * l.bytes;
    for (int k = 0; k < l.bytes; k++) {
      if (l.order[k] >= 0)
        d[k] = (uint8_t)c[l.order[k]];
      else if (!l.keep)
        d[k] = 255;
    }
  }
}

void yuv_terms_to_rgb_row_avx2(const uint8_t *y, const int32_t *cr, const int32_t *cg,
                               const int32_t *cb, int cshift, uint8_t *dst, int w,
                               int out_model) {
  Layout l;
  if (!layout_of(out_model, l)) return;
  if (cshift)
    rgb_row<1>(y, cr, cg, cb, dst, w, l);
  else
    rgb_row<0>(y, cr, cg, cb, dst, w, l);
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
