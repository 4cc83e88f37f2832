/* Slice decoding internals shared by the macroblock loop, the block decoders
 * and motion compensation: the bit reader over a slice buffer and the
 * per-macroblock motion state. */
#ifndef PGST_PGSTSLICE_H
#define PGST_PGSTSLICE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "mpegstream/pgstvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The switch of pgst_set_plain, read inside the library without a call:
 * whether the plain C forms are asked for, and whether 256-bit registers
 * may be used. */
extern int pgst_plain_flag __attribute__((visibility("hidden")));
static inline int pgst_plain_paths(void) {
  return __atomic_load_n(&pgst_plain_flag, __ATOMIC_RELAXED) == 1;
}
static inline int pgst_wide_paths(void) {
  return __atomic_load_n(&pgst_plain_flag, __ATOMIC_RELAXED) == 0;
}

/* Keeps at least 57 bits in the word while bytes are left; past the end of
 * the slice zeros come in. Away from the end eight bytes are loaded at once;
 * the bits of a byte only partly taken are taken again, at the same place,
 * by the next load. */
static inline void pgst_slice_fill(pgst_slice_buffer_t *s) {
  if (s->read_pos >= 0 && s->read_pos + 8 <= s->filled) {
    uint64_t w;
    memcpy(&w, s->bytes + s->read_pos, 8);
    w = __builtin_bswap64(w);
    int take = (64 - s->bits_left) >> 3;
    s->bit_word |= s->bits_left ? w >> s->bits_left : w;
    s->read_pos += take;
    s->bits_left += take * 8;
    return;
  }
  while (s->bits_left <= 56) {
    uint64_t byte = s->read_pos < s->filled ? s->bytes[s->read_pos] : 0;
    s->read_pos++;
    s->bit_word |= byte << (56 - s->bits_left);
    s->bits_left += 8;
  }
}

/* The next N bits (1 to 32) without taking them. */
static inline uint32_t pgst_slice_showbits(pgst_slice_buffer_t *s, int n) {
  if (s->bits_left < n) pgst_slice_fill(s);
  return (uint32_t)(s->bit_word >> (64 - n));
}

static inline void pgst_slice_flushbits(pgst_slice_buffer_t *s, int n) {
  if (s->bits_left < n) pgst_slice_fill(s);
  s->bit_word <<= n;
  s->bits_left -= n;
}

static inline uint32_t pgst_slice_getbits(pgst_slice_buffer_t *s, int n) {
  uint32_t v = pgst_slice_showbits(s, n);
  pgst_slice_flushbits(s, n);
  return v;
}

static inline uint32_t pgst_slice_getbit(pgst_slice_buffer_t *s) {
  return pgst_slice_getbits(s, 1);
}

/* True once every byte of the slice, and the zero run after it, is read. */
static inline int pgst_slice_exhausted(pgst_slice_buffer_t *s) {
  return s->read_pos - s->bits_left / 8 >= s->filled;
}

/* Motion state of the macroblock being decoded, kept across the slice. */
typedef struct {
  int32_t mb_type;
  int32_t motion_type;
  int32_t mv_count;
  int32_t mv_format; /* 1 field, 2 frame */
  int32_t dmv;
  int32_t mvscale;
  int32_t dct_type;
  int32_t stwtype;
  int32_t stwclass;
  int32_t PMV[2][2][2];
  int32_t mvfs[2][2];
  int32_t dmvector[2];
} pgst_mb_state_t;

/* Reads the slice header after the start code; returns the slice vertical
 * position extension. */
int pgstvideo_getslicehdr(pgst_slice_decoder_t *d, pgstvideo_t *v);
/* One chrominance DC differential. */
int pgstvideo_getdcchrom(pgst_slice_buffer_t *s);

/* Block decoders: block K of the current macroblock into decoder->blocks. */
void pgstvideo_getintrablock(pgst_slice_decoder_t *d, pgstvideo_t *v, int k);
void pgstvideo_getinterblock(pgst_slice_decoder_t *d, pgstvideo_t *v, int k);
void pgstvideo_getmpg2intrablock(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                 int k);
void pgstvideo_getmpg2interblock(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                 int k);
/* Every coded block of a non-intra MPEG-2 macroblock: block K where bit
 * BPM - 1 - K of CBP is set. */
void pgstvideo_getmpg2interblocks(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                  int cbp, int bpm);
/* The same for an intra MPEG-2 macroblock. */
void pgstvideo_getmpg2intrablocks(pgst_slice_decoder_t *d, pgstvideo_t *v,
                                  int cbp, int bpm);

/* Motion vectors of direction S of the current macroblock. */
void pgstvideo_motion_vectors(pgst_slice_decoder_t *d, pgstvideo_t *v,
                              pgst_mb_state_t *m, int s, int h_r_size,
                              int v_r_size);
/* MPEG-1: one vector of direction S. */
void pgstvideo_motion_vector(pgst_slice_decoder_t *d, pgstvideo_t *v,
                             int32_t *pmv, int32_t *dmvector, int h_r_size,
                             int v_r_size, int dmv, int mvscale, int full_pel);
int pgstvideo_calc_mv(int pred, int r_size, int motion_code, int motion_r,
                      int full_pel);
void pgstvideo_calc_dmv(pgstvideo_t *v, int32_t dmv_out[2][2],
                        const int32_t *dmvector, int mvx, int mvy);
/* Forms the prediction of the macroblock whose top-left pixel is (BX, BY). */
void pgstvideo_reconstruct(pgstvideo_t *v, int bx, int by,
                           const pgst_mb_state_t *m);

#ifdef __cplusplus
}
#endif

#endif
