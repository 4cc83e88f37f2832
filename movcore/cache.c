/* Decoded-frame cache of a video track: planar frames by frame number, so
 * that stepping backwards through a stream with keyframes does not decode
 * from the keyframe again for every frame. Entries past the ones in use
 * keep their buffers for reuse after a reset. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

typedef struct {
  unsigned char *y, *u, *v;
  int y_size, u_size, v_size;
  int64_t frame_number;
} quicktime_cacheframe_t;

quicktime_cache_t *quicktime_new_cache(void) {
  return calloc(1, sizeof(quicktime_cache_t));
}

void quicktime_delete_cache(quicktime_cache_t *cache) {
  quicktime_cacheframe_t *frames;
  int i;
  if (!cache) return;
  frames = cache->frames;
  for (i = 0; i < cache->allocated; i++) {
    free(frames[i].y);
    free(frames[i].u);
    free(frames[i].v);
  }
  free(cache->frames);
  free(cache);
}

/* The frames of one seek are kept up to these bounds. Keyframes far
 * apart (or a file that claims hundreds of thousands of tiny frames) would
 * otherwise have a seek to a late frame hold every frame decoded on the way
 * and search them all for each one added; past a bound, the earliest frame
 * of the seek, the one furthest from the frame sought, makes room. */
#define CACHE_MAX_FRAMES 256
#define CACHE_MAX_BYTES ((int64_t)256 << 20)

void quicktime_reset_cache(quicktime_cache_t *cache) {
  cache->total = 0;
  cache->oldest = 0;
}

/* Bytes of the frames in use. */
static int64_t bytes_in_use(quicktime_cache_t *cache) {
  quicktime_cacheframe_t *frames = cache->frames;
  int64_t total = 0;
  int i;
  for (i = 0; i < cache->total; i++)
    total += (int64_t)frames[i].y_size + frames[i].u_size + frames[i].v_size;
  return total;
}

static quicktime_cacheframe_t *find_frame(quicktime_cache_t *cache,
                                          int64_t frame_number) {
  quicktime_cacheframe_t *frames = cache->frames;
  int i;
  for (i = 0; i < cache->total; i++)
    if (frames[i].frame_number == frame_number) return &frames[i];
  return NULL;
}

/* Copies SIZE bytes of a plane into *BUFFER, re-allocated to that size;
 * 1 when the memory cannot be had. */
static int copy_plane(unsigned char **buffer, int *buffer_size,
                      const unsigned char *plane, int size) {
  unsigned char *grown;
  if (!plane || size <= 0) return 0;
  grown = realloc(*buffer, size);
  if (!grown) return 1;
  *buffer = grown;
  *buffer_size = size;
  memcpy(grown, plane, size);
  return 0;
}

/* Copies the planes into FRAME, numbered FRAME_NUMBER; 1 when a plane
 * cannot be copied, which leaves the entry holding no frame rather than a
 * partial picture. */
static int fill_frame(quicktime_cacheframe_t *frame, int64_t frame_number,
                      unsigned char *y, unsigned char *u, unsigned char *v,
                      int y_size, int u_size, int v_size) {
  frame->frame_number = -1;
  if (copy_plane(&frame->y, &frame->y_size, y, y_size) ||
      copy_plane(&frame->u, &frame->u_size, u, u_size) ||
      copy_plane(&frame->v, &frame->v_size, v, v_size))
    return 1;
  frame->frame_number = frame_number;
  return 0;
}

void quicktime_put_frame(quicktime_cache_t *cache, int64_t frame_number,
                         unsigned char *y, unsigned char *u, unsigned char *v,
                         int y_size, int u_size, int v_size) {
  int64_t bytes =
      (int64_t)(y ? y_size : 0) + (u ? u_size : 0) + (v ? v_size : 0);
  if (find_frame(cache, frame_number)) return;
  if (cache->total >= CACHE_MAX_FRAMES ||
      (cache->total && bytes_in_use(cache) + bytes > CACHE_MAX_BYTES)) {
    /* Full: the earliest entry of the seek takes the frame. */
    quicktime_cacheframe_t *frame =
        (quicktime_cacheframe_t *)cache->frames + cache->oldest;
    cache->oldest = (cache->oldest + 1) % cache->total;
    fill_frame(frame, frame_number, y, u, v, y_size, u_size, v_size);
    return;
  }
  if (cache->total >= cache->allocated) {
    int grown = cache->allocated ? cache->allocated * 2 : 32;
    quicktime_cacheframe_t *table =
        realloc(cache->frames, sizeof(*table) * (size_t)grown);
    if (!table) return;
    memset(table + cache->allocated, 0,
           sizeof(*table) * (size_t)(grown - cache->allocated));
    cache->frames = table;
    cache->allocated = grown;
  }
  if (!fill_frame((quicktime_cacheframe_t *)cache->frames + cache->total,
                  frame_number, y, u, v, y_size, u_size, v_size))
    cache->total++;
}

int quicktime_get_frame(quicktime_cache_t *cache, int64_t frame_number,
                        unsigned char **y, unsigned char **u,
                        unsigned char **v) {
  quicktime_cacheframe_t *frame = find_frame(cache, frame_number);
  if (!frame) return 0;
  *y = frame->y;
  *u = frame->u;
  *v = frame->v;
  return 1;
}

int quicktime_has_frame(quicktime_cache_t *cache, int64_t frame_number) {
  return find_frame(cache, frame_number) != NULL;
}

/* Bytes held by every allocated entry, in use or kept for reuse. */
int64_t quicktime_cache_usage(quicktime_cache_t *cache) {
  quicktime_cacheframe_t *frames;
  int64_t total = 0;
  int i;
  if (!cache) return 0;
  frames = cache->frames;
  for (i = 0; i < cache->allocated; i++)
    total += (int64_t)frames[i].y_size + frames[i].u_size + frames[i].v_size;
  return total;
}
