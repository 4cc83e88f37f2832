/* Motion vectors and motion-compensated prediction. Every read of a
 * reference plane is kept inside that plane: a vector that points beyond
 * the picture is clamped to its edge. */
#include <stdlib.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "mpegstream/pgstslice.h"
#include "mpegstream/pgstvlc.h"

/* One motion_code; a code no table holds sets the syntax error. */
static int get_mv(pgst_slice_decoder_t *d) {
  pgst_slice_buffer_t *s = d->slice;
  if (!d->plain_vlc) {
    const pgst_vlc_t *e = &pgst_mv_table[pgst_slice_showbits(s, 11)];
    if (!e->len) {
      d->syntax_error = 1;
      return 0;
    }
    /* 0 has no sign bit */
    if (!e->val) {
      pgst_slice_flushbits(s, 1);
      return 0;
    }
    pgst_slice_flushbits(s, e->len);
    return pgst_slice_getbit(s) ? -e->val : e->val;
  }
  if (pgst_slice_getbit(s)) return 0;
  unsigned code = pgst_slice_showbits(s, 9);
  const pgst_vlc_t *e;
  if (code >= 64)
    e = &pgst_MVtab0[code >> 6];
  else if (code >= 24)
    e = &pgst_MVtab1[code >> 3];
  else if (code >= 12)
    e = &pgst_MVtab2[code - 12];
  else
    e = NULL;
  if (!e || !e->len) {
    d->syntax_error = 1;
    return 0;
  }
  pgst_slice_flushbits(s, e->len);
  return pgst_slice_getbit(s) ? -e->val : e->val;
}

static int get_dmv(pgst_slice_decoder_t *d) {
  pgst_slice_buffer_t *s = d->slice;
  if (!pgst_slice_getbit(s)) return 0;
  return pgst_slice_getbit(s) ? -1 : 1;
}

int pgstvideo_calc_mv(int pred, int r_size, int motion_code, int motion_r,
                      int full_pel) {
  int p = full_pel ? pred >> 1 : pred;
  int limit = 16 << r_size;
  if (motion_code > 0) {
    p += ((motion_code - 1) << r_size) + motion_r + 1;
    if (p >= limit) p -= 2 * limit;
  } else if (motion_code < 0) {
    p -= ((-motion_code - 1) << r_size) + motion_r + 1;
    if (p < -limit) p += 2 * limit;
  }
  return full_pel ? p * 2 : p;
}

/* f_code 0 is forbidden and 15 reserved; hold r_size to what the
 * arithmetic can take. */
static inline int valid_r_size(int r) { return r < 0 ? 0 : (r > 14 ? 14 : r); }

void pgstvideo_motion_vector(pgst_slice_decoder_t *d, pgstvideo_t *v,
                             int32_t *pmv, int32_t *dmvector, int h_r_size,
                             int v_r_size, int dmv, int mvscale, int full_pel) {
  pgst_slice_buffer_t *s = d->slice;
  h_r_size = valid_r_size(h_r_size);
  v_r_size = valid_r_size(v_r_size);
  int code = get_mv(d);
  if (d->syntax_error) return;
  int residual = (h_r_size && code) ? (int)pgst_slice_getbits(s, h_r_size) : 0;
  pmv[0] = pgstvideo_calc_mv(pmv[0], h_r_size, code, residual, full_pel);
  if (dmv) dmvector[0] = get_dmv(d);

  code = get_mv(d);
  if (d->syntax_error) return;
  residual = (v_r_size && code) ? (int)pgst_slice_getbits(s, v_r_size) : 0;
  if (mvscale) pmv[1] >>= 1;
  pmv[1] = pgstvideo_calc_mv(pmv[1], v_r_size, code, residual, full_pel);
  if (mvscale) pmv[1] *= 2;
  if (dmv) dmvector[1] = get_dmv(d);
}

void pgstvideo_motion_vectors(pgst_slice_decoder_t *d, pgstvideo_t *v,
                              pgst_mb_state_t *m, int s, int h_r_size,
                              int v_r_size) {
  pgst_slice_buffer_t *sb = d->slice;
  if (m->mv_count == 1) {
    if (m->mv_format == PGST_MC_FIELD && !m->dmv)
      m->mvfs[1][s] = m->mvfs[0][s] = (int32_t)pgst_slice_getbit(sb);
    pgstvideo_motion_vector(d, v, m->PMV[0][s], m->dmvector, h_r_size, v_r_size,
                            m->dmv, m->mvscale, 0);
    m->PMV[1][s][0] = m->PMV[0][s][0];
    m->PMV[1][s][1] = m->PMV[0][s][1];
  } else {
    m->mvfs[0][s] = (int32_t)pgst_slice_getbit(sb);
    pgstvideo_motion_vector(d, v, m->PMV[0][s], m->dmvector, h_r_size, v_r_size,
                            0, m->mvscale, 0);
    if (d->syntax_error) return;
    m->mvfs[1][s] = (int32_t)pgst_slice_getbit(sb);
    pgstvideo_motion_vector(d, v, m->PMV[1][s], m->dmvector, h_r_size, v_r_size,
                            0, m->mvscale, 0);
  }
}

static inline int half(int v) { return (v + (v > 0)) >> 1; }
static inline int three_halves(int v) { return (3 * v + (v > 0)) >> 1; }

void pgstvideo_calc_dmv(pgstvideo_t *v, int32_t dmv_out[2][2],
                        const int32_t *dmvector, int mvx, int mvy) {
  if (v->pict_struct == PGST_FRAME_PICTURE) {
    if (v->top_field_first) {
      dmv_out[0][0] = half(mvx) + dmvector[0];
      dmv_out[0][1] = half(mvy) + dmvector[1] - 1;
      dmv_out[1][0] = three_halves(mvx) + dmvector[0];
      dmv_out[1][1] = three_halves(mvy) + dmvector[1] + 1;
    } else {
      dmv_out[0][0] = three_halves(mvx) + dmvector[0];
      dmv_out[0][1] = three_halves(mvy) + dmvector[1] - 1;
      dmv_out[1][0] = half(mvx) + dmvector[0];
      dmv_out[1][1] = half(mvy) + dmvector[1] + 1;
    }
  } else {
    dmv_out[0][0] = half(mvx) + dmvector[0];
    dmv_out[0][1] =
        half(mvy) + dmvector[1] + (v->pict_struct == PGST_TOP_FIELD ? -1 : 1);
  }
}

/* A prediction kernel: one width, half-sample case and averaging. S and D
 * step LX2 a row; the row below a row of S is LX on. */
typedef void (*predict_fn)(const unsigned char *s, unsigned char *d, int lx,
                           int lx2, int h);
/* The same for 8-wide blocks of two planes at the same places. */
typedef void (*predict_pair_fn)(const unsigned char *s, const unsigned char *s2,
                                unsigned char *d, unsigned char *d2, int lx,
                                int lx2, int h);

/* The kernels of one form; PAIR is null where there are no two-plane ones. */
typedef struct {
  const predict_fn *one;
  const predict_pair_fn *pair;
} predict_set_t;

/* One straight prediction loop per width, half-sample case and averaging. */
static inline __attribute__((always_inline)) void predict_loop(
    const unsigned char *s, unsigned char *d, int lx, int lx2, int w, int h,
    int xh, int yh, int avg) {
  for (int j = 0; j < h; j++) {
    for (int i = 0; i < w; i++) {
      int v;
      if (xh && yh)
        v = (s[i] + s[i + 1] + s[i + lx] + s[i + lx + 1] + 2) >> 2;
      else if (xh)
        v = (s[i] + s[i + 1] + 1) >> 1;
      else if (yh)
        v = (s[i] + s[i + lx] + 1) >> 1;
      else
        v = s[i];
      d[i] = (unsigned char)(avg ? (d[i] + v + 1) >> 1 : v);
    }
    s += lx2;
    d += lx2;
  }
}

/* The sixteen kernels of a loop, indexed by (w == 16) << 3 | xh << 2 |
 * yh << 1 | avg. */
#define KERNEL(LOOP, NAME, W, XH, YH, AVG)                                \
  static void NAME##_##W##_##XH##YH##AVG(                                 \
      const unsigned char *s, unsigned char *d, int lx, int lx2, int h) { \
    LOOP(s, d, lx, lx2, W, h, XH, YH, AVG);                               \
  }
#define KERNELS(LOOP, NAME, W)   \
  KERNEL(LOOP, NAME, W, 0, 0, 0) \
  KERNEL(LOOP, NAME, W, 0, 0, 1) \
  KERNEL(LOOP, NAME, W, 0, 1, 0) \
  KERNEL(LOOP, NAME, W, 0, 1, 1) \
  KERNEL(LOOP, NAME, W, 1, 0, 0) \
  KERNEL(LOOP, NAME, W, 1, 0, 1) \
  KERNEL(LOOP, NAME, W, 1, 1, 0) \
  KERNEL(LOOP, NAME, W, 1, 1, 1)
#define TABLE(NAME, W)                                                    \
  NAME##_##W##_000, NAME##_##W##_001, NAME##_##W##_010, NAME##_##W##_011, \
      NAME##_##W##_100, NAME##_##W##_101, NAME##_##W##_110, NAME##_##W##_111

KERNELS(predict_loop, plain, 8)
KERNELS(predict_loop, plain, 16)
static const predict_fn plain_kernels[16] = {TABLE(plain, 8), TABLE(plain, 16)};

#ifdef __SSE2__
static inline __attribute__((always_inline)) __m128i load_row(
    const unsigned char *p, int w) {
  return w == 16 ? _mm_loadu_si128((const __m128i *)p)
                 : _mm_loadl_epi64((const __m128i *)p);
}

/* (a + b + c + e + 2) >> 2 byte by byte, in 16-bit lanes so that the
 * rounding is the plain loop's; W 8 takes the low eight bytes only. */
static inline __attribute__((always_inline)) __m128i average4_of(
    __m128i a, __m128i b, __m128i c, __m128i e, int w) {
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  __m128i lo = _mm_add_epi16(
      _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
      _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(e, zero)));
  lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
  if (w == 8) return _mm_packus_epi16(lo, lo);
  __m128i hi = _mm_add_epi16(
      _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
      _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(e, zero)));
  hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
  return _mm_packus_epi16(lo, hi);
}

/* The four-sample average of a sample, its right neighbour and the two
 * below them. */
static inline __attribute__((always_inline)) __m128i average4(
    const unsigned char *s, int lx, int w) {
  return average4_of(load_row(s, w), load_row(s + 1, w), load_row(s + lx, w),
                     load_row(s + lx + 1, w), w);
}

/* The loop above a row at a time in byte lanes: pavgb is (a + b + 1) >> 1. */
static inline __attribute__((always_inline)) void predict_loop_sse2(
    const unsigned char *s, unsigned char *d, int lx, int lx2, int w, int h,
    int xh, int yh, int avg) {
  for (int j = 0; j < h; j++) {
    __m128i v;
    if (xh && yh)
      v = average4(s, lx, w);
    else if (xh)
      v = _mm_avg_epu8(load_row(s, w), load_row(s + 1, w));
    else if (yh)
      v = _mm_avg_epu8(load_row(s, w), load_row(s + lx, w));
    else
      v = load_row(s, w);
    if (avg) v = _mm_avg_epu8(v, load_row(d, w));
    if (w == 16)
      _mm_storeu_si128((__m128i *)d, v);
    else
      _mm_storel_epi64((__m128i *)d, v);
    s += lx2;
    d += lx2;
  }
}

KERNELS(predict_loop_sse2, sse2, 8)
KERNELS(predict_loop_sse2, sse2, 16)
static const predict_fn sse2_kernels[16] = {TABLE(sse2, 8), TABLE(sse2, 16)};

/* Eight samples of each of two planes in one register. */
static inline __attribute__((always_inline)) __m128i load_pair(
    const unsigned char *p, const unsigned char *q) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)p),
                            _mm_loadl_epi64((const __m128i *)q));
}

/* The 8-wide loop over two planes at once (both chrominance planes, read
 * and written at the same places), a row of each in one register. */
static inline __attribute__((always_inline)) void predict_pair_loop_sse2(
    const unsigned char *s, const unsigned char *s2, unsigned char *d,
    unsigned char *d2, int lx, int lx2, int h, int xh, int yh, int avg) {
  for (int j = 0; j < h; j++) {
    __m128i v;
    if (xh && yh)
      v = average4_of(load_pair(s, s2), load_pair(s + 1, s2 + 1),
                      load_pair(s + lx, s2 + lx),
                      load_pair(s + lx + 1, s2 + lx + 1), 16);
    else if (xh)
      v = _mm_avg_epu8(load_pair(s, s2), load_pair(s + 1, s2 + 1));
    else if (yh)
      v = _mm_avg_epu8(load_pair(s, s2), load_pair(s + lx, s2 + lx));
    else
      v = load_pair(s, s2);
    if (avg) v = _mm_avg_epu8(v, load_pair(d, d2));
    _mm_storel_epi64((__m128i *)d, v);
    _mm_storel_epi64((__m128i *)d2, _mm_unpackhi_epi64(v, v));
    s += lx2;
    s2 += lx2;
    d += lx2;
    d2 += lx2;
  }
}

#define PAIR_KERNEL(XH, YH, AVG)                                         \
  static void sse2_pair_##XH##YH##AVG(                                   \
      const unsigned char *s, const unsigned char *s2, unsigned char *d, \
      unsigned char *d2, int lx, int lx2, int h) {                       \
    predict_pair_loop_sse2(s, s2, d, d2, lx, lx2, h, XH, YH, AVG);       \
  }
PAIR_KERNEL(0, 0, 0)
PAIR_KERNEL(0, 0, 1)
PAIR_KERNEL(0, 1, 0)
PAIR_KERNEL(0, 1, 1)
PAIR_KERNEL(1, 0, 0)
PAIR_KERNEL(1, 0, 1)
PAIR_KERNEL(1, 1, 0)
PAIR_KERNEL(1, 1, 1)
#undef PAIR_KERNEL
static const predict_pair_fn sse2_pair_kernels[8] = {
    sse2_pair_000, sse2_pair_001, sse2_pair_010, sse2_pair_011,
    sse2_pair_100, sse2_pair_101, sse2_pair_110, sse2_pair_111};
#endif

#undef TABLE
#undef KERNELS
#undef KERNEL

static const predict_set_t plain_set = {plain_kernels, NULL};
#ifdef __SSE2__
static const predict_set_t sse2_set = {sse2_kernels, sse2_pair_kernels};
#endif

static const predict_set_t *kernels(void) {
#ifdef __SSE2__
  if (!pgst_plain_paths()) return &sse2_set;
#endif
  return &plain_set;
}

/* The rows of a reference far apart are more streams than the processor
 * follows on its own, so each prediction asks for a quarter of the rows
 * that the block 64 bytes to the right will likely read, a different
 * quarter at each macroblock. */
static inline void prefetch_ahead(const unsigned char *s, int lx2, int h,
                                  int x) {
  int n = h >> 2, first = ((x >> 4) & 3) * n;
  for (int j = first; j < first + n; j++)
    __builtin_prefetch(s + 64 + (ptrdiff_t)lx2 * j);
}

static inline int kernel_index(int w, int xh, int yh, int avg) {
  return (w == 16) << 3 | xh << 2 | yh << 1 | avg;
}

void pgstvideo_predict_block(const unsigned char *s, unsigned char *d, int lx,
                             int lx2, int w, int h, int xh, int yh, int avg) {
  kernels()->one[kernel_index(w, xh, yh, avg)](s, d, lx, lx2, h);
}

/* One block from SRC + SO into DST + DO, and the same from SRC2 into DST2
 * when SRC2 is given: two planes of one size, as the chrominance planes. */
static inline void run_kernel(const predict_set_t *k, const unsigned char *src,
                              unsigned char *dst, const unsigned char *src2,
                              unsigned char *dst2, ptrdiff_t so, ptrdiff_t dof,
                              int lx, int lx2, int w, int h, int x, int xh,
                              int yh, int avg) {
  int i = kernel_index(w, xh, yh, avg);
  prefetch_ahead(src + so, lx2, h, x);
  if (src2) prefetch_ahead(src2 + so, lx2, h, x);
  if (src2 && w == 8 && k->pair) {
    k->pair[i](src + so, src2 + so, dst + dof, dst2 + dof, lx, lx2, h);
    return;
  }
  k->one[i](src + so, dst + dof, lx, lx2, h);
  if (src2) k->one[i](src2 + so, dst2 + dof, lx, lx2, h);
}

/* Prediction of one plane. PW and PH are the plane's size; the source
 * position is clamped so that every sample read lies in the plane. */
static void form_component(const predict_set_t *k, const unsigned char *src,
                           unsigned char *dst, const unsigned char *src2,
                           unsigned char *dst2, int lx, int lx2, int w, int h,
                           int x, int y, int dx, int dy, int avg, int sfield,
                           int dfield, int pw, int ph) {
  int xh = dx & 1, yh = dy & 1;
  int xs = x + (dx >> 1), ys = y + (dy >> 1);
  /* rows of the plane per line step: 1 or 2 */
  int a = lx == pw ? 1 : 2, b = lx2 == pw ? 1 : 2,
      field_row = sfield ? b / 2 : 0;
  int max_x = pw - w - xh;
  int room = ph - 1 - field_row - (h - 1) * b - yh * a;
  if (max_x < 0 || room < 0) return;
  int max_y = a == 1 ? room : room >> 1;
  if (xs < 0) xs = 0;
  if (xs > max_x) xs = max_x;
  if (ys < 0) ys = 0;
  if (ys > max_y) ys = max_y;
  run_kernel(k, src, dst, src2, dst2,
             (sfield ? lx2 / 2 : 0) + xs + (ptrdiff_t)lx * ys,
             (dfield ? lx2 / 2 : 0) + x + (ptrdiff_t)lx * y, lx, lx2, w, h, x,
             xh, yh, avg);
}

/* A luminance prediction's line step, rows, position and vector turned
 * into the chrominance planes' for the stream's chroma format; returns the
 * chrominance block's width. */
static inline int chroma_geometry(const pgstvideo_t *v, int *lx, int *h, int *x,
                                  int *y, int *dx, int *dy) {
  int w = 16;
  if (v->chroma_format != 3) {
    *lx >>= 1;
    w = 8;
    *x >>= 1;
    *dx /= 2;
  }
  if (v->chroma_format == 1) {
    *h >>= 1;
    *y >>= 1;
    *dy /= 2;
  }
  return w;
}

/* Luminance and both chrominance planes of one elementary prediction. */
static void form_prediction(pgstvideo_t *v, unsigned char *src[3], int sfield,
                            unsigned char *dst[3], int dfield, int lx, int lx2,
                            int h, int x, int y, int dx, int dy, int avg) {
  const predict_set_t *k = kernels();
  form_component(k, src[0], dst[0], NULL, NULL, lx, lx2, 16, h, x, y, dx, dy,
                 avg, sfield, dfield, v->coded_width, v->coded_height);
  int w = chroma_geometry(v, &lx, &h, &x, &y, &dx, &dy);
  if (v->chroma_format != 3) lx2 >>= 1;
  form_component(k, src[1], dst[1], src[2], dst[2], lx, lx2, w, h, x, y, dx, dy,
                 avg, sfield, dfield, v->chroma_width, v->chroma_height);
}

/* Frame prediction of both fields of a frame picture, H rows of each, with
 * one vector, each field from the same field: where no clamp moves either
 * field's source, the two are one block of 2H rows LX apart. */
static void form_frame_component(const predict_set_t *k,
                                 const unsigned char *src, unsigned char *dst,
                                 const unsigned char *src2, unsigned char *dst2,
                                 int lx, int w, int h, int x, int y, int dx,
                                 int dy, int avg, int pw, int ph) {
  int xh = dx & 1, yh = dy & 1;
  int xs = x + (dx >> 1), ys = y + (dy >> 1);
  if (xs >= 0 && xs <= pw - w - xh && ys >= 0 && ys <= ph - 2 * h - yh) {
    run_kernel(k, src, dst, src2, dst2, xs + (ptrdiff_t)lx * ys,
               x + (ptrdiff_t)lx * y, lx, lx, w, 2 * h, x, xh, yh, avg);
    return;
  }
  form_component(k, src, dst, src2, dst2, lx, 2 * lx, w, h, x, y, dx, dy, avg,
                 0, 0, pw, ph);
  form_component(k, src, dst, src2, dst2, lx, 2 * lx, w, h, x, y, dx, dy, avg,
                 1, 1, pw, ph);
}

static void form_frame_prediction(pgstvideo_t *v, unsigned char *src[3],
                                  unsigned char *dst[3], int lx, int h, int x,
                                  int y, int dx, int dy, int avg) {
  const predict_set_t *k = kernels();
  form_frame_component(k, src[0], dst[0], NULL, NULL, lx, 16, h, x, y, dx, dy,
                       avg, v->coded_width, v->coded_height);
  int w = chroma_geometry(v, &lx, &h, &x, &y, &dx, &dy);
  form_frame_component(k, src[1], dst[1], src[2], dst[2], lx, w, h, x, y, dx,
                       dy, avg, v->chroma_width, v->chroma_height);
}

/* Predictions of one direction S from REF. */
static void predict_direction(pgstvideo_t *v, int bx, int by,
                              const pgst_mb_state_t *m, int s,
                              unsigned char *ref[3], int *stw_top,
                              int *stw_bot) {
  const int W = v->coded_width;
  unsigned char **cur = v->current_base;
  const int32_t(*pmv)[2][2] = m->PMV;
  int motion = m->motion_type;
  /* P macroblocks without a forward vector predict with zero frame motion */
  if (s == 0 && !(m->mb_type & PGST_MB_FORWARD))
    motion =
        v->pict_struct == PGST_FRAME_PICTURE ? PGST_MC_FRAME : PGST_MC_FIELD;
  if (v->pict_struct == PGST_FRAME_PICTURE) {
    if (motion == PGST_MC_FRAME && *stw_top < 2 && *stw_top == *stw_bot &&
        !pgst_plain_paths()) {
      form_frame_prediction(v, ref, cur, W, 8, bx, by, pmv[0][s][0],
                            pmv[0][s][1], *stw_top);
    } else if (motion == PGST_MC_FRAME) {
      if (*stw_top < 2)
        form_prediction(v, ref, 0, cur, 0, W, 2 * W, 8, bx, by, pmv[0][s][0],
                        pmv[0][s][1], *stw_top);
      if (*stw_bot < 2)
        form_prediction(v, ref, 1, cur, 1, W, 2 * W, 8, bx, by, pmv[0][s][0],
                        pmv[0][s][1], *stw_bot);
    } else if (motion == PGST_MC_FIELD) {
      if (*stw_top < 2)
        form_prediction(v, ref, m->mvfs[0][s], cur, 0, 2 * W, 2 * W, 8, bx,
                        by >> 1, pmv[0][s][0], pmv[0][s][1] >> 1, *stw_top);
      if (*stw_bot < 2)
        form_prediction(v, ref, m->mvfs[1][s], cur, 1, 2 * W, 2 * W, 8, bx,
                        by >> 1, pmv[1][s][0], pmv[1][s][1] >> 1, *stw_bot);
    } else if (motion == PGST_MC_DMV && s == 0) {
      int32_t dmv[2][2];
      int mvx = pmv[0][0][0], mvy = pmv[0][0][1] >> 1;
      pgstvideo_calc_dmv(v, dmv, m->dmvector, mvx, mvy);
      form_prediction(v, ref, 0, cur, 0, 2 * W, 2 * W, 8, bx, by >> 1, mvx, mvy,
                      0);
      form_prediction(v, ref, 1, cur, 1, 2 * W, 2 * W, 8, bx, by >> 1, mvx, mvy,
                      0);
      form_prediction(v, ref, 1, cur, 0, 2 * W, 2 * W, 8, bx, by >> 1,
                      dmv[0][0], dmv[0][1], 1);
      form_prediction(v, ref, 0, cur, 1, 2 * W, 2 * W, 8, bx, by >> 1,
                      dmv[1][0], dmv[1][1], 1);
    }
  } else {
    int field = v->pict_struct == PGST_BOTTOM_FIELD;
    /* the second field of a P frame can predict from the first field */
#define SOURCE(sel)                                             \
  ((s == 0 && v->pict_type == PGST_P_TYPE && v->second_field && \
    (sel) != field)                                             \
       ? v->backward_ref                                        \
       : ref)
    if (motion == PGST_MC_FIELD) {
      form_prediction(v, SOURCE(m->mvfs[0][s]), m->mvfs[0][s], cur, field,
                      2 * W, 2 * W, 16, bx, by, pmv[0][s][0], pmv[0][s][1],
                      *stw_top);
    } else if (motion == PGST_MC_16X8) {
      form_prediction(v, SOURCE(m->mvfs[0][s]), m->mvfs[0][s], cur, field,
                      2 * W, 2 * W, 8, bx, by, pmv[0][s][0], pmv[0][s][1],
                      *stw_top);
      form_prediction(v, SOURCE(m->mvfs[1][s]), m->mvfs[1][s], cur, field,
                      2 * W, 2 * W, 8, bx, by + 8, pmv[1][s][0], pmv[1][s][1],
                      *stw_top);
    } else if (motion == PGST_MC_DMV && s == 0) {
      int32_t dmv[2][2];
      unsigned char **opposite =
          v->second_field ? v->backward_ref : v->forward_ref;
      pgstvideo_calc_dmv(v, dmv, m->dmvector, pmv[0][0][0], pmv[0][0][1]);
      form_prediction(v, v->forward_ref, field, cur, field, 2 * W, 2 * W, 16,
                      bx, by, pmv[0][0][0], pmv[0][0][1], 0);
      form_prediction(v, opposite, !field, cur, field, 2 * W, 2 * W, 16, bx, by,
                      dmv[0][0], dmv[0][1], 1);
    }
#undef SOURCE
  }
  *stw_top = *stw_bot = 1;
}

void pgstvideo_reconstruct(pgstvideo_t *v, int bx, int by,
                           const pgst_mb_state_t *m) {
  int stw_top = m->stwtype % 3, stw_bot = m->stwtype / 3;
  if ((m->mb_type & PGST_MB_FORWARD) || v->pict_type == PGST_P_TYPE)
    predict_direction(v, bx, by, m, 0, v->forward_ref, &stw_top, &stw_bot);
  if (m->mb_type & PGST_MB_BACKWARD)
    predict_direction(v, bx, by, m, 1, v->backward_ref, &stw_top, &stw_bot);
}
