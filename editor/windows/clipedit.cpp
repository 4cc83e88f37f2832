/*
 * Runs the clip dialog on a thread of its own. create_clip() and edit_clip() claim `busy` through
 * idle(), fill in the clip fields and start the thread; run() then loops on the window until a
 * title is accepted or the dialog is cancelled, and resets the fields. The text boxes write each
 * change straight into the clip's local session, so run() finds the typed text there. `window`
 * points at the dialog from the end of its setup until just before its deletion, so other threads
 * can raise or close it.
 */
#include "editor/windows/clipedit.h"

#include <libintl.h>
#include <stdio.h>
#include <strings.h>

#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

ClipEdit::ClipEdit(MWindow *mwindow, AWindow *awindow, VWindow *vwindow)
    : Thread(1, 0, 0), mwindow(mwindow), awindow(awindow), vwindow(vwindow) {}

// set_done(1) makes run_window() return nonzero, which run() treats as Cancel. The join is needed
// because run() uses this object's fields up to its last line.
ClipEdit::~ClipEdit() {
  if (ClipEditWindow *open = window) {
    open->lock_window("ClipEdit::~ClipEdit");
    open->set_done(1);
    open->unlock_window();
  }
  if (running()) join();
}

int ClipEdit::idle() {
  // The exchange tests and claims in one step, so two requests at once can't both go on. A caller
  // that gets 1 owns `busy` until run() clears it.
  if (busy.exchange(1)) {
    if (ClipEditWindow *open = window) {
      open->lock_window("ClipEdit::idle");
      open->raise_window();
      open->unlock_window();
    }
    return 0;
  }
  // The last run() may have cleared `busy` without having returned yet; it is waited for before
  // the fields are reused.
  if (running()) join();
  return 1;
}

void ClipEdit::create_clip(EDL *new_clip) {
  if (!new_clip) return;
  if (!idle()) {
    delete new_clip;
    mwindow->session->clip_number--;
    return;
  }
  clip = new_clip;
  target = nullptr;
  create_it = 1;
  start();
}

void ClipEdit::edit_clip(EDL *project_clip) {
  // Null is tested first, so that an empty request doesn't claim `busy`.
  if (!project_clip || !idle()) return;
  target = project_clip;
  clip = nullptr;
  create_it = 0;
  start();
}

// With clips "Intro" and "Titles" in the project, editing "Intro" to "INTRO" passes because it
// equals its own title, while "titles" returns 1. Creating "INTRO" returns 1.
int ClipEdit::title_clashes(EDL *project, const char *title, int create, const char *target_title) {
  for (int i = 0; i < project->clips.total; i++) {
    EDL *other = project->clips.values[i];
    if (strcasecmp(other->local_session->clip_title, title)) continue;
    if (create || !target_title || strcasecmp(title, target_title)) return 1;
  }
  return 0;
}

void ClipEdit::run() {
  MWindowGUI *mgui = mwindow->gui;
  if (!create_it) {
    if (!target) {
      // An early return has to clear `busy` too, or later requests would be refused.
      busy = 0;
      return;
    }
    // The dialog edits a copy: Cancel leaves the project's clip as it was.
    EDL *copy = new EDL(mwindow->edl);
    copy->create_objects();
    if (mgui) mgui->lock_window("ClipEdit::run 1");
    copy->copy_all(target);
    if (mgui) mgui->unlock_window();
    clip = copy;
  }
  if (!clip) {
    busy = 0;
    return;
  }
  int x = 0, y = 0;
  if (mgui) {
    mgui->lock_window("ClipEdit::run 2");
    x = mgui->get_abs_cursor_x(0);
    y = mgui->get_abs_cursor_y(0);
    mgui->unlock_window();
  }
  // Half of the 400 by 350 window is taken off to centre it on the cursor: a cursor at 500, 400
  // puts the corner at 300, 225.
  ClipEditWindow *dialog = new ClipEditWindow(mwindow, this, x - 200, y - 175);
  dialog->create_objects();
  window = dialog;
  while (1) {
    int result = dialog->run_window();
    if (result) {
      // A new clip gives its number back.
      if (create_it) mwindow->session->clip_number--;
      break;
    }
    // The clip list is read and changed under the main window's lock,
    // which the other readers of it hold.
    if (mgui) mgui->lock_window("ClipEdit::run 3");
    // The test and the change share one hold of the lock, so no clip can take the title between
    // them.
    int clash = title_clashes(mwindow->edl, clip->local_session->clip_title, create_it,
                              target ? target->local_session->clip_title : nullptr);
    if (!clash) {
      if (create_it)
        mwindow->edl->add_clip(clip);
      else
        target->copy_session(clip);
    }
    if (mgui) mgui->unlock_window();
    if (!clash) {
      mwindow->edit_update_assets();
      break;
    }
    // The box blocks this thread until it is closed; the loop then runs the same dialog again with
    // the typed text still in it.
    ErrorBox error(_("Vizavuv: Error"), x, y, 400, 120);
    error.create_objects(_("A clip with that name already exists."));
    error.raise_window();
    error.run_window();
    dialog->lock_window("ClipEdit::run 4");
    dialog->titlebox->activate();
    dialog->unlock_window();
  }
  window = nullptr;
  delete dialog;
  delete clip;
  clip = nullptr;
  target = nullptr;
  create_it = 0;
  // Cleared last: from here another request may set the fields again.
  busy = 0;
}

ClipEditTitle::ClipEditTitle(ClipEditWindow *window, int x, int y, int w)
    : GX_TextBox(x, y, w, 1, window->clip->local_session->clip_title), window(window) {}

int ClipEditTitle::handle_event() {
  LocalSession *local = window->clip->local_session;
  // A title longer than the array is cut to fit and stays terminated.
  snprintf(local->clip_title, sizeof(local->clip_title), "%s", get_text());
  return 1;
}

ClipEditComments::ClipEditComments(ClipEditWindow *window, int x, int y, int w, int rows)
    : GX_TextBox(x, y, w, rows, window->clip->local_session->clip_notes), window(window) {}

int ClipEditComments::handle_event() {
  LocalSession *local = window->clip->local_session;
  snprintf(local->clip_notes, sizeof(local->clip_notes), "%s", get_text());
  return 1;
}

ClipEditWindow::ClipEditWindow(MWindow *mwindow, ClipEdit *thread, int x, int y)
    : GX_Window(_("Vizavuv: Clip Info"), x, y, 400, 350, 400, 430, 0, 0, 1, -1, "", 1),
      mwindow(mwindow),
      thread(thread),
      clip(thread->clip),
      create_it(thread->create_it) {}

void ClipEditWindow::create_objects() {
  lock_window("ClipEditWindow::create_objects");
  int x = 10, y = 10;
  GX_Title *title = new GX_Title(x, y, _("Title:"));
  add_subwindow(title);
  int a = title->get_h();
  add_subwindow(titlebox = new ClipEditTitle(this, x, a + 15, get_w() - 20));
  titlebox->select_whole_text(1);
  int c = titlebox->get_h();
  GX_Title *notes = new GX_Title(x, a + c + 25, _("Comments:"));
  add_subwindow(notes);
  int d = notes->get_h();
  // The 40 spare pixels are the 30 of gaps above the comments box and 10 between it and the
  // buttons.
  int pixels = get_h() - GX_OKButton::calculate_h() - d - c - a - 40;
  int rows = GX_TextBox::pixels_to_rows(this, MEDIUMFONT, pixels);
  if (rows < 1) rows = 1;
  add_subwindow(comments = new ClipEditComments(this, x, a + c + d + 30, get_w() - 20, rows));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
  titlebox->activate();
  unlock_window();
}
