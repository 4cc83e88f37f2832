/*
 * Follows the compositor's playback and shows its position in both windows. start_playback() and
 * stop_playback() switch the cursor's playing_back flag around the base class's own work. Each
 * update_tracker() call moves the selection to the played position and lets update_scroll() decide
 * whether the timeline has to move as well. Where both windows are locked together here, the
 * compositor's lock is taken first and the main window's inside it.
 */
#include "editor/windows/ctracking.h"

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainclock.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/timebar.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/zoombar.h"
#include "editor/windows/cplayback.h"
#include "editor/windows/ctimebar.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"

// Output levels travel in a fixed array of this many channels.
#define CTRACKING_CHANNELS 16

CTracking::CTracking(MWindow *mwindow, CWindow *cwindow) : Tracking(mwindow), cwindow(cwindow) {}

int CTracking::start_playback(double position) {
  MWindowGUI *gui = mwindow->gui;
  if (gui && gui->cursor) {
    gui->lock_window("CTracking::start_playback");
    gui->cursor->playing_back = 1;
    gui->unlock_window();
  }
  return Tracking::start_playback(position);
}

// The main window's lock is released before the compositor's is taken. Nesting them this way round
// would reverse the order used in update_tracker() and could deadlock.
int CTracking::stop_playback() {
  MWindowGUI *gui = mwindow->gui;
  if (gui && gui->cursor) {
    gui->lock_window("CTracking::stop_playback");
    gui->cursor->playing_back = 0;
    gui->unlock_window();
  }
  Tracking::stop_playback();
  // The compositor's meters stop with the others.
  if (CWindowGUI *cgui = cwindow->gui) {
    cgui->lock_window("Tracking::stop_meters 1");
    if (cgui->meters) cgui->meters->stop_meters();
    cgui->unlock_window();
  }
  return 0;
}

// Looked up at each call, since CWindow sets the pointer to null once the engine is deleted.
PlaybackEngine *CTracking::get_playback_engine() { return cwindow->playback_engine; }

// At 480 samples a pixel and 48000 a second, a pixel is 0.01 seconds. A canvas of 1000 pixels with
// view_start 0 has its middle at 5 seconds, so playing forward at 6 gives 100. From 10 on the
// position is off the canvas and the result is 0.
int64_t CTracking::scroll_distance(double position, int64_t zoom_sample, int64_t sample_rate,
                                   int canvas_w, int64_t view_start, int reverse) {
  if (zoom_sample <= 0 || sample_rate <= 0) return 0;
  double seconds_per_pixel = (double)zoom_sample / sample_rate;
  double half = canvas_w * seconds_per_pixel * 0.5;
  double centre = half + seconds_per_pixel * view_start;
  // The cast drops the fraction; the 0.005 keeps a result such as 99.996 from becoming 99.
  auto to_int64 = [](double v) { return (int64_t)(v < 0 ? v - 0.005 : v + 0.005); };
  // Backwards the sign is negative and the view must have room to the left: with view_start 200
  // the middle is at 7 seconds, and position 6 gives -100.
  if (reverse) {
    if (position < centre && position > centre - half && view_start > 0)
      return -to_int64((centre - position) * sample_rate / zoom_sample);
  } else if (position > centre && position < centre + half) {
    return to_int64((position - centre) * sample_rate / zoom_sample);
  }
  return 0;
}

int CTracking::update_scroll(double position) {
  EDL *edl = mwindow->edl;
  if (!edl->session->view_follows_playback) return 0;
  MWindowGUI *gui = mwindow->gui;
  // Without a canvas the width is 0, which leaves no range to match and so no scroll.
  int canvas_w = gui && gui->canvas ? gui->canvas->get_w() : 0;
  int reverse = cwindow->playback_engine->command->get_direction();
  int64_t distance =
      scroll_distance(position, edl->local_session->zoom_sample, edl->session->sample_rate,
                      canvas_w, edl->local_session->view_start, reverse);
  if (!distance) return 0;
  // Both moves take a positive count of pixels, so the sign is turned into a choice of direction.
  if (distance < 0)
    mwindow->move_left(-distance);
  else
    mwindow->move_right(distance);
  return 1;
}

void CTracking::update_tracker(double position) {
  MWindowGUI *gui = mwindow->gui;
  if (CWindowGUI *cgui = cwindow->gui) {
    cgui->lock_window("CTracking::update_tracker 1");
    // The slider and the time bar's range are drawn to the project's
    // length, which the main window's thread changes under its lock: taken
    // inside the compositor's, in the program's order.
    if (gui) gui->lock_window("CTracking::update_tracker 1a");
    cgui->slider->update((float)position);
    cgui->timebar->draw_range();
    if (gui) gui->unlock_window();
    cgui->timebar->flash();
    cgui->unlock_window();
  }
  EDL *edl = mwindow->edl;
  if (gui && edl) {
    gui->lock_window("CTracking::update_tracker 2");
    // Setting both ends drops any selected range: the insertion point travels with playback.
    edl->local_session->set_selectionstart(position);
    edl->local_session->set_selectionend(position);
    int scrolled = update_scroll(position);
    if (gui->mainclock) gui->mainclock->update(position);
    if (gui->patchbay) gui->patchbay->update();
    // A scroll moves the whole view, so these smaller updates are done just when the view stayed
    // where it was.
    if (!scrolled) {
      if (gui->cursor) gui->cursor->update();
      if (gui->zoombar) gui->zoombar->update_clocks();
      if (gui->canvas) gui->canvas->flash();
    }
    gui->flush();
    gui->unlock_window();
  }
  mwindow->update_plugin_guis();
  // Position 2.5 at 48000 is sample 120000. Both sets of meters are updated for this same sample.
  int64_t sample = (int64_t)(position * edl->session->sample_rate);
  update_meters(sample);
  // The compositor's meters, under the compositor's own lock.
  double levels[CTRACKING_CHANNELS];
  PlaybackEngine *engine = get_playback_engine();
  // `levels` holds values only after get_output_levels() succeeds; otherwise the meters are left
  // as they are.
  if (engine && cwindow->gui && engine->get_output_levels(levels, sample)) {
    cwindow->gui->lock_window("Tracking::update_meters 1");
    if (cwindow->gui->meters) cwindow->gui->meters->update(levels);
    cwindow->gui->unlock_window();
  }
}

// Does nothing on purpose of the tick: its drawing is all done in update_tracker().
void CTracking::draw() {}
