// The controller's in and out points, labels, cursor and selection, clips
// made from the selection, and the entry points of undo and redo.
#include <libintl.h>
#include <math.h>
#include <stdio.h>

#include "base/units.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/pointundo.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"

#define _(text) gettext(text)

namespace {

// A point or label step is pushed before the change; the state the next
// snapshot step starts from is taken again after it, so that undoing that
// later step does not bring back the point or label as it was before.
void push_point_step(MWindow *mwindow, UndoStackItem *item) {
  if (mwindow->undo)
    mwindow->undo->push_undo_item(item);
  else
    delete item;
}

void point_changed(MWindow *mwindow) {
  if (mwindow->undo) mwindow->undo->capture_state();
  mwindow->edit_save_backup();
  mwindow->edit_update_timebars();
}

}  // namespace

void MWindow::set_inpoint(int is_mwindow) {
  double old_position = edl->local_session->get_inpoint();
  double new_position = edl->local_session->get_selectionstart(1);
  push_point_step(this, new InPointUndoItem(old_position, new_position, edl));
  edl->set_inpoint(new_position);
  point_changed(this);
}

void MWindow::set_outpoint(int is_mwindow) {
  double old_position = edl->local_session->get_outpoint();
  double new_position = edl->local_session->get_selectionend(1);
  push_point_step(this, new OutPointUndoItem(old_position, new_position, edl));
  edl->set_outpoint(new_position);
  point_changed(this);
}

void MWindow::delete_inpoint() {
  edl->local_session->unset_inpoint();
  edit_save_backup();
}

void MWindow::delete_outpoint() {
  edl->local_session->unset_outpoint();
  edit_save_backup();
}

int MWindow::toggle_label(int is_mwindow) {
  double position1, position2;
  double playing;
  if (edit_playing_position(playing)) {
    position1 = position2 = playing;
  } else {
    position1 = edl->local_session->get_selectionstart(1);
    position2 = edl->local_session->get_selectionend(1);
  }
  position1 = edl->align_to_frame(position1, 0);
  position2 = edl->align_to_frame(position2, 0);
  push_point_step(this, new LabelUndoItem(position1, position2, edl));
  edl->labels->toggle_label(position1, position2);
  point_changed(this);
  return 0;
}

void MWindow::clear_labels() {
  clear_labels(edl->local_session->get_selectionstart(),
               edl->local_session->get_selectionend());
  if (undo) undo->update_undo(_("clear labels"), LOAD_LABELS, nullptr, 1);
  edit_update_timebars();
  edit_update_cwindow(0, 0, 0, 0, 1);
  edit_save_backup();
}

int MWindow::clear_labels(double start, double end) {
  edl->labels->clear(start, end, 0);
  return 0;
}

void MWindow::select_point(double position) {
  edl->local_session->set_selectionstart(position);
  edl->local_session->set_selectionend(position);
  edit_update_cwindow(1, 0, 0, 0, 1);
  update_plugin_guis();
  edit_redraw(0, 0, 0, 1, 1, 1);
  edit_update_position();
}

void MWindow::select_all() {
  edl->local_session->set_selectionstart(0);
  edl->local_session->set_selectionend(edl->tracks->total_length());
  edit_redraw(0, 1, 1, 1, 0, 1);
  edit_update_cwindow(1, 0, 0, 0, 0);
}

void MWindow::to_clip() {
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  if (fabs(end - start) < 0.001) {
    start = 0;
    end = edl->tracks->total_length();
  }
  FileXML file;
  edl->copy(start, end, 0, 0, 0, &file, plugindb, "", 1);
  EDL *new_edl = new EDL(edl);
  new_edl->create_objects();
  new_edl->load_xml(plugindb, &file, LOAD_ALL);
  snprintf(new_edl->local_session->clip_title,
           sizeof(new_edl->local_session->clip_title), _("Clip %d"),
           session->clip_number++);
  char duration[1024];
  Units::totext(duration, end - start, edl->session->time_format,
                edl->session->sample_rate, edl->session->frame_rate,
                edl->session->frames_per_foot);
  snprintf(new_edl->local_session->clip_notes,
           sizeof(new_edl->local_session->clip_notes),
           _("%s\nCreated from main window"), duration);
  new_edl->local_session->set_selectionstart(0);
  new_edl->local_session->set_selectionend(0);
  edit_open_clip(new_edl);
  edit_save_backup();
}

namespace {

// Replays one step of the history. Playback stops before any window is
// locked, because the tracking threads lock windows to move cursors; the
// caller's window is released first so that the main window's lock is
// always taken the same way, and is held again on return.
void replay(MWindow *mwindow, GX_WindowBase *calling_window, int redo) {
  MWindowGUI *gui = mwindow->gui;
  if (calling_window) calling_window->unlock_window();
  mwindow->edit_stop_playback();
  if (calling_window && calling_window != gui)
    calling_window->lock_window(redo ? "MWindow::redo_entry"
                                     : "MWindow::undo_entry 1");
  if (gui) gui->lock_window("MWindow::undo_entry 2");
  if (mwindow->undo) redo ? mwindow->undo->redo() : mwindow->undo->undo();
  mwindow->edit_save_backup();
  if (!redo) mwindow->restart_brender();
  mwindow->edit_update_plugin_states();
  mwindow->update_plugin_guis();
  if (redo) mwindow->restart_brender();
  mwindow->edit_redraw(1, 2, 1, 1, 1, 1, 1);
  mwindow->edit_update_cwindow(1, 1, 1, 1, 1);
  if (gui && calling_window != gui) gui->unlock_window();
  if (!redo) mwindow->edit_update_assets();
  mwindow->edit_send_frame(CHANGE_ALL);
}

}  // namespace

void MWindow::undo_entry(GX_WindowBase *calling_window) {
  replay(this, calling_window, 0);
}

void MWindow::redo_entry(GX_WindowBase *calling_window) {
  replay(this, calling_window, 1);
}
