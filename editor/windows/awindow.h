// The asset window's thread: the controller makes it once at start-up and
// its thread runs the window's event loop for the whole run. Closing the
// window only hides it.
#ifndef EDITOR_WINDOWS_AWINDOW_H
#define EDITOR_WINDOWS_AWINDOW_H

#include "base/thread.h"

class AWindowGUI;
class ClipEdit;
class LabelEdit;
class MWindow;

class AWindow : public Thread {
 public:
  explicit AWindow(MWindow *mwindow);
  // Ends the window's loop and deletes the window.
  ~AWindow() override;
  // Makes the window hidden and queues its first filling, which runs on
  // the window's thread once its loop runs.
  int create_objects();
  void run() override;
  // Shows and raises the window; the caller holds no window lock.
  void show_window();

  MWindow *mwindow;
  AWindowGUI *gui = nullptr;
  // The editors of the item menu's "Info..." on a clip and of the label
  // menu's "Edit...". The asset info editor and the removal question are
  // the controller's (MWindow::asset_edit, MWindow::asset_remove).
  ClipEdit *clip_edit = nullptr;
  LabelEdit *label_edit = nullptr;
};

#endif
