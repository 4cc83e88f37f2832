// One thread per repeat period of a main window: posts a repeat message into
// the window's queue every `delay` ms while at least one user wants it, and
// never more than one undelivered message at a time.
#ifndef TOOLKIT_GXREPEATER_H
#define TOOLKIT_GXREPEATER_H

#include <stdint.h>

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
};

#endif
