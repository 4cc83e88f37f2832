/* Fixed tables of MPEG audio and the tables computed from them. Everything
 * transcendental is evaluated here in double precision, once per process. */
#include "mpegstream/pgstaudio_tables.h"

#include <math.h>
#include <pthread.h>

/* Supplies the constant data of the MPEG audio layers and fills the arrays derived from it.
   pgst_build_tables is the entry point: pthread_once runs build_all, which fills the layer II,
   synthesis and layer III tables and then calls pgst_build_huffman. The computed arrays are
   globals that start as zero, so a decoder has to call pgst_build_tables before it reads them.
   pgst_layer2_table then picks one of the five built allocation tables for a frame. */
const int32_t pgst_freqs[9] = {44100, 48000, 32000, 22050, 24000,
                               16000, 11025, 12000, 8000};

const int32_t pgst_tabsel_123[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

/* Band b runs from entry b up to, not including, entry b + 1, and the short boundaries end at 192,
   a third of 576. At 44,100 Hz the last long band is 418 .. 575, 158 lines. */
const struct pgst_band_info pgst_bandInfo[9] = {
    /* 44,100 Hz */
    {{0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
      74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    /* 48,000 Hz */
    {{0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
      72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    /* 32,000 Hz */
    {{0,  4,   8,   12,  16,  20,  24,  30,  36,  44,  54, 66,
      82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    /* 22,050 Hz */
    {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
      116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    /* 24,000 Hz */
    {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
      114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    /* 16,000 Hz */
    {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
      116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    /* 11,025 Hz */
    {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
      116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    /* 12,000 Hz */
    {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
      116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    /* 8,000 Hz */
    {{0,   12,  24,  36,  48,  60,  72,  88,  108, 132, 160, 192,
      232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}}};

/* The synthesis window D(i) x 65,536 for i = 0 .. 256. */
const int32_t pgst_intwinbase[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,
    -2,     -2,     -3,     -3,     -4,     -4,     -5,     -5,     -6,
    -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,
    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,
    -41,    -45,    -49,    -53,    -58,    -63,    -68,    -73,    -79,
    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,
    -147,   -154,   -161,   -169,   -176,   -183,   -190,   -196,   -202,
    -208,   213,    218,    222,    225,    227,    228,    228,    227,
    224,    221,    215,    208,    200,    189,    177,    163,    146,
    127,    106,    83,     57,     29,     -2,     -36,    -72,    -111,
    -153,   -197,   -244,   -294,   -347,   -401,   -459,   -519,   -581,
    -645,   -711,   -779,   -848,   -919,   -991,   -1064,  -1137,  -1210,
    -1283,  -1356,  -1428,  -1498,  -1567,  -1634,  -1698,  -1759,  -1817,
    -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,
    -2080,  -2063,  2037,   2000,   1952,   1893,   1822,   1739,   1644,
    1535,   1414,   1280,   1131,   970,    794,    605,    402,    185,
    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,
    -2663,  -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,
    -5879,  -6237,  -6589,  -6935,  -7271,  -7597,  -7910,  -8209,  -8491,
    -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,
    -9966,  -9935,  -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,
    -8092,  -7640,  -7134,  6574,   5959,   5288,   4561,   3776,   2935,
    2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,
    -8540,  -9975,  -11455, -12980, -14548, -16155, -17799, -19478, -21189,
    -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640, -37489,
    -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534,
    -55178, -56778, -58333, -59838, -61289, -62684, -64019, -65290, -66494,
    -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038};

/* Layer II quantisers by number of levels: (bits per code, d), where d > 0
 * names a grouped code of three samples. */
static struct pgst_al_entry quantiser(int levels) {
  struct pgst_al_entry e;
  switch (levels) {
    case 3:
      e.bits = 5;
      e.d = 3;
      return e;
    case 5:
      e.bits = 7;
      e.d = 5;
      return e;
    case 9:
      e.bits = 10;
      e.d = 9;
      return e;
    default:
      break;
  }
  /* k becomes the smallest width whose 2^k - 1 reaches levels, and d the offset that centres the
     codes on zero. For 7 levels k is 3 and d is -3, moving codes 0 .. 6 to -3 .. 3; for 65535 d is
     -32767, which still fits int16_t. */
  int k = 0;
  while ((1 << k) - 1 < levels) k++;
  e.bits = (int16_t)k;
  e.d = (int16_t)(-((1 << (k - 1)) - 1));
  return e;
}

/* Rows of an allocation table: subbands [first, last] with nbal bits and
 * the level counts of allocations 1 .. 2^nbal - 1. */
struct alloc_row {
  int first, last, nbal;
  int levels[15];
};

#define L_A                                                                \
  {                                                                        \
    3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, \
        65535                                                              \
  }
#define L_B \
  { 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535 }
#define L_C \
  { 3, 5, 7, 9, 15, 31, 65535 }
#define L_D \
  { 3, 5, 65535 }
#define L_E \
  { 3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767 }
#define L_F \
  { 3, 5, 9, 15, 31, 63, 127 }
#define L_G \
  { 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383 }
#define L_H \
  { 3, 5, 9 }

/* The rows of a table join without gaps and end at sblimit - 1, so each subband below the limit
   gets a width. pgst_layer2_table picks tables by position, so their order here matters. */
static const struct {
  int sblimit;
  int rows;
  struct alloc_row row[4];
} kAllocRows[5] = {
    {27,
     4,
     {{0, 2, 4, L_A}, {3, 10, 4, L_B}, {11, 22, 3, L_C}, {23, 26, 2, L_D}}},
    {30,
     4,
     {{0, 2, 4, L_A}, {3, 10, 4, L_B}, {11, 22, 3, L_C}, {23, 29, 2, L_D}}},
    {8, 2, {{0, 1, 4, L_E}, {2, 7, 3, L_F}}},
    {12, 2, {{0, 1, 4, L_E}, {2, 11, 3, L_F}}},
    {30, 3, {{0, 3, 4, L_G}, {4, 10, 3, L_F}, {11, 29, 2, L_H}}}};

/* Subbands from sblimit up keep nbal 0, and allocation 0 keeps bits 0 and d 0, because
   build_layer2 leaves those zeros untouched. */
struct pgst_alloc_table pgst_alloc_tables[5];

const struct pgst_alloc_table *pgst_layer2_table(int lsf, int freq_index,
                                                 int channels,
                                                 int bitrate_index) {
  if (lsf) return &pgst_alloc_tables[4];
  /* The choice depends on the rate per channel: index 10 is 192 kbit/s, so two channels give 96,
     which selects table 1 at 44,100 Hz but table 0 at 48,000 Hz. */
  int per_channel =
      pgst_tabsel_123[0][1][bitrate_index] / (channels > 1 ? 2 : 1);
  /* This test comes first because 48 would also pass the <= 80 test below. Low rates get 8
     subbands, or 12 at 32,000 Hz. */
  if (per_channel <= 48) return &pgst_alloc_tables[freq_index == 2 ? 3 : 2];
  if (per_channel <= 80 || freq_index == 1) return &pgst_alloc_tables[0];
  return &pgst_alloc_tables[1];
}

float pgst_muls[27][64];
/* Sized for every value that 5, 7 or 10 bits can hold. Codes past 26, 124 and 728 stay zero and so
   point at row 0, whose factors are all 0. */
uint8_t pgst_grp_3tab[32][3];
uint8_t pgst_grp_5tab[128][3];
uint8_t pgst_grp_9tab[1024][3];
float pgst_cos_stage[5][16];
float pgst_decwin[512];
float pgst_ispow[PGST_ISPOW_SIZE];
float pgst_gainpow2[PGST_GAINPOW2_SIZE];
float pgst_aa_cs[8], pgst_aa_ca[8];
float pgst_win[4][36];
float pgst_imdct36[18][18];
float pgst_imdct36t[18][18];
float pgst_imdct36_pre[18];
float pgst_imdct36_half[9];
float pgst_dct9t[9][9];
float pgst_imdct12[6][6];
float pgst_tan1_1[16], pgst_tan2_1[16];
float pgst_pow1_1[2][16], pgst_pow2_1[2][16];

static void build_layer2(void) {
  /* In rows 3 to 16, which hold 2 / (2^k - 1), the row number k equals the width of an ungrouped
     code. The other rows are the sample values of grouped codes; the nine-level set reuses rows 0,
     1 and 2 for 0, -6/9 and 6/9. */
  static const double m[27] = {
      0,          -2.0 / 3,   2.0 / 3,     2.0 / 7,     2.0 / 15,    2.0 / 31,
      2.0 / 63,   2.0 / 127,  2.0 / 255,   2.0 / 511,   2.0 / 1023,  2.0 / 2047,
      2.0 / 4095, 2.0 / 8191, 2.0 / 16383, 2.0 / 32767, 2.0 / 65535, -4.0 / 5,
      -2.0 / 5,   2.0 / 5,    4.0 / 5,     -8.0 / 9,    -4.0 / 9,    -2.0 / 9,
      2.0 / 9,    4.0 / 9,    8.0 / 9};
  for (int k = 0; k < 27; k++) {
    /* Scale factor 0 gives 2, 3 gives 1 and 6 gives 1/2, so each step divides by the cube root of
       two. Index 63 is left out of the series and mutes. */
    for (int i = 0; i < 63; i++)
      pgst_muls[k][i] = (float)(m[k] * pow(2.0, (3 - i) / 3.0));
    pgst_muls[k][63] = 0;
  }
  static const uint8_t rows3[3] = {1, 0, 2}, rows5[5] = {17, 18, 0, 19, 20},
                       rows9[9] = {21, 1, 22, 23, 0, 24, 25, 2, 26};
  /* The code is a base-3 number with the first sample as its lowest digit. Code 5 has digits 2, 1,
     0, so it yields rows 2, 0, 1, that is 2/3, 0 and -2/3. */
  for (int c = 0; c < 27; c++) {
    pgst_grp_3tab[c][0] = rows3[c % 3];
    pgst_grp_3tab[c][1] = rows3[c / 3 % 3];
    pgst_grp_3tab[c][2] = rows3[c / 9];
  }
  for (int c = 0; c < 125; c++) {
    pgst_grp_5tab[c][0] = rows5[c % 5];
    pgst_grp_5tab[c][1] = rows5[c / 5 % 5];
    pgst_grp_5tab[c][2] = rows5[c / 25];
  }
  for (int c = 0; c < 729; c++) {
    pgst_grp_9tab[c][0] = rows9[c % 9];
    pgst_grp_9tab[c][1] = rows9[c / 9 % 9];
    pgst_grp_9tab[c][2] = rows9[c / 81];
  }
  for (int t = 0; t < 5; t++) {
    struct pgst_alloc_table *a = &pgst_alloc_tables[t];
    a->sblimit = kAllocRows[t].sblimit;
    for (int r = 0; r < kAllocRows[t].rows; r++) {
      const struct alloc_row *row = &kAllocRows[t].row[r];
      for (int sb = row->first; sb <= row->last; sb++) {
        a->nbal[sb] = (uint8_t)row->nbal;
        /* Allocation 0 means that no samples are sent, so levels[0] belongs to value 1. */
        for (int v = 1; v < 1 << row->nbal; v++)
          a->quant[sb][v] = quantiser(row->levels[v - 1]);
      }
    }
  }
}

/* The window of the whole 512 taps: the stored half, the other by the
 * symmetry of the prototype filter, whose sign flips every 64 taps. */
static void build_window(void) {
  for (int t = 0; t < 5; t++) {
    int n = 32 >> t;
    for (int k = 0; k < n / 2; k++)
      pgst_cos_stage[t][k] =
          (float)(1.0 / (2.0 * cos((2 * k + 1) * M_PI / (2.0 * n))));
  }
  for (int i = 0; i < 512; i++) {
    double d;
    if (i <= 256) {
      d = pgst_intwinbase[i];
    } else {
      int j = 512 - i;
      d = pgst_intwinbase[j];
      /* Unless i is a multiple of 64 the two block numbers add up to 7 and the sign flips: tap 257
         takes -74992 from entry 255 and becomes positive. At 320, 384 and 448 they add up to 8 and
         the stored sign stays. */
      if (((j >> 6) + (i >> 6)) & 1) d = -d;
    }
    pgst_decwin[i] = (float)(d / 65536.0);
  }
}

static void build_layer3(void) {
  /* The top index 8206 is 15 plus 8191, the largest value that an escape with 13 linbits can
     reach. */
  for (int n = 0; n < PGST_ISPOW_SIZE; n++)
    pgst_ispow[n] = (float)pow((double)n, 4.0 / 3.0);
  /* Entry 46 is 1 and every four steps halve the gain: entry 50 is 0.5. */
  for (int i = 0; i < PGST_GAINPOW2_SIZE; i++)
    pgst_gainpow2[i] = (float)pow(2.0, -(i - 46) / 4.0);
  static const double c[8] = {-0.6,   -0.535, -0.33,   -0.185,
                              -0.095, -0.041, -0.0142, -0.0037};
  for (int i = 0; i < 8; i++) {
    /* Dividing by sq makes cs^2 + ca^2 equal 1, so each pair works as a rotation and keeps the
       energy of the two lines. For c = -0.6 the pair is about 0.857 and -0.514. */
    double sq = sqrt(1.0 + c[i] * c[i]);
    pgst_aa_cs[i] = (float)(1.0 / sq);
    pgst_aa_ca[i] = (float)(c[i] / sq);
  }
  for (int i = 0; i < 36; i++) {
    double w = sin(M_PI / 36 * (i + 0.5));
    pgst_win[0][i] = (float)w;
    /* Type 1 joins a long rise to a short fall: long sine up to 17, flat 1 up to 23, short sine up
       to 29, then 0. Type 3 below is its mirror image. */
    pgst_win[1][i] = (float)(i < 18   ? w
                             : i < 24 ? 1.0
                             : i < 30 ? sin(M_PI / 12 * (i - 18 + 0.5))
                                      : 0);
    pgst_win[3][i] = (float)(i < 6    ? 0
                             : i < 12 ? sin(M_PI / 12 * (i - 6 + 0.5))
                             : i < 18 ? 1.0
                                      : w);
    pgst_win[2][i] = i < 12 ? (float)sin(M_PI / 12 * (i + 0.5)) : 0;
  }
  /* Kernels of the IMDCTs on their unique halves of output: the 36-point
   * transform's outputs 0-8 and 18-26 determine the rest (see layer3). */
  for (int i = 0; i < 18; i++) {
    /* i = 9 .. 17 maps to outputs 18 .. 26. Before windowing, outputs 9 .. 17 are 0 .. 8 mirrored
       and negated, and 27 .. 35 are 18 .. 26 mirrored. */
    int n = i < 9 ? i : i + 9;
    for (int k = 0; k < 18; k++)
      pgst_imdct36t[k][i] = pgst_imdct36[i][k] =
          (float)cos(M_PI / 72 * (2 * n + 19) * (2 * k + 1));
  }
  for (int k = 0; k < 18; k++)
    pgst_imdct36_pre[k] = (float)(2 * cos(M_PI * (2 * k + 1) / 72));
  for (int k = 0; k < 9; k++) {
    pgst_imdct36_half[k] = (float)(1 / (2 * cos(M_PI * (2 * k + 1) / 36)));
    for (int n = 0; n < 9; n++)
      pgst_dct9t[k][n] = (float)cos(M_PI * n * (2 * k + 1) / 18);
  }
  for (int i = 0; i < 6; i++) {
    /* The 12-point transform has the same symmetry, so outputs 0 .. 2 and 6 .. 8 determine the
       other six. */
    int n = i < 3 ? i : i + 3;
    for (int k = 0; k < 6; k++)
      pgst_imdct12[i][k] = (float)cos(M_PI / 24 * (2 * n + 7) * (2 * k + 1));
  }
  for (int i = 0; i < 16; i++) {
    double t = tan(i * M_PI / 12);
    /* At i = 6 the angle is pi / 2, where the tangent has no finite value, so the limits 1 and 0
       are stored directly. At i = 3 the tangent is 1 and both factors are 0.5. */
    if (i == 6) {
      pgst_tan1_1[i] = 1.0f;
      pgst_tan2_1[i] = 0.0f;
    } else {
      pgst_tan1_1[i] = (float)(t / (1 + t));
      pgst_tan2_1[i] = (float)(1 / (1 + t));
    }
    for (int j = 0; j < 2; j++) {
      double b = pow(2.0, -(j + 1) / 4.0), p1 = 1, p2 = 1;
      /* At most one factor is lowered: the first for an odd i, the second for an even one, and
         neither for 0. With j = 1 and i = 3 the first is b^2 = 0.5 and the second stays 1. */
      if (i > 0) {
        if (i & 1)
          p1 = pow(b, (i + 1) / 2);
        else
          p2 = pow(b, i / 2);
      }
      pgst_pow1_1[j][i] = (float)p1;
      pgst_pow2_1[j][i] = (float)p2;
    }
  }
}

static pthread_once_t once = PTHREAD_ONCE_INIT;

static void build_all(void) {
  build_layer2();
  build_window();
  build_layer3();
  pgst_build_huffman();
}

/* A thread that calls while another is building waits in pthread_once, so the tables are complete
   whenever this returns. */
void pgst_build_tables(void) { pthread_once(&once, build_all); }
