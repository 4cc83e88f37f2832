/*
 * The menu works on one transition at a time: update stores it, and the items reach it through
 * their popup pointer when they are chosen. The length item starts a thread that builds a dialog,
 * runs its window loop and deletes it, so the menu's handler returns at once. The dialog pointer
 * is shared between that thread and the callers of start_dialog, and is set and cleared under
 * dialog_lock. An entry in the dialog's field goes straight into the transition, then to playback
 * and the main window, without a confirming step.
 */
#include "editor/timeline/transitionpopup.h"

#include <libintl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/mutex.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/transition.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// The range the length field accepts, in seconds.
#define TRANSITION_LENGTH_MIN 0.0f
#define TRANSITION_LENGTH_MAX 100.0f

TransitionLengthThread::TransitionLengthThread(MWindow *mwindow,
                                               TransitionPopup *popup)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      popup(popup),
      dialog(nullptr),
      dialog_lock(new Mutex("TransitionLengthThread::dialog_lock")),
      started(0) {}

TransitionLengthThread::~TransitionLengthThread() {
  // Holding the lock keeps run from deleting the dialog between the test and set_done, which ends
  // the dialog's window loop.
  dialog_lock->lock("TransitionLengthThread::~TransitionLengthThread");
  if (dialog) {
    dialog->lock_window("TransitionLengthThread::~TransitionLengthThread");
    dialog->set_done(0);
    dialog->unlock_window();
  }
  dialog_lock->unlock();
  // dialog_lock has to be free by now: run takes it once more to delete the dialog, and a join
  // under the lock would wait forever.
  if (started) join();
  delete dialog_lock;
}

void TransitionLengthThread::start_dialog() {
  // A second choice of "Length" raises the dialog already open.
  dialog_lock->lock("TransitionLengthThread::start_dialog");
  if (dialog) {
    dialog->lock_window("TransitionLengthThread::start_dialog");
    dialog->raise_window();
    dialog->unlock_window();
    dialog_lock->unlock();
    return;
  }
  dialog_lock->unlock();
  // The thread can be alive without a dialog, just before run has built it or just after run has
  // deleted it. A choice made in that moment is dropped.
  if (started && running()) return;
  // The previous run has ended but has not been joined yet; that is done before the same object
  // starts again.
  if (started) join();
  started = 1;
  start();
}

void TransitionLengthThread::run() {
  MWindowGUI *gui = mwindow->gui;
  // The main window's lock is held just for reading the pointer position and is released before
  // dialog_lock is taken, so the two are not nested here.
  gui->lock_window("TransitionLengthThread::run");
  int x = gui->get_abs_cursor_x(0);
  int y = gui->get_abs_cursor_y(0);
  gui->unlock_window();
  dialog_lock->lock("TransitionLengthThread::run 1");
  // The dialog keeps the transition current at this moment. The offsets are half of its 300 by 100
  // size, which centres it on the pointer: a pointer at 500, 400 gives a corner at 350, 350.
  dialog =
      new TransitionLengthDialog(mwindow, popup->transition, x - 150, y - 50);
  dialog->create_objects();
  // Released before the window loop; otherwise start_dialog and the destructor would block for as
  // long as the dialog stays open.
  dialog_lock->unlock();
  dialog->run_window();
  dialog_lock->lock("TransitionLengthThread::run 2");
  // Deleted and cleared under one lock, so that start_dialog sees either a live dialog or null.
  delete dialog;
  dialog = nullptr;
  dialog_lock->unlock();
}

TransitionLengthDialog::TransitionLengthDialog(MWindow *mwindow,
                                               Transition *transition, int x,
                                               int y)
    : GX_Window(_("Vizavuv: Transition length"), x, y, 300, 100, -1, -1, 0, 0,
                1),
      mwindow(mwindow),
      transition(transition),
      text(nullptr) {}

// The field is not handed to add_subwindow as the title and the button are, so it is deleted here.
TransitionLengthDialog::~TransitionLengthDialog() { delete text; }

void TransitionLengthDialog::create_objects() {
  lock_window("TransitionLengthDialog::create_objects");
  add_subwindow(new GX_Title(10, 10, _("Seconds:")));
  text = new TransitionLengthText(mwindow, this, 100, 10);
  text->create_objects();
  add_subwindow(new GX_OKButton(this));
  show_window();
  unlock_window();
}

int TransitionLengthDialog::close_event() {
  // Closing takes nothing back, because handle_event has already applied the valid entries.
  set_done(0);
  return 1;
}

TransitionLengthText::TransitionLengthText(MWindow *mwindow,
                                           TransitionLengthDialog *gui, int x,
                                           int y)
    : GX_TumbleTextBox(
          gui,
          (float)gui->transition->track->from_units(gui->transition->length),
          TRANSITION_LENGTH_MIN, TRANSITION_LENGTH_MAX, x, y, 100),
      mwindow(mwindow),
      gui(gui) {}

int TransitionLengthText::handle_event() {
  Transition *transition = gui->transition;
  Track *track = transition->track;
  double seconds;
  // A field emptied for retyping changes nothing.
  if (sscanf(get_text(), "%lf", &seconds) != 1) return 1;
  // Negative or huge lengths are kept inside the field's range.
  if (seconds < TRANSITION_LENGTH_MIN) seconds = TRANSITION_LENGTH_MIN;
  if (seconds > TRANSITION_LENGTH_MAX) seconds = TRANSITION_LENGTH_MAX;
  // A difference under a millisecond counts as no change and spares the restart and redraw below.
  // With a present length of 1 second, 1.0004 stops here and 1.01 goes on.
  if (fabs(track->from_units(transition->length) - seconds) < 0.001) return 1;
  transition->length = track->to_units(seconds, 1);
  if (track->data_type == TRACK_VIDEO) mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_PARAMS);
  // Transitions attached later get the same length.
  mwindow->edl->session->default_transition_length = seconds;
  MWindowGUI *main = mwindow->gui;
  // This runs in the dialog's thread, so the main window must be locked before it is updated.
  main->lock_window("");
  main->update(0, 1, 0, 0, 0, 0, 0);
  main->unlock_window();
  return 1;
}

TransitionPopup::TransitionPopup(MWindow *mwindow, MWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0, nullptr, -1),
      mwindow(mwindow),
      gui(gui),
      transition(nullptr),
      length_thread(nullptr),
      show(nullptr),
      on(nullptr),
      length(nullptr) {
  length_text[0] = 0;
}

// The thread's destructor closes an open dialog and joins, so the dialog does not outlive the
// popup its thread refers to.
TransitionPopup::~TransitionPopup() { delete length_thread; }

// Has to run before update, which uses the show, on and length items without testing them.
void TransitionPopup::create_objects() {
  length_thread = new TransitionLengthThread(mwindow, this);
  add_item(show = new TransitionPopupShow(mwindow, this));
  add_item(on = new TransitionPopupOn(mwindow, this));
  add_item(length = new TransitionPopupLength(mwindow, this));
  add_item(new TransitionPopupDetach(mwindow, this));
}

// Call it before the menu opens, so that marks, label and target belong to the same transition. A
// length of 1.5 seconds is labelled "Length: 1.50 sec" where the text is untranslated.
int TransitionPopup::update(Transition *transition) {
  this->transition = transition;
  show->set_checked(transition->show);
  on->set_checked(transition->on);
  snprintf(length_text, sizeof(length_text), _("Length: %2.2f sec"),
           transition->track->from_units(transition->length));
  length->set_text(length_text);
  return 0;
}

TransitionPopupItem::TransitionPopupItem(MWindow *mwindow,
                                         TransitionPopup *popup,
                                         const char *text)
    : GX_MenuItem(text), mwindow(mwindow), popup(popup) {}

TransitionPopupShow::TransitionPopupShow(MWindow *mwindow,
                                         TransitionPopup *popup)
    : TransitionPopupItem(mwindow, popup, _("Show")) {}

int TransitionPopupShow::handle_event() {
  mwindow->show_plugin(popup->transition);
  return 1;
}

TransitionPopupOn::TransitionPopupOn(MWindow *mwindow, TransitionPopup *popup)
    : TransitionPopupItem(mwindow, popup, _("On")) {}

int TransitionPopupOn::handle_event() {
  // The check mark was set from transition->on by update, so its opposite is the new state.
  popup->transition->on = !get_checked();
  mwindow->sync_parameters(CHANGE_EDL);
  return 1;
}

TransitionPopupLength::TransitionPopupLength(MWindow *mwindow,
                                             TransitionPopup *popup)
    : TransitionPopupItem(mwindow, popup, _("Length")) {}

int TransitionPopupLength::handle_event() {
  popup->length_thread->start_dialog();
  return 1;
}

TransitionPopupDetach::TransitionPopupDetach(MWindow *mwindow,
                                             TransitionPopup *popup)
    : TransitionPopupItem(mwindow, popup, _("Detach")) {}

int TransitionPopupDetach::handle_event() {
  mwindow->detach_transition(popup->transition);
  return 1;
}
