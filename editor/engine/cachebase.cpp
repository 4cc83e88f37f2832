/*
 * Keeps cached items in a list sorted by position and remembers in current_item where the last
 * search ended. Insertion and look-up both go through seek, which walks from that cursor in either
 * direction, under a lock the caller already holds. Measuring, trimming and removal take the lock
 * themselves and scan the list, and a removal that hits the cursor's item clears the cursor.
 */
#include "editor/engine/cachebase.h"

#include <limits.h>
#include <string.h>

#include "base/mutex.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"

CacheItemBase::CacheItemBase()
    : source_id(-1), path(nullptr), age(0), position(0) {}

CacheItemBase::~CacheItemBase() { delete[] path; }

int64_t CacheItemBase::get_size() { return 0; }

void CacheItemBase::set_path(const char *path) {
  delete[] this->path;
  this->path = nullptr;
  if (!path) return;
  this->path = new char[strlen(path) + 1];
  strcpy(this->path, path);
}

CacheBase::CacheBase() : current_item(nullptr) {
  lock = new Mutex("CacheBase::lock");
}

CacheBase::~CacheBase() {
  current_item = nullptr;
  while (last) delete last;
  delete lock;
}

int CacheBase::get_age() { return EDL::next_id(); }

CacheItemBase *CacheBase::seek(int64_t position) {
  CacheItemBase *item = current_item ? current_item : first;
  if (!item) return nullptr;
  // With items at 10, 20, 20 and 30, seeking 20 from 10 walks forward to the first 20, and from 30
  // it walks back past the second 20 to the same item.
  if (item->position < position) {
    while (item && item->position < position) item = item->next;
  } else {
    while (item->previous && item->previous->position >= position)
      item = item->previous;
  }
  return item;
}

void CacheBase::put_item(CacheItemBase *item) {
  // insert_before appends for a null place: every item lies before.
  insert_before(seek(item->position), item);
  current_item = item;
}

CacheItemBase *CacheBase::get_item(int64_t position) {
  CacheItemBase *item = seek(position);
  // A miss moves the cursor as well, to the next later item; past the last item the cursor stays
  // where it was.
  if (item) current_item = item;
  if (item && item->position == position) return item;
  return nullptr;
}

int64_t CacheBase::get_memory_usage() {
  int64_t result = 0;
  lock->lock("CacheBase::get_memory_usage");
  for (CacheItemBase *item = first; item; item = item->next)
    result += item->get_size();
  lock->unlock();
  return result;
}

int CacheBase::delete_oldest() {
  lock->lock("CacheBase::delete_oldest");
  CacheItemBase *oldest = first;
  for (CacheItemBase *item = first; item; item = item->next)
    if (item->age < oldest->age) oldest = item;
  if (!oldest) {
    lock->unlock();
    return 1;
  }
  // Left in place, the cursor would point at freed memory and the next seek would start there.
  if (oldest == current_item) current_item = nullptr;
  delete oldest;
  lock->unlock();
  return 0;
}

int CacheBase::get_oldest() {
  int result = INT_MAX;
  lock->lock("CacheBase::get_oldest");
  for (CacheItemBase *item = first; item; item = item->next)
    if (item->age < result) result = item->age;
  lock->unlock();
  return result;
}

void CacheBase::remove_all() {
  lock->lock("CacheBase::remove_all");
  while (last) delete last;
  current_item = nullptr;
  lock->unlock();
}

void CacheBase::remove_asset(Asset *asset) {
  lock->lock("CacheBase::remove_id");
  for (CacheItemBase *item = first; item;) {
    // Read before the delete, which takes the item and its links away.
    CacheItemBase *next = item->next;
    if ((item->path && !strcmp(item->path, asset->path)) ||
        item->source_id == asset->id) {
      if (item == current_item) current_item = nullptr;
      delete item;
    }
    item = next;
  }
  lock->unlock();
}

void CacheBase::unlock() { lock->unlock(); }
