/* Variable-length code tables of MPEG video, as lookup tables indexed by a
 * peek of the next bits. Each table is built once from the code lists in
 * pgstvlc.c, the first time a video decoder is made. */
#ifndef PGST_PGSTVLC_H
#define PGST_PGSTVLC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A value and the length of its code; length 0 marks a code that is not in
 * the table. */
typedef struct {
  int8_t val;
  int8_t len;
} pgst_vlc_t;

/* A DCT coefficient code: run 64 is end of block, run 65 escape. */
typedef struct {
  uint8_t run;
  uint8_t level;
  uint8_t len;
} pgst_dct_t;

#define PGST_DCT_EOB 64
#define PGST_DCT_ESCAPE 65
/* In pgst_coef_table: the code is longer than the peek; pgst_coef_long
 * holds it. */
#define PGST_DCT_LONG 66

/* In pgst_coef_table, added to the run of a code that fills the peek, so
 * that its sign bit lies past it. */
#define PGST_DCT_SIGN_AFTER 128

/* A coefficient code found by one lookup: run (or one of the markers
 * above), level, the bits to take and the sign. For a run and level
 * whose sign bit the peek holds, LEN takes the code and the sign bit after
 * it and NEGATIVE is -1 where that bit is set, else 0; for a marker, and a
 * run and level marked PGST_DCT_SIGN_AFTER, LEN is the code alone. In
 * pgst_coef_long LEN takes the sign bit too, and the sign is read after the
 * code. */
typedef struct {
  uint8_t run;
  uint8_t len;
  uint8_t level;
  int8_t negative;
} pgst_coef_t;

/* Macroblock address increment: by an 11-bit peek >> 6 from 128, by the
 * peek - 24 below. */
extern pgst_vlc_t pgst_MBAtab1[32];
extern pgst_vlc_t pgst_MBAtab2[104];
/* Macroblock types of P pictures: by a 6-bit peek >> 3 from 8, by the peek
 * below. */
extern pgst_vlc_t pgst_PMBtab0[8];
extern pgst_vlc_t pgst_PMBtab1[8];
/* Macroblock types of B pictures: by a 6-bit peek >> 2 from 8, by the peek
 * below. */
extern pgst_vlc_t pgst_BMBtab0[16];
extern pgst_vlc_t pgst_BMBtab1[8];
/* Macroblock types of SNR-scalable pictures: 3-bit peek. */
extern pgst_vlc_t pgst_SNRMBtab[8];
/* Macroblock types of pictures with a spatial scalable extension. I: by a
 * 4-bit peek. P: by an 8-bit peek >> 4 from 32, by the peek below. B: by a
 * 9-bit peek >> 5 from 64, >> 2 from 16, by the peek below. */
extern pgst_vlc_t pgst_spIMBtab[16];
extern pgst_vlc_t pgst_spPMBtab0[16];
extern pgst_vlc_t pgst_spPMBtab1[32];
extern pgst_vlc_t pgst_spBMBtab0[16];
extern pgst_vlc_t pgst_spBMBtab1[16];
extern pgst_vlc_t pgst_spBMBtab2[16];
/* Coded block pattern: by a 9-bit peek >> 4 from 128, >> 1 from 8, and the
 * peek itself below 8. */
extern pgst_vlc_t pgst_CBPtab0[32];
extern pgst_vlc_t pgst_CBPtab1[64];
extern pgst_vlc_t pgst_CBPtab2[8];
/* Motion codes after their leading 0, by a 9-bit peek: >> 6 from 64, >> 3
 * from 24, - 12 from 12. */
extern pgst_vlc_t pgst_MVtab0[8];
extern pgst_vlc_t pgst_MVtab1[8];
extern pgst_vlc_t pgst_MVtab2[12];
/* DC sizes: by a 5-bit peek below 31; else by a 9-bit (luma) or 10-bit
 * (chroma) peek - 496 or - 992. */
extern pgst_vlc_t pgst_DClumtab0[32];
extern pgst_vlc_t pgst_DClumtab1[16];
extern pgst_vlc_t pgst_DCchromtab0[32];
extern pgst_vlc_t pgst_DCchromtab1[32];
/* DCT coefficients, by ranges of a 16-bit peek c: from 16384 (c >> 12) - 4,
 * from 1024 (c >> 8) - 4, from 512 (c >> 6) - 8, then (c >> 4), (c >> 3),
 * (c >> 2), (c >> 1) and c, each - 16. The two intra tables replace the
 * first three for intra_vlc_format. */
extern pgst_dct_t pgst_DCTtabfirst[12];
extern pgst_dct_t pgst_DCTtabnext[12];
extern pgst_dct_t pgst_DCTtab0[60];
extern pgst_dct_t pgst_DCTtab1[8];
extern pgst_dct_t pgst_DCTtab2[16];
extern pgst_dct_t pgst_DCTtab3[16];
extern pgst_dct_t pgst_DCTtab4[16];
extern pgst_dct_t pgst_DCTtab5[16];
extern pgst_dct_t pgst_DCTtab6[16];
extern pgst_dct_t pgst_DCTtab0a[252];
extern pgst_dct_t pgst_DCTtab1a[8];
/* The same codes for a single lookup: [0] the first table, [1] the intra
 * table of intra_vlc_format, [2] the first table for the first code of a
 * non-intra block (1 for run 0 level 1), by a 10-bit peek. Codes beginning
 * 0000 000, the same in all, are marked PGST_DCT_LONG and found in
 * pgst_coef_long by a 16-bit peek (below 512). */
extern pgst_coef_t pgst_coef_table[3][1024];
extern pgst_coef_t pgst_coef_long[512];
/* Single lookups for the fast readers of the macroblock layer: the coded
 * block pattern by a 9-bit peek, the macroblock types of P and B pictures
 * by a 6-bit peek, and the motion codes by an 11-bit peek, their first bit
 * included (sign not included). */
extern pgst_vlc_t pgst_cbp_table[512];
extern pgst_vlc_t pgst_pmb_table[64];
extern pgst_vlc_t pgst_bmb_table[64];
extern pgst_vlc_t pgst_mv_table[2048];
/* Spatial-temporal weight classes and weight codes. */
extern const unsigned char pgst_stwc_class_table[9];
extern const unsigned char pgst_stwc_table[3][4];

/* One code of a code list: its bits as a string of 0 and 1 ("" ends a
 * list), and the values it stands for. */
typedef struct {
  const char *bits;
  int a, b;
} pgst_code_t;

/* The code lists the tables are built from, for checking them. */
extern const pgst_code_t pgst_mba_codes[];
extern const pgst_code_t pgst_pmb_codes[];
extern const pgst_code_t pgst_bmb_codes[];
extern const pgst_code_t pgst_spimb_codes[];
extern const pgst_code_t pgst_sppmb_codes[];
extern const pgst_code_t pgst_spbmb_codes[];
extern const pgst_code_t pgst_cbp_codes[];
extern const pgst_code_t pgst_mv_codes[];
extern const pgst_code_t pgst_dclum_codes[];
extern const pgst_code_t pgst_dcchrom_codes[];
extern const pgst_code_t pgst_dct_codes[];
extern const pgst_code_t pgst_dct_intra_codes[];

/* Builds every table once; safe to call from any thread. */
void pgst_init_vlc_tables(void);

#ifdef __cplusplus
}
#endif

#endif
