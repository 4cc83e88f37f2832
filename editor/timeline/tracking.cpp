#include "editor/timeline/tracking.h"

#include "base/condition.h"
#include "base/timer.h"
#include "editor/engine/playbackengine.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"

// Output levels travel in a fixed array of this many channels.
#define TRACKING_CHANNELS 16

Tracking::Tracking(MWindow *mwindow)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      gui(mwindow->gui),
      done(1),
      startup_lock(new Condition(0, "Tracking::startup_lock", 0)),
      start_position(0),
      cursor_pixel(0),
      cursor_visible(0) {}

Tracking::~Tracking() {
  if (!done) {
    done = 1;
    join();
  }
  delete startup_lock;
}

void Tracking::create_objects() {}

int Tracking::start_playback(double position) {
  if (!done) return 0;
  start_position = position;
  done = 0;
  draw();
  start();
  startup_lock->lock("Tracking::start_playback");
  return 0;
}

int Tracking::stop_playback() {
  if (done) return 0;
  done = 1;
  join();
  update_tracker(get_tracking_position());
  stop_meters();
  return 0;
}

// The compositor's tracker names its engine; a base tracker follows none.
PlaybackEngine *Tracking::get_playback_engine() { return nullptr; }

double Tracking::get_tracking_position() {
  PlaybackEngine *engine = get_playback_engine();
  return engine ? engine->get_tracking_position() : start_position;
}

void Tracking::update_tracker(double position) {}

int Tracking::get_pixel(double position) {
  EDL *edl = mwindow->edl;
  return (int)(position * edl->session->sample_rate /
                   edl->local_session->zoom_sample -
               edl->local_session->view_start + 0.5);
}

void Tracking::update_meters(int64_t position) {
  PlaybackEngine *engine = get_playback_engine();
  if (!engine) return;
  // Channels the engine does not meter show silence.
  double output_levels[TRACKING_CHANNELS] = {0};
  if (!engine->get_output_levels(output_levels, position)) return;
  // The list is the call's own: the tracking thread and a caller that shows
  // the position of the moment may update the meters at once.
  ArrayList<double> module_levels;
  engine->get_module_levels(&module_levels, position);
  // The level window's meter panel and the patch bay's track meters take
  // these, each under its own window's lock, one window at a time.
  mwindow->update_lwindow_meters(output_levels);
  if (gui && gui->patchbay) {
    gui->lock_window("Tracking::update_meters 3");
    gui->patchbay->update_meters(&module_levels);
    gui->unlock_window();
  }
}

void Tracking::stop_meters() {
  if (gui && gui->patchbay) {
    gui->lock_window("Tracking::stop_meters 2");
    gui->patchbay->stop_meters();
    gui->unlock_window();
  }
  mwindow->stop_lwindow_meters();
}

void Tracking::draw() {
  if (!gui || !gui->canvas) return;
  gui->lock_window("Tracking::draw");
  TrackCanvas *canvas = gui->canvas;
  if (!cursor_visible) cursor_pixel = get_pixel(start_position);
  canvas->set_color(0x00ff00);
  canvas->set_inverse();
  canvas->draw_line(cursor_pixel, 0, cursor_pixel, canvas->get_h());
  canvas->set_opaque();
  canvas->flash(cursor_pixel, 0, 1, canvas->get_h());
  cursor_visible = !cursor_visible;
  gui->unlock_window();
}

void Tracking::run() {
  startup_lock->unlock();
  while (!done) {
    enable_cancel();
    Timer::delay(TRACKING_RATE);
    disable_cancel();
    if (done) break;
    PlaybackEngine *engine = get_playback_engine();
    if (engine && engine->tracking_active)
      update_tracker(get_tracking_position());
  }
}
