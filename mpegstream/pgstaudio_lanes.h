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

/* Lanes I0..I3 of the eight lanes of A followed by B; the two compilers
 * spell this differently. */
#if defined(__clang__)
#define PGST_SHUFFLE4(a, b, i0, i1, i2, i3) \
  __builtin_shufflevector(a, b, i0, i1, i2, i3)
#else
#define PGST_SHUFFLE4(a, b, i0, i1, i2, i3) \
  __builtin_shuffle(a, b, (pgst_i4){i0, i1, i2, i3})
#endif

/* Rows A to D of a 4 x 4 block become its columns. */
static inline __attribute__((always_inline)) void pgst_transpose4(pgst_v4 *a,
                                                                  pgst_v4 *b,
                                                                  pgst_v4 *c,
                                                                  pgst_v4 *d) {
  pgst_v4 t0 = PGST_SHUFFLE4(*a, *b, 0, 4, 1, 5);
  pgst_v4 t1 = PGST_SHUFFLE4(*a, *b, 2, 6, 3, 7);
  pgst_v4 t2 = PGST_SHUFFLE4(*c, *d, 0, 4, 1, 5);
  pgst_v4 t3 = PGST_SHUFFLE4(*c, *d, 2, 6, 3, 7);
  *a = PGST_SHUFFLE4(t0, t2, 0, 1, 4, 5);
  *b = PGST_SHUFFLE4(t0, t2, 2, 3, 6, 7);
  *c = PGST_SHUFFLE4(t1, t3, 0, 1, 4, 5);
  *d = PGST_SHUFFLE4(t1, t3, 2, 3, 6, 7);
}

#endif
