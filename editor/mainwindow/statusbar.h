// The bottom line of the main window: a one-line message, the progress bar
// of the operation that reports through it, and the button that cancels that
// operation.
#ifndef EDITOR_MAINWINDOW_STATUSBAR_H
#define EDITOR_MAINWINDOW_STATUSBAR_H

#include <string>

#include "toolkit/gxbutton.h"
#include "toolkit/gxsubwindow.h"

class GX_ProgressBar;
class GX_Title;
class MWindow;
class MWindowGUI;
class StatusBarCancel;

class StatusBar : public GX_SubWindow {
 public:
  StatusBar(MWindow *mwindow, MWindowGUI *gui);
  ~StatusBar() override;

  void create_objects();
  // Follows the theme's layout, already computed for the main window's
  // new size W x H.
  int resize_event(int w, int h) override;
  // "Welcome to Vizavuv." in the normal message colour.
  void default_message();
  // The text only; the colour stays.
  void set_message(const char *text);
  // The text in COLOR; a negative colour is the theme's normal one.
  void show_message(const char *text, int color);

  MWindow *mwindow;
  MWindowGUI *gui;
  GX_Title *status_text;
  GX_ProgressBar *main_progress;
  StatusBarCancel *cancel;
  // The whole message last shown; the line shows as much as it can hold.
  std::string message;
};

class StatusBarCancel : public GX_Button {
 public:
  StatusBarCancel(MWindow *mwindow, int x, int y);
  // Tells the operation using the status bar to stop.
  int handle_event() override;

  MWindow *mwindow;
};

#endif
