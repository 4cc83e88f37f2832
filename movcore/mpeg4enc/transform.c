/* Block transforms, H.263 quantisation and the reconstruction of each
 * macroblock into the reference picture, exactly as a decoder rebuilds
 * it. */
#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>

/* Whether all bits of V are clear. */
static inline int _mm_testz_si128_sse2(__m128i v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xffff;
}
#endif

#include "movcore/mpeg4enc/mpeg4enc.h"
#include "mpegstream/pgstidct.h"
#include "mpegstream/pgstvideo.h"

static int plain_paths;

void mpeg4enc_set_plain(int plain) {
  __atomic_store_n(&plain_paths, plain != 0, __ATOMIC_RELAXED);
}

int mpeg4enc_plain(void) {
  return __atomic_load_n(&plain_paths, __ATOMIC_RELAXED);
}

static int two_pass;

void mpeg4enc_set_two_pass(int on) {
  __atomic_store_n(&two_pass, on != 0, __ATOMIC_RELAXED);
}

int mpeg4enc_two_pass(void) {
  return __atomic_load_n(&two_pass, __ATOMIC_RELAXED);
}

/* The inverse transform clips through arithmetic, so there is no table. */
void init_idct_enc(void) {}

/* One 8-point transform by the fast factorisation of the DCT-II: the
 * outputs come scaled by 8 a(k) a(l) over both passes, which the table of
 * final factors removes. */
static void fdct_1d(double *d, int stride) {
  double t0 = d[0] + d[7 * stride], t7 = d[0] - d[7 * stride];
  double t1 = d[stride] + d[6 * stride], t6 = d[stride] - d[6 * stride];
  double t2 = d[2 * stride] + d[5 * stride], t5 = d[2 * stride] - d[5 * stride];
  double t3 = d[3 * stride] + d[4 * stride], t4 = d[3 * stride] - d[4 * stride];
  double e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2, z1;
  double o10, o11, o12, z2, z3, z4, z5, z11, z13;
  d[0] = e10 + e11;
  d[4 * stride] = e10 - e11;
  z1 = (e12 + e13) * 0.70710678118654752;
  d[2 * stride] = e13 + z1;
  d[6 * stride] = e13 - z1;
  o10 = t4 + t5;
  o11 = t5 + t6;
  o12 = t6 + t7;
  z5 = (o10 - o12) * 0.38268343236508977;
  z2 = 0.54119610014619698 * o10 + z5;
  z4 = 1.30656296487637652 * o12 + z5;
  z3 = o11 * 0.70710678118654752;
  z11 = t7 + z3;
  z13 = t7 - z3;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
  d[stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
}

static double final_factor[64];
static float final_factor_f[64];
/* final_factor_f transposed, for a transform whose output comes out
 * transposed. */
static float final_factor_t[64];
/* For an inter block coded with quantiser Q (1 to 31), per coefficient
 * row V: the least sum of the squares of the first pass's outputs for V
 * at which a coefficient (V, U) may reach the quantiser's first step.
 * Each output, G(V, X) = sqrt(8) a(V) g(V, X) with g the orthonormal
 * transform of column X, and each coefficient (V, U) is the product of
 * the row g(V, .) with an orthonormal basis vector, so its magnitude is at
 * most the row's length: the sum of the squares of G(V, .) over
 * 8 a(V)^2. The limit is (largest level-0 magnitude + 1/2) less half a
 * per cent, squared and scaled by 8 a(V)^2, rounded down to single
 * precision: a sum below it passes. */
static float first_pass_least[32][8];
/* floor(2^16 / 2 Q) for each quantiser Q, the reciprocal with which the
 * quantiser divides by its step, looked up so that no block waits on a
 * division. */
static uint16_t step_reciprocal[32];

/* The zigzag scan (scan position -> raster position). */
const unsigned char mpeg4enc_zigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
/* The byte shuffles with which zigzag_mask_avx2 gathers a block's level
 * bytes in zigzag order: entry [3 H + K][I] picks, for the zigzag position
 * 32 H + I, its byte from the K-th group that half reads (groups 0 to 2
 * for the first half, 1 to 3 for the second), 0x80 (a zero) where the
 * position lies in another group. Filled with the final factors. */
static unsigned char zigzag_gather[6][32] __attribute__((aligned(32)));

/* The largest coefficient magnitude that still quantises to level 0 with
 * quantiser Q: below the step 2 Q, raised by the bias Q / 2 of inter
 * blocks. */
static inline int largest_zero(int q, int intra) {
  return 2 * q + (intra ? 0 : q / 2) - 1;
}

static void fill_final_factors(void) {
  double a[8];
  int k, l;
  a[0] = 1;
  for (k = 1; k < 8; k++) a[k] = cos(k * M_PI / 16) * sqrt(2.0);
  for (k = 0; k < 8; k++)
    for (l = 0; l < 8; l++) {
      final_factor[k * 8 + l] = 1.0 / (8 * a[k] * a[l]);
      final_factor_f[k * 8 + l] = (float)final_factor[k * 8 + l];
      final_factor_t[l * 8 + k] = final_factor_f[k * 8 + l];
    }
  for (l = 1; l < 32; l++) {
    double limit = (largest_zero(l, 0) + 0.5) * 0.995;
    for (k = 0; k < 8; k++) {
      double least = 8 * a[k] * a[k] * limit * limit;
      float t = (float)least;
      if (t > least) t = nextafterf(t, 0);
      first_pass_least[l][k] = t;
    }
    step_reciprocal[l] = (uint16_t)(65536 / (2 * l));
  }
  /* A level at row R and column C lies in the group (R >= 4) + 2 (C >= 4),
   * byte 4 (C % 4) + R % 4, of the levels packed to bytes by columns
   * (zigzag_mask_avx2's layout). The first 32 zigzag positions have
   * R + C < 8, so none in group 3; the last 32 have R + C > 6, none in
   * group 0. */
  for (k = 0; k < 64; k++) {
    int at = mpeg4enc_zigzag[k], r = at >> 3, c = at & 7;
    int group = (r >= 4) + 2 * (c >= 4), half = k >> 5;
    for (l = 0; l < 3; l++)
      zigzag_gather[3 * half + l][k & 31] =
          group == l + half ? (unsigned char)(4 * (c & 3) + (r & 3)) : 0x80;
  }
}

static pthread_once_t final_once = PTHREAD_ONCE_INIT;
static int final_ready;

static void fill_final_factors_once(void) {
  fill_final_factors();
  __atomic_store_n(&final_ready, 1, __ATOMIC_RELEASE);
}

/* Built once for the process; later calls find the table ready, which
 * the coding of every macroblock asks, with one load. */
void init_fdct_enc(void) {
  if (!__atomic_load_n(&final_ready, __ATOMIC_ACQUIRE))
    pthread_once(&final_once, fill_final_factors_once);
}

#if defined(__SSE2__)
/* fdct_1d in single precision on four columns at once: V holds eight rows
 * of four samples. */
static inline __attribute__((always_inline)) void fdct_1d_ps(__m128 *v) {
  const __m128 c707 = _mm_set1_ps(0.70710678f), c383 = _mm_set1_ps(0.38268343f);
  const __m128 c541 = _mm_set1_ps(0.54119610f),
               c1306 = _mm_set1_ps(1.30656296f);
  __m128 t0 = _mm_add_ps(v[0], v[7]), t7 = _mm_sub_ps(v[0], v[7]);
  __m128 t1 = _mm_add_ps(v[1], v[6]), t6 = _mm_sub_ps(v[1], v[6]);
  __m128 t2 = _mm_add_ps(v[2], v[5]), t5 = _mm_sub_ps(v[2], v[5]);
  __m128 t3 = _mm_add_ps(v[3], v[4]), t4 = _mm_sub_ps(v[3], v[4]);
  __m128 e10 = _mm_add_ps(t0, t3), e13 = _mm_sub_ps(t0, t3);
  __m128 e11 = _mm_add_ps(t1, t2), e12 = _mm_sub_ps(t1, t2);
  __m128 z1 = _mm_mul_ps(_mm_add_ps(e12, e13), c707);
  __m128 o10 = _mm_add_ps(t4, t5), o11 = _mm_add_ps(t5, t6);
  __m128 o12 = _mm_add_ps(t6, t7);
  __m128 z5 = _mm_mul_ps(_mm_sub_ps(o10, o12), c383);
  __m128 z2 = _mm_add_ps(_mm_mul_ps(c541, o10), z5);
  __m128 z4 = _mm_add_ps(_mm_mul_ps(c1306, o12), z5);
  __m128 z3 = _mm_mul_ps(o11, c707);
  __m128 z11 = _mm_add_ps(t7, z3), z13 = _mm_sub_ps(t7, z3);
  v[0] = _mm_add_ps(e10, e11);
  v[4] = _mm_sub_ps(e10, e11);
  v[2] = _mm_add_ps(e13, z1);
  v[6] = _mm_sub_ps(e13, z1);
  v[5] = _mm_add_ps(z13, z2);
  v[3] = _mm_sub_ps(z13, z2);
  v[1] = _mm_add_ps(z11, z4);
  v[7] = _mm_sub_ps(z11, z4);
}

/* Transposes the 8 x 8 matrix whose row R is (LO[R], HI[R]). */
static inline __attribute__((always_inline)) void transpose8_ps(__m128 *lo,
                                                                __m128 *hi) {
  __m128 t;
  int r;
  _MM_TRANSPOSE4_PS(lo[0], lo[1], lo[2], lo[3]);
  _MM_TRANSPOSE4_PS(hi[0], hi[1], hi[2], hi[3]);
  _MM_TRANSPOSE4_PS(lo[4], lo[5], lo[6], lo[7]);
  _MM_TRANSPOSE4_PS(hi[4], hi[5], hi[6], hi[7]);
  for (r = 0; r < 4; r++) {
    t = hi[r];
    hi[r] = lo[r + 4];
    lo[r + 4] = t;
  }
}

/* Transposes the 8 x 8 matrix of 16-bit values whose row R is V[R]. */
static inline void transpose8_epi16(__m128i *v) {
  __m128i a0 = _mm_unpacklo_epi16(v[0], v[1]),
          a1 = _mm_unpackhi_epi16(v[0], v[1]);
  __m128i a2 = _mm_unpacklo_epi16(v[2], v[3]),
          a3 = _mm_unpackhi_epi16(v[2], v[3]);
  __m128i a4 = _mm_unpacklo_epi16(v[4], v[5]),
          a5 = _mm_unpackhi_epi16(v[4], v[5]);
  __m128i a6 = _mm_unpacklo_epi16(v[6], v[7]),
          a7 = _mm_unpackhi_epi16(v[6], v[7]);
  __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  v[0] = _mm_unpacklo_epi64(b0, b4);
  v[1] = _mm_unpackhi_epi64(b0, b4);
  v[2] = _mm_unpacklo_epi64(b1, b5);
  v[3] = _mm_unpackhi_epi64(b1, b5);
  v[4] = _mm_unpacklo_epi64(b2, b6);
  v[5] = _mm_unpackhi_epi64(b2, b6);
  v[6] = _mm_unpacklo_epi64(b3, b7);
  v[7] = _mm_unpackhi_epi64(b3, b7);
}

/* The same transform in single precision, four columns per register; its
 * coefficients differ from the double-precision ones by at most 1, and
 * only where those land within a hair of a rounding step. */
static void fdct_enc_sse2(int16_t *block) {
  __m128 lo[8], hi[8];
  const __m128 half = _mm_set1_ps(0.499999f);
  int r;
  for (r = 0; r < 8; r++) {
    __m128i row = _mm_loadu_si128((const __m128i *)(block + 8 * r));
    lo[r] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(row, row), 16));
    hi[r] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(row, row), 16));
  }
  fdct_1d_ps(lo);
  fdct_1d_ps(hi);
  transpose8_ps(lo, hi);
  fdct_1d_ps(lo);
  fdct_1d_ps(hi);
  transpose8_ps(lo, hi);
  for (r = 0; r < 8; r++) {
    __m128 a = _mm_add_ps(
        _mm_mul_ps(lo[r], _mm_loadu_ps(final_factor_f + 8 * r)), half);
    __m128 b = _mm_add_ps(
        _mm_mul_ps(hi[r], _mm_loadu_ps(final_factor_f + 8 * r + 4)), half);
    /* floor: truncation, less one where that went up (below zero). */
    __m128i ia = _mm_cvttps_epi32(a), ib = _mm_cvttps_epi32(b);
    ia = _mm_add_epi32(ia,
                       _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(ia), a)));
    ib = _mm_add_epi32(ib,
                       _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(ib), b)));
    _mm_storeu_si128((__m128i *)(block + 8 * r), _mm_packs_epi32(ia, ib));
  }
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HAVE_AVX2_PATHS 1

/* fdct_1d_ps on eight columns at once: the same operations in the same
 * order, so each lane gives what the four-column form gives. */
__attribute__((target("avx2"))) static inline void fdct_1d_ps8(__m256 *v) {
  const __m256 c707 = _mm256_set1_ps(0.70710678f);
  const __m256 c383 = _mm256_set1_ps(0.38268343f);
  const __m256 c541 = _mm256_set1_ps(0.54119610f);
  const __m256 c1306 = _mm256_set1_ps(1.30656296f);
  __m256 t0 = _mm256_add_ps(v[0], v[7]), t7 = _mm256_sub_ps(v[0], v[7]);
  __m256 t1 = _mm256_add_ps(v[1], v[6]), t6 = _mm256_sub_ps(v[1], v[6]);
  __m256 t2 = _mm256_add_ps(v[2], v[5]), t5 = _mm256_sub_ps(v[2], v[5]);
  __m256 t3 = _mm256_add_ps(v[3], v[4]), t4 = _mm256_sub_ps(v[3], v[4]);
  __m256 e10 = _mm256_add_ps(t0, t3), e13 = _mm256_sub_ps(t0, t3);
  __m256 e11 = _mm256_add_ps(t1, t2), e12 = _mm256_sub_ps(t1, t2);
  __m256 z1 = _mm256_mul_ps(_mm256_add_ps(e12, e13), c707);
  __m256 o10 = _mm256_add_ps(t4, t5), o11 = _mm256_add_ps(t5, t6);
  __m256 o12 = _mm256_add_ps(t6, t7);
  __m256 z5 = _mm256_mul_ps(_mm256_sub_ps(o10, o12), c383);
  __m256 z2 = _mm256_add_ps(_mm256_mul_ps(c541, o10), z5);
  __m256 z4 = _mm256_add_ps(_mm256_mul_ps(c1306, o12), z5);
  __m256 z3 = _mm256_mul_ps(o11, c707);
  __m256 z11 = _mm256_add_ps(t7, z3), z13 = _mm256_sub_ps(t7, z3);
  v[0] = _mm256_add_ps(e10, e11);
  v[4] = _mm256_sub_ps(e10, e11);
  v[2] = _mm256_add_ps(e13, z1);
  v[6] = _mm256_sub_ps(e13, z1);
  v[5] = _mm256_add_ps(z13, z2);
  v[3] = _mm256_sub_ps(z13, z2);
  v[1] = _mm256_add_ps(z11, z4);
  v[7] = _mm256_sub_ps(z11, z4);
}

/* The first step of the 8 x 8 transposition of V (row R in register R),
 * within the 128-bit lanes: register K
 * (K below 4) then holds column K of rows 0 to 3 in its low lane and
 * column K + 4 of the same rows in its high one, register K + 4 the same
 * of rows 4 to 7. */
__attribute__((target("avx2"))) static inline void transpose8_ps8_lanes(
    __m256 *v) {
  __m256 t[8];
  int k;
  for (k = 0; k < 8; k += 2) {
    t[k] = _mm256_unpacklo_ps(v[k], v[k + 1]);
    t[k + 1] = _mm256_unpackhi_ps(v[k], v[k + 1]);
  }
  for (k = 0; k < 8; k += 4) {
    v[k] = _mm256_shuffle_ps(t[k], t[k + 2], 0x44);
    v[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], 0xee);
    v[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0x44);
    v[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0xee);
  }
}

/* The second step of the transposition: the lanes exchanged, after which
 * register R holds column R. */
__attribute__((target("avx2"))) static inline void transpose8_ps8_cross(
    __m256 *u) {
  __m256 v[8];
  int k;
  for (k = 0; k < 4; k++) {
    v[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
    v[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
  }
  for (k = 0; k < 8; k++) u[k] = v[k];
}

/* fdct_enc_sse2 with a row of the block per register; its coefficients
 * are those of fdct_enc_sse2 to the bit. */
/* The steps of fdct_enc_avx2 on the block whose rows of 16-bit samples
 * are IN up to its rounding: A receives the scaled coefficients, plus a
 * hair below a half, transposed (row R holds column R), whose floors are
 * the coefficients. */
/* The first pass of fdct_scaled_avx2, down the columns, with its outputs
 * transposed within the lanes only (as transpose8_ps8_lanes leaves them):
 * what the first-pass bound needs, which the lanes' exchange would only
 * delay. */
__attribute__((target("avx2"))) static inline void fdct_first_lanes_avx2(
    const __m128i *in, __m256 *a) {
  int r;
  for (r = 0; r < 8; r++)
    a[r] = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(in[r]));
  fdct_1d_ps8(a);
  transpose8_ps8_lanes(a);
}

/* The first pass of fdct_scaled_avx2, down the columns: register X of A
 * receives column X's outputs, lane V the output for coefficient row V. */
__attribute__((target("avx2"))) static inline void fdct_first_avx2(
    const __m128i *in, __m256 *a) {
  fdct_first_lanes_avx2(in, a);
  transpose8_ps8_cross(a);
}

/* The rest of fdct_scaled_avx2 on fdct_first_avx2's A. */
__attribute__((target("avx2"))) static inline void fdct_second_avx2(__m256 *a) {
  const __m256 half = _mm256_set1_ps(0.499999f);
  int r;
  fdct_1d_ps8(a);
  for (r = 0; r < 8; r++)
    a[r] = _mm256_add_ps(
        _mm256_mul_ps(a[r], _mm256_loadu_ps(final_factor_t + 8 * r)), half);
}

__attribute__((target("avx2"))) static inline void fdct_scaled_avx2(
    const __m128i *in, __m256 *a) {
  fdct_first_avx2(in, a);
  fdct_second_avx2(a);
}

/* Whether fdct_first_lanes_avx2's U bounds every coefficient of the inter
 * block coded with quantiser Q below the quantiser's first step: each
 * coefficient row's sum of squares below its first_pass_least limit. Each
 * register's lanes hold four columns of the same four rows, so the sums
 * are made within the lanes and the two lanes' partial sums of each row
 * added once at the end. The single-precision sums stray from the exact
 * ones, in whatever order they are added, by far less than the per cent
 * the squared limit keeps in hand. */
__attribute__((target("avx2"))) static inline int first_pass_below(
    const __m256 *u, int q) {
  __m256 m[8], top, bottom, sum;
  int x;
  for (x = 0; x < 8; x++) m[x] = _mm256_mul_ps(u[x], u[x]);
  /* Rows 0 to 3, columns 0 to 3 and 4 to 7; then rows 4 to 7. */
  top = _mm256_add_ps(_mm256_add_ps(m[0], m[2]), _mm256_add_ps(m[1], m[3]));
  bottom = _mm256_add_ps(_mm256_add_ps(m[4], m[6]), _mm256_add_ps(m[5], m[7]));
  sum = _mm256_add_ps(_mm256_permute2f128_ps(top, bottom, 0x20),
                      _mm256_permute2f128_ps(top, bottom, 0x31));
  /* No row's sum at or past its least failing one. */
  sum = _mm256_cmp_ps(sum, _mm256_loadu_ps(first_pass_least[q]), _CMP_GE_OQ);
  return _mm256_testz_ps(sum, sum);
}

/* The coefficients of fdct_scaled_avx2's A into BLOCK: each is rounded
 * where it lies, and the 16-bit results are put back in order, which
 * costs less than moving the floats. */
__attribute__((target("avx2"))) static inline void fdct_round_avx2(
    const __m256 *a, int16_t *block) {
  __m128i row[8];
  int r;
  for (r = 0; r < 8; r++) {
    /* floor, exact, and then the whole number converted. */
    __m256i i = _mm256_cvttps_epi32(_mm256_floor_ps(a[r]));
    row[r] = _mm_packs_epi32(_mm256_castsi256_si128(i),
                             _mm256_extracti128_si256(i, 1));
  }
  transpose8_epi16(row);
  /* Two rows per store, so that the quantiser's loads of sixteen
   * coefficients each find their data in one store. */
  for (r = 0; r < 8; r += 2)
    _mm256_storeu_si256(
        (__m256i *)(block + 8 * r),
        _mm256_inserti128_si256(_mm256_castsi128_si256(row[r]), row[r + 1], 1));
}

/* The coefficients of fdct_scaled_avx2's A rounded and packed as
 * fdct_round_avx2 does it, but kept in registers as they lie, by columns:
 * P[K] holds columns 2 K and 2 K + 1, rows 0 to 3 of both in its low lane
 * and rows 4 to 7 in its high one. What is done coefficient by coefficient
 * needs no transposition in this layout, and the inverse transform's
 * first pass takes its pairs of columns straight from it. */
__attribute__((target("avx2"))) static inline void fdct_round_cols_avx2(
    const __m256 *a, __m256i *p) {
  int k;
  for (k = 0; k < 4; k++)
    p[k] =
        _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(a[2 * k])),
                           _mm256_cvttps_epi32(_mm256_floor_ps(a[2 * k + 1])));
}

/* 16-bit values V in fdct_round_cols_avx2's layout into rows: R[M] holds
 * row M in its low lane and row M + 4 in its high one. Every step stays
 * within the lanes. */
__attribute__((target("avx2"))) static inline void cols_to_rows_avx2(
    const __m256i *v, __m256i *r) {
  /* Columns 0 and 2, 1 and 3, 4 and 6, 5 and 7 side by side, then four
   * columns of two rows, then rows. */
  __m256i a0 = _mm256_unpacklo_epi16(v[0], v[1]),
          a1 = _mm256_unpackhi_epi16(v[0], v[1]),
          a2 = _mm256_unpacklo_epi16(v[2], v[3]),
          a3 = _mm256_unpackhi_epi16(v[2], v[3]);
  __m256i b0 = _mm256_unpacklo_epi16(a0, a1),
          b1 = _mm256_unpackhi_epi16(a0, a1),
          b2 = _mm256_unpacklo_epi16(a2, a3),
          b3 = _mm256_unpackhi_epi16(a2, a3);
  r[0] = _mm256_unpacklo_epi64(b0, b2);
  r[1] = _mm256_unpackhi_epi64(b0, b2);
  r[2] = _mm256_unpacklo_epi64(b1, b3);
  r[3] = _mm256_unpackhi_epi64(b1, b3);
}

/* cols_to_rows_avx2's rows R widened to 32 bits into OUT, rows of eight:
 * halves of rows by in-lane unpacking and 16-byte stores, which keeps the
 * lane crossings off the shuffle port. */
__attribute__((target("avx2"))) static inline void store_rows_epi32(
    const __m256i *r, int *out) {
  int m;
  for (m = 0; m < 4; m++) {
    __m256i sign = _mm256_srai_epi16(r[m], 15);
    __m256i lo = _mm256_unpacklo_epi16(r[m], sign),
            hi = _mm256_unpackhi_epi16(r[m], sign);
    _mm_storeu_si128((__m128i *)(out + 8 * m), _mm256_castsi256_si128(lo));
    _mm_storeu_si128((__m128i *)(out + 8 * m + 4), _mm256_castsi256_si128(hi));
    _mm_storeu_si128((__m128i *)(out + 8 * m + 32),
                     _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128((__m128i *)(out + 8 * m + 36),
                     _mm256_extracti128_si256(hi, 1));
  }
}

/* fdct_enc_avx2 of the block whose rows of 16-bit samples are IN, into
 * BLOCK. */
__attribute__((target("avx2"))) static inline void fdct_rows_avx2(
    const __m128i *in, int16_t *block) {
  __m256 a[8];
  fdct_scaled_avx2(in, a);
  fdct_round_avx2(a, block);
}

__attribute__((target("avx2"))) static void fdct_enc_avx2(int16_t *block) {
  __m128i in[8];
  int r;
  for (r = 0; r < 8; r++)
    in[r] = _mm_loadu_si128((const __m128i *)(block + 8 * r));
  fdct_rows_avx2(in, block);
}

/* The processor's features are read once, before any library code runs;
 * asking is a load. */
static int has_avx2(void) { return __builtin_cpu_supports("avx2") != 0; }
#endif
#endif

int mpeg4enc_avx2(void) {
#if defined(HAVE_AVX2_PATHS)
  return !mpeg4enc_plain() && has_avx2();
#else
  return 0;
#endif
}

void fdct_enc(int16_t *block) {
  double d[64];
  int i;
  init_fdct_enc();
#if defined(__SSE2__)
  if (!mpeg4enc_plain()) {
#if defined(HAVE_AVX2_PATHS)
    if (has_avx2()) {
      fdct_enc_avx2(block);
      return;
    }
#endif
    fdct_enc_sse2(block);
    return;
  }
#endif
  for (i = 0; i < 64; i++) d[i] = block[i];
  for (i = 0; i < 8; i++) fdct_1d(d + 8 * i, 1);
  for (i = 0; i < 8; i++) fdct_1d(d + i, 8);
  for (i = 0; i < 64; i++)
    block[i] = (int16_t)floor(d[i] * final_factor[i] + 0.499999);
}

/* The range of a decoded residual sample. */
#define RESIDUAL_LOW (-256)
#define RESIDUAL_HIGH 255

static int clip256(int v) {
  return v < RESIDUAL_LOW    ? RESIDUAL_LOW
         : v > RESIDUAL_HIGH ? RESIDUAL_HIGH
                             : v;
}

/* Each sample of the decoded block whose one coefficient is the DC: each
 * pass spreads it evenly, the rows' pass giving 8 DC across the first
 * row, the columns' pass rounding that down by 3 bits more. */
static inline int dc_spread(int dc) { return clip256((dc + 4) >> 3); }

void idct_enc(int16_t *block) {
  int i;
  /* The MPEG stream library's integer transform (in vector form where the
   * processor has it), whose result the decoders reproduce, limited to the
   * range a residual can take. */
  pgstvideo_idct_conversion(block);
  for (i = 0; i < 64; i++) block[i] = (int16_t)clip256(block[i]);
}

void idct_enc_dc(int16_t *block) {
  int16_t v = (int16_t)dc_spread(block[0]);
  int i;
  for (i = 0; i < 64; i++) block[i] = v;
}

int cal_dc_scaler(int q, int type) {
  if (type == 1) {
    if (q <= 4) return 8;
    if (q <= 8) return 2 * q;
    if (q <= 24) return q + 8;
    return 2 * q - 16;
  }
  if (q <= 4) return 8;
  if (q <= 24) return (q + 13) / 2;
  return q - 6;
}

static int clip(int v, int low, int high) {
  return v < low ? low : v > high ? high : v;
}

void BlockQuantH263(const int *coeff, int q, int mode, int type, int *levels) {
  int i;
  if (q <= 0 || q >= 32 || (type != 1 && type != 2)) return;
  if (MBModeIntra(mode)) {
    int s = cal_dc_scaler(q, type);
    levels[0] = clip((coeff[0] + s / 2) / s, 1, 254);
    for (i = 1; i < 64; i++) {
      int a = coeff[i] < 0 ? -coeff[i] : coeff[i], l = a / (2 * q);
      levels[i] = clip(coeff[i] < 0 ? -l : l, -2048, 2047);
    }
    return;
  }
  for (i = 0; i < 64; i++) {
    int a = coeff[i] < 0 ? -coeff[i] : coeff[i], l = (a - q / 2) / (2 * q);
    levels[i] = clip(coeff[i] < 0 ? -l : l, -2048, 2047);
  }
}

/* BlockQuantH263 on the transform's own 16-bit coefficients, giving the
 * same levels without a division per coefficient; returns whether any
 * level is non-zero (0 when the quantizer or type is refused and nothing
 * is written). */
#if defined(HAVE_AVX2_PATHS)
/* quant_avx2's levels of the sixteen coefficients C: |C| - BIAS, at least
 * 0, over D with its reciprocal M, floor(2^16 / D), and one correction from
 * the remainder, clipped to the levels' range. The broadcasts are the same
 * in every call of a block and are made once where the calls are unrolled. */
__attribute__((target("avx2"))) static inline __m256i quant16_avx2(__m256i c,
                                                                   int d, int m,
                                                                   int bias) {
  const __m256i vm = _mm256_set1_epi16((short)m);
  const __m256i vd = _mm256_set1_epi16((short)d);
  const __m256i vd1 = _mm256_set1_epi16((short)(d - 1));
  const __m256i vbias = _mm256_set1_epi16((short)bias);
  const __m256i high = _mm256_set1_epi16(2047), low = _mm256_set1_epi16(-2048);
  __m256i sign = _mm256_srai_epi16(c, 15);
  __m256i a = _mm256_subs_epu16(
      _mm256_sub_epi16(_mm256_xor_si256(c, sign), sign), vbias);
  __m256i l = _mm256_mulhi_epu16(a, vm);
  __m256i r = _mm256_sub_epi16(a, _mm256_mullo_epi16(l, vd));
  l = _mm256_sub_epi16(l, _mm256_cmpgt_epi16(r, vd1));
  l = _mm256_sub_epi16(_mm256_xor_si256(l, sign), sign);
  return _mm256_max_epi16(_mm256_min_epi16(l, high), low);
}

/* quant_avx2's dequantisation of the sixteen levels L with the quantizer
 * Q and WHITE_HIGH. */
__attribute__((target("avx2"))) static inline __m256i dequant16_avx2(
    __m256i l, int q, int white_high) {
  const __m256i vq = _mm256_set1_epi16((short)q);
  const __m256i even = _mm256_set1_epi16((short)(q % 2 == 0));
  const __m256i zero = _mm256_setzero_si256();
  __m256i s = _mm256_srai_epi16(l, 15), x, v;
  x = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_abs_epi16(l), _mm256_abs_epi16(l)),
      _mm256_set1_epi16(1));
  v = _mm256_or_si256(_mm256_mullo_epi16(x, vq),
                      _mm256_cmpgt_epi16(_mm256_mulhi_epu16(x, vq), zero));
  v = _mm256_min_epu16(
      _mm256_sub_epi16(v, even),
      _mm256_sub_epi16(_mm256_set1_epi16((short)white_high), s));
  v = _mm256_sub_epi16(_mm256_xor_si256(v, s), s);
  return _mm256_andnot_si256(_mm256_cmpeq_epi16(l, zero), v);
}

/* The first sixteen coefficients' lane of the intra DC, cleared. */
__attribute__((target("avx2"))) static inline __m256i without_dc(__m256i v) {
  return _mm256_and_si256(v, _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1));
}

/* One bit per non-zero level of the block whose levels LVL lie in
 * fdct_round_cols_avx2's layout, bit I for the level at zigzag position I:
 * what the coefficient writer walks, made while the levels are in
 * registers. Packing saturates, so only a zero level gives a zero byte;
 * the packed levels, four columns of four rows per 16-byte group, are
 * gathered into zigzag order by zigzag_gather's shuffles of each group
 * broadcast to both lanes. */
__attribute__((target("avx2"))) static inline uint64_t zigzag_mask_avx2(
    const __m256i *lvl) {
  const __m256i *t = (const __m256i *)zigzag_gather;
  const __m256i x = _mm256_packs_epi16(lvl[0], lvl[1]),
                y = _mm256_packs_epi16(lvl[2], lvl[3]);
  const __m256i g1 = _mm256_permute2x128_si256(x, x, 0x11),
                g2 = _mm256_permute2x128_si256(y, y, 0x00);
  __m256i first = _mm256_or_si256(
      _mm256_or_si256(
          _mm256_shuffle_epi8(_mm256_permute2x128_si256(x, x, 0x00), t[0]),
          _mm256_shuffle_epi8(g1, t[1])),
      _mm256_shuffle_epi8(g2, t[2]));
  __m256i second = _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(g1, t[3]),
                      _mm256_shuffle_epi8(g2, t[4])),
      _mm256_shuffle_epi8(_mm256_permute2x128_si256(y, y, 0x11), t[5]));
  unsigned zeros_first = (unsigned)_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(first, _mm256_setzero_si256()));
  unsigned zeros_second = (unsigned)_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(second, _mm256_setzero_si256()));
  return ~((uint64_t)zeros_second << 32 | zeros_first);
}

/* The loop of BlockQuantH263Fast sixteen coefficients at a time; returns
 * whether any level it wrote is non-zero. With DEQUANT, the levels also go
 * there dequantised as dequant_fast does it for quantizer D / 2 and its
 * HIGH (WHITE_HIGH), the intra DC left at 0, while they are in registers: |L|
 * (2 |L| + 1) above 16 bits passes every bound, so the unsigned low half of the
 * product, made all ones when there is a high half, clips alike. */
__attribute__((target("avx2"))) static inline int quant_avx2(
    const int16_t *coeff, int d, int bias, int intra, int *levels,
    int16_t *dequant, int white_high) {
  __m256i seen = _mm256_setzero_si256(), kept[4];
  int i, any;
#pragma GCC unroll 4
  for (i = 0; i < 64; i += 16) {
    __m256i l = quant16_avx2(_mm256_loadu_si256((const __m256i *)(coeff + i)),
                             d, 65536 / d, bias);
    if (i == 0 && intra) l = without_dc(l);
    seen = _mm256_or_si256(seen, l);
    kept[i / 16] = l;
    _mm256_storeu_si256((__m256i *)(levels + i),
                        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(l)));
    _mm256_storeu_si256((__m256i *)(levels + i + 8),
                        _mm256_cvtepi16_epi32(_mm256_extracti128_si256(l, 1)));
  }
  any = !_mm256_testz_si256(seen, seen);
  if (dequant) {
    /* Without a level every sample dequantises to 0. */
#pragma GCC unroll 4
    for (i = 0; i < 4; i++)
      _mm256_storeu_si256((__m256i *)(dequant + 16 * i),
                          any ? dequant16_avx2(kept[i], d / 2, white_high)
                              : _mm256_setzero_si256());
  }
  return any;
}
#endif

int BlockQuantH263Fast(const int16_t *coeff, int q, int mode, int type,
                       int *levels) {
  int i, bias = 0, any = 0, d = 2 * q;
  if (q <= 0 || q >= 32 || (type != 1 && type != 2)) return 0;
  if (!MBModeIntra(mode)) bias = q / 2;
#if defined(HAVE_AVX2_PATHS)
  if (has_avx2()) {
    any = quant_avx2(coeff, d, bias, MBModeIntra(mode), levels, NULL, 0);
  } else
#endif
#if defined(__SSE2__)
  {
    /* |c| - bias, at least 0, over 2 q: the high half of the product with
     * floor(2^16 / 2 q) is the quotient or one less (the dividend is below
     * 2^15 + 1), and one comparison of the remainder settles which. */
    const __m128i vm = _mm_set1_epi16((short)(65536 / d));
    const __m128i vd = _mm_set1_epi16((short)d);
    const __m128i vd1 = _mm_set1_epi16((short)(d - 1));
    const __m128i vbias = _mm_set1_epi16((short)bias);
    const __m128i high = _mm_set1_epi16(2047), low = _mm_set1_epi16(-2048);
    __m128i seen = _mm_setzero_si128();
    for (i = 0; i < 64; i += 8) {
      __m128i c = _mm_loadu_si128((const __m128i *)(coeff + i));
      __m128i sign = _mm_srai_epi16(c, 15);
      __m128i a =
          _mm_subs_epu16(_mm_sub_epi16(_mm_xor_si128(c, sign), sign), vbias);
      __m128i l = _mm_mulhi_epu16(a, vm);
      __m128i r = _mm_sub_epi16(a, _mm_mullo_epi16(l, vd));
      l = _mm_sub_epi16(l, _mm_cmpgt_epi16(r, vd1));
      l = _mm_sub_epi16(_mm_xor_si128(l, sign), sign);
      l = _mm_max_epi16(_mm_min_epi16(l, high), low);
      if (i == 0 && MBModeIntra(mode)) l = _mm_insert_epi16(l, 0, 0);
      seen = _mm_or_si128(seen, l);
      _mm_storeu_si128((__m128i *)(levels + i),
                       _mm_srai_epi32(_mm_unpacklo_epi16(l, l), 16));
      _mm_storeu_si128((__m128i *)(levels + i + 4),
                       _mm_srai_epi32(_mm_unpackhi_epi16(l, l), 16));
    }
    any = !_mm_testz_si128_sse2(seen);
  }
#else
  {
    /* For dividends below 2^26 the rounded-up reciprocal gives the exact
     * quotient. */
    uint64_t m = (UINT64_C(1) << 32) / (uint64_t)d + 1;
    for (i = 0; i < 64; i++) {
      int c = coeff[i], a = (c < 0 ? -c : c) - bias, l;
      l = a > 0 ? (int)(((uint64_t)a * m) >> 32) : 0;
      levels[i] = clip(c < 0 ? -l : l, -2048, 2047);
      if (i || !MBModeIntra(mode)) any |= levels[i];
    }
  }
#endif
  if (MBModeIntra(mode)) {
    int s = cal_dc_scaler(q, type);
    levels[0] = clip((coeff[0] + s / 2) / s, 1, 254);
    any = 1;
  }
  return any != 0;
}

void BlockDequantH263(int *levels, int q, int mode, int type, int *coeff,
                      int bits_per_pixel) {
  int i, high = (1 << (bits_per_pixel + 3)) - 1;
  if (MBModeIntra(mode) && (q < 1 || q > 31 || (type != 1 && type != 2)))
    printf("VRFCHECK failed in file %s, line %i\n", "text_code_mb", __LINE__);
  for (i = 0; i < 64; i++) {
    int l = levels[i] = clip(levels[i], -2048, 2047), a;
    if (!q) {
      coeff[i] = l;
      continue;
    }
    if (!l) {
      coeff[i] = 0;
      continue;
    }
    a = q * (2 * (l < 0 ? -l : l) + 1) - (q % 2 == 0);
    coeff[i] = l < 0 ? -a : a;
  }
  if (MBModeIntra(mode))
    coeff[0] = levels[0] * (q ? cal_dc_scaler(q, type) : 8);
  for (i = 0; i < 64; i++) coeff[i] = clip(coeff[i], -high - 1, high);
}

/* Writes the decoded block into PLANE at (X, Y): added to the prediction
 * samples PRED (rows PRED_LINE apart) for P-VOPs, clipped to the sample
 * range. */
static void BlockRebuild(int16_t *plane, const int16_t *pred, int pred_line,
                         int prediction_type, int white, int x, int y,
                         int width, int border, const int16_t *block) {
  int i, j, line = width + 2 * border;
  int16_t *out = plane + (size_t)(y + border) * line + x + border;
  if (prediction_type == 1 && pred) {
    for (j = 0; j < 8; j++)
      for (i = 0; i < 8; i++)
        out[j * line + i] =
            (int16_t)clip(block[j * 8 + i] + pred[j * pred_line + i], 0, white);
  } else {
    for (j = 0; j < 8; j++)
      for (i = 0; i < 8; i++)
        out[j * line + i] = (int16_t)clip(block[j * 8 + i], 0, white);
  }
}

#if defined(__SSE2__)
/* BlockDequantH263 for 0 < q < 32 on levels already within [-2048, 2047]
 * (what the quantiser gives), straight into the 16-bit block the inverse
 * transform takes; DC_SCALE is the intra DC scaler, 0 for inter blocks.
 * HIGH + 1 must fit in 16 bits. */
static void dequant_fast(const int *levels, int q, int dc_scale, int high,
                         int16_t *out) {
  const __m128i vq = _mm_set1_epi32(q), one = _mm_set1_epi16(1);
  const __m128i even = _mm_set1_epi32(q % 2 == 0), zero = _mm_setzero_si128();
  const __m128i vhigh = _mm_set1_epi16((short)high);
  int i;
  for (i = 0; i < 64; i += 8) {
    __m128i l =
        _mm_packs_epi32(_mm_loadu_si128((const __m128i *)(levels + i)),
                        _mm_loadu_si128((const __m128i *)(levels + i + 4)));
    __m128i sign = _mm_srai_epi16(l, 15);
    __m128i a = _mm_sub_epi16(_mm_xor_si128(l, sign), sign);
    __m128i x = _mm_add_epi16(_mm_add_epi16(a, a), one); /* at most 4095 */
    /* q (2 |L| + 1), less one for an even q, in 32 bits; the packing
     * saturates what the clip below would cut anyway. */
    __m128i lo =
        _mm_sub_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x, zero), vq), even);
    __m128i hi =
        _mm_sub_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x, zero), vq), even);
    __m128i v = _mm_packs_epi32(lo, hi);
    /* Magnitudes up to HIGH, or HIGH + 1 below zero. */
    v = _mm_min_epi16(v, _mm_sub_epi16(vhigh, sign));
    v = _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
    v = _mm_andnot_si128(_mm_cmpeq_epi16(l, zero), v);
    _mm_storeu_si128((__m128i *)(out + i), v);
  }
  if (dc_scale) out[0] = (int16_t)clip(levels[0] * dc_scale, -high - 1, high);
}

/* rebuild_fast_bytes of the decoded block whose rows are ROWS. */
static inline __attribute__((always_inline)) void rebuild_rows_bytes(
    uint8_t *out, int line, const int16_t *pred, int pred_line, int white,
    int intra, const __m128i *rows) {
  const __m128i vwhite = _mm_set1_epi16((short)white);
  const __m128i zero = _mm_setzero_si128();
  int j;
  for (j = 0; j < 8; j += 2) {
    __m128i v0 = rows[j], v1 = rows[j + 1];
    if (intra) {
      v0 = _mm_max_epi16(_mm_min_epi16(v0, vwhite), zero);
      v1 = _mm_max_epi16(_mm_min_epi16(v1, vwhite), zero);
    }
    if (pred) {
      v0 = _mm_adds_epi16(
          v0, _mm_loadu_si128((const __m128i *)(pred + (size_t)j * pred_line)));
      v1 = _mm_adds_epi16(
          v1, _mm_loadu_si128(
                  (const __m128i *)(pred + (size_t)(j + 1) * pred_line)));
    }
    /* The packing clips to 255 as the clip to a WHITE of 255 would. */
    if (white < 255) {
      v0 = _mm_min_epi16(v0, vwhite);
      v1 = _mm_min_epi16(v1, vwhite);
    }
    v0 = _mm_packus_epi16(v0, v1);
    _mm_storel_epi64((__m128i *)(out + (size_t)j * line), v0);
    _mm_storel_epi64((__m128i *)(out + (size_t)(j + 1) * line),
                     _mm_unpackhi_epi64(v0, v0));
  }
}

/* rebuild_fast into bytes: the samples go to OUT (rows LINE apart) as
 * bytes, with no 16-bit picture between. WHITE is at most 255. */
static void rebuild_fast_bytes(uint8_t *out, int line, const int16_t *pred,
                               int pred_line, int white, int intra,
                               const int16_t *block) {
  __m128i rows[8];
  int j;
  for (j = 0; j < 8; j++)
    rows[j] = _mm_loadu_si128((const __m128i *)(block + 8 * j));
  rebuild_rows_bytes(out, line, pred, pred_line, white, intra, rows);
}

/* BlockRebuild of a decoded block, for INTRA blocks first clipped to the
 * sample range: saturating sums order as the plain ones, so the clip gives
 * the same samples. WHITE must fit in 16 bits. */
static void rebuild_fast(int16_t *out, int line, const int16_t *pred,
                         int pred_line, int white, int intra,
                         const int16_t *block) {
  const __m128i vwhite = _mm_set1_epi16((short)white);
  const __m128i zero = _mm_setzero_si128();
  int j;
  for (j = 0; j < 8; j++) {
    __m128i v = _mm_loadu_si128((const __m128i *)(block + 8 * j));
    if (intra) v = _mm_max_epi16(_mm_min_epi16(v, vwhite), zero);
    if (pred)
      v = _mm_adds_epi16(
          v, _mm_loadu_si128((const __m128i *)(pred + (size_t)j * pred_line)));
    v = _mm_max_epi16(_mm_min_epi16(v, vwhite), zero);
    _mm_storeu_si128((__m128i *)(out + (size_t)j * line), v);
  }
}
#endif

/* Codes the macroblock at (X, Y) of SOURCE: with a PREDICTION each block is
 * coded as its difference from the prediction (zero for intra macroblocks
 * of a P-VOP). The levels go to LEVELS (six blocks of 64, raster order)
 * and the decoded macroblock into REFERENCE. */
#if defined(__SSE2__)
/* The 8 x 8 block of samples (0 to 255) at IN, rows LINE apart, as bytes
 * at OUT with the same rows. */
static void copy_bytes(const int16_t *in, int line, uint8_t *out) {
  int j;
  for (j = 0; j < 8; j++) {
    __m128i v = _mm_loadu_si128((const __m128i *)(in + (size_t)j * line));
    _mm_storel_epi64((__m128i *)(out + (size_t)j * line),
                     _mm_packus_epi16(v, v));
  }
}
#endif

/* Asks for the rows of the macroblock two to the right in every plane
 * CodeMB reads or writes, first and last sample of each row, as a row of a
 * macroblock may straddle two cache lines: the rows lie a picture's width
 * apart, too many streams for the hardware to follow. */
static void prefetch_next(const Vop *source, const Vop *reference,
                          const Vop *prediction, int x, int y, int width) {
  int j, k;
  if (x + 32 >= width) return;
  x += 32;
  for (k = 0; k < 3; k++) {
    const Vop *vop = k == 0 ? source : k == 1 ? reference : prediction;
    int border = vop == reference ? 16 : 0, line = width + 2 * border;
    const int16_t *luma = vop ? vop->y_chan->samples : NULL;
    const int16_t *u = vop ? vop->u_chan->samples : NULL;
    const int16_t *v = vop ? vop->v_chan->samples : NULL;
    if (!vop) continue;
    for (j = 0; j < 16; j++) {
      const int16_t *row = luma + (size_t)(y + border + j) * line + x + border;
      __builtin_prefetch(row);
      __builtin_prefetch(row + 15);
    }
    for (j = 0; j < 8; j++) {
      size_t at =
          (size_t)(y / 2 + border / 2 + j) * (line / 2) + x / 2 + border / 2;
      __builtin_prefetch(u + at);
      __builtin_prefetch(u + at + 7);
      __builtin_prefetch(v + at);
      __builtin_prefetch(v + at + 7);
    }
  }
}

/* Where the chrominance planes of the caller's picture of bytes start:
 * after its WIDTH x HEIGHT luminance U, then V, each a quarter of it. */
static inline size_t source_u_at(int width, int height) {
  return (size_t)width * height;
}
static inline size_t source_v_at(int width, int height) {
  return source_u_at(width, height) + (size_t)(width / 2) * (height / 2);
}

#if defined(__SSE2__)
/* The 8 x 8 block of bytes at SRC, rows LINE apart, less the prediction
 * at PRED (rows PRED_LINE apart; none for NULL), as 16-bit samples. */
static void residual_bytes(const uint8_t *src, int line, const int16_t *pred,
                           int pred_line, int16_t *block) {
  const __m128i zero = _mm_setzero_si128();
  int j;
  for (j = 0; j < 8; j++) {
    __m128i v = _mm_unpacklo_epi8(
        _mm_loadl_epi64((const __m128i *)(src + (size_t)j * line)), zero);
    if (pred)
      v = _mm_sub_epi16(
          v, _mm_loadu_si128((const __m128i *)(pred + (size_t)j * pred_line)));
    _mm_storeu_si128((__m128i *)(block + 8 * j), v);
  }
}

/* The macroblock at (X, Y) of the caller's picture of bytes SOURCE8 into
 * OWN: the luminance in rows of 16, then U and V in rows of 8. All rows
 * are loaded before any is stored, so that the waits for the caller's
 * picture, whose chrominance the search has not touched, overlap instead
 * of coming one block at a time. */
static void load_macroblock_bytes(const uint8_t *source8, int x, int y,
                                  int width, int height, uint8_t *own) {
  const uint8_t *u = source8 + source_u_at(width, height);
  const uint8_t *v = source8 + source_v_at(width, height);
  __m128i r[16], c[16];
  int j;
  for (j = 0; j < 16; j++)
    r[j] = _mm_loadu_si128(
        (const __m128i *)(source8 + (size_t)(y + j) * width + x));
  for (j = 0; j < 8; j++) {
    size_t at = (size_t)(y / 2 + j) * (width / 2) + x / 2;
    c[j] = _mm_loadl_epi64((const __m128i *)(u + at));
    c[j + 8] = _mm_loadl_epi64((const __m128i *)(v + at));
  }
  for (j = 0; j < 16; j++) {
    _mm_storeu_si128((__m128i *)(own + 16 * j), r[j]);
    _mm_storel_epi64((__m128i *)(own + 256 + 8 * j), c[j]);
  }
}
#endif

/* Asks for the rows of the macroblock two to the right in the caller's
 * picture of bytes, as prefetch_next does for the 16-bit planes. With
 * WHOLE, the picture starts at a multiple of 16 bytes, so each row of a
 * block lies within one cache line and is asked for once. With
 * LUMA_READ, the motion search has just read the row's luminance, which
 * is at hand, and only the chrominance is asked for. */
static inline __attribute__((always_inline)) void prefetch_next_bytes(
    const uint8_t *source8, int x, int y, int width, int height, int whole,
    int luma_read) {
  const uint8_t *u = source8 + source_u_at(width, height);
  const uint8_t *v = source8 + source_v_at(width, height);
  int j, last = whole ? 0 : 15, last_chroma = whole ? 0 : 7;
  if (x + 32 >= width) return;
  x += 32;
  for (j = 0; j < 16 && !luma_read; j++) {
    const uint8_t *row = source8 + (size_t)(y + j) * width + x;
    __builtin_prefetch(row);
    if (!whole) __builtin_prefetch(row + last);
  }
  for (j = 0; j < 8; j++) {
    size_t at = (size_t)(y / 2 + j) * (width / 2) + x / 2;
    __builtin_prefetch(u + at);
    __builtin_prefetch(v + at);
    if (!whole) {
      __builtin_prefetch(u + at + last_chroma);
      __builtin_prefetch(v + at + last_chroma);
    }
  }
}

/* Asks, for writing, for the rows of the macroblock two to the right in
 * the decoded picture's bytes LUMA8 (BytePlanesSize's layout): they were
 * last touched a picture ago. WHOLE as for prefetch_next_bytes. */
static inline __attribute__((always_inline)) void prefetch_next_rebuilt(
    uint8_t *luma8, int x, int y, int width, int height, int whole) {
  uint8_t *u = luma8 + BytePlanesU(width, height);
  uint8_t *v = luma8 + BytePlanesV(width, height);
  int j, line = width + 32, chroma_line = width / 2 + 16;
  int last = whole ? 0 : 15, last_chroma = whole ? 0 : 7;
  if (x + 32 >= width) return;
  x += 32;
  for (j = 0; j < 16; j++) {
    uint8_t *row = luma8 + (size_t)(y + 16 + j) * line + x + 16;
    __builtin_prefetch(row, 1);
    if (!whole) __builtin_prefetch(row + last, 1);
  }
  for (j = 0; j < 8; j++) {
    size_t at = (size_t)(y / 2 + 8 + j) * chroma_line + x / 2 + 8;
    __builtin_prefetch(u + at, 1);
    __builtin_prefetch(v + at, 1);
    if (!whole) {
      __builtin_prefetch(u + at + last_chroma, 1);
      __builtin_prefetch(v + at + last_chroma, 1);
    }
  }
}

void CodeMB(Vop *source, Vop *reference, const Vop *prediction, int x, int y,
            int width, int q, int mode, int *levels) {
  CodeMBInto(source, NULL, reference, NULL, prediction, x, y, width, q, mode,
             levels);
}

/* The body of code_mb; AVX2 says whether the 256-bit forward transform
 * runs (a constant in each build). */
static inline __attribute__((always_inline)) int code_mb_body(
    Vop *source, const uint8_t *source8, Vop *reference, uint8_t *luma8,
    const Vop *prediction, const int16_t *mb_pred, int x, int y, int width,
    int q, int mode, int *levels, int avx2) {
  int b, i, coded = 0, white = (1 << source->bits_per_pixel) - 1,
            plain = mpeg4enc_plain();
  int high = (1 << (source->bits_per_pixel + 3)) - 1;
  /* The wide reconstruction needs the quantiser's own levels and a sample
   * range that fits 16 bits. */
  int fast = !plain && q > 0 && q < 32 && source->bits_per_pixel <= 11;
  /* The decoded chrominance's bytes, U and V. */
  uint8_t *chroma8[2] = {
      luma8 ? luma8 + BytePlanesU(width, source->height) : NULL,
      luma8 ? luma8 + BytePlanesV(width, source->height) : NULL};
#if defined(HAVE_AVX2_PATHS)
  /* The forward transform's table is made once, here, for every block. */
  if (avx2) init_fdct_enc();
#else
  (void)avx2;
#endif
  if (source8) {
    prefetch_next(NULL, reference, prediction, x, y, width);
    prefetch_next_bytes(source8, x, y, width, source->height, 0, 0);
  } else {
    prefetch_next(source, reference, prediction, x, y, width);
  }
  if (luma8) prefetch_next_rebuilt(luma8, x, y, width, source->height, 0);
#if defined(__SSE2__)
  uint8_t own[384];
  if (source8 && !plain)
    load_macroblock_bytes(source8, x, y, width, source->height, own);
#endif
  for (b = 0; b < 6; b++) {
    const Image *plane = b < 4    ? source->y_chan
                         : b == 4 ? source->u_chan
                                  : source->v_chan;
    Image *target = !reference ? NULL
                    : b < 4    ? reference->y_chan
                    : b == 4   ? reference->u_chan
                               : reference->v_chan;
    const Image *pred = !prediction ? NULL
                        : b < 4     ? prediction->y_chan
                        : b == 4    ? prediction->u_chan
                                    : prediction->v_chan;
    int bx = b < 4 ? x + 8 * (b & 1) : x / 2,
        by = b < 4 ? y + 8 * (b >> 1) : y / 2;
    int w = b < 4 ? width : width / 2, type = b < 4 ? 1 : 2, j;
    int border = b < 4 ? 16 : 8;
    const int16_t *src = (const int16_t *)plane->samples + (size_t)by * w + bx;
    /* The block's prediction samples and the distance between their rows,
     * or NULL for none. */
    const int16_t *p =
        pred       ? (const int16_t *)pred->samples + (size_t)by * w + bx
        : !mb_pred ? NULL
        : b < 4    ? mb_pred + 128 * (b >> 1) + 8 * (b & 1)
                   : mb_pred + 256 + 64 * (b - 4);
    int pl = pred ? w : b < 4 ? 16 : 8;
    /* The block's samples, then its coefficients and its decoded residual;
     * the residual is rebuilt into REBUILT instead when the quantiser
     * dequantises as it goes (DEQUANTISED). */
    int16_t samples[64], rebuilt[64], *block = samples;
    int coeff[64], *lv = levels + 64 * b, any, dequantised = 0;
    uint8_t *bytes = !luma8 ? NULL : b < 4 ? luma8 : chroma8[b - 4];
    if (source8) {
      const uint8_t *s8 =
          source8 +
          (b < 4 ? 0
                 : (size_t)width * source->height +
                       (b == 5 ? (size_t)w * (source->height / 2) : 0)) +
          (size_t)by * w + bx;
#if defined(__SSE2__)
      if (!plain)
        residual_bytes(b < 4 ? own + 128 * (b >> 1) + 8 * (b & 1)
                             : own + 256 + 64 * (b - 4),
                       b < 4 ? 16 : 8, p, pl, block);
      else
#endif
        for (j = 0; j < 8; j++)
          for (i = 0; i < 8; i++)
            block[8 * j + i] =
                (int16_t)(s8[j * w + i] - (p ? p[j * pl + i] : 0));
    } else if (p) {
      for (j = 0; j < 8; j++)
        for (i = 0; i < 8; i++)
          block[8 * j + i] = (int16_t)(src[j * w + i] - p[j * pl + i]);
    } else {
      for (j = 0; j < 8; j++) memcpy(block + 8 * j, src + j * w, 16);
    }
#if defined(HAVE_AVX2_PATHS)
    if (avx2)
      fdct_enc_avx2(block);
    else
#endif
      fdct_enc(block);
    if (plain || q <= 0 || q >= 32) {
      memset(lv, 0, 64 * sizeof(int));
      for (i = 0; i < 64; i++) coeff[i] = block[i];
      BlockQuantH263(coeff, q, mode, type, lv);
      for (i = 0; i < 64 && !lv[i]; i++) {
      }
      any = i < 64;
    } else {
#if defined(HAVE_AVX2_PATHS)
      if (avx2) {
        /* BlockQuantH263Fast's steps, inlined, with the dequantisation of
         * the fast reconstruction below. */
        dequantised = fast && (target || white <= 255);
        any = quant_avx2(block, 2 * q, MBModeIntra(mode) ? 0 : q / 2,
                         MBModeIntra(mode), lv, dequantised ? rebuilt : NULL,
                         high);
        if (MBModeIntra(mode)) {
          int s = cal_dc_scaler(q, type);
          lv[0] = clip((block[0] + s / 2) / s, 1, 254);
          any = 1;
          if (dequantised)
            rebuilt[0] = (int16_t)clip(lv[0] * s, -high - 1, high);
        }
      } else
#endif
        any = BlockQuantH263Fast(block, q, mode, type, lv);
    }
    if (any) coded |= 0x20 >> b;
#if defined(__SSE2__)
    if (fast && (target || white <= 255)) {
      size_t at = (size_t)(by + border) * (w + 2 * border) + bx + border;
      if (dequantised) {
        /* All zero without levels, as the decoded residual is. */
        block = rebuilt;
#if defined(HAVE_AVX2_PATHS)
        if (any || MBModeIntra(mode)) idct_enc(block);
#endif
      } else if (!any && !MBModeIntra(mode)) {
        /* Eight wide stores: a string store starts too slowly for 128
         * bytes. */
        for (j = 0; j < 8; j++)
          _mm_storeu_si128((__m128i *)(block + 8 * j), _mm_setzero_si128());
      } else {
        dequant_fast(lv, q, MBModeIntra(mode) ? cal_dc_scaler(q, type) : 0,
                     high, block);
        idct_enc(block);
      }
      if (!target) {
        rebuild_fast_bytes(bytes + at, w + 2 * border, p, pl, white,
                           MBModeIntra(mode), block);
        continue;
      }
      rebuild_fast((int16_t *)target->samples + at, w + 2 * border, p, pl,
                   white, MBModeIntra(mode), block);
      if (bytes)
        copy_bytes((int16_t *)target->samples + at, w + 2 * border, bytes + at);
      continue;
    }
#endif
    if (!any && !MBModeIntra(mode)) {
      /* No levels: the decoded residual is zero. */
      memset(block, 0, sizeof(samples));
    } else {
      BlockDequantH263(lv, q, mode, type, coeff, source->bits_per_pixel);
      for (i = 0; i < 64; i++) block[i] = (int16_t)coeff[i];
      idct_enc(block);
    }
    if (MBModeIntra(mode))
      for (i = 0; i < 64; i++) block[i] = (int16_t)clip(block[i], 0, white);
    if (!target) {
      /* Straight into the bytes: the samples BlockRebuild would store. */
      size_t at = (size_t)(by + border) * (w + 2 * border) + bx + border;
      int line = w + 2 * border;
      for (j = 0; j < 8; j++)
        for (i = 0; i < 8; i++)
          bytes[at + (size_t)j * line + i] = (uint8_t)clip(
              block[j * 8 + i] + (p ? p[j * pl + i] : 0), 0, white);
      continue;
    }
    BlockRebuild((int16_t *)target->samples, p, pl,
                 MBModeIntra(mode) && !p ? 0 : 1, white, bx, by, w,
                 b < 4 ? 16 : 8, block);
    if (bytes) {
      size_t at = (size_t)(by + border) * (w + 2 * border) + bx + border;
      const int16_t *out = (const int16_t *)target->samples + at;
      int line = w + 2 * border;
      for (j = 0; j < 8; j++)
        for (i = 0; i < 8; i++)
          bytes[at + (size_t)j * line + i] = (uint8_t)out[(size_t)j * line + i];
    }
  }
  return coded;
}

#if defined(HAVE_AVX2_PATHS)
/* The coding of a macroblock built for AVX2 processors, with the
 * transforms and the quantiser inlined into it. */
__attribute__((target("avx2"), flatten)) static int code_mb_avx2(
    Vop *source, const uint8_t *source8, Vop *reference, uint8_t *luma8,
    const Vop *prediction, const int16_t *mb_pred, int x, int y, int width,
    int q, int mode, int *levels) {
  return code_mb_body(source, source8, reference, luma8, prediction, mb_pred, x,
                      y, width, q, mode, levels, 1);
}
#endif

#if defined(HAVE_AVX2_PATHS)
/* The residual of block B of code_mb_bytes_avx2, from the block's bytes
 * SRC (rows LINE apart) less its prediction MB_PRED (none for NULL),
 * through the forward transform's first pass into SCALED, as
 * fdct_first_lanes_avx2 leaves it. LUMA as for code_block_bytes. */
__attribute__((target("avx2"), always_inline)) static inline void
block_first_pass(const int luma, int b, const uint8_t *src, size_t line,
                 const int16_t *mb_pred, __m256 *scaled) {
  const __m128i zero = _mm_setzero_si128();
  const int pred_line = luma ? 16 : 8;
  const int16_t *p = !mb_pred ? NULL
                     : luma   ? mb_pred + 128 * (b >> 1) + 8 * (b & 1)
                              : mb_pred + 256 + 64 * (b - 4);
  __m128i rows[8];
  int j;
  for (j = 0; j < 8; j++) {
    rows[j] = _mm_unpacklo_epi8(
        _mm_loadl_epi64((const __m128i *)(src + j * line)), zero);
    if (p)
      rows[j] = _mm_sub_epi16(
          rows[j], _mm_loadu_si128((const __m128i *)(p + j * pred_line)));
  }
  fdct_first_lanes_avx2(rows, scaled);
}

/* Block B of code_mb_bytes_avx2 from block_first_pass's SCALED, with its
 * prediction MB_PRED, into the decoded plane PLANE8 (the luminance for
 * LUMA, else the block's chrominance, laid out as BytePlanesSize says);
 * gives the block's bit of the coded pattern. CLEARED says that the
 * first-pass bound (first_pass_below) holds for this inter block. MASK
 * receives an inter block's mask of non-zero levels in zigzag order
 * (zigzag_mask_avx2's), and nothing that means anything for an intra
 * block. LUMA is a constant where it is inlined, so that the rows' offsets
 * are too. */
__attribute__((target("avx2"))) static inline __attribute__((always_inline)) int
code_block_bytes(const int luma, int b, const int16_t *mb_pred, uint8_t *plane8,
                 int x, int y, int width, int q, int intra, int *levels,
                 const __m256 *first, int cleared, uint64_t *mask) {
  const int d = 2 * q, bias = intra ? 0 : q / 2, white = 255, high = 2047;
  const int largest = largest_zero(q, intra);
  const __m128i zero = _mm_setzero_si128();
  int j, coded = 0;
  const int line = luma ? 16 : 8;
  const int16_t *p = !mb_pred ? NULL
                     : luma   ? mb_pred + 128 * (b >> 1) + 8 * (b & 1)
                              : mb_pred + 256 + 64 * (b - 4);
  const int bx = luma ? x + 8 * (b & 1) : x / 2;
  const int by = luma ? y + 8 * (b >> 1) : y / 2;
  const int w = luma ? width : width / 2, border = luma ? 16 : 8;
  const int out_line = w + 2 * border;
  uint8_t *out = plane8 + (size_t)(by + border) * out_line + bx + border;
  int *lv = levels + 64 * b, any;
  __m128i rows[8];
  __m256 scaled[8];
  for (j = 0; j < 8; j++) scaled[j] = first[j];
  if (!intra) {
    /* A coefficient floor(A) is at most LARGEST in magnitude exactly when
     * -LARGEST <= A < LARGEST + 1, which holds, A being the exact
     * coefficient plus a hair below a half, when the bound from the
     * first pass lies below LARGEST + 1/2 (less a margin): the second
     * pass is then not needed. */
    const __m256 low = _mm256_set1_ps((float)-largest);
    const __m256 above = _mm256_set1_ps((float)(largest + 1));
    __m256 least[4], most[4], in;
    /* Where the DC alone has a level: that level, and the block's decoded
     * residual, the same value throughout. */
    int dc_level = 0, flat = 0;
    int zero = cleared;
    if (!zero) {
      float dc;
      transpose8_ps8_cross(scaled);
      fdct_second_avx2(scaled);
      dc = _mm_cvtss_f32(_mm256_castps256_ps128(scaled[0]));
      /* In a tree, for short chains, with the DC (lane 0 of column 0)
       * left out: it is looked at alone below. */
      least[0] = _mm256_blend_ps(scaled[0], _mm256_setzero_ps(), 1);
      most[0] = _mm256_max_ps(least[0], scaled[4]);
      least[0] = _mm256_min_ps(least[0], scaled[4]);
      for (j = 1; j < 4; j++) {
        least[j] = _mm256_min_ps(scaled[j], scaled[j + 4]);
        most[j] = _mm256_max_ps(scaled[j], scaled[j + 4]);
      }
      least[0] = _mm256_min_ps(_mm256_min_ps(least[0], least[2]),
                               _mm256_min_ps(least[1], least[3]));
      most[0] = _mm256_max_ps(_mm256_max_ps(most[0], most[2]),
                              _mm256_max_ps(most[1], most[3]));
      in = _mm256_and_ps(_mm256_cmp_ps(least[0], low, _CMP_GE_OQ),
                         _mm256_cmp_ps(most[0], above, _CMP_LT_OQ));
      zero = _mm256_movemask_ps(in) == 0xff;
      if (zero && !(dc >= (float)-largest && dc < (float)(largest + 1))) {
        /* The DC alone has a level: quant_avx2's and dequant's steps on
         * it, then idct_enc_dc's spread of it. Being past LARGEST, it
         * quantises to a level of at least 1. */
        int c = (int)floorf(dc), a, l, v;
        c = clip(c, -32768, 32767);
        a = (c < 0 ? -c : c) - bias;
        /* a / d as quant16_avx2 takes it, A being at most 2^15. */
        l = (int)(((unsigned)a * step_reciprocal[q]) >> 16);
        l += a - l * d >= d;
        l = c < 0 ? (l > 2048 ? -2048 : -l) : (l > 2047 ? 2047 : l);
        a = q * (2 * (l < 0 ? -l : l) + 1) - (q % 2 == 0);
        a = a < high + (l < 0) ? a : high + (l < 0);
        v = l < 0 ? -a : a;
        flat = dc_spread(v);
        dc_level = l;
      }
    }
    if (zero) {
      const __m256i none = _mm256_setzero_si256();
      const __m128i vflat = _mm_set1_epi16((short)flat);
      for (j = 0; j < 64; j += 8)
        _mm256_storeu_si256((__m256i *)(lv + j), none);
      if (dc_level) {
        lv[0] = dc_level;
        coded = 0x20 >> b;
      }
      /* The DC is the first position of every scan. */
      *mask = dc_level != 0;
      /* rebuild_fast_bytes of a block of FLAT throughout (0 without a
       * level), whose packing clips to the bytes as its clip to WHITE,
       * 255, does. */
      for (j = 0; j < 8; j += 2) {
        __m128i r0 = _mm_loadu_si128((const __m128i *)(p + j * line));
        __m128i r1 = _mm_loadu_si128((const __m128i *)(p + (j + 1) * line));
        __m128i v;
        if (dc_level) {
          r0 = _mm_adds_epi16(r0, vflat);
          r1 = _mm_adds_epi16(r1, vflat);
        }
        v = _mm_packus_epi16(r0, r1);
        _mm_storel_epi64((__m128i *)(out + (size_t)j * out_line), v);
        _mm_storel_epi64((__m128i *)(out + (size_t)(j + 1) * out_line),
                         _mm_unpackhi_epi64(v, v));
      }
      return coded;
    }
  } else {
    transpose8_ps8_cross(scaled);
    fdct_second_avx2(scaled);
  }
  {
    const int dc_scaler = intra ? cal_dc_scaler(q, luma ? 1 : 2) : 0;
    __m256i coef[4], lvl[4], seen = _mm256_setzero_si256();
    /* quant_avx2's steps on the coefficients in registers, by columns,
     * the levels put in rows for LV. */
    fdct_round_cols_avx2(scaled, coef);
    for (j = 0; j < 4; j++) {
      lvl[j] = quant16_avx2(coef[j], d, step_reciprocal[q], bias);
      if (j == 0 && intra) lvl[0] = without_dc(lvl[0]);
      seen = _mm256_or_si256(seen, lvl[j]);
    }
    any = !_mm256_testz_si256(seen, seen);
    {
      __m256i r[4];
      cols_to_rows_avx2(lvl, r);
      store_rows_epi32(r, lv);
    }
    if (intra) {
      int dc = (int16_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(coef[0]));
      lv[0] = clip((dc + dc_scaler / 2) / dc_scaler, 1, 254);
      any = 1;
    }
    if (!any) {
      *mask = 0;
      for (j = 0; j < 8; j++) rows[j] = zero;
    } else {
      __m256i dq[4], rest;
      if (!intra) *mask = zigzag_mask_avx2(lvl);
      for (j = 0; j < 4; j++) dq[j] = dequant16_avx2(lvl[j], q, high);
      if (intra) {
        /* The DC's own dequantisation in the first 16-bit lane. */
        __m256i dc =
            _mm256_set1_epi16((short)clip(lv[0] * dc_scaler, -high - 1, high));
        dq[0] = _mm256_blend_epi32(dq[0], _mm256_blend_epi16(dq[0], dc, 1), 1);
      }
      /* Whether any coefficient but the DC survived dequantisation. */
      rest = _mm256_or_si256(_mm256_or_si256(without_dc(dq[0]), dq[1]),
                             _mm256_or_si256(dq[2], dq[3]));
      coded = 0x20 >> b;
      if (_mm256_testz_si256(rest, rest)) {
        /* idct_enc_dc's spread of the DC. */
        __m128i v = _mm_set1_epi16((short)dc_spread(
            (int16_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(dq[0]))));
        for (j = 0; j < 8; j++) rows[j] = v;
      } else {
        /* idct_enc's transform and limits, its rows kept in registers for
         * the rebuilding; its first pass takes the pairs of columns 0 and
         * 4, 1 and 7, 5 and 3, 2 and 6 from the layout by columns. */
        const __m128i top = _mm_set1_epi16(RESIDUAL_HIGH),
                      bottom = _mm_set1_epi16(RESIDUAL_LOW);
        pgst_idct_pairs_avx2(_mm256_unpacklo_epi16(dq[0], dq[2]),
                             _mm256_unpackhi_epi16(dq[0], dq[3]),
                             _mm256_unpackhi_epi16(dq[2], dq[1]),
                             _mm256_unpacklo_epi16(dq[1], dq[3]), rows);
        for (j = 0; j < 8; j++)
          rows[j] = _mm_max_epi16(_mm_min_epi16(rows[j], top), bottom);
      }
    }
  }
  rebuild_rows_bytes(out, out_line, p, line, white, intra, rows);
  return coded;
}
#endif

#if defined(HAVE_AVX2_PATHS)
/* code_mb_body for the one-pass flow on AVX2 processors: 8-bit samples
 * from the caller's bytes SOURCE8, the prediction in MB_PRED (NULL only
 * for intra macroblocks) and the decoded macroblock into the bytes LUMA8
 * alone, for 0 < Q < 32. The residual goes from registers into the
 * transform, and an inter block whose coefficients all lie below the
 * quantiser's first step has no levels: its decoded samples are its
 * prediction's, without the quantiser's and dequantiser's passes. MASKS
 * as for CodeMBMasked. */
__attribute__((target("avx2"), flatten)) static int code_mb_bytes_avx2(
    const Vop *source, const uint8_t *source8, uint8_t *luma8,
    const int16_t *mb_pred, int x, int y, int width, int q, int mode,
    int *levels, uint64_t *masks) {
  const int intra = MBModeIntra(mode), height = source->height;
  uint8_t *chroma8[2] = {luma8 + BytePlanesU(width, height),
                         luma8 + BytePlanesV(width, height)};
  const size_t u_at = source_u_at(width, height),
               v_at = source_v_at(width, height);
  __m256 first[6][8];
  int b, coded = 0, cleared = 0;
  init_fdct_enc();
  /* Rows of 16 (and 8) bytes from multiples of 16 (and 8) lie within one
   * cache line each; the planes' widths are multiples of 16. A macroblock
   * with a prediction belongs to a P-VOP, whose row of macroblocks has
   * been searched before it is coded: its luminance was read just now. */
  if (((uintptr_t)source8 | (uintptr_t)luma8) % 16 == 0) {
    prefetch_next_bytes(source8, x, y, width, height, 1, mb_pred != NULL);
    prefetch_next_rebuilt(luma8, x, y, width, height, 1);
  } else {
    prefetch_next_bytes(source8, x, y, width, height, 0, mb_pred != NULL);
    prefetch_next_rebuilt(luma8, x, y, width, height, 0);
  }
  /* Every block's first pass and bound before any block goes on, so that
   * the bounds are worked out side by side and each block's choice of
   * path, which no predictor foresees, is settled by the time it is
   * taken; the loads of all six blocks' rows so also overlap. */
  for (b = 0; b < 4; b++)
    block_first_pass(
        1, b, source8 + (size_t)(y + 8 * (b >> 1)) * width + x + 8 * (b & 1),
        (size_t)width, mb_pred, first[b]);
  for (b = 4; b < 6; b++)
    block_first_pass(0, b,
                     source8 + (b == 4 ? u_at : v_at) +
                         (size_t)(y / 2) * (width / 2) + x / 2,
                     (size_t)(width / 2), mb_pred, first[b]);
  if (!intra)
    for (b = 0; b < 6; b++) cleared |= first_pass_below(first[b], q) << b;
  uint64_t unused[6];
  if (!masks) masks = unused;
  for (b = 0; b < 4; b++)
    coded |= code_block_bytes(1, b, mb_pred, luma8, x, y, width, q, intra,
                              levels, first[b], cleared >> b & 1, masks + b);
  for (b = 4; b < 6; b++)
    coded |=
        code_block_bytes(0, b, mb_pred, chroma8[b - 4], x, y, width, q, intra,
                         levels, first[b], cleared >> b & 1, masks + b);
  return coded;
}
#endif

/* CodeMBInto with the prediction from the picture PREDICTION or, when
 * that is NULL, from the macroblock's own MB_PRED (MB_PREDICTION_SIZE
 * samples), or from neither. */
static int code_mb(Vop *source, const uint8_t *source8, Vop *reference,
                   uint8_t *luma8, const Vop *prediction,
                   const int16_t *mb_pred, int x, int y, int width, int q,
                   int mode, int *levels, uint64_t *masks) {
  int coded, b, k;
#if defined(HAVE_AVX2_PATHS)
  if (!mpeg4enc_plain() && has_avx2() && source8 && luma8 && !reference &&
      !prediction && (mb_pred || MBModeIntra(mode)) && q > 0 && q < 32 &&
      source->bits_per_pixel == 8)
    return code_mb_bytes_avx2(source, source8, luma8, mb_pred, x, y, width, q,
                              mode, levels, masks);
  if (!mpeg4enc_plain() && has_avx2())
    coded = code_mb_avx2(source, source8, reference, luma8, prediction, mb_pred,
                         x, y, width, q, mode, levels);
  else
#endif
    coded = code_mb_body(source, source8, reference, luma8, prediction, mb_pred,
                         x, y, width, q, mode, levels, 0);
  /* The other paths leave the masks to be read from the levels. */
  if (masks && !MBModeIntra(mode))
    for (b = 0; b < 6; b++)
      for (masks[b] = 0, k = 0; k < 64; k++)
        if (levels[64 * b + mpeg4enc_zigzag[k]]) masks[b] |= (uint64_t)1 << k;
  return coded;
}

int CodeMBInto(Vop *source, const uint8_t *source8, Vop *reference,
               uint8_t *luma8, const Vop *prediction, int x, int y, int width,
               int q, int mode, int *levels) {
  return code_mb(source, source8, reference, luma8, prediction, NULL, x, y,
                 width, q, mode, levels, NULL);
}

int CodeMBPredicted(Vop *source, const uint8_t *source8, Vop *reference,
                    uint8_t *luma8, const int16_t *prediction, int x, int y,
                    int width, int q, int mode, int *levels) {
  return code_mb(source, source8, reference, luma8, NULL, prediction, x, y,
                 width, q, mode, levels, NULL);
}

int CodeMBMasked(Vop *source, const uint8_t *source8, Vop *reference,
                 uint8_t *luma8, const int16_t *prediction, int x, int y,
                 int width, int q, int mode, int *levels, uint64_t masks[6]) {
  return code_mb(source, source8, reference, luma8, NULL, prediction, x, y,
                 width, q, mode, levels, masks);
}
