/* Motion estimation and compensation of a P-VOP: a diamond search of each
 * macroblock's integer vector in the padded reference, a small full search
 * of the four 8 x 8 vectors around it, half-pel refinement, the choice
 * between intra, one vector and four vectors, and the motion-compensated
 * prediction picture. Costs are sums of absolute differences. */
#include <math.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define HAVE_AVX2_SEARCH 1
#endif

#include "movcore/mpeg4enc/mpeg4enc.h"

/* The per-macroblock search is built twice, with and without the 256-bit
 * instructions, so that the helpers it calls are inlined into each build
 * and the wide sums inline into the one that may run them. */
#define SEARCH_INLINE static inline __attribute__((always_inline))

#define ZERO_BONUS 129
#define BORDER 16

typedef struct {
  int x, y;
} point_t;

/* A search window in whole pixels, with the half-pel stop flags of its
 * edges (left, right, up, down). */
typedef struct {
  int low_x, high_x, low_y, high_y;
  unsigned stops; /* one bit for each edge, left first (STOP_LEFT...) */
} window_t;

#define STOP_LEFT 1u
#define STOP_RIGHT 2u
#define STOP_UP 4u
#define STOP_DOWN 8u

/* Everything the per-macroblock searches read. */
typedef struct {
  const int16_t *cur; /* current luminance, width x height */
  const int16_t *ref; /* padded reference luminance */
  /* The reference at the four half-pel phases (horizontal + 2 x
   * vertical), each the size of the reference; phase 0 is the reference. */
  const int16_t *phase[4];
  int width, height; /* current picture */
  int ref_width, ref_height;
  int range;
  /* With every luminance sample of both pictures in 0..255 the search runs
   * on byte copies of the same planes, whose sums come out the same. */
  int bytes;
  const uint8_t *ref8;
  /* With bytes, the three half-pel phases of the macroblock's
   * neighbourhood only (rows of LOCAL_LINE, from reference column LOCAL_X
   * and row LOCAL_Y on), built for each macroblock while its part of the
   * reference is at hand, instead of whole phase planes. */
  const uint8_t *local[3];
  int local_x, local_y;
  /* With bytes, whether the sums may run in 256-bit registers. */
  int avx2;
  /* With AVX2, the macroblock's rows J and J + 8 side by side (rows of
   * 32), and the quarter sums of the vectors the search has summed for
   * this macroblock: those of the first macroblock searched with STAMP. */
  const uint8_t *pairs;
  struct quarter_entry *quarters;
  unsigned stamp;
} search_t;

/* The four 8 x 8 sums of a 16 x 16 candidate, in the quarters' order. */
typedef struct quarter_entry {
  uint64_t key; /* quarter_key() of the macroblock's stamp and the vector */
  uint64_t unused;
  int32_t sums[4];
} quarter_entry_t;

#define QUARTER_SLOTS 64

/* Four sums of a quarter's half-pel candidates, in a vector register where
 * there are such: the sums go from one step to the next in whole
 * registers, which the compiler then keeps out of memory. */
#if defined(__SSE2__)
typedef __m128i sums4_t;
#else
typedef struct {
  int32_t v[4];
} sums4_t;
#endif

/* The slot of vector (X, Y): 8 Y + X modulo 64, where the vectors within
 * two pixels of any one lie in different slots, and a step of the vector is
 * a step of the slot. */
static inline unsigned quarter_slot(int x, int y) {
  return ((unsigned)y * 8u + (unsigned)x) & (QUARTER_SLOTS - 1);
}

/* What a table entry holds for vector (X, Y) of the macroblock searched with
 * STAMP: the stamp in the upper half, each coordinate offset into sixteen
 * bits in the lower one. Both are checked by one comparison, and a step of
 * the vector is a step of the key. */
static inline uint64_t quarter_key(unsigned stamp, int x, int y) {
  return (uint64_t)stamp << 32 | (uint32_t)(y + 0x8000) << 16 |
         (uint32_t)(x + 0x8000);
}

#define LOCAL_LINE 48
#define LOCAL_SIZE 19

/* Whether V lies within 0.1 of an integer. The bounds are below 2^23 in
 * magnitude, where taking off the integer part is exact, so this is
 * |V - round(V)| < 0.1 without a library call. */
static int near_integer(float v) {
  float frac = fabsf(v - (float)(int)v);
  return frac < 0.1f || 1.0f - frac < 0.1f;
}

/* ceilf and floorf for such bounds. */
static int ceil_int(float v) {
  int t = (int)v;
  return t + ((float)t < v);
}

static int floor_int(float v) {
  int t = (int)v;
  return t - ((float)t > v);
}

/* Narrows the float window [lx, hx] x [ly, hy] so that a block of SIZE at
 * (X0 + OFF_X, Y0 + OFF_Y) displaced by any vector in it stays inside the
 * padded reference; 0 when nothing is left. */
static int RestrictSearchWindow(const search_t *s, int x0, int y0, int off_x,
                                int off_y, int size, float lx, float hx,
                                float ly, float hy, window_t *w) {
  float left = (float)(-BORDER - x0 - off_x);
  float right = (float)(s->width + BORDER - x0 - off_x - size);
  float top = (float)(-BORDER - y0 - off_y);
  float bottom = (float)(s->height + BORDER - y0 - off_y - size);
  if (lx < left) lx = left;
  if (hx > right) hx = right;
  if (ly < top) ly = top;
  if (hy > bottom) hy = bottom;
  if (lx > hx || ly > hy) return 0;
  w->low_x = ceil_int(lx);
  w->high_x = floor_int(hx);
  w->low_y = ceil_int(ly);
  w->high_y = floor_int(hy);
  w->stops = (unsigned)near_integer(lx) | (unsigned)near_integer(hx) << 1 |
             (unsigned)near_integer(ly) << 2 | (unsigned)near_integer(hy) << 3;
  return w->low_x <= w->high_x && w->low_y <= w->high_y;
}

/* RestrictSearchWindow for bounds in whole or half pixels, given in half
 * pixels (LX2 for 2 lx and so on), all in integers: the window and the
 * stops come out the same, as a bound in half pixels is near an integer
 * exactly when it is even. */
SEARCH_INLINE int restrict_window_halves(const search_t *s, int x0, int y0,
                                         int off_x, int off_y, int size,
                                         int lx2, int hx2, int ly2, int hy2,
                                         window_t *w) {
  int left = 2 * (-BORDER - x0 - off_x);
  int right = 2 * (s->width + BORDER - x0 - off_x - size);
  int top = 2 * (-BORDER - y0 - off_y);
  int bottom = 2 * (s->height + BORDER - y0 - off_y - size);
  if (lx2 < left) lx2 = left;
  if (hx2 > right) hx2 = right;
  if (ly2 < top) ly2 = top;
  if (hy2 > bottom) hy2 = bottom;
  if (lx2 > hx2 || ly2 > hy2) return 0;
  /* Shifts of negative values floor, as the compilers used do. */
  w->low_x = (lx2 + 1) >> 1;
  w->high_x = hx2 >> 1;
  w->low_y = (ly2 + 1) >> 1;
  w->high_y = hy2 >> 1;
  w->stops = (~lx2 & 1) | (~hx2 & 1) << 1 | (~ly2 & 1) << 2 | (~hy2 & 1) << 3;
  return w->low_x <= w->high_x && w->low_y <= w->high_y;
}

static int same_bounds(const window_t *a, const window_t *b) {
  return a->low_x == b->low_x && a->high_x == b->high_x &&
         a->low_y == b->low_y && a->high_y == b->high_y;
}

static void keep_stops(window_t *w, point_t v) {
  w->stops &= (unsigned)(v.x == w->low_x) | (unsigned)(v.x == w->high_x) << 1 |
              (unsigned)(v.y == w->low_y) << 2 |
              (unsigned)(v.y == w->high_y) << 3;
}

void LoadArea(const int16_t *plane, int x, int y, int width, int height,
              int line, int16_t *out) {
  int j;
  for (j = 0; j < height; j++)
    memcpy(out + j * width, plane + (size_t)(y + j) * line + x,
           width * sizeof(int16_t));
}

void SetArea(const int16_t *area, int x, int y, int width, int height, int line,
             int16_t *plane) {
  int j;
  for (j = 0; j < height; j++)
    memcpy(plane + (size_t)(y + j) * line + x, area + j * width,
           width * sizeof(int16_t));
}

/* Sum of absolute differences of W (8 or 16) samples. */
static inline int row_sad(const int16_t *p, const int16_t *b, int w) {
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
  int i;
  for (i = 0; i < w; i += 8) {
    __m128i x = _mm_loadu_si128((const __m128i *)(p + i));
    __m128i y = _mm_loadu_si128((const __m128i *)(b + i));
    __m128i d = _mm_sub_epi16(_mm_max_epi16(x, y), _mm_min_epi16(x, y));
    sum = _mm_add_epi32(sum, _mm_madd_epi16(d, ones));
  }
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4e));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xb1));
  return _mm_cvtsi128_si32(sum);
#else
  int i, sad = 0;
  for (i = 0; i < w; i++) sad += abs(p[i] - b[i]);
  return sad;
#endif
}

/* SAD of a W x H block of SAMPLES (rows LINE apart) against BLOCK (rows of
 * 16), stopping after the first row that ends above LIMIT; that partial
 * sum is then returned. */
static int block_sad(const int16_t *samples, int line, const int16_t *block,
                     int w, int h, int limit) {
  int j, sad = 0;
  for (j = 0; j < h; j++) {
    sad += row_sad(samples + (size_t)j * line, block + 16 * j, w);
    if (sad > limit) break;
  }
  return sad;
}

/* SAD of a 16 x 16 block against BLOCK (rows of 16); gives up with
 * MV_MAX_ERROR once a row ends above LIMIT. */
int SAD_Macroblock(const int16_t *samples, const int16_t *block, int line,
                   int limit) {
  int sad = block_sad(samples, line, block, 16, 16, limit);
  return sad > limit ? MV_MAX_ERROR : sad;
}

/* The same for 8 x 8; BLOCK rows are 16 apart. */
int SAD_Block(const int16_t *samples, const int16_t *block, int line,
              int limit) {
  int sad = block_sad(samples, line, block, 8, 8, limit);
  return sad > limit ? 2147483647 : sad;
}

/* SAD of a W (8 or 16) x H block of bytes (rows LINE apart) against BLOCK
 * (rows of 16), giving up with a partial sum once half the rows pass
 * LIMIT. Sums only grow row by row, so a caller comparing the result with
 * LIMIT decides as with the full sum. */
SEARCH_INLINE int byte_sad(const uint8_t *p, int line, const uint8_t *b, int w,
                           int h, int limit) {
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128();
  int j, half = h / 2;
  if (w == 16) {
    for (j = 0; j < h; j++) {
      sum = _mm_add_epi64(
          sum,
          _mm_sad_epu8(_mm_loadu_si128((const __m128i *)(p + (size_t)j * line)),
                       _mm_loadu_si128((const __m128i *)(b + 16 * j))));
      if (j == half - 1) {
        __m128i t = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
        if (_mm_cvtsi128_si32(t) > limit) return _mm_cvtsi128_si32(t);
      }
    }
  } else {
    for (j = 0; j < h; j += 2) {
      __m128i x = _mm_unpacklo_epi64(
          _mm_loadl_epi64((const __m128i *)(p + (size_t)j * line)),
          _mm_loadl_epi64((const __m128i *)(p + (size_t)(j + 1) * line)));
      __m128i y = _mm_unpacklo_epi64(
          _mm_loadl_epi64((const __m128i *)(b + 16 * j)),
          _mm_loadl_epi64((const __m128i *)(b + 16 * (j + 1))));
      sum = _mm_add_epi64(sum, _mm_sad_epu8(x, y));
      if (j + 2 == half) {
        __m128i t = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
        if (_mm_cvtsi128_si32(t) > limit) return _mm_cvtsi128_si32(t);
      }
    }
  }
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  return _mm_cvtsi128_si32(sum);
#else
  int i, j, sad = 0;
  for (j = 0; j < h; j++) {
    for (i = 0; i < w; i++) sad += abs(p[(size_t)j * line + i] - b[16 * j + i]);
    if (j == h / 2 - 1 && sad > limit) break;
  }
  return sad;
#endif
}

#if defined(HAVE_AVX2_SEARCH)
/* The two 16-byte rows at A and B in one register. */
__attribute__((target("avx2"))) static inline __m256i two_rows(
    const uint8_t *a, const uint8_t *b) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)a)),
      _mm_loadu_si128((const __m128i *)b), 1);
}

/* byte_sad of a 16 x 16 block two rows per step, giving up with the
 * partial sum of the upper half when that passes LIMIT. */
__attribute__((target("avx2"))) static inline int byte_sad16_avx2(
    const uint8_t *p, int line, const uint8_t *b, int limit) {
  __m256i sum = _mm256_setzero_si256();
  __m128i t;
  int j;
#pragma GCC unroll 16
  for (j = 0; j < 16; j += 2) {
    sum = _mm256_add_epi64(
        sum, _mm256_sad_epu8(
                 two_rows(p + (size_t)j * line, p + (size_t)(j + 1) * line),
                 _mm256_loadu_si256((const __m256i *)(b + 16 * j))));
    if (j == 6) {
      t = _mm_add_epi64(_mm256_castsi256_si128(sum),
                        _mm256_extracti128_si256(sum, 1));
      t = _mm_add_epi64(t, _mm_unpackhi_epi64(t, t));
      if (_mm_cvtsi128_si32(t) > limit) return _mm_cvtsi128_si32(t);
    }
  }
  t = _mm_add_epi64(_mm256_castsi256_si128(sum),
                    _mm256_extracti128_si256(sum, 1));
  t = _mm_add_epi64(t, _mm_unpackhi_epi64(t, t));
  return _mm_cvtsi128_si32(t);
}

/* The whole sums of absolute differences of the 8 x 8 block of bytes BLK
 * (rows of 16) against the four at P[0..3] (rows LINE apart), into OUT:
 * each row of the four in one register, the block's row beside each. The
 * rows come together by broadcast loads and blends, which leave the one
 * port that both shuffles and sums free for the sums. */
__attribute__((target("avx2"))) static inline __m128i byte_sad8_four_avx2(
    const uint8_t *const p[4], int line, const uint8_t *blk) {
  __m256i sum = _mm256_setzero_si256();
  int j;
#pragma GCC unroll 16
  for (j = 0; j < 8; j++) {
    ptrdiff_t at = (ptrdiff_t)j * line;
    __m256i rows =
        _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i *)(p[0] + at)));
    rows = _mm256_blend_epi32(
        rows,
        _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i *)(p[1] + at))),
        0x0c);
    rows = _mm256_blend_epi32(
        rows,
        _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i *)(p[2] + at))),
        0x30);
    rows = _mm256_blend_epi32(
        rows,
        _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i *)(p[3] + at))),
        0xc0);
    sum = _mm256_add_epi64(
        sum, _mm256_sad_epu8(rows, _mm256_broadcastq_epi64(_mm_loadl_epi64(
                                       (const __m128i *)(blk + 16 * j)))));
  }
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
      sum, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

/* The whole sums of absolute differences of the 16 x 16 block of bytes BLK
 * (rows of 16) against the eight at P[0..7] (rows LINE apart), the first
 * four in LOW and the others in HIGH: the rows of blocks K and K + 4 in
 * one register, the block's row beside each, loaded once for all eight.
 * The sums of each 8 x 8 quarter Q of the eight go to QUARTERS[Q] (the
 * first four, then the others), which the quarters' own refinement reuses
 * when its vector is the macroblock's: each half of a row's sum is a
 * quarter's. */
__attribute__((target("avx2"))) static inline void byte_sad16_eight_avx2(
    const uint8_t *const p[8], int line, const uint8_t *blk, __m128i *low,
    __m128i *high, sums4_t quarters[4][2]) {
  __m256i half[2][4], q[4], all;
  int h, j, k;
  for (k = 0; k < 4; k++) half[0][k] = half[1][k] = _mm256_setzero_si256();
  /* The top eight rows, then the bottom eight, a pair at a time: laid out
   * in full, the sums of all sixteen are started at once and most of them
   * wait in memory. */
  for (h = 0; h < 2; h++) {
#pragma GCC unroll 2
    for (j = 8 * h; j < 8 * h + 8; j++) {
      ptrdiff_t at = (ptrdiff_t)j * line;
      __m256i b = _mm256_broadcastsi128_si256(
          _mm_loadu_si128((const __m128i *)(blk + 16 * j)));
      for (k = 0; k < 4; k++)
        half[h][k] = _mm256_add_epi64(
            half[h][k], _mm256_sad_epu8(two_rows(p[k] + at, p[k + 4] + at), b));
    }
  }
  __m256i *top = half[0], *bottom = half[1];
  /* Register K holds blocks K (low half) and K + 4 (high half), each as
   * the sums of its left and right eight columns: the left ones of the
   * four registers gathered, then the right ones. */
  q[0] = _mm256_unpacklo_epi64(_mm256_unpacklo_epi32(top[0], top[1]),
                               _mm256_unpacklo_epi32(top[2], top[3]));
  q[1] = _mm256_unpacklo_epi64(_mm256_unpackhi_epi32(top[0], top[1]),
                               _mm256_unpackhi_epi32(top[2], top[3]));
  q[2] = _mm256_unpacklo_epi64(_mm256_unpacklo_epi32(bottom[0], bottom[1]),
                               _mm256_unpacklo_epi32(bottom[2], bottom[3]));
  q[3] = _mm256_unpacklo_epi64(_mm256_unpackhi_epi32(bottom[0], bottom[1]),
                               _mm256_unpackhi_epi32(bottom[2], bottom[3]));
  for (k = 0; k < 4; k++) {
    quarters[k][0] = _mm256_castsi256_si128(q[k]);
    quarters[k][1] = _mm256_extracti128_si256(q[k], 1);
  }
  all = _mm256_add_epi32(_mm256_add_epi32(q[0], q[1]),
                         _mm256_add_epi32(q[2], q[3]));
  *low = _mm256_castsi256_si128(all);
  *high = _mm256_extracti128_si256(all, 1);
}

/* The 16 x 16 bytes at P (rows LINE apart) as 16-bit samples into OUT
 * (rows of 16). */
__attribute__((target("avx2"))) static inline void widen_rows16_avx2(
    const uint8_t *p, int line, int16_t *out) {
  int j;
#pragma GCC unroll 16
  for (j = 0; j < 16; j++)
    _mm256_storeu_si256((__m256i *)(out + 16 * j),
                        _mm256_cvtepu8_epi16(_mm_loadu_si128(
                            (const __m128i *)(p + (ptrdiff_t)j * line))));
}

/* The four 8 x 8 sums of absolute differences of the 16 x 16 bytes at P
 * (rows LINE apart) against the block whose rows J and J + 8 lie side by
 * side in PAIRS, in the quarters' order: one pass over the rows, each of
 * the upper half beside the row eight below. */
__attribute__((target("avx2"))) static inline __m128i quarter_sums_avx2(
    const uint8_t *p, int line, const uint8_t *pairs) {
  __m256i sum = _mm256_setzero_si256();
  int j;
#pragma GCC unroll 8
  for (j = 0; j < 8; j++)
    sum = _mm256_add_epi64(
        sum, _mm256_sad_epu8(two_rows(p + (ptrdiff_t)j * line,
                                      p + (ptrdiff_t)(j + 8) * line),
                             _mm256_load_si256((const __m256i *)pairs + j)));
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
      sum, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

/* The first of nine candidates with the lowest cost: candidate 0 costs
 * FIRST, candidates 1 to 8 LOW and HIGH (four each), those whose bit in
 * ALLOWED (bit K for candidate K) is clear left out. Gives the candidate
 * and, in *COST, its cost. Every sum of a 16 x 16 block of bytes is at
 * most 65280, so the eight fit 16-bit lanes, where one instruction finds
 * the least and the first lane holding it; a lane left out holds 65535,
 * which no sum reaches and FIRST (at most such a sum) never exceeds, so
 * candidate 0 wins when all eight are left out. The choices are selects:
 * which candidate wins varies from block to block. */
__attribute__((target("avx2"))) static inline int first_lowest(
    int first, __m128i low, __m128i high, unsigned allowed, int *cost) {
  const __m128i bits = _mm_setr_epi16(2, 4, 8, 16, 32, 64, 128, 256);
  __m128i a = _mm_set1_epi16((short)allowed);
  __m128i out = _mm_cmpeq_epi16(_mm_and_si128(a, bits), _mm_setzero_si128());
  int found = _mm_cvtsi128_si32(
      _mm_minpos_epu16(_mm_or_si128(_mm_packus_epi32(low, high), out)));
  int least = found & 0xffff, best = (1 + (found >> 16)) & -(first > least);
  /* The compiler does not see the candidate, so it keeps no branch on it
   * for the steps that follow. */
  __asm__("" : "+r"(best));
  *cost = first <= least ? first : least;
  return best;
}

/* The search of the four quarters over one window W in registers: at
 * each vector of the window (rows, then columns, as the plain loop goes)
 * the four sums come from one pass over the macroblock, each row of the
 * upper half beside the row eight below, and each quarter keeps the
 * better of its best and the new vector as better() decides. ORIGIN is
 * the macroblock's place in the reference. */
__attribute__((target("avx2"))) static void quarter_search_avx2(
    const search_t *s, const uint8_t *origin, int line, const window_t *w,
    point_t b8[4], int bc[4]) {
  __m128i best = _mm_loadu_si128((const __m128i *)bc);
  __m128i bx = _mm_setr_epi32(b8[0].x, b8[1].x, b8[2].x, b8[3].x);
  __m128i by = _mm_setr_epi32(b8[0].y, b8[1].y, b8[2].y, b8[3].y);
  __m128i bd = _mm_add_epi32(_mm_abs_epi32(bx), _mm_abs_epi32(by));
  int x, y, k;
  /* The window is most often the nine vectors around the macroblock's:
   * loops of a fixed count, laid out in full, leave nothing to predict.
   * The vectors the macroblock's own search summed, the middle one and
   * most of its nearest, have their sums already. */
#define QUARTER_STEP(vector_x, vector_y)                                      \
  do {                                                                        \
    int x_ = (vector_x), y_ = (vector_y);                                     \
    const quarter_entry_t *e = &s->quarters[quarter_slot(x_, y_)];            \
    __m128i cost, vx = _mm_set1_epi32(x_), vy = _mm_set1_epi32(y_);           \
    __m128i vd = _mm_set1_epi32(abs(x_) + abs(y_)), take;                     \
    if (e->key == quarter_key(s->stamp, x_, y_))                              \
      cost = _mm_loadu_si128((const __m128i *)e->sums);                       \
    else                                                                      \
      cost = quarter_sums_avx2(origin + (ptrdiff_t)y_ * line + x_, line,      \
                               s->pairs);                                     \
    /* Lower, or as low and nearer the zero vector. */                        \
    take = _mm_or_si128(                                                      \
        _mm_cmpgt_epi32(best, cost),                                          \
        _mm_and_si128(_mm_cmpeq_epi32(best, cost), _mm_cmpgt_epi32(bd, vd))); \
    best = _mm_blendv_epi8(best, cost, take);                                 \
    bx = _mm_blendv_epi8(bx, vx, take);                                       \
    by = _mm_blendv_epi8(by, vy, take);                                       \
    bd = _mm_blendv_epi8(bd, vd, take);                                       \
  } while (0)
  if (w->high_x - w->low_x == 2 && w->high_y - w->low_y == 2) {
    int dx, dy;
#pragma GCC unroll 3
    for (dy = 0; dy < 3; dy++)
#pragma GCC unroll 3
      for (dx = 0; dx < 3; dx++) QUARTER_STEP(w->low_x + dx, w->low_y + dy);
  } else {
    for (y = w->low_y; y <= w->high_y; y++)
      for (x = w->low_x; x <= w->high_x; x++) QUARTER_STEP(x, y);
  }
#undef QUARTER_STEP
  _mm_storeu_si128((__m128i *)bc, best);
  {
    int xs[4], ys[4];
    _mm_storeu_si128((__m128i *)xs, bx);
    _mm_storeu_si128((__m128i *)ys, by);
    for (k = 0; k < 4; k++) {
      b8[k].x = xs[k];
      b8[k].y = ys[k];
    }
  }
}
#endif

/* The sum of |b - V| over the 256 bytes of B (V in 0..255). */
SEARCH_INLINE int byte_sum(const uint8_t *b, int v) {
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi8((char)v);
  __m128i sum = _mm_setzero_si128();
  int j;
  for (j = 0; j < 16; j++)
    sum = _mm_add_epi64(
        sum, _mm_sad_epu8(_mm_loadu_si128((const __m128i *)(b + 16 * j)), k));
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  return _mm_cvtsi128_si32(sum);
#else
  int i, sum = 0;
  for (i = 0; i < 256; i++) sum += abs(b[i] - v);
  return sum;
#endif
}

#if defined(HAVE_AVX2_SEARCH)
/* byte_sum of the block whose rows J and J + 8 lie side by side in PAIRS,
 * 32 bytes at a time. */
__attribute__((target("avx2"))) static inline int byte_sum_avx2(
    const uint8_t *pairs, int v) {
  const __m256i k = _mm256_set1_epi8((char)v);
  __m256i sum = _mm256_setzero_si256();
  __m128i t;
  int j;
#pragma GCC unroll 8
  for (j = 0; j < 8; j++)
    sum = _mm256_add_epi64(
        sum, _mm256_sad_epu8(_mm256_load_si256((const __m256i *)pairs + j), k));
  t = _mm_add_epi64(_mm256_castsi256_si128(sum),
                    _mm256_extracti128_si256(sum, 1));
  t = _mm_add_epi64(t, _mm_unpackhi_epi64(t, t));
  return _mm_cvtsi128_si32(t);
}
#endif

SEARCH_INLINE int better(int cost, point_t p, int best_cost, point_t best) {
  return cost < best_cost ||
         (cost == best_cost && abs(p.x) + abs(p.y) < abs(best.x) + abs(best.y));
}

/* Takes P as the best vector, its COST as the best cost and sum, when
 * better() prefers it; whether it did. */
SEARCH_INLINE int take_better(int cost, point_t p, point_t *best,
                              int *best_cost, int *best_sad) {
  if (!better(cost, p, *best_cost, *best)) return 0;
  *best = p;
  *best_cost = *best_sad = cost;
  return 1;
}

/* Whether every vector within D (in both axes) of V lies in W. */
SEARCH_INLINE int in_window(const window_t *w, point_t v, int d) {
  return v.x - d >= w->low_x && v.x + d <= w->high_x && v.y - d >= w->low_y &&
         v.y + d <= w->high_y;
}

static const point_t large[8] = {{0, 2},  {1, 1},   {2, 0},  {1, -1},
                                 {0, -2}, {-1, -1}, {-2, 0}, {-1, 1}};
static const int large_next[8] = {6, 0, 0, 2, 2, 4, 4, 6};
static const point_t small[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

SEARCH_INLINE int cost16(const search_t *s, const window_t *w,
                         const int16_t *block, const uint8_t *block8, int x0,
                         int y0, point_t v, int limit) {
  /* Both bounds of each axis in one unsigned comparison. */
  if ((unsigned)(v.x - w->low_x) > (unsigned)(w->high_x - w->low_x) ||
      (unsigned)(v.y - w->low_y) > (unsigned)(w->high_y - w->low_y))
    return MV_MAX_ERROR;
  if (s->bytes) {
    const uint8_t *p = s->ref8 + (size_t)(y0 + v.y + BORDER) * s->ref_width +
                       x0 + v.x + BORDER;
    int sad;
#if defined(HAVE_AVX2_SEARCH)
    if (s->avx2) {
      /* In full, as the quarters' search will want the parts: a sum cut
       * short at LIMIT is refused as the whole one is. */
      __m128i q = quarter_sums_avx2(p, s->ref_width, s->pairs), t;
      quarter_entry_t *e = &s->quarters[quarter_slot(v.x, v.y)];
      e->key = quarter_key(s->stamp, v.x, v.y);
      _mm_storeu_si128((__m128i *)e->sums, q);
      t = _mm_add_epi32(q, _mm_shuffle_epi32(q, 0x4e));
      t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xb1));
      sad = _mm_cvtsi128_si32(t);
    } else
#endif
      sad = byte_sad(p, s->ref_width, block8, 16, 16, limit);
    return sad > limit ? MV_MAX_ERROR : sad;
  }
  return SAD_Macroblock(
      s->ref + (size_t)(y0 + v.y + BORDER) * s->ref_width + x0 + v.x + BORDER,
      block, s->ref_width, limit);
}

#if defined(HAVE_AVX2_SEARCH)
/* The candidates the search sums together, as steps from a centre: the
 * centre and the large diamond around it in its order, and the small
 * diamond. */
static const signed char first_x[9] = {0, 0, 1, 2, 1, 0, -1, -2, -1};
static const signed char first_y[9] = {0, 2, 1, 0, -1, -2, -1, 0, 1};
static const signed char small_x[4] = {0, 1, 0, -1};
static const signed char small_y[4] = {1, 0, -1, 0};

/* cost16 of the N candidates at CENTRE + (OX[K], OY[K]) (steps of at most
 * two pixels, LO to HI down), all in the window, into SAD[0..N-1], their
 * quarter sums to the table in their order. One pass over the reference
 * rows they cover: the sixteen bytes of each row at each step across are
 * loaded once, for every candidate whose block they lie in, and all rows
 * lie at fixed distances from one pointer. */
__attribute__((target("avx2"))) static inline void step_sums_avx2(
    const search_t *s, int x0, int y0, point_t centre, const signed char *ox,
    const signed char *oy, int n, int lo, int hi, int *sad) {
  const ptrdiff_t line = s->ref_width;
  __m256i acc[9];
  __m128i q[12];
  int m, d, k;
#pragma GCC unroll 9
  for (k = 0; k < n; k++) acc[k] = _mm256_setzero_si256();
  const uint8_t *r = s->ref8 + (ptrdiff_t)(y0 + centre.y + lo + BORDER) * line +
                     x0 + centre.x + BORDER;
  const uint8_t *r8 = r + 8 * line;
  /* Row M (from the highest candidate's first) beside row M + 8. Clang
   * lays the loop out in full by itself once the bounds are known, and
   * warns of the request before. */
#if !defined(__clang__)
#pragma GCC unroll 12
#endif
  for (m = lo; m <= hi + 7; m++) {
#pragma GCC unroll 5
    for (d = -2; d <= 2; d++) {
      int used = 0;
      __m256i rows;
#pragma GCC unroll 9
      for (k = 0; k < n; k++)
        used |= ox[k] == d && oy[k] <= m && m <= oy[k] + 7;
      if (!used) continue;
      rows = two_rows(r + d, r8 + d);
#pragma GCC unroll 9
      for (k = 0; k < n; k++)
        if (ox[k] == d && oy[k] <= m && m <= oy[k] + 7) {
          acc[k] = _mm256_add_epi64(
              acc[k], _mm256_sad_epu8(
                          rows, _mm256_load_si256((const __m256i *)s->pairs +
                                                  (m - oy[k]))));
          /* Each sum goes into its candidate's at once: left to the
           * compiler, all of them would be kept to the end, in memory. */
          __asm__("" : "+x"(acc[k]));
        }
    }
    r += line;
    r8 += line;
  }
  /* The candidates' slots and keys as fixed steps from the centre's. */
  const unsigned slot = quarter_slot(centre.x, centre.y);
  const uint64_t key = quarter_key(s->stamp, centre.x, centre.y);
#pragma GCC unroll 9
  for (k = 0; k < n; k++) {
    quarter_entry_t *e = &s->quarters[(slot + (unsigned)(8 * oy[k] + ox[k])) &
                                      (QUARTER_SLOTS - 1)];
    q[k] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        acc[k], _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    e->key = key + (uint64_t)(int64_t)(oy[k] * 65536 + ox[k]);
    _mm_storeu_si128((__m128i *)e->sums, q[k]);
  }
  /* The whole sums four at a time. */
#pragma GCC unroll 3
  for (k = n; k < ((n + 3) & ~3); k++) q[k] = _mm_setzero_si128();
#pragma GCC unroll 3
  for (k = 0; k < n; k += 4) {
    int32_t t[4];
    int i;
    _mm_storeu_si128((__m128i *)t,
                     _mm_hadd_epi32(_mm_hadd_epi32(q[k], q[k + 1]),
                                    _mm_hadd_epi32(q[k + 2], q[k + 3])));
#pragma GCC unroll 4
    for (i = 0; i < 4; i++)
      if (k + i < n) sad[k + i] = t[i];
  }
}
#endif

/* The integer-pel search of one macroblock. Fills the 16 x 16 vector, the
 * four 8 x 8 vectors and their windows; returns the cost S. SAD16 and
 * SAD8 receive the sums of absolute differences at the vectors found, or
 * -1 where there is none. */
SEARCH_INLINE int MBMotionEstimation(const search_t *s, const int16_t *block,
                                     const uint8_t *block8, int x0, int y0,
                                     point_t start, int enable_8x8, point_t *mv,
                                     window_t *w16, point_t mv8[4],
                                     window_t w8[4], int *cost16_out,
                                     int *sad16, int sad8[4]) {
  float r = (float)s->range, hi = s->range ? r - 0.5f : 0.0f;
  point_t best = {0, 0}, centre = start, b8[4];
  int best_cost, k, count = 8, index = 0, first = 1, rounds, total8 = 0;
  int found[4], bc[4], best_sad;
  *sad16 = -1;
  for (k = 0; k < 4; k++) sad8[k] = -1;
  int r2 = 2 * s->range, hi2 = s->range ? r2 - 1 : 0;
  if (!(s->bytes
            ? restrict_window_halves(s, x0, y0, 0, 0, 16, -r2, hi2, -r2, hi2,
                                     w16)
            : RestrictSearchWindow(s, x0, y0, 0, 0, 16, -r, hi, -r, hi, w16))) {
    mv->x = mv->y = 0;
    for (k = 0; k < 4; k++) mv8[k] = *mv, w8[k] = *w16;
    w16->stops = 0;
    *cost16_out = MV_MAX_ERROR;
    return MV_MAX_ERROR;
  }
  /* With AVX2 the start and the first large diamond around it, and at the
   * end the small diamond, are summed together (SUMS, the centre first,
   * then the diamond in its order) when they lie in the window, the zero
   * vector before them unless it is the start. The steps go through the
   * sums in their order as through cost16, which refuses a sum above the
   * best. */
  const int *sums = NULL;
#if defined(HAVE_AVX2_SEARCH)
  int around[9], last[4];
  if (s->avx2 && in_window(w16, centre, 2)) {
    best_sad = centre.x || centre.y
                   ? cost16(s, w16, block, block8, x0, y0, best, 0x7fffffff)
                   : 0;
    step_sums_avx2(s, x0, y0, centre, first_x, first_y, 9, -2, 2, around);
    if (!centre.x && !centre.y) best_sad = around[0];
    sums = around;
  } else
#endif
    best_sad = cost16(s, w16, block, block8, x0, y0, best, 0x7fffffff);
#define STEP_COST(at, p)                                   \
  (sums ? (sums[at] > best_cost ? MV_MAX_ERROR : sums[at]) \
        : cost16(s, w16, block, block8, x0, y0, p, best_cost))
  best_cost = best_sad - ZERO_BONUS;
  /* The start vector (the left neighbour's) is a candidate of its own:
   * in a steady pan it is the answer, and the diamond around it would
   * never look at it again. */
  if (centre.x || centre.y) {
    take_better(STEP_COST(0, centre), centre, &best, &best_cost, &best_sad);
  }
  for (rounds = 0; rounds < 4096; rounds++) {
    int moved = -1;
    /* The first round goes round the whole diamond from its first vector,
     * in the order of the sums, laid out in full; the later rounds' are
     * made one by one. */
    if (sums) {
#pragma GCC unroll 8
      for (k = 0; k < 8; k++) {
        point_t p = {centre.x + large[k].x, centre.y + large[k].y};
        if (take_better(STEP_COST(1 + k, p), p, &best, &best_cost, &best_sad))
          moved = k;
      }
      sums = NULL;
    } else
      for (k = 0; k < count; k++) {
        int i = (index + k) & 7;
        point_t p = {centre.x + large[i].x, centre.y + large[i].y};
        if (take_better(STEP_COST(1 + k, p), p, &best, &best_cost, &best_sad))
          moved = i;
      }
    if (best.x == centre.x && best.y == centre.y) break;
    if (first && moved < 0) {
      /* The zero vector beat everything around a non-zero start. */
      centre = best;
      index = 6;
      count = 5;
      first = 0;
      continue;
    }
    first = 0;
    if (moved < 0) break;
    count = large[moved].x == 0 || large[moved].y == 0 ? 5 : 3;
    index = large_next[moved];
    centre = best;
  }
  centre = best;
  sums = NULL;
#if defined(HAVE_AVX2_SEARCH)
  if (s->avx2 && in_window(w16, centre, 1)) {
    step_sums_avx2(s, x0, y0, centre, small_x, small_y, 4, -1, 1, last);
    sums = last;
  }
#endif
  /* With the sums and without, each laid out on its own. */
  if (sums) {
#pragma GCC unroll 4
    for (k = 0; k < 4; k++) {
      point_t p = {centre.x + small[k].x, centre.y + small[k].y};
      take_better(STEP_COST(k, p), p, &best, &best_cost, &best_sad);
    }
  } else
    for (k = 0; k < 4; k++) {
      point_t p = {centre.x + small[k].x, centre.y + small[k].y};
      take_better(STEP_COST(k, p), p, &best, &best_cost, &best_sad);
    }
#undef STEP_COST
  keep_stops(w16, best);
  *mv = best;
  *cost16_out = best_cost;
  /* A cost that beats the best is a whole sum, never one cut short. */
  if (best_sad < MV_MAX_ERROR) *sad16 = best_sad;
  if (!enable_8x8) return best_cost;

  if (s->bytes && best.x - 1 >= w16->low_x && best.x + 1 <= w16->high_x &&
      best.y - 1 >= w16->low_y && best.y + 1 <= w16->high_y) {
    /* Every vector within a pixel of BEST is in the macroblock's window,
     * so within the range and each quarter's bounds, which hold the
     * macroblock's: each quarter's window is those vectors, its bounds
     * whole pixels. */
    for (k = 0; k < 4; k++) {
      w8[k].low_x = best.x - 1;
      w8[k].high_x = best.x + 1;
      w8[k].low_y = best.y - 1;
      w8[k].high_y = best.y + 1;
      w8[k].stops = STOP_LEFT | STOP_RIGHT | STOP_UP | STOP_DOWN;
      found[k] = 1;
      bc[k] = MV_MAX_ERROR;
      b8[k].x = b8[k].y = 0;
    }
  } else
    for (k = 0; k < 4; k++) {
      if (s->bytes) {
        int lx2 = -r2, hx2 = hi2, ly2 = -r2, hy2 = hi2;
        if (lx2 < 2 * (best.x - 1)) lx2 = 2 * (best.x - 1);
        if (hx2 > 2 * (best.x + 1)) hx2 = 2 * (best.x + 1);
        if (ly2 < 2 * (best.y - 1)) ly2 = 2 * (best.y - 1);
        if (hy2 > 2 * (best.y + 1)) hy2 = 2 * (best.y + 1);
        found[k] = restrict_window_halves(s, x0, y0, 8 * (k & 1), 8 * (k >> 1),
                                          8, lx2, hx2, ly2, hy2, &w8[k]);
      } else {
        float lx = -r, hx = hi, ly = -r, hy = hi;
        if (lx < best.x - 1) lx = (float)(best.x - 1);
        if (hx > best.x + 1) hx = (float)(best.x + 1);
        if (ly < best.y - 1) ly = (float)(best.y - 1);
        if (hy > best.y + 1) hy = (float)(best.y + 1);
        found[k] = RestrictSearchWindow(s, x0, y0, 8 * (k & 1), 8 * (k >> 1), 8,
                                        lx, hx, ly, hy, &w8[k]);
      }
      bc[k] = MV_MAX_ERROR;
      b8[k].x = b8[k].y = 0;
    }
#if defined(__SSE2__)
  if (s->bytes && found[0] && found[1] && found[2] && found[3] &&
      same_bounds(&w8[0], &w8[1]) && same_bounds(&w8[0], &w8[2]) &&
      same_bounds(&w8[0], &w8[3])) {
    /* One window for all four quarters: each 16-sample row gives the sums
     * of two quarters at once, in the halves of its SAD. The full sums
     * pick the same vectors as the ones cut short at the best cost. */
    int x, y;
#if defined(HAVE_AVX2_SEARCH)
    if (s->avx2)
      quarter_search_avx2(
          s, s->ref8 + (size_t)(y0 + BORDER) * s->ref_width + x0 + BORDER,
          s->ref_width, &w8[0], b8, bc);
    else
#endif
      for (y = w8[0].low_y; y <= w8[0].high_y; y++)
        for (x = w8[0].low_x; x <= w8[0].high_x; x++) {
          const uint8_t *p = s->ref8 +
                             (size_t)(y0 + y + BORDER) * s->ref_width + x0 + x +
                             BORDER;
          __m128i top = _mm_setzero_si128(), bottom = _mm_setzero_si128();
          point_t at = {x, y};
          int j, cost[4];
          for (j = 0; j < 8; j++) {
            top = _mm_add_epi64(
                top, _mm_sad_epu8(
                         _mm_loadu_si128(
                             (const __m128i *)(p + (size_t)j * s->ref_width)),
                         _mm_loadu_si128((const __m128i *)(block8 + 16 * j))));
            bottom = _mm_add_epi64(
                bottom,
                _mm_sad_epu8(
                    _mm_loadu_si128(
                        (const __m128i *)(p + (size_t)(j + 8) * s->ref_width)),
                    _mm_loadu_si128((const __m128i *)(block8 + 16 * (j + 8)))));
          }
          cost[0] = _mm_cvtsi128_si32(top);
          cost[1] = _mm_cvtsi128_si32(_mm_unpackhi_epi64(top, top));
          cost[2] = _mm_cvtsi128_si32(bottom);
          cost[3] = _mm_cvtsi128_si32(_mm_unpackhi_epi64(bottom, bottom));
          for (k = 0; k < 4; k++)
            if (better(cost[k], at, bc[k], b8[k])) {
              b8[k] = at;
              bc[k] = cost[k];
            }
        }
  } else
#endif
    for (k = 0; k < 4; k++) {
      int ox = 8 * (k & 1), oy = 8 * (k >> 1), x, y;
      if (!found[k]) continue;
      for (y = w8[k].low_y; y <= w8[k].high_y; y++)
        for (x = w8[k].low_x; x <= w8[k].high_x; x++) {
          point_t p = {x, y};
          size_t at = (size_t)(y0 + oy + y + BORDER) * s->ref_width + x0 + ox +
                      x + BORDER;
          int cost;
          if (s->bytes) {
            cost = byte_sad(s->ref8 + at, s->ref_width, block8 + oy * 16 + ox,
                            8, 8, bc[k]);
            if (cost > bc[k]) cost = 2147483647;
          } else {
            cost = SAD_Block(s->ref + at, block + oy * 16 + ox, s->ref_width,
                             bc[k]);
          }
          if (better(cost, p, bc[k], b8[k])) {
            b8[k] = p;
            bc[k] = cost;
          }
        }
    }
  for (k = 0; k < 4; k++) {
    if (found[k])
      keep_stops(&w8[k], b8[k]);
    else
      w8[k].stops = 0;
    mv8[k] = b8[k];
    if (found[k] && bc[k] < MV_MAX_ERROR) sad8[k] = bc[k];
    total8 += bc[k] > MV_MAX_ERROR ? MV_MAX_ERROR : bc[k];
  }
  return total8 < best_cost ? total8 : best_cost;
}

/* The sample at half-pel position (X, Y) of the reference, in the phase
 * plane that holds it. */
static const int16_t *half_pel(const search_t *s, int x, int y) {
  return s->phase[(y & 1) * 2 + (x & 1)] + (size_t)(y >> 1) * s->ref_width +
         (x >> 1);
}

/* Byte copy of N samples; 0 when one lies outside 0..255. */
static int to_bytes(const int16_t *in, size_t n, uint8_t *out) {
  size_t i;
  int outside = 0;
  for (i = 0; i < n; i++) {
    outside |= in[i] & ~0xff;
    out[i] = (uint8_t)in[i];
  }
  return !outside;
}

/* The three half-pel phases (horizontal, vertical, both) with rounding
 * type R of the reference samples in columns X0 to X0 + LOCAL_SIZE - 1 and
 * rows Y0 to Y0 + LOCAL_SIZE - 1, as far as they lie inside the W x H
 * byte plane IN, into OUT (rows of LOCAL_LINE). Neighbours past the last
 * column or row repeat it, which gives the values of whole phase planes
 * built by build_phases. */
#if defined(HAVE_AVX2_SEARCH)
/* The rows Y0 to Y1 - 1 of build_local_phases, 32 samples of each from
 * column X on; X + 33 must not pass the end of a row of IN. Each row's
 * samples are loaded once, as the row below one and then as the next.
 * All three phases are reckoned in bytes: the one of both directions is
 * the rounded average of the horizontal phase of the row and of the row
 * below, less one where that average rounds other than the sum of four
 * does. With rounding type 0 that is where the two horizontal averages
 * differ in their last bit and one of them rounded up (its two samples
 * differ in their last bit); with type 1, whose horizontal averages round
 * down, where they differ in their last bit and neither rounded. */
__attribute__((target("avx2"), always_inline)) static inline void
phases_rows_avx2(const uint8_t *in, int w, int h, int x, int y0, int y1, int ox,
                 int oy, const int r, uint8_t out[3][LOCAL_SIZE * LOCAL_LINE]) {
  const __m256i ones = _mm256_set1_epi8(1);
  const uint8_t *row = in + (size_t)y0 * w;
  __m256i a = _mm256_loadu_si256((const __m256i *)(row + x));
  __m256i b = _mm256_loadu_si256((const __m256i *)(row + x + 1));
  /* The row's horizontal phase and the last bits of its pairs' sums. */
  __m256i odd = _mm256_xor_si256(a, b);
  __m256i across = _mm256_avg_epu8(a, b);
  int y;
  if (r) across = _mm256_sub_epi8(across, _mm256_and_si256(odd, ones));
  for (y = y0; y < y1; y++) {
    const uint8_t *below = y + 1 < h ? row + w : row;
    size_t at = (size_t)(y - oy) * LOCAL_LINE + (size_t)(x - ox);
    __m256i c = _mm256_loadu_si256((const __m256i *)(below + x));
    __m256i d = _mm256_loadu_si256((const __m256i *)(below + x + 1));
    __m256i odd_below = _mm256_xor_si256(c, d);
    __m256i across_below = _mm256_avg_epu8(c, d);
    __m256i down = _mm256_avg_epu8(a, c), both, fix;
    if (r) {
      across_below =
          _mm256_sub_epi8(across_below, _mm256_and_si256(odd_below, ones));
      down =
          _mm256_sub_epi8(down, _mm256_and_si256(_mm256_xor_si256(a, c), ones));
    }
    both = _mm256_avg_epu8(across, across_below);
    fix = _mm256_and_si256(_mm256_xor_si256(across, across_below), ones);
    if (r)
      fix = _mm256_andnot_si256(_mm256_or_si256(odd, odd_below), fix);
    else
      fix = _mm256_and_si256(_mm256_or_si256(odd, odd_below), fix);
    _mm256_storeu_si256((__m256i *)(out[0] + at), across);
    _mm256_storeu_si256((__m256i *)(out[1] + at), down);
    _mm256_storeu_si256((__m256i *)(out[2] + at), _mm256_sub_epi8(both, fix));
    a = c;
    odd = odd_below;
    across = across_below;
    row = below;
  }
}

/* phases_rows_avx2 for each rounding type, that of 0 without the steps
 * that take off the dropped halves. */
__attribute__((target("avx2"))) static void phases_avx2(
    const uint8_t *in, int w, int h, int x, int y0, int y1, int ox, int oy,
    int r, uint8_t out[3][LOCAL_SIZE * LOCAL_LINE]) {
  if (r)
    phases_rows_avx2(in, w, h, x, y0, y1, ox, oy, 1, out);
  else
    phases_rows_avx2(in, w, h, x, y0, y1, ox, oy, 0, out);
}
#endif

SEARCH_INLINE void build_local_phases(const uint8_t *in, int w, int h, int ox,
                                      int oy, int bottom, int r, int avx2,
                                      uint8_t out[3][LOCAL_SIZE * LOCAL_LINE]) {
  /* The first row is read only by the candidates half a row above an
   * upper quarter's vector that lies a row above the macroblock's. That
   * vector is the top of the quarter's window, a bound in whole pixels
   * where the window stops: those candidates are never allowed, and the
   * row is not built. The last row is read by the candidates of a lower
   * quarter's vector a row below the macroblock's, and is built only with
   * such a vector (BOTTOM clear). */
  int x0 = ox < 0 ? 0 : ox, y0 = oy + 1 < 0 ? 0 : oy + 1, x, y;
  int x1 = ox + LOCAL_SIZE > w ? w : ox + LOCAL_SIZE;
  int y1 = oy + LOCAL_SIZE - bottom > h ? h : oy + LOCAL_SIZE - bottom;
#if defined(HAVE_AVX2_SEARCH)
  /* The whole width in one step away from the right edge. */
  if (avx2 && x0 + 33 <= w && x1 - x0 <= 32) {
    if (y0 < y1) phases_avx2(in, w, h, x0, y0, y1, ox, oy, r, out);
    return;
  }
#else
  (void)avx2;
#endif
  for (y = y0; y < y1; y++) {
    const uint8_t *row = in + (size_t)y * w;
    const uint8_t *below = y + 1 < h ? row + w : row;
    /* The row's first entry is column OX. */
    uint8_t *o0 = out[0] + (y - oy) * LOCAL_LINE;
    uint8_t *o1 = out[1] + (y - oy) * LOCAL_LINE;
    uint8_t *o2 = out[2] + (y - oy) * LOCAL_LINE;
    x = x0;
#if defined(__SSE2__)
    {
      const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
      const __m128i two = _mm_set1_epi16((short)(2 - r));
      const __m128i odd = r ? one : zero;
      /* Sixteen at a time while the right neighbours are in the plane. */
      for (; x < x1 && x + 17 <= w; x += 16) {
        __m128i a = _mm_loadu_si128((const __m128i *)(row + x));
        __m128i b = _mm_loadu_si128((const __m128i *)(row + x + 1));
        __m128i c = _mm_loadu_si128((const __m128i *)(below + x));
        __m128i d = _mm_loadu_si128((const __m128i *)(below + x + 1));
        /* (a + b + 1 - r) >> 1: the rounded average, less the dropped
         * half when r is 1. */
        __m128i ab = _mm_sub_epi8(_mm_avg_epu8(a, b),
                                  _mm_and_si128(_mm_xor_si128(a, b), odd));
        __m128i ac = _mm_sub_epi8(_mm_avg_epu8(a, c),
                                  _mm_and_si128(_mm_xor_si128(a, c), odd));
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero),
                                                 _mm_unpacklo_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(c, zero),
                                                 _mm_unpacklo_epi8(d, zero)));
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero),
                                                 _mm_unpackhi_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(c, zero),
                                                 _mm_unpackhi_epi8(d, zero)));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
        _mm_storeu_si128((__m128i *)(o0 + x - ox), ab);
        _mm_storeu_si128((__m128i *)(o1 + x - ox), ac);
        _mm_storeu_si128((__m128i *)(o2 + x - ox), _mm_packus_epi16(lo, hi));
      }
    }
#endif
    for (; x < x1; x++) {
      int a = row[x], b = row[x + 1 < w ? x + 1 : x], c = below[x];
      int d = below[x + 1 < w ? x + 1 : x];
      o0[x - ox] = (uint8_t)((a + b + 1 - r) >> 1);
      o1[x - ox] = (uint8_t)((a + c + 1 - r) >> 1);
      o2[x - ox] = (uint8_t)((a + b + c + d + 2 - r) >> 2);
    }
  }
}

/* The reference's three half-pel phases with rounding type R, into
 * OUT[0..2] (horizontal, vertical, both); the last column and row repeat
 * their samples outward. */
static void build_phases(const Image *reference, int r, int16_t *out[3]) {
  int w = (int)reference->width, h = (int)reference->height, x, y;
  const int16_t *in = reference->samples;
  for (y = 0; y < h; y++) {
    const int16_t *row = in + (size_t)y * w;
    const int16_t *below = y + 1 < h ? row + w : row;
    int16_t *o0 = out[0] + (size_t)y * w, *o1 = out[1] + (size_t)y * w;
    int16_t *o2 = out[2] + (size_t)y * w;
    for (x = 0; x < w - 1; x++) {
      int a = row[x], b = row[x + 1], c = below[x], d = below[x + 1];
      o0[x] = (int16_t)((a + b + 1 - r) >> 1);
      o1[x] = (int16_t)((a + c + 1 - r) >> 1);
      o2[x] = (int16_t)((a + b + c + d + 2 - r) >> 2);
    }
    {
      int a = row[w - 1], c = below[w - 1];
      o0[w - 1] = (int16_t)a;
      o1[w - 1] = o2[w - 1] = (int16_t)((a + c + 1 - r) >> 1);
    }
  }
}

/* FindSubPel on the byte planes, the candidates in the same order: each
 * one's first sample lies in a phase at a fixed step back from the
 * integer position's, so a table gives them all. */
SEARCH_INLINE int find_sub_pel_bytes(const search_t *s, const uint8_t *block8,
                                     int x0, int y0, int w, int h, int b,
                                     point_t v, const window_t *win, int bonus,
                                     int sad, sums4_t (*keep)[2],
                                     const sums4_t *known, int16_t *pred,
                                     point_t *out) {
  /* The candidates' steps from V in half pixels, both in one word. */
  static const point_t steps[9] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                   {1, 0}, {-1, 1},  {0, 1},  {1, 1}};
  /* Phase (1 horizontal, 2 vertical, 3 both) and whether the first sample
   * lies a column (BACK_X) or a row (BACK_Y) before the integer one. */
  static const unsigned char phase[9] = {0, 3, 2, 3, 1, 1, 3, 2, 3};
  static const unsigned char back_x[9] = {0, 1, 0, 0, 1, 0, 1, 0, 0};
  static const unsigned char back_y[9] = {0, 1, 1, 1, 0, 0, 0, 0, 0};
  /* The same as one step from the first phase's sample at the integer
   * position, the three phases lying one after another (PHASE apart). */
#define PHASE (LOCAL_SIZE * LOCAL_LINE)
  static const int step[9] = {0,
                              2 * PHASE - LOCAL_LINE - 1,
                              PHASE - LOCAL_LINE,
                              2 * PHASE - LOCAL_LINE,
                              -1,
                              0,
                              2 * PHASE - 1,
                              PHASE,
                              2 * PHASE};
#undef PHASE
  int px = x0 + v.x + BORDER + 8 * (b & 1),
      py = y0 + v.y + BORDER + 8 * (b >> 1);
  const uint8_t *blk8 = block8 + 8 * (b >> 1) * 16 + 8 * (b & 1);
  const uint8_t *whole = s->ref8 + (size_t)py * s->ref_width + px;
  int local = (py - s->local_y) * LOCAL_LINE + (px - s->local_x);
  /* The candidates the edges and the window's stops allow, one bit each:
   * left (candidates 1, 4, 6), right (3, 5, 8), up (1 to 3), down (6 to 8). */
  unsigned allowed;
  int best = 0, best_cost = 0x7fffffff, k, j, i;
  const uint8_t *p;
  int line;
  /* A table rather than branches: the stops vary from block to block. */
  static const unsigned short allowed_by[16] = {
      0x1ff, 0x1ad, 0x0d7, 0x085, 0x1f1, 0x1a1, 0x0d1, 0x081,
      0x03f, 0x02d, 0x017, 0x005, 0x031, 0x021, 0x011, 0x001};
  unsigned edges =
      (unsigned)(px < 1) | (unsigned)(px >= s->ref_width - w) << 1 |
      (unsigned)(py < 1) << 2 | (unsigned)(py >= s->ref_height - h) << 3;
  allowed = allowed_by[win->stops | edges];
#if defined(HAVE_AVX2_SEARCH)
  if (s->avx2) {
    /* The eight half-pel sums in full, several at a time: a sum cut short
     * only ever loses, as the whole one does, so the choice is the same.
     * The vectors of the block and its quarters lie within a pixel of the
     * one the neighbourhood was built around, so every candidate's samples
     * lie within it; those of a candidate not allowed are passed over. */
    const uint8_t *at[8];
    __m128i low, high;
    int first;
    for (k = 1; k < 9; k++) at[k - 1] = s->local[0] + local + step[k];
    if (w == 8) {
      if (known) {
        /* The quarter's candidates are those of the macroblock's, whose
         * refinement summed them already. */
        low = known[0];
        high = known[1];
      } else {
        low = byte_sad8_four_avx2(at, LOCAL_LINE, blk8);
        high = byte_sad8_four_avx2(at + 4, LOCAL_LINE, blk8);
      }
      first = sad >= 0 ? sad
                       : byte_sad(whole, s->ref_width, blk8, 8, 8, 0x7fffffff);
    } else {
      byte_sad16_eight_avx2(at, LOCAL_LINE, blk8, &low, &high, keep);
      first = sad >= 0 ? sad
                       : byte_sad16_avx2(whole, s->ref_width, blk8, 0x7fffffff);
    }
    if (bonus) first -= ZERO_BONUS;
    best = first_lowest(first, low, high, allowed, &best_cost);
  } else
#endif
    for (k = 0; k < 9; k++) {
      int cost, limit = k == 0 ? 0x7fffffff : best_cost;
      (void)keep;
      (void)known;
      if (!(allowed >> k & 1)) continue;
      if (k == 0) {
        p = whole;
        line = s->ref_width;
      } else {
        p = s->local[phase[k] - 1] + local - back_y[k] * LOCAL_LINE - back_x[k];
        line = LOCAL_LINE;
      }
      /* A candidate whose partial sum already passes the best cannot win:
       * ties go to the earlier one. The first candidate runs in full. */
      if (k == 0 && sad >= 0) cost = sad;
#if defined(HAVE_AVX2_SEARCH)
      else if (s->avx2 && w == 16)
        cost = byte_sad16_avx2(p, line, blk8, limit);
#endif
      else
        cost = byte_sad(p, line, blk8, w, h, limit);
      if (k == 0 && bonus) cost -= ZERO_BONUS;
      if (cost < best_cost) {
        best_cost = cost;
        best = k;
      }
    }
  out->x = 2 * v.x + steps[best].x;
  out->y = 2 * v.y + steps[best].y;
  if (!pred) return best_cost;
  if (best == 0) {
    p = whole;
    line = s->ref_width;
  } else {
    p = s->local[phase[best] - 1] + local - back_y[best] * LOCAL_LINE -
        back_x[best];
    line = LOCAL_LINE;
  }
#if defined(HAVE_AVX2_SEARCH)
  if (s->avx2 && w == 16)
    widen_rows16_avx2(p, line, pred);
  else
#endif
    for (j = 0; j < h; j++) {
      const uint8_t *row = p + (size_t)j * line;
      i = 0;
#if defined(__SSE2__)
      for (; i + 8 <= w; i += 8)
        _mm_storeu_si128(
            (__m128i *)(pred + j * 16 + i),
            _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(row + i)),
                              _mm_setzero_si128()));
#endif
      for (; i < w; i++) pred[j * 16 + i] = row[i];
    }
  return best_cost;
}

/* FindSubPel on the 16-bit phase planes. */
SEARCH_INLINE int find_sub_pel_planes(const search_t *s, const int16_t *block,
                                      int x0, int y0, int w, int h, int b,
                                      point_t v, const window_t *win, int bonus,
                                      int16_t *pred, point_t *out) {
  static const point_t offsets[9] = {{0, 0},  {-1, -1}, {0, -1},
                                     {1, -1}, {-1, 0},  {1, 0},
                                     {-1, 1}, {0, 1},   {1, 1}};
  int X = 2 * (x0 + v.x + BORDER) + 16 * (b & 1);
  int Y = 2 * (y0 + v.y + BORDER) + 8 * (b & 2);
  int line = s->ref_width, no_left = X < 2 || (win->stops & STOP_LEFT);
  int no_right = X / 2 >= s->ref_width - w || (win->stops & STOP_RIGHT);
  int no_up = Y < 2 || (win->stops & STOP_UP);
  int no_down = Y / 2 >= s->ref_height - h || (win->stops & STOP_DOWN);
  int best = -1, best_cost = 0x7fffffff, k, j;
  const int16_t *blk = block + 8 * (b >> 1) * 16 + 8 * (b & 1);
  for (k = 0; k < 9; k++) {
    const point_t o = offsets[k];
    int cost = 0;
    if ((o.x < 0 && no_left) || (o.x > 0 && no_right) || (o.y < 0 && no_up) ||
        (o.y > 0 && no_down))
      continue;
    /* A candidate whose partial sum already passes the best cannot win:
     * ties go to the earlier one. The first candidate runs in full. */
    cost = block_sad(half_pel(s, X + o.x, Y + o.y), line, blk, w, h,
                     k == 0 ? 0x7fffffff : best_cost);
    if (k == 0 && bonus) cost -= ZERO_BONUS;
    if (cost < best_cost) {
      best_cost = cost;
      best = k;
    }
  }
  {
    const point_t o = offsets[best];
    const int16_t *p = half_pel(s, X + o.x, Y + o.y);
    for (j = 0; j < h && pred; j++)
      memcpy(pred + j * 16, p + (size_t)j * line, w * sizeof(int16_t));
    out->x = 2 * v.x + o.x;
    out->y = 2 * v.y + o.y;
  }
  return best_cost;
}

/* Half-pel refinement of a W x H block (number B of its macroblock at
 * (X0, Y0)) around the integer vector V; the prediction goes to PRED
 * (rows of 16; none for NULL) and the refined vector, in half pixels, to
 * OUT. The byte search takes SAD, when not -1, as the sum at V
 * itself, which the integer search has already found. The 256-bit byte
 * search of a macroblock leaves the sums of its quarters' candidates in
 * KEEP; that of a quarter whose vector is the macroblock's takes them,
 * given as KNOWN, instead of summing them again (NULL for neither). */
SEARCH_INLINE int FindSubPel(const search_t *s, const int16_t *block,
                             const uint8_t *block8, int x0, int y0, int w,
                             int h, int b, point_t v, const window_t *win,
                             int bonus, int sad, sums4_t (*keep)[2],
                             const sums4_t *known, int16_t *pred,
                             point_t *out) {
  if (s->bytes)
    return find_sub_pel_bytes(s, block8, x0, y0, w, h, b, v, win, bonus, sad,
                              keep, known, pred, out);
  return find_sub_pel_planes(s, block, x0, y0, w, h, b, v, win, bonus, pred,
                             out);
}

#if defined(__SSE2__)
static inline void widen(__m128i v, __m128i *lo, __m128i *hi) {
  *lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
  *hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

/* The half-pel rows of GetPred_Chroma (HX or HY set) eight samples at a
 * time, in 32 bits as the plain loops reckon. */
static void chroma_rows_sse2(const int16_t *src, int line, int hx, int hy,
                             int rounding, int16_t *out, int out_line) {
  const __m128i k = _mm_set1_epi32((hx && hy ? 2 : 1) - rounding);
  int shift = hx && hy ? 2 : 1, step = hx ? 1 : line, j;
  for (j = 0; j < 8; j++) {
    const int16_t *a = src + (size_t)j * line;
    __m128i al, ah, bl, bh;
    widen(_mm_loadu_si128((const __m128i *)a), &al, &ah);
    widen(_mm_loadu_si128((const __m128i *)(a + step)), &bl, &bh);
    al = _mm_add_epi32(_mm_add_epi32(al, bl), k);
    ah = _mm_add_epi32(_mm_add_epi32(ah, bh), k);
    if (hx && hy) {
      widen(_mm_loadu_si128((const __m128i *)(a + line)), &bl, &bh);
      al = _mm_add_epi32(al, bl);
      ah = _mm_add_epi32(ah, bh);
      widen(_mm_loadu_si128((const __m128i *)(a + line + 1)), &bl, &bh);
      al = _mm_add_epi32(al, bl);
      ah = _mm_add_epi32(ah, bh);
    }
    _mm_storeu_si128(
        (__m128i *)(out + (size_t)j * out_line),
        _mm_packs_epi32(_mm_srai_epi32(al, shift), _mm_srai_epi32(ah, shift)));
  }
}
#endif

#if defined(__SSE2__)
/* The rows of GetPred_Chroma from byte planes, eight samples at a time:
 * sums of four bytes fit 16 bits, so they come out as the 32-bit sums. */
static void chroma_rows_bytes(const uint8_t *src, int line, int hx, int hy,
                              int rounding, int16_t *out, int out_line) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k = _mm_set1_epi16((short)((hx && hy ? 2 : 1) - rounding));
  int shift = hx && hy ? 2 : 1, j;
#define CHROMA_LOAD(p) \
  _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(p)), zero)
  for (j = 0; j < 8; j++) {
    const uint8_t *a = src + (size_t)j * line;
    __m128i v = CHROMA_LOAD(a);
    if (hx || hy) {
      if (hx) v = _mm_add_epi16(v, CHROMA_LOAD(a + 1));
      if (hy) v = _mm_add_epi16(v, CHROMA_LOAD(a + line));
      if (hx && hy) v = _mm_add_epi16(v, CHROMA_LOAD(a + line + 1));
      v = _mm_srli_epi16(_mm_add_epi16(v, k), shift);
    }
    _mm_storeu_si128((__m128i *)(out + (size_t)j * out_line), v);
  }
#undef CHROMA_LOAD
}
#endif

/* The 8 x 8 chrominance prediction of the macroblock at (X0, Y0) for a
 * vector in chrominance half-pels, into OUT_U and OUT_V (rows OUT_LINE
 * apart); from BYTES, the reference's chrominance as bytes (U then V, each
 * laid out as the reference's planes), when given. */
#if defined(HAVE_AVX2_SEARCH)
/* The eight bytes at U and the eight at V as sixteen 16-bit samples. V is
 * broadcast from memory and blended in, which keeps the shuffle port for the
 * widening. */
__attribute__((target("avx2"))) static inline __m256i both_planes(
    const uint8_t *u, const uint8_t *v) {
  __m128i lo = _mm_loadl_epi64((const __m128i *)u);
  uint64_t word;
  __m128i hi;
  memcpy(&word, v, sizeof(word));
  hi = _mm_set1_epi64x((long long)word);
  return _mm256_cvtepu8_epi16(_mm_blend_epi32(lo, hi, 0xc));
}

/* A row of the prediction, AT samples into OUT_U and OUT_V: U from the low
 * half of SUM, V from the high one. */
__attribute__((target("avx2"))) static inline void store_planes(__m256i sum,
                                                                int16_t *out_u,
                                                                int16_t *out_v,
                                                                size_t at) {
  _mm_storeu_si128((__m128i *)(out_u + at), _mm256_castsi256_si128(sum));
  _mm_storeu_si128((__m128i *)(out_v + at), _mm256_extracti128_si256(sum, 1));
}

/* chroma_rows_bytes of both planes at once, U (from U) in the low half of
 * each register and V (from V) in the high one. Each phase has its own
 * loop with nothing left to test in it, and the function stays out of line
 * so that its few registers are not spilled around the large search; in
 * the vertical phases each row's sum serves the row above it and then its
 * own. */
__attribute__((target("avx2"), noinline)) static void chroma_rows_bytes_avx2(
    const uint8_t *u, const uint8_t *v, size_t line, int hx, int hy,
    int rounding, int16_t *out_u, int16_t *out_v, size_t out_line) {
  const __m256i one = _mm256_set1_epi16((short)(1 - rounding));
  const __m256i two = _mm256_set1_epi16((short)(2 - rounding));
  __m256i row, next;
  int j;
  switch (hx | hy << 1) {
    case 0:
      for (j = 0; j < 8; j++)
        store_planes(both_planes(u + j * line, v + j * line), out_u, out_v,
                     j * out_line);
      break;
    case 1:
      for (j = 0; j < 8; j++) {
        const uint8_t *a = u + j * line, *b = v + j * line;
        row = _mm256_add_epi16(both_planes(a, b), both_planes(a + 1, b + 1));
        store_planes(_mm256_srli_epi16(_mm256_add_epi16(row, one), 1), out_u,
                     out_v, j * out_line);
      }
      break;
    case 2:
      row = both_planes(u, v);
      for (j = 0; j < 8; j++) {
        next = both_planes(u + (j + 1) * line, v + (j + 1) * line);
        store_planes(_mm256_srli_epi16(
                         _mm256_add_epi16(_mm256_add_epi16(row, next), one), 1),
                     out_u, out_v, j * out_line);
        row = next;
      }
      break;
    default:
      row = _mm256_add_epi16(both_planes(u, v), both_planes(u + 1, v + 1));
      for (j = 0; j < 8; j++) {
        const uint8_t *a = u + (j + 1) * line, *b = v + (j + 1) * line;
        next = _mm256_add_epi16(both_planes(a, b), both_planes(a + 1, b + 1));
        store_planes(_mm256_srli_epi16(
                         _mm256_add_epi16(_mm256_add_epi16(row, next), two), 2),
                     out_u, out_v, j * out_line);
        row = next;
      }
      break;
  }
}
#endif

/* V clamped to 0 .. N - 1. */
static int clamp_to(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

/* The 9 x 9 samples from (PX, PY) of a plane of LINE x HEIGHT samples of SAMPLE
 * bytes read with their coordinates clamped to it, as the picture extends past
 * its padded border (which repeats the edges), into OUT, rows 16 apart: a
 * chrominance vector made from four luminance vectors may reach a sample or two
 * past the border. */
static void clamped_block(const void *plane, size_t sample, int line,
                          int height, int px, int py, void *out) {
  int i, j;
  for (j = 0; j < 9; j++)
    for (i = 0; i < 9; i++)
      memcpy((char *)out + (j * 16 + i) * sample,
             (const char *)plane + ((size_t)clamp_to(py + j, height) * line +
                                    clamp_to(px + i, line)) *
                                       sample,
             sample);
}

static void GetPred_Chroma(const Vop *reference, const uint8_t *bytes,
                           int16_t *out_u, int16_t *out_v, int out_line, int x0,
                           int y0, int cx, int cy, int rounding, int avx2) {
  int plane, i, j, line = (int)reference->u_chan->width;
  int height = (int)reference->u_chan->height;
  int px = x0 / 2 + 8 + (cx >> 1), py = y0 / 2 + 8 + (cy >> 1);
  int hx = cx & 1, hy = cy & 1;
  int wide = !mpeg4enc_plain();
  /* Whether the samples read (8 x 8, one more column or row for a half-pel
   * phase) lie outside the padded planes; then they are read clamped from
   * copies, rows 16 apart. */
  int outside = px < 0 || py < 0 || px + 8 + hx > line || py + 8 + hy > height;
  const int16_t *src16[2] = {(const int16_t *)reference->u_chan->samples,
                             (const int16_t *)reference->v_chan->samples};
  int16_t clamped16[2][9 * 16];
  int src_line = line;
#if defined(__SSE2__)
  if (wide && bytes) {
    size_t size = (size_t)line * height;
    const uint8_t *u = bytes, *v = bytes + size;
    uint8_t clamped8[2][9 * 16 + 8];
    if (outside) {
      clamped_block(u, 1, line, height, px, py, clamped8[0]);
      clamped_block(v, 1, line, height, px, py, clamped8[1]);
      u = clamped8[0];
      v = clamped8[1];
      src_line = 16;
    } else {
      size_t at = (size_t)py * line + px;
      u += at;
      v += at;
    }
#if defined(HAVE_AVX2_SEARCH)
    if (avx2) {
      chroma_rows_bytes_avx2(u, v, (size_t)src_line, hx, hy, rounding, out_u,
                             out_v, (size_t)out_line);
      return;
    }
#endif
    chroma_rows_bytes(u, src_line, hx, hy, rounding, out_u, out_line);
    chroma_rows_bytes(v, src_line, hx, hy, rounding, out_v, out_line);
    return;
  }
#else
  (void)bytes;
#endif
  (void)avx2;
  if (outside) {
    clamped_block(src16[0], sizeof(int16_t), line, height, px, py,
                  clamped16[0]);
    clamped_block(src16[1], sizeof(int16_t), line, height, px, py,
                  clamped16[1]);
    src16[0] = clamped16[0];
    src16[1] = clamped16[1];
    src_line = 16;
  } else {
    src16[0] += (size_t)py * line + px;
    src16[1] += (size_t)py * line + px;
  }
  for (plane = 0; plane < 2; plane++) {
    const int16_t *src = src16[plane];
    int16_t *out = plane ? out_v : out_u;
    /* One loop per phase, so that each runs across whole rows. */
#if defined(__SSE2__)
    if (wide && (hx || hy)) {
      chroma_rows_sse2(src, src_line, hx, hy, rounding, out, out_line);
      continue;
    }
#endif
    if (!hx && !hy) {
      for (j = 0; j < 8; j++)
        memcpy(out + j * out_line, src + (size_t)j * src_line,
               8 * sizeof(*out));
    } else if (!hy || !hx) {
      int step = hx ? 1 : src_line;
      for (j = 0; j < 8; j++) {
        const int16_t *a = src + (size_t)j * src_line, *b = a + step;
        int16_t *o = out + j * out_line;
        for (i = 0; i < 8; i++)
          o[i] = (int16_t)((a[i] + b[i] + 1 - rounding) >> 1);
      }
    } else {
      for (j = 0; j < 8; j++) {
        const int16_t *a = src + (size_t)j * src_line, *c = a + src_line;
        int16_t *o = out + j * out_line;
        for (i = 0; i < 8; i++)
          o[i] = (int16_t)((a[i] + a[i + 1] + c[i] + c[i + 1] + 2 - rounding) >>
                           2);
      }
    }
  }
}

/* The chrominance vector of a luminance vector V in half pixels. */
static int chroma_one(int v) { return (v & 3) ? (v >> 1) | 1 : v >> 1; }

/* The chrominance vector of four luminance vectors whose sum in half
 * pixels is S. */
static int chroma_four(int s) {
  static const int rounding[16] = {0, 0, 0, 1, 1, 1, 1, 1,
                                   1, 1, 1, 1, 1, 1, 2, 2};
  int a = abs(s);
  a = 2 * (a >> 4) + rounding[a & 15];
  return s < 0 ? -a : a;
}

/* The state of one picture's motion search, macroblock by macroblock. */
struct MotionSearch {
  search_t s;
  Vop *current, *reference, *prediction;
  int w, h, cols, enable_8x8, rounding;
  int bytes;
  uint8_t *owned; /* the byte copies made here */
  const uint8_t *ref8, *cur8;
  const uint8_t *ref8_chroma; /* the caller's chrominance bytes, or NULL */
  int caller_bytes;           /* CUR8 is the caller's picture */
  int cur8_aligned;           /* its rows start at multiples of 16 bytes */
  int16_t *phases;
  float *vx, *vy;
  int16_t *mode, *pred_y;
  const int16_t *cur;
  /* The macroblock's prediction (MB_PREDICTION_SIZE samples) when the
   * caller takes it from here instead of the prediction picture. */
  int16_t *mb_pred;
  int16_t mb_pred_store[MB_PREDICTION_SIZE];
  double total;
  point_t start;
  uint8_t local[3][LOCAL_SIZE * LOCAL_LINE];
  quarter_entry_t quarters[QUARTER_SLOTS];
  unsigned stamp;
};

MotionSearch *MotionSearchBegin(Vop *current, const uint8_t *luma8,
                                Vop *reference, const uint8_t *reference8,
                                int enable_8x8, Vop *prediction, Image **mv_x,
                                Image **mv_y, Image **modes) {
  int w = current->width, h = current->height, cols = w / 16, rows = h / 16;
  int k;
  size_t plane = (size_t)reference->y_chan->width * reference->y_chan->height;
  MotionSearch *m = calloc(1, sizeof(*m));
  int16_t *phase[3] = {NULL, NULL, NULL};
  *mv_x = AllocImage(w / 8, h / 8, IMAGE_FLOAT);
  *mv_y = AllocImage(w / 8, h / 8, IMAGE_FLOAT);
  *modes = AllocImage(cols, rows, IMAGE_SHORT);
  if (!m) return NULL;
  /* Byte planes: the reference and the current picture, copied here
   * unless the caller has them. */
  if (!mpeg4enc_plain()) {
    size_t own = (reference8 ? 0 : plane) + (luma8 ? 0 : (size_t)w * h);
    uint8_t *cur_copy;
    m->owned = own ? malloc(own + 1) : NULL;
    cur_copy = m->owned ? m->owned + (reference8 ? 0 : plane) : NULL;
    if (!own || m->owned) {
      m->ref8 = reference8 ? reference8 : m->owned;
      m->cur8 = luma8 ? luma8 : cur_copy;
      if ((!reference8 &&
           !to_bytes(reference->y_chan->samples, plane, m->owned)) ||
          (!luma8 &&
           !to_bytes(current->y_chan->samples, (size_t)w * h, cur_copy))) {
        free(m->owned);
        m->owned = NULL;
        m->ref8 = m->cur8 = NULL;
      }
    }
  }
  m->bytes = m->ref8 != NULL;
  m->cur8_aligned = m->cur8 && (uintptr_t)m->cur8 % 16 == 0 && w % 16 == 0;
  m->caller_bytes = m->bytes && luma8;
  if (m->bytes && reference8) m->ref8_chroma = reference8 + BytePlanesU(w, h);
  if (!m->bytes) {
    m->phases = malloc(3 * plane * sizeof(int16_t) + 1);
    phase[0] = m->phases;
    phase[1] = m->phases + plane;
    phase[2] = m->phases + 2 * plane;
  }
  if ((!m->bytes && !m->phases) || !*mv_x || !*mv_y || !*modes) {
    /* Without memory for the search the frame is coded as an I-VOP. */
    free(m->phases);
    free(m->owned);
    free(m);
    return NULL;
  }
  m->current = current;
  m->reference = reference;
  m->prediction = prediction;
  m->w = w;
  m->h = h;
  m->cols = cols;
  m->enable_8x8 = enable_8x8;
  m->rounding = current->rounding_type;
  m->cur = current->y_chan->samples;
  m->pred_y = prediction->y_chan->samples;
  if (!m->bytes) build_phases(reference->y_chan, m->rounding, phase);
  m->vx = (*mv_x)->samples;
  m->vy = (*mv_y)->samples;
  m->mode = (*modes)->samples;
  m->s.cur = m->cur;
  m->s.ref = reference->y_chan->samples;
  m->s.bytes = m->bytes;
  m->s.avx2 = m->bytes && mpeg4enc_avx2();
  m->s.ref8 = m->ref8;
  for (k = 0; k < 3; k++) m->s.local[k] = m->local[k];
  m->s.quarters = m->quarters;
  if (!m->bytes) {
    m->s.phase[0] = reference->y_chan->samples;
    for (k = 0; k < 3; k++) m->s.phase[k + 1] = phase[k];
  }
  m->s.width = w;
  m->s.height = h;
  m->s.ref_width = (int)reference->y_chan->width;
  m->s.ref_height = (int)reference->y_chan->height;
  m->s.range = current->sr_for;
  return m;
}

/* Asks for what the byte search and coding of the macroblock in column C
 * and row R (the next one) will read: its luminance bytes in the current
 * picture, rows a picture's width apart which the hardware does not
 * follow, its 16-bit chrominance unless the coding reads the caller's
 * bytes (which it asks for itself), and the reference where the vector
 * START points, the likely outcome: its chrominance, and the luminance the
 * search's last steps and the half-pel neighbourhood read, from two
 * columns left of the block to two right of it and as many rows beyond
 * its ends as the first steps can move. */
static void prefetch_macroblock(const MotionSearch *m, int c, int r,
                                point_t start) {
  const Vop *cur = m->current, *ref = m->reference;
  int j, w = m->w, cw = w / 2, rw = (int)ref->u_chan->width;
  int rx = 8 * c + 8 + start.x / 2, ry = 8 * r + 8 + start.y / 2;
  int lw = m->s.ref_width, lh = m->s.ref_height;
  int lx = 16 * c + BORDER + start.x - 2, ly = 16 * r + BORDER + start.y - 3;
  const uint8_t *y = m->cur8 + (size_t)16 * r * w + 16 * c;
  /* Rows of sixteen bytes from a multiple of sixteen lie within one cache
   * line. */
  if (m->cur8_aligned) {
    for (j = 0; j < 16; j++) __builtin_prefetch(y + (size_t)j * w);
  } else {
    for (j = 0; j < 16; j++) {
      __builtin_prefetch(y + (size_t)j * w);
      __builtin_prefetch(y + (size_t)j * w + 15);
    }
  }
  /* The left end of those reference rows was read by this macroblock's
   * search already. */
  if (lx + 34 >= lw) lx = lw - 35;
  if (ly >= 0 && ly + 22 <= lh) {
    /* A fixed count away from the top and bottom. */
    const uint8_t *row = m->ref8 + (size_t)ly * lw + lx + 34;
#pragma GCC unroll 22
    for (j = 0; j < 22; j++) __builtin_prefetch(row + (size_t)j * lw);
  } else {
    int first = ly < 0 ? 0 : ly, last = ly + 22 > lh ? lh : ly + 22;
    const uint8_t *row = m->ref8 + (size_t)first * lw + lx + 34;
    for (j = first; j < last; j++, row += lw) __builtin_prefetch(row);
  }
  for (j = 0; j < 8; j++) {
    size_t at = (size_t)(8 * r + j) * cw + 8 * c;
    size_t from = (size_t)(ry + j) * rw + rx;
    if (!m->caller_bytes) {
      __builtin_prefetch((const int16_t *)cur->u_chan->samples + at);
      __builtin_prefetch((const int16_t *)cur->v_chan->samples + at);
    }
    if (m->ref8_chroma) {
      size_t size = (size_t)rw * ref->u_chan->height;
      __builtin_prefetch(m->ref8_chroma + from);
      __builtin_prefetch(m->ref8_chroma + from + 8);
      __builtin_prefetch(m->ref8_chroma + size + from);
      __builtin_prefetch(m->ref8_chroma + size + from + 8);
      continue;
    }
    __builtin_prefetch((const int16_t *)ref->u_chan->samples + from);
    __builtin_prefetch((const int16_t *)ref->u_chan->samples + from + 8);
    __builtin_prefetch((const int16_t *)ref->v_chan->samples + from);
    __builtin_prefetch((const int16_t *)ref->v_chan->samples + from + 8);
  }
}

/* The search of one macroblock, AVX2 saying whether the 256-bit sums run
 * (a constant in each build; the search's own flag when the build may). */
SEARCH_INLINE void search_macroblock(MotionSearch *m, int c, int r, int avx2) {
  search_t s = m->s;
  Vop *reference = m->reference, *prediction = m->prediction;
  int w = m->w, cols = m->cols, enable_8x8 = m->enable_8x8;
  int rounding = m->rounding, k, i, j;
  const uint8_t *bytes = m->ref8, *cur8 = m->cur8;
  const int16_t *cur = m->cur;
  float *vx = m->vx, *vy = m->vy;
  int16_t *mode = m->mode, *pred_y = m->pred_y;
  point_t start = c ? m->start : (point_t){0, 0};
  double total = 0;
  uint8_t(*local)[LOCAL_SIZE * LOCAL_LINE] = m->local;
  s.avx2 = avx2;
  /* The 256-bit sums run on byte planes alone (MotionSearchBegin), so
   * their build leaves the 16-bit paths out: a smaller body, whose hot
   * parts lie closer together in the instruction cache. */
  if (avx2) s.bytes = 1;
  if (bytes && c + 1 < cols) prefetch_macroblock(m, c + 1, r, start);
  int x0 = 16 * c, y0 = 16 * r, sum = 0, mean, dev = 0, cost, e16;
  int16_t block[256], own_pred[256], *pred = m->mb_pred ? m->mb_pred : own_pred;
  uint8_t block8[256];
  uint8_t pairs[256] __attribute__((aligned(32)));
  point_t mv, mv8[4];
  window_t w16, w8[4];
  int c16, sad16, sad8[4], at = (2 * r) * (w / 8) + 2 * c;
  int slot[4] = {at, at + 1, at + w / 8, at + w / 8 + 1};
  if (bytes) {
    /* The byte copy is half the memory to read. */
#pragma GCC unroll 16
    for (j = 0; j < 16; j++)
      memcpy(block8 + 16 * j, cur8 + (size_t)(y0 + j) * w + x0, 16);
    if (avx2) {
#pragma GCC unroll 8
      for (j = 0; j < 8; j++) {
        memcpy(pairs + 32 * j, block8 + 16 * j, 16);
        memcpy(pairs + 32 * j + 16, block8 + 16 * (j + 8), 16);
      }
      /* A new stamp for each macroblock; the table starts afresh once in
       * four thousand million. */
      if (++m->stamp == 0) {
        memset(m->quarters, 0, sizeof(m->quarters));
        m->stamp = 1;
      }
      s.pairs = pairs;
      s.stamp = m->stamp;
    }
  } else {
    for (j = 0; j < 16; j++)
      memcpy(block + 16 * j, cur + (size_t)(y0 + j) * w + x0,
             16 * sizeof(int16_t));
  }
  cost = MBMotionEstimation(&s, block, block8, x0, y0, start, enable_8x8, &mv,
                            &w16, mv8, w8, &c16, &sad16, sad8);
  /* The block's deviation from its mean decides for intra only below
   * COST - 512, which it never is when that is not above 0 (as most often,
   * the best cost being the lower): the byte search then leaves it and
   * the sum that intra would add out. */
  if (bytes && cost > 512) {
#if defined(HAVE_AVX2_SEARCH)
    if (avx2) {
      sum = byte_sum_avx2(pairs, 0);
      dev = byte_sum_avx2(pairs, sum / 256);
    } else
#endif
    {
      sum = byte_sum(block8, 0);
      dev = byte_sum(block8, sum / 256);
    }
  }
  if (!bytes) {
    for (i = 0; i < 256; i++) sum += block[i];
    mean = sum / 256;
    for (i = 0; i < 256; i++) dev += abs(block[i] - mean);
  }
  start = mv;
  if (dev < cost - 512) {
    int cw = w / 2;
    mode[r * cols + c] = MB_MODE_INTRA;
    /* An intra macroblock has no chrominance prediction either. */
    if (m->mb_pred) {
      memset(m->mb_pred, 0, MB_PREDICTION_SIZE * sizeof(int16_t));
    } else {
      memset(pred, 0, 256 * sizeof(int16_t));
    }
    for (j = 0; j < 8 && !m->mb_pred; j++) {
      size_t at = (size_t)(y0 / 2 + j) * cw + x0 / 2;
      memset((int16_t *)prediction->u_chan->samples + at, 0,
             8 * sizeof(int16_t));
      memset((int16_t *)prediction->v_chan->samples + at, 0,
             8 * sizeof(int16_t));
    }
    total += sum;
    for (k = 0; k < 4; k++) vx[slot[k]] = vy[slot[k]] = 0;
  } else {
    /* The refined vectors in half pixels, which the vector images hold
     * in pixels. */
    point_t f, b[4];
    int e8 = 0, cx, cy;
    int16_t pred8[256];
    sums4_t halves[4][2];
    if (bytes) {
      /* Every half-pel candidate of the block and its quarters lies
       * within two pixels of the integer vector. */
      int bottom = !enable_8x8 || (mv8[2].y <= mv.y && mv8[3].y <= mv.y);
      s.local_x = x0 + mv.x + BORDER - 2;
      s.local_y = y0 + mv.y + BORDER - 2;
      build_local_phases(bytes, s.ref_width, s.ref_height, s.local_x, s.local_y,
                         bottom, rounding, s.avx2, local);
    }
    e16 = FindSubPel(&s, block, block8, x0, y0, 16, 16, 0, mv, &w16,
                     mv.x == 0 && mv.y == 0, sad16, halves, NULL, pred, &f);
    mode[r * cols + c] = MB_MODE_INTER;
    if (enable_8x8) {
      /* Costs only add up: once the quarters reach E16 - 129 the macroblock
       * keeps its one vector, and the rest need not be refined. The
       * quarters whose vector is the macroblock's take their candidates'
       * sums from its refinement and cost little; the others sum their
       * own. The cheap ones go first (bit K of KNOWN for quarter K, and
       * the quarters in the order two bits each of known_first[KNOWN]),
       * so that the ones left out are more often those that would sum.
       * Neither a quarter's cost nor the choice depends on the order. The
       * quarters' predictions are made once four vectors win, which is
       * seldom. */
      static const unsigned char known_first[16] = {
          0xe4, 0xe4, 0xe1, 0xe4, 0xd2, 0xd8, 0xc9, 0xe4,
          0x93, 0x9c, 0x8d, 0xb4, 0x4e, 0x78, 0x39, 0xe4};
      unsigned known = 0, order;
      int i;
      if (avx2)
        for (k = 0; k < 4; k++)
          known |= (unsigned)(mv8[k].x == mv.x && mv8[k].y == mv.y) << k;
      order = known_first[known];
      for (i = 0; i < 4 && e8 < e16 - ZERO_BONUS; i++) {
        k = (int)(order >> 2 * i & 3);
        e8 += FindSubPel(&s, block, block8, x0, y0, 8, 8, k, mv8[k], &w8[k], 0,
                         sad8[k], NULL, known >> k & 1 ? halves[k] : NULL, NULL,
                         &b[k]);
      }
      if (e8 < e16 - ZERO_BONUS) {
        mode[r * cols + c] = MB_MODE_INTER4V;
        for (k = 0; k < 4; k++)
          FindSubPel(&s, block, block8, x0, y0, 8, 8, k, mv8[k], &w8[k], 0,
                     sad8[k], NULL, NULL,
                     pred8 + 8 * (k >> 1) * 16 + 8 * (k & 1), &b[k]);
      }
    }
    if (mode[r * cols + c] == MB_MODE_INTER) {
      if (f.x == 0 && f.y == 0) e16 += ZERO_BONUS;
      total += e16;
      for (k = 0; k < 4; k++)
        vx[slot[k]] = (float)f.x * 0.5f, vy[slot[k]] = (float)f.y * 0.5f;
      cx = chroma_one(f.x);
      cy = chroma_one(f.y);
    } else {
      total += e8;
      memcpy(pred, pred8, sizeof(pred8));
      for (k = 0; k < 4; k++)
        vx[slot[k]] = (float)b[k].x * 0.5f, vy[slot[k]] = (float)b[k].y * 0.5f;
      cx = chroma_four(b[0].x + b[1].x + b[2].x + b[3].x);
      cy = chroma_four(b[0].y + b[1].y + b[2].y + b[3].y);
    }
    if (m->mb_pred) {
      GetPred_Chroma(reference, m->ref8_chroma, m->mb_pred + 256,
                     m->mb_pred + 320, 8, x0, y0, cx, cy, rounding, s.avx2);
    } else {
      size_t at = (size_t)(y0 / 2) * (w / 2) + x0 / 2;
      GetPred_Chroma(reference, m->ref8_chroma,
                     (int16_t *)prediction->u_chan->samples + at,
                     (int16_t *)prediction->v_chan->samples + at, w / 2, x0, y0,
                     cx, cy, rounding, s.avx2);
    }
  }
  if (!m->mb_pred)
    for (j = 0; j < 16; j++)
      memcpy(pred_y + (size_t)(y0 + j) * w + x0, pred + 16 * j,
             16 * sizeof(int16_t));
  m->start = start;
  m->total += total;
}

#if defined(HAVE_AVX2_SEARCH)
__attribute__((target("avx2"), flatten)) static void search_macroblock_avx2(
    MotionSearch *m, int c, int r) {
  search_macroblock(m, c, r, 1);
}
#endif

/* Macroblocks go left to right within a row; each row starts from the
 * zero vector. */
void MotionSearchMacroblock(MotionSearch *m, int c, int r) {
#if defined(HAVE_AVX2_SEARCH)
  if (m->s.avx2) {
    search_macroblock_avx2(m, c, r);
    return;
  }
#endif
  search_macroblock(m, c, r, 0);
}

int16_t *MotionSearchPredictionBuffer(MotionSearch *m) {
  if (!m->mb_pred) m->mb_pred = m->mb_pred_store;
  return m->mb_pred;
}

void MotionSearchPredictInto(MotionSearch *m, int16_t *buffer) {
  m->mb_pred = buffer;
}

float MotionSearchEnd(MotionSearch *m) {
  float error = (float)(m->total / ((double)m->w * m->h));
  free(m->phases);
  free(m->owned);
  free(m);
  return error;
}

void MotionEstimationCompensation(Vop *current, Vop *reference, int enable_8x8,
                                  int fcode, Vop *prediction, float *mean_error,
                                  Image **mv_x, Image **mv_y, Image **modes) {
  int c, r;
  MotionSearch *m =
      MotionSearchBegin(current, NULL, reference, NULL, enable_8x8, prediction,
                        mv_x, mv_y, modes);
  (void)fcode;
  if (!m) {
    *mean_error = 1e30f;
    return;
  }
  for (r = 0; r < current->height / 16; r++)
    for (c = 0; c < current->width / 16; c++) MotionSearchMacroblock(m, c, r);
  *mean_error = MotionSearchEnd(m);
}
