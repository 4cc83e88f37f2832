/*
 * Ties playback to the main window by turning the playing position into the project's selection
 * and redrawing what shows it. The engine's init_cursor and stop_cursor start and stop the
 * tracker, whose update_tracker carries each new position to the window. Window parts are touched
 * under the window's lock and tested for null first, so a run without a main window still works.
 */
#include "editor/mainwindow/mainplayback.h"

#include "editor/mainwindow/mainclock.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/zoombar.h"

MainTracking::MainTracking(MWindow *mwindow, MainPlayback *playback)
    : Tracking(mwindow), playback(playback) {}

int MainTracking::start_playback(double position) {
  MWindowGUI *gui = mwindow->gui;
  if (gui && gui->cursor) {
    gui->lock_window("MainTracking::start_playback");
    gui->cursor->playing_back = 1;
    gui->unlock_window();
  }
  return Tracking::start_playback(position);
}

int MainTracking::stop_playback() {
  MWindowGUI *gui = mwindow->gui;
  if (gui && gui->cursor) {
    gui->lock_window("MainTracking::stop_playback");
    gui->cursor->playing_back = 0;
    gui->unlock_window();
  }
  Tracking::stop_playback();
  return 0;
}

PlaybackEngine *MainTracking::get_playback_engine() { return playback; }

void MainTracking::update_tracker(double position) {
  // The main window is looked up each time: the engine is made before it.
  MWindowGUI *gui = mwindow->gui;
  EDL *edl = mwindow->edl;
  if (!gui || !edl) return;
  gui->lock_window("MainTracking::update_tracker");
  // Start and end get the same value, which collapses the selection to an insertion point. This
  // comes before the redraws because the cursor and the zoom bar are handed no position of their
  // own.
  edl->local_session->set_selectionstart(position);
  edl->local_session->set_selectionend(position);
  if (gui->mainclock) gui->mainclock->update(position);
  if (gui->patchbay) gui->patchbay->update();
  if (gui->cursor) gui->cursor->update();
  if (gui->zoombar) gui->zoombar->update_clocks();
  if (gui->canvas) gui->canvas->flash();
  gui->flush();
  gui->unlock_window();
  // Open effect windows follow the position.
  mwindow->update_plugin_guis();
  // Seconds become a sample number, with the fraction dropped: 2.5 s at 48000 Hz gives 120000.
  update_meters((int64_t)(position * edl->session->sample_rate));
}

void MainTracking::draw() {}

MainPlayback::MainPlayback(MWindow *mwindow)
    : PlaybackEngine(mwindow, nullptr),
      tracking(new MainTracking(mwindow, this)) {}

MainPlayback::~MainPlayback() {
  // The end of playback calls stop_cursor on the render engine's thread:
  // playback is over before the tracker goes.
  stop_engine();
  delete tracking;
}

void MainPlayback::init_cursor() {
  MWindowGUI *gui = mwindow->gui;
  if (gui && gui->canvas) {
    gui->lock_window("MainPlayback::init_cursor");
    gui->canvas->deactivate();
    gui->unlock_window();
  }
  // Called after the unlock, since the tracker's start_playback takes the window lock itself.
  tracking->start_playback(tracking_position);
}

void MainPlayback::stop_cursor() { tracking->stop_playback(); }

int MainPlayback::brender_available(long position) {
  return mwindow->brender_available(position);
}
