#include "base/sema.h"

#include <errno.h>

#include "base/gxsignals.h"

Sema::Sema(int init_value, const char *title)
    : title(title), init_value(init_value) {
  sem_init(&sem, 0, init_value);
}

Sema::~Sema() {
  sem_destroy(&sem);
  GX_Signals::unset_all_locks(this);
}

int Sema::lock(const char *location) {
  int id = GX_Signals::set_lock(this, title, location);
  // A signal handler (such as the SIGPIPE handler) interrupts sem_wait even
  // when it was installed to restart calls; the wait goes on until the
  // semaphore is really taken.
  while (sem_wait(&sem) != 0 && errno == EINTR) {
  }
  GX_Signals::set_lock2(id);
  return 0;
}

int Sema::unlock() {
  GX_Signals::unset_lock(this);
  return sem_post(&sem);
}

int Sema::get_value() {
  int value = 0;
  sem_getvalue(&sem, &value);
  return value;
}

void Sema::reset() {
  sem_destroy(&sem);
  sem_init(&sem, 0, init_value);
  GX_Signals::unset_all_locks(this);
}
