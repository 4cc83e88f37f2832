/*
 * Wraps a pthread mutex so that, with recursive set, the owning thread can lock it again, and
 * reports waiting, holding and release to GX_Signals. Callers contend for mutex; recursive_lock
 * guards the owner and depth for moments only and is not held while waiting for mutex.
 */
#include "base/mutex.h"

#include <errno.h>
#include <stdio.h>

#include "base/gxsignals.h"

namespace {

void print_error(const char *message, int code) {
  // pthread calls return their error code, while perror reads errno.
  errno = code;
  perror(message);
}

}  // namespace

// count is written under the lock but read by is_locked without it, so it
// goes through atomic loads and stores.
Mutex::Mutex(const char *title, int recursive)
    : count(0),
      thread_id(0),
      thread_id_valid(0),
      recursive(recursive),
      title(title) {
  pthread_mutex_init(&mutex, 0);
  pthread_mutex_init(&recursive_lock, 0);
}

Mutex::~Mutex() {
  pthread_mutex_destroy(&mutex);
  pthread_mutex_destroy(&recursive_lock);
  GX_Signals::unset_all_locks(this);
}

int Mutex::lock(const char *location) {
  if (recursive) {
    pthread_mutex_lock(&recursive_lock);
    // A nested lock by the owner only raises count, say 1 to 2; the first unlock then returns
    // early at 1 and the second releases mutex.
    if (thread_id_valid && pthread_equal(thread_id, pthread_self())) {
      __atomic_store_n(&count, count + 1, __ATOMIC_RELAXED);
      pthread_mutex_unlock(&recursive_lock);
      return 0;
    }
    pthread_mutex_unlock(&recursive_lock);
  }

  // Recorded before blocking, so a dump during a deadlock shows this waiter.
  int id = GX_Signals::set_lock(this, title, location);
  int result = pthread_mutex_lock(&mutex);
  if (result) print_error("Mutex::lock", result);

  if (recursive) {
    pthread_mutex_lock(&recursive_lock);
    __atomic_store_n(&count, 1, __ATOMIC_RELAXED);
    thread_id = pthread_self();
    thread_id_valid = 1;
    pthread_mutex_unlock(&recursive_lock);
  } else {
    __atomic_store_n(&count, 1, __ATOMIC_RELAXED);
  }
  GX_Signals::set_lock2(id);
  return 0;
}

int Mutex::unlock() {
  if (recursive) {
    pthread_mutex_lock(&recursive_lock);
    __atomic_store_n(&count, count - 1, __ATOMIC_RELAXED);
    if (count > 0) {
      pthread_mutex_unlock(&recursive_lock);
      return 0;
    }
    // Cleared while mutex is still held; later, this could erase the next owner's id.
    thread_id = 0;
    thread_id_valid = 0;
    pthread_mutex_unlock(&recursive_lock);
  } else {
    __atomic_store_n(&count, 0, __ATOMIC_RELAXED);
  }

  // Precedes the release, since afterwards the first held entry could be another thread's.
  GX_Signals::unset_lock(this);
  int result = pthread_mutex_unlock(&mutex);
  if (result) print_error("Mutex::unlock", result);
  return 0;
}

int Mutex::trylock() { return pthread_mutex_trylock(&mutex); }

// The depth may be stale on return and omits locks taken by trylock.
int Mutex::is_locked() { return __atomic_load_n(&count, __ATOMIC_RELAXED); }

int Mutex::reset() {
  pthread_mutex_destroy(&mutex);
  pthread_mutex_init(&mutex, 0);
  __atomic_store_n(&count, 0, __ATOMIC_RELAXED);
  thread_id = 0;
  thread_id_valid = 0;
  GX_Signals::unset_all_locks(this);
  return 0;
}
