/* Four floats side by side, for the kernels of the MPEG audio decoders that
 * run four subbands or four time slots at once, a lane for each. */
#ifndef PGST_PGSTAUDIO_LANES_H
#define PGST_PGSTAUDIO_LANES_H

#include <stdint.h>
#include <string.h>

typedef float pgst_v4 __attribute__((vector_size(16)));
typedef int32_t pgst_i4 __attribute__((vector_size(16)));

static inline __attribute__((always_inline)) pgst_v4 pgst_load4(
    const float *p) {
  pgst_v4 v;
  memcpy(&v, p, sizeof(v));
  return v;
}

static inline __attribute__((always_inline)) void pgst_store4(float *p,
                                                              pgst_v4 v) {
  memcpy(p, &v, sizeof(v));
}

/* Rows A to D of a 4 x 4 block become its columns. */
static inline __attribute__((always_inline)) void pgst_transpose4(pgst_v4 *a,
                                                                  pgst_v4 *b,
                                                                  pgst_v4 *c,
                                                                  pgst_v4 *d) {
  pgst_v4 t0 = __builtin_shuffle(*a, *b, (pgst_i4){0, 4, 1, 5});
  pgst_v4 t1 = __builtin_shuffle(*a, *b, (pgst_i4){2, 6, 3, 7});
  pgst_v4 t2 = __builtin_shuffle(*c, *d, (pgst_i4){0, 4, 1, 5});
  pgst_v4 t3 = __builtin_shuffle(*c, *d, (pgst_i4){2, 6, 3, 7});
  *a = __builtin_shuffle(t0, t2, (pgst_i4){0, 1, 4, 5});
  *b = __builtin_shuffle(t0, t2, (pgst_i4){2, 3, 6, 7});
  *c = __builtin_shuffle(t1, t3, (pgst_i4){0, 1, 4, 5});
  *d = __builtin_shuffle(t1, t3, (pgst_i4){2, 3, 6, 7});
}

#endif
