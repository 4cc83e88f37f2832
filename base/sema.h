// A process-private POSIX semaphore with a title, reported to the
// GX_Signals lock table like a Mutex.
#ifndef BASE_SEMA_H
#define BASE_SEMA_H

#include <semaphore.h>

class Sema {
 public:
  Sema(int init_value = 1, const char *title = 0);
  ~Sema();

  int lock(const char *location);
  int unlock();
  int get_value();
  // Back to the initial count, dropping every lock-table entry of this lock.
  void reset();

  sem_t sem;
  const char *title;
  int init_value;
};

#endif
