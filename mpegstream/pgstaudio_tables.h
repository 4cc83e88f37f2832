/* Tables shared by the MPEG audio layer decoders: the fixed data of the
 * format and the tables computed from it once per process. */
#ifndef PGST_PGSTAUDIO_TABLES_H
#define PGST_PGSTAUDIO_TABLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sampling rates by sampling-frequency index: MPEG-1, MPEG-2, MPEG-2.5. */
extern const int32_t pgst_freqs[9];
/* Bitrates in kbit/s by [lsf][layer - 1][bitrate index]. */
extern const int32_t pgst_tabsel_123[2][3][16];

/* Scale-factor band boundaries in lines, per sampling-frequency index. */
struct pgst_band_info {
  int16_t long_idx[23];
  int16_t short_idx[14];
};
extern const struct pgst_band_info pgst_bandInfo[9];

/* One subband of a layer II allocation table: the allocation's bit width
 * and, per allocation value, the (bits, d) of its quantiser. */
struct pgst_al_entry {
  int16_t bits;
  int16_t d;
};
struct pgst_alloc_table {
  int32_t sblimit;
  /* nbal per subband, then the quantiser of each allocation value 1 .. */
  uint8_t nbal[32];
  struct pgst_al_entry quant[32][16];
};
/* The four MPEG-1 tables and the low-sampling-frequency one. */
extern struct pgst_alloc_table pgst_alloc_tables[5];
const struct pgst_alloc_table *pgst_layer2_table(int lsf, int freq_index,
                                                 int channels,
                                                 int bitrate_index);

/* Requantisation factors of layer II, [quantiser row][scale factor]. */
extern float pgst_muls[27][64];
extern uint8_t pgst_grp_3tab[32][3];
extern uint8_t pgst_grp_5tab[128][3];
extern uint8_t pgst_grp_9tab[1024][3];

/* Factors 1 / (2 cos((2k + 1) pi / 2n)) of the 32-point transform's
 * stages, n = 32, 16, 8, 4, 2 by row. */
extern float pgst_cos_stage[5][16];
/* The synthesis window, 512 coefficients. */
extern const int32_t pgst_intwinbase[257];
extern float pgst_decwin[512];

/* Layer III: |x|^(4/3), the gains 2^(-(i - 46) / 4) (two entries of
 * headroom each side), alias reduction, IMDCT windows and the Huffman
 * decoding tables. */
#define PGST_ISPOW_SIZE 8207
#define PGST_GAINPOW2_SIZE 640
extern float pgst_ispow[PGST_ISPOW_SIZE];
extern float pgst_gainpow2[PGST_GAINPOW2_SIZE];
extern float pgst_aa_cs[8], pgst_aa_ca[8];
/* windows of the block types 0-3: 36 coefficients (12 for the short type) */
extern float pgst_win[4][36];
/* cosines of the 18-point and 6-point IMDCT kernels */
extern float pgst_imdct36[18][18];
/* the same by column: [k][i] */
extern float pgst_imdct36t[18][18];
/* the fast 36-point IMDCT: input scales 2 cos(pi (2k + 1) / 72), halving
 * scales 1 / (2 cos(pi (2k + 1) / 36)) and the 9-point DCT-II by column,
 * [k][n] = cos(pi n (2k + 1) / 18) */
extern float pgst_imdct36_pre[18];
extern float pgst_imdct36_half[9];
extern float pgst_dct9t[9][9];
extern float pgst_imdct12[6][6];
extern float pgst_tan1_1[16], pgst_tan2_1[16];
extern float pgst_pow1_1[2][16], pgst_pow2_1[2][16];

/* A Huffman decoding table: a first level indexed by the next 8 bits whose
 * entries are leaves (bit 31 clear: code length in bits 8-12, symbol in bits
 * 0-7, x * 16 + y or vwxy) or links (bit 31 set: width of the second level
 * in bits 16-20, its offset in bits 0-15 counted in entries after the first
 * level); the second level holds leaves with the whole code length. */
struct pgst_huff {
  const uint32_t *table;
  int32_t linbits;
};
extern struct pgst_huff pgst_ht[32];
extern struct pgst_huff pgst_htc[2];

/* Bits of a frame in memory. The bytes from the end on must hold at least
 * PGST_BITS_PAD zeros so that a read of up to 32 bits never leaves them. */
#define PGST_BITS_PAD 16
struct pgst_bitbuf {
  const uint8_t *data;
  int64_t pos;
};

static inline uint32_t pgst_peek_bits(const struct pgst_bitbuf *b, int n) {
  const uint8_t *p = b->data + (b->pos >> 3);
  uint64_t w = ((uint64_t)p[0] << 56) | ((uint64_t)p[1] << 48) |
               ((uint64_t)p[2] << 40) | ((uint64_t)p[3] << 32) |
               ((uint64_t)p[4] << 24) | ((uint64_t)p[5] << 16) |
               ((uint64_t)p[6] << 8) | (uint64_t)p[7];
  return (uint32_t)((w << (b->pos & 7)) >> (64 - n));
}

static inline uint32_t pgst_get_bits(struct pgst_bitbuf *b, int n) {
  if (n == 0) return 0;
  uint32_t v = pgst_peek_bits(b, n);
  b->pos += n;
  return v;
}

/* Builds the computed tables; later calls return at once. */
void pgst_build_tables(void);
void pgst_build_huffman(void);
/* For tests: whether code set SET (0-14 pair tables in table order without
 * 0, 4 and 14, 15 and 16 the count1 tables) is a prefix code, and the sum of
 * 2^-length over its codes (1 for a complete code). */
int pgst_huffman_kraft_check(int set, double *sum);

#ifdef __cplusplus
}
#endif

#endif
