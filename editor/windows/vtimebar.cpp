/*
 * Turns clicks on the viewer's time bar into a selection in the viewer EDL, then has
 * VWindow::update_position move the engine, slider and clock there. Moving the position needs
 * playback stopped first, and the window's lock is given up for that.
 */
#include "editor/windows/vtimebar.h"

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"

VTimeBar::VTimeBar(MWindow *mwindow, VWindowGUI *gui, int x, int y, int w, int h)
    : TimeBar(mwindow, gui, x, y, w, h), gui(gui) {}

void VTimeBar::draw_time() { draw_range(); }

EDL *VTimeBar::get_edl() { return gui->vwindow->get_edl(); }

void VTimeBar::update_preview() { gui->slider->set_position(); }

int VTimeBar::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->vtimebar_x, theme->vtimebar_y, theme->vtimebar_w, theme->vtimebar_h);
  update(1, 0);
  return 1;
}

// The midpoint decides which end is nearer: with 2 to 6 selected, a shift click at 5 moves the end
// and one at 3 the start. A click exactly at 4 moves the start.
void VTimeBar::click_selection(double position, int shift, double &start, double &end) {
  if (shift) {
    if (position > (start + end) / 2)
      end = position;
    else
      start = position;
  } else {
    start = end = position;
  }
}

void VTimeBar::select_label(double position) {
  EDL *edl = get_edl();
  if (!edl) return;
  int shift = gui->shift_down();
  gui->unlock_window();
  gui->transport->handle_transport(TRANSPORT_STOP, 1, 0, 0);
  gui->lock_window("VTimeBar::select_label");
  // The source can change while the lock is away, so the old pointer is only compared here, not
  // followed.
  if (edl != get_edl()) return;
  if (mwindow->edl->session->cursor_on_frames) position = mwindow->edl->align_to_frame(position, 1);
  LocalSession *local = edl->local_session;
  double start = local->get_selectionstart(1), end = local->get_selectionend(1);
  click_selection(position, shift, start, end);
  local->set_selectionstart(start);
  local->set_selectionend(end);
  gui->vwindow->update_position(0, 0, 1);
  update(1, 0);
}
