// The go-to dialog of the edit panels: a time typed as hours, minutes,
// seconds and milliseconds, absolute ("=") or relative to the cursor ("+",
// "-"), moves the cursor there. It runs on a thread of its own.
#ifndef EDITOR_MAINWINDOW_MANUALGOTO_H
#define EDITOR_MAINWINDOW_MANUALGOTO_H

#include <atomic>

#include "base/thread.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class GX_Title;
class GX_WindowBase;
class ManualGotoWindow;
class MWindow;

class ManualGoto : public Thread {
 public:
  ManualGoto(MWindow *mwindow, GX_WindowBase *panel_window);
  ~ManualGoto() override;

  void open_window();
  void run() override;
  // The cursor position the dialog's entry ENTERED (seconds) with SIGN
  // asks for, from the current position CURRENT.
  static double target(MWindow *mwindow, double current, double entered,
                       char sign);

  MWindow *mwindow;
  GX_WindowBase *panel_window;
  ManualGotoWindow *gotowindow = nullptr;
  std::atomic<int> done;
};

class ManualGotoNumber : public GX_TextBox {
 public:
  ManualGotoNumber(ManualGotoWindow *window, int x, int y, int w, int min,
                   int max, int chars);
  int handle_event() override;
  int keypress_event() override;
  int activate() override;
  int deactivate() override;
  // Holds VALUE (or, when negative, the box's own number) between the
  // bounds and shows it zero-padded.
  void reshape_update(int64_t value);

  ManualGotoWindow *window;
  int min, max, chars;
};

class ManualGotoWindow : public GX_Window {
 public:
  ManualGotoWindow(MWindow *mwindow, ManualGoto *thread);
  void create_objects();
  void reset_data(double position);
  void set_entered_position_sec(double position);
  double get_entered_position_sec();
  int activate() override;

  MWindow *mwindow;
  ManualGoto *thread;
  GX_Title *signtitle = nullptr;
  ManualGotoNumber *hours = nullptr, *minutes = nullptr, *seconds = nullptr,
                   *msecs = nullptr;
};

#endif
