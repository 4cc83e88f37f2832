/* Coefficient blocks: DC and AC codes, inverse quantisation into the
 * decoder's blocks, and the integer inverse DCT. */
#include <string.h>

#include "mpegstream/pgstslice.h"
#include "mpegstream/pgstvlc.h"

/* Coefficients are held to the range a 12-bit reconstruction allows, which
 * also keeps the transform's 32-bit sums from overflowing on hostile data. */
static inline int saturate(int v) {
  return v > 2047 ? 2047 : (v < -2048 ? -2048 : v);
}

static int get_luma_dc_size(pgst_slice_buffer_t *s) {
  unsigned code = pgst_slice_showbits(s, 5);
  const pgst_vlc_t *e = code < 31
                            ? &pgst_DClumtab0[code]
                            : &pgst_DClumtab1[pgst_slice_showbits(s, 9) - 496];
  pgst_slice_flushbits(s, e->len);
  return e->val;
}

static int get_chroma_dc_size(pgst_slice_buffer_t *s) {
  unsigned code = pgst_slice_showbits(s, 5);
  const pgst_vlc_t *e =
      code < 31 ? &pgst_DCchromtab0[code]
                : &pgst_DCchromtab1[pgst_slice_showbits(s, 10) - 992];
  pgst_slice_flushbits(s, e->len);
  return e->val;
}

static int dc_differential(pgst_slice_buffer_t *s, int size) {
  if (size == 0) return 0;
  int value = (int)pgst_slice_getbits(s, size);
  if ((value & (1 << (size - 1))) == 0) value -= (1 << size) - 1;
  return value;
}

int pgstvideo_getdcchrom(pgst_slice_buffer_t *s) {
  return dc_differential(s, get_chroma_dc_size(s));
}

/* The coefficient code at the reader: the table entry, or null for a code
 * that no table holds. */
static inline const pgst_dct_t *dct_entry(unsigned code, int first,
                                          int intra_vlc) {
  if (intra_vlc) {
    if (code >= 1024) return &pgst_DCTtab0a[(code >> 8) - 4];
    if (code >= 512) return &pgst_DCTtab1a[(code >> 6) - 8];
  } else {
    if (code >= 16384)
      return first ? &pgst_DCTtabfirst[(code >> 12) - 4]
                   : &pgst_DCTtabnext[(code >> 12) - 4];
    if (code >= 1024) return &pgst_DCTtab0[(code >> 8) - 4];
    if (code >= 512) return &pgst_DCTtab1[(code >> 6) - 8];
  }
  if (code >= 256) return &pgst_DCTtab2[(code >> 4) - 16];
  if (code >= 128) return &pgst_DCTtab3[(code >> 3) - 16];
  if (code >= 64) return &pgst_DCTtab4[(code >> 2) - 16];
  if (code >= 32) return &pgst_DCTtab5[(code >> 1) - 16];
  if (code >= 16) return &pgst_DCTtab6[code - 16];
  return NULL;
}

/* Reads the AC (or, for non-intra blocks, all) coefficients of one block.
 * MPEG2 picks the escape format and the quantisation; SHIFT and EXTRA give
 * v = ((2L + EXTRA) x Q x W) >> SHIFT, EXTRA 0 for intra. */
static inline void read_coefficients(pgst_slice_decoder_t *d,
                                     pgst_slice_buffer_t *s, int16_t *block,
                                     int32_t *ac, int position,
                                     const unsigned char *scan,
                                     const int32_t *matrix, int mpeg2,
                                     int intra, int intra_vlc) {
  const int q = d->quantiser_scale;
  int first = !intra;
  for (;;) {
    unsigned code = pgst_slice_showbits(s, 16);
    const pgst_dct_t *e = dct_entry(code, first, intra_vlc);
    if (!e || e->len == 0) {
      d->syntax_error = 1;
      return;
    }
    pgst_slice_flushbits(s, e->len);
    int run, level, sign;
    if (e->run == PGST_DCT_EOB) {
      if (first) { /* cannot happen: the first table has no end of block */
        d->syntax_error = 1;
      }
      return;
    }
    if (e->run == PGST_DCT_ESCAPE) {
      run = (int)pgst_slice_getbits(s, 6);
      int value;
      if (mpeg2) {
        value = (int)pgst_slice_getbits(s, 12);
        if ((value & 2047) == 0) {
          d->syntax_error = 1;
          return;
        }
        if (value >= 2048) value -= 4096;
      } else {
        value = (int)pgst_slice_getbits(s, 8);
        if (value == 0)
          value = (int)pgst_slice_getbits(s, 8);
        else if (value == 128)
          value = (int)pgst_slice_getbits(s, 8) - 256;
        else if (value > 128)
          value -= 256;
      }
      sign = value < 0;
      level = sign ? -value : value;
    } else {
      run = e->run;
      level = e->level;
      sign = (int)pgst_slice_getbit(s);
    }
    first = 0;
    position += run;
    if (position > 63) {
      d->syntax_error = 1;
      return;
    }
    int j = scan[position];
    int v;
    if (mpeg2) {
      v = intra ? (level * q * matrix[j]) >> 4
                : ((2 * level + 1) * q * matrix[j]) >> 5;
    } else {
      v = intra ? (level * q * matrix[j]) >> 3
                : ((2 * level + 1) * q * matrix[j]) >> 4;
      if (v) v = (v - 1) | 1;
    }
    v = saturate(sign ? -v : v);
    block[j] = (int16_t)v;
    if (j) *ac = 1;
    position++;
  }
}

/* Quantiser step times weight by scan position for set K of the slice
 * decoder, made again when the quantiser, matrix or scan changed. */
static inline const int32_t *steps_for(pgst_slice_decoder_t *d, int k,
                                       const int32_t *matrix,
                                       const unsigned char *scan) {
  const int q = d->quantiser_scale;
  if (d->steps[k].q != q || d->steps[k].matrix != matrix ||
      d->steps[k].scan != scan) {
    for (int i = 0; i < 64; i++) {
      d->steps[k].step[i] = q * matrix[scan[i]];
      d->steps[k].coefficient[i] = scan[i];
    }
    d->steps[k].q = q;
    d->steps[k].matrix = matrix;
    d->steps[k].scan = scan;
  }
  return d->steps[k].step;
}

/* Stores the coefficient of LEVEL and SIGN at POSITION: STEP is the
 * quantiser step times weight by scan position, followed by the
 * coefficient number of each position. */
static inline __attribute__((always_inline)) void store_coefficient(
    int16_t *block, const int32_t *step, int position, int level, int sign,
    int mpeg2, int intra) {
  int v;
  if (mpeg2) {
    v = intra ? (level * step[position]) >> 4
              : ((2 * level + 1) * step[position]) >> 5;
  } else {
    v = intra ? (level * step[position]) >> 3
              : ((2 * level + 1) * step[position]) >> 4;
    if (v) v = (v - 1) | 1;
  }
  /* held to 2047 above and -2048 below, as saturate() holds it */
  if (__builtin_expect(v > 2047, 0)) v = 2047 + sign;
  block[((const uint8_t *)(step + 64))[position]] =
      (int16_t)((v ^ -sign) + sign);
}

/* The fast reader of the same coefficients: one table lookup per code on
 * a 64-bit word held in registers. The word is topped up when fewer than
 * 32 bits are left (the longest code with its sign, or an escape, takes
 * 28): away from the end of the slice by one 8-byte load, near it through
 * pgst_slice_fill. Since only position 0 of a scan is coefficient 0, the
 * block has AC coefficients when one was stored past position 0. Reads
 * what read_coefficients reads and stores what it stores. */
static inline __attribute__((always_inline)) void read_coefficients_fast(
    pgst_slice_decoder_t *d, pgst_slice_buffer_t *s, int16_t *block,
    int32_t *ac, int position, const int32_t *step, int mpeg2, int intra,
    int intra_vlc) {
  const pgst_coef_t *const next = pgst_coef_table[intra_vlc ? 1 : 0];
  /* the first code of a non-intra block has a table of its own */
  const pgst_coef_t *table = intra ? next : pgst_coef_table[2];
  if (s->bits_left < 32) pgst_slice_fill(s);
  uint64_t w = s->bit_word;
  int left = s->bits_left;
  int pos = s->read_pos;
  for (;; table = next) {
    if (__builtin_expect(left < 32, 0)) {
      if (__builtin_expect(pos + 8 <= s->filled, 1)) {
        uint64_t chunk;
        memcpy(&chunk, s->bytes + pos, 8);
        w |= __builtin_bswap64(chunk) >> left;
        int take = (64 - left) >> 3;
        pos += take;
        left += take * 8;
      } else {
        s->bit_word = w;
        s->bits_left = left;
        s->read_pos = pos;
        pgst_slice_fill(s);
        w = s->bit_word;
        left = s->bits_left;
        pos = s->read_pos;
      }
    }
    int run, level, sign;
    const pgst_coef_t *e = &table[w >> 54];
    if (__builtin_expect(e->run < PGST_DCT_EOB, 1)) {
      run = e->run;
      level = e->level;
      w <<= e->len;
      sign = (int)(w >> 63);
      w <<= 1;
      left -= e->len + 1;
    } else if (e->run == PGST_DCT_EOB) {
      w <<= e->len;
      left -= e->len;
      break;
    } else if (e->run == PGST_DCT_LONG) {
      e = &pgst_coef_long[w >> 48];
      if (!e->len) {
        d->syntax_error = 1;
        break;
      }
      run = e->run;
      level = e->level;
      w <<= e->len;
      sign = (int)(w >> 63);
      w <<= 1;
      left -= e->len + 1;
    } else { /* escape: 6 bits of run and the level */
      w <<= e->len;
      run = (int)(w >> 58);
      w <<= 6;
      left -= e->len + 6;
      int value;
      if (mpeg2) {
        value = (int)(w >> 52);
        w <<= 12;
        left -= 12;
        if ((value & 2047) == 0) {
          d->syntax_error = 1;
          break;
        }
        if (value >= 2048) value -= 4096;
      } else {
        value = (int)(w >> 56);
        w <<= 8;
        left -= 8;
        if (value == 0 || value == 128) {
          int more = (int)(w >> 56);
          w <<= 8;
          left -= 8;
          value = value ? more - 256 : more;
        } else if (value > 128) {
          value -= 256;
        }
      }
      sign = value < 0;
      level = sign ? -value : value;
    }
    if (__builtin_expect(position + run > 63, 0)) {
      d->syntax_error = 1;
      break;
    }
    position += run;
    store_coefficient(block, step, position, level, sign, mpeg2, intra);
    position++;
  }
  s->bit_word = w;
  s->bits_left = left;
  s->read_pos = pos;
  if (position >= 2) *ac = 1;
}

/* Either reader, as the slice asks; K picks the set of quantiser steps. */
static inline __attribute__((always_inline)) void coefficients(
    pgst_slice_decoder_t *d, pgst_slice_buffer_t *s, int16_t *block,
    int32_t *ac, int position, const unsigned char *scan,
    const int32_t *matrix, int mpeg2, int intra, int intra_vlc, int k) {
  if (d->plain_vlc)
    read_coefficients(d, s, block, ac, position, scan, matrix, mpeg2, intra,
                      intra_vlc);
  else
    read_coefficients_fast(d, s, block, ac, position,
                           steps_for(d, k, matrix, scan), mpeg2, intra,
                           intra_vlc);
}

/* Intra DC coefficient of block K; returns the predictor value. */
static inline int intra_dc(pgst_slice_decoder_t *d, pgst_slice_buffer_t *s,
                           int cc) {
  int size = cc == 0 ? get_luma_dc_size(s) : get_chroma_dc_size(s);
  d->dc_pred[cc] += dc_differential(s, size);
  return d->dc_pred[cc];
}

void pgstvideo_getintrablock(pgst_slice_decoder_t *d, pgstvideo_t *v, int k) {
  pgst_slice_buffer_t *s = d->slice;
  int16_t *block = d->blocks[k];
  int cc = k < 4 ? 0 : k - 3;
  block[0] = (int16_t)saturate(intra_dc(d, s, cc) * 8);
  if (d->syntax_error || v->pict_type == PGST_D_TYPE) return;
  coefficients(d, s, block, &d->block_ac[k], 1, v->scan_zigzag,
               v->intra_matrix, 0, 1, 0, 0);
}

void pgstvideo_getinterblock(pgst_slice_decoder_t *d, pgstvideo_t *v, int k) {
  coefficients(d, d->slice, d->blocks[k], &d->block_ac[k], 0, v->scan_zigzag,
               v->non_intra_matrix, 0, 0, 0, 1);
}

void pgstvideo_getmpg2intrablock(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                 int k) {
  pgst_slice_buffer_t *s = d->slice;
  int16_t *block = d->blocks[k];
  int cc = k < 4 ? 0 : 1 + (k & 1);
  const int32_t *matrix = (cc == 0 || v->chroma_format == 1)
                              ? v->intra_matrix
                              : v->chroma_intra_matrix;
  block[0] = (int16_t)saturate(intra_dc(d, s, cc) *
                               (1 << (3 - v->intra_dc_precision)));
  if (d->syntax_error) return;
  coefficients(d, s, block, &d->block_ac[k], 1,
               v->alternate_scan ? v->scan_alternate : v->scan_zigzag, matrix,
               1, 1, v->intra_vlc_format, cc ? 2 : 0);
}

void pgstvideo_getmpg2interblock(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                 int k) {
  const int32_t *matrix = (k < 4 || v->chroma_format == 1)
                              ? v->non_intra_matrix
                              : v->chroma_non_intra_matrix;
  coefficients(d, d->slice, d->blocks[k], &d->block_ac[k], 0,
               v->alternate_scan ? v->scan_alternate : v->scan_zigzag, matrix,
               1, 0, 0, k < 4 ? 1 : 3);
}

int pgstvideo_clearblock(pgst_slice_decoder_t *d, int first, int count) {
  memset(d->blocks[first], 0, sizeof(d->blocks[0]) * (size_t)count);
  memset(&d->block_ac[first], 0, sizeof(d->block_ac[0]) * (size_t)count);
  return 0;
}

/* Inverse transform constants: 2048 x sqrt(2) x cos(k pi / 16). */
#define W1 2841
#define W2 2676
#define W3 2408
#define W5 1609
#define W6 1108
#define W7 565

/* (181 v + 128) >> 8 in 64 bits: with extreme coefficients the row pass
 * leaves values whose product with 181 leaves 32 bits. */
static inline int scale181(int v) {
  return (int)((181 * (int64_t)v + 128) >> 8);
}

static void idct_row(int16_t *b) {
  int x0, x1, x2, x3, x4, x5, x6, x7, t;
  if (!((x1 = b[4] * 2048) | (x2 = b[6]) | (x3 = b[2]) | (x4 = b[1]) |
        (x5 = b[7]) | (x6 = b[5]) | (x7 = b[3]))) {
    int16_t dc = (int16_t)(b[0] * 8);
    for (int i = 0; i < 8; i++) b[i] = dc;
    return;
  }
  x0 = b[0] * 2048 + 128;
  t = W7 * (x4 + x5);
  x4 = t + (W1 - W7) * x4;
  x5 = t - (W1 + W7) * x5;
  t = W3 * (x6 + x7);
  x6 = t - (W3 - W5) * x6;
  x7 = t - (W3 + W5) * x7;

  t = x0 + x1;
  x0 -= x1;
  x1 = W6 * (x3 + x2);
  x2 = x1 - (W2 + W6) * x2;
  x3 = x1 + (W2 - W6) * x3;
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;

  x7 = t + x3;
  t -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = scale181(x4 + x5);
  x4 = scale181(x4 - x5);

  b[0] = (int16_t)((x7 + x1) >> 8);
  b[1] = (int16_t)((x3 + x2) >> 8);
  b[2] = (int16_t)((x0 + x4) >> 8);
  b[3] = (int16_t)((t + x6) >> 8);
  b[4] = (int16_t)((t - x6) >> 8);
  b[5] = (int16_t)((x0 - x4) >> 8);
  b[6] = (int16_t)((x3 - x2) >> 8);
  b[7] = (int16_t)((x7 - x1) >> 8);
}

static void idct_col(int16_t *c) {
  int x0, x1, x2, x3, x4, x5, x6, x7, t;
  if (!((x1 = c[32] * 256) | (x2 = c[48]) | (x3 = c[16]) | (x4 = c[8]) |
        (x5 = c[56]) | (x6 = c[40]) | (x7 = c[24]))) {
    int16_t dc = (int16_t)((c[0] + 32) >> 6);
    for (int i = 0; i < 8; i++) c[8 * i] = dc;
    return;
  }
  x0 = c[0] * 256 + 8192;
  t = W7 * (x4 + x5) + 4;
  x4 = (t + (W1 - W7) * x4) >> 3;
  x5 = (t - (W1 + W7) * x5) >> 3;
  t = W3 * (x6 + x7) + 4;
  x6 = (t - (W3 - W5) * x6) >> 3;
  x7 = (t - (W3 + W5) * x7) >> 3;

  t = x0 + x1;
  x0 -= x1;
  x1 = W6 * (x3 + x2) + 4;
  x2 = (x1 - (W2 + W6) * x2) >> 3;
  x3 = (x1 + (W2 - W6) * x3) >> 3;
  x1 = x4 + x6;
  x4 -= x6;
  x6 = x5 + x7;
  x5 -= x7;

  x7 = t + x3;
  t -= x3;
  x3 = x0 + x2;
  x0 -= x2;
  x2 = scale181(x4 + x5);
  x4 = scale181(x4 - x5);

  c[0] = (int16_t)((x7 + x1) >> 14);
  c[8] = (int16_t)((x3 + x2) >> 14);
  c[16] = (int16_t)((x0 + x4) >> 14);
  c[24] = (int16_t)((t + x6) >> 14);
  c[32] = (int16_t)((t - x6) >> 14);
  c[40] = (int16_t)((x0 - x4) >> 14);
  c[48] = (int16_t)((x3 - x2) >> 14);
  c[56] = (int16_t)((x7 - x1) >> 14);
}

void pgstvideo_idct_conversion(int16_t *block) {
  for (int i = 0; i < 8; i++) idct_row(block + 8 * i);
  for (int i = 0; i < 8; i++) idct_col(block + i);
}
