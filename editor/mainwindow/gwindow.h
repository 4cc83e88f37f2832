// The overlays window's thread: made hidden at start-up, it runs the
// window's event loop for the life of the program.
#ifndef EDITOR_MAINWINDOW_GWINDOW_H
#define EDITOR_MAINWINDOW_GWINDOW_H

#include "base/thread.h"

class GWindowGUI;
class MWindow;

class GWindow : public Thread {
 public:
  GWindow(MWindow *mwindow);
  ~GWindow() override;

  void create_objects();
  void run() override;

  MWindow *mwindow;
  GWindowGUI *gui;
};

#endif
