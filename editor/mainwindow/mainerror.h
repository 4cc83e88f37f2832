// The application-wide error report. Any thread calls show_error; with the
// editor's GUI the text goes to a list in an error window that opens (or
// comes to the front) on its own, without one it goes to standard output.
#ifndef EDITOR_MAINWINDOW_MAINERROR_H
#define EDITOR_MAINWINDOW_MAINERROR_H

#include "base/arraylist.h"
#include "toolkit/gxdialogthread.h"
#include "toolkit/gxwindow.h"

class GX_ListBoxItem;
class GX_Title;
class MainError;
class MWindow;

// The error window: a title, the list of lines and an OK button.
class MainErrorGUI : public GX_Window {
 public:
  MainErrorGUI(MWindow *mwindow, MainError *thread, int x, int y);
  ~MainErrorGUI() override;

  void create_objects();
  int resize_event(int w, int h) override;
  // Redraws the list of lines.
  void update_list();

  MWindow *mwindow;
  MainError *thread;
  GX_Title *title;
  // The list's box.
  int list_x, list_y, list_w, list_h;
};

class MainError : public GX_DialogThread {
 public:
  MainError(MWindow *mwindow);
  ~MainError() override;

  GX_WindowBase *new_gui() override;

  // Shows TEXT in the error window when there is one, and prints it on
  // standard output, ending it with a newline when it lacks one.
  static void show_error(const char *text);
  void show_error_local(const char *text);
  // Appends the lines of TEXT, those after the first indented by two
  // spaces so that a message reads as one block.
  void append_error(const char *text);

  MWindow *mwindow;
  ArrayList<GX_ListBoxItem *> errors;

  // The one instance; null while the program runs without an error window.
  static MainError *main_error;
};

#endif
