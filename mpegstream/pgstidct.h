/* The integer inverse transform of the MPEG stream library in vector
 * form, as inline functions: the library's own block decoding uses them,
 * and so may a caller that keeps the transformed rows in registers for
 * what it does next instead of going through memory. */
#ifndef PGST_PGSTIDCT_H
#define PGST_PGSTIDCT_H

#include <stdint.h>

/* Inverse transform constants: 2048 x sqrt(2) x cos(k pi / 16). */
#define PGST_IDCT_W1 2841
#define PGST_IDCT_W2 2676
#define PGST_IDCT_W3 2408
#define PGST_IDCT_W5 1609
#define PGST_IDCT_W6 1108
#define PGST_IDCT_W7 565

#ifdef __SSE2__
#include <emmintrin.h>

/* The 8 x 8 block of 16-bit values whose rows are R, transposed. */
static inline __attribute__((always_inline)) void pgst_idct_transpose8(
    __m128i r[8]) {
  __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]),
          a1 = _mm_unpackhi_epi16(r[0], r[1]),
          a2 = _mm_unpacklo_epi16(r[2], r[3]),
          a3 = _mm_unpackhi_epi16(r[2], r[3]),
          a4 = _mm_unpacklo_epi16(r[4], r[5]),
          a5 = _mm_unpackhi_epi16(r[4], r[5]),
          a6 = _mm_unpacklo_epi16(r[6], r[7]),
          a7 = _mm_unpackhi_epi16(r[6], r[7]);
  __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2),
          b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3),
          b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6),
          b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

/* The passes of the library's transform with all eight lanes in one
 * 256-bit register; pgst_idct_avx2 gives the transformed rows of BLOCK,
 * which pgstvideo_idct_conversion stores over it where the processor has
 * AVX2. */
#define PGST_IDCT_AVX2 \
  __attribute__((target("avx2"), always_inline)) static inline

PGST_IDCT_AVX2 __m256i pgst_scale181_avx2(__m256i v) {
  __m256i h = _mm256_srai_epi32(v, 8);
  __m256i h181 = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_slli_epi32(h, 7), _mm256_slli_epi32(h, 5)),
      _mm256_add_epi32(
          _mm256_add_epi32(_mm256_slli_epi32(h, 4), _mm256_slli_epi32(h, 2)),
          h));
  __m256i l181 = _mm256_madd_epi16(_mm256_and_si256(v, _mm256_set1_epi32(255)),
                                   _mm256_set1_epi32(181));
  return _mm256_add_epi32(
      h181,
      _mm256_srai_epi32(_mm256_add_epi32(l181, _mm256_set1_epi32(128)), 8));
}

PGST_IDCT_AVX2 __m256i pgst_interleave_avx2(__m128i a, __m128i b) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_unpacklo_epi16(a, b)),
      _mm_unpackhi_epi16(a, b), 1);
}

PGST_IDCT_AVX2 __m128i pgst_narrow_avx2(__m256i v) {
  v = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
  return _mm_packs_epi32(_mm256_castsi256_si128(v),
                         _mm256_extracti128_si256(v, 1));
}

/* One pass of the transform on the inputs X[0] to X[7] given as the
 * pairs pgst_interleave_avx2 makes of them: P04 of X[0] and X[4], P17 of
 * X[1] and X[7], P53 of X[5] and X[3], P26 of X[2] and X[6]. A caller whose
 * values already lie in pairs (a column-wise layout's neighbours) so skips
 * the transposition and the interleaving. */
PGST_IDCT_AVX2 void pgst_idct_pass_pairs_avx2(__m256i p04, __m256i p17,
                                              __m256i p53, __m256i p26,
                                              __m128i x[8], int column) {
  const int dc = column ? 256 : 2048;
  const __m256i round = _mm256_set1_epi32(column ? 8192 : 128);
#define PAIR(a, b) \
  _mm256_set1_epi32((int)(((uint32_t)(uint16_t)(b) << 16) | (uint16_t)(a)))
  __m256i t = _mm256_add_epi32(_mm256_madd_epi16(p04, PAIR(dc, dc)), round);
  __m256i x0 = _mm256_add_epi32(_mm256_madd_epi16(p04, PAIR(dc, -dc)), round);
  __m256i x4 = _mm256_madd_epi16(p17, PAIR(PGST_IDCT_W1, PGST_IDCT_W7));
  __m256i x5 = _mm256_madd_epi16(p17, PAIR(PGST_IDCT_W7, -PGST_IDCT_W1));
  __m256i x6 = _mm256_madd_epi16(p53, PAIR(PGST_IDCT_W5, PGST_IDCT_W3));
  __m256i x7 = _mm256_madd_epi16(p53, PAIR(PGST_IDCT_W3, -PGST_IDCT_W5));
  __m256i x2 = _mm256_madd_epi16(p26, PAIR(PGST_IDCT_W6, -PGST_IDCT_W2));
  __m256i x3 = _mm256_madd_epi16(p26, PAIR(PGST_IDCT_W2, PGST_IDCT_W6));
#undef PAIR
  if (column) {
    const __m256i four = _mm256_set1_epi32(4);
    x4 = _mm256_srai_epi32(_mm256_add_epi32(x4, four), 3);
    x5 = _mm256_srai_epi32(_mm256_add_epi32(x5, four), 3);
    x6 = _mm256_srai_epi32(_mm256_add_epi32(x6, four), 3);
    x7 = _mm256_srai_epi32(_mm256_add_epi32(x7, four), 3);
    x2 = _mm256_srai_epi32(_mm256_add_epi32(x2, four), 3);
    x3 = _mm256_srai_epi32(_mm256_add_epi32(x3, four), 3);
  }
  __m256i x1 = _mm256_add_epi32(x4, x6);
  x4 = _mm256_sub_epi32(x4, x6);
  x6 = _mm256_add_epi32(x5, x7);
  x5 = _mm256_sub_epi32(x5, x7);
  x7 = _mm256_add_epi32(t, x3);
  t = _mm256_sub_epi32(t, x3);
  x3 = _mm256_add_epi32(x0, x2);
  x0 = _mm256_sub_epi32(x0, x2);
  x2 = pgst_scale181_avx2(_mm256_add_epi32(x4, x5));
  x4 = pgst_scale181_avx2(_mm256_sub_epi32(x4, x5));
  const int sh = column ? 14 : 8;
  x[0] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_add_epi32(x7, x1), sh));
  x[1] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_add_epi32(x3, x2), sh));
  x[2] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_add_epi32(x0, x4), sh));
  x[3] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_add_epi32(t, x6), sh));
  x[4] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_sub_epi32(t, x6), sh));
  x[5] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_sub_epi32(x0, x4), sh));
  x[6] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_sub_epi32(x3, x2), sh));
  x[7] = pgst_narrow_avx2(_mm256_srai_epi32(_mm256_sub_epi32(x7, x1), sh));
}

PGST_IDCT_AVX2 void pgst_idct_pass_avx2(__m128i x[8], int column) {
  pgst_idct_pass_pairs_avx2(pgst_interleave_avx2(x[0], x[4]),
                            pgst_interleave_avx2(x[1], x[7]),
                            pgst_interleave_avx2(x[5], x[3]),
                            pgst_interleave_avx2(x[2], x[6]), x, column);
}

/* pgst_idct_avx2 of the block whose transposed rows (its columns) X[0] to
 * X[7] come as pgst_idct_pass_pairs_avx2's pairs P04, P17, P53 and P26. */
PGST_IDCT_AVX2 void pgst_idct_pairs_avx2(__m256i p04, __m256i p17, __m256i p53,
                                         __m256i p26, __m128i r[8]) {
  pgst_idct_pass_pairs_avx2(p04, p17, p53, p26, r, 0);
  pgst_idct_transpose8(r);
  pgst_idct_pass_avx2(r, 1);
}

PGST_IDCT_AVX2 void pgst_idct_avx2(const int16_t *block, __m128i r[8]) {
  for (int k = 0; k < 8; k++)
    r[k] = _mm_loadu_si128((const __m128i *)(block + 8 * k));
  pgst_idct_transpose8(r);
  pgst_idct_pass_avx2(r, 0);
  pgst_idct_transpose8(r);
  pgst_idct_pass_avx2(r, 1);
}

#undef PGST_IDCT_AVX2
#endif
#endif

#endif
