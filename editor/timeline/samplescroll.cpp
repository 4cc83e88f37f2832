/*
 * Ties the scroll bar's value to the view's first column in both directions: set_position loads
 * the bar from the project, and handle_event takes a new value back into the view and redraws what
 * depends on it.
 */
#include "editor/timeline/samplescroll.h"

#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"

SampleScroll::SampleScroll(MWindow *mwindow, MWindowGUI *gui, int x, int y,
                           int w)
    : GX_ScrollBar(x, y, SCROLL_HORIZ, w, 0, 0, 0),
      mwindow(mwindow),
      gui(gui) {}

SampleScroll::~SampleScroll() {}

void SampleScroll::set_position() {
  if (!gui->canvas) return;
  EDL *edl = mwindow->edl;
  // Seconds times the sample rate gives samples, and zoom_sample samples make one column: 60
  // seconds at 48000 with a zoom of 1000 are 2880 columns.
  int64_t length =
      Units::round(edl->tracks->total_length() * edl->session->sample_rate /
                   edl->local_session->zoom_sample);
  int64_t handle = (mwindow->theme ? mwindow->theme->mcanvas_w : get_pixels()) -
                   GX_ScrollBar::get_span(SCROLL_VERT);
  update_length(length, edl->local_session->view_start, handle);
}

int SampleScroll::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->mhscroll_x, theme->mhscroll_y, theme->mhscroll_w);
  return 1;
}

int SampleScroll::handle_event() {
  // Stored before the redraws below, so that they show the new start.
  mwindow->edl->local_session->view_start = get_value();
  if (gui->canvas) {
    gui->canvas->draw(0, 1);
    if (gui->cursor) gui->cursor->draw(1);
    gui->canvas->flash();
  }
  if (gui->patchbay) gui->patchbay->update();
  if (gui->timebar) gui->timebar->update(1, 1);
  return 1;
}
