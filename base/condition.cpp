#include "base/condition.h"

#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "base/gxsignals.h"

// value is written under mutex but read by get_value without it, so it goes
// through atomic loads and stores.
Condition::Condition(int init_value, const char *title, int is_binary)
    : value(init_value),
      init_value(init_value),
      is_binary(is_binary),
      title(title) {
  pthread_mutex_init(&mutex, 0);
  // Timed waits run on the monotonic clock: a step of the wall clock
  // (the time being set) neither stretches nor cuts them short.
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&cond, &attributes);
  pthread_condattr_destroy(&attributes);
}

Condition::~Condition() {
  pthread_cond_destroy(&cond);
  pthread_mutex_destroy(&mutex);
  GX_Signals::unset_all_locks(this);
}

void Condition::reset() {
  // The count goes back to its start under the mutex. Other threads may
  // signal the condition meanwhile (a window that ended still receives
  // events), so the mutex and the condition variable are never remade
  // under them.
  pthread_mutex_lock(&mutex);
  __atomic_store_n(&value, init_value, __ATOMIC_RELAXED);
  pthread_mutex_unlock(&mutex);
}

int Condition::lock(const char *location) {
  int id = GX_Signals::set_lock(this, title, location);
  pthread_mutex_lock(&mutex);
  while (value <= 0) pthread_cond_wait(&cond, &mutex);
  GX_Signals::unset_lock2(id);
  __atomic_store_n(&value, is_binary ? 0 : value - 1, __ATOMIC_RELAXED);
  pthread_mutex_unlock(&mutex);
  return 0;
}

int Condition::unlock() {
  pthread_mutex_lock(&mutex);
  __atomic_store_n(&value, is_binary ? 1 : value + 1, __ATOMIC_RELAXED);
  pthread_cond_signal(&cond);
  pthread_mutex_unlock(&mutex);
  return 0;
}

int Condition::timed_lock(int microseconds, const char *location) {
  int id = GX_Signals::set_lock(this, title, location);
  pthread_mutex_lock(&mutex);

  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += microseconds / 1000000;
  deadline.tv_nsec += (long)(microseconds % 1000000) * 1000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_nsec -= 1000000000;
    deadline.tv_sec++;
  }

  while (value <= 0) {
    int result = pthread_cond_timedwait(&cond, &mutex, &deadline);
    // Any failure ends the wait: a deadline the system rejects (a negative
    // time) would otherwise make this loop spin.
    if (result && value <= 0) {
      GX_Signals::unset_lock2(id);
      pthread_mutex_unlock(&mutex);
      return 1;
    }
  }
  GX_Signals::unset_lock2(id);
  __atomic_store_n(&value, is_binary ? 0 : value - 1, __ATOMIC_RELAXED);
  pthread_mutex_unlock(&mutex);
  return 0;
}

int Condition::get_value() { return __atomic_load_n(&value, __ATOMIC_RELAXED); }
