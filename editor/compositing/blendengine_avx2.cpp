// The vector Normal loop of 8-bit RGBA, eight pixels a step.
//
// At full opacity the weight is 255 × in_a and the transparency
// 255 × (255 − in_a), so the quotient is (out × (255 − in_a) + in × in_a)
// / 255, whose numerator fits 16 bits: sixteen samples a vector, divided by
// 255 with an exact multiply-high and shift.
//
// At other opacities every product and sum of the formula is an integer
// below 2^24, so single-precision floats hold it exactly; the quotient by
// 65025 comes from a multiply by the reciprocal, corrected by one with the
// exact remainder.
#include "editor/compositing/blendengine.h"

#include <immintrin.h>

#define VZ_AVX2 __attribute__((target("avx2,fma")))

namespace {

// Two pixels' colour samples, one 32-bit lane each, with the weight of each
// pixel's input alpha spread over its four lanes.
VZ_AVX2 inline __m256i blend_two(__m128i in8, __m128i out8, __m256 o) {
  const __m256 d = _mm256_set1_ps(65025.0f);
  const __m256 rd = _mm256_set1_ps(1.0f / 65025.0f);
  __m256i in = _mm256_cvtepu8_epi32(in8);
  __m256i out = _mm256_cvtepu8_epi32(out8);
  __m256 inf = _mm256_cvtepi32_ps(in);
  __m256 outf = _mm256_cvtepi32_ps(out);
  __m256 a = _mm256_cvtepi32_ps(_mm256_shuffle_epi32(in, 0xff));
  __m256 W = _mm256_mul_ps(o, a);
  __m256 T = _mm256_sub_ps(d, W);
  __m256 x = _mm256_fmadd_ps(inf, W, _mm256_mul_ps(outf, T));
  __m256 q = _mm256_round_ps(_mm256_mul_ps(x, rd), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  __m256 r = _mm256_fnmadd_ps(q, d, x);
  q = _mm256_add_ps(q, _mm256_and_ps(_mm256_cmp_ps(r, d, _CMP_GE_OQ), _mm256_set1_ps(1)));
  q = _mm256_sub_ps(q, _mm256_and_ps(_mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_LT_OQ),
                                     _mm256_set1_ps(1)));
  return _mm256_cvtps_epi32(q);
}

// floor(x / 255) for any unsigned 16-bit x: (x × 0x8081) >> 23.
VZ_AVX2 inline __m256i div255(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16((short)0x8081)), 7);
}

}  // namespace

VZ_AVX2 static void normal_opaque_avx2(uint8_t *out, const uint8_t *in, int w) {
  const __m256i alpha_bytes = _mm256_set1_epi32((int)0xff000000u);
  const __m256i spread_alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                                3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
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

VZ_AVX2 static void normal_avx2(uint8_t *out, const uint8_t *in, int w, int o) {
  const __m256 of = _mm256_set1_ps((float)o);
  const __m256i alpha_bytes = _mm256_set1_epi32((int)0xff000000u);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 8 <= w; x += 8, in += 32, out += 32) {
    __m256i vin = _mm256_loadu_si256((const __m256i *)in);
    __m256i vout = _mm256_loadu_si256((const __m256i *)out);
    __m128i in_lo = _mm256_castsi256_si128(vin), in_hi = _mm256_extracti128_si256(vin, 1);
    __m128i out_lo = _mm256_castsi256_si128(vout), out_hi = _mm256_extracti128_si256(vout, 1);
    __m256i p01 = blend_two(in_lo, out_lo, of);
    __m256i p23 = blend_two(_mm_srli_si128(in_lo, 8), _mm_srli_si128(out_lo, 8), of);
    __m256i p45 = blend_two(in_hi, out_hi, of);
    __m256i p67 = blend_two(_mm_srli_si128(in_hi, 8), _mm_srli_si128(out_hi, 8), of);
    // Lanes hold pixels 0 2 4 6 | 1 3 5 7 after packing; put them in order.
    __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(p01, p23), _mm256_packs_epi32(p45, p67));
    packed = _mm256_permutevar8x32_epi32(packed, order);
    __m256i alpha = _mm256_max_epu8(vin, vout);
    __m256i result = _mm256_blendv_epi8(packed, alpha, alpha_bytes);
    _mm256_storeu_si256((__m256i *)out, result);
  }
  if (x < w) blend_normal_rgba8_plain(out, in, w - x, o);
}

bool blend_normal_rgba8_avx2(uint8_t *out, const uint8_t *in, int w, int o) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
  if (o == 255)
    normal_opaque_avx2(out, in, w);
  else
    normal_avx2(out, in, w, o);
  return true;
}
