/*
 * Owns the compositor's window, playback engine and tracking, and runs the window on a thread of
 * its own. update() gathers change requests as bits and wakes the window; apply_update() then
 * brings the widgets into line with the session. The calculate functions find the track and the
 * keyframes that an edit in the compositor applies to, inserting keyframes if asked.
 */
#include "editor/windows/cwindow.h"

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/autos.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/windows/cplayback.h"
#include "editor/windows/ctimebar.h"
#include "editor/windows/ctracking.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/cwindowtool.h"

CWindow::CWindow(MWindow *mwindow)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      visibility(mwindow, &MainSession::show_cwindow, &MainMenu::show_cwindow) {}

// Deleting the engine stops playback, which still calls into the tracking, and the tracking uses
// the window: hence engine, tracking, window. The window is deleted after the join because run()
// works on it.
CWindow::~CWindow() {
  // Playback ends while the tracking and the window are still there.
  delete playback_engine;
  playback_engine = nullptr;
  delete playback_cursor;
  playback_cursor = nullptr;
  if (gui && running()) {
    gui->set_done(0);
    join();
  }
  delete gui;
}

// The window comes first because the engine renders into its canvas. Until the tracking exists the
// engine's hooks find a null playback_cursor and skip it.
int CWindow::create_objects() {
  gui = new CWindowGUI(mwindow, this);
  gui->create_objects();
  playback_engine = new CPlayback(mwindow, this, gui->canvas);
  playback_engine->create_objects();
  gui->transport->set_engine(playback_engine);
  playback_cursor = new CTracking(mwindow, this);
  playback_cursor->create_objects();
  return 0;
}

void CWindow::run() { visibility.run(gui); }

void CWindow::show_window() {
  visibility.show(gui, "CWindow::show_cwindow");
  gui->tool_panel->show_tool();
}

void CWindow::hide_window() {
  visibility.hide(gui, "CWindowGUI::close_event", "CWindow::hide_window",
                  [this] { gui->tool_panel->hide_tool(); });
}

// Does nothing before the engine is made or after it is deleted.
void CWindow::refresh_frame(int change) {
  if (playback_engine && mwindow->edl)
    playback_engine->que->send_command(TRANSPORT_CURRENT_FRAME, change, mwindow->edl, 1, 0, 0);
}

void CWindow::update(int position, int overlays, int tool_window, int operation, int timebar) {
  if (!gui) return;
  // The range is mended on the thread that changed the project, before the
  // compositor's thread follows the update, which only reads the project.
  if (position && mwindow->edl) CWindowSlider::mend_preview_range(mwindow->edl);
  if (position) refresh_frame();
  int bits = (position ? 1 : 0) | (overlays ? 2 : 0) | (tool_window ? 4 : 0) | (operation ? 8 : 0) |
             (timebar ? 16 : 0);
  // A request is sent just when no bit was waiting; later ones join it. For example, update(1, 0,
  // 0, 0, 1) sets 1 and 16, and if 17 is still waiting when an overlay update adds 2, the value
  // becomes 19 with no second request.
  if (!pending_update.fetch_or(bits)) gui->send_update();
}

// The arguments choose which parts to refresh; the values are read from the session now, so
// several merged requests show the latest state.
void CWindow::apply_update(int position, int overlays, int tool_window, int operation,
                           int timebar) {
  EDLSession *session = mwindow->edl->session;
  if (position) gui->slider->set_position();
  if (operation) gui->set_operation(session->cwindow_operation);
  // With a position change update() has already asked the engine for a new frame, so the canvas
  // isn't redrawn here as well.
  if (overlays && !position) gui->canvas->draw_refresh();
  if (tool_window || position) gui->update_tool();
  if (timebar) gui->timebar->update(1, 1);
  if (session->cwindow_scrollbars)
    gui->zoom_panel->update(session->cwindow_zoom);
  else
    gui->zoom_panel->update("Auto");
  Theme *theme = mwindow->theme;
  // The canvas reads its zoom and scroll position from the session; only
  // the mode is its own. The project is not written here: other threads
  // read it meanwhile.
  gui->canvas->use_scrollbars = session->cwindow_scrollbars;
  gui->canvas->reposition_window(mwindow->edl, theme->ccanvas_x, theme->ccanvas_y, theme->ccanvas_w,
                                 theme->ccanvas_h);
}

// The first video track with `record` set wins; the result is null when there is none, which
// calculate_affected_autos() accepts.
Track *CWindow::calculate_affected_track() {
  for (Track *track = mwindow->edl->tracks->first; track; track = track->next)
    if (track->data_type == TRACK_VIDEO && track->record) return track;
  return nullptr;
}

// Without `create` this is a lookup of the keyframe at or before the selection start, and nothing
// is inserted. With it, get_autos_for_editing() may insert one.
Auto *CWindow::calculate_affected_auto(Autos *autos, int create, int *created, int redraw) {
  if (created) *created = 0;
  if (!create) {
    EDL *edl = mwindow->edl;
    double start = edl->align_to_frame(edl->local_session->get_selectionstart(1), 0);
    Auto *current = nullptr;
    return autos->get_prev_auto(autos->track->to_units(start, 0), PLAY_FORWARD, current, 1);
  }
  // Counting before and after shows whether a keyframe was inserted: 3 then 4 means a new one, 3
  // and 3 an existing one.
  int before = 0, after = 0;
  for (Auto *a = autos->first; a; a = a->next) before++;
  Auto *result = autos->get_auto_for_editing(-1);
  for (Auto *a = autos->first; a; a = a->next) after++;
  if (before != after) {
    if (created) *created = 1;
    // An existing keyframe leaves the timeline's overlays as they were, so they are redrawn just
    // for a new one.
    if (redraw && mwindow->gui) {
      mwindow->gui->lock_window("CWindow::calculate_affected_auto");
      mwindow->draw_overlays();
      mwindow->gui->unlock_window();
    }
  }
  return result;
}

// Any of the three outputs may be null to skip that axis. The others are cleared first, so a null
// track leaves them null and not unset.
void CWindow::calculate_affected_autos(FloatAuto **x, FloatAuto **y, FloatAuto **z, Track *track,
                                       int use_camera, int create_x, int create_y, int create_z) {
  if (x) *x = nullptr;
  if (y) *y = nullptr;
  if (z) *z = nullptr;
  if (!track) return;
  Automation *automation = track->automation;
  // The y and z lists are found at base + 1 and base + 2, so the x, y and z numbers must stay
  // consecutive for both camera and projector.
  int base = use_camera ? AUTOMATION_CAMERA_X : AUTOMATION_PROJECTOR_X;
  if (x) *x = (FloatAuto *)calculate_affected_auto(automation->autos[base], create_x, nullptr, 1);
  if (y)
    *y = (FloatAuto *)calculate_affected_auto(automation->autos[base + 1], create_y, nullptr, 1);
  if (z)
    *z = (FloatAuto *)calculate_affected_auto(automation->autos[base + 2], create_z, nullptr, 1);
}
