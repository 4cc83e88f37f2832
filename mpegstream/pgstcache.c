/* Decoded-frame cache: a growing array of slots searched linearly. Slots
 * and their planes are kept across resets and reused. */
#include "mpegstream/pgstcache.h"

#include <stdlib.h>
#include <string.h>

/* Keeps copies of decoded frames keyed by frame number. Slots below used hold the current frames,
   and lookups stop there, so a reset only has to zero that count. A put fills the slot at used and
   a get hands out pointers into it. */
pgst_cache_t *pgst_new_cache(void) {
  return (pgst_cache_t *)calloc(1, sizeof(pgst_cache_t));
}

void pgst_delete_cache(pgst_cache_t *c) {
  if (!c) return;
  if (c->slots) {
    /* Goes up to slot_count, not used, because slots past used may still own planes from before a
       reset. */
    for (int i = 0; i < c->slot_count; i++) {
      free(c->slots[i].y_plane);
      free(c->slots[i].u_plane);
      free(c->slots[i].v_plane);
    }
    free(c->slots);
  }
  free(c);
}

void pgst_reset_cache(pgst_cache_t *c) { c->used = 0; }

static int find(pgst_cache_t *c, int64_t number) {
  for (int i = 0; i < c->used; i++)
    if (c->slots[i].number == number) return i;
  return -1;
}

/* Copies one plane into a slot's array, which grows to the new size. */
static int store_plane(unsigned char **plane, int32_t *bytes,
                       const unsigned char *src, int n) {
  if (!src) return 0;
  if (n < 0) return 1;
  /* At least one byte is requested, since realloc with size 0 may return NULL, which would read as
     out of memory. */
  unsigned char *p = (unsigned char *)realloc(*plane, n > 0 ? (size_t)n : 1);
  if (!p) return 1;
  *plane = p;
  *bytes = n;
  memcpy(p, src, (size_t)n);
  return 0;
}

int pgst_cache_put_frame(pgst_cache_t *c, int64_t number,
                         const unsigned char *y, const unsigned char *u,
                         const unsigned char *v, int y_bytes, int u_bytes,
                         int v_bytes) {
  if (find(c, number) >= 0) return 0;
  if (c->used >= c->slot_count) {
    int32_t n = c->slot_count ? c->slot_count * 2 : 32;
    pgst_cache_slot_t *slots = (pgst_cache_slot_t *)realloc(
        c->slots, sizeof(pgst_cache_slot_t) * (size_t)n);
    if (!slots) return 1;
    /* New slots must start zeroed: store_plane passes their plane pointers to realloc. */
    memset(slots + c->slot_count, 0,
           sizeof(pgst_cache_slot_t) * (size_t)(n - c->slot_count));
    c->slots = slots;
    c->slot_count = n;
  }
  pgst_cache_slot_t *s = &c->slots[c->used];
  if (store_plane(&s->y_plane, &s->y_bytes, y, y_bytes) ||
      store_plane(&s->u_plane, &s->u_bytes, u, u_bytes) ||
      store_plane(&s->v_plane, &s->v_bytes, v, v_bytes))
    return 1;
  s->number = number;
  /* Counted only once the planes are stored, so a failed put leaves the slot invisible to find. */
  c->used++;
  return 0;
}

/* The planes stay owned by the cache; callers must not free them. */
int pgst_cache_get_frame(pgst_cache_t *c, int64_t number, unsigned char **y,
                         unsigned char **u, unsigned char **v) {
  int i = find(c, number);
  if (i < 0) return 0;
  *y = c->slots[i].y_plane;
  *u = c->slots[i].u_plane;
  *v = c->slots[i].v_plane;
  return 1;
}

int pgst_cache_has_frame(pgst_cache_t *c, int64_t number) {
  return find(c, number) >= 0;
}

int64_t pgst_cache_usage(pgst_cache_t *c) {
  int64_t total = 0;
  /* Includes slots past used, whose planes still occupy memory after a reset. */
  for (int i = 0; i < c->slot_count; i++)
    total += (int64_t)c->slots[i].y_bytes + c->slots[i].u_bytes +
             c->slots[i].v_bytes;
  return total;
}
