#include "toolkit/gxdialogthread.h"

#include <stdio.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "toolkit/gxwindowbase.h"

GX_DialogThread::GX_DialogThread() : Thread(1, 0, 0) {
  gui = 0;
  startup_lock = new Condition(1, "GX_DialogThread::startup_lock", 0);
  window_lock = new Mutex("GX_DialogThread::window_lock", 0);
}

GX_DialogThread::~GX_DialogThread() {
  stop_dialog();
  delete startup_lock;
  delete window_lock;
}

void GX_DialogThread::stop_dialog() {
  startup_lock->lock("GX_DialogThread::~GX_DialogThread");
  window_lock->lock("GX_DialogThread::~GX_DialogThread");
  if (gui) {
    gui->lock_window("");
    gui->set_done(1);
    gui->unlock_window();
  }
  window_lock->unlock();
  startup_lock->unlock();
  join();
}

void GX_DialogThread::handle_done_event(int result) {}
void GX_DialogThread::handle_close_event(int result) {}

GX_WindowBase *GX_DialogThread::new_gui() {
  printf("GX_DialogThread::new_gui called\n");
  return 0;
}

void GX_DialogThread::start() {
  if (running()) {
    window_lock->lock("GX_DialogThread::start");
    if (gui) {
      gui->lock_window("GX_DialogThread::start");
      gui->raise_window(1);
      gui->unlock_window();
    }
    window_lock->unlock();
    return;
  }

  // The thread of a dialog closed before is finished; collect it first.
  join();
  startup_lock->lock("GX_DialogThread::start");
  Thread::start();
  startup_lock->lock("GX_DialogThread::start");
  startup_lock->unlock();
}

void GX_DialogThread::run() {
  GX_WindowBase *window = new_gui();
  // gui is set under window_lock so that a concurrent start sees either
  // nothing or a whole window.
  window_lock->lock("GX_DialogThread::run");
  gui = window;
  window_lock->unlock();
  startup_lock->unlock();
  // A dialog that made no window has nothing to run or report.
  if (!window) return;

  int result = window->run_window();
  handle_done_event(result);

  window_lock->lock("GX_DialogThread::run");
  delete gui;
  gui = 0;
  window_lock->unlock();

  handle_close_event(result);
}

GX_WindowBase *GX_DialogThread::get_gui() { return gui; }

void GX_DialogThread::lock_window(const char *location) {
  window_lock->lock(location);
}

void GX_DialogThread::unlock_window() { window_lock->unlock(); }
