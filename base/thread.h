// One POSIX thread per object; the derived class supplies run.
// A synchronous thread is joinable and must be joined by its owner; an
// asynchronous one is detached. Started joinable threads are listed until
// they are joined, so that a program about to end can collect those whose
// owner has not (join_finished). With autodelete the object deletes itself
// when the thread is finished (inside join for a synchronous thread, on the
// thread after run for an asynchronous one).
//
// New threads start with cancellation disabled and the asynchronous cancel
// type: run brackets the code that may be cancelled with enable_cancel and
// disable_cancel.
#ifndef BASE_THREAD_H
#define BASE_THREAD_H

#include <pthread.h>

class Thread {
 public:
  Thread(int synchronous, int realtime, int autodelete);
  // The body of the thread.
  virtual void run() = 0;
  // Neither cancels nor joins: the owner stops and joins its thread first.
  // The thread, if never joined, is no longer listed.
  virtual ~Thread();

  void start();
  // Waits for a synchronous thread; returns at once for one already joined
  // (here or by join_finished) or never started.
  int join();
  // Joins every listed thread whose run has returned and that nobody joined,
  // without deleting any object: for the end of the process, where a
  // finished thread left unjoined is a leak. Threads still running are left
  // alone. Returns how many it joined.
  static int join_finished();
  // Joins the listed thread with the id THREAD, whoever owns it: for a
  // thread known to be ending. Returns 1 when there was one.
  static int join_listed(pthread_t thread);
  int cancel();
  int end();
  int end(pthread_t thread);
  int running();

  int set_synchronous(int value);
  int set_realtime(int value);
  int set_autodelete(int value);
  int get_synchronous();
  int get_realtime();
  int get_autodelete();
  pthread_t get_tid();
  int get_cancel_enabled();

  // 1 when the calling thread runs under SCHED_RR or SCHED_FIFO.
  static int calculate_realtime();
  // Processors this process may run on (its affinity mask), at least 1:
  // what thread pools are sized by, so a process held to four cores starts
  // four workers.
  static int available_processors();
  // SIGSTOP to one thread stops the whole process on Linux; nothing that
  // needs a single thread to stop may rely on suspend_thread.
  int suspend_thread();
  int continue_thread();
  static void exit_thread();
  // Act on the calling thread.
  int disable_cancel();
  int enable_cancel();

  static void *entrypoint(void *thread);

  int synchronous;
  int realtime;
  int autodelete;
  int thread_running;
  pthread_t tid;
  int tid_valid;
  int cancel_enabled;
};

#endif
