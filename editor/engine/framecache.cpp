/*
 * Stores frames in the position-keyed list of the base cache and finds them again by rate, layer,
 * source and picture format. Both frame_exists overloads run the same walk, find_frame, and differ
 * just in how they compare the picture. put_frame and the two get methods take the lock themselves
 * before calling frame_exists, which takes none. A hit renews the item's age.
 */
#include "editor/engine/framecache.h"

#include <math.h>
#include <string.h>

#include "base/mutex.h"
#include "base/vframe.h"
#include "editor/model/asset.h"

FrameCacheItem::FrameCacheItem()
    : data(nullptr), frame_rate(30000.0 / 1001), layer(0) {}

// The item owns its frame, so deleting an item invalidates a pointer lent by get_frame_ptr.
FrameCacheItem::~FrameCacheItem() { delete data; }

int64_t FrameCacheItem::get_size() {
  if (!data) return 0;
  return data->get_data_size() + (path ? strlen(path) : 0);
}

FrameCache::FrameCache() {}

FrameCache::~FrameCache() {}

// The walk over the items at one position shared by both matching rules.
template <class Match>
static int find_frame(FrameCache *cache, int64_t position, int layer,
                      double frame_rate, int source_id,
                      FrameCacheItem **item_return, Match match) {
  *item_return = nullptr;
  // Relies on items of equal position being neighbours in the list; the first match wins.
  for (CacheItemBase *base = cache->get_item(position);
       base && base->position == position; base = base->next) {
    FrameCacheItem *item = (FrameCacheItem *)base;
    // Rates less than 0.001 apart count as equal: 29.97 matches 30000/1001 (about 29.97003), 30
    // does not.
    if (fabs(item->frame_rate - frame_rate) >= 0.001) continue;
    if (item->layer != layer) continue;
    if (!item->data || !match(item->data)) continue;
    // An id of -1 on either side matches any source: a search for 5 accepts items with 5 or -1 and
    // passes over 7.
    if (source_id != -1 && item->source_id != -1 &&
        item->source_id != source_id)
      continue;
    *item_return = item;
    return 1;
  }
  return 0;
}

int FrameCache::frame_exists(VFrame *format, int64_t position, int layer,
                             double frame_rate, FrameCacheItem **item_return,
                             int source_id) {
  return find_frame(
      this, position, layer, frame_rate, source_id, item_return,
      [format](VFrame *data) { return data->equivalent(format, 1); });
}

int FrameCache::frame_exists(int64_t position, int layer, double frame_rate,
                             int color_model, int w, int h,
                             FrameCacheItem **item_return, int source_id) {
  return find_frame(this, position, layer, frame_rate, source_id, item_return,
                    [=](VFrame *data) {
                      return data->get_color_model() == color_model &&
                             data->get_w() == w && data->get_h() == h;
                    });
}

void FrameCache::put_frame(VFrame *frame, int64_t position, int layer,
                           double frame_rate, int copy, Asset *asset) {
  lock->lock("FrameCache::put_frame");
  FrameCacheItem *item = nullptr;
  // The search and the insertion share one hold of the lock, so two threads cannot both add the
  // same frame.
  if (frame_exists(frame, position, layer, frame_rate, &item,
                   asset ? asset->id : -1)) {
    item->age = get_age();
    lock->unlock();
    // A frame handed over is the cache's either way: the caller forgets it.
    if (!copy) delete frame;
    return;
  }
  item = new FrameCacheItem;
  item->data = copy ? new VFrame(*frame) : frame;
  item->position = position;
  item->frame_rate = frame_rate;
  item->layer = layer;
  if (asset) {
    item->source_id = asset->id;
    item->set_path(asset->path);
  }
  item->age = get_age();
  put_item(item);
  lock->unlock();
}

int FrameCache::get_frame(VFrame *frame, int64_t position, int layer,
                          double frame_rate, int source_id) {
  lock->lock("FrameCache::get_frame");
  FrameCacheItem *item = nullptr;
  // The caller's frame is both the search pattern and the destination, so its format and stacks
  // must be set before the call; a miss leaves it untouched.
  int result =
      frame_exists(frame, position, layer, frame_rate, &item, source_id);
  if (result) {
    frame->copy_from(item->data);
    frame->copy_stacks(item->data);
    item->age = get_age();
  }
  lock->unlock();
  return result;
}

VFrame *FrameCache::get_frame_ptr(int64_t position, int layer,
                                  double frame_rate, int color_model, int w,
                                  int h, int source_id) {
  lock->lock("FrameCache::get_frame_ptr");
  FrameCacheItem *item = nullptr;
  if (frame_exists(position, layer, frame_rate, color_model, w, h, &item,
                   source_id)) {
    item->age = get_age();
    // Returns without unlocking, so that no thread that waits for the lock can remove the item
    // while the caller reads it.
    return item->data;
  }
  lock->unlock();
  return nullptr;
}

void FrameCache::dump() {}
