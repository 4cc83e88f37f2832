// Runs one dialog window on a thread of its own: creates it, runs its event
// loop, reports the result and deletes it. Starting a dialog that is open
// only raises its window, so it exists at most once.
#ifndef TOOLKIT_GXDIALOGTHREAD_H
#define TOOLKIT_GXDIALOGTHREAD_H

#include "base/thread.h"

class Condition;
class Mutex;
class GX_WindowBase;

class GX_DialogThread : public Thread {
 public:
  GX_DialogThread();
  // Cancels an open dialog (result 1) and waits for its thread.
  virtual ~GX_DialogThread();
  // The same, for the destructor of a derived class: by the time the base
  // destructor runs, the derived handlers are gone and cannot be called.
  void stop_dialog();

  void run() override;
  // The result, while the window exists but no longer runs its loop.
  virtual void handle_done_event(int result);
  // The result, after the window is deleted.
  virtual void handle_close_event(int result);
  // The dialog's window with its widgets, unlocked and not yet running.
  virtual GX_WindowBase *new_gui();

  // Returns once the window exists.
  void start();
  GX_WindowBase *get_gui();
  // Guards gui against deletion; take it before the window's own lock.
  void lock_window(const char *location);
  void unlock_window();

  GX_WindowBase *gui;
  Condition *startup_lock;
  Mutex *window_lock;
};

#endif
