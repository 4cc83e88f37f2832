/* Code lists of the MPEG video variable-length codes and the lookup tables
 * built from them. A table entry holds what a peek of the next bits starts
 * with: each list is prefix-free, so at most one code matches. */
#include "mpegstream/pgstvlc.h"

#include <pthread.h>
#include <string.h>

#include "mpegstream/pgstvideo.h"

/* Spaces inside the bit strings are only for reading. */

const pgst_code_t pgst_mba_codes[] = {{"1", 1, 0},
                                      {"011", 2, 0},
                                      {"010", 3, 0},
                                      {"0011", 4, 0},
                                      {"0010", 5, 0},
                                      {"0001 1", 6, 0},
                                      {"0001 0", 7, 0},
                                      {"0000 111", 8, 0},
                                      {"0000 110", 9, 0},
                                      {"0000 1011", 10, 0},
                                      {"0000 1010", 11, 0},
                                      {"0000 1001", 12, 0},
                                      {"0000 1000", 13, 0},
                                      {"0000 0111", 14, 0},
                                      {"0000 0110", 15, 0},
                                      {"0000 0101 11", 16, 0},
                                      {"0000 0101 10", 17, 0},
                                      {"0000 0101 01", 18, 0},
                                      {"0000 0101 00", 19, 0},
                                      {"0000 0100 11", 20, 0},
                                      {"0000 0100 10", 21, 0},
                                      {"0000 0100 011", 22, 0},
                                      {"0000 0100 010", 23, 0},
                                      {"0000 0100 001", 24, 0},
                                      {"0000 0100 000", 25, 0},
                                      {"0000 0011 111", 26, 0},
                                      {"0000 0011 110", 27, 0},
                                      {"0000 0011 101", 28, 0},
                                      {"0000 0011 100", 29, 0},
                                      {"0000 0011 011", 30, 0},
                                      {"0000 0011 010", 31, 0},
                                      {"0000 0011 001", 32, 0},
                                      {"0000 0011 000", 33, 0},
                                      {"", 0, 0}};

/* One-letter flags keep the lists below readable, and the #undef lines after the lists stop the
   letters from replacing names in later code. fill_vlc narrows the combined flags to int8_t, so a
   flag above 0x40 would not come back as the same positive number. */
#define I PGST_MB_INTRA
#define P PGST_MB_PATTERN
#define B PGST_MB_BACKWARD
#define F PGST_MB_FORWARD
#define Q PGST_MB_QUANT

/* Macroblock types of P pictures. The longest code has 6 bits, so a 6-bit peek settles every type:
   000101 starts with 0001 0 and gives Q | F | P with length 5, leaving the last bit unread. */
const pgst_code_t pgst_pmb_codes[] = {{"1", F | P, 0},
                                      {"01", P, 0},
                                      {"001", F, 0},
                                      {"0001 1", I, 0},
                                      {"0001 0", Q | F | P, 0},
                                      {"0000 1", Q | P, 0},
                                      {"0000 01", Q | I, 0},
                                      {"", 0, 0}};

/* Macroblock types of B pictures, again at most 6 bits long. The peek 001011 starts with 0010, so
   it means F alone with length 4. */
const pgst_code_t pgst_bmb_codes[] = {{"10", F | B, 0},
                                      {"11", F | B | P, 0},
                                      {"010", B, 0},
                                      {"011", B | P, 0},
                                      {"0010", F, 0},
                                      {"0011", F | P, 0},
                                      {"0001 1", I, 0},
                                      {"0001 0", Q | F | B | P, 0},
                                      {"0000 11", Q | F | P, 0},
                                      {"0000 10", Q | B | P, 0},
                                      {"0000 01", Q | I, 0},
                                      {"", 0, 0}};

/* The code 001 carries no flags at all, so its table entry has val 0 like an unused one; only its
   length of 3 shows that a code was found. */
static const pgst_code_t snr_codes[] = {
    {"1", P, 0}, {"01", Q | P, 0}, {"001", 0, 0}, {"", 0, 0}};

/* Spatially scalable pictures. W marks a macroblock whose prediction mixes
 * the lower layer in by a coded weight; C (weight class 4) one predicted
 * from the lower layer alone, "compatible" in the standard's words. */
#define W PGST_MB_WEIGHT
/* Both letters are set here for the three spatial lists and dropped after them, together with the
   letters above. */
#define C PGST_MB_CLASS4

/* No code is longer than 4 bits, so one 16-entry table covers the list; the peek 0000 is the only
   one without a code. */
const pgst_code_t pgst_spimb_codes[] = {{"1", P | C, 0}, {"01", Q | P | C, 0},
                                        {"0011", I, 0},  {"0010", Q | I, 0},
                                        {"0001", C, 0},  {"", 0, 0}};

/* Code lengths run from 2 to 8 bits. The codes of up to 4 bits are found in pgst_spPMBtab0; the
   others all begin with 000 and are found in pgst_spPMBtab1. */
const pgst_code_t pgst_sppmb_codes[] = {{"10", F | P, 0},
                                        {"011", F | P | W, 0},
                                        {"0000 100", P, 0},
                                        {"0001 11", P | W, 0},
                                        {"0010", F, 0},
                                        {"0000 111", I, 0},
                                        {"0011", F | W, 0},
                                        {"010", Q | F | P, 0},
                                        {"0001 00", Q | P, 0},
                                        {"0000 110", Q | I, 0},
                                        {"11", Q | F | P | W, 0},
                                        {"0001 01", Q | P | W, 0},
                                        {"0001 10", W, 0},
                                        {"0000 101", P | C, 0},
                                        {"0000 0100", Q | P | C, 0},
                                        {"0000 0101", C, 0},
                                        {"", 0, 0}};

/* Lengths of 2 to 9 bits are spread over three tables: up to 4 bits in pgst_spBMBtab0, 6 and 7
   bits in pgst_spBMBtab1, 8 and 9 bits in pgst_spBMBtab2. */
const pgst_code_t pgst_spbmb_codes[] = {{"10", F | B, 0},
                                        {"11", F | B | P, 0},
                                        {"010", B, 0},
                                        {"011", B | P, 0},
                                        {"0010", F, 0},
                                        {"0011", F | P, 0},
                                        {"0001 10", B | W, 0},
                                        {"0001 11", B | P | W, 0},
                                        {"0001 00", F | W, 0},
                                        {"0001 01", F | P | W, 0},
                                        {"0000 110", I, 0},
                                        {"0000 111", Q | F | B | P, 0},
                                        {"0000 100", Q | F | P, 0},
                                        {"0000 101", Q | B | P, 0},
                                        {"0000 0100", Q | I, 0},
                                        {"0000 0101", Q | F | P | W, 0},
                                        {"0000 0110 0", Q | B | P | W, 0},
                                        {"0000 0111 0", P | C, 0},
                                        {"0000 0111 1", Q | P | C, 0},
                                        {"0000 0110 1", C, 0},
                                        {"", 0, 0}};

#undef W
#undef C

#undef I
#undef P
#undef B
#undef F
#undef Q

/* The value is the coded block pattern, one bit for each of six blocks, so 60 (binary 111100) has
   the shortest code. Pattern 0 is a real value with a 9-bit code, which means an entry must be
   judged by its length and not by its val. */
const pgst_code_t pgst_cbp_codes[] = {{"111", 60, 0},
                                      {"1101", 4, 0},
                                      {"1100", 8, 0},
                                      {"1011", 16, 0},
                                      {"1010", 32, 0},
                                      {"1001 1", 12, 0},
                                      {"1001 0", 48, 0},
                                      {"1000 1", 20, 0},
                                      {"1000 0", 40, 0},
                                      {"0111 1", 28, 0},
                                      {"0111 0", 44, 0},
                                      {"0110 1", 52, 0},
                                      {"0110 0", 56, 0},
                                      {"0101 1", 1, 0},
                                      {"0101 0", 61, 0},
                                      {"0100 1", 2, 0},
                                      {"0100 0", 62, 0},
                                      {"0011 11", 24, 0},
                                      {"0011 10", 36, 0},
                                      {"0011 01", 3, 0},
                                      {"0011 00", 63, 0},
                                      {"0010 111", 5, 0},
                                      {"0010 110", 9, 0},
                                      {"0010 101", 17, 0},
                                      {"0010 100", 33, 0},
                                      {"0010 011", 6, 0},
                                      {"0010 010", 10, 0},
                                      {"0010 001", 18, 0},
                                      {"0010 000", 34, 0},
                                      {"0001 1111", 7, 0},
                                      {"0001 1110", 11, 0},
                                      {"0001 1101", 19, 0},
                                      {"0001 1100", 35, 0},
                                      {"0001 1011", 13, 0},
                                      {"0001 1010", 49, 0},
                                      {"0001 1001", 21, 0},
                                      {"0001 1000", 41, 0},
                                      {"0001 0111", 14, 0},
                                      {"0001 0110", 50, 0},
                                      {"0001 0101", 22, 0},
                                      {"0001 0100", 42, 0},
                                      {"0001 0011", 15, 0},
                                      {"0001 0010", 51, 0},
                                      {"0001 0001", 23, 0},
                                      {"0001 0000", 43, 0},
                                      {"0000 1111", 25, 0},
                                      {"0000 1110", 37, 0},
                                      {"0000 1101", 26, 0},
                                      {"0000 1100", 38, 0},
                                      {"0000 1011", 29, 0},
                                      {"0000 1010", 45, 0},
                                      {"0000 1001", 53, 0},
                                      {"0000 1000", 57, 0},
                                      {"0000 0111", 30, 0},
                                      {"0000 0110", 46, 0},
                                      {"0000 0101", 54, 0},
                                      {"0000 0100", 58, 0},
                                      {"0000 0011 1", 31, 0},
                                      {"0000 0011 0", 47, 0},
                                      {"0000 0010 1", 55, 0},
                                      {"0000 0010 0", 59, 0},
                                      {"0000 0001 1", 27, 0},
                                      {"0000 0001 0", 39, 0},
                                      {"0000 0000 1", 0, 0},
                                      {"", 0, 0}};

/* Motion codes 0 to 16 with their leading bits, sign bit not included. */
const pgst_code_t pgst_mv_codes[] = {{"1", 0, 0},
                                     {"01", 1, 0},
                                     {"001", 2, 0},
                                     {"0001", 3, 0},
                                     {"0000 11", 4, 0},
                                     {"0000 101", 5, 0},
                                     {"0000 100", 6, 0},
                                     {"0000 011", 7, 0},
                                     {"0000 0101 1", 8, 0},
                                     {"0000 0101 0", 9, 0},
                                     {"0000 0100 1", 10, 0},
                                     {"0000 0100 01", 11, 0},
                                     {"0000 0100 00", 12, 0},
                                     {"0000 0011 11", 13, 0},
                                     {"0000 0011 10", 14, 0},
                                     {"0000 0011 01", 15, 0},
                                     {"0000 0011 00", 16, 0},
                                     {"", 0, 0}};

/* The value is the size in bits of the DC difference that follows, 0 to 11. Sizes up to 6 have
   codes of at most 5 bits; longer codes all begin with 11111, which is how the list splits into
   two tables. */
const pgst_code_t pgst_dclum_codes[] = {
    {"100", 0, 0},       {"00", 1, 0},           {"01", 2, 0},
    {"101", 3, 0},       {"110", 4, 0},          {"1110", 5, 0},
    {"1111 0", 6, 0},    {"1111 10", 7, 0},      {"1111 110", 8, 0},
    {"1111 1110", 9, 0}, {"1111 1111 0", 10, 0}, {"1111 1111 1", 11, 0},
    {"", 0, 0}};

/* Chroma counterpart of the list above, with codes up to 10 bits long. Sizes up to 5 fit a 5-bit
   peek, and the rest begin with 11111. */
const pgst_code_t pgst_dcchrom_codes[] = {{"00", 0, 0},
                                          {"01", 1, 0},
                                          {"10", 2, 0},
                                          {"110", 3, 0},
                                          {"1110", 4, 0},
                                          {"1111 0", 5, 0},
                                          {"1111 10", 6, 0},
                                          {"1111 110", 7, 0},
                                          {"1111 1110", 8, 0},
                                          {"1111 1111 0", 9, 0},
                                          {"1111 1111 10", 10, 0},
                                          {"1111 1111 11", 11, 0},
                                          {"", 0, 0}};

/* DCT coefficients (run, level), sign bit not included; "10" is end of
 * block and "0000 01" escape. The first coefficient of a non-intra block
 * uses "1" for (0, 1) in place of "11", and then has no end of block. */
const pgst_code_t pgst_dct_codes[] = {{"10", PGST_DCT_EOB, 0},
                                      {"11", 0, 1},
                                      {"011", 1, 1},
                                      {"0100", 0, 2},
                                      {"0101", 2, 1},
                                      {"0010 1", 0, 3},
                                      {"0011 1", 3, 1},
                                      {"0011 0", 4, 1},
                                      {"0001 10", 1, 2},
                                      {"0001 11", 5, 1},
                                      {"0001 01", 6, 1},
                                      {"0001 00", 7, 1},
                                      {"0000 110", 0, 4},
                                      {"0000 100", 2, 2},
                                      {"0000 111", 8, 1},
                                      {"0000 101", 9, 1},
                                      {"0000 01", PGST_DCT_ESCAPE, 0},
                                      {"0010 0110", 0, 5},
                                      {"0010 0001", 0, 6},
                                      {"0010 0101", 1, 3},
                                      {"0010 0100", 3, 2},
                                      {"0010 0111", 10, 1},
                                      {"0010 0011", 11, 1},
                                      {"0010 0010", 12, 1},
                                      {"0010 0000", 13, 1},
                                      {"0000 0010 10", 0, 7},
                                      {"0000 0011 00", 1, 4},
                                      {"0000 0010 11", 2, 3},
                                      {"0000 0011 11", 4, 2},
                                      {"0000 0010 01", 5, 2},
                                      {"0000 0011 10", 14, 1},
                                      {"0000 0011 01", 15, 1},
                                      {"0000 0010 00", 16, 1},
                                      {"0000 0001 1101", 0, 8},
                                      {"0000 0001 1000", 0, 9},
                                      {"0000 0001 0011", 0, 10},
                                      {"0000 0001 0000", 0, 11},
                                      {"0000 0001 1011", 1, 5},
                                      {"0000 0001 0100", 2, 4},
                                      {"0000 0001 1100", 3, 3},
                                      {"0000 0001 0010", 4, 3},
                                      {"0000 0001 1110", 6, 2},
                                      {"0000 0001 0101", 7, 2},
                                      {"0000 0001 0001", 8, 2},
                                      {"0000 0001 1111", 17, 1},
                                      {"0000 0001 1010", 18, 1},
                                      {"0000 0001 1001", 19, 1},
                                      {"0000 0001 0111", 20, 1},
                                      {"0000 0001 0110", 21, 1},
                                      {"0000 0000 1101 0", 0, 12},
                                      {"0000 0000 1100 1", 0, 13},
                                      {"0000 0000 1100 0", 0, 14},
                                      {"0000 0000 1011 1", 0, 15},
                                      {"0000 0000 1011 0", 1, 6},
                                      {"0000 0000 1010 1", 1, 7},
                                      {"0000 0000 1010 0", 2, 5},
                                      {"0000 0000 1001 1", 3, 4},
                                      {"0000 0000 1001 0", 5, 3},
                                      {"0000 0000 1000 1", 9, 2},
                                      {"0000 0000 1000 0", 10, 2},
                                      {"0000 0000 1111 1", 22, 1},
                                      {"0000 0000 1111 0", 23, 1},
                                      {"0000 0000 1110 1", 24, 1},
                                      {"0000 0000 1110 0", 25, 1},
                                      {"0000 0000 1101 1", 26, 1},
                                      {"0000 0000 0111 11", 0, 16},
                                      {"0000 0000 0111 10", 0, 17},
                                      {"0000 0000 0111 01", 0, 18},
                                      {"0000 0000 0111 00", 0, 19},
                                      {"0000 0000 0110 11", 0, 20},
                                      {"0000 0000 0110 10", 0, 21},
                                      {"0000 0000 0110 01", 0, 22},
                                      {"0000 0000 0110 00", 0, 23},
                                      {"0000 0000 0101 11", 0, 24},
                                      {"0000 0000 0101 10", 0, 25},
                                      {"0000 0000 0101 01", 0, 26},
                                      {"0000 0000 0101 00", 0, 27},
                                      {"0000 0000 0100 11", 0, 28},
                                      {"0000 0000 0100 10", 0, 29},
                                      {"0000 0000 0100 01", 0, 30},
                                      {"0000 0000 0100 00", 0, 31},
                                      {"0000 0000 0011 000", 0, 32},
                                      {"0000 0000 0010 111", 0, 33},
                                      {"0000 0000 0010 110", 0, 34},
                                      {"0000 0000 0010 101", 0, 35},
                                      {"0000 0000 0010 100", 0, 36},
                                      {"0000 0000 0010 011", 0, 37},
                                      {"0000 0000 0010 010", 0, 38},
                                      {"0000 0000 0010 001", 0, 39},
                                      {"0000 0000 0010 000", 0, 40},
                                      {"0000 0000 0011 111", 1, 8},
                                      {"0000 0000 0011 110", 1, 9},
                                      {"0000 0000 0011 101", 1, 10},
                                      {"0000 0000 0011 100", 1, 11},
                                      {"0000 0000 0011 011", 1, 12},
                                      {"0000 0000 0011 010", 1, 13},
                                      {"0000 0000 0011 001", 1, 14},
                                      {"0000 0000 0001 0011", 1, 15},
                                      {"0000 0000 0001 0010", 1, 16},
                                      {"0000 0000 0001 0001", 1, 17},
                                      {"0000 0000 0001 0000", 1, 18},
                                      {"0000 0000 0001 0100", 6, 3},
                                      {"0000 0000 0001 1010", 11, 2},
                                      {"0000 0000 0001 1001", 12, 2},
                                      {"0000 0000 0001 1000", 13, 2},
                                      {"0000 0000 0001 0111", 14, 2},
                                      {"0000 0000 0001 0110", 15, 2},
                                      {"0000 0000 0001 0101", 16, 2},
                                      {"0000 0000 0001 1111", 27, 1},
                                      {"0000 0000 0001 1110", 28, 1},
                                      {"0000 0000 0001 1101", 29, 1},
                                      {"0000 0000 0001 1100", 30, 1},
                                      {"0000 0000 0001 1011", 31, 1},
                                      {"", 0, 0}};

/* The intra table of MPEG-2 pictures with intra_vlc_format: the codes that
 * differ from the table above. Codes below 0000 0010 are shared with it. */
const pgst_code_t pgst_dct_intra_codes[] = {{"0110", PGST_DCT_EOB, 0},
                                            {"10", 0, 1},
                                            {"010", 1, 1},
                                            {"110", 0, 2},
                                            {"0010 1", 2, 1},
                                            {"0111", 0, 3},
                                            {"0011 1", 3, 1},
                                            {"0001 10", 4, 1},
                                            {"0011 0", 1, 2},
                                            {"0001 11", 5, 1},
                                            {"0000 110", 6, 1},
                                            {"0000 100", 7, 1},
                                            {"1110 0", 0, 4},
                                            {"0000 111", 2, 2},
                                            {"0000 101", 8, 1},
                                            {"1111 000", 9, 1},
                                            {"0000 01", PGST_DCT_ESCAPE, 0},
                                            {"1110 1", 0, 5},
                                            {"0001 01", 0, 6},
                                            {"1111 001", 1, 3},
                                            {"0010 0110", 3, 2},
                                            {"1111 010", 10, 1},
                                            {"0010 0001", 11, 1},
                                            {"0010 0101", 12, 1},
                                            {"0010 0100", 13, 1},
                                            {"0001 00", 0, 7},
                                            {"0010 0111", 1, 4},
                                            {"1111 1100", 2, 3},
                                            {"1111 1101", 4, 2},
                                            {"0000 0010 0", 5, 2},
                                            {"0000 0010 1", 14, 1},
                                            {"0000 0011 1", 15, 1},
                                            {"0000 0011 01", 16, 1},
                                            {"1111 011", 0, 8},
                                            {"1111 100", 0, 9},
                                            {"0010 0011", 0, 10},
                                            {"0010 0010", 0, 11},
                                            {"0010 0000", 1, 5},
                                            {"0000 0011 00", 2, 4},
                                            {"1111 1010", 0, 12},
                                            {"1111 1011", 0, 13},
                                            {"1111 1110", 0, 14},
                                            {"1111 1111", 0, 15},
                                            {"", 0, 0}};

/* Only the codes that a 4-bit peek of 4 to 15 can start with are listed, which is all
   pgst_DCTtabfirst covers. Without an end of block to tell apart, a leading 1 is already the whole
   code for (0, 1). Longer codes are the same as in pgst_dct_codes. */
static const pgst_code_t dct_first_codes[] = {
    {"1", 0, 1}, {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"", 0, 0}};

const unsigned char pgst_stwc_class_table[9] = {0, 1, 2, 1, 1, 2, 3, 3, 4};
const unsigned char pgst_stwc_table[3][4] = {
    {6, 3, 7, 4}, {2, 1, 5, 4}, {2, 5, 7, 4}};

/* Indexed by a 5-bit peek. Entries 0 and 1 have length 0, because codes beginning with 0000 need
   at least 7 bits and are found in pgst_MBAtab2. */
pgst_vlc_t pgst_MBAtab1[32];
/* Indexed by an 11-bit peek less 24, for peeks 24 to 127. The code 0000 111 covers peeks 112 to
   127, so entries 88 to 103 all hold increment 8 with length 7. */
pgst_vlc_t pgst_MBAtab2[104];
/* Indexed by a 3-bit peek. Entry 0 has length 0: the codes beginning with 000 are longer and are
   in pgst_PMBtab1, which takes a 6-bit peek below 8. */
pgst_vlc_t pgst_PMBtab0[8];
pgst_vlc_t pgst_PMBtab1[8];
/* Indexed by a 4-bit peek; entries 0 and 1 have length 0. Those peeks begin with 000, which is
   also true of each 6-bit peek below 8, the index of pgst_BMBtab1. */
pgst_vlc_t pgst_BMBtab0[16];
pgst_vlc_t pgst_BMBtab1[8];
pgst_vlc_t pgst_SNRMBtab[8];
pgst_vlc_t pgst_spIMBtab[16];
pgst_vlc_t pgst_spPMBtab0[16];
/* Indexed by an 8-bit peek below 32, so the first three bits are known to be 0. The code 0001 11
   covers peeks 28 to 31. */
pgst_vlc_t pgst_spPMBtab1[32];
pgst_vlc_t pgst_spBMBtab0[16];
/* Indexed by a 7-bit peek below 16, so again by codes beginning with 000. Entries 0 to 3 have
   length 0 and stand for the 8- and 9-bit codes. */
pgst_vlc_t pgst_spBMBtab1[16];
/* Indexed by a 9-bit peek below 16. Codes fill entries 8 to 15 only: 0000 0100 takes 8 and 9, and
   0000 0111 1 takes 15. */
pgst_vlc_t pgst_spBMBtab2[16];
/* The three pattern tables take peeks of 5, 8 and 9 bits. Codes beginning with 00 but longer than
   5 bits are in the second table, and those beginning with 000000 in the third. */
pgst_vlc_t pgst_CBPtab0[32];
pgst_vlc_t pgst_CBPtab1[64];
pgst_vlc_t pgst_CBPtab2[8];
/* The three motion tables are indexed by the bits after a leading 0 that has already been taken,
   and their lengths leave that 0 out. A code 1, motion 0, has no entry in them. */
pgst_vlc_t pgst_MVtab0[8];
pgst_vlc_t pgst_MVtab1[8];
/* Indexed by a 9-bit peek less 12. Entry 0 is motion code 16, and the peeks 22 and 23 share the
   8-bit tail of motion code 8 in entries 10 and 11. */
pgst_vlc_t pgst_MVtab2[12];
/* Indexed by a 5-bit peek; entry 31, five ones, has length 0 and stands for the codes in
   pgst_DClumtab1. */
pgst_vlc_t pgst_DClumtab0[32];
pgst_vlc_t pgst_DClumtab1[16];
pgst_vlc_t pgst_DCchromtab0[32];
pgst_vlc_t pgst_DCchromtab1[32];
/* This table and the next are indexed by a 4-bit peek less 4. They differ only for peeks of 8 and
   up: here a leading 1 is a coefficient, there 10 ends the block and 11 is the coefficient. */
pgst_dct_t pgst_DCTtabfirst[12];
pgst_dct_t pgst_DCTtabnext[12];
/* Indexed by an 8-bit peek less 4, for peeks 4 to 63. Entries 0 to 3 are the escape code 0000 01
   with the four endings its two spare bits allow. */
pgst_dct_t pgst_DCTtab0[60];
/* Indexed by a 10-bit peek less 8, for the codes beginning with 0000 001. */
pgst_dct_t pgst_DCTtab1[8];
/* From this table to pgst_DCTtab6 the index is the peek less 16, and the peek grows from 12 to 16
   bits. Each added bit stands for one more leading zero, so the last four bits of the peek pick
   the entry in each table. */
pgst_dct_t pgst_DCTtab2[16];
pgst_dct_t pgst_DCTtab3[16];
pgst_dct_t pgst_DCTtab4[16];
pgst_dct_t pgst_DCTtab5[16];
pgst_dct_t pgst_DCTtab6[16];
/* Indexed by an 8-bit peek less 4, up to peek 255, since the intra list also has 8-bit codes that
   begin with ones. The codes 0000 0010 and 0000 0011 begin need more bits and are in
   pgst_DCTtab1a. */
pgst_dct_t pgst_DCTtab0a[252];
pgst_dct_t pgst_DCTtab1a[8];
/* One lookup by a 10-bit peek gives run, level, length and mostly the sign too. The first index
   chooses the list: 0 for the ordinary codes, 1 for the intra table, 2 for the first coefficient
   of a non-intra block. */
pgst_coef_t pgst_coef_table[3][1024];
/* Indexed by a 16-bit peek below 512, meaning seven leading zeros. That is the same condition as a
   10-bit peek below 8, the entries marked PGST_DCT_LONG in all three parts of pgst_coef_table. */
pgst_coef_t pgst_coef_long[512];
/* Single-step form of the three pattern tables, indexed by a 9-bit peek; peek 0 is the only entry
   without a code. */
pgst_vlc_t pgst_cbp_table[512];
pgst_vlc_t pgst_pmb_table[64];
pgst_vlc_t pgst_bmb_table[64];
/* Indexed by 11 bits that still include the leading 0, unlike the pgst_MVtab tables. The longest
   code has 10 bits, so the peek also reaches its sign bit, though val and len leave the sign out. */
pgst_vlc_t pgst_mv_table[2048];

/* The code of BITS as a number and its length. */
static void parse_code(const char *bits, unsigned *value, int *length) {
  unsigned v = 0;
  int n = 0;
  for (const char *c = bits; *c; c++) {
    /* Skips the spaces, so they count neither in the value nor in the length. */
    if (*c != '0' && *c != '1') continue;
    /* Leading zeros vanish from the value, which is why the length is returned beside it: "0001 1"
       gives value 3 and length 5, "011" gives value 3 and length 3. */
    v = (v << 1) | (unsigned)(*c - '0');
    n++;
  }
  *value = v;
  *length = n;
}

/* The code of LIST that the PEEK_BITS-bit value PEEK starts with, or null. */
static const pgst_code_t *match(const pgst_code_t *list, unsigned peek,
                                int peek_bits, int *length) {
  /* The list ends at an entry whose bit string is empty, so each list needs that terminator and
     its strings must not be null. */
  for (; list->bits[0]; list++) {
    unsigned v;
    int n;
    parse_code(list->bits, &v, &n);
    /* Compares the first n bits of the peek with the code: for the 5-bit peek 00110 and the code
       0011, 6 >> 1 is 3 and matches. A code longer than the peek is passed over, which also keeps
       the shift count from going negative. */
    if (n <= peek_bits && (peek >> (peek_bits - n)) == v) {
      *length = n;
      return list;
    }
  }
  /* LENGTH is not written in this case, so callers look at the returned pointer before they use
     it. */
  return NULL;
}

/* Entry i of TABLE describes the peek value FIRST + i. */
static void fill_vlc(pgst_vlc_t *table, int count, unsigned first,
                     int peek_bits, const pgst_code_t *list) {
  /* A code of n bits matches 2^(peek_bits - n) neighbouring peeks, and each gets the same entry.
     In the 5-bit increment table the code 1 fills entries 16 to 31. */
  for (int i = 0; i < count; i++) {
    int n = 0;
    const pgst_code_t *c = match(list, first + (unsigned)i, peek_bits, &n);
    table[i].val = c ? (int8_t)c->a : 0;
    /* Length 0 marks a peek with no code in this table, either because its code is longer than the
       peek or because none exists. The val of 0 beside it proves nothing, as some codes have that
       value as well. */
    table[i].len = c ? (int8_t)n : 0;
  }
}

/* Same indexing as fill_vlc, for run and level pairs. The length does not count the sign bit, in
   contrast to most entries of fill_coef. End of block and escape are stored in run, so a reader
   must test for them before using it as a run. */
static void fill_dct(pgst_dct_t *table, int count, unsigned first,
                     int peek_bits, const pgst_code_t *list) {
  for (int i = 0; i < count; i++) {
    int n = 0;
    const pgst_code_t *c = match(list, first + (unsigned)i, peek_bits, &n);
    table[i].run = c ? (uint8_t)c->a : 0;
    table[i].level = c ? (uint8_t)c->b : 0;
    table[i].len = c ? (uint8_t)n : 0;
  }
}

/* Entry i of TABLE describes the peek value i; with LONG_BELOW, peeks
 * below it stand for codes looked up further. SIGN_AFTER marks the codes
 * that fill the peek with PGST_DCT_SIGN_AFTER; without it their length
 * takes the sign bit as the others' does. */
static void fill_coef(pgst_coef_t *table, int count, int peek_bits,
                      const pgst_code_t *list, unsigned long_below,
                      int sign_after) {
  for (int i = 0; i < count; i++) {
    int n = 0;
    /* Set for peeks too short to hold their code. They are not looked up at all, so they stay
       apart from peeks that match nothing. */
    int further = (unsigned)i < long_below;
    const pgst_code_t *c =
        further ? NULL : match(list, (unsigned)i, peek_bits, &n);
    /* Both kinds of miss have length 0. PGST_DCT_LONG in run sends the reader to the longer table,
       while a run of 0 with length 0 is a bit pattern outside the list. */
    table[i].run = c ? (uint8_t)c->a : (further ? PGST_DCT_LONG : 0);
    table[i].level = c ? (uint8_t)c->b : 0;
    table[i].len = c ? (uint8_t)n : 0;
    table[i].negative = 0;
    /* End of block and escape carry no sign bit and keep their plain length. The test relies on
       every real run, 0 to 31, being smaller than PGST_DCT_EOB and on the escape value not being
       smaller. */
    if (c && c->a < PGST_DCT_EOB) {
      /* a coefficient's sign bit is taken with its code; within the peek
       * it is known here */
      if (n < peek_bits) {
        table[i].len++;
        /* Picks the bit just after the code. For code 011 in a 10-bit peek the shift is 6: peek
           448 is 0111000000, 448 >> 6 is 7, its low bit is 1, so negative is -1 and the length 4.
           The result is 0 or all ones, which can serve as a mask for negating the level. */
        table[i].negative = (int8_t)(-((i >> (peek_bits - 1 - n)) & 1));
      } else if (sign_after) {
        /* The code uses all the peeked bits, so its sign is the next bit in the stream and is
           still to be read; len stays at the code's own length. The flag shares a field with the
           run and must not overlap the values 0 to 31. */
        table[i].run |= PGST_DCT_SIGN_AFTER;
      } else {
        /* The length can now exceed the peek: a 16-bit code in pgst_coef_long gets 17. Its
           negative stays 0 whatever the sign is, so the sign has to be taken from the stream. */
        table[i].len++;
      }
    }
  }
}

/* File-wide state, so the tables are built once per process however many decoders ask for them. */
static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

/* Fills all lookup tables from the lists. Two steps depend on order: the motion tails must exist
   before the pgst_MVtab tables, and pgst_coef_table[0] before its lower half is copied. It runs
   inside pthread_once, so it must not call pgst_init_vlc_tables itself. */
static void build_tables(void) {
  fill_vlc(pgst_MBAtab1, 32, 0, 5, pgst_mba_codes);
  /* Peek 24 is 0000 0011 000, the smallest 11-bit code in the list; 24 + 104 - 1 = 127 is the last
     peek beginning with 0000. A changed start here must be matched where the table is indexed. */
  fill_vlc(pgst_MBAtab2, 104, 24, 11, pgst_mba_codes);
  fill_vlc(pgst_PMBtab0, 8, 0, 3, pgst_pmb_codes);
  fill_vlc(pgst_PMBtab1, 8, 0, 6, pgst_pmb_codes);
  fill_vlc(pgst_BMBtab0, 16, 0, 4, pgst_bmb_codes);
  fill_vlc(pgst_BMBtab1, 8, 0, 6, pgst_bmb_codes);
  fill_vlc(pgst_SNRMBtab, 8, 0, 3, snr_codes);
  fill_vlc(pgst_spIMBtab, 16, 0, 4, pgst_spimb_codes);
  fill_vlc(pgst_spPMBtab0, 16, 0, 4, pgst_sppmb_codes);
  fill_vlc(pgst_spPMBtab1, 32, 0, 8, pgst_sppmb_codes);
  fill_vlc(pgst_spBMBtab0, 16, 0, 4, pgst_spbmb_codes);
  fill_vlc(pgst_spBMBtab1, 16, 0, 7, pgst_spbmb_codes);
  fill_vlc(pgst_spBMBtab2, 16, 0, 9, pgst_spbmb_codes);
  fill_vlc(pgst_CBPtab0, 32, 0, 5, pgst_cbp_codes);
  fill_vlc(pgst_CBPtab1, 64, 0, 8, pgst_cbp_codes);
  fill_vlc(pgst_CBPtab2, 8, 0, 9, pgst_cbp_codes);
  /* From here to pgst_mv_table the whole peek range is covered, so these tables are indexed by the
     peek itself with nothing subtracted. */
  fill_vlc(pgst_cbp_table, 512, 0, 9, pgst_cbp_codes);
  fill_vlc(pgst_pmb_table, 64, 0, 6, pgst_pmb_codes);
  fill_vlc(pgst_bmb_table, 64, 0, 6, pgst_bmb_codes);
  fill_vlc(pgst_mv_table, 2048, 0, 11, pgst_mv_codes);
  /* the motion tables skip the leading 0 of every code but 0 itself */
  static pgst_code_t mv_tail[18];
  int n = 0;
  /* Starts after the code 1, the only one without a leading 0; its tail would be an empty string
     and end the list at once. */
  for (const pgst_code_t *c = pgst_mv_codes + 1; c->bits[0]; c++) {
    mv_tail[n] = *c;
    /* Points one character into the same string literal, so no text is copied. "0000 11" becomes
       "000 11", a 5-bit code with value 3. */
    mv_tail[n].bits = c->bits + 1;
    n++;
  }
  /* Ends the list for match. The static array starts out zeroed, so without this the last entry's
     bits would be a null pointer, which match would read through. */
  mv_tail[n].bits = "";
  fill_vlc(pgst_MVtab0, 8, 0, 3, mv_tail);
  fill_vlc(pgst_MVtab1, 8, 0, 6, mv_tail);
  fill_vlc(pgst_MVtab2, 12, 12, 9, mv_tail);
  fill_vlc(pgst_DClumtab0, 32, 0, 5, pgst_dclum_codes);
  /* 496 is 1 1111 0000, the first 9-bit peek that begins with five ones; 16 entries reach the last
     one, 511. */
  fill_vlc(pgst_DClumtab1, 16, 496, 9, pgst_dclum_codes);
  fill_vlc(pgst_DCchromtab0, 32, 0, 5, pgst_dcchrom_codes);
  /* 992 is 11 1110 0000, the first 10-bit peek that begins with five ones, and 32 entries reach
     1023. */
  fill_vlc(pgst_DCchromtab1, 32, 992, 10, pgst_dcchrom_codes);
  fill_dct(pgst_DCTtabfirst, 12, 4, 4, dct_first_codes);
  fill_dct(pgst_DCTtabnext, 12, 4, 4, pgst_dct_codes);
  /* Starts at 4 because 8-bit peeks 0 to 3 begin codes of 10 bits and more, and ends at 63 because
     peeks from 64 up are settled by the 4-bit tables. */
  fill_dct(pgst_DCTtab0, 60, 4, 8, pgst_dct_codes);
  fill_dct(pgst_DCTtab1, 8, 8, 10, pgst_dct_codes);
  fill_dct(pgst_DCTtab2, 16, 16, 12, pgst_dct_codes);
  fill_dct(pgst_DCTtab3, 16, 16, 13, pgst_dct_codes);
  fill_dct(pgst_DCTtab4, 16, 16, 14, pgst_dct_codes);
  fill_dct(pgst_DCTtab5, 16, 16, 15, pgst_dct_codes);
  fill_dct(pgst_DCTtab6, 16, 16, 16, pgst_dct_codes);
  fill_dct(pgst_DCTtab0a, 252, 4, 8, pgst_dct_intra_codes);
  /* Covers the 9- and 10-bit intra codes. 0000 0010 0 fills the first two entries, and 0000 0011
     00 only the fifth. */
  fill_dct(pgst_DCTtab1a, 8, 8, 10, pgst_dct_intra_codes);
  /* 0000 000 is the first seven bits of a 10-bit peek below 8 */
  fill_coef(pgst_coef_table[0], 1024, 10, pgst_dct_codes, 8, 1);
  /* The intra list has no codes with seven leading zeros, so these peeks would match nothing;
     marking them as long leads to pgst_coef_long, whose codes both lists share. */
  fill_coef(pgst_coef_table[1], 1024, 10, pgst_dct_intra_codes, 8, 1);
  /* No peek is marked as long here because the next line replaces the lower half anyway. What
     remains is the code 1 in entries 512 to 1023: length 2 with the sign, and negative from entry
     768 on. */
  fill_coef(pgst_coef_table[2], 1024, 10, dct_first_codes, 0, 1);
  /* Entries below 512 begin with 0, where a first coefficient has the same codes as a later one.
     The copy brings along the PGST_DCT_LONG marks in entries 0 to 7. */
  for (int i = 0; i < 512; i++) pgst_coef_table[2][i] = pgst_coef_table[0][i];
  /* With 16 bits in view every code of the list fits, so nothing is marked as long. Entries 0 to
     15 keep length 0, as no code begins with twelve zeros. */
  fill_coef(pgst_coef_long, 512, 16, pgst_dct_codes, 0, 0);
}

/* Has to be called before the first lookup, since the tables hold zeros until then. Further calls
   change nothing, and a call made during the build returns only when the tables are complete. */
void pgst_init_vlc_tables(void) { pthread_once(&tables_once, build_tables); }
