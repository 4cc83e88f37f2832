// Small in-memory caches kept sorted by position, with one lock and age
// stamps from the process-wide id counter, so that the owner of several
// caches can compare their ages and trim the least recently used item of
// all of them. The caches never bound themselves: their owners call
// delete_oldest.
#ifndef EDITOR_ENGINE_CACHEBASE_H
#define EDITOR_ENGINE_CACHEBASE_H

#include <stdint.h>

#include "base/linklist.h"

class Asset;
class Mutex;

class CacheItemBase : public ListItem<CacheItemBase> {
 public:
  CacheItemBase();
  ~CacheItemBase() override;
  CacheItemBase(const CacheItemBase &) = delete;
  CacheItemBase &operator=(const CacheItemBase &) = delete;

  // Bytes the item holds.
  virtual int64_t get_size();
  // Takes a copy of PATH (none for null).
  void set_path(const char *path);

  // Id of the asset the item came from, -1 for none.
  int source_id;
  char *path;
  int age;
  // The key on the source's timeline: a frame number for frames.
  int64_t position;
};

class CacheBase : public List<CacheItemBase> {
 public:
  CacheBase();
  ~CacheBase() override;
  CacheBase(const CacheBase &) = delete;
  CacheBase &operator=(const CacheBase &) = delete;

  // A new age stamp, younger than every one given before.
  int get_age();

  // Inserts ITEM before the items of an equal position. Caller holds lock.
  void put_item(CacheItemBase *item);
  // The first item at POSITION or null. Caller holds lock.
  CacheItemBase *get_item(int64_t position);

  int64_t get_memory_usage();
  // Deletes the least recently used item: 0 after deleting, 1 when empty.
  int delete_oldest();
  // The smallest age, or the largest int when empty.
  int get_oldest();
  void remove_all();
  // Every item of ASSET's path or id.
  void remove_asset(Asset *asset);
  // Ends a borrowing look-up that returned with the lock held.
  void unlock();

  Mutex *lock;
  // Where the last look-up or insertion ended: the next search starts
  // there, since reads mostly move forward a little at a time.
  CacheItemBase *current_item;

 private:
  // The first item at or after POSITION, searched from current_item; null
  // when every item lies before it.
  CacheItemBase *seek(int64_t position);
};

#endif
