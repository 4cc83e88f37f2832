/* Decoded-frame cache of a video track: copies of the frames a seek decoded
 * on its way to the target, so that reading them again needs no decoding. */
#ifndef PGST_PGSTCACHE_H
#define PGST_PGSTCACHE_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  unsigned char *y_plane, *u_plane, *v_plane;
  int32_t y_bytes, u_bytes, v_bytes;
  int64_t number;
} pgst_cache_slot_t;

struct pgst_cache_s {
  pgst_cache_slot_t *slots;
  int32_t used;
  int32_t slot_count;
};

pgst_cache_t *pgst_new_cache(void);
void pgst_delete_cache(pgst_cache_t *cache);
void pgst_reset_cache(pgst_cache_t *cache);
/* Adds a copy of the frame unless its number is held already; 1 when
 * memory runs out. */
int pgst_cache_put_frame(pgst_cache_t *cache, int64_t frame_number,
                         const unsigned char *y, const unsigned char *u,
                         const unsigned char *v, int y_bytes, int u_bytes,
                         int v_bytes);
int pgst_cache_get_frame(pgst_cache_t *cache, int64_t frame_number,
                         unsigned char **y, unsigned char **u,
                         unsigned char **v);
int pgst_cache_has_frame(pgst_cache_t *cache, int64_t frame_number);
int64_t pgst_cache_usage(pgst_cache_t *cache);

#ifdef __cplusplus
}
#endif

#endif
