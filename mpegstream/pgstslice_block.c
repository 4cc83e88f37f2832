/* Coefficient blocks: DC and AC codes, inverse quantisation into the
 * decoder's blocks, the integer inverse DCT, and the transformed blocks
 * stored over or added to their prediction. */
#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "mpegstream/pgstidct.h"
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

/* Stores the coefficient of LEVEL and sign at POSITION, the sign given as
 * the mask NEGATIVE (0, or -1 for a negative coefficient): STEP is the
 * quantiser step times weight by scan position, followed by the
 * coefficient number of each position. */
static inline __attribute__((always_inline)) void store_coefficient(
    int16_t *block, const int32_t *step, int position, int level, int negative,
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
  if (__builtin_expect(v > 2047, 0)) v = 2047 - negative;
  block[((const uint8_t *)(step + 64))[position]] =
      (int16_t)((v ^ negative) - negative);
}

/* The fast reader's copy of the slice reader's word, bit count and read
 * position, which a caller keeps (in registers) across the blocks of a
 * macroblock; the slice reader is written only when pgst_slice_fill is
 * called. */
typedef struct {
  uint64_t w;
  int left, pos;
} fast_bits_t;

/* The slice reader's word as the fast reader's, and back. */
static inline __attribute__((always_inline)) fast_bits_t fast_bits_of(
    const pgst_slice_buffer_t *s) {
  fast_bits_t b = {s->bit_word, s->bits_left, s->read_pos};
  return b;
}

static inline __attribute__((always_inline)) void fast_bits_back(
    pgst_slice_buffer_t *s, const fast_bits_t *b) {
  s->bit_word = b->w;
  s->bits_left = b->left;
  s->read_pos = b->pos;
}

/* Tops up the fast reader's word B to 32 bits or more: away from the end of
 * the slice by one 8-byte load, near it through pgst_slice_fill. */
static inline __attribute__((always_inline)) void fast_refill(
    pgst_slice_buffer_t *s, fast_bits_t *b) {
  if (__builtin_expect(b->left >= 32, 1)) return;
  if (__builtin_expect(b->pos + 8 <= s->filled, 1)) {
    uint64_t chunk;
    memcpy(&chunk, s->bytes + b->pos, 8);
    b->w |= __builtin_bswap64(chunk) >> b->left;
    int take = (64 - b->left) >> 3;
    b->pos += take;
    b->left += take * 8;
  } else {
    fast_bits_back(s, b);
    pgst_slice_fill(s);
    *b = fast_bits_of(s);
  }
}

/* The fast reader of the same coefficients: one table lookup per code on
 * a 64-bit word held in registers. The word is topped up when fewer than
 * 32 bits are left (the longest code with its sign, or an escape, takes
 * 28): away from the end of the slice by one 8-byte load, near it through
 * pgst_slice_fill. Since only position 0 of a scan is coefficient 0, the
 * block has AC coefficients when one was stored past position 0. Reads
 * what read_coefficients reads and stores what it stores. */
static inline __attribute__((always_inline)) void read_coefficients_word(
    pgst_slice_decoder_t *d, pgst_slice_buffer_t *s, fast_bits_t *b,
    int16_t *block, int32_t *ac, int position, const int32_t *step, int mpeg2,
    int intra, int intra_vlc) {
  const pgst_coef_t *const next = pgst_coef_table[intra_vlc ? 1 : 0];
  /* the first code of a non-intra block has a table of its own */
  const pgst_coef_t *table = intra ? next : pgst_coef_table[2];
  fast_bits_t r = *b;
  for (;; table = next) {
    fast_refill(s, &r);
    int run, level, negative;
    const pgst_coef_t *e = &table[r.w >> 54];
    if (__builtin_expect(e->run < PGST_DCT_EOB, 1)) {
      /* the entry's length takes the sign bit with the code, and the entry
       * gives the sign as a mask */
      run = e->run;
      level = e->level;
      negative = e->negative;
      r.w <<= e->len;
      r.left -= e->len;
    } else if (e->run & PGST_DCT_SIGN_AFTER) {
      run = e->run & ~PGST_DCT_SIGN_AFTER;
      level = e->level;
      r.w <<= e->len;
      negative = -(int)(r.w >> 63);
      r.w <<= 1;
      r.left -= e->len + 1;
    } else if (e->run == PGST_DCT_EOB) {
      r.w <<= e->len;
      r.left -= e->len;
      break;
    } else if (e->run == PGST_DCT_LONG) {
      e = &pgst_coef_long[r.w >> 48];
      if (!e->len) {
        d->syntax_error = 1;
        break;
      }
      int n = e->len;
      run = e->run;
      level = e->level;
      negative = -((int)(r.w >> (64 - n)) & 1);
      r.w <<= n;
      r.left -= n;
    } else { /* escape: 6 bits of run and the level */
      r.w <<= e->len;
      run = (int)(r.w >> 58);
      r.w <<= 6;
      r.left -= e->len + 6;
      int value;
      if (mpeg2) {
        value = (int)(r.w >> 52);
        r.w <<= 12;
        r.left -= 12;
        if ((value & 2047) == 0) {
          d->syntax_error = 1;
          break;
        }
        if (value >= 2048) value -= 4096;
      } else {
        value = (int)(r.w >> 56);
        r.w <<= 8;
        r.left -= 8;
        if (value == 0 || value == 128) {
          int more = (int)(r.w >> 56);
          r.w <<= 8;
          r.left -= 8;
          value = value ? more - 256 : more;
        } else if (value > 128) {
          value -= 256;
        }
      }
      negative = -(value < 0);
      level = value < 0 ? -value : value;
    }
    if (__builtin_expect(position + run > 63, 0)) {
      d->syntax_error = 1;
      break;
    }
    position += run;
    store_coefficient(block, step, position, level, negative, mpeg2, intra);
    position++;
  }
  *b = r;
  if (position >= 2) *ac = 1;
}

/* The fast reader on one block, from and back to the slice reader. */
static inline __attribute__((always_inline)) void read_coefficients_fast(
    pgst_slice_decoder_t *d, pgst_slice_buffer_t *s, int16_t *block,
    int32_t *ac, int position, const int32_t *step, int mpeg2, int intra,
    int intra_vlc) {
  if (s->bits_left < 32) pgst_slice_fill(s);
  fast_bits_t b = fast_bits_of(s);
  read_coefficients_word(d, s, &b, block, ac, position, step, mpeg2, intra,
                         intra_vlc);
  fast_bits_back(s, &b);
}

/* Either reader, as the slice asks; K picks the set of quantiser steps. */
static inline __attribute__((always_inline)) void coefficients(
    pgst_slice_decoder_t *d, pgst_slice_buffer_t *s, int16_t *block,
    int32_t *ac, int position, const unsigned char *scan, const int32_t *matrix,
    int mpeg2, int intra, int intra_vlc, int k) {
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
  coefficients(d, s, block, &d->block_ac[k], 1, v->scan_zigzag, v->intra_matrix,
               0, 1, 0, 0);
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

/* Every coded block of a non-intra macroblock of an MPEG-2 picture, as
 * pgstvideo_getmpg2interblock reads them one by one: block K when bit
 * BPM - 1 - K of CBP is set. The reader's word stays in registers from one
 * block to the next. Stops at the first syntax error. */
void pgstvideo_getmpg2interblocks(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                  int cbp, int bpm) {
  if (d->plain_vlc) {
    for (int k = 0; k < bpm && !d->syntax_error; k++)
      if (cbp & (1 << (bpm - 1 - k))) pgstvideo_getmpg2interblock(d, v, k);
    return;
  }
  pgst_slice_buffer_t *s = d->slice;
  const unsigned char *scan =
      v->alternate_scan ? v->scan_alternate : v->scan_zigzag;
  const int32_t *luma = NULL, *chroma = NULL;
  if (cbp >> (bpm - 4)) luma = steps_for(d, 1, v->non_intra_matrix, scan);
  if (cbp & ((1 << (bpm - 4)) - 1))
    chroma = steps_for(d, 3,
                       v->chroma_format == 1 ? v->non_intra_matrix
                                             : v->chroma_non_intra_matrix,
                       scan);
  if (s->bits_left < 32) pgst_slice_fill(s);
  fast_bits_t b = fast_bits_of(s);
  for (int k = 0; k < bpm; k++) {
    if (!(cbp & (1 << (bpm - 1 - k)))) continue;
    read_coefficients_word(d, s, &b, d->blocks[k], &d->block_ac[k], 0,
                           k < 4 ? luma : chroma, 1, 0, 0);
    if (d->syntax_error) break;
  }
  fast_bits_back(s, &b);
}

/* Takes N bits (0 to 32) of the fast reader's word B. */
static inline __attribute__((always_inline)) int fast_take(fast_bits_t *b,
                                                           int n) {
  if (!n) return 0;
  int value = (int)(b->w >> (64 - n));
  b->w <<= n;
  b->left -= n;
  return value;
}

/* The intra DC differential of component CC on the fast reader's word B,
 * as intra_dc reads it from the slice reader (the size code and the
 * differential take 21 bits at most). */
static inline __attribute__((always_inline)) int fast_intra_dc(
    pgst_slice_buffer_t *s, fast_bits_t *b, int cc) {
  fast_refill(s, b);
  unsigned code = (unsigned)(b->w >> 59);
  const pgst_vlc_t *e;
  if (cc == 0)
    e = code < 31 ? &pgst_DClumtab0[code]
                  : &pgst_DClumtab1[(unsigned)(b->w >> 55) - 496];
  else
    e = code < 31 ? &pgst_DCchromtab0[code]
                  : &pgst_DCchromtab1[(unsigned)(b->w >> 54) - 992];
  fast_take(b, e->len);
  int size = e->val;
  if (size == 0) return 0;
  int value = fast_take(b, size);
  if ((value & (1 << (size - 1))) == 0) value -= (1 << size) - 1;
  return value;
}

/* Every coded block of an intra macroblock of an MPEG-2 picture, as
 * pgstvideo_getmpg2intrablock reads them one by one: block K when bit
 * BPM - 1 - K of CBP is set, its DC differential and its coefficients
 * read on one word kept in registers. Stops at the first syntax error. */
void pgstvideo_getmpg2intrablocks(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                  int cbp, int bpm) {
  if (d->plain_vlc) {
    for (int k = 0; k < bpm && !d->syntax_error; k++)
      if (cbp & (1 << (bpm - 1 - k))) pgstvideo_getmpg2intrablock(d, v, k);
    return;
  }
  pgst_slice_buffer_t *s = d->slice;
  const unsigned char *scan =
      v->alternate_scan ? v->scan_alternate : v->scan_zigzag;
  const int32_t *luma = NULL, *chroma = NULL;
  if (cbp >> (bpm - 4)) luma = steps_for(d, 0, v->intra_matrix, scan);
  if (cbp & ((1 << (bpm - 4)) - 1))
    chroma = steps_for(
        d, 2, v->chroma_format == 1 ? v->intra_matrix : v->chroma_intra_matrix,
        scan);
  const int dc_scale = 1 << (3 - v->intra_dc_precision);
  const int intra_vlc = v->intra_vlc_format;
  fast_bits_t b = fast_bits_of(s);
  for (int k = 0; k < bpm; k++) {
    if (!(cbp & (1 << (bpm - 1 - k)))) continue;
    int16_t *block = d->blocks[k];
    int cc = k < 4 ? 0 : 1 + (k & 1);
    d->dc_pred[cc] += fast_intra_dc(s, &b, cc);
    block[0] = (int16_t)saturate(d->dc_pred[cc] * dc_scale);
    const int32_t *step = cc ? chroma : luma;
    if (intra_vlc)
      read_coefficients_word(d, s, &b, block, &d->block_ac[k], 1, step, 1, 1,
                             1);
    else
      read_coefficients_word(d, s, &b, block, &d->block_ac[k], 1, step, 1, 1,
                             0);
    if (d->syntax_error) break;
  }
  fast_bits_back(s, &b);
}

int pgstvideo_clearblock(pgst_slice_decoder_t *d, int first, int count) {
  memset(d->blocks[first], 0, sizeof(d->blocks[0]) * (size_t)count);
  memset(&d->block_ac[first], 0, sizeof(d->block_ac[0]) * (size_t)count);
  return 0;
}

/* Inverse transform constants (mpegstream/pgstidct.h). */
#define W1 PGST_IDCT_W1
#define W2 PGST_IDCT_W2
#define W3 PGST_IDCT_W3
#define W5 PGST_IDCT_W5
#define W6 PGST_IDCT_W6
#define W7 PGST_IDCT_W7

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

static void idct_plain(int16_t *block) {
  for (int i = 0; i < 8; i++) idct_row(block + 8 * i);
  for (int i = 0; i < 8; i++) idct_col(block + i);
}

static inline unsigned char clip(int v) {
  return (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

/* Stores (intra) or adds the transformed block at DST, rows STRIDE apart. */
static void put_block(const int16_t *b, unsigned char *dst, int stride,
                      int intra) {
  for (int j = 0; j < 8; j++, b += 8, dst += stride) {
    if (intra) {
      for (int i = 0; i < 8; i++) dst[i] = clip(b[i] + 128);
    } else {
      for (int i = 0; i < 8; i++) dst[i] = clip(dst[i] + b[i]);
    }
  }
}

static void put_flat(int value, unsigned char *dst, int stride, int intra) {
  for (int j = 0; j < 8; j++, dst += stride) {
    if (intra) {
      memset(dst, clip(value + 128), 8);
    } else {
      for (int i = 0; i < 8; i++) dst[i] = clip(dst[i] + value);
    }
  }
}

#ifdef __SSE2__
/* The same transform eight lanes at a time. Each step of the passes above
 * is a sum of products of two inputs by constants before any shift (t + (W1
 * - W7) x4 is W1 x4 + W7 x5, and so on), which pmaddwd forms exactly in 32
 * bits from interleaved 16-bit inputs; the shifts, roundings and the
 * truncation of each pass's results to 16 bits are the plain code's. */

/* (181 v + 128) >> 8 without leaving 32 bits: 181 (v >> 8) plus the
 * rounded share of the low byte, which is what the 64-bit product gives. */
static inline __attribute__((always_inline)) __m128i scale181_sse2(__m128i v) {
  __m128i h = _mm_srai_epi32(v, 8);
  __m128i h181 = _mm_add_epi32(
      _mm_add_epi32(_mm_slli_epi32(h, 7), _mm_slli_epi32(h, 5)),
      _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(h, 4), _mm_slli_epi32(h, 2)),
                    h));
  __m128i l = _mm_and_si128(v, _mm_set1_epi32(255));
  __m128i l181 = _mm_madd_epi16(l, _mm_set1_epi32(181));
  return _mm_add_epi32(
      h181, _mm_srai_epi32(_mm_add_epi32(l181, _mm_set1_epi32(128)), 8));
}

/* The low 16 bits of each 32-bit lane of LO then HI, as the casts keep. */
static inline __attribute__((always_inline)) __m128i narrow(__m128i lo,
                                                            __m128i hi) {
  lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
  hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
  return _mm_packs_epi32(lo, hi);
}

static inline __attribute__((always_inline)) __m128i pair(int a, int b) {
  return _mm_set1_epi32((int)(((uint32_t)(uint16_t)b << 16) | (uint16_t)a));
}

/* One pass over eight lanes: X[k] holds input k of each lane's transform.
 * COLUMN picks the second pass's scaling (DC times 256, the odd products
 * shifted by 3, results by 14) over the first's (times 2048, results by
 * 8). Half H takes lanes 0-3 (0) or 4-7 (1). */
static inline __attribute__((always_inline)) void idct_pass_half(
    const __m128i x[8], __m128i out[8], int column, int hi) {
#define IL(a, b) \
  (hi ? _mm_unpackhi_epi16(x[a], x[b]) : _mm_unpacklo_epi16(x[a], x[b]))
  const int dc = column ? 256 : 2048;
  const __m128i round = _mm_set1_epi32(column ? 8192 : 128);
  __m128i p04 = IL(0, 4), p17 = IL(1, 7), p53 = IL(5, 3), p26 = IL(2, 6);
#undef IL
  __m128i t = _mm_add_epi32(_mm_madd_epi16(p04, pair(dc, dc)), round);
  __m128i x0 = _mm_add_epi32(_mm_madd_epi16(p04, pair(dc, -dc)), round);
  __m128i x4 = _mm_madd_epi16(p17, pair(W1, W7));
  __m128i x5 = _mm_madd_epi16(p17, pair(W7, -W1));
  __m128i x6 = _mm_madd_epi16(p53, pair(W5, W3));
  __m128i x7 = _mm_madd_epi16(p53, pair(W3, -W5));
  __m128i x2 = _mm_madd_epi16(p26, pair(W6, -W2));
  __m128i x3 = _mm_madd_epi16(p26, pair(W2, W6));
  if (column) {
    const __m128i four = _mm_set1_epi32(4);
    x4 = _mm_srai_epi32(_mm_add_epi32(x4, four), 3);
    x5 = _mm_srai_epi32(_mm_add_epi32(x5, four), 3);
    x6 = _mm_srai_epi32(_mm_add_epi32(x6, four), 3);
    x7 = _mm_srai_epi32(_mm_add_epi32(x7, four), 3);
    x2 = _mm_srai_epi32(_mm_add_epi32(x2, four), 3);
    x3 = _mm_srai_epi32(_mm_add_epi32(x3, four), 3);
  }
  __m128i x1 = _mm_add_epi32(x4, x6);
  x4 = _mm_sub_epi32(x4, x6);
  x6 = _mm_add_epi32(x5, x7);
  x5 = _mm_sub_epi32(x5, x7);
  x7 = _mm_add_epi32(t, x3);
  t = _mm_sub_epi32(t, x3);
  x3 = _mm_add_epi32(x0, x2);
  x0 = _mm_sub_epi32(x0, x2);
  x2 = scale181_sse2(_mm_add_epi32(x4, x5));
  x4 = scale181_sse2(_mm_sub_epi32(x4, x5));
  const int sh = column ? 14 : 8;
  out[0] = _mm_srai_epi32(_mm_add_epi32(x7, x1), sh);
  out[1] = _mm_srai_epi32(_mm_add_epi32(x3, x2), sh);
  out[2] = _mm_srai_epi32(_mm_add_epi32(x0, x4), sh);
  out[3] = _mm_srai_epi32(_mm_add_epi32(t, x6), sh);
  out[4] = _mm_srai_epi32(_mm_sub_epi32(t, x6), sh);
  out[5] = _mm_srai_epi32(_mm_sub_epi32(x0, x4), sh);
  out[6] = _mm_srai_epi32(_mm_sub_epi32(x3, x2), sh);
  out[7] = _mm_srai_epi32(_mm_sub_epi32(x7, x1), sh);
}

static inline __attribute__((always_inline)) void idct_pass(__m128i x[8],
                                                            int column) {
  __m128i lo[8], hi[8];
  idct_pass_half(x, lo, column, 0);
  idct_pass_half(x, hi, column, 1);
  for (int k = 0; k < 8; k++) x[k] = narrow(lo[k], hi[k]);
}

/* The transformed block's rows into R. */
static inline __attribute__((always_inline)) void idct_sse2(
    const int16_t *block, __m128i r[8]) {
  for (int k = 0; k < 8; k++)
    r[k] = _mm_loadu_si128((const __m128i *)(block + 8 * k));
  /* lanes are rows for the first pass, columns for the second */
  pgst_idct_transpose8(r);
  idct_pass(r, 0);
  pgst_idct_transpose8(r);
  idct_pass(r, 1);
}

static void idct_conversion_sse2(int16_t *block) {
  __m128i r[8];
  idct_sse2(block, r);
  for (int k = 0; k < 8; k++)
    _mm_storeu_si128((__m128i *)(block + 8 * k), r[k]);
}

/* Saturating 16-bit sums then packus clip exactly as clip() does: a sum
 * beyond 16 bits is beyond 0..255 on the same side. */
static void idct_put_sse2(const int16_t *block, unsigned char *dst, int stride,
                          int intra) {
  __m128i r[8];
  idct_sse2(block, r);
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
  for (int k = 0; k < 8; k++, dst += stride) {
    __m128i base =
        intra ? bias
              : _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)dst), zero);
    __m128i v = _mm_adds_epi16(r[k], base);
    _mm_storel_epi64((__m128i *)dst, _mm_packus_epi16(v, v));
  }
}

static void flat_put_sse2(int value, unsigned char *dst, int stride,
                          int intra) {
  if (intra) {
    put_flat(value, dst, stride, intra);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  /* VALUE may be any int: held to 16 bits it clips the same way */
  int v16 = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
  const __m128i add = _mm_set1_epi16((int16_t)v16);
  for (int k = 0; k < 8; k++, dst += stride) {
    __m128i v = _mm_adds_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)dst), zero), add);
    _mm_storel_epi64((__m128i *)dst, _mm_packus_epi16(v, v));
  }
}
#endif

#if defined(__SSE2__) && defined(__GNUC__) && \
    (defined(__x86_64__) || defined(__i386__))
#define HAVE_AVX2_PATHS 1
#include <immintrin.h>

/* The passes above with all eight lanes in one 256-bit register
 * (mpegstream/pgstidct.h). */
__attribute__((target("avx2"))) static void idct_conversion_avx2(
    int16_t *block) {
  __m128i r[8];
  pgst_idct_avx2(block, r);
  for (int k = 0; k < 8; k++)
    _mm_storeu_si128((__m128i *)(block + 8 * k), r[k]);
}

__attribute__((target("avx2"))) static void idct_put_avx2(const int16_t *block,
                                                          unsigned char *dst,
                                                          int stride,
                                                          int intra) {
  __m128i r[8];
  pgst_idct_avx2(block, r);
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
  for (int k = 0; k < 8; k++, dst += stride) {
    __m128i base =
        intra ? bias
              : _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)dst), zero);
    __m128i v = _mm_adds_epi16(r[k], base);
    _mm_storel_epi64((__m128i *)dst, _mm_packus_epi16(v, v));
  }
}

/* The processor's features are read once, before any library code runs;
 * asking is a load. */
static int has_avx2(void) { return __builtin_cpu_supports("avx2") != 0; }
#endif

void pgstvideo_idct_conversion(int16_t *block) {
#ifdef __SSE2__
  if (!pgst_plain_paths()) {
#ifdef HAVE_AVX2_PATHS
    if (pgst_wide_paths() && has_avx2()) {
      idct_conversion_avx2(block);
      return;
    }
#endif
    idct_conversion_sse2(block);
    return;
  }
#endif
  idct_plain(block);
}

void pgstvideo_idct_put(int16_t *block, unsigned char *dst, int stride,
                        int intra) {
#ifdef __SSE2__
  if (!pgst_plain_paths()) {
#ifdef HAVE_AVX2_PATHS
    if (pgst_wide_paths() && has_avx2()) {
      idct_put_avx2(block, dst, stride, intra);
      return;
    }
#endif
    idct_put_sse2(block, dst, stride, intra);
    return;
  }
#endif
  idct_plain(block);
  put_block(block, dst, stride, intra);
}

void pgstvideo_flat_put(int value, unsigned char *dst, int stride, int intra) {
#ifdef __SSE2__
  if (!pgst_plain_paths()) {
    flat_put_sse2(value, dst, stride, intra);
    return;
  }
#endif
  put_flat(value, dst, stride, intra);
}
