// The label info dialog "Vizavuv: Label Info": edits the text of one
// label in place, on the editor's own thread. The label changes while the
// user types, so OK and Cancel both keep the typed text. A text that
// differs when the dialog ends is recorded as the undo step "edit label",
// so the project counts as changed and undo brings the old text back.
#ifndef EDITOR_WINDOWS_LABELEDIT_H
#define EDITOR_WINDOWS_LABELEDIT_H

#include <atomic>
#include <string>

#include "base/thread.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class AWindow;
class EDL;
class Label;
class LabelEditWindow;
class MWindow;
class VWindow;

class LabelEdit : public Thread {
 public:
  LabelEdit(MWindow *mwindow, AWindow *awindow, VWindow *vwindow);
  ~LabelEdit() override;
  // Opens the dialog on LABEL; refused while a dialog is open.
  void edit_label(Label *label);
  void run() override;
  // 1 when LABEL is one of PROJECT's labels, of its viewer's source or of
  // one of its clips. The caller holds the main window's lock.
  static int in_project(EDL *project, Label *label);

  MWindow *mwindow;
  AWindow *awindow;
  VWindow *vwindow;
  Label *label = nullptr;
  // The label's text when the dialog opened.
  std::string original;
  std::atomic<LabelEditWindow *> window{nullptr};
  std::atomic<int> busy{0};
};

class LabelEditComments : public GX_TextBox {
 public:
  LabelEditComments(LabelEditWindow *window, int x, int y, int w, int rows);
  int handle_event() override;
  LabelEditWindow *window;
};

class LabelEditWindow : public GX_Window {
 public:
  LabelEditWindow(MWindow *mwindow, LabelEdit *thread, int x, int y);
  void create_objects();
  MWindow *mwindow;
  LabelEdit *thread;
  LabelEditComments *textbox = nullptr;
};

#endif
