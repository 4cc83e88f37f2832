// The preferences window: it edits working copies of the per-user
// preferences and of the project's session (with its playback and capture
// devices), one page at a time. Apply copies the working state into the
// running program and does the redraws and the playback refresh that the
// changes call for; OK does the same and writes the settings file; Cancel
// drops the working copies. The window runs on a thread of its own and
// exists at most once.
#ifndef EDITOR_PREFERENCES_PREFERENCESTHREAD_H
#define EDITOR_PREFERENCES_PREFERENCESTHREAD_H

#include "base/thread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwindow.h"

class EDL;
class MWindow;
class Mutex;
class Preferences;
class PreferencesDialog;
class PreferencesThread;
class PreferencesWindow;

// The pages, in button order.
#define PREFERENCES_PLAYBACK 0
#define PREFERENCES_RECORD 1
#define PREFERENCES_PERFORMANCE 2
#define PREFERENCES_INTERFACE 3
#define PREFERENCES_ABOUT 4
#define PREFERENCES_CATEGORIES 5

#define PREFERENCES_W 750
#define PREFERENCES_H 745

class PreferencesThread : public Thread {
 public:
  explicit PreferencesThread(MWindow *mwindow);
  // Closes an open window (as Cancel) and waits for the thread.
  ~PreferencesThread() override;

  // Opens the window, or raises the open one.
  void open_window();
  void run() override;
  // Copies the working state into the program; always 0.
  int apply_settings();
  // The render engine measured a new frame rate.
  int update_framerate();
  static const char *category_to_text(int number);

  MWindow *mwindow;
  PreferencesWindow *window = nullptr;
  // Guards WINDOW; taken before the window's own lock.
  Mutex *window_lock;
  int thread_running = 0;
  int current_dialog = 0;
  // The working copies, while the window is open.
  Preferences *preferences = nullptr;
  EDL *edl = nullptr;
  int redraw_meters = 0;
  int redraw_times = 0;
  int redraw_overlays = 0;
  int rerender = 0;
  // Refresh commands sent to the compositor's engine, for the record.
  int refreshes_sent = 0;
};

class PreferencesMenuitem : public GX_MenuItem {
 public:
  explicit PreferencesMenuitem(MWindow *mwindow);
  ~PreferencesMenuitem() override;
  int handle_event() override;

  MWindow *mwindow;
  PreferencesThread *thread;
};

// The base of every page.
class PreferencesDialog : public GX_SubWindow {
 public:
  PreferencesDialog(MWindow *mwindow, PreferencesWindow *pwindow);
  virtual int create_objects();
  virtual int draw_framerate();

  MWindow *mwindow;
  PreferencesWindow *pwindow;
  Preferences *preferences;
};

class PreferencesButton : public GX_GenericButton {
 public:
  PreferencesButton(MWindow *mwindow, PreferencesThread *thread, int x, int y, int category,
                    const char *text, VFrame **images);
  int handle_event() override;

  MWindow *mwindow;
  PreferencesThread *thread;
  int category;
};

class PreferencesOK : public GX_GenericButton {
 public:
  PreferencesOK(PreferencesWindow *gui);
  int keypress_event() override;
  int handle_event() override;
  PreferencesWindow *gui;
};

class PreferencesApply : public GX_GenericButton {
 public:
  PreferencesApply(PreferencesWindow *gui);
  int handle_event() override;
  PreferencesWindow *gui;
};

class PreferencesCancel : public GX_GenericButton {
 public:
  PreferencesCancel(PreferencesWindow *gui);
  int keypress_event() override;
  int handle_event() override;
  PreferencesWindow *gui;
};

class PreferencesWindow : public GX_Window {
 public:
  PreferencesWindow(MWindow *mwindow, PreferencesThread *thread, int x, int y);
  ~PreferencesWindow() override;

  int create_objects();
  int set_current_dialog(int number);
  int update_framerate();

  MWindow *mwindow;
  PreferencesThread *thread;
  PreferencesButton *buttons[PREFERENCES_CATEGORIES] = {};
  PreferencesDialog *dialog = nullptr;
  PreferencesOK *ok = nullptr;
  PreferencesApply *apply = nullptr;
  PreferencesCancel *cancel = nullptr;
};

#endif
