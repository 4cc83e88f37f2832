#include "editor/engine/cicache.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"

CICacheItem::CICacheItem(CICache *cache, EDL *edl, Asset *asset)
    : GarbageObject("CICacheItem") {
  this->cache = cache;
  age = EDL::next_id();
  this->asset = new Asset(*asset);
  item_lock = new Condition(1, "CICacheItem::item_lock");
  checked_out = 0;
  file = nullptr;
  counted = 0;
}

CICacheItem::~CICacheItem() {
  delete file;
  Garbage::delete_object(asset);
  delete item_lock;
}

// A File set up as the session asks, opened for reading; on failure no
// file is kept and readers render nothing from it.
int CICacheItem::open_file(EDL *edl) {
  Preferences *preferences = cache ? cache->preferences : nullptr;
  EDLSession *session = edl ? edl->session : nullptr;
  File *opened = new File;
  opened->set_processors(preferences ? preferences->processors : 1);
  if (session) {
    opened->set_preload(session->playback_preload);
    opened->set_subtitle(session->decode_subtitles ? session->subtitle_number
                                                   : -1);
    opened->set_interpolate_raw(session->interpolate_raw);
    opened->set_white_balance_raw(session->white_balance_raw);
    asset->divx_use_deblocking = session->mpeg4_deblock;
  }
  if (opened->open_file(preferences, asset, 1, 0, 0, 0)) {
    delete opened;
    return 1;
  }
  file = opened;
  return 0;
}

int64_t CICacheItem::get_memory_usage() {
  return file ? file->get_memory_usage() : 0;
}

// 0 when the file dropped a decoded frame.
int CICacheItem::purge_cache() { return file ? file->purge_cache() : 1; }

CICache::CICache(Preferences *preferences, ArrayList<PluginServer *> *plugindb)
    : preferences(preferences),
      plugindb(plugindb),
      check_ins(0),
      counted_total(0) {
  total_lock = new Mutex("CICache::total_lock");
}

CICache::~CICache() {
  // A lent item outlives the cache until its reader lets go.
  while (last) delete_item(last);
  delete total_lock;
}

CICacheItem *CICache::new_item(EDL *edl, Asset *asset) {
  return new CICacheItem(this, edl, asset);
}

CICacheItem *CICache::find(const char *path) {
  for (CICacheItem *item = first; item; item = item->next)
    if (!strcmp(item->asset->path, path)) return item;
  return nullptr;
}

void CICache::delete_item(CICacheItem *item) {
  counted_total -= item->counted;
  item->counted = 0;
  remove_pointer(item);
  Garbage::delete_object(item);
}

File *CICache::check_out(Asset *asset, EDL *edl, int block) {
  if (!asset) return nullptr;
  while (1) {
    total_lock->lock("CICache::check_out");
    CICacheItem *item = find(asset->path);
    if (!item) {
      // Opened under the lock, so two readers never open one path twice
      // and the first to come gets it.
      item = new_item(edl, asset);
      append(item);
      if (item->open_file(edl) || !item->file) {
        delete_item(item);
        total_lock->unlock();
        return nullptr;
      }
      count(item);
    }
    if (!item->checked_out) {
      item->checked_out = 1;
      item->age = EDL::next_id();
      item->add_user();
      File *file = item->file;
      total_lock->unlock();
      return file;
    }
    if (!block) {
      total_lock->unlock();
      return nullptr;
    }
    // Counting the check-ins seen while the file is known to be lent: any
    // check-in after this moment ends the wait.
    std::unique_lock<std::mutex> wait(check_out_mutex);
    int64_t seen = check_ins;
    total_lock->unlock();
    check_out_lock.wait(wait, [&] { return check_ins != seen; });
  }
}

int CICache::check_in(Asset *asset) {
  total_lock->lock("CICache::check_in");
  CICacheItem *item = find(asset->path);
  if (item && item->checked_out) {
    item->checked_out = 0;
    // What the reader decoded counts from now on.
    count(item);
    item->remove_user();
  }
  total_lock->unlock();
  {
    std::lock_guard<std::mutex> wake(check_out_mutex);
    check_ins++;
  }
  check_out_lock.notify_all();
  age();
  return 0;
}

void CICache::count(CICacheItem *item) {
  int64_t usage = item->file ? item->get_memory_usage() : 0;
  counted_total += usage - item->counted;
  item->counted = usage;
}

int64_t CICache::age() {
  if (!preferences) return get_memory_usage(1);
  // Every reader that changed a file has counted it on check-in, so a
  // total within the size needs no trimming and no measuring.
  int64_t counted = counted_total;
  if (counted <= preferences->cache_size) return counted;
  int64_t memory_usage = get_memory_usage(1);
  while (memory_usage > preferences->cache_size) {
    if (delete_oldest()) break;
    // Measured under the lock: readers check files out and in meanwhile.
    int64_t after = get_memory_usage(1);
    if (after == memory_usage) break;
    memory_usage = after;
  }
  return memory_usage;
}

int64_t CICache::get_memory_usage(int use_lock) {
  if (use_lock) total_lock->lock("CICache::get_memory_usage");
  int64_t result = 0;
  for (CICacheItem *item = first; item; item = item->next) {
    count(item);
    result += item->counted;
  }
  if (use_lock) total_lock->unlock();
  return result;
}

int CICache::get_oldest() {
  total_lock->lock("CICache::get_oldest");
  int result = INT_MAX;
  for (CICacheItem *item = first; item; item = item->next)
    if (item->age < result) result = item->age;
  total_lock->unlock();
  return result;
}

int CICache::delete_oldest() {
  total_lock->lock("CICache::delete_oldest");
  CICacheItem *oldest = nullptr;
  for (CICacheItem *item = last; item; item = item->previous)
    if (!oldest || item->age < oldest->age) oldest = item;
  if (!oldest) {
    total_lock->unlock();
    return 1;
  }
  // Decoded frames go first; the file closes only when it holds none.
  int purged = oldest->file && !oldest->purge_cache();
  if (purged) count(oldest);
  if (!purged && !oldest->checked_out) delete_item(oldest);
  total_lock->unlock();
  return 0;
}

int CICache::delete_entry(const char *path) {
  total_lock->lock("CICache::delete_entry");
  CICacheItem *item = find(path);
  if (item && !item->checked_out) delete_item(item);
  total_lock->unlock();
  return 0;
}

int CICache::delete_entry(Asset *asset) { return delete_entry(asset->path); }

void CICache::remove_all() {
  total_lock->lock("CICache::remove_all");
  for (CICacheItem *item = first; item;) {
    CICacheItem *next = item->next;
    if (!item->checked_out) delete_item(item);
    item = next;
  }
  total_lock->unlock();
}

void CICache::dump() {
  int64_t total = get_memory_usage(1);
  total_lock->lock("CICache::dump");
  printf("CICache::dump total size %lld\n", (long long)total);
  for (CICacheItem *item = first; item; item = item->next)
    printf("cache item %x asset %x %s age=%d\n", (unsigned)(uintptr_t)item,
           (unsigned)(uintptr_t)item->asset, item->asset->path, item->age);
  total_lock->unlock();
}
