/* Growth of the sample tables while a movie is written. */
#ifndef MOVCORE_TABLEGROW_H
#define MOVCORE_TABLEGROW_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Grows *TABLE of ROW-byte rows to ROWS rows, zeroing the new ones;
 * 1 when that many rows cannot be had. */
static inline int quicktime_grow_table(void **table, int *allocated,
                                       int64_t rows, size_t row) {
  void *grown;
  if (rows <= *allocated) return 0;
  if (rows > INT32_MAX) return 1;
  grown = realloc(*table, row * rows);
  if (!grown) return 1;
  memset((char *)grown + row * *allocated, 0, row * (rows - *allocated));
  *table = grown;
  *allocated = (int)rows;
  return 0;
}

#endif
