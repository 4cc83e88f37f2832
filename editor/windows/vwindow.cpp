/*
 * Manages the source the viewer shows: an EDL hung on the project as vwindow_edl, either built
 * here from an asset and owned, or a project clip that is only borrowed, as vwindow_edl_shared
 * tells. Replacing the source runs through drop_source, which ends playback, then installs the new
 * EDL, hands it to the gui and lets update_position send the engine its current frame. Marking,
 * copying and clip making all work on that EDL's local session. The gui is used here mostly
 * without locking, so callers are expected to hold its lock.
 */
#include "editor/windows/vwindow.h"

#include <libintl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/units.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/model/filexml.h"
#include "editor/mainwindow/mainclock.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/windows/clipedit.h"
#include "editor/windows/vplayback.h"
#include "editor/windows/vtimebar.h"
#include "editor/windows/vtracking.h"
#include "editor/windows/vwindowcanvas.h"
#include "editor/windows/vwindowgui.h"

#define _(text) gettext(text)

VWindow::VWindow(MWindow *mwindow)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      visibility(mwindow, &MainSession::show_vwindow, &MainMenu::show_vwindow) {}

VWindow::~VWindow() {
  // The engine goes first, since ending playback still calls the tracking thread, and that thread
  // updates the gui, which is deleted last.
  delete playback_engine;
  playback_engine = nullptr;
  delete playback_cursor;
  playback_cursor = nullptr;
  if (gui && running()) {
    // The window's loop has to end and the thread be joined before the gui that run() uses can be
    // deleted.
    gui->set_done(0);
    join();
  }
  // The project keeps a clip; a viewer EDL of our own goes with the viewer.
  if (mwindow->edl && mwindow->edl->vwindow_edl && !mwindow->edl->vwindow_edl_shared) {
    delete mwindow->edl->vwindow_edl;
    mwindow->edl->vwindow_edl = nullptr;
  }
  if (asset) Garbage::delete_object(asset);
  asset = nullptr;
  delete clip_edit;
  delete gui;
}

int VWindow::create_objects() {
  // The order matters: the engine draws into the gui's canvas, and the transport needs the engine.
  gui = new VWindowGUI(mwindow, this);
  gui->create_objects();
  playback_engine = new VPlayback(mwindow, this, gui->canvas);
  playback_engine->create_objects();
  gui->transport->set_engine(playback_engine);
  playback_cursor = new VTracking(mwindow, this);
  playback_cursor->create_objects();
  clip_edit = new ClipEdit(mwindow, nullptr, this);
  return 0;
}

void VWindow::run() { visibility.run(gui); }

void VWindow::show_window() { visibility.show(gui, "VWindow::show_window"); }

void VWindow::hide_window() {
  visibility.hide(gui, "VWindow::hide_window", "VWindow::hide_window 2");
}

// Looked up afresh each time because the project's EDL can be replaced. Null without a project or
// a source, which callers test for.
EDL *VWindow::get_edl() { return mwindow->edl ? mwindow->edl->vwindow_edl : nullptr; }

Asset *VWindow::get_asset() { return asset; }

// Called with the viewer's lock held, and it is held again on return, but other threads can take
// it in between.
void VWindow::drop_source() {
  // Playback reads the viewer EDL: it ends before the EDL goes. The
  // tracker locks this window, so the lock is let go while waiting.
  if (playback_engine) {
    gui->unlock_window();
    playback_engine->interrupt_playback(1);
    gui->lock_window("VWindow::drop_source");
  }
  EDL *edl = mwindow->edl;
  if (edl) {
    // A shared EDL is a clip the project still lists, so only the pointer to it is cleared.
    if (!edl->vwindow_edl_shared) delete edl->vwindow_edl;
    edl->vwindow_edl = nullptr;
    edl->vwindow_edl_shared = 0;
  }
  if (asset) Garbage::delete_object(asset);
  asset = nullptr;
}

void VWindow::change_source(Asset *new_asset) {
  if (!new_asset || !mwindow->edl) return;
  // The title is the file name alone: "/media/a.mov" gives "a.mov", and a path without a slash is
  // used whole.
  const char *slash = strrchr(new_asset->path, '/');
  std::string title = slash ? slash + 1 : new_asset->path;
  drop_source();
  // The viewer keeps its own copy, which get_asset returns and drop_source releases.
  asset = new Asset;
  asset->copy_from(new_asset, 0);
  EDL *edl = new EDL(mwindow->edl);
  edl->create_objects();
  // The asset passed in, which belongs to the project's list, is what the
  // viewer EDL's edits refer to.
  mwindow->asset_to_edl(edl, new_asset);
  // Installed before update_position, which finds the EDL through get_edl.
  mwindow->edl->vwindow_edl = edl;
  mwindow->edl->vwindow_edl_shared = 0;
  gui->change_source(edl, title.c_str());
  update_position(CHANGE_ALL, 1, 1);
  EDLSession *session = mwindow->edl->session;
  snprintf(session->vwindow_folder, sizeof(session->vwindow_folder), "%s", "Media");
  // The asset's place in the project's list is remembered in the session. Path and format are
  // compared, since the viewer's copy is never itself in the list; without a match the index is 0.
  int index = 0, found = 0;
  for (Asset *a = mwindow->edl->assets->first; a; a = a->next, index++)
    if (!strcmp(a->path, asset->path) && a->format == asset->format) {
      found = 1;
      break;
    }
  session->vwindow_source = found ? index : 0;
}

void VWindow::change_source(EDL *clip) {
  if (!clip) {
    remove_source();
    gui->set_title(_("Vizavuv: Viewer"));
    return;
  }
  EDL *edl = mwindow->edl;
  if (!edl) return;
  // Choosing the clip already on view returns before drop_source, so its playback and position are
  // left alone.
  if (edl->vwindow_edl && edl->vwindow_edl->id == clip->id) return;
  drop_source();
  edl->vwindow_edl = clip;
  // Marks the clip as borrowed; without this drop_source would delete an EDL that the project's
  // clip list still points to.
  edl->vwindow_edl_shared = 1;
  gui->change_source(clip, clip->local_session->clip_title);
  update_position(CHANGE_ALL, 1, 1);
  EDLSession *session = edl->session;
  snprintf(session->vwindow_folder, sizeof(session->vwindow_folder), "%s", "Clips");
  int index = 0;
  for (int i = 0; i < edl->clips.total; i++)
    if (edl->clips.values[i] == clip) index = i;
  session->vwindow_source = index;
}

// Shows whatever viewer EDL the project holds now. Unlike the other two it neither replaces nor
// frees an EDL; without one it releases the asset and empties the viewer.
void VWindow::change_source() {
  EDL *edl = mwindow->edl;
  if (edl && edl->vwindow_edl) {
    gui->change_source(edl->vwindow_edl, edl->vwindow_edl->local_session->clip_title);
    update_position(CHANGE_ALL, 1, 1);
  } else {
    if (asset) Garbage::delete_object(asset);
    asset = nullptr;
    if (edl) edl->vwindow_edl_shared = 0;
    gui->change_source(nullptr, _("Viewer"));
    if (gui->canvas) gui->canvas->draw_refresh();
  }
}

void VWindow::request_reload() {
  if (!gui) return;
  // Requests are merged: only the caller that finds the flag at 0 sends a reload, and later ones
  // add nothing until the flag is cleared.
  if (!reload_pending.exchange(1)) gui->send_reload();
}

void VWindow::remove_source() {
  drop_source();
  gui->change_source(nullptr, _("Viewer"));
  if (gui->canvas) gui->canvas->draw_refresh();
}

double VWindow::timecode_offset(EDL *edl) {
  Asset *first = edl && edl->assets ? edl->assets->first : nullptr;
  if (!first) return 0;
  // The start timecode counts frames for video and samples for sound, and the result is in
  // seconds: 90000 at 25 frames per second is 3600. Only the first asset counts, and a rate of 0
  // falls through instead of dividing.
  if (first->video_data && first->frame_rate > 0) return first->tcstart / first->frame_rate;
  if (first->sample_rate > 0) return (double)first->tcstart / first->sample_rate;
  return 0;
}

void VWindow::update_position(int change_type, int use_slider, int update_slider) {
  EDL *edl = get_edl();
  if (!edl) return;
  // With USE_SLIDER the slider's value overwrites both selection ends. Callers that have just set
  // the selection themselves pass 0 here and 1 for UPDATE_SLIDER, so that the slider follows the
  // EDL instead.
  if (use_slider) {
    edl->local_session->set_selectionstart(gui->slider->get_value());
    edl->local_session->set_selectionend(gui->slider->get_value());
  }
  if (update_slider) gui->slider->set_position();
  // The engine shows the frame at the new position. CHANGE_TYPE is CHANGE_ALL after a new source
  // and 0 for a mere move.
  playback_engine->que->send_command(TRANSPORT_CURRENT_FRAME, change_type, edl, 1, 0, 0);
  gui->clock->set_frame_offset(timecode_offset());
  gui->clock->update(edl->local_session->get_selectionstart(1));
}

void VWindow::goto_start() {
  EDL *edl = get_edl();
  if (!edl) return;
  edl->local_session->set_selectionstart(0);
  edl->local_session->set_selectionend(0);
  update_position(0, 0, 1);
}

void VWindow::goto_end() {
  EDL *edl = get_edl();
  if (!edl) return;
  // The end is the total length of the tracks, not the out point.
  double end = edl->tracks->total_length();
  edl->local_session->set_selectionstart(end);
  edl->local_session->set_selectionend(end);
  update_position(0, 0, 1);
}

void VWindow::set_inpoint() {
  EDL *edl = get_edl();
  if (!edl) return;
  edl->set_inpoint(edl->local_session->get_selectionstart(1));
  gui->timebar->update(1, 0);
}

void VWindow::set_outpoint() {
  EDL *edl = get_edl();
  if (!edl) return;
  // The out point also takes the selection's start, because that is the position the clock shows.
  edl->set_outpoint(edl->local_session->get_selectionstart(1));
  gui->timebar->update(1, 0);
}

void VWindow::clear_inpoint() {
  EDL *edl = get_edl();
  if (!edl) return;
  edl->local_session->unset_inpoint();
  gui->timebar->update(1, 0);
}

void VWindow::clear_outpoint() {
  EDL *edl = get_edl();
  if (!edl) return;
  edl->local_session->unset_outpoint();
  gui->timebar->update(1, 0);
}

void VWindow::copy() {
  EDL *edl = get_edl();
  if (!edl) return;
  // The range is taken as it stands; unlike to_clip, an empty one is not widened to the whole
  // source.
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  FileXML file;
  edl->copy(start, end, 0, 0, 0, &file, mwindow->plugindb, "", 1);
  // Viewer, then main window.
  if (mwindow->gui) mwindow->gui->lock_window("VWindow::copy");
  mwindow->write_clipboard(file.buffer ? file.buffer : "");
  if (mwindow->gui) mwindow->gui->unlock_window();
}

void VWindow::update(int do_timebar) {
  if (do_timebar) gui->timebar->update(1, 0);
}

void VWindow::source_range(EDL *edl, double &start, double &end) {
  start = edl->local_session->get_selectionstart();
  end = edl->local_session->get_selectionend();
  // Less than a millisecond counts as no selection: 4 to 4.0005 becomes the whole source, while 2
  // to 5 stays.
  if (fabs(end - start) < 0.001) {
    start = 0;
    end = edl->tracks->total_length();
  }
}

void VWindow::to_clip() {
  EDL *edl = get_edl();
  if (!edl) return;
  double start, end;
  source_range(edl, start, end);
  FileXML file;
  // The range travels as XML into a new EDL, so the clip is separate from the viewer EDL it came
  // from.
  edl->copy(start, end, 1, 0, 0, &file, mwindow->plugindb, "", 1);
  EDL *clip = new EDL(mwindow->edl);
  clip->create_objects();
  clip->load_xml(mwindow->plugindb, &file, LOAD_ALL);
  LocalSession *local = clip->local_session;
  // The number goes up after use: at 3 this clip is "Clip 3" and the next "Clip 4".
  snprintf(local->clip_title, sizeof(local->clip_title), _("Clip %d"),
           mwindow->session->clip_number++);
  char duration[1024];
  EDLSession *session = mwindow->edl->session;
  Units::totext(duration, end - start, session->time_format, session->sample_rate,
                session->frame_rate, session->frames_per_foot);
  snprintf(local->clip_notes, sizeof(local->clip_notes), _("%s\n Created from:\n%s"), duration,
           gui->loaded_title.c_str());
  // The clip starts at 0, whatever selection was loaded with the XML.
  local->set_selectionstart(0);
  local->set_selectionend(0);
  // The new EDL is handed over here and not deleted by this method.
  clip_edit->create_clip(clip);
}
