/* Motion vectors written as differences from the median of three
 * neighbouring vectors, wrapped into the range of the VOP's fcode and split
 * into a magnitude code and a fixed-length residual. */
#include <math.h>
#include <stdlib.h>

#include "movcore/mpeg4enc/mpeg4enc.h"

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

int Bits_CountMB_Motion(Bitstream *bs, const Image *mv_x, const Image *mv_y,
                        const Image *modes, int column, int row, int fcode) {
  int mode = ModeMB(modes, column, row), first, count, k, bits = 0;
  if (mode != MB_MODE_INTER && mode != MB_MODE_INTER4V) return 0;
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
