// The cache of open media files, one per asset path, lent to one reader at
// a time. Opening a file is slow, and a playing project reads the same
// files again and again, so files stay open between readers with their
// decoding state and their own decoded frames. The cache keeps below the
// preferences' cache size by first dropping decoded frames of the least
// recently used file, and closing that file once it holds none.
//
// The file work of an item (opening, measuring, trimming) is virtual, and
// so is the making of items, so that a cache over files of another kind
// can stand in.
#ifndef EDITOR_ENGINE_CICACHE_H
#define EDITOR_ENGINE_CICACHE_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/arraylist.h"
#include "base/linklist.h"
#include "editor/fileio/filesource.h"
#include "editor/model/garbage.h"

class Asset;
class CICache;
class Condition;
class EDL;
class File;
class Mutex;
class PluginServer;
class Preferences;

class CICacheItem : public ListItem<CICacheItem>, public GarbageObject {
 public:
  // Copies ASSET; the file is opened by open_file.
  CICacheItem(CICache *cache, EDL *edl, Asset *asset);
  ~CICacheItem() override;

  // Opens the item's file for reading with the reader's session settings;
  // 0 on success. On failure no file is kept.
  virtual int open_file(EDL *edl);
  // Bytes the open file holds.
  virtual int64_t get_memory_usage();
  // Drops the oldest decoded frame of the file: 0 when one was dropped, 1
  // when it held none.
  virtual int purge_cache();

  File *file;
  // The usage last measured, part of the cache's running total.
  int64_t counted;
  int age;
  Asset *asset;
  Condition *item_lock;
  int checked_out;
  CICache *cache;
};

class CICache : public List<CICacheItem>, public FileSource {
 public:
  CICache(Preferences *preferences = nullptr,
          ArrayList<PluginServer *> *plugindb = nullptr);
  virtual ~CICache();
  CICache(const CICache &) = delete;
  CICache &operator=(const CICache &) = delete;

  // The open file of ASSET's path, lent to the caller, who gives it back
  // with check_in; null when it cannot be opened. A file lent to another
  // reader is waited for with BLOCK set, else null at once.
  File *check_out(Asset *asset, EDL *edl, int block = 1) override;
  // Gives the file of ASSET back and trims the cache. Returns 0.
  int check_in(Asset *asset) override;

  // Trims until the memory in use fits the cache size; returns the memory
  // in use after. Each file is measured when it comes back, so while the
  // running total fits nothing is measured; over the size every file is
  // measured again before trimming.
  int64_t age();
  // Measures every open file, bringing the running total up to date.
  int64_t get_memory_usage(int use_lock);
  int get_oldest();
  // One step of trimming: 1 when the cache is empty, else 0.
  int delete_oldest();
  // Closes the file of an asset leaving the project, unless it is lent.
  int delete_entry(Asset *asset);
  int delete_entry(const char *path);
  // Closes every file that is not lent.
  void remove_all();
  void dump();

  Preferences *preferences;
  ArrayList<PluginServer *> *plugindb;
  Mutex *total_lock;

 protected:
  // A new item for ASSET, its file not yet opened.
  virtual CICacheItem *new_item(EDL *edl, Asset *asset);

 private:
  CICacheItem *find(const char *path);
  // Unlinks ITEM and gives it to Garbage, which destroys it once its last
  // user let go. Caller holds total_lock.
  void delete_item(CICacheItem *item);
  // Measures ITEM again into the running total. Caller holds total_lock.
  void count(CICacheItem *item);

  // Readers waiting for a lent file sleep until any file comes back. A
  // check-in wakes all of them, so one waiting for another path cannot
  // take the wake-up meant for this one.
  std::mutex check_out_mutex;
  std::condition_variable check_out_lock;
  int64_t check_ins;
  // The sum of the items' counted usage. Read without total_lock only to
  // decide whether trimming can be skipped.
  std::atomic<int64_t> counted_total;
};

#endif
