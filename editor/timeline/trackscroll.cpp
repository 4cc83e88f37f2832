/*
 * Moving the scroll bar stores its value as the local session's track_start, works out the tracks'
 * pixel rows again, and redraws the canvas, cursor and patches, which are flushed to the screen
 * together at the end.
 */
#include "editor/timeline/trackscroll.h"

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"

TrackScroll::TrackScroll(MWindow *mwindow, MWindowGUI *gui, int x, int y, int h)
    : GX_ScrollBar(x, y, SCROLL_VERT, h, 0, 0, 0), mwindow(mwindow), gui(gui) {}

TrackScroll::~TrackScroll() {}

int TrackScroll::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->mvscroll_x, theme->mvscroll_y, theme->mvscroll_h);
  return 1;
}

int TrackScroll::handle_event() {
  mwindow->edl->local_session->track_start = get_value();
  // Comes before the drawing below, which places the canvas contents and the patches by these
  // rows.
  mwindow->edl->tracks->update_y_pixels(mwindow->theme);
  if (gui->canvas) {
    gui->canvas->draw(0, 1);
    if (gui->cursor) gui->cursor->draw(1);
  }
  // The patches move to their tracks' new rows.
  if (gui->patchbay) gui->patchbay->update();
  if (gui->canvas) gui->canvas->flash();
  gui->flush();
  return 1;
}
