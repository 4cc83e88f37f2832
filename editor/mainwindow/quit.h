// Quitting the editor: the File menu's Quit item, also run by the main
// window's close. An unchanged project quits at once; while recording or
// rendering the user is told why not; otherwise a question offers to save
// first. Quitting tells the OpenGL loop of the main thread to stop, after
// which the program saves its settings and ends.
#ifndef EDITOR_MAINWINDOW_QUIT_H
#define EDITOR_MAINWINDOW_QUIT_H

#include "base/thread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxwindow.h"

class MWindow;
class Save;

class Quit : public GX_MenuItem, public Thread {
 public:
  explicit Quit(MWindow *mwindow);
  ~Quit() override;

  // SAVE is the File menu's Save item, which saves before quitting.
  void create_objects(Save *save);
  // Called with the main window locked.
  int handle_event() override;
  // Asks on its own thread, so the main window keeps running.
  void run() override;

  // 2 while the recording window is open, 0 when recording is idle.
  virtual int record_state();
  // 1 while a render is in progress.
  virtual int render_running();
  // Saves the project, asking for a path when it has none: 0 when saved,
  // nonzero when saving failed or was cancelled.
  virtual int save_before_quit();
  // Runs the confirmation; its answer.
  virtual int ask();
  // Shows TEXT in an error box until it is closed.
  virtual void refuse(const char *text);
  // Stops the index build and the OpenGL loop.
  virtual void quit_now();

  MWindow *mwindow;
  Save *save;
};

// "Save edit list before exiting?": Yes 2, No 0, Cancel 1.
class ConfirmQuitWindow : public GX_Window {
 public:
  explicit ConfirmQuitWindow(MWindow *mwindow);
  ~ConfirmQuitWindow() override;

  void create_objects(const char *text);

  MWindow *mwindow;
};

class ConfirmQuitYesButton : public GX_GenericButton {
 public:
  ConfirmQuitYesButton(MWindow *mwindow, ConfirmQuitWindow *gui);
  int handle_event() override;
  int keypress_event() override;
};

class ConfirmQuitNoButton : public GX_GenericButton {
 public:
  ConfirmQuitNoButton(MWindow *mwindow, ConfirmQuitWindow *gui);
  int handle_event() override;
  int keypress_event() override;
};

class ConfirmQuitCancelButton : public GX_GenericButton {
 public:
  ConfirmQuitCancelButton(MWindow *mwindow, ConfirmQuitWindow *gui);
  int handle_event() override;
  int keypress_event() override;
};

#endif
