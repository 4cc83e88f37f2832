// Decoded frames kept by position, layer and frame rate: the frames an open
// file decoded (read back as copies), and the thumbnails of the timeline
// (lent in place under the cache's lock).
#ifndef EDITOR_ENGINE_FRAMECACHE_H
#define EDITOR_ENGINE_FRAMECACHE_H

#include <stdint.h>

#include "editor/engine/cachebase.h"

class Asset;
class VFrame;

class FrameCacheItem : public CacheItemBase {
 public:
  FrameCacheItem();
  ~FrameCacheItem() override;

  int64_t get_size() override;

  VFrame *data;
  double frame_rate;
  int layer;
};

class FrameCache : public CacheBase {
 public:
  FrameCache();
  ~FrameCache() override;

  // Stores FRAME (a copy of it with COPY set, else the frame itself, which
  // the cache then owns) unless an equivalent frame is cached already, in
  // which case only that one's age is renewed and a handed-over frame is
  // deleted: without COPY the caller gives FRAME up whatever happens.
  void put_frame(VFrame *frame, int64_t position, int layer, double frame_rate,
                 int copy, Asset *asset);
  // Copies a matching cached frame into FRAME, pixels and effect stacks:
  // 1 when one was found.
  int get_frame(VFrame *frame, int64_t position, int layer, double frame_rate,
                int source_id = -1);
  // The cached frame of that format itself, with the lock still held: the
  // caller reads it and then calls unlock. Null, with the lock released,
  // when there is none.
  VFrame *get_frame_ptr(int64_t position, int layer, double frame_rate,
                        int color_model, int w, int h, int source_id = -1);

  // Matching by frames equivalent to FORMAT, effect stacks included.
  // Caller holds lock.
  int frame_exists(VFrame *format, int64_t position, int layer,
                   double frame_rate, FrameCacheItem **item_return,
                   int source_id);
  // Matching by colour model and size. Caller holds lock.
  int frame_exists(int64_t position, int layer, double frame_rate,
                   int color_model, int w, int h, FrameCacheItem **item_return,
                   int source_id);
  void dump();
};

#endif
