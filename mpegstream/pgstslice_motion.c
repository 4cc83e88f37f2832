/* Motion vectors and motion-compensated prediction. Every read of a
 * reference plane is kept inside that plane: a vector that points beyond
 * the picture is clamped to its edge. */
#include <stdlib.h>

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

#define LOOP(W, XH, YH, AVG) predict_loop(s, d, lx, lx2, W, h, XH, YH, AVG)

static void predict_block(const unsigned char *s, unsigned char *d, int lx,
                          int lx2, int w, int h, int xh, int yh, int avg) {
  switch ((w == 16) << 3 | xh << 2 | yh << 1 | avg) {
    case 0:
      LOOP(8, 0, 0, 0);
      break;
    case 1:
      LOOP(8, 0, 0, 1);
      break;
    case 2:
      LOOP(8, 0, 1, 0);
      break;
    case 3:
      LOOP(8, 0, 1, 1);
      break;
    case 4:
      LOOP(8, 1, 0, 0);
      break;
    case 5:
      LOOP(8, 1, 0, 1);
      break;
    case 6:
      LOOP(8, 1, 1, 0);
      break;
    case 7:
      LOOP(8, 1, 1, 1);
      break;
    case 8:
      LOOP(16, 0, 0, 0);
      break;
    case 9:
      LOOP(16, 0, 0, 1);
      break;
    case 10:
      LOOP(16, 0, 1, 0);
      break;
    case 11:
      LOOP(16, 0, 1, 1);
      break;
    case 12:
      LOOP(16, 1, 0, 0);
      break;
    case 13:
      LOOP(16, 1, 0, 1);
      break;
    case 14:
      LOOP(16, 1, 1, 0);
      break;
    default:
      LOOP(16, 1, 1, 1);
      break;
  }
}

#undef LOOP

/* Prediction of one plane. PW and PH are the plane's size; the source
 * position is clamped so that every sample read lies in the plane. */
static void form_component(const unsigned char *src, unsigned char *dst, int lx,
                           int lx2, int w, int h, int x, int y, int dx, int dy,
                           int avg, int sfield, int dfield, int pw, int ph) {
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
  const unsigned char *s =
      src + (sfield ? lx2 / 2 : 0) + xs + (ptrdiff_t)lx * ys;
  unsigned char *d = dst + (dfield ? lx2 / 2 : 0) + x + (ptrdiff_t)lx * y;
  predict_block(s, d, lx, lx2, w, h, xh, yh, avg);
}

/* Luminance and both chrominance planes of one elementary prediction. */
static void form_prediction(pgstvideo_t *v, unsigned char *src[3], int sfield,
                            unsigned char *dst[3], int dfield, int lx, int lx2,
                            int h, int x, int y, int dx, int dy, int avg) {
  form_component(src[0], dst[0], lx, lx2, 16, h, x, y, dx, dy, avg, sfield,
                 dfield, v->coded_width, v->coded_height);
  int w = 16;
  if (v->chroma_format != 3) {
    lx >>= 1;
    lx2 >>= 1;
    w = 8;
    x >>= 1;
    dx /= 2;
  }
  if (v->chroma_format == 1) {
    h >>= 1;
    y >>= 1;
    dy /= 2;
  }
  for (int c = 1; c < 3; c++)
    form_component(src[c], dst[c], lx, lx2, w, h, x, y, dx, dy, avg, sfield,
                   dfield, v->chroma_width, v->chroma_height);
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
    if (motion == PGST_MC_FRAME) {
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
