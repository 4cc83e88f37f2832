/*
 * Carries the playback position to the viewer on each tracker update: first into the viewer EDL's
 * selection, then to the widgets that show it, and last to the meters. Each method takes the
 * viewer's lock itself, so callers must not rely on holding it, and a thread that waits for the
 * tracker has to let it go.
 */
#include "editor/windows/vtracking.h"

#include "editor/mainwindow/mainclock.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/windows/vplayback.h"
#include "editor/windows/vtimebar.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"

// Output levels travel in a fixed array of this many channels.
#define VTRACKING_CHANNELS 16

VTracking::VTracking(MWindow *mwindow, VWindow *vwindow) : Tracking(mwindow), vwindow(vwindow) {}

PlaybackEngine *VTracking::get_playback_engine() { return vwindow->playback_engine; }

void VTracking::update_tracker(double position) {
  VWindowGUI *gui = vwindow->gui;
  if (!gui) return;
  gui->lock_window("VTracking::update_tracker");
  if (EDL *edl = vwindow->get_edl()) {
    // Both ends move together, so playback leaves an empty selection at the current position.
    edl->local_session->set_selectionstart(position);
    edl->local_session->set_selectionend(position);
    gui->slider->update((float)position);
    gui->clock->set_frame_offset(vwindow->timecode_offset());
    gui->clock->update(position);
    gui->timebar->draw_range();
    gui->timebar->flash();
  }
  gui->unlock_window();
  // Seconds become samples here: 1.5 at a rate of 48000 is 72000. This comes after the unlock
  // because update_meters locks the window again.
  update_meters((int64_t)(position * mwindow->edl->session->sample_rate));
}

void VTracking::update_meters(int64_t position) {
  double levels[VTRACKING_CHANNELS];
  PlaybackEngine *engine = get_playback_engine();
  // The levels array starts uninitialised, so the meters stay untouched when the engine has no
  // levels for this position.
  if (!engine || !vwindow->gui || !engine->get_output_levels(levels, position)) return;
  vwindow->gui->lock_window("VTracking::update_meters");
  vwindow->gui->meters->update(levels);
  vwindow->gui->unlock_window();
}

void VTracking::stop_meters() {
  if (!vwindow->gui) return;
  vwindow->gui->lock_window("VTracking::stop_meters");
  vwindow->gui->meters->stop_meters();
  vwindow->gui->unlock_window();
}

// The viewer draws no cursor of its own: the slider and time bar show
// where it plays.
void VTracking::draw() {}
