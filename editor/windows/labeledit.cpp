#include "editor/windows/labeledit.h"

#include <libintl.h>
#include <stdio.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/labels.h"
#include "editor/model/mainundo.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

LabelEdit::LabelEdit(MWindow *mwindow, AWindow *awindow, VWindow *vwindow)
    : Thread(1, 0, 0), mwindow(mwindow), awindow(awindow), vwindow(vwindow) {}

LabelEdit::~LabelEdit() {
  if (LabelEditWindow *open = window) {
    open->lock_window("LabelEdit::~LabelEdit");
    open->set_done(1);
    open->unlock_window();
  }
  if (running()) join();
}

void LabelEdit::edit_label(Label *new_label) {
  if (!new_label) return;
  // One dialog at a time. The open one is not raised from here: callers
  // hold the main window's lock, which the dialog takes while it types.
  if (busy.exchange(1)) return;
  if (running()) join();
  label = new_label;
  original = new_label->textstr;
  start();
}

int LabelEdit::in_project(EDL *project, Label *label) {
  if (!project || !label) return 0;
  auto holds = [label](EDL *edl) {
    if (!edl || !edl->labels) return 0;
    for (Label *current = edl->labels->first; current; current = current->next)
      if (current == label) return 1;
    return 0;
  };
  if (holds(project) || holds(project->vwindow_edl)) return 1;
  for (int i = 0; i < project->clips.total; i++)
    if (holds(project->clips.values[i])) return 1;
  return 0;
}

void LabelEdit::run() {
  if (!label) {
    busy = 0;
    return;
  }
  MWindowGUI *mgui = mwindow->gui;
  int x = 0, y = 0;
  if (mgui) {
    mgui->lock_window("LabelEdit::run");
    x = mgui->get_abs_cursor_x(0);
    y = mgui->get_abs_cursor_y(0);
    mgui->unlock_window();
  }
  LabelEditWindow *dialog = new LabelEditWindow(mwindow, this, x - 200, y - 175);
  dialog->create_objects();
  window = dialog;
  dialog->run_window();
  window = nullptr;
  delete dialog;
  if (mgui) mgui->lock_window("LabelEdit::run 2");
  if (in_project(mwindow->edl, label) && original != label->textstr) {
    mwindow->edit_save_backup();
    if (mwindow->undo) mwindow->undo->update_undo(_("edit label"), LOAD_ALL);
    // The time bars show the text as the label's tooltip.
    if (mgui) mgui->update(0, 0, 1, 0, 0, 0, 0);
  }
  if (mgui) mgui->unlock_window();
  label = nullptr;
  busy = 0;
  if (awindow) mwindow->edit_update_assets();
}

LabelEditComments::LabelEditComments(LabelEditWindow *window, int x, int y, int w, int rows)
    : GX_TextBox(x, y, w, rows, window->thread->original.c_str()), window(window) {}

int LabelEditComments::handle_event() {
  Label *label = window->thread->label;
  // The time bars draw the text from their own threads: it is written
  // under the main window's lock, which they hold while drawing.
  // A label that left the project meanwhile (an undo, a toggle on the
  // time bar) is not written.
  MWindowGUI *mgui = window->mwindow->gui;
  if (mgui) mgui->lock_window("LabelEditComments::handle_event");
  if (LabelEdit::in_project(window->mwindow->edl, label))
    snprintf(label->textstr, sizeof(label->textstr), "%s", get_text());
  if (mgui) mgui->unlock_window();
  return 1;
}

LabelEditWindow::LabelEditWindow(MWindow *mwindow, LabelEdit *thread, int x, int y)
    : GX_Window(_("Vizavuv: Label Info"), x, y, 400, 350, 400, 430, 0, 0, 1, -1, "", 1),
      mwindow(mwindow),
      thread(thread) {}

void LabelEditWindow::create_objects() {
  lock_window("LabelEditWindow::create_objects");
  GX_Title *title = new GX_Title(10, 10, _("Label Text:"));
  add_subwindow(title);
  int a = title->get_h();
  int rows = GX_TextBox::pixels_to_rows(this, MEDIUMFONT, get_h() - a - 65);
  if (rows < 1) rows = 1;
  add_subwindow(textbox = new LabelEditComments(this, 10, a + 15, get_w() - 20, rows));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
  textbox->activate();
  unlock_window();
}
