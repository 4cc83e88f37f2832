// The controller's editing commands over a time range and over tracks,
// effects, transitions and frame sizes. Each one edits the project, records
// one undo step and brings the backup, the background renderer, the
// plug-in windows, the main window and the compositor up to date, in the
// order each command needs.
#include <libintl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/gwindow.h"
#include "editor/mainwindow/gwindowgui.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/engine/playbackengine.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/windows/cwindow.h"
#include "editor/plugins/menueffects.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/quit.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/maskautos.h"
#include "editor/model/panautos.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"
#include "editor/plugins/pluginserver.h"
#include "editor/timeline/mtimebar.h"
#include "editor/windows/awindow.h"
#include "editor/windows/awindowgui.h"
#include "toolkit/gxclipboard.h"
#include "editor/windows/clipedit.h"
#include "editor/windows/vwindow.h"
#include "toolkit/gxpanmath.h"

// The text is looked up in the message catalogue at the moment of the call, so labels and messages
// below are passed as literals that translation tools can collect.
#define _(text) gettext(text)

// The clipboard carries text from any client of the display: a text
// longer than this is refused rather than allocated.
int64_t MWindow::clipboard_max = 64 << 20;
// The status-bar message of a missing default transition is cut to this.
#define MWINDOW_MESSAGE_SIZE 2048

namespace {

// Commands call this after the edit, so the step is taken from the changed project. The mask names
// what the step restores: LOAD_EDITS for material, LOAD_LABELS as well when labels may have moved,
// LOAD_PLUGINS for keyframes, LOAD_ALL when tracks or sizes change. A command that starts to touch
// more of the project needs a wider mask, or undo would leave that part changed. Without an undo
// object nothing is recorded.
void record_undo(MWindow *mwindow, const char *label, uint32_t mask) {
  if (mwindow->undo) mwindow->undo->update_undo(label, mask, nullptr, 1);
}

// 1 when TEXT is a whole document of TITLE: its first tag is TITLE and
// it ends with the closing tag, so that a text cut short is not taken for
// a smaller one.
int whole_document(const char *text, const char *title) {
  // Just the two ends of the text are examined, which is cheap but says nothing about what lies
  // between them. That is why paste also loads the text on trial.
  FileXML file;
  file.read_from_string(text);
  // A nonzero result from read_tag counts as having no opening tag, and the text is refused before
  // its end is looked at.
  if (file.read_tag() || !file.tag.title_is(title)) return 0;
  // Trailing blanks and line ends are skipped so that they cannot hide the closing tag. The search
  // starts at strlen, so the terminating NUL is never handed to strchr, which would find it and
  // count it as a blank.
  size_t end = strlen(text);
  while (end > 0 && strchr(" \t\r\n", text[end - 1])) end--;
  // The brackets, the slash and the terminator take four bytes, so a title may have at most 60
  // characters. The callers pass "EDL" and "AUTO_CLIPBOARD".
  char closing[64];
  // For "EDL" this writes "</EDL>" and closing_len is 6.
  int closing_len = snprintf(closing, sizeof(closing), "</%s>", title);
  // The length is compared first, because for a text shorter than the closing tag the address
  // given to memcmp would lie before the start of the text.
  return end >= (size_t)closing_len &&
         !memcmp(text + end - closing_len, closing, closing_len);
}

}  // namespace

// ---- Services of other windows: the stand-ins ----

void MWindow::edit_save_backup() { save_backup(); }

// The result is 0 in every case and carries no news of the insertion.
int MWindow::edit_insert(double position, FileXML *file, int edit_labels,
                         int edit_plugins) {
  insert(position, file, edit_labels, edit_plugins, nullptr);
  return 0;
}

// The flags are positional and the editing commands give the first six: edit_redraw(0, 1, 0, 0, 0,
// 0) redraws the canvas alone, and a 1 in fifth place adds the patchbay. Without a main window the
// call does nothing, so commands need no check of their own.
void MWindow::edit_redraw(int scrollbars, int canvas, int timebar, int zoombar,
                          int patchbay, int clock, int buttonbar) {
  if (gui)
    gui->update(scrollbars, canvas, timebar, zoombar, patchbay, clock,
                buttonbar);
}

void MWindow::edit_update_position() {
  if (gui) gui->update_position();
}

// A set position flag has two effects: it is passed to the compositor window, if there is one, and
// it moves the engine's tracking position, which happens even without that window. During playback
// the tracking position is left alone, since edit_playing_position reports it as the place being
// played.
void MWindow::edit_update_cwindow(int position, int overlays, int tool,
                                  int active, int timebar) {
  if (cwindow) cwindow->update(position, overlays, tool, active, timebar);
  // The next frame step starts at the insertion point, whether or not the
  // compositor has rendered its frame yet.
  if (position && compositor_engine && !compositor_engine->get_playing_back())
    compositor_engine->set_tracking_position(
        edl->local_session->get_selectionstart(1));
}
void MWindow::edit_stop_playback(int wait_tracking) {
  // The main window's transport drives the compositor's engine; without
  // the window nothing plays.
  if (gui && gui->mbuttons && gui->mbuttons->transport)
    gui->mbuttons->transport->handle_transport(TRANSPORT_STOP, wait_tracking, 0,
                                               0);
}
// Returns 1 and fills position during playback. On 0 the argument is untouched, so the caller's
// own value stands.
int MWindow::edit_playing_position(double &position) {
  // While the controller's engine plays, where it plays is the position.
  if (!compositor_engine || !compositor_engine->get_playing_back()) return 0;
  position = compositor_engine->get_tracking_position();
  return 1;
}
void MWindow::edit_update_timebars() {
  // The main window's ruler; the compositor's joins with its window.
  if (!gui || !gui->timebar) return;
  // Drawing and flush both happen under the main window's lock, which is taken here and released
  // before returning.
  gui->lock_window("MWindow::edit_update_timebars");
  gui->timebar->update(1, 1);
  gui->flush();
  gui->unlock_window();
}
// The asset window refreshes on its own thread; the request takes no lock.
void MWindow::edit_update_assets() {
  if (awindow && awindow->gui) awindow->gui->async_update_assets();
}
void MWindow::edit_update_plugin_states() { update_plugin_states(); }

// The clip changes hands here. Without a clip editor the pointer itself goes into the project's
// list, so the caller must not delete the clip afterwards.
void MWindow::edit_open_clip(EDL *clip) {
  // The viewer's clip editor names the clip; without it the project keeps
  // the clip as it is.
  if (vwindow && vwindow->clip_edit)
    vwindow->clip_edit->create_clip(clip);
  else
    edl->clips.append(clip);
}

void MWindow::edit_show_message(const char *text) {
  if (gui) gui->show_message(text, -1);
}

void MWindow::edit_show_error(const char *text) { MainError::show_error(text); }

int MWindow::edit_canvas_w() { return gui ? gui->view_w : 0; }
// The window and its scroll bars count as present together, so this question and the next two have
// the same answer.
int MWindow::edit_have_mwindow() { return gui != nullptr; }
int MWindow::edit_have_hscroll() { return gui != nullptr; }
int MWindow::edit_have_vscroll() { return gui != nullptr; }
int MWindow::edit_shift_down() { return gui ? gui->shift_down() : 0; }
// Null without a main window; read_clipboard and write_clipboard both test for it, so copying and
// pasting then quietly do nothing.
GX_Clipboard *MWindow::edit_clipboard() {
  return gui ? gui->get_clipboard() : nullptr;
}

// ---- The clipboard ----

char *MWindow::read_clipboard() {
  // Returns a new array that the caller must free with delete[], or null when there is no
  // clipboard, no text, too long a text or one with a NUL inside. Callers treat null as nothing to
  // paste and leave the project as it is.
  GX_Clipboard *clipboard = edit_clipboard();
  if (!clipboard) return nullptr;
  long length = clipboard->clipboard_len(SECONDARY_SELECTION);
  // The length comes from whichever program owns the selection, so it is checked before memory is
  // reserved for it. The limit of 64 << 20 is 67108864 bytes.
  if (length <= 0 || length > clipboard_max) return nullptr;
  char *text = new char[length + 1];
  clipboard->from_clipboard(text, length, SECONDARY_SELECTION);
  // The extra byte ends the text whatever arrived, which keeps strlen inside the array. The test
  // that follows accepts a single NUL as the last byte: with length 10, a strlen of 9 passes,
  // while a strlen of 8 means an earlier NUL and the text is refused.
  text[length] = 0;
  // Text with a NUL inside is not a text this program wrote.
  if ((long)strlen(text) + 1 < length) {
    delete[] text;
    return nullptr;
  }
  return text;
}

// The length passed on does not count the terminator. The text must not be null, because strlen
// reads it; callers replace a null buffer with an empty string.
void MWindow::write_clipboard(const char *text) {
  GX_Clipboard *clipboard = edit_clipboard();
  if (clipboard)
    clipboard->to_clipboard(text, strlen(text), SECONDARY_SELECTION);
}

// ---- Range editing ----

int MWindow::copy(double start, double end) {
  // An empty range returns 1 before anything is written, so the clipboard keeps what it held.
  if (start == end) return 1;
  FileXML file;
  edl->copy(start, end, 0, 0, 0, &file, plugindb, "", 1);
  write_clipboard(file.buffer ? file.buffer : "");
  edit_save_backup();
  return 0;
}

void MWindow::copy() {
  copy(edl->local_session->get_selectionstart(),
       edl->local_session->get_selectionend());
}

// The range is read once and used for both steps, so what is removed is what was copied. The copy
// has to come first, while the material is still in the project.
void MWindow::cut() {
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  copy(start, end);
  edl->clear(start, end, edl->session->labels_follow_edits,
             edl->session->plugins_follow_edits);
  edl->optimize();
  // copy has already saved a backup, but with the range still in place, so the project is saved
  // again after the removal.
  edit_save_backup();
  record_undo(this, _("cut"), LOAD_EDITS | LOAD_LABELS);
  restart_brender();
  update_plugin_guis();
  edit_redraw(1, 2, 1, 1, 1, 1);
  edit_send_frame(CHANGE_EDL);
}

// The clipboard must pass two tests before the project is touched: whole_document looks at its
// ends, then a trial load looks at its contents. A text that fails either leaves the selection,
// the undo list and the backup as they were.
void MWindow::paste() {
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  char *text = read_clipboard();
  if (!text) return;
  // Outside text must be a project range with something to paste before
  // the selection it would replace is removed.
  int usable = 0;
  if (whole_document(text, "EDL")) {
    FileXML probe;
    probe.read_from_string(text);
    // The trial goes into a throwaway project, so a text with odd contents does not reach the open
    // one. A document that loads but yields no track counts as nothing to paste.
    EDL *probe_edl = new EDL;
    probe_edl->create_objects();
    probe_edl->load_xml(plugindb, &probe, LOAD_ALL);
    usable = probe_edl->tracks->first != nullptr;
    delete probe_edl;
  }
  if (!usable) {
    delete[] text;
    return;
  }
  // The probe's reader has been read through by the trial load, so the real paste starts from a
  // fresh one. The text is freed before file is used, which relies on read_from_string keeping its
  // own copy.
  FileXML file;
  file.read_from_string(text);
  delete[] text;
  // The selection is removed inside this call, by clear(0), so it must not be cleared here as
  // well.
  paste(start, end, &file, edl->session->labels_follow_edits,
        edl->session->plugins_follow_edits);
  edl->optimize();
  edit_save_backup();
  record_undo(this, _("paste"), LOAD_EDITS | LOAD_LABELS);
  restart_brender();
  update_plugin_guis();
  edit_redraw(1, 2, 1, 1, 0, 1);
  edit_update_assets();
  sync_parameters(CHANGE_EDL);
}

// What gets removed is the project's current selection, not the span from start to end; end is not
// read. A caller that wants another span replaced has to clear it first, as overwrite does. Undo,
// backup and redraw are also left to the caller, so that splice, overwrite and the paste command
// each record one step under their own label.
int MWindow::paste(double start, double end, FileXML *file, int edit_labels,
                   int edit_plugins) {
  clear(0);
  edit_insert(start, file, edit_labels, edit_plugins);
  return 0;
}

// Unless force is set, a selection shorter than 0.001 counts as a plain cursor and nothing is
// removed: 2.0 to 2.0004 is ignored by clear(0) but passed on by clear(1). This lets paste insert
// at a cursor without clearing. No undo step is recorded here.
void MWindow::clear(int force) {
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  if (!force && fabs(end - start) < 0.001) return;
  edl->clear(start, end, edl->session->labels_follow_edits,
             edl->session->plugins_follow_edits);
}

// The user asked for the clearing itself, so force is set and the width of the selection is not
// tested.
void MWindow::clear_entry() {
  clear(1);
  edl->optimize();
  edit_save_backup();
  record_undo(this, _("clear"), LOAD_EDITS | LOAD_LABELS);
  restart_brender();
  update_plugin_guis();
  edit_redraw(1, 2, 1, 1, 1, 1);
  edit_update_cwindow(1, 0, 0, 0, 1);
  edit_send_frame(CHANGE_EDL);
}

void MWindow::paste_silence() {
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  edl->paste_silence(start, end, edl->session->labels_follow_edits,
                     edl->session->plugins_follow_edits);
  edl->optimize();
  edit_save_backup();
  record_undo(this, _("silence"), LOAD_EDITS | LOAD_LABELS);
  update_plugin_guis();
  restart_brender();
  edit_redraw(1, 2, 1, 1, 1, 1);
  edit_update_cwindow(1, 0, 0, 0, 1);
  edit_send_frame(CHANGE_EDL);
}

// The range is taken out and silence of the same length is put in at the same start, so the
// material after it ends up where it was. Both calls pass 0 for labels, which therefore stay put,
// and the undo mask needs no LOAD_LABELS.
void MWindow::mute_selection() {
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  if (start == end) return;
  edl->clear(start, end, 0, edl->session->plugins_follow_edits);
  // The range read at the top is set again, so it is still the selection after the command,
  // whatever clear did to it.
  edl->local_session->set_selectionend(end);
  edl->local_session->set_selectionstart(start);
  edl->paste_silence(start, end, 0, edl->session->plugins_follow_edits);
  edit_save_backup();
  record_undo(this, _("mute"), LOAD_EDITS);
  restart_brender();
  update_plugin_guis();
  edit_redraw(1, 2, 1, 1, 1, 1);
  edit_send_frame(CHANGE_EDL);
}

void MWindow::trim_selection() {
  edl->trim_selection(edl->local_session->get_selectionstart(),
                      edl->local_session->get_selectionend(),
                      edl->session->labels_follow_edits,
                      edl->session->plugins_follow_edits);
  edit_save_backup();
  record_undo(this, _("trim selection"), LOAD_EDITS | LOAD_LABELS);
  update_plugin_guis();
  edit_redraw(1, 2, 1, 1, 1, 1);
  restart_brender();
  edit_send_frame(CHANGE_EDL);
}

// The source's selected range travels in a local FileXML, so the user's clipboard is not touched.
// A null source does nothing.
void MWindow::splice(EDL *source) {
  if (!source) return;
  double source_start = source->local_session->get_selectionstart();
  double source_end = source->local_session->get_selectionend();
  FileXML file;
  source->copy(source_start, source_end, 1, 0, 0, &file, plugindb, "", 1);
  // Read before the paste, because the cursor set below is worked out from the place where the
  // material went in.
  double position = edl->local_session->get_selectionstart();
  paste(position, position, &file, edl->session->labels_follow_edits,
        edl->session->plugins_follow_edits);
  // The cursor moves to the end of the inserted material, so repeated splices follow one another.
  // With position 10 and a source range of 3 to 5 it lands on 12.
  double cursor = position + source_end - source_start;
  edl->local_session->set_selectionstart(cursor);
  edl->local_session->set_selectionend(cursor);
  edit_save_backup();
  record_undo(this, _("splice"), LOAD_EDITS | LOAD_LABELS);
  update_plugin_guis();
  restart_brender();
  edit_redraw(1, 1, 1, 1, 0, 1);
  sync_parameters(CHANGE_EDL);
}

void MWindow::overwrite(EDL *source) {
  if (!source) return;
  double src_start = source->local_session->get_selectionstart();
  double overwrite_len = source->local_session->get_selectionend() - src_start;
  // A selection in the project limits how much is overwritten. With a source range 8 long and a
  // selection from 5 to 8, overwrite_len drops to 3. A bare cursor sets no limit and the full 8
  // are used; a selection of 20 does not stretch the source beyond its 8.
  double dst_start = edl->local_session->get_selectionstart();
  double dst_len = edl->local_session->get_selectionend() - dst_start;
  if (fabs(dst_len) >= 0.001 && dst_len < overwrite_len)
    overwrite_len = dst_len;
  FileXML file;
  source->copy(src_start, src_start + overwrite_len, 1, 0, 0, &file, plugindb,
               "", 1);
  // With both points set the in-to-out range is what paste's clear removes.
  if (!edl->local_session->inpoint_valid() ||
      !edl->local_session->outpoint_valid())
    edl->clear(dst_start, dst_start + overwrite_len, 0, 0);
  // Material is replaced in place, so labels and effects are told not to follow, and LOAD_EDITS is
  // enough for the undo step.
  paste(dst_start, dst_start + overwrite_len, &file, 0, 0);
  edl->local_session->set_selectionstart(dst_start + overwrite_len);
  edl->local_session->set_selectionend(dst_start + overwrite_len);
  edit_save_backup();
  record_undo(this, _("overwrite"), LOAD_EDITS);
  restart_brender();
  update_plugin_guis();
  edit_redraw(1, 1, 1, 1, 0, 1);
  sync_parameters(CHANGE_EDL);
}

// ---- The keyframe clipboard ----

namespace {

// The close shared by the keyframe commands that change the project.
void keyframes_changed(MWindow *mwindow, const char *label) {
  // Runs after the keyframes have changed, so that the backup and the undo step hold the new ones.
  // Material and tracks are unchanged, hence LOAD_PLUGINS for undo and the lighter CHANGE_PARAMS
  // for playback. The default-keyframe commands do not come through here; a new follow-up step has
  // to be added to them separately.
  mwindow->edit_save_backup();
  record_undo(mwindow, label, LOAD_PLUGINS);
  mwindow->restart_brender();
  mwindow->update_plugin_guis();
  mwindow->draw_overlays();
  mwindow->sync_parameters(CHANGE_PARAMS);
  mwindow->edit_update_cwindow(1, 0, 0, 0, 0);
}

}  // namespace

// The project is left alone, so there is no undo step. cut_automation calls this before it clears
// the same range.
void MWindow::copy_automation() {
  FileXML file;
  edl->tracks->copy_automation(edl->local_session->get_selectionstart(),
                               edl->local_session->get_selectionend(), &file, 0,
                               0);
  write_clipboard(file.buffer ? file.buffer : "");
}

int MWindow::cut_automation() {
  copy_automation();
  edl->tracks->clear_automation(edl->local_session->get_selectionstart(),
                                edl->local_session->get_selectionend());
  keyframes_changed(this, _("cut keyframes"));
  return 0;
}

// Returns 0 whether or not anything was pasted.
int MWindow::paste_automation() {
  char *text = read_clipboard();
  if (!text) return 0;
  // The title keeps a copied project range, whose outer tag is EDL, from being read as keyframes.
  // The check comes before the old keyframes are cleared, so a refused text costs nothing.
  if (!whole_document(text, "AUTO_CLIPBOARD")) {
    delete[] text;
    return 0;
  }
  FileXML file;
  file.read_from_string(text);
  delete[] text;
  // The start is read once and serves both steps. The old keyframes go first: clearing after the
  // paste would take the new ones in the range with them.
  double start = edl->local_session->get_selectionstart();
  edl->tracks->clear_automation(start, edl->local_session->get_selectionend());
  edl->tracks->paste_automation(start, &file, 0);
  keyframes_changed(this, _("paste keyframes"));
  return 0;
}

void MWindow::clear_automation() {
  edl->tracks->clear_automation(edl->local_session->get_selectionstart(),
                                edl->local_session->get_selectionend());
  keyframes_changed(this, _("clear keyframes"));
}

void MWindow::straighten_automation() {
  edl->tracks->straighten_automation(edl->local_session->get_selectionstart(),
                                     edl->local_session->get_selectionend());
  keyframes_changed(this, _("straighten curves"));
}

int MWindow::copy_default_keyframe() {
  FileXML file;
  edl->tracks->copy_default_keyframe(&file);
  write_clipboard(file.buffer ? file.buffer : "");
  return 0;
}

int MWindow::cut_default_keyframe() {
  copy_default_keyframe();
  edl->tracks->clear_default_keyframe();
  record_undo(this, _("cut default keyframe"), LOAD_PLUGINS);
  restart_brender();
  draw_overlays();
  sync_parameters(CHANGE_PARAMS);
  edit_update_cwindow(1, 0, 0, 0, 0);
  edit_save_backup();
  return 0;
}

int MWindow::paste_default_keyframe() {
  char *text = read_clipboard();
  if (!text) return 0;
  // A default keyframe is expected under the same title as a range of keyframes, so this check
  // tells both from other text but not from each other.
  if (!whole_document(text, "AUTO_CLIPBOARD")) {
    delete[] text;
    return 0;
  }
  FileXML file;
  file.read_from_string(text);
  delete[] text;
  edl->tracks->paste_default_keyframe(&file);
  record_undo(this, _("paste default keyframe"), LOAD_PLUGINS);
  restart_brender();
  update_plugin_guis();
  draw_overlays();
  sync_parameters(CHANGE_PARAMS);
  edit_update_cwindow(1, 0, 0, 0, 0);
  edit_save_backup();
  return 0;
}

int MWindow::clear_default_keyframe() {
  edl->tracks->clear_default_keyframe();
  edit_save_backup();
  record_undo(this, _("clear default keyframe"), LOAD_PLUGINS);
  restart_brender();
  draw_overlays();
  sync_parameters(CHANGE_PARAMS);
  edit_update_cwindow(1, 0, 0, 0, 0);
  return 0;
}

// ---- Tracks ----

namespace {

// What the new-track and delete-track commands redraw.
void tracks_added(MWindow *mwindow) {
  mwindow->restart_brender();
  mwindow->edit_redraw(1, 1, 0, 0, 1, 0);
  mwindow->edit_send_frame(CHANGE_EDL);
}

// Besides what an added track redraws, a deletion also updates the time bar and the plug-in
// states, as effects may have gone with their tracks.
void tracks_deleted(MWindow *mwindow) {
  mwindow->restart_brender();
  mwindow->edit_update_plugin_states();
  mwindow->edit_redraw(1, 1, 1, 0, 1, 0);
  mwindow->edit_send_frame(CHANGE_EDL);
}

// The close shared by the four move commands. It runs after the tracks have taken their new order,
// so the undo step records that order.
void tracks_moved(MWindow *mwindow, const char *label, uint32_t mask) {
  mwindow->edit_save_backup();
  record_undo(mwindow, label, mask);
  mwindow->restart_brender();
  mwindow->edit_redraw(1, 1, 0, 0, 1, 0);
  mwindow->sync_parameters(CHANGE_EDL);
}

}  // namespace

// Adds the track and works out the tracks' vertical places again, but records no undo step and
// redraws nothing. A larger command can therefore use it as one part of its work;
// add_video_track_entry is the complete user command.
int MWindow::add_video_track(int above, Track *dst) {
  edl->tracks->add_video_track(above, dst);
  edl->tracks->update_y_pixels(theme);
  edit_save_backup();
  return 0;
}

int MWindow::add_audio_track(int above, Track *dst) {
  edl->tracks->add_audio_track(above, dst);
  edl->tracks->update_y_pixels(theme);
  edit_save_backup();
  return 0;
}

void MWindow::add_video_track_entry(Track *dst) {
  add_video_track(1, dst);
  record_undo(this, _("add track"), LOAD_ALL);
  tracks_added(this);
  edit_save_backup();
}

void MWindow::add_audio_track_entry(int above, Track *dst) {
  add_audio_track(above, dst);
  edit_save_backup();
  record_undo(this, _("add track"), LOAD_ALL);
  tracks_added(this);
}

// Without a chosen track the last one goes. An empty project is left alone and gets no undo step.
void MWindow::delete_track() {
  if (edl->tracks->last) delete_track(edl->tracks->last);
}

void MWindow::delete_track(Track *track) {
  // The pointer must not be used once the track has been deleted; the steps that follow work from
  // the project as a whole.
  if (!track) return;
  edl->tracks->delete_track(track);
  record_undo(this, _("delete track"), LOAD_ALL);
  tracks_deleted(this);
  edit_save_backup();
}

void MWindow::delete_tracks() {
  edl->tracks->delete_tracks();
  record_undo(this, _("delete tracks"), LOAD_ALL);
  edit_save_backup();
  tracks_deleted(this);
}

void MWindow::move_tracks_up() {
  edl->tracks->move_tracks_up();
  tracks_moved(this, _("move tracks up"), LOAD_ALL);
}

void MWindow::move_tracks_down() {
  edl->tracks->move_tracks_down();
  tracks_moved(this, _("move tracks down"), LOAD_ALL);
}

void MWindow::move_track_up(Track *track) {
  if (!track) return;
  edl->tracks->move_track_up(track);
  tracks_moved(this, _("move track up"), LOAD_ALL);
}

void MWindow::move_track_down(Track *track) {
  if (!track) return;
  edl->tracks->move_track_down(track);
  tracks_moved(this, _("move track down"), LOAD_ALL);
}

void MWindow::concatenate_tracks() {
  edl->tracks->concatenate_tracks(edl->session->plugins_follow_edits);
  edit_save_backup();
  record_undo(this, _("concatenate tracks"), LOAD_EDITS);
  restart_brender();
  edit_redraw(1, 1, 0, 0, 1, 0);
  edit_send_frame(CHANGE_EDL);
}

// ---- Effects ----

// Edits with the track-state bit: what attaching an effect restores.
#define LOAD_EFFECT_INSERT (LOAD_EDITS | 0x4)

// Drops the dragged effects on a track from the compositor. All of them are inserted before the
// one undo step is recorded, so a single undo removes the whole drop.
void MWindow::insert_effects_cwindow(Track *dest_track) {
  if (!dest_track || !session->drag_pluginservers) return;
  double start = 0;
  double length = dest_track->get_length();
  double range_start = edl->local_session->get_selectionstart();
  double range_end = edl->local_session->get_selectionend();
  // A selected range narrows the effect, otherwise it covers the whole track. On a track 60 long,
  // a selection from 10 to 25 gives start 10 and length 15; a bare cursor gives 0 and 60.
  if (range_start < range_end) {
    start = range_start;
    length = range_end - range_start;
  }
  for (int i = 0; i < session->drag_pluginservers->total; i++)
    insert_effect(session->drag_pluginservers->values[i]->title, nullptr,
                  dest_track, nullptr, start, length, 1);
  edit_save_backup();
  record_undo(this, _("insert effect"), LOAD_EFFECT_INSERT);
  restart_brender();
  sync_parameters(CHANGE_EDL);
  edit_redraw(1, 1, 0, 0, 1, 0);
}

// The target comes from what the pointer last highlighted, and without a highlighted track nothing
// happens. The highlighted effect row is given to the first dragged effect; the others pass null,
// so they are not all aimed at the same row.
void MWindow::insert_effects_canvas(double start, double length) {
  Track *dest_track = session->track_highlighted;
  if (!dest_track || !session->drag_pluginservers) return;
  for (int i = 0; i < session->drag_pluginservers->total; i++)
    insert_effect(session->drag_pluginservers->values[i]->title, nullptr,
                  dest_track, i == 0 ? session->pluginset_highlighted : nullptr,
                  start, length, 1);
  edit_save_backup();
  record_undo(this, _("insert effect"), LOAD_EFFECT_INSERT);
  restart_brender();
  sync_parameters(CHANGE_EDL);
}

void MWindow::move_plugins_up(PluginSet *plugin_set) {
  if (!plugin_set) return;
  plugin_set->track->move_plugins_up(plugin_set);
  edit_save_backup();
  record_undo(this, _("move effect up"), LOAD_ALL);
  restart_brender();
  edit_redraw(1, 1, 0, 0, 0, 0);
  sync_parameters(CHANGE_EDL);
}

void MWindow::move_plugins_down(PluginSet *plugin_set) {
  if (!plugin_set) return;
  plugin_set->track->move_plugins_down(plugin_set);
  edit_save_backup();
  record_undo(this, _("move effect down"), LOAD_ALL);
  restart_brender();
  edit_redraw(1, 1, 0, 0, 0, 0);
  sync_parameters(CHANGE_EDL);
}

void MWindow::move_effect(Plugin *plugin, PluginSet *plugin_set, Track *track,
                          int64_t position) {
  edl->tracks->move_effect(plugin, plugin_set, track, position);
  edit_save_backup();
  record_undo(this, _("move effect"), LOAD_ALL);
  restart_brender();
  edit_send_frame(CHANGE_EDL);
  update_plugin_guis();
  edit_redraw(1, 1, 0, 0, 0, 0);
}

// ---- Transitions ----

namespace {

// The installed transition titled TITLE for audio or video, or null.
PluginServer *find_transition(MWindow *mwindow, const char *title, int video) {
  // The first match wins and case is ignored. The kind has to match too, since an audio and a
  // video transition may share a title. The result still belongs to plugindb, so callers must not
  // delete it.
  if (!mwindow->plugindb) return nullptr;
  for (int i = 0; i < mwindow->plugindb->total; i++) {
    PluginServer *server = mwindow->plugindb->values[i];
    if (server->transition && (video ? server->video : server->audio) &&
        !strcasecmp(server->title, title))
      return server;
  }
  return nullptr;
}

void no_default_transition(MWindow *mwindow, const char *title) {
  char text[MWINDOW_MESSAGE_SIZE];
  snprintf(text, sizeof(text), _("No default transition %s found."), title);
  mwindow->edit_show_message(text);
}

}  // namespace

void MWindow::paste_video_transition() {
  PluginServer *server =
      find_transition(this, edl->session->default_vtransition, 1);
  // The look-up precedes every change, so a missing default ends in a message, with no undo step
  // and no restart of the renderer.
  if (!server) {
    no_default_transition(this, edl->session->default_vtransition);
    return;
  }
  edl->tracks->paste_video_transition(server, 0);
  edit_save_backup();
  record_undo(this, _("transition"), LOAD_EDITS);
  sync_parameters(CHANGE_ALL);
  restart_brender();
  edit_redraw(0, 1, 0, 0, 0, 0);
}

void MWindow::paste_audio_transition() {
  PluginServer *server =
      find_transition(this, edl->session->default_atransition, 0);
  if (!server) {
    no_default_transition(this, edl->session->default_atransition);
    return;
  }
  // Unlike its video counterpart this does not restart the background renderer: sound does not
  // alter the finished frames. paste_transition and detach_transition make the same distinction.
  edl->tracks->paste_audio_transition(server);
  edit_save_backup();
  record_undo(this, _("transition"), LOAD_EDITS);
  sync_parameters(CHANGE_ALL);
  edit_redraw(0, 1, 0, 0, 0, 0);
}

void MWindow::paste_transition() {
  if (!session->drag_pluginservers || !session->drag_pluginservers->total ||
      !session->edit_highlighted)
    return;
  // The first of the dragged items is the one used.
  PluginServer *server = session->drag_pluginservers->values[0];
  // Dropping a transition on an edit also makes it the default of its kind, so the next paste of a
  // default transition uses it. A server marked for both audio and video sets the audio default.
  char *dest = server->audio ? edl->session->default_atransition
                             : edl->session->default_vtransition;
  // The copy is bounded by the session's field and ends with a terminator even when the title has
  // to be cut.
  snprintf(dest, EDLSESSION_TEXT_SIZE, "%s", server->title);
  edl->tracks->paste_transition(server, session->edit_highlighted);
  edit_save_backup();
  record_undo(this, _("transition"), LOAD_EDITS);
  if (server->video) restart_brender();
  sync_parameters(CHANGE_ALL);
}

void MWindow::paste_transition_cwindow(Track *dest_track) {
  if (!session->drag_pluginservers || !session->drag_pluginservers->total)
    return;
  edl->tracks->paste_video_transition(session->drag_pluginservers->values[0],
                                      1);
  edit_save_backup();
  record_undo(this, _("transition"), LOAD_EDITS);
  restart_brender();
  edit_redraw(0, 1, 0, 0, 0, 0);
  sync_parameters(CHANGE_ALL);
}

void MWindow::detach_transition(Transition *transition) {
  if (!transition || !transition->edit) return;
  // The transition's window is closed while the transition is still attached.
  hide_plugin(transition, 1);
  // The edit and its kind of track are read before the detaching, because the transition may not
  // be used afterwards.
  Edit *edit = transition->edit;
  int is_video = edit->track && edit->track->data_type == TRACK_VIDEO;
  edit->detach_transition();
  edit_save_backup();
  record_undo(this, _("detach transition"), LOAD_ALL);
  if (is_video) restart_brender();
  edit_redraw(0, 1, 0, 0, 0, 0);
  sync_parameters(CHANGE_EDL);
}

// ---- Handle drags ----

int MWindow::modify_edithandles() {
  // The mouse button that began the drag picks the mode, so drag_button must be a valid index into
  // edit_handle_mode. finish_modify_handles looks up the same entry, so the button must not change
  // between the two.
  edl->modify_edithandles(
      session->drag_start, session->drag_position, session->drag_handle,
      edl->session->edit_handle_mode[session->drag_button],
      edl->session->labels_follow_edits, edl->session->plugins_follow_edits);
  finish_modify_handles();
  return 0;
}

int MWindow::modify_pluginhandles() {
  // Differs from the edit handles in its last argument: trim_edits of the session decides, not the
  // project's plugins_follow_edits.
  edl->modify_pluginhandles(
      session->drag_start, session->drag_position, session->drag_handle,
      edl->session->edit_handle_mode[session->drag_button],
      edl->session->labels_follow_edits, session->trim_edits);
  finish_modify_handles();
  return 0;
}

// Places the cursor after a handle drag, then closes the command for both kinds of handle. Take a
// drag from 10 to 7: mode 1 puts the cursor at 7 for either handle; mode 0 puts it at 7 when
// drag_handle is 1 and at 10 otherwise. Other modes keep the selection.
void MWindow::finish_modify_handles() {
  int mode = edl->session->edit_handle_mode[session->drag_button];
  LocalSession *local = edl->local_session;
  if (mode == 1 || (mode == 0 && session->drag_handle == 1)) {
    local->set_selectionstart(session->drag_position);
    local->set_selectionend(session->drag_position);
  } else if (mode == 0) {
    local->set_selectionstart(session->drag_start);
    local->set_selectionend(session->drag_start);
  }
  // A handle dropped before the start of the project, say at -2, puts the cursor at 0.
  if (local->get_selectionstart(1) < 0) {
    local->set_selectionstart(0);
    local->set_selectionend(0);
  }
  edit_save_backup();
  record_undo(this, _("drag handle"), LOAD_EDITS | LOAD_LABELS);
  restart_brender();
  sync_parameters(CHANGE_EDL);
  update_plugin_guis();
  edit_redraw(1, 2, 1, 1, 1, 1);
  edit_update_cwindow(1, 0, 0, 0, 1);
}

void MWindow::move_edits(ArrayList<Edit *> *edits, Track *track,
                         double position, int behaviour) {
  edl->tracks->move_edits(edits, track, position,
                          edl->session->labels_follow_edits,
                          edl->session->plugins_follow_edits, behaviour);
  edit_save_backup();
  record_undo(this, _("move edit"), LOAD_ALL);
  restart_brender();
  edit_send_frame(CHANGE_EDL);
  update_plugin_guis();
  edit_redraw(1, 1, 1, 0, 0, 0);
}

// ---- Audio mapping ----

void MWindow::map_audio(int pattern) {
  int channels = edl->session->audio_channels;
  // The pan values of a keyframe are walked up to MAXCHANNELS, so a larger channel count must not
  // be used as an index into them.
  if (channels > MAXCHANNELS) channels = MAXCHANNELS;
  int current_channel = 0;
  int current_track = 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    // Tracks that are not audio or not armed for recording are passed over without being counted,
    // so the pattern runs over the chosen tracks without gaps.
    if (track->data_type != TRACK_AUDIO || !track->record) continue;
    Autos *autos = track->automation->autos[AUTOMATION_PAN];
    PanAuto *keyframe =
        autos ? (PanAuto *)autos->get_auto_for_editing(-1) : nullptr;
    if (!keyframe) continue;
    // The patterns below set one or two values, so the old ones have to be wiped first or they
    // would stay audible.
    for (int i = 0; i < MAXCHANNELS; i++) keyframe->values[i] = 0;
    if (pattern == 1) {
      // One track goes to one channel, starting over when the channels run out: with 2 channels,
      // three tracks go to 0, 1 and 0. With no channels nothing is set.
      if (channels > 0) keyframe->values[current_channel] = 1.0;
      current_channel++;
      if (current_channel >= channels) current_channel = 0;
    } else if (pattern == 0) {
      // Folds six tracks into the first two channels: 0 and 5 go to both at half level, 1 and 3 to
      // the first, 2 and 4 to the second. A seventh track and those after it match no case and
      // keep zeros in all channels.
      switch (current_track) {
        case 0:
        case 5:
          keyframe->values[0] = 0.5;
          keyframe->values[1] = 0.5;
          break;
        case 1:
        case 3:
          keyframe->values[0] = 1.0;
          break;
        case 2:
        case 4:
          keyframe->values[1] = 1.0;
          break;
      }
    }
    // The handle's place is derived from the values, so it is worked out again after they are set;
    // otherwise the control would show the old pan.
    GX_PanMath::calculate_stick_position(
        channels, edl->session->achannel_positions, keyframe->values, 1.0, 50,
        keyframe->handle_x, keyframe->handle_y);
    current_track++;
  }
  record_undo(this, _("map 1:1"), LOAD_PLUGINS);
  sync_parameters(CHANGE_PARAMS);
  edit_redraw(0, 1, 0, 0, 1, 0);
}

// ---- Sizes and rates ----

namespace {

// Without stored defaults the answer is 0, and the project's aspect ratio is left as it is when
// the frame size changes.
int auto_aspect(MWindow *mwindow) {
  return mwindow->defaults ? mwindow->defaults->get("AUTOASPECT", 0) : 0;
}

}  // namespace

void MWindow::crop_video() {
  EDLSession *s = edl->session;
  // The two corners may have been set in either order. Sorting them first keeps the new width and
  // height from coming out negative.
  if (s->crop_x2 < s->crop_x1) {
    int swap = s->crop_x1;
    s->crop_x1 = s->crop_x2;
    s->crop_x2 = swap;
  }
  if (s->crop_y2 < s->crop_y1) {
    int swap = s->crop_y1;
    s->crop_y1 = s->crop_y2;
    s->crop_y2 = swap;
  }
  float x1 = s->crop_x1, x2 = s->crop_x2, y1 = s->crop_y1, y2 = s->crop_y2;
  // The old size is kept because the output size is overwritten below. Floats keep the half pixel
  // when a sum is odd. For a frame 1280 wide cropped from 200 to 800, the crop's centre is 500 and
  // the frame's 640, so the projector moves by +140 and the cropped part lands in the middle of
  // the new frame.
  float old_w = s->output_w, old_h = s->output_h;
  edl->tracks->translate_projector(-((x1 + x2) / 2 - old_w / 2),
                                   -((y1 + y2) / 2 - old_h / 2));
  // The size has to be taken before the corners are reset. In the same example the output becomes
  // 600 wide, and the crop range then becomes 0 to 600, the whole new frame.
  s->output_w = s->crop_x2 - s->crop_x1;
  s->output_h = s->crop_y2 - s->crop_y1;
  s->crop_x2 = s->output_w;
  s->crop_y2 = s->output_h;
  s->crop_x1 = s->crop_y1 = 0;
  if (auto_aspect(this))
    create_aspect_ratio(s->aspect_w, s->aspect_h, s->output_w, s->output_h);
  record_undo(this, _("crop"), LOAD_ALL);
  restart_brender();
  edit_send_frame(CHANGE_ALL);
  edit_save_backup();
}

void MWindow::resize_track(Track *track, int w, int h) {
  if (!track) return;
  // Masks move by half the growth so that they keep their place relative to the centre: from 720
  // to 800 wide they shift by 40. This needs the old track size and so comes before the new one is
  // stored.
  MaskAutos *masks = (MaskAutos *)track->automation->autos[AUTOMATION_MASK];
  if (masks)
    masks->translate_masks((w - track->track_w) / 2, (h - track->track_h) / 2);
  track->track_w = w;
  track->track_h = h;
  record_undo(this, _("resize track"), LOAD_ALL);
  edit_save_backup();
  restart_brender();
  sync_parameters(CHANGE_EDL);
}

void MWindow::match_output_size(Track *track) {
  if (!track) return;
  track->track_w = edl->session->output_w;
  track->track_h = edl->session->output_h;
  edit_save_backup();
  record_undo(this, _("match output size"), LOAD_ALL);
  restart_brender();
  sync_parameters(CHANGE_EDL);
}

void MWindow::asset_to_size() {
  if (!session->drag_assets || !session->drag_assets->total) return;
  // The first dragged asset decides, and one without video changes nothing.
  Asset *asset = session->drag_assets->values[0];
  if (!asset->video_data) return;
  EDLSession *s = edl->session;
  s->output_w = asset->width;
  s->output_h = asset->height;
  // This warns but does not stop the change. A size of 1920 by 1080 passes; 720 by 486 is reported
  // when the OpenGL driver is chosen, since 486 leaves 2 when divided by 4.
  if (((s->output_w % 4) || (s->output_h % 4)) &&
      s->playback_config->video_config->driver == PLAYBACK_X11_GL)
    edit_show_error(
        _("This project's dimensions are not multiples of 4 so\n"
          "it can't be rendered by OpenGL."));
  if (auto_aspect(this))
    create_aspect_ratio(s->aspect_w, s->aspect_h, s->output_w, s->output_h);
  edit_save_backup();
  record_undo(this, _("asset to size"), LOAD_ALL);
  restart_brender();
  sync_parameters(CHANGE_ALL);
}

void MWindow::asset_to_rate() {
  if (!session->drag_assets || !session->drag_assets->total) return;
  Asset *asset = session->drag_assets->values[0];
  if (!asset->video_data) return;
  // resample needs both rates, and the session holds just the new one by the time it is called.
  double old_rate = edl->session->frame_rate;
  edl->session->frame_rate = asset->frame_rate;
  edl->resample(old_rate, asset->frame_rate, TRACK_VIDEO);
  edit_save_backup();
  record_undo(this, _("asset to rate"), LOAD_ALL);
  restart_brender();
  edit_redraw(1, 2, 1, 1, 1, 1);
  sync_parameters(CHANGE_ALL);
}

// ---- Asset folders ----

void MWindow::new_folder(const char *new_folder) {
  // A new folder changes neither picture nor sound, so the background renderer and playback are
  // not told.
  edl->new_folder(new_folder);
  record_undo(this, _("new folder"), LOAD_ALL);
  edit_update_assets();
}

// Deleting an asset folder has no effect: its assets stay where they are.
void MWindow::delete_folder(const char *folder) {}

// ---- The menus' windows ----

void MWindow::edit_load_file(const char *path) { load_previous(path); }
void MWindow::edit_render_effect(int video, const char *title) {
  // The reference lets the assignment below store the new thread in the array. Each kind is made
  // on its first use and then kept, video at index 1 and audio at 0, so later menu picks run the
  // same object with another title.
  MenuEffectThread *&thread = effect_threads[video ? 1 : 0];
  if (!thread)
    thread = video ? (MenuEffectThread *)new MenuVEffectThread(this)
                   : new MenuAEffectThread(this);
  thread->start_run(title);
}
void MWindow::edit_quit() {
  // The quit item's own handler is preferred when there is one, so both ways of quitting take the
  // same path.
  if (gui && gui->quit)
    gui->quit->handle_event();
  else
    quit();
}

void MWindow::init_gwindow() {
  gwindow = new GWindow(this);
  gwindow->create_objects();
}

// The main window must already exist, as gui is used without a test. It is filled, shown and
// raised after the others have been opened.
void MWindow::show_windows() {
  if (session->show_awindow) show_awindow();
  if (session->show_cwindow) show_cwindow();
  if (session->show_vwindow) show_vwindow();
  if (session->show_lwindow) show_lwindow();
  if (session->show_gwindow) show_gwindow();
  gui->lock_window("MWindow::show_windows");
  if (gui->mainmenu && defaults) gui->mainmenu->load_defaults(defaults);
  // The menu's ticks show the project's switches from the start.
  if (gui->mainmenu) gui->mainmenu->update_toggles(0);
  // Built indexes are drawn from here on.
  index_atom = gui->create_xatom("VZ_INDEX_DONE");
  // The renderer's progress callback sends nothing while brender_atom is zero, so progress
  // messages reach the main window from this point on.
  brender_atom = gui->create_xatom("VZ_BRENDER_PROGRESS");
  gui->update(1, 1, 1, 1, 1, 1, 1);
  gui->show_window();
  gui->raise_window();
  gui->unlock_window();
}

// The session's flag is set first, so the choice is kept even when the window has not been built.
// The menu item of the same name then gets its tick.
void MWindow::show_gwindow() {
  session->show_gwindow = 1;
  if (gwindow && gwindow->gui)
    show_raised(gwindow->gui, "MWindow::show_gwindow");
  if (gui && gui->mainmenu && gui->mainmenu->show_gwindow)
    gui->mainmenu->show_gwindow->set_checked(1);
}
