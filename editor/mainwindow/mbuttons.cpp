/*
 * Lays out the main window's transport and editing rows and fits them to the bar's width. The
 * transport is made first, because its width decides where the editing row starts, and the fitting
 * runs after both exist and again after each resize. Jumps to either end of the project give up
 * the main window's lock while playback stops.
 */
#include "editor/mainwindow/mbuttons.h"

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"

MButtons::MButtons(MWindow *mwindow, MWindowGUI *gui)
    : GX_SubWindow(mwindow->theme->mbuttons_x, mwindow->theme->mbuttons_y,
                   mwindow->theme->mbuttons_w, mwindow->theme->mbuttons_h),
      mwindow(mwindow),
      gui(gui) {}

MButtons::~MButtons() {
  delete transport;
  delete edit;
}

void MButtons::create_objects() {
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  transport = new MainTransport(mwindow, this, 3, 0);
  transport->create_objects();
  transport->set_engine(mwindow->cwindow_engine());
  edit = new MainEditing(
      mwindow, this, transport->get_w() + mwindow->theme->mtransport_margin + 3,
      0);
  edit->create_objects();
  fit_buttons();
  flash();
}

// In a bar 500 pixels wide a button ending at 500 stays and one ending at 504 is hidden. The test
// is made afresh for each button, so a wider bar brings hidden ones back.
void MButtons::fit_buttons() {
  for (int i = 0; i < subwindows->total; i++) {
    GX_WindowBase *button = subwindows->values[i];
    button->set_shown(button->get_x() + button->get_w() <= get_w(), 0);
  }
}

int MButtons::keypress_event() { return transport->keypress_event(); }

void MButtons::update() { edit->update(); }

// The place and size come from the theme, so its layout has to be worked out for the new window
// size before this is called. Fitting follows the reposition because it measures get_w().
int MButtons::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->mbuttons_x, theme->mbuttons_y, theme->mbuttons_w,
                    theme->mbuttons_h);
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  fit_buttons();
  flash();
  return 0;
}

MainTransport::MainTransport(MWindow *mwindow, MButtons *mbuttons, int x, int y)
    : PlayTransport(mwindow, mbuttons, x, y) {}

// Entered and left with the main window locked, so the caller's own unlock still matches.
void MainTransport::goto_start() {
  // Stopping waits for tracking, which locks the main window.
  mwindow->gui->unlock_window();
  handle_transport(TRANSPORT_REWIND, 1, 0, 1);
  mwindow->gui->lock_window("MainTransport::goto_start");
  // Moves the insertion point after playback has been told to stop, with the lock held again.
  mwindow->goto_start();
}

// The lock is given up here for the same reason as in goto_start.
void MainTransport::goto_end() {
  mwindow->gui->unlock_window();
  handle_transport(TRANSPORT_END, 1, 0, 1);
  mwindow->gui->lock_window("MainTransport::goto_end");
  mwindow->goto_end();
}

// Takes the editing mode from the project, which must therefore exist before the bar is made.
MainEditing::MainEditing(MWindow *mwindow, MButtons *mbuttons, int x, int y)
    : EditPanel(mwindow, mbuttons, x, y, mwindow->edl->session->editing_mode,
                1,     // editing-mode toggles
                1,     // keyframe toggle
                0,     // splice
                0,     // overwrite
                0,     // lift
                0,     // extract
                1,     // copy
                1,     // paste
                1,     // undo and redo
                1,     // fit
                1,     // lock labels
                1,     // labels
                1,     // to clip
                0,     // meters
                1,     // the main window's panel
                1) {}  // cut
