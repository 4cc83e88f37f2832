#include "editor/mainwindow/quit.h"

#include <libintl.h>

#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/question.h"
#include "editor/mainwindow/save.h"
#include "editor/record/record.h"
#include "editor/record/recordmenuitem.h"
#include "editor/render/render.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

Quit::Quit(MWindow *mwindow)
    : GX_MenuItem(_("Quit"), "q", 'q'),
      Thread(1, 0, 0),
      mwindow(mwindow),
      save(nullptr) {}

Quit::~Quit() { join(); }

void Quit::create_objects(Save *save) { this->save = save; }

// 2 while a take is being recorded, 1 while the recording window is open,
// 0 otherwise.
int Quit::record_state() {
  MainMenu *menu = mwindow->gui ? mwindow->gui->mainmenu : nullptr;
  RecordMenuItem *item =
      menu ? dynamic_cast<RecordMenuItem *>(menu->record) : nullptr;
  if (!item || !item->thread) return 0;
  if (item->thread->is_recording()) return 2;
  return item->thread->running() ? 1 : 0;
}

int Quit::render_running() {
  return mwindow->render && mwindow->render->in_progress.load();
}

int Quit::save_before_quit() {
  // The Save item ends the program itself once the project is written,
  // after asking for a name when it has none.
  if (save) {
    save->save_before_quit();
    return 1;
  }
  // Until the File menu's Save command is given to this item nothing can
  // be saved: the program keeps running rather than lose the changes.
  MainError::show_error(_("The project could not be saved."));
  return 1;
}

void Quit::quit_now() {
  mwindow->interrupt_indexes();
  mwindow->quit();
}

int Quit::handle_event() {
  // A recording run that has closed its window ends by itself, and its
  // paste may change the project: it is waited for first, without this
  // window's lock, which the paste takes.
  MainMenu *menu = mwindow->gui ? mwindow->gui->mainmenu : nullptr;
  RecordMenuItem *item =
      menu ? dynamic_cast<RecordMenuItem *>(menu->record) : nullptr;
  if (item && item->run_closing()) {
    mwindow->gui->unlock_window();
    item->finish_closed_run();
    mwindow->gui->lock_window("Quit::handle_event 1");
  }
  if (!mwindow->session->changes_made && !record_state() && !render_running()) {
    // Threads waiting for the main window's lock may finish meanwhile.
    MWindowGUI *gui = mwindow->gui;
    if (gui) gui->unlock_window();
    quit_now();
    if (gui) gui->lock_window("Quit::handle_event");
    return 0;
  }
  if (!running()) {
    // A question asked before has ended: its thread is collected first.
    join();
    Thread::start();
  }
  return 0;
}

void Quit::refuse(const char *text) {
  GX_DisplayInfo info;
  ErrorBox error(_("Vizavuv: Error"), info.get_abs_cursor_x(),
                 info.get_abs_cursor_y());
  error.lock_window("Quit::refuse");
  error.create_objects(text);
  error.show_window();
  error.unlock_window();
  error.run_window();
}

int Quit::ask() {
  ConfirmQuitWindow confirm(mwindow);
  confirm.create_objects(_("Save edit list before exiting?"));
  return confirm.run_window();
}

void Quit::run() {
  if (record_state() == 2) {
    refuse(_("Can't quit while a recording is in progress."));
    return;
  }
  if (render_running()) {
    refuse(_("Can't quit while a render is in progress."));
    return;
  }
  switch (ask()) {
    case QUESTION_NO:
      // The changes are given up.
      if (mwindow->gui) quit_now();
      break;
    case QUESTION_YES: {
      // Saving draws the status bar and changes the project's state, as
      // the File menu's Save does with the main window locked: this thread
      // takes the lock the same way, or it would draw over the main
      // window's own thread, which is still handling its events.
      MWindowGUI *gui = mwindow->gui;
      if (gui) gui->lock_window("Quit::run");
      int kept = save_before_quit();
      if (gui) gui->unlock_window();
      if (!kept) quit_now();
      break;
    }
    default:
      break;
  }
}

namespace {

const int confirm_w = 375, confirm_h = 160;

// Each button answers its own lower-case key.
int answer_key(GX_GenericButton *button, int key) {
  if (button->get_keypress() == key) return button->handle_event();
  return 0;
}

}  // namespace

ConfirmQuitWindow::ConfirmQuitWindow(MWindow *mwindow)
    : GX_Window(_("Vizavuv: Question"), question_pointer_x(),
                question_pointer_y(), confirm_w, confirm_h, confirm_w,
                confirm_h, 1, 0, 0, -1, "", 1),
      mwindow(mwindow) {}

ConfirmQuitWindow::~ConfirmQuitWindow() {}

void ConfirmQuitWindow::create_objects(const char *text) {
  lock_window("ConfirmQuitWindow::create_objects");
  GX_Title *title;
  add_subwindow(title = new GX_Title(10, 10, text));
  add_subwindow(new GX_Title(10, title->get_h() + 10,
                             _("( Answering No will destroy changes )")));
  add_subwindow(new ConfirmQuitYesButton(mwindow, this));
  add_subwindow(new ConfirmQuitNoButton(mwindow, this));
  add_subwindow(new ConfirmQuitCancelButton(mwindow, this));
  show_window();
  unlock_window();
}

ConfirmQuitYesButton::ConfirmQuitYesButton(MWindow *mwindow,
                                           ConfirmQuitWindow *gui)
    : GX_GenericButton(10, gui->get_h() - GX_GenericButton::calculate_h() - 10,
                       _("Yes")) {
  set_underline(-1);
}

int ConfirmQuitYesButton::handle_event() {
  get_top_level()->set_done(QUESTION_YES);
  return 1;
}

int ConfirmQuitYesButton::keypress_event() { return answer_key(this, 'y'); }

ConfirmQuitNoButton::ConfirmQuitNoButton(MWindow *mwindow,
                                         ConfirmQuitWindow *gui)
    : GX_GenericButton(
          gui->get_w() / 2 - GX_GenericButton::calculate_w(gui, _("No")) / 2,
          gui->get_h() - GX_GenericButton::calculate_h() - 10, _("No")) {
  set_underline(-1);
}

int ConfirmQuitNoButton::handle_event() {
  get_top_level()->set_done(QUESTION_NO);
  return 1;
}

int ConfirmQuitNoButton::keypress_event() { return answer_key(this, 'n'); }

ConfirmQuitCancelButton::ConfirmQuitCancelButton(MWindow *mwindow,
                                                 ConfirmQuitWindow *gui)
    : GX_GenericButton(
          gui->get_w() - GX_GenericButton::calculate_w(gui, _("Cancel")) - 10,
          gui->get_h() - GX_GenericButton::calculate_h() - 10, _("Cancel")) {}

int ConfirmQuitCancelButton::handle_event() {
  get_top_level()->set_done(QUESTION_CANCEL);
  return 1;
}

int ConfirmQuitCancelButton::keypress_event() { return answer_key(this, ESC); }
