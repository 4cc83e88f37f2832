// One thread per repeat period of a main window: posts a repeat message into
// the window's queue every `delay` ms while at least one user wants it, and
// never more than one undelivered message at a time.
#ifndef TOOLKIT_GXREPEATER_H
#define TOOLKIT_GXREPEATER_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>

#include "base/thread.h"
#include "base/timer.h"

class Condition;
class GX_WindowBase;

class GX_Repeater : public Thread {
 public:
  GX_Repeater(GX_WindowBase *top_level, long delay);
  void run() override;
  virtual ~GX_Repeater();

  void initialize();
  int start_repeating();
  int stop_repeating();

  long delay;
  int repeating;
  int interrupted;
  Condition *repeat_lock;
  Timer timer;
  GX_WindowBase *top_level;
  long next_delay;
  Condition *pause_lock;
  Condition *startup_lock;

 private:
  // The wait between two repeats, which the destructor cuts short. The thread
  // is never cancelled: a cancellation can land inside a call that holds a
  // lock of the C library or of a checker, and that lock is then never given
  // back.
  void pause_between(long milliseconds);
  std::mutex sleep_lock;
  std::condition_variable wake;
};

#endif
