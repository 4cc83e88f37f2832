// The extremes of waveform columns: for one channel of one asset, the
// largest and smallest sample over a source range. Kept by the range's
// start so that the next redraw of the timeline finds a column without
// reading the file again; aged and trimmed by the controller together with
// its other caches.
#ifndef EDITOR_TIMELINE_WAVECACHE_H
#define EDITOR_TIMELINE_WAVECACHE_H

#include <stdint.h>

#include "editor/engine/cachebase.h"

class Asset;

class WaveCacheItem : public CacheItemBase {
 public:
  WaveCacheItem();
  ~WaveCacheItem() override;
  int64_t get_size() override;

  int channel;
  // The range is [position, end).
  int64_t end;
  double high;
  double low;
};

class WaveCache : public CacheBase {
 public:
  WaveCache();
  ~WaveCache() override;

  // The item of exactly this asset id, channel and range, returned with the
  // cache's lock held: the caller reads high and low, then calls unlock.
  // Null, with the lock released, when there is none.
  WaveCacheItem *get_wave(int asset_id, int channel, int64_t start,
                          int64_t end);
  void put_wave(Asset *asset, int channel, int64_t start, int64_t end,
                double high, double low);
};

#endif
