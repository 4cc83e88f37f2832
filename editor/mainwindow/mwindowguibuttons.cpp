// The main window's button bar, position clock and zoom bar: made at the
// theme's places, moved with the layout and redrawn by the window's
// general update.
#include "editor/mainwindow/mainclock.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/zoombar.h"

// Makes all three parts or none, so the resize and update methods test only mbuttons before using
// the clock and the zoom bar. A second call does nothing, and without a project the parts stay
// null.
void MWindowGUI::create_buttons() {
  Theme *theme = mwindow->theme;
  if (!theme || !mwindow->edl || mbuttons) return;
  add_subwindow(mbuttons = new MButtons(mwindow, this));
  mbuttons->create_objects();
  add_subwindow(mainclock = new MainClock(mwindow, theme->mclock_x,
                                          theme->mclock_y, theme->mclock_w));
  EDLSession *session = mwindow->edl->session;
  // The offset is stored in frames and the clock takes seconds: 45 frames at 30 per second give
  // 1.5.
  mainclock->set_frame_offset((double)session->get_frame_offset() /
                              session->frame_rate);
  mainclock->update(mwindow->edl->local_session->get_selectionstart(1));
  add_subwindow(zoombar = new ZoomBar(mwindow, this));
  zoombar->create_objects();
}

// Expects the theme to hold the new layout already, as resize_event arranges. The clock is only
// moved; its width stays as created.
void MWindowGUI::resize_buttons() {
  if (!mbuttons) return;
  Theme *theme = mwindow->theme;
  mbuttons->resize_event();
  mainclock->reposition(theme->mclock_x, theme->mclock_y);
  zoombar->resize_event();
}

void MWindowGUI::update_buttons(int zoombar_too, int clock, int buttonbar) {
  if (!mbuttons) return;
  if (zoombar_too) zoombar->update();
  if (clock)
    mainclock->update(mwindow->edl->local_session->get_selectionstart(1));
  if (buttonbar) mbuttons->update();
}

void MWindowGUI::redraw_button_times() {
  if (!mbuttons) return;
  zoombar->redraw_time_dependancies();
  mainclock->update(mwindow->edl->local_session->get_selectionstart(1));
}

// Tests each part by itself, because the timeline and the button bar are made separately and
// either may be absent.
void MWindowGUI::update_position() {
  if (!mwindow->edl) return;
  if (mainclock)
    mainclock->update(mwindow->edl->local_session->get_selectionstart(1));
  if (zoombar) zoombar->update_clocks();
  if (timebar) timebar->update_highlights();
  if (cursor) cursor->update();
  // Comes after the cursor's update, so that the flash shows the cursor at its new place on the
  // canvas.
  if (canvas) canvas->flash();
  flush();
}
