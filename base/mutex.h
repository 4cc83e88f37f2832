// A lock with a title, optionally re-entrant for its owner. Every first-level
// lock and last-level unlock is reported to the GX_Signals lock table with
// the caller's location text. Titles and locations are kept by reference:
// pass string literals.
#ifndef BASE_MUTEX_H
#define BASE_MUTEX_H

#include <pthread.h>

class Mutex {
 public:
  Mutex(const char *title, int recursive = 0);
  ~Mutex();

  int lock(const char *location);
  int unlock();
  // One try of the system lock: 0 when taken, EBUSY when held. Neither
  // counted nor reported.
  int trylock();
  // The lock depth, read without locking.
  int is_locked();
  // Back to unlocked, dropping every lock-table entry of this lock.
  int reset();

  int count;
  pthread_t thread_id;
  int thread_id_valid;
  int recursive;
  pthread_mutex_t recursive_lock;
  pthread_mutex_t mutex;
  const char *title;
};

#endif
