// The vector Normal loop of 8-bit RGBA, eight pixels a step.
//
// At full opacity the weight is 255 × in_a and the transparency
// 255 × (255 − in_a), so the quotient is (out × (255 − in_a) + in × in_a)
// / 255, whose numerator fits 16 bits: sixteen samples a vector, divided by
// 255 with an exact multiply-high and shift.
//
// At other opacities the quotient is split into two divisions by 255 of
// 16-bit numbers (blend_lanes).
#include "editor/compositing/blendengine.h"

#include <immintrin.h>

#define VZ_AVX2 __attribute__((target("avx2")))

namespace {

// floor(x / 255) for any unsigned 16-bit x: (x × 0x8081) >> 23.
VZ_AVX2 inline __m256i div255(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16((short)0x8081)), 7);
}

}  // namespace

VZ_AVX2 static void normal_opaque_avx2(uint8_t *out, const uint8_t *in, int w) {
  const __m256i alpha_bytes = _mm256_set1_epi32((int)0xff000000u);
  const __m256i spread_alpha =
      _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                       7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  int x = 0;
  for (; x + 8 <= w; x += 8, in += 32, out += 32) {
    __m256i vin = _mm256_loadu_si256((const __m256i *)in);
    __m256i vout = _mm256_loadu_si256((const __m256i *)out);
    __m256i a = _mm256_shuffle_epi8(vin, spread_alpha);
    __m256i t = _mm256_xor_si256(a, ones);
    // Lanes of 16 bits, in the order the final pack restores.
    __m256i lo = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(vout, zero), _mm256_unpacklo_epi8(t, zero)),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(vin, zero), _mm256_unpacklo_epi8(a, zero)));
    __m256i hi = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(vout, zero), _mm256_unpackhi_epi8(t, zero)),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(vin, zero), _mm256_unpackhi_epi8(a, zero)));
    __m256i packed = _mm256_packus_epi16(div255(lo), div255(hi));
    __m256i result = _mm256_blendv_epi8(packed, _mm256_max_epu8(vin, vout), alpha_bytes);
    _mm256_storeu_si256((__m256i *)out, result);
  }
  if (x < w) blend_normal_rgba8_plain(out, in, w - x, 255);
}

// Sixteen samples of any opacity: out + floor((in − out) × W / 65025) with
// W = o × in_a. With W = 255 q + r (r < 255), |in − out| × W / 255 is
// |in − out| × q plus |in − out| × r / 255, so both divisions by 255 work on
// 16-bit numbers; a floor of floors (ceiling of ceilings for a negative
// difference) is the floor (ceiling) of the whole quotient.
VZ_AVX2 inline __m256i blend_lanes(__m256i in, __m256i out, __m256i a, __m256i o) {
  const __m256i c254 = _mm256_set1_epi16(254);
  __m256i w = _mm256_mullo_epi16(a, o);
  __m256i q = div255(w);
  __m256i r = _mm256_sub_epi16(w, _mm256_mullo_epi16(q, _mm256_set1_epi16(255)));
  __m256i d = _mm256_sub_epi16(in, out);
  __m256i ad = _mm256_abs_epi16(d);
  __m256i whole = _mm256_mullo_epi16(ad, q);
  __m256i part = _mm256_mullo_epi16(ad, r);
  __m256i down = div255(_mm256_add_epi16(whole, div255(part)));
  __m256i up =
      div255(_mm256_add_epi16(_mm256_add_epi16(whole, div255(_mm256_add_epi16(part, c254))), c254));
  __m256i negative = _mm256_cmpgt_epi16(_mm256_setzero_si256(), d);
  return _mm256_blendv_epi8(_mm256_add_epi16(out, down), _mm256_sub_epi16(out, up), negative);
}

VZ_AVX2 static void normal_avx2(uint8_t *out, const uint8_t *in, int w, int o) {
  const __m256i alpha_bytes = _mm256_set1_epi32((int)0xff000000u);
  const __m256i spread_alpha =
      _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                       7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i o16 = _mm256_set1_epi16((short)o);
  int x = 0;
  for (; x + 8 <= w; x += 8, in += 32, out += 32) {
    __m256i vin = _mm256_loadu_si256((const __m256i *)in);
    __m256i vout = _mm256_loadu_si256((const __m256i *)out);
    __m256i a = _mm256_shuffle_epi8(vin, spread_alpha);
    __m256i lo = blend_lanes(_mm256_unpacklo_epi8(vin, zero), _mm256_unpacklo_epi8(vout, zero),
                             _mm256_unpacklo_epi8(a, zero), o16);
    __m256i hi = blend_lanes(_mm256_unpackhi_epi8(vin, zero), _mm256_unpackhi_epi8(vout, zero),
                             _mm256_unpackhi_epi8(a, zero), o16);
    __m256i result =
        _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), _mm256_max_epu8(vin, vout), alpha_bytes);
    _mm256_storeu_si256((__m256i *)out, result);
  }
  if (x < w) blend_normal_rgba8_plain(out, in, w - x, o);
}

bool blend_normal_rgba8_avx2(uint8_t *out, const uint8_t *in, int w, int o) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) return false;
  if (o == 255)
    normal_opaque_avx2(out, in, w);
  else
    normal_avx2(out, in, w, o);
  return true;
}
