// A counting signal with a title: lock waits until the value is positive and
// takes one, unlock gives one back and wakes one waiter. A two-state
// condition only knows 0 and 1, so unlocks do not accumulate. The lock table
// shows a caller only while it waits.
#ifndef BASE_CONDITION_H
#define BASE_CONDITION_H

#include <pthread.h>

class Condition {
 public:
  Condition(int init_value = 0, const char *title = 0, int is_binary = 0);
  ~Condition();

  int lock(const char *location);
  int unlock();
  // 0 when taken, 1 when MICROSECONDS ran out first.
  int timed_lock(int microseconds, const char *location);
  // Read without locking.
  int get_value();
  // Back to the initial value; the lock table is not touched.
  void reset();

  pthread_cond_t cond;
  pthread_mutex_t mutex;
  int value;
  int init_value;
  int is_binary;
  const char *title;
};

#endif
