// The New project dialog: the format of a new, empty project (tracks,
// channels, rates, canvas, aspect, colour model, interlace) or a format
// preset. OK replaces the project by a new one of this format with default
// tracks and records the undo step "New". The dialog runs on a thread of
// its own and exists at most once.
#ifndef EDITOR_PREFERENCES_NEWPROJECT_H
#define EDITOR_PREFERENCES_NEWPROJECT_H

#include "base/thread.h"
#include "editor/preferences/formatpresets.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxwindow.h"

class ColormodelPulldown;
class EDL;
class GX_TextBox;
class InterlacemodePulldown;
class MWindow;
class Mutex;
class New;
class NewThread;
class NewWindow;
class PrefsCheckBox;
class PrefsTextBox;

class NewThread : public Thread {
 public:
  NewThread(MWindow *mwindow, New *new_project);
  // Ends an open dialog as Cancel and waits for the thread.
  ~NewThread() override;
  void run() override;
  // Derives the aspect from the size while auto_aspect is on.
  void update_aspect();

  MWindow *mwindow;
  New *new_project;
  NewWindow *nwindow = nullptr;
  Mutex *window_lock;
  int auto_aspect = 0;
};

class New : public GX_MenuItem {
 public:
  explicit New(MWindow *mwindow);
  ~New() override;
  void create_objects();
  int handle_event() override;
  // Replaces the project by NEW_EDL, on the dialog's thread.
  void create_new_project();

  MWindow *mwindow;
  NewThread *thread = nullptr;
  EDL *new_edl = nullptr;
};

class NewPresets : public FormatPresets {
 public:
  NewPresets(MWindow *mwindow, NewWindow *gui, int x, int y);
  int handle_event() override;
  EDL *get_edl() override;
  NewWindow *gui;
};

class NewWindow : public GX_Window {
 public:
  NewWindow(MWindow *mwindow, NewThread *thread, int x, int y);
  ~NewWindow() override;
  void create_objects();
  // Shows the new project's session in the fields.
  void update();

  MWindow *mwindow;
  NewThread *thread;
  EDL *new_edl;
  NewPresets *format_presets = nullptr;
  PrefsTextBox *atracks = nullptr, *achannels = nullptr, *sample_rate = nullptr;
  PrefsTextBox *vtracks = nullptr, *frame_rate = nullptr;
  PrefsTextBox *output_w = nullptr, *output_h = nullptr;
  PrefsTextBox *aspect_w = nullptr, *aspect_h = nullptr;
  PrefsCheckBox *auto_aspect = nullptr;
  GX_TextBox *colormodel_text = nullptr, *interlace_text = nullptr;
  ColormodelPulldown *colormodel = nullptr;
  InterlacemodePulldown *interlace = nullptr;
};

#endif
