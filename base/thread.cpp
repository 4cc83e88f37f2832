#include "base/thread.h"

#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

void print_error(const char *message, int code) {
  errno = code;
  perror(message);
}

// The started joinable threads that nobody has joined yet. Whoever takes a
// thread off the list joins it, so that a thread is joined exactly once
// whether its owner or join_finished comes first.
std::mutex &joinable_lock() {
  static std::mutex *lock = new std::mutex;
  return *lock;
}

std::vector<Thread *> &joinable() {
  static std::vector<Thread *> *list = new std::vector<Thread *>;
  return *list;
}

// Takes THREAD off the list; false when it was not on it.
bool take_joinable(Thread *thread) {
  std::vector<Thread *> &list = joinable();
  auto at = std::find(list.begin(), list.end(), thread);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

}  // namespace

Thread::Thread(int synchronous, int realtime, int autodelete)
    : synchronous(synchronous),
      realtime(realtime),
      autodelete(autodelete),
      thread_running(0),
      tid((pthread_t)-1),
      tid_valid(0),
      cancel_enabled(0) {}

Thread::~Thread() {
  std::lock_guard<std::mutex> lock(joinable_lock());
  take_joinable(this);
}

void Thread::start() {
  // Started again without a join: the earlier thread of this object has
  // ended its run (or is ending it) and is joined first, so that it is not
  // left behind.
  if (synchronous) {
    bool listed = false;
    {
      std::lock_guard<std::mutex> lock(joinable_lock());
      listed = take_joinable(this);
    }
    if (listed) pthread_join(tid, 0);
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  __atomic_store_n(&thread_running, 1, __ATOMIC_RELEASE);

  // A thread started by a realtime thread is realtime too.
  if (!realtime) realtime = calculate_realtime();
  if (!synchronous) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

  if (realtime && getuid() == 0) {
    struct sched_param param;
    param.sched_priority = 50;
    int result = pthread_attr_setschedpolicy(&attr, SCHED_RR);
    if (result)
      print_error("Thread::start pthread_attr_setschedpolicy", result);
    result = pthread_attr_setschedparam(&attr, &param);
    if (result) print_error("Thread::start pthread_attr_setschedparam", result);
  } else {
    int result = pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
    if (result)
      print_error("Thread::start pthread_attr_setinheritsched", result);
  }

  // A detached thread that deletes itself may be gone before pthread_create
  // returns, so this object is not written after a successful start in that
  // case: the thread stores its own id.
  int self_deleting = autodelete && !synchronous;
  tid_valid = 1;
  pthread_t other_tid;
  // Listed before the thread can end, with its id in place.
  int joinable_thread = synchronous;
  std::unique_lock<std::mutex> listing(joinable_lock(), std::defer_lock);
  if (joinable_thread) listing.lock();
  int result = pthread_create(self_deleting ? &other_tid : &tid, &attr,
                              entrypoint, this);
  pthread_attr_destroy(&attr);
  if (joinable_thread && !result) joinable().push_back(this);
  if (listing.owns_lock()) listing.unlock();
  if (result) {
    // No thread exists: join and cancel then treat the object as one that
    // never started.
    print_error("Thread::start pthread_create", result);
    tid = (pthread_t)-1;
    tid_valid = 0;
    __atomic_store_n(&thread_running, 0, __ATOMIC_RELEASE);
  }
}

void *Thread::entrypoint(void *thread) {
  Thread *object = (Thread *)thread;
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, 0);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, 0);
  object->cancel_enabled = 0;
  if (object->autodelete && !object->synchronous) object->tid = pthread_self();

  if (object->realtime && getuid() == 0) {
    struct sched_param param;
    param.sched_priority = 1;
    int result = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    if (result)
      print_error("Thread::entrypoint pthread_attr_setschedpolicy", result);
  }

  object->run();

  // A cancellation left enabled by run must not cut the bookkeeping short,
  // and the flags are read before the owner may see the thread finished and
  // delete the object.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, 0);
  int self_deleting = object->autodelete && !object->synchronous;
  __atomic_store_n(&object->thread_running, 0, __ATOMIC_RELEASE);
  if (self_deleting) delete object;
  return 0;
}

int Thread::join() {
  bool listed = false;
  if (tid_valid && synchronous) {
    std::lock_guard<std::mutex> lock(joinable_lock());
    listed = take_joinable(this);
  }
  if (listed) pthread_join(tid, 0);
  tid = (pthread_t)-1;
  tid_valid = 0;
  if (autodelete && synchronous) delete this;
  return 0;
}

int Thread::join_finished() {
  std::vector<pthread_t> finished;
  {
    std::lock_guard<std::mutex> lock(joinable_lock());
    std::vector<Thread *> &list = joinable();
    for (size_t i = 0; i < list.size();) {
      if (list[i]->running()) {
        i++;
        continue;
      }
      finished.push_back(list[i]->tid);
      list.erase(list.begin() + i);
    }
  }
  for (pthread_t thread : finished) pthread_join(thread, 0);
  return (int)finished.size();
}

int Thread::join_listed(pthread_t thread) {
  // A thread cannot wait for itself.
  if (pthread_equal(thread, pthread_self())) return 0;
  bool listed = false;
  {
    std::lock_guard<std::mutex> lock(joinable_lock());
    std::vector<Thread *> &list = joinable();
    for (size_t i = 0; i < list.size(); i++) {
      if (!pthread_equal(list[i]->tid, thread)) continue;
      list.erase(list.begin() + i);
      listed = true;
      break;
    }
  }
  if (listed) pthread_join(thread, 0);
  return listed ? 1 : 0;
}

int Thread::cancel() {
  // A detached thread whose run has returned may no longer exist, nor may
  // a synchronous one that join_finished collected.
  bool exists = false;
  if (tid_valid && synchronous) {
    std::lock_guard<std::mutex> lock(joinable_lock());
    std::vector<Thread *> &list = joinable();
    exists = std::find(list.begin(), list.end(), this) != list.end();
  } else if (tid_valid) {
    exists = running();
  }
  if (exists) pthread_cancel(tid);
  if (!synchronous) {
    tid = (pthread_t)-1;
    tid_valid = 0;
  }
  return 0;
}

int Thread::end() { return cancel(); }

int Thread::end(pthread_t thread) {
  if (tid_valid) pthread_cancel(thread);
  return 0;
}

int Thread::running() {
  return __atomic_load_n(&thread_running, __ATOMIC_ACQUIRE);
}

int Thread::set_synchronous(int value) {
  synchronous = value;
  return 0;
}

int Thread::set_realtime(int value) {
  realtime = value;
  return 0;
}

int Thread::set_autodelete(int value) {
  autodelete = value;
  return 0;
}

int Thread::get_synchronous() { return synchronous; }

int Thread::get_realtime() { return realtime; }

int Thread::get_autodelete() { return autodelete; }

pthread_t Thread::get_tid() { return tid; }

int Thread::get_cancel_enabled() { return cancel_enabled; }

int Thread::calculate_realtime() {
  int policy = 0;
  struct sched_param param;
  if (pthread_getschedparam(pthread_self(), &policy, &param)) return 0;
  return policy == SCHED_RR || policy == SCHED_FIFO;
}

int Thread::suspend_thread() {
  if (tid_valid) pthread_kill(tid, SIGSTOP);
  return 0;
}

int Thread::continue_thread() {
  if (tid_valid) pthread_kill(tid, SIGCONT);
  return 0;
}

void Thread::exit_thread() { pthread_exit(0); }

int Thread::disable_cancel() {
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, 0);
  cancel_enabled = 0;
  return 0;
}

int Thread::enable_cancel() {
  cancel_enabled = 1;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, 0);
  return 0;
}

int Thread::available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (!sched_getaffinity(0, sizeof(set), &set)) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (int)online : 1;
}
