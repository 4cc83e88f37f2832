// The levels window: a window of its own holding one meter column for the
// project's output channels, shown and hidden from the Window menu.
#ifndef EDITOR_MAINWINDOW_LEVELWINDOW_H
#define EDITOR_MAINWINDOW_LEVELWINDOW_H

#include "base/thread.h"
#include "toolkit/gxwindow.h"

class LevelWindowGUI;
class MeterPanel;
class MWindow;

class LevelWindow : public Thread {
 public:
  LevelWindow(MWindow *mwindow);
  // Ends the window's event loop, joins the thread, deletes the window.
  ~LevelWindow() override;

  void create_objects();
  void run() override;

  MWindow *mwindow;
  LevelWindowGUI *gui = nullptr;
};

class LevelWindowGUI : public GX_Window {
 public:
  LevelWindowGUI(MWindow *mwindow, LevelWindow *thread);
  ~LevelWindowGUI() override;

  void create_objects();
  int close_event() override;
  int resize_event(int w, int h) override;
  int keypress_event() override;
  int translation_event() override;

  MWindow *mwindow;
  LevelWindow *thread;
  MeterPanel *panel = nullptr;
};

#endif
