// The clip info dialog "Vizavuv: Clip Info": names a new clip before it
// joins the project, or edits the title and notes of one of the project's
// clips. A title another clip has, compared without regard to case, is
// refused and the dialog stays open. Each dialog runs on the editor's own
// thread so the window that asked for it keeps running; one at a time.
#ifndef EDITOR_WINDOWS_CLIPEDIT_H
#define EDITOR_WINDOWS_CLIPEDIT_H

#include <atomic>

#include "base/thread.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class AWindow;
class ClipEditWindow;
class EDL;
class MWindow;
class VWindow;

class ClipEdit : public Thread {
 public:
  ClipEdit(MWindow *mwindow, AWindow *awindow, VWindow *vwindow);
  // Closes an open dialog as cancelled and waits for it.
  ~ClipEdit() override;

  // Takes CLIP over and opens the dialog on it; it joins the project, as a
  // copy, only when the user confirms. While a dialog is open the request
  // is refused: CLIP is deleted and the number it took is given back.
  void create_clip(EDL *clip);
  // Opens the dialog on a working copy of the project's clip CLIP.
  void edit_clip(EDL *clip);
  void run() override;

  // 1 when TITLE clashes with a clip of PROJECT. Creating, any clip of the
  // same title clashes; editing, only when TITLE also differs from the
  // edited clip's own title TARGET_TITLE. Case is ignored.
  static int title_clashes(EDL *project, const char *title, int create, const char *target_title);

  MWindow *mwindow;
  AWindow *awindow;
  VWindow *vwindow;
  // The EDL the dialog edits: the new clip, or the working copy.
  EDL *clip = nullptr;
  // The project's clip being edited.
  EDL *target = nullptr;
  int create_it = 0;
  std::atomic<ClipEditWindow *> window{nullptr};
  // Set from a request until its dialog is over.
  std::atomic<int> busy{0};

 private:
  // 1 when no dialog is open; raises the open one otherwise.
  int idle();
};

class ClipEditTitle : public GX_TextBox {
 public:
  ClipEditTitle(ClipEditWindow *window, int x, int y, int w);
  int handle_event() override;
  ClipEditWindow *window;
};

class ClipEditComments : public GX_TextBox {
 public:
  ClipEditComments(ClipEditWindow *window, int x, int y, int w, int rows);
  int handle_event() override;
  ClipEditWindow *window;
};

class ClipEditWindow : public GX_Window {
 public:
  ClipEditWindow(MWindow *mwindow, ClipEdit *thread, int x, int y);
  void create_objects();

  MWindow *mwindow;
  ClipEdit *thread;
  EDL *clip;
  int create_it;
  ClipEditTitle *titlebox = nullptr;
  ClipEditComments *comments = nullptr;
};

#endif
