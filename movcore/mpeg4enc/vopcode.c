/* One frame coded as one VOP: the choice between a P-VOP and an I-VOP, the
 * VOP header, the macroblock loops with intra DC and AC prediction, and the
 * padded reconstruction left in the reference for the next frame. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "movcore/mpeg4enc/mpeg4enc.h"

/* Scan position -> raster position; the zigzag scan is mpeg4enc_zigzag. */
static const unsigned char alternate_horizontal[64] = {
    0,  1,  2,  3,  8,  9,  16, 17, 10, 11, 4,  5,  6,  7,  15, 14,
    13, 12, 19, 18, 24, 25, 32, 33, 26, 27, 20, 21, 22, 23, 28, 29,
    30, 31, 34, 35, 40, 41, 48, 49, 42, 43, 36, 37, 38, 39, 44, 45,
    46, 47, 50, 51, 56, 57, 58, 59, 52, 53, 54, 55, 60, 61, 62, 63};
static const unsigned char alternate_vertical[64] = {
    0,  8,  16, 24, 1, 9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
    41, 33, 26, 18, 3, 11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
    51, 59, 20, 28, 5, 13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
    53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

/* The scans inverted (raster position -> scan position), made from the
 * scans once: the three intra scans in the order of the prediction
 * direction (0 none, 1 vertical, 2 horizontal). */
static const unsigned char *const scans[3] = {
    mpeg4enc_zigzag, alternate_vertical, alternate_horizontal};
static unsigned char scan_positions[3][64];
static pthread_once_t scan_positions_once = PTHREAD_ONCE_INIT;

static void invert_scans(void) {
  int s, i;
  for (s = 0; s < 3; s++)
    for (i = 0; i < 64; i++) scan_positions[s][scans[s][i]] = (unsigned char)i;
}

/* Per macroblock and block: reconstructed DC, first-row ACs 1 to 7 and
 * first-column ACs 8 to 56 as levels. */
typedef int store_t[6][15];

typedef struct {
  Bitstream *bs;
  store_t *store;
  /* Per macroblock, whether its store entry was filled in this VOP; the
   * others read as nullfill's. One allocation with STORE. */
  unsigned char *filled;
  int columns;
  int q;
  int mid_grey;
  uint8_t *luma8;         /* the decoded picture as bytes too, or NULL */
  const uint8_t *source8; /* the current picture as bytes, or NULL */
  /* The search's buffer of each macroblock's prediction, or NULL when the
   * prediction picture holds it. */
  const int16_t *mb_pred;
  /* The vector images as half-pels (HalfPelVectors), as far as the
   * macroblocks coded so far need them, or NULL for the plain vector
   * writer. One allocation. */
  int *hx, *hy;
} mbloop_t;

void nullfill(int *entry, int mid_grey) {
  int i;
  entry[0] = mid_grey * 8;
  for (i = 1; i < 15; i++) entry[i] = 0;
}

int Idir_c(int value, int divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor
                    : (value - divisor / 2) / divisor;
}

int IntraDCSwitch_Decision(int mode, int threshold, int q) {
  if (mode != MB_MODE_INTRA && mode != 2) return 0;
  return threshold == 7 || (threshold != 0 && q > 2 * threshold + 10);
}

int FindCBP(const int *levels, int mode) {
  int b, i, cbp = 0, intra = mode == MB_MODE_INTRA || mode == 2;
  for (b = 0; b < 6; b++) {
    /* Without an early exit the loop runs in wide registers. */
    int any = 0;
    for (i = intra ? 1 : 0; i < 64; i++) any |= levels[64 * b + i];
    if (any) cbp |= 0x20 >> b;
  }
  return cbp;
}

/* SCALERS: the DC scalers of the luminance and chrominance blocks. */
static void fill_store(int (*entry)[15], const int *levels,
                       const int scalers[2]) {
  int b, i;
  for (b = 0; b < 6; b++) {
    const int *l = levels + 64 * b;
    entry[b][0] = l[0] * scalers[b >= 4];
    for (i = 1; i < 8; i++) entry[b][i] = l[i];
    for (i = 1; i < 8; i++) entry[b][7 + i] = l[8 * i];
  }
}

/* Replaces the levels by their prediction differences; gives the
 * ac_pred_flag and each block's direction (0 none, 1 left, 2 above).
 * SCALERS as for fill_store. Only the DC and the first row or column
 * change, so those alone are worked out beside the levels. */
static int doDCACpred(const mbloop_t *m, int *levels, int c, int r, int dirs[6],
                      const int scalers[2]) {
  /* Per block: (column offset, row offset, block) of A (left), B (above
   * left) and C (above). */
  static const int where[6][3][3] = {{{-1, 0, 1}, {-1, -1, 3}, {0, -1, 2}},
                                     {{0, 0, 0}, {0, -1, 2}, {0, -1, 3}},
                                     {{-1, 0, 3}, {-1, 0, 1}, {0, 0, 0}},
                                     {{0, 0, 2}, {0, 0, 0}, {0, 0, 1}},
                                     {{-1, 0, 4}, {-1, -1, 4}, {0, -1, 4}},
                                     {{-1, 0, 5}, {-1, -1, 5}, {0, -1, 5}}};
  /* Per block the DC's difference and the seven ACs' (scan order of the
   * direction: the first column from the left, the first row from
   * above). */
  int dc[6], ac[6][7], b, i, k, gain = 0, overflow = 0;
  int fallback[15];
  nullfill(fallback, m->mid_grey);
  for (b = 0; b < 6; b++) {
    const int *n[3];
    const int *l = levels + 64 * b;
    int s = scalers[b >= 4], p, step;
    const int *from;
    for (k = 0; k < 3; k++) {
      int cc = c + where[b][k][0], rr = r + where[b][k][1];
      n[k] = cc < 0 || rr < 0 || !m->filled[rr * m->columns + cc]
                 ? fallback
                 : m->store[rr * m->columns + cc][where[b][k][2]];
    }
    dirs[b] = abs(n[0][0] - n[1][0]) < abs(n[1][0] - n[2][0]) ? 2 : 1;
    p = dirs[b] == 2 ? n[2][0] : n[0][0];
    dc[b] = l[0] - (p + s / 2) / s;
    /* The column's levels 8 to 56 against A's, or the row's 1 to 7
     * against C's. */
    step = dirs[b] == 1 ? 8 : 1;
    from = dirs[b] == 1 ? n[0] + 7 : n[2];
    for (i = 1; i < 8; i++) {
      int level = l[step * i], d = level - from[i];
      ac[b][i - 1] = d;
      gain += abs(level) - abs(d);
      overflow |= abs(d) > 2047;
    }
  }
  if (overflow) printf("predicted AC out of range");
  if (gain >= 0 && !overflow) {
    for (b = 0; b < 6; b++) {
      int *l = levels + 64 * b, step = dirs[b] == 1 ? 8 : 1;
      l[0] = dc[b];
      for (i = 1; i < 8; i++) l[step * i] = ac[b][i - 1];
    }
    return 1;
  }
  for (b = 0; b < 6; b++) {
    levels[64 * b] = dc[b];
    dirs[b] = 0;
  }
  return 0;
}

int IntraDC_dpcm(Bitstream *bs, int diff, int luminance) {
  /* SIZE: the bits of the magnitude. */
  int a = abs(diff), size = a ? 32 - __builtin_clz((unsigned)a) : 0, bits;
  bits = luminance ? PutDCsize_lum(bs, size) : PutDCsize_chrom(bs, size);
  if (size) {
    uint32_t value = (uint32_t)(diff < 0 ? ((1 << size) - 1) ^ a : a);
    /* Past 8 bits a marker bit follows. */
    if (size > 8)
      Bitstream_PutBitsInline(bs, size + 1, value << 1 | 1);
    else
      Bitstream_PutBitsInline(bs, size, value);
    bits += size + (size > 8);
  }
  return bits;
}

/* MASKS (or NULL): for an inter macroblock, its blocks' masks of non-zero
 * levels in zigzag order, CodeMBMasked's, which the writer then starts
 * from. */
static void MB_CodeCoeff(Bitstream *bs, const int *levels, int cbp, int mode,
                         const int dirs[6], int dc_with_ac,
                         const uint64_t *masks) {
  int b;
  if (masks && mode != MB_MODE_INTRA) {
    CodeInterBlocksMarked(bs, levels, mpeg4enc_zigzag, masks);
    return;
  }
  for (b = 0; b < 6; b++) {
    const int *l = levels + 64 * b;
    if (mode == MB_MODE_INTRA) {
      int d = dirs[b] == 1 || dirs[b] == 2 ? dirs[b] : 0;
      /* Every scan starts at the DC. */
      if (!dc_with_ac) IntraDC_dpcm(bs, l[0], b < 4);
      if (cbp & (0x20 >> b))
        CodeCoeffScan(bs, dc_with_ac ? 0 : 1, MB_MODE_INTRA, l, scans[d],
                      scan_positions[d]);
    } else if (cbp & (0x20 >> b)) {
      CodeCoeffScan(bs, 0, mode, l, mpeg4enc_zigzag, scan_positions[0]);
    }
  }
}

/* The intra part shared by both loops: prediction store, CBP, DC and AC
 * prediction and the DC switch. Returns the CBP. */
static int intra_texture(mbloop_t *m, int *levels, int c, int r, int threshold,
                         int *ac_pred, int dirs[6], int *dc_with_ac) {
  int cbp, scalers[2];
  scalers[0] = cal_dc_scaler(m->q, 1);
  scalers[1] = cal_dc_scaler(m->q, 2);
  fill_store(m->store[r * m->columns + c], levels, scalers);
  m->filled[r * m->columns + c] = 1;
  *ac_pred = doDCACpred(m, levels, c, r, dirs, scalers);
  cbp = FindCBP(levels, MB_MODE_INTRA);
  *dc_with_ac = IntraDCSwitch_Decision(MB_MODE_INTRA, threshold, m->q);
  if (*dc_with_ac) cbp = FindCBP(levels, MB_MODE_INTER);
  return cbp;
}

static void begin_loop(mbloop_t *m, Bitstream *bs, const Vop *vop, int q) {
  size_t count = (size_t)(vop->width / 16) * (size_t)(vop->height / 16);
  pthread_once(&scan_positions_once, invert_scans);
  m->bs = bs;
  m->luma8 = NULL;
  m->source8 = NULL;
  m->mb_pred = NULL;
  m->hx = m->hy = NULL;
  m->columns = vop->width / 16;
  m->q = q;
  m->mid_grey = GetVopMidGrey(vop);
  m->store = emalloc(count * (sizeof(store_t) + 1) + 1);
  m->filled = m->store ? (unsigned char *)(m->store + count) : NULL;
  if (m->filled) memset(m->filled, 0, count);
}

static void code_intra_vop(Bitstream *bs, Vop *vop, const uint8_t *source8,
                           Vop *reference, uint8_t *luma8) {
  mbloop_t m;
  int c, r, levels[6 * 64], dirs[6], ac_pred, dc_with_ac, cbp;
  begin_loop(&m, bs, vop, vop->intra_quantizer);
  if (!m.store) return;
  for (r = 0; r < vop->height / 16; r++)
    for (c = 0; c < m.columns; c++) {
      CodeMBInto(vop, source8, reference, luma8, NULL, 16 * c, 16 * r,
                 vop->width, m.q, MB_MODE_INTRA, levels);
      cbp = intra_texture(&m, levels, c, r, vop->intra_dc_vlc_thr, &ac_pred,
                          dirs, &dc_with_ac);
      PutMCBPC_Intra(bs, cbp & 3, 3);
      Bitstream_PutBits(bs, 1, (uint32_t)ac_pred);
      PutCBPY(bs, cbp >> 2, 1);
      MB_CodeCoeff(bs, levels, cbp, MB_MODE_INTRA, dirs, dc_with_ac, NULL);
    }
  free(m.store);
}

void VopCodeShapeTextIntraCom(Bitstream *bs, Vop *vop, Vop *reference) {
  code_intra_vop(bs, vop, NULL, reference, NULL);
}

/* Codes the macroblock in column C and row R of the P-VOP PICTURE against
 * its PREDICTION. */
static void code_p_macroblock(mbloop_t *m, Vop *picture, Vop *prediction,
                              Image *modes, Image *mv_x, Image *mv_y, int fcode,
                              Vop *reference, int c, int r) {
  Bitstream *bs = m->bs;
  int levels[6 * 64], dirs[6] = {0}, ac_pred = 0, dc_with_ac = 0, cbp;
  int16_t *mode_of = modes->samples;
  int mode = mode_of[r * m->columns + c];
  int at = 2 * r * (int)mv_x->width + 2 * c;
  /* The inter blocks' masks of non-zero levels in zigzag order, made by
   * the block coder while it holds the levels. */
  uint64_t masks[6];
  const uint64_t *masked = NULL;
  /* An intra macroblock's pattern comes after its AC prediction. */
  if (m->mb_pred && !MBModeIntra(mode)) {
    cbp =
        CodeMBMasked(picture, m->source8, reference, m->luma8, m->mb_pred,
                     16 * c, 16 * r, picture->width, m->q, mode, levels, masks);
    masked = masks;
  } else if (m->mb_pred)
    cbp = CodeMBPredicted(picture, m->source8, reference, m->luma8, m->mb_pred,
                          16 * c, 16 * r, picture->width, m->q, mode, levels);
  else
    cbp = CodeMBInto(picture, m->source8, reference, m->luma8, prediction,
                     16 * c, 16 * r, picture->width, m->q, mode, levels);
  if (mode == MB_MODE_INTER && !cbp && ((float *)mv_x->samples)[at] == 0 &&
      ((float *)mv_y->samples)[at] == 0) {
    Bitstream_PutBits(bs, 1, 1); /* not coded */
    mode_of[r * m->columns + c] = MB_MODE_SKIPPED;
    return;
  }
  if (mode == MB_MODE_INTRA) {
    Bitstream_PutBits(bs, 1, 0);
    cbp = intra_texture(m, levels, c, r, picture->intra_dc_vlc_thr, &ac_pred,
                        dirs, &dc_with_ac);
    PutMCBPC_Inter(bs, cbp & 3, 3);
    Bitstream_PutBits(bs, 1, (uint32_t)ac_pred);
    PutCBPY(bs, cbp >> 2, 1);
  } else {
    uint64_t vector = 0;
    if (mpeg4enc_plain()) {
      Bitstream_PutBits(bs, 1, 0);
      PutMCBPC_Inter(bs, cbp & 3, mode == MB_MODE_INTER4V ? 2 : 0);
      PutCBPY(bs, cbp >> 2, 0);
    } else if (m->hx && fcode == 1 && mode == MB_MODE_INTER &&
               (vector = OneVectorWordFcode1(m->hx, m->hy, m->columns, c, r)) !=
                   0) {
      /* The usual macroblock: its header and its vector, at most 42 bits,
       * in one write, without the bit writer's state going through memory
       * between them. */
      uint32_t header;
      int nh = InterHeaderWord(cbp & 3, 0, cbp >> 2, &header);
      int nv = (int)(vector & 0xff);
      Bitstream_PutBits64Inline(bs, nh + nv,
                                (uint64_t)header << nv | vector >> 8);
    } else {
      PutInterHeader(bs, cbp & 3, mode == MB_MODE_INTER4V ? 2 : 0, cbp >> 2);
    }
    /* Else the vectors after the header. */
    if (!vector && m->hx)
      Bits_CountMB_MotionHalfPels(bs, m->hx, m->hy, modes, c, r, fcode);
    else if (!vector)
      Bits_CountMB_Motion(bs, mv_x, mv_y, modes, c, r, fcode);
  }
  MB_CodeCoeff(bs, levels, cbp, mode == MB_MODE_INTRA ? MB_MODE_INTRA : 1, dirs,
               dc_with_ac, masked);
}

/* Gives the loop the half-pel copies of the vector images MV_X and MV_Y,
 * for the fast vector writer; without memory the plain one writes. */
static void begin_half_pels(mbloop_t *m, const Image *mv_x) {
  size_t count = (size_t)mv_x->width * mv_x->height;
  if (mpeg4enc_plain()) return;
  m->hx = malloc(2 * count * sizeof(int) + 1);
  m->hy = m->hx ? m->hx + count : NULL;
}

/* Converts the vectors of macroblock row R into the loop's half-pels. */
static void half_pel_row(mbloop_t *m, const Image *mv_x, const Image *mv_y,
                         int r) {
  size_t line = mv_x->width, at = 2 * (size_t)r * line;
  HalfPelVectors((const float *)mv_x->samples + at, (int)(2 * line),
                 m->hx + at);
  HalfPelVectors((const float *)mv_y->samples + at, (int)(2 * line),
                 m->hy + at);
}

/* Codes the P-VOP PICTURE against its PREDICTION. */
void VopShapeMotText(Bitstream *bs, Vop *picture, Vop *prediction, Image *modes,
                     Image *mv_x, Image *mv_y, int fcode, Vop *reference) {
  mbloop_t m;
  int c, r;
  begin_loop(&m, bs, picture, picture->quantizer);
  if (!m.store) return;
  begin_half_pels(&m, mv_x);
  for (r = 0; m.hx && r < picture->height / 16; r++)
    half_pel_row(&m, mv_x, mv_y, r);
  for (r = 0; r < picture->height / 16; r++)
    for (c = 0; c < m.columns; c++)
      code_p_macroblock(&m, picture, prediction, modes, mv_x, mv_y, fcode,
                        reference, c, r);
  free(m.store);
  free(m.hx);
}

/* Whether the searched picture stays a P-VOP: by its mean error and its
 * share of intra macroblocks. */
static int stays_predicted(float error, const Image *modes) {
  const int16_t *mode_of = modes->samples;
  int i, intra = 0, count = (int)(modes->width * modes->height);
  for (i = 0; i < count; i++) intra += mode_of[i] == MB_MODE_INTRA;
  return error < 16 || (error < 50 && (double)intra / count < 0.4);
}

int VopCode(Bitstream *bs, RateControl *rc, Vop *current, Vop *reference,
            Vop *prediction, Vop *residual, int enable_8x8, double time,
            VolConfig *config, int quantizer) {
  Image *mv_x = NULL, *mv_y = NULL, *modes = NULL;
  int q = quantizer > 0 ? quantizer : RateCtlGetQ(rc);
  if (current->prediction_type == 1) {
    float error = 0;
    MotionEstimationCompensation(current, reference, enable_8x8,
                                 current->fcode_for, prediction, &error, &mv_x,
                                 &mv_y, &modes);
    if (!modes || !mv_x || !mv_y || !stays_predicted(error, modes))
      current->prediction_type = 0;
  }
  if (current->prediction_type == 1) {
    residual->prediction_type = 1;
    current->quantizer = residual->quantizer = q;
    /* The residual is formed block by block as each macroblock is coded,
     * while the samples are still at hand. */
    BitstreamPutVopHeader(bs, current, time, config);
    VopShapeMotText(bs, current, prediction, modes, mv_x, mv_y,
                    current->fcode_for, reference);
  } else {
    current->prediction_type = 0;
    current->rounding_type = 1;
    current->intra_quantizer = q;
    BitstreamPutVopHeader(bs, current, time, config);
    VopCodeShapeTextIntraCom(bs, current, reference);
  }
  FreeImage(mv_x);
  FreeImage(mv_y);
  FreeImage(modes);
  ImageRepetitivePadding(reference->y_chan, 16);
  ImageRepetitivePadding(reference->u_chan, 8);
  ImageRepetitivePadding(reference->v_chan, 8);
  return Bitstream_NextStartCode(bs);
}

/* VopCode in one pass over the macroblocks: each is searched in REFERENCE
 * and coded as a P-VOP macroblock into RECONSTRUCTION at once, while its
 * samples are at hand. When the search turns the picture into an I-VOP,
 * the bits written for it are taken back and it is coded again as one.
 * The stream and the reconstruction are those of VopCode with
 * RECONSTRUCTION as its reference; REFERENCE is left as it was. With
 * RECONSTRUCTION8 the decoded picture goes there alone and the planes of
 * RECONSTRUCTION are not touched. */
int VopCodeOnePass(Bitstream *bs, RateControl *rc, Vop *current,
                   const uint8_t *luma8, Vop *reference,
                   const uint8_t *reference8, Vop *reconstruction,
                   uint8_t *reconstruction8, Vop *prediction, Vop *residual,
                   int enable_8x8, double time, VolConfig *config,
                   int quantizer) {
  Image *mv_x = NULL, *mv_y = NULL, *modes = NULL;
  int q = quantizer > 0 ? quantizer : RateCtlGetQ(rc);
  /* The 16-bit planes the macroblocks are rebuilt into, if any. */
  Vop *planes = reconstruction8 ? NULL : reconstruction;
  if (current->prediction_type == 1) {
    Bitstream start = *bs;
    VolConfig settings = *config;
    int kept_q = current->quantizer, kept_type = residual->prediction_type;
    int kept_residual_q = residual->quantizer;
    MotionSearch *search =
        MotionSearchBegin(current, luma8, reference, reference8, enable_8x8,
                          prediction, &mv_x, &mv_y, &modes);
    mbloop_t m;
    int c, r;
    int16_t *row_pred = NULL; /* the predictions of a row of macroblocks */
    m.store = NULL;
    m.hx = NULL;
    if (search) {
      residual->prediction_type = 1;
      current->quantizer = residual->quantizer = q;
      BitstreamPutVopHeader(bs, current, time, config);
      begin_loop(&m, bs, current, q);
      m.luma8 = reconstruction8;
      m.source8 = luma8;
      /* The macroblocks' predictions need not go through a picture. */
      if (!mpeg4enc_plain()) {
        m.mb_pred = MotionSearchPredictionBuffer(search);
        row_pred =
            malloc((size_t)m.columns * MB_PREDICTION_SIZE * sizeof(int16_t));
        if (row_pred) begin_half_pels(&m, mv_x);
      }
    }
    if (search && m.store) {
      /* With ROW_PRED a row is searched, then coded: each phase's code
       * stays in the instruction cache across the row, and the row's
       * predictions (MB_PREDICTION_SIZE samples a macroblock) wait there.
       * The coding of a macroblock reads the vectors of the macroblocks to
       * its left and of the row above alone, and the search nothing the
       * coding writes, so the order changes nothing else. */
      for (r = 0; r < current->height / 16; r++) {
        for (c = 0; c < m.columns; c++) {
          if (row_pred)
            MotionSearchPredictInto(search, row_pred + MB_PREDICTION_SIZE * c);
          MotionSearchMacroblock(search, c, r);
          if (!row_pred)
            code_p_macroblock(&m, current, prediction, modes, mv_x, mv_y,
                              current->fcode_for, planes, c, r);
        }
        if (m.hx) half_pel_row(&m, mv_x, mv_y, r);
        for (c = 0; row_pred && c < m.columns; c++) {
          m.mb_pred = row_pred + MB_PREDICTION_SIZE * c;
          code_p_macroblock(&m, current, prediction, modes, mv_x, mv_y,
                            current->fcode_for, planes, c, r);
        }
      }
      if (!stays_predicted(MotionSearchEnd(search), modes))
        current->prediction_type = 0;
    } else {
      if (search) MotionSearchEnd(search);
      current->prediction_type = 0;
    }
    free(m.store);
    free(m.hx);
    free(row_pred);
    if (!current->prediction_type) {
      /* As if the picture had been planned an I-VOP. */
      *bs = start;
      *config = settings;
      current->quantizer = kept_q;
      residual->prediction_type = kept_type;
      residual->quantizer = kept_residual_q;
    }
  }
  if (current->prediction_type != 1) {
    current->prediction_type = 0;
    current->rounding_type = 1;
    current->intra_quantizer = q;
    BitstreamPutVopHeader(bs, current, time, config);
    code_intra_vop(bs, current, luma8, planes, reconstruction8);
  }
  FreeImage(mv_x);
  FreeImage(mv_y);
  FreeImage(modes);
  if (reconstruction8) {
    int cw = (int)reconstruction->u_chan->width;
    int ch = (int)reconstruction->u_chan->height;
    BytePlaneRepetitivePadding(reconstruction8,
                               (int)reconstruction->y_chan->width,
                               (int)reconstruction->y_chan->height, 16);
    BytePlaneRepetitivePadding(
        reconstruction8 + BytePlanesU(current->width, current->height), cw, ch,
        8);
    BytePlaneRepetitivePadding(
        reconstruction8 + BytePlanesV(current->width, current->height), cw, ch,
        8);
  } else {
    ImageRepetitivePadding(reconstruction->y_chan, 16);
    ImageRepetitivePadding(reconstruction->u_chan, 8);
    ImageRepetitivePadding(reconstruction->v_chan, 8);
  }
  return Bitstream_NextStartCode(bs);
}
