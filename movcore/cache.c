/* Decoded-frame cache of a video track. Frames are added by the decoding
 * bridge; here the cache is created empty and freed. */
#include "movcore/quicktime.h"

#include <stdlib.h>

quicktime_cache_t *quicktime_new_cache(void) {
  return calloc(1, sizeof(quicktime_cache_t));
}

void quicktime_delete_cache(quicktime_cache_t *cache) {
  if (!cache) return;
  free(cache->frames);
  free(cache);
}

/* Bytes the cache holds; the frames come with the decoding bridge. */
int64_t quicktime_cache_usage(quicktime_cache_t *cache) { return 0; }
