/* Motion vectors written as differences from the median of three
 * neighbouring vectors, wrapped into the range of the VOP's fcode and split
 * into a magnitude code and a fixed-length residual. */
#include <math.h>
#include <stdlib.h>

#include "movcore/mpeg4enc/mpeg4enc.h"

/* The codes of the motion vector magnitudes 0 to 32, here beside the
 * vector coding, whose writer they inline into. */
static const struct {
  unsigned short code;
  unsigned char len;
} mv_codes[33] = {{0x1, 1},  {0x1, 2},   {0x1, 3},   {0x1, 4},  {0x3, 6},
                  {0x5, 7},  {0x4, 7},   {0x3, 7},   {0xb, 9},  {0xa, 9},
                  {0x9, 9},  {0x11, 10}, {0x10, 10}, {0xf, 10}, {0xe, 10},
                  {0xd, 10}, {0xc, 10},  {0xb, 10},  {0xa, 10}, {0x9, 10},
                  {0x8, 10}, {0x7, 10},  {0x6, 10},  {0x5, 10}, {0x4, 10},
                  {0x7, 11}, {0x6, 11},  {0x5, 11},  {0x4, 11}, {0x3, 11},
                  {0x2, 11}, {0x3, 12},  {0x2, 12}};

/* The code word of the signed magnitude CODE, -32 to 32, in *WORD; its
 * length. The sign bit follows every magnitude but 0. */
static inline int signed_code_word(int code, uint32_t *word) {
  int magnitude = abs(code), coded = code != 0;
  *word = ((uint32_t)mv_codes[magnitude].code << 1 | (uint32_t)(code < 0)) >>
          (1 - coded);
  return mv_codes[magnitude].len + coded;
}

int MVCodeWord(int index, uint32_t *word) {
  *word = 0;
  if (index < 0 || index > 64) return 0;
  /* Indices 33 to 64 are the magnitudes 32 down to 1, negative. */
  return signed_code_word(index > 32 ? index - 65 : index, word);
}

int PutMV(Bitstream *bs, int index) {
  uint32_t word;
  int bits = MVCodeWord(index, &word);
  Bitstream_PutBits(bs, bits, word);
  return bits;
}

int ModeMB(const Image *modes, int column, int row) {
  return ((const int16_t *)modes->samples)[row * (int)modes->width + column];
}

/* Candidate BLOCK (0 top left ... 3 bottom right) of the macroblock at
 * (COLUMN, ROW) in half-pels; 0 when that macroblock lies outside. */
static int candidate(const Image *mv_x, const Image *mv_y, int column, int row,
                     int block, int *x, int *y) {
  int cols = (int)mv_x->width / 2, rows = (int)mv_x->height / 2, at;
  if (column < 0 || row < 0 || column >= cols || row >= rows) return 0;
  at = (2 * row + (block >> 1)) * (int)mv_x->width + 2 * column + (block & 1);
  *x = HalfPels(((const float *)mv_x->samples)[at]);
  *y = HalfPels(((const float *)mv_y->samples)[at]);
  return 1;
}

static int median(int a, int b, int c) {
  int high = a > b ? (a > c ? a : c) : (b > c ? b : c);
  int low = a < b ? (a < c ? a : c) : (b < c ? b : c);
  return a + b + c - high - low;
}

int find_pmvs(const Image *mv_x, const Image *mv_y, const Image *modes,
              int column, int row, int block, int *pred_x, int *pred_y) {
  /* Per vector: (column offset, row offset, block) of the three
   * candidates. */
  static const int where[5][3][3] = {{{-1, 0, 1}, {0, -1, 2}, {1, -1, 2}},
                                     {{-1, 0, 1}, {0, -1, 2}, {1, -1, 2}},
                                     {{0, 0, 0}, {0, -1, 3}, {1, -1, 2}},
                                     {{-1, 0, 3}, {0, 0, 0}, {0, 0, 1}},
                                     {{0, 0, 2}, {0, 0, 0}, {0, 0, 1}}};
  int x[3] = {0, 0, 0}, y[3] = {0, 0, 0}, present = 0, last = -1, k;
  for (k = 0; k < 3; k++) {
    const int *p = where[block][k];
    if (candidate(mv_x, mv_y, column + p[0], row + p[1], p[2], &x[k], &y[k])) {
      present++;
      last = k;
    }
  }
  (void)modes;
  if (!present) {
    *pred_x = *pred_y = 0;
  } else if (present == 1) {
    *pred_x = x[last];
    *pred_y = y[last];
  } else {
    *pred_x = median(x[0], x[1], x[2]);
    *pred_y = median(y[0], y[1], y[2]);
  }
  return 0;
}

void ScaleMVD(int fcode, int diff, int *residual, int *code) {
  int s = 1 << (fcode - 1), low = -32 * s, high = 32 * s - 1, a;
  if (diff < low) diff += 64 * s;
  if (diff > high) diff -= 64 * s;
  if (diff == 0 || s == 1) {
    *code = diff;
    *residual = 0;
    return;
  }
  a = abs(diff) + s - 1;
  *code = diff < 0 ? -(a >> (fcode - 1)) : a >> (fcode - 1);
  *residual = a & (s - 1);
}

int WriteMVcomponent(Bitstream *bs, int fcode, int diff) {
  int residual, code, bits;
  ScaleMVD(fcode, diff, &residual, &code);
  bits = PutMV(bs, code >= 0 ? code : code + 65);
  if (fcode != 1 && code != 0) {
    Bitstream_PutBits(bs, fcode - 1, (uint32_t)residual);
    bits += fcode - 1;
  }
  return bits;
}

/* What WriteMVcomponent writes, as one word: the magnitude's code, its
 * sign and the residual side by side in *WORD; gives its length. */
static inline int component_word(int fcode, int diff, uint32_t *out) {
  int residual = 0, code, bits;
  uint32_t word;
  if (fcode == 1) {
    /* ScaleMVD's wrap into -32 to 31, without a residual. */
    code = diff < -32 ? diff + 64 : diff > 31 ? diff - 64 : diff;
  } else {
    ScaleMVD(fcode, diff, &residual, &code);
  }
  if (code >= -32 && code <= 32)
    bits = signed_code_word(code, &word);
  else
    bits = MVCodeWord(code >= 0 ? code : code + 65, &word);
  if (fcode != 1 && code != 0) {
    word = word << (fcode - 1) | (uint32_t)residual;
    bits += fcode - 1;
  }
  *out = word;
  return bits;
}

/* The components DX and DY of a vector's difference, as WriteMVcomponent
 * writes them one after the other: in one write when both fit a word. */
static inline __attribute__((always_inline)) int write_vector(Bitstream *bs,
                                                              int fcode, int dx,
                                                              int dy) {
  uint32_t x, y;
  int nx = component_word(fcode, dx, &x), ny = component_word(fcode, dy, &y);
  if (nx + ny <= 32) {
    Bitstream_PutBitsInline(bs, nx + ny, (uint32_t)((uint64_t)x << ny | y));
  } else {
    Bitstream_PutBitsInline(bs, nx, x);
    Bitstream_PutBitsInline(bs, ny, y);
  }
  return nx + ny;
}

/* median() by comparisons the compiler turns into selects. */
static inline int median_select(int a, int b, int c) {
  int low = a < b ? a : b, high = a < b ? b : a;
  high = high < c ? high : c;
  return low > high ? low : high;
}

/* The predictor of three candidates (X, Y), PRESENT saying which exist
 * (bit K for candidate K, missing ones 0): none gives 0, one gives it, more
 * their median, as find_pmvs reckons it. */
static inline void predict(const int x[3], const int y[3], unsigned present,
                           int *px, int *py) {
  if (present == 7 || (present & (present - 1)) != 0) {
    *px = median_select(x[0], x[1], x[2]);
    *py = median_select(y[0], y[1], y[2]);
  } else if (present == 0) {
    *px = *py = 0;
  } else {
    int k = present == 1 ? 0 : present == 2 ? 1 : 2;
    *px = x[k];
    *py = y[k];
  }
}

/* Bits_CountMB_Motion with the vectors as half-pels, HX and HY pointing at
 * the macroblock's top left block in rows of LINE vectors, COLS
 * macroblocks a row: each component written in one go. The candidates
 * are find_pmvs's: A to the left, B above, C above to the right, each from
 * the macroblock itself where the block lies inside it; missing ones (past
 * the picture's edges) count as 0 and are not read. */
static inline __attribute__((always_inline)) int motion_fast(
    Bitstream *bs, const int *hx, const int *hy, int line, int cols, int mode,
    int column, int row, int fcode) {
  int bits = 0, px, py;
  unsigned left = column > 0, up = row > 0, right = up && column + 1 < cols;
  /* The left macroblock's blocks 1 and 3, the upper one's 2 and 3 and the
   * upper right one's 2 (0 where absent). */
  int lx[2] = {0, 0}, ly[2] = {0, 0}, ux[2] = {0, 0}, uy[2] = {0, 0};
  int x[3], y[3];
  x[2] = y[2] = 0;
  if (left) lx[0] = hx[-1], ly[0] = hy[-1];
  if (up) ux[0] = hx[-line], uy[0] = hy[-line];
  if (right) x[2] = hx[2 - line], y[2] = hy[2 - line];
  x[0] = lx[0], y[0] = ly[0], x[1] = ux[0], y[1] = uy[0];
  /* predict() for block 0, whose candidate above is there in every row but
   * the first. */
  if (!up) {
    px = x[0], py = y[0];
  } else if (!left && !right) {
    px = x[1], py = y[1];
  } else {
    px = median_select(x[0], x[1], x[2]);
    py = median_select(y[0], y[1], y[2]);
  }
  bits += write_vector(bs, fcode, hx[0] - px, hy[0] - py);
  if (mode == MB_MODE_INTER) return bits;
  if (left) lx[1] = hx[line - 1], ly[1] = hy[line - 1];
  if (up) ux[1] = hx[1 - line], uy[1] = hy[1 - line];
  /* Block 1: this block 0, the upper block 3, the upper right block 2. */
  x[0] = hx[0], y[0] = hy[0], x[1] = ux[1], y[1] = uy[1];
  predict(x, y, 1 | up << 1 | right << 2, &px, &py);
  bits += write_vector(bs, fcode, hx[1] - px, hy[1] - py);
  /* Block 2: the left block 3, this block 0, this block 1. */
  x[0] = lx[1], y[0] = ly[1], x[1] = hx[0], y[1] = hy[0];
  x[2] = hx[1], y[2] = hy[1];
  predict(x, y, left | 6, &px, &py);
  bits += write_vector(bs, fcode, hx[line] - px, hy[line] - py);
  /* Block 3: this block's 2, 0 and 1. */
  x[0] = hx[line], y[0] = hy[line];
  px = median_select(x[0], x[1], x[2]);
  py = median_select(y[0], y[1], y[2]);
  bits += write_vector(bs, fcode, hx[line + 1] - px, hy[line + 1] - py);
  return bits;
}

void HalfPelVectors(const float *v, int count, int *out) {
  int i, inexact = 0;
  /* The vectors are multiples of one half, whose doubles truncate to
   * themselves: a loop without a branch, in wide registers. A value of
   * any other kind sends the whole count through HalfPels. */
  for (i = 0; i < count; i++) {
    float twice = 2 * v[i];
    int t = (int)twice;
    out[i] = t;
    inexact |= (float)t != twice;
  }
  if (inexact)
    for (i = 0; i < count; i++) out[i] = HalfPels(v[i]);
}

/* component_word for fcode 1 and a difference DIFF of -96 to 95, which
 * the wrap into -32 to 31 takes by its last six bits alone, without a
 * branch. */
static inline int fcode1_word(int diff, uint32_t *word) {
  return signed_code_word(((diff + 32) & 63) - 32, word);
}

/* motion_fast of a macroblock of one vector for fcode 1 (a search range up
 * to 16 pixels, the usual one) as one word: a median made by selects, and
 * both components, at most 13 bits each, side by side above their length
 * in the low 8 bits. A difference past the word's range gives 0. */
uint64_t OneVectorWordFcode1(const int *hx, const int *hy, int cols, int column,
                             int row) {
  int line = 2 * cols, px, py, dx, dy, nx, ny, ax = 0, ay = 0, cx = 0, cy = 0;
  uint32_t wx, wy;
  hx += 2 * row * line + 2 * column;
  hy += 2 * row * line + 2 * column;
  if (column > 0) ax = hx[-1], ay = hy[-1];
  if (row == 0) {
    px = ax, py = ay;
  } else if (cols == 1) {
    px = hx[-line], py = hy[-line];
  } else {
    if (column + 1 < cols) cx = hx[2 - line], cy = hy[2 - line];
    px = median_select(ax, hx[-line], cx);
    py = median_select(ay, hy[-line], cy);
  }
  dx = hx[0] - px;
  dy = hy[0] - py;
  if ((unsigned)(dx + 96) >= 192 || (unsigned)(dy + 96) >= 192) return 0;
  nx = fcode1_word(dx, &wx);
  ny = fcode1_word(dy, &wy);
  return (uint64_t)(wx << ny | wy) << 8 | (unsigned)(nx + ny);
}

int Bits_CountMB_MotionHalfPels(Bitstream *bs, const int *hx, const int *hy,
                                const Image *modes, int column, int row,
                                int fcode) {
  int mode = ModeMB(modes, column, row), line = 2 * (int)modes->width;
  int at = 2 * row * line + 2 * column;
  if (mode != MB_MODE_INTER && mode != MB_MODE_INTER4V) return 0;
  /* The vectors of a search range up to 16 pixels, the usual one, in a
   * body of their own: no residuals. */
  if (fcode == 1)
    return motion_fast(bs, hx + at, hy + at, line, (int)modes->width, mode,
                       column, row, 1);
  return motion_fast(bs, hx + at, hy + at, line, (int)modes->width, mode,
                     column, row, fcode);
}

int Bits_CountMB_Motion(Bitstream *bs, const Image *mv_x, const Image *mv_y,
                        const Image *modes, int column, int row, int fcode) {
  int mode = ModeMB(modes, column, row), first, count, k, bits = 0;
  if (mode != MB_MODE_INTER && mode != MB_MODE_INTER4V) return 0;
  if (!mpeg4enc_plain()) {
    /* The vectors the predictors read, from the row above to this
     * macroblock's lower row and from the left neighbour's right column to
     * the upper right neighbour's left one, as half-pels. */
    const float *fx = mv_x->samples, *fy = mv_y->samples;
    int line = (int)mv_x->width, rows = (int)mv_x->height, i, j;
    int wx[3][4] = {{0}}, wy[3][4] = {{0}};
    for (j = 0; j < 3; j++)
      for (i = 0; i < 4; i++) {
        int vr = 2 * row - 1 + j, vc = 2 * column - 1 + i;
        if (vr < 0 || vc < 0 || vr >= rows || vc >= line) continue;
        wx[j][i] = HalfPels(fx[vr * line + vc]);
        wy[j][i] = HalfPels(fy[vr * line + vc]);
      }
    return motion_fast(bs, &wx[1][1], &wy[1][1], 4, line / 2, mode, column, row,
                       fcode);
  }
  first = mode == MB_MODE_INTER ? 0 : 1;
  count = mode == MB_MODE_INTER ? 1 : 4;
  for (k = first; k < first + count; k++) {
    int px, py, vx = 0, vy = 0, block = k ? k - 1 : 0;
    find_pmvs(mv_x, mv_y, modes, column, row, k, &px, &py);
    candidate(mv_x, mv_y, column, row, block, &vx, &vy);
    bits += WriteMVcomponent(bs, fcode, vx - px);
    bits += WriteMVcomponent(bs, fcode, vy - py);
  }
  return bits;
}
