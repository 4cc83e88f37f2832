/*
 * Files waveform extremes in the base class's list under their start position, and looks them up
 * by walking the items that share that start.
 */
#include "editor/timeline/wavecache.h"

#include <string.h>

#include "base/mutex.h"
#include "editor/model/asset.h"

WaveCacheItem::WaveCacheItem() : channel(0), end(0), high(0), low(0) {}

WaveCacheItem::~WaveCacheItem() {}

int64_t WaveCacheItem::get_size() {
  // A path of 30 characters counts as 94, and an item without a path as 64.
  return (path ? (int64_t)strlen(path) : 0) + 64;
}

WaveCache::WaveCache() {}

WaveCache::~WaveCache() {}

WaveCacheItem *WaveCache::get_wave(int asset_id, int channel, int64_t start,
                                   int64_t end) {
  lock->lock("WaveCache::get_wave");
  // Different assets, channels and range ends can share a start, so the walk goes on until the
  // position changes.
  for (CacheItemBase *base = get_item(start); base && base->position == start;
       base = base->next) {
    WaveCacheItem *item = (WaveCacheItem *)base;
    if (item->source_id == asset_id && item->channel == channel &&
        item->end == end) {
      // A hit renews the item's age, so it counts as recently used.
      item->age = get_age();
      return item;
    }
  }
  lock->unlock();
  return nullptr;
}

void WaveCache::put_wave(Asset *asset, int channel, int64_t start,
                         int64_t end, double high, double low) {
  lock->lock("WaveCache::put_wave");
  WaveCacheItem *item = new WaveCacheItem;
  // Waves stored without an asset share the id -1.
  item->source_id = asset ? asset->id : -1;
  item->set_path(asset ? asset->path : nullptr);
  item->position = start;
  item->channel = channel;
  item->end = end;
  item->high = high;
  item->low = low;
  item->age = get_age();
  put_item(item);
  lock->unlock();
}
