#include "editor/windows/labeledit.h"

#include <libintl.h>
#include <stdio.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/labels.h"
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
  start();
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
  label = nullptr;
  busy = 0;
  if (awindow) mwindow->edit_update_assets();
}

LabelEditComments::LabelEditComments(LabelEditWindow *window, int x, int y, int w, int rows)
    : GX_TextBox(x, y, w, rows, window->thread->label->textstr), window(window) {}

int LabelEditComments::handle_event() {
  Label *label = window->thread->label;
  // The time bars draw the text from their own threads: it is written
  // under the main window's lock, which they hold while drawing.
  MWindowGUI *mgui = window->mwindow->gui;
  if (mgui) mgui->lock_window("LabelEditComments::handle_event");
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
