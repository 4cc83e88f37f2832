/* Variable-length code writers: macroblock headers, vector magnitudes, DC
 * sizes and the transform coefficient codes with their three escapes.
 * Codes are right-aligned, sign bits appended by the writers. */
#include <stdio.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "movcore/mpeg4enc/mpeg4enc.h"

typedef struct {
  unsigned short code;
  unsigned char len;
} vlc_t;

#define VRFCHECK(ok)                                                       \
  do {                                                                     \
    if (!(ok))                                                             \
      printf("VRFCHECK failed in file %s, line %i\n", "putvlc", __LINE__); \
  } while (0)

/* Coefficient codes in (last, run, level) order; each (last, run) row
 * holds the levels 1 to its largest coded level. */
static const vlc_t intra_codes[102] = {
    /* last 0, run 0 */
    {0x2, 2},
    {0x6, 3},
    {0xf, 4},
    {0xd, 5},
    {0xc, 5},
    {0x15, 6},
    {0x13, 6},
    {0x12, 6},
    {0x17, 7},
    {0x1f, 8},
    {0x1e, 8},
    {0x1d, 8},
    {0x25, 9},
    {0x24, 9},
    {0x23, 9},
    {0x21, 9},
    {0x21, 10},
    {0x20, 10},
    {0xf, 10},
    {0xe, 10},
    {0x7, 11},
    {0x6, 11},
    {0x20, 11},
    {0x21, 11},
    {0x50, 12},
    {0x51, 12},
    {0x52, 12},
    /* last 0, run 1 */
    {0xe, 4},
    {0x14, 6},
    {0x16, 7},
    {0x1c, 8},
    {0x20, 9},
    {0x1f, 9},
    {0xd, 10},
    {0x22, 11},
    {0x53, 12},
    {0x55, 12},
    /* last 0, run 2 */
    {0xb, 5},
    {0x15, 7},
    {0x1e, 9},
    {0xc, 10},
    {0x56, 12},
    /* last 0, run 3 */
    {0x11, 6},
    {0x1b, 8},
    {0x1d, 9},
    {0xb, 10},
    /* last 0, run 4 */
    {0x10, 6},
    {0x22, 9},
    {0xa, 10},
    /* last 0, run 5 */
    {0xd, 6},
    {0x1c, 9},
    {0x8, 10},
    /* last 0, run 6 */
    {0x12, 7},
    {0x1b, 9},
    {0x54, 12},
    /* last 0, run 7 */
    {0x14, 7},
    {0x1a, 9},
    {0x57, 12},
    /* last 0, run 8 */
    {0x19, 8},
    {0x9, 10},
    /* last 0, run 9 */
    {0x18, 8},
    {0x23, 11},
    /* last 0, run 10 */
    {0x17, 8},
    /* last 0, run 11 */
    {0x19, 9},
    /* last 0, run 12 */
    {0x18, 9},
    /* last 0, run 13 */
    {0x7, 10},
    /* last 0, run 14 */
    {0x58, 12},
    /* last 1, run 0 */
    {0x7, 4},
    {0xc, 6},
    {0x16, 8},
    {0x17, 9},
    {0x6, 10},
    {0x5, 11},
    {0x4, 11},
    {0x59, 12},
    /* last 1, run 1 */
    {0xf, 6},
    {0x16, 9},
    {0x5, 10},
    /* last 1, run 2 */
    {0xe, 6},
    {0x4, 10},
    /* last 1, run 3 */
    {0x11, 7},
    {0x24, 11},
    /* last 1, run 4 */
    {0x10, 7},
    {0x25, 11},
    /* last 1, run 5 */
    {0x13, 7},
    {0x5a, 12},
    /* last 1, run 6 */
    {0x15, 8},
    {0x5b, 12},
    /* last 1, run 7 */
    {0x14, 8},
    /* last 1, run 8 */
    {0x13, 8},
    /* last 1, run 9 */
    {0x1a, 8},
    /* last 1, run 10 */
    {0x15, 9},
    /* last 1, run 11 */
    {0x14, 9},
    /* last 1, run 12 */
    {0x13, 9},
    /* last 1, run 13 */
    {0x12, 9},
    /* last 1, run 14 */
    {0x11, 9},
    /* last 1, run 15 */
    {0x26, 11},
    /* last 1, run 16 */
    {0x27, 11},
    /* last 1, run 17 */
    {0x5c, 12},
    /* last 1, run 18 */
    {0x5d, 12},
    /* last 1, run 19 */
    {0x5e, 12},
    /* last 1, run 20 */
    {0x5f, 12},
};
static const unsigned char intra_start0[15] = {0,  27, 37, 42, 46, 49, 52, 55,
                                               58, 60, 62, 63, 64, 65, 66};
static const unsigned char intra_lmax0[15] = {27, 10, 5, 4, 3, 3, 3, 3,
                                              2,  2,  1, 1, 1, 1, 1};
static const unsigned char intra_start1[21] = {67, 75, 78, 80, 82, 84,  86,
                                               88, 89, 90, 91, 92, 93,  94,
                                               95, 96, 97, 98, 99, 100, 101};
static const unsigned char intra_lmax1[21] = {8, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1,
                                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static const vlc_t inter_codes[102] = {
    /* last 0, run 0 */
    {0x2, 2},
    {0xf, 4},
    {0x15, 6},
    {0x17, 7},
    {0x1f, 8},
    {0x25, 9},
    {0x24, 9},
    {0x21, 10},
    {0x20, 10},
    {0x7, 11},
    {0x6, 11},
    {0x20, 11},
    /* last 0, run 1 */
    {0x6, 3},
    {0x14, 6},
    {0x1e, 8},
    {0xf, 10},
    {0x21, 11},
    {0x50, 12},
    /* last 0, run 2 */
    {0xe, 4},
    {0x1d, 8},
    {0xe, 10},
    {0x51, 12},
    /* last 0, run 3 */
    {0xd, 5},
    {0x23, 9},
    {0xd, 10},
    /* last 0, run 4 */
    {0xc, 5},
    {0x22, 9},
    {0x52, 12},
    /* last 0, run 5 */
    {0xb, 5},
    {0xc, 10},
    {0x53, 12},
    /* last 0, run 6 */
    {0x13, 6},
    {0xb, 10},
    {0x54, 12},
    /* last 0, run 7 */
    {0x12, 6},
    {0xa, 10},
    /* last 0, run 8 */
    {0x11, 6},
    {0x9, 10},
    /* last 0, run 9 */
    {0x10, 6},
    {0x8, 10},
    /* last 0, run 10 */
    {0x16, 7},
    {0x55, 12},
    /* last 0, run 11 */
    {0x15, 7},
    /* last 0, run 12 */
    {0x14, 7},
    /* last 0, run 13 */
    {0x1c, 8},
    /* last 0, run 14 */
    {0x1b, 8},
    /* last 0, run 15 */
    {0x21, 9},
    /* last 0, run 16 */
    {0x20, 9},
    /* last 0, run 17 */
    {0x1f, 9},
    /* last 0, run 18 */
    {0x1e, 9},
    /* last 0, run 19 */
    {0x1d, 9},
    /* last 0, run 20 */
    {0x1c, 9},
    /* last 0, run 21 */
    {0x1b, 9},
    /* last 0, run 22 */
    {0x1a, 9},
    /* last 0, run 23 */
    {0x22, 11},
    /* last 0, run 24 */
    {0x23, 11},
    /* last 0, run 25 */
    {0x56, 12},
    /* last 0, run 26 */
    {0x57, 12},
    /* last 1, run 0 */
    {0x7, 4},
    {0x19, 9},
    {0x5, 11},
    /* last 1, run 1 */
    {0xf, 6},
    {0x4, 11},
    /* last 1, run 2 */
    {0xe, 6},
    /* last 1, run 3 */
    {0xd, 6},
    /* last 1, run 4 */
    {0xc, 6},
    /* last 1, run 5 */
    {0x13, 7},
    /* last 1, run 6 */
    {0x12, 7},
    /* last 1, run 7 */
    {0x11, 7},
    /* last 1, run 8 */
    {0x10, 7},
    /* last 1, run 9 */
    {0x1a, 8},
    /* last 1, run 10 */
    {0x19, 8},
    /* last 1, run 11 */
    {0x18, 8},
    /* last 1, run 12 */
    {0x17, 8},
    /* last 1, run 13 */
    {0x16, 8},
    /* last 1, run 14 */
    {0x15, 8},
    /* last 1, run 15 */
    {0x14, 8},
    /* last 1, run 16 */
    {0x13, 8},
    /* last 1, run 17 */
    {0x18, 9},
    /* last 1, run 18 */
    {0x17, 9},
    /* last 1, run 19 */
    {0x16, 9},
    /* last 1, run 20 */
    {0x15, 9},
    /* last 1, run 21 */
    {0x14, 9},
    /* last 1, run 22 */
    {0x13, 9},
    /* last 1, run 23 */
    {0x12, 9},
    /* last 1, run 24 */
    {0x11, 9},
    /* last 1, run 25 */
    {0x7, 10},
    /* last 1, run 26 */
    {0x6, 10},
    /* last 1, run 27 */
    {0x5, 10},
    /* last 1, run 28 */
    {0x4, 10},
    /* last 1, run 29 */
    {0x24, 11},
    /* last 1, run 30 */
    {0x25, 11},
    /* last 1, run 31 */
    {0x26, 11},
    /* last 1, run 32 */
    {0x27, 11},
    /* last 1, run 33 */
    {0x58, 12},
    /* last 1, run 34 */
    {0x59, 12},
    /* last 1, run 35 */
    {0x5a, 12},
    /* last 1, run 36 */
    {0x5b, 12},
    /* last 1, run 37 */
    {0x5c, 12},
    /* last 1, run 38 */
    {0x5d, 12},
    /* last 1, run 39 */
    {0x5e, 12},
    /* last 1, run 40 */
    {0x5f, 12},
};
static const unsigned char inter_start0[27] = {
    0,  12, 18, 22, 25, 28, 31, 34, 36, 38, 40, 42, 43, 44,
    45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
static const unsigned char inter_lmax0[27] = {12, 6, 4, 3, 3, 3, 3, 2, 2,
                                              2,  2, 1, 1, 1, 1, 1, 1, 1,
                                              1,  1, 1, 1, 1, 1, 1, 1, 1};
static const unsigned char inter_start1[41] = {
    58, 61, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,  73, 74,
    75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86,  87, 88,
    89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101};
static const unsigned char inter_lmax1[41] = {
    3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

/* The largest run with a code, by last and level (index level - 1). */
static const unsigned char intra_rmax0[10] = {14, 9, 7, 3, 2, 1, 1, 1, 1, 1};
static const unsigned char intra_rmax1[3] = {20, 6, 1};
static const unsigned char inter_rmax0[6] = {26, 10, 6, 2, 1, 1};
static const unsigned char inter_rmax1[2] = {40, 1};

typedef struct {
  const vlc_t *codes;
  const unsigned char *start[2], *lmax[2], *rmax[2];
  int runs[2], levels[2];
  int limit[2]; /* largest level a plain code may carry */
} tcoef_table_t;

static const tcoef_table_t intra_table = {intra_codes,
                                          {intra_start0, intra_start1},
                                          {intra_lmax0, intra_lmax1},
                                          {intra_rmax0, intra_rmax1},
                                          {15, 21},
                                          {10, 3},
                                          {27, 8}};
static const tcoef_table_t inter_table = {inter_codes,
                                          {inter_start0, inter_start1},
                                          {inter_lmax0, inter_lmax1},
                                          {inter_rmax0, inter_rmax1},
                                          {27, 41},
                                          {6, 2},
                                          {12, 3}};

static int lmax(const tcoef_table_t *t, int last, int run) {
  return run >= 0 && run < t->runs[last] ? t->lmax[last][run] : 0;
}

static int rmax(const tcoef_table_t *t, int last, int level) {
  return level >= 1 && level <= t->levels[last] ? t->rmax[last][level - 1] : 0;
}

/* The code of (run, level) in CODES, laid out by one value of last as
 * START, LMAX and RUNS give; NULL when there is none. */
static inline const vlc_t *tcoef_of(const vlc_t *codes,
                                    const unsigned char *start,
                                    const unsigned char *lmax, int runs,
                                    int run, int level) {
  const vlc_t *v;
  if (run < 0 || run >= runs || level < 1 || level > lmax[run]) return NULL;
  v = &codes[start[run] + level - 1];
  return v->len ? v : NULL;
}

/* The code of (last, run, level), NULL when there is none. */
static const vlc_t *tcoef(const tcoef_table_t *t, int last, int run,
                          int level) {
  return tcoef_of(t->codes, t->start[last], t->lmax[last], t->runs[last], run,
                  level);
}

static int put(Bitstream *bs, const vlc_t *v) {
  Bitstream_PutBitsInline(bs, v->len, v->code);
  return v->len;
}

/* ----- macroblock headers ----- */

static const vlc_t cbpy_codes[16] = {{0x3, 4}, {0x5, 5}, {0x4, 5}, {0x9, 4},
                                     {0x3, 5}, {0x7, 4}, {0x2, 6}, {0xb, 4},
                                     {0x2, 5}, {0x3, 6}, {0x5, 4}, {0xa, 4},
                                     {0x4, 4}, {0x8, 4}, {0x6, 4}, {0x3, 2}};

int PutCBPY(Bitstream *bs, int cbpy, int intra) {
  return put(bs, &cbpy_codes[(intra ? cbpy : 15 - cbpy) & 15]);
}

/* I-VOPs: by CBPC for the intra type and for intra with DQUANT. */
static const vlc_t mcbpc_intra_codes[2][4] = {
    {{0x1, 1}, {0x1, 3}, {0x2, 3}, {0x3, 3}},
    {{0x1, 4}, {0x1, 6}, {0x2, 6}, {0x3, 6}}};

int PutMCBPC_Intra(Bitstream *bs, int cbpc, int type) {
  VRFCHECK(type == 3 || type == 4);
  return put(bs, &mcbpc_intra_codes[type == 4][cbpc & 3]);
}

/* P-VOPs: by type (inter, inter with DQUANT, four vectors, intra, intra
 * with DQUANT) and CBPC. */
static const vlc_t mcbpc_inter_codes[5][4] = {
    {{0x1, 1}, {0x3, 4}, {0x2, 4}, {0x5, 6}},
    {{0x3, 3}, {0x7, 7}, {0x6, 7}, {0x5, 9}},
    {{0x2, 3}, {0x5, 7}, {0x4, 7}, {0x5, 8}},
    {{0x3, 5}, {0x4, 8}, {0x3, 8}, {0x3, 7}},
    {{0x4, 6}, {0x4, 9}, {0x3, 9}, {0x2, 9}}};

int PutMCBPC_Inter(Bitstream *bs, int cbpc, int type) {
  VRFCHECK(type >= 0 && type <= 4);
  if (type < 0 || type > 4) return 0;
  return put(bs, &mcbpc_inter_codes[type][cbpc & 3]);
}

int PutInterHeader(Bitstream *bs, int cbpc, int type, int cbpy) {
  const vlc_t *m, *c;
  int bits;
  VRFCHECK(type >= 0 && type <= 4);
  if (type < 0 || type > 4) return 0;
  m = &mcbpc_inter_codes[type][cbpc & 3];
  c = &cbpy_codes[(15 - cbpy) & 15];
  /* The coded flag's 0, then both codes: at most 16 bits. */
  bits = 1 + m->len + c->len;
  Bitstream_PutBitsInline(bs, bits, (uint32_t)m->code << c->len | c->code);
  return bits;
}

int InterHeaderWord(int cbpc, int type, int cbpy, uint32_t *word) {
  const vlc_t *m, *c;
  VRFCHECK(type >= 0 && type <= 4);
  *word = 0;
  if (type < 0 || type > 4) return 0;
  m = &mcbpc_inter_codes[type][cbpc & 3];
  c = &cbpy_codes[(15 - cbpy) & 15];
  /* The flag's 0 is the word's leading bit. */
  *word = (uint32_t)m->code << c->len | c->code;
  return 1 + m->len + c->len;
}

/* ----- intra DC sizes 0 to 12 ----- */

static const vlc_t dc_lum_codes[13] = {
    {0x3, 3}, {0x3, 2}, {0x2, 2}, {0x2, 3}, {0x1, 3},  {0x1, 4}, {0x1, 5},
    {0x1, 6}, {0x1, 7}, {0x1, 8}, {0x1, 9}, {0x1, 10}, {0x1, 11}};
static const vlc_t dc_chrom_codes[13] = {
    {0x3, 2}, {0x2, 2}, {0x1, 2}, {0x1, 3},  {0x1, 4},  {0x1, 5}, {0x1, 6},
    {0x1, 7}, {0x1, 8}, {0x1, 9}, {0x1, 10}, {0x1, 11}, {0x1, 12}};

int PutDCsize_lum(Bitstream *bs, int size) {
  VRFCHECK(size >= 0 && size <= 12);
  return size >= 0 && size <= 12 ? put(bs, &dc_lum_codes[size]) : 0;
}

int PutDCsize_chrom(Bitstream *bs, int size) {
  VRFCHECK(size >= 0 && size <= 12);
  return size >= 0 && size <= 12 ? put(bs, &dc_chrom_codes[size]) : 0;
}

/* ----- coefficients ----- */

static int check(int run, int level, int last) {
  VRFCHECK(last == 0 || last == 1);
  VRFCHECK(run >= 0 && run <= 63);
  VRFCHECK(level >= 1 && level <= 127);
  return (last == 0 || last == 1) && run >= 0 && run <= 63;
}

static int put_plain(Bitstream *bs, const tcoef_table_t *t, int run, int level,
                     int last) {
  const vlc_t *v;
  if (!check(run, level, last) || !(v = tcoef(t, last, run, level))) return 0;
  return put(bs, v);
}

static int put_escaped(Bitstream *bs, const tcoef_table_t *t, int run,
                       int level, int last, uint32_t mode, int mode_bits) {
  const vlc_t *v;
  if (!check(run, level, last) || !(v = tcoef(t, last, run, level))) return 0;
  Bitstream_PutBits(bs, 7, 0x3);
  Bitstream_PutBits(bs, mode_bits, mode);
  return 7 + mode_bits + put(bs, v);
}

int PutCoeff_Intra(Bitstream *bs, int run, int level, int last) {
  return put_plain(bs, &intra_table, run, level, last);
}
int PutCoeff_Inter(Bitstream *bs, int run, int level, int last) {
  return put_plain(bs, &inter_table, run, level, last);
}
int PutLevelCoeff_Intra(Bitstream *bs, int run, int level, int last) {
  return put_escaped(bs, &intra_table, run, level, last, 0, 1);
}
int PutLevelCoeff_Inter(Bitstream *bs, int run, int level, int last) {
  return put_escaped(bs, &inter_table, run, level, last, 0, 1);
}
int PutRunCoeff_Intra(Bitstream *bs, int run, int level, int last) {
  return put_escaped(bs, &intra_table, run, level, last, 2, 2);
}
int PutRunCoeff_Inter(Bitstream *bs, int run, int level, int last) {
  return put_escaped(bs, &inter_table, run, level, last, 2, 2);
}

/* One (run, level) pair: the plain code, the level escape, the run escape
 * or the fixed-length escape, whichever comes first. */
static int code_pair(Bitstream *bs, const tcoef_table_t *t, int run, int value,
                     int last) {
  int level = value < 0 ? -value : value, sign = value < 0,
      limit = t->limit[last];
  int bits = 0;
  const vlc_t *v =
      run <= 63 && level <= limit ? tcoef(t, last, run, level) : NULL;
  if (v) {
    /* The code and its sign bit in one write. */
    Bitstream_PutBitsInline(bs, v->len + 1,
                            (uint32_t)v->code << 1 | (uint32_t)sign);
    return v->len + 1;
  } else if (run <= 63 && level - lmax(t, last, run) <= limit &&
             tcoef(t, last, run, level - lmax(t, last, run))) {
    bits = put_escaped(bs, t, run, level - lmax(t, last, run), last, 0, 1);
  } else if (level <= limit && run - (rmax(t, last, level) + 1) <= 63 &&
             tcoef(t, last, run - (rmax(t, last, level) + 1), level)) {
    bits =
        put_escaped(bs, t, run - (rmax(t, last, level) + 1), level, last, 2, 2);
  } else {
    Bitstream_PutBits(bs, 7, 0x3);
    Bitstream_PutBits(bs, 2, 3);
    Bitstream_PutBits(bs, 1, (uint32_t)last);
    Bitstream_PutBits(bs, 6, (uint32_t)run);
    Bitstream_PutBits(bs, 1, 1);
    Bitstream_PutBits(bs, 12, (uint32_t)value & 0xfff);
    Bitstream_PutBits(bs, 1, 1);
    return 30;
  }
  Bitstream_PutBitsInline(bs, 1, (uint32_t)sign);
  return bits + 1;
}

/* What code_pair writes for a pair that has no plain code, as one word:
 * its length (at most 30), the bits in *WORD. The same choice of escape,
 * its fields and the code's sign bit joined, so that the fast loops take
 * it like a plain code. */
static int escaped_word(const tcoef_table_t *t, int run, int value, int last,
                        uint32_t *word) {
  int level = value < 0 ? -value : value, limit = t->limit[last];
  uint32_t sign = value < 0;
  const vlc_t *v;
  if (run <= 63) {
    int shorter = level - lmax(t, last, run);
    if (shorter <= limit && (v = tcoef(t, last, run, shorter)) != NULL) {
      /* 0x3 in 7 bits, the level escape's 0, the code and the sign. */
      *word = 0x3u << (v->len + 2) | (uint32_t)v->code << 1 | sign;
      return 9 + v->len;
    }
  }
  if (level <= limit) {
    int shorter = run - (rmax(t, last, level) + 1);
    if (shorter <= 63 && (v = tcoef(t, last, shorter, level)) != NULL) {
      /* 0x3 in 7 bits, the run escape's 10, the code and the sign. */
      *word = 0x3u << (v->len + 3) | 0x2u << (v->len + 1) |
              (uint32_t)v->code << 1 | sign;
      return 10 + v->len;
    }
  }
  /* 0x3 in 7 bits, 11, last, the run in 6 bits, a marker, the value in 12
   * bits and a marker. */
  *word = 0x3u << 23 | 0x3u << 21 | (uint32_t)(last & 1) << 20 |
          (uint32_t)(run & 63) << 14 | 1u << 13 |
          ((uint32_t)value & 0xfff) << 1 | 1u;
  return 30;
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

/* The zero flags of thirty-two levels at L, one byte each in their order:
 * the packings saturate, so only zeros stay zero, and they leave the
 * levels' groups of four out of order within the lanes, which one exchange
 * of 32-bit groups puts right. */
__attribute__((target("avx2"))) static inline __m256i zero_flags_avx2(
    const int *l32) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i *l = (const __m256i *)l32;
  __m256i a =
      _mm256_packs_epi32(_mm256_loadu_si256(l), _mm256_loadu_si256(l + 1));
  __m256i b =
      _mm256_packs_epi32(_mm256_loadu_si256(l + 2), _mm256_loadu_si256(l + 3));
  __m256i c = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(a, b), order);
  return _mm256_cmpeq_epi8(c, _mm256_setzero_si256());
}

/* nonzero_mask thirty-two levels a step. */
__attribute__((target("avx2"))) static uint64_t nonzero_mask_avx2(
    const int *levels) {
  uint64_t mask = 0;
  int i;
  for (i = 0; i < 64; i += 32) {
    unsigned zeros =
        (unsigned)_mm256_movemask_epi8(zero_flags_avx2(levels + i));
    mask |= (uint64_t)~zeros << i;
  }
  return mask;
}

/* One bit per non-zero level in scan order, bit I for LEVELS[SCAN[I]],
 * without a loop over the levels: the 64 levels' zero flags, as bytes in
 * four 16-byte groups, are gathered by the scan's byte shuffles, each
 * position's group chosen by bits 4 and 5 of its raster index. */
__attribute__((target("avx2"))) static uint64_t scan_mask_avx2(
    const int *levels, const unsigned char *scan) {
  __m256i flags[2], group[4];
  uint64_t zeros = 0;
  int i;
  for (i = 0; i < 2; i++) flags[i] = zero_flags_avx2(levels + 32 * i);
  group[0] = _mm256_permute2x128_si256(flags[0], flags[0], 0x00);
  group[1] = _mm256_permute2x128_si256(flags[0], flags[0], 0x11);
  group[2] = _mm256_permute2x128_si256(flags[1], flags[1], 0x00);
  group[3] = _mm256_permute2x128_si256(flags[1], flags[1], 0x11);
  for (i = 0; i < 2; i++) {
    const __m256i at = _mm256_loadu_si256((const __m256i *)(scan + 32 * i));
    /* Bits 4 and 5 of each index moved to the top of its byte. */
    const __m256i odd = _mm256_slli_epi16(at, 3),
                  high = _mm256_slli_epi16(at, 2);
    __m256i low = _mm256_blendv_epi8(_mm256_shuffle_epi8(group[0], at),
                                     _mm256_shuffle_epi8(group[1], at), odd);
    __m256i top = _mm256_blendv_epi8(_mm256_shuffle_epi8(group[2], at),
                                     _mm256_shuffle_epi8(group[3], at), odd);
    zeros |= (uint64_t)(unsigned)_mm256_movemask_epi8(
                 _mm256_blendv_epi8(low, top, high))
             << (32 * i);
  }
  return ~zeros;
}
#define HAVE_NONZERO_MASK_AVX2 1
#endif

/* One bit per non-zero entry of the 64 LEVELS, entry I in bit I. */
static uint64_t nonzero_mask(const int *levels) {
  uint64_t mask = 0;
  int i;
#if defined(HAVE_NONZERO_MASK_AVX2)
  if (__builtin_cpu_supports("avx2")) return nonzero_mask_avx2(levels);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (i = 0; i < 64; i += 16) {
    __m128i a =
        _mm_packs_epi32(_mm_loadu_si128((const __m128i *)(levels + i)),
                        _mm_loadu_si128((const __m128i *)(levels + i + 4)));
    __m128i b =
        _mm_packs_epi32(_mm_loadu_si128((const __m128i *)(levels + i + 8)),
                        _mm_loadu_si128((const __m128i *)(levels + i + 12)));
    /* Packing saturates, so only zeros stay zero. */
    unsigned zeros = (unsigned)_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)));
    mask |= (uint64_t)(~zeros & 0xffffu) << i;
  }
#else
  for (i = 0; i < 64; i++)
    if (levels[i]) mask |= (uint64_t)1 << i;
#endif
  return mask;
}

/* The room code_marked_room needs: a block's 64 pairs of at most 30 bits
 * each, and the 8 bytes of its last store. */
#define MARKED_ROOM (64 * 30 / 8 + 8)

/* The plain codes of the fast loops, by last, looked up in one step from
 * a pair's level and run: entry LEVEL * 64 + RUN holds the code shifted
 * up by 4 and its length in the low 4 bits (the longest code has 12), 0
 * where the pair has no code. A run is at most 63, so only the level is
 * checked against the table's limit. Filled from tcoef when the library
 * loads. */
typedef struct {
  uint16_t last0[28 * 64], last1[9 * 64];
} direct_codes_t;

static direct_codes_t intra_direct, inter_direct;

static void fill_direct(const tcoef_table_t *t, uint16_t *direct, int last) {
  int level, run;
  for (level = 1; level <= t->limit[last]; level++)
    for (run = 0; run < 64; run++) {
      const vlc_t *v = tcoef(t, last, run, level);
      direct[level * 64 + run] = v ? (uint16_t)(v->code << 4 | v->len) : 0;
    }
}

__attribute__((constructor)) static void fill_direct_codes(void) {
  fill_direct(&intra_table, intra_direct.last0, 0);
  fill_direct(&intra_table, intra_direct.last1, 1);
  fill_direct(&inter_table, inter_direct.last0, 0);
  fill_direct(&inter_table, inter_direct.last1, 1);
}

/* The walk through a block's marked levels that both coefficient loops
 * share: the levels still to code (MASK), the scan position of the last
 * one taken (PREVIOUS), and the direct tables with their limits, held for
 * the whole loop. */
typedef struct {
  const uint16_t *last0, *last1;
  int limit0, limit1;
  uint64_t mask;
  int previous;
  const int *levels;
  const unsigned char *scan;
} pair_walk_t;

static inline __attribute__((always_inline)) pair_walk_t pair_walk(
    const tcoef_table_t *t, int first, uint64_t mask, const int *levels,
    const unsigned char *scan) {
  const direct_codes_t *d = t == &intra_table ? &intra_direct : &inter_direct;
  pair_walk_t w = {d->last0, d->last1,  t->limit[0], t->limit[1],
                   mask,     first - 1, levels,      scan};
  return w;
}

/* Takes the next pair: its RUN, VALUE and whether it is the block's LAST;
 * returns its plain code as the direct tables hold it, or 0 when it must
 * be escaped. */
static inline __attribute__((always_inline)) unsigned next_pair(pair_walk_t *w,
                                                                int *run,
                                                                int *value,
                                                                int *last) {
  int at = __builtin_ctzll(w->mask), level;
  *run = at - w->previous - 1;
  *value = w->levels[w->scan ? w->scan[at] : at];
  w->mask &= w->mask - 1;
  w->previous = at;
  *last = w->mask == 0;
  level = *value < 0 ? -*value : *value;
  if (!*last) return level <= w->limit0 ? w->last0[level * 64 + *run] : 0;
  return level <= w->limit1 ? w->last1[level * 64 + *run] : 0;
}

/* code_marked's fast loop for a bitstream with MARKED_ROOM bytes of room
 * left: the stream's last byte and position are held in registers, and
 * each code goes out as it comes, plain or escaped (escaped_word's), its
 * bits joined to the pending ones and the eight bytes from the top stored
 * whatever their number, so that no branch waits on a code's length. The
 * bytes past the whole ones are written again by the next code, as
 * Bitstream_PutBitsInline does it. */
static int code_marked_room(Bitstream *bs, const tcoef_table_t *t, int first,
                            uint64_t mask, const int *levels,
                            const unsigned char *scan) {
  pair_walk_t w = pair_walk(t, first, mask, levels, scan);
  unsigned char *out = bs->out + bs->bytes;
  /* The pending bits at the bottom of ACC, USED of them. */
  int used = 8 - bs->free_bits, bits = 0;
  uint64_t acc = bs->pending >> bs->free_bits;
  while (w.mask) {
    int run, value, last, n;
    unsigned v = next_pair(&w, &run, &value, &last);
    uint64_t top, code;
    if (v) {
      n = (v & 15) + 1;
      code = (uint64_t)(v >> 4) << 1 | (uint64_t)(value < 0);
    } else {
      uint32_t word;
      n = escaped_word(t, run, value, last, &word);
      code = word;
    }
    /* At most 7 pending bits and 30 new ones. */
    acc = acc << n | code;
    used += n;
    top = __builtin_bswap64(acc << (64 - used));
    memcpy(out, &top, 8);
    out += used >> 3;
    used &= 7;
    bits += n;
  }
  bs->bytes = out - bs->out;
  bs->pending = (unsigned int)(acc << (8 - used)) & 0xff;
  bs->free_bits = 8 - used;
  return bits;
}

/* The pairs of the levels whose scan positions MASK marks, the level at
 * scan position I being LEVELS[SCAN[I]] (LEVELS[I] without SCAN): each
 * one's run is the gap since the one before, or since FIRST. The codes,
 * plain ones with their sign bits and escaped ones as escaped_word gives
 * them, gather in one word of up to 32 bits, which goes out when the next
 * would not fit and at the end: the same bits in fewer writes. The plain
 * paths write each pair by itself through code_pair. */
static int code_marked(Bitstream *bs, const tcoef_table_t *t, int first,
                       uint64_t mask, const int *levels,
                       const unsigned char *scan) {
  int bits = 0, previous = first - 1, held = 0;
  uint32_t word = 0;
  pair_walk_t w;
  mask &= first >= 64 ? 0 : ~(uint64_t)0 << first;
  if (mpeg4enc_plain()) {
    while (mask) {
      int at = __builtin_ctzll(mask);
      mask &= mask - 1;
      bits += code_pair(bs, t, at - previous - 1, levels[scan ? scan[at] : at],
                        mask == 0);
      previous = at;
    }
    return bits;
  }
  if (bs->capacity - bs->bytes >= MARKED_ROOM)
    return code_marked_room(bs, t, first, mask, levels, scan);
  w = pair_walk(t, first, mask, levels, scan);
  while (w.mask) {
    int run, value, last;
    unsigned v = next_pair(&w, &run, &value, &last);
    uint32_t code;
    int n;
    if (v) {
      n = (int)(v & 15) + 1;
      code = (v >> 4) << 1 | (uint32_t)(value < 0);
    } else {
      n = escaped_word(t, run, value, last, &code);
    }
    if (held + n > 32) {
      Bitstream_PutBitsInline(bs, held, word);
      word = 0;
      held = 0;
    }
    word = word << n | code;
    held += n;
    bits += n;
  }
  Bitstream_PutBitsInline(bs, held, word);
  return bits;
}

int CodeCoeff(Bitstream *bs, int first, int mode, const int *levels) {
  const tcoef_table_t *t = MBModeIntra(mode) ? &intra_table : &inter_table;
  return code_marked(bs, t, first, nonzero_mask(levels), levels, NULL);
}

int CodeInterBlocksMarked(Bitstream *bs, const int *levels,
                          const unsigned char *scan, const uint64_t masks[6]) {
  int b, bits = 0;
  for (b = 0; b < 6; b++)
    if (masks[b])
      bits += code_marked(bs, &inter_table, 0, masks[b], levels + 64 * b, scan);
  return bits;
}

int CodeCoeffScan(Bitstream *bs, int first, int mode, const int *levels,
                  const unsigned char *scan, const unsigned char *position) {
  const tcoef_table_t *t = MBModeIntra(mode) ? &intra_table : &inter_table;
  uint64_t raster, mask = 0;
#if defined(HAVE_NONZERO_MASK_AVX2)
  /* The mask in scan order in one pass, with no loop whose end, which
   * varies from block to block, a predictor would miss. */
  if (__builtin_cpu_supports("avx2"))
    return code_marked(bs, t, first, scan_mask_avx2(levels, scan), levels,
                       scan);
#endif
  /* Else the raster mask's bits moved to their scan positions, one per
   * non-zero level: there are few. */
  raster = nonzero_mask(levels);
  while (raster) {
    int at = __builtin_ctzll(raster);
    raster &= raster - 1;
    mask |= (uint64_t)1 << position[at];
  }
  return code_marked(bs, t, first, mask, levels, scan);
}
