// The tip of the day: one of twelve hints about the user interface, shown
// once the main window is up unless the user turned it off. Every shown tip
// is remembered, so the next start shows the following one.
#ifndef EDITOR_MAINWINDOW_TIPWINDOW_H
#define EDITOR_MAINWINDOW_TIPWINDOW_H

#include "toolkit/gxbutton.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class GX_Title;
class MWindow;
class TipWindowGUI;

#define TIP_COUNT 12

class TipWindow : public GX_DialogThread {
 public:
  explicit TipWindow(MWindow *mwindow);
  ~TipWindow() override;
  GX_WindowBase *new_gui() override;

  // The tip at the session's current number (forced into range), which
  // then moves to the next one and is saved at once.
  const char *get_current_tip();
  void next_tip();
  void prev_tip();
  // The untranslated text of tip NUMBER (0 to 11).
  static const char *tip_text(int number);

  MWindow *mwindow;
  TipWindowGUI *gui;
};

class TipWindowGUI : public GX_Window {
 public:
  TipWindowGUI(MWindow *mwindow, TipWindow *thread, int x, int y);
  void create_objects();
  // Return, "w" and Escape close the window.
  int keypress_event() override;

  MWindow *mwindow;
  TipWindow *thread;
  GX_Title *tip_text;
};

class TipClose : public GX_Button {
 public:
  TipClose(MWindow *mwindow, TipWindowGUI *gui, int x, int y);
  int handle_event() override;
  static int calculate_w(MWindow *mwindow);
  static int calculate_h(MWindow *mwindow);
  TipWindowGUI *gui;
};

class TipNext : public GX_Button {
 public:
  TipNext(MWindow *mwindow, TipWindow *thread, int x, int y);
  int handle_event() override;
  static int calculate_w(MWindow *mwindow);
  TipWindow *thread;
};

class TipPrev : public GX_Button {
 public:
  TipPrev(MWindow *mwindow, TipWindow *thread, int x, int y);
  int handle_event() override;
  static int calculate_w(MWindow *mwindow);
  TipWindow *thread;
};

class TipDisable : public GX_CheckBox {
 public:
  TipDisable(MWindow *mwindow, TipWindowGUI *gui, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
};

#endif
