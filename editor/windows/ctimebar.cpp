/*
 * Adapts the shared time bar to the compositor window. Drawing measures the project and then draws
 * the preview range, and a changed range is passed on to the slider. Choosing a label stops
 * playback, moves the selection and then refreshes the compositor and the main window in turn.
 */
#include "editor/windows/ctimebar.h"

#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/playtransport.h"
#include "editor/mainwindow/theme.h"
#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"

CTimeBar::CTimeBar(MWindow *mwindow, CWindowGUI *gui, int x, int y, int w, int h)
    : TimeBar(mwindow, gui, x, y, w, h), gui(gui) {}

// The length is fetched first because the range is drawn in proportion to it.
void CTimeBar::draw_time() {
  get_edl_length();
  draw_range();
}

EDL *CTimeBar::get_edl() { return mwindow->edl; }

void CTimeBar::update_preview() { gui->slider->set_position(); }

// The geometry is read from the theme, which must already hold the sizes for the new window.
int CTimeBar::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->ctimebar_x, theme->ctimebar_y, theme->ctimebar_w, theme->ctimebar_h);
  update(1, 1);
  return 1;
}

int CTimeBar::cursor_motion_event() {
  // The preview range is measured against the project's length, which the
  // main window changes as it edits or loads: the main window's lock is
  // held, taken inside the compositor's.
  if (mwindow->gui) mwindow->gui->lock_window("CTimeBar::cursor_motion_event");
  int result = TimeBar::cursor_motion_event();
  if (mwindow->gui) mwindow->gui->unlock_window();
  return result;
}

// Called with the compositor's lock held and returns with it held, but releases it on the way.
// Anything that relies on that lock must be checked again by the caller afterwards.
void CTimeBar::select_label(double position) {
  EDL *edl = mwindow->edl;
  // Shift is read before the lock is released.
  int shift = gui->shift_down();
  gui->unlock_window();
  if (mwindow->gui && mwindow->gui->mbuttons)
    mwindow->gui->mbuttons->transport->handle_transport(TRANSPORT_STOP, 1, 0, 0);
  gui->lock_window("CTimeBar::select_label");
  position = edl->align_to_frame(position, 1);
  LocalSession *local = edl->local_session;
  if (shift) {
    // Shift moves the nearer end of the selection. With 2 to 10 selected the middle is 6: a label
    // at 7 moves the end, one at 5 or exactly 6 moves the start. The start therefore can't pass
    // the end.
    if (position > (local->get_selectionstart(1) + local->get_selectionend(1)) / 2)
      local->set_selectionend(position);
    else
      local->set_selectionstart(position);
  } else {
    // Equal start and end leave an insertion point with nothing selected.
    local->set_selectionstart(position);
    local->set_selectionend(position);
  }
  // CWindow::update takes the compositor's lock itself.
  gui->unlock_window();
  // Asks for the position and the time bar. The selection must be set by now, as the update works
  // from it.
  gui->cwindow->update(1, 0, 0, 0, 1);
  if (mwindow->gui) {
    mwindow->gui->lock_window("CTimeBar::select_label 2");
    if (mwindow->gui->cursor) {
      mwindow->gui->cursor->hide(0);
      mwindow->gui->cursor->draw(1);
    }
    mwindow->gui->update(0, 1, 1, 0, 1, 1, 0);
    mwindow->gui->unlock_window();
  }
  gui->lock_window("CTimeBar::select_label 3");
  mwindow->update_plugin_guis();
}
