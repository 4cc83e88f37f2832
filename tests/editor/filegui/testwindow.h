// A window of its own for testing widgets: its event loop runs on a thread
// while the test drives it from outside and reads the widgets under its
// lock.
#ifndef VZ_TESTS_EDITOR_FILEGUI_TESTWINDOW_H
#define VZ_TESTS_EDITOR_FILEGUI_TESTWINDOW_H

#include <thread>

#include "toolkit/gxwindow.h"

class TestWindow : public GX_Window {
 public:
  explicit TestWindow(const char *title, int w = 500, int h = 200)
      : GX_Window(title, 100, 100, w, h, -1, -1, 0, 0, 1) {}
  // Call with the window locked: shows it, unlocks it and runs its loop.
  void start() {
    show_window(1);
    unlock_window();
    loop = std::thread([this] { run_window(); });
  }
  void stop() {
    lock_window("TestWindow::stop");
    set_done(0);
    unlock_window();
    loop.join();
  }
  std::thread loop;
};

#endif
