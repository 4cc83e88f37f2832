// A controller over a small project, without windows: one video and two
// audio tracks of one 100-second movie at 48000 Hz and 25 frames per
// second, with labels at 1 s and 6 s. The services of the windows the
// commands would update are recorded in order, and the clipboard is a real
// one on the test's X server when there is one.
#ifndef VZ_TESTS_EDITOR_MAINWINDOW_EDITCOMMAND_FIXTURE_H
#define VZ_TESTS_EDITOR_MAINWINDOW_EDITCOMMAND_FIXTURE_H

#include <stdlib.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"
#include "toolkit/gxclipboard.h"

namespace vztest {

// Lets editing commands run against a real project model while their calls on the windows end up
// in plain lists a test can compare. EditProject builds the project and links it, a session and an
// undo stack to the recording controller. A test then selects a range, runs a command on mwindow,
// and checks the order of calls, the project's XML and the undo steps. Values that commands ask
// for, such as the shift key or the playing position, come from fields the test sets first.
class RecordingMWindow : public MWindow {
 public:
  void edit_save_backup() override { calls.push_back("backup"); }
  void restart_brender() override { calls.push_back("brender"); }
  void sync_parameters(int change) override { calls.push_back("sync " + std::to_string(change)); }
  void draw_overlays() override { calls.push_back("overlays"); }
  // The six flags are run together in parameter order, so edit_redraw(1, 0, 2, 0, 0, 1) is
  // recorded as "redraw 102001". The seventh, b, is not recorded.
  void edit_redraw(int s, int c, int t, int z, int p, int k, int b = 0) override {
    char text[64];
    snprintf(text, sizeof(text), "redraw %d%d%d%d%d%d", s, c, t, z, p, k);
    calls.push_back(text);
  }
  // Position and timebar follow each other without a space: 1 and 0 give "cwindow 10". The three
  // values between them are dropped.
  void edit_update_cwindow(int position, int, int, int, int timebar) override {
    calls.push_back("cwindow " + std::to_string(position) + std::to_string(timebar));
  }
  void edit_send_frame(int change) override { calls.push_back("frame " + std::to_string(change)); }
  void edit_stop_playback(int wait_tracking) override { calls.push_back("stop"); }
  // POSITION is overwritten even when playing is 0, so a caller has to go by the return value.
  int edit_playing_position(double &position) override {
    position = playing_position;
    return playing;
  }
  void edit_update_timebars() override { calls.push_back("timebars"); }
  void edit_update_assets() override { calls.push_back("assets"); }
  void edit_update_plugin_states() override { calls.push_back("states"); }
  // The clip is kept, not shown, and ~EditProject deletes it. A test must not delete it as well.
  void edit_open_clip(EDL *clip) override { clips.push_back(clip); }
  // Messages and errors share one list, in the order they came.
  void edit_show_message(const char *text) override { messages.push_back(text); }
  void edit_show_error(const char *text) override { messages.push_back(text); }
  int edit_canvas_w() override { return canvas_w; }
  int edit_have_mwindow() override { return 1; }
  int edit_have_hscroll() override { return 1; }
  int edit_have_vscroll() override { return 1; }
  int edit_shift_down() override { return shift; }
  GX_Clipboard *edit_clipboard() override { return clipboard; }
  void edit_quit() override { calls.push_back("quit"); }

  // Nothing here empties this list; clear it before a command to see that command's calls alone.
  std::vector<std::string> calls;
  std::vector<std::string> messages;
  std::vector<EDL *> clips;
  GX_Clipboard *clipboard = nullptr;
  int canvas_w = 1000;
  int shift = 0;
  int playing = 0;
  double playing_position = 0;
};

// The project XML as saved, for byte comparisons.
inline std::string project_xml(EDL *edl) {
  FileXML file;
  edl->save_xml(nullptr, &file, "", 0, 0);
  // The buffer is read as a C string below, so it has to be terminated first.
  file.terminate_string();
  return file.buffer ? file.buffer : "";
}

// "" when A and B are the same, else the line of A where they part and
// the same line of B.
inline std::string first_difference(const std::string &a, const std::string &b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) at++;
  // Steps back from the first differing character to the start of its line. For "<A>\n<B 1>" and
  // "<A>\n<B 2>" the texts part at 7, the newline is at 3, and both excerpts start at 4. One
  // offset serves both texts because everything before it is equal.
  size_t line = a.rfind('\n', at);
  line = line == std::string::npos ? 0 : line + 1;
  return a.substr(line, 120) + "\n  against\n" + b.substr(line, 120);
}

struct EditProject {
  RecordingMWindow mwindow;
  // Deleted by the destructor. The asset and the tracks below come from this EDL and are not
  // deleted on their own.
  EDL *edl;
  Asset *asset;
  VTrack *video;
  ATrack *audio1, *audio2;

  explicit EditProject(int with_clipboard = 1) {
    edl = new EDL;
    edl->create_objects();
    GX_Hash empty;
    // Loaded from an empty table, so no saved settings come in. It has to precede the assignments
    // below, which set the values the tests count on.
    edl->session->load_defaults(&empty);
    edl->session->sample_rate = 48000;
    edl->session->frame_rate = 25;
    edl->session->labels_follow_edits = 1;
    edl->session->plugins_follow_edits = 1;
    edl->session->cursor_on_frames = 0;
    asset = edl->assets->update("/media/take.mov");
    asset->video_data = 1;
    asset->layers = 1;
    asset->frame_rate = 25;
    asset->width = 720;
    asset->height = 576;
    // Lengths are in the asset's own units: 2500 frames / 25 and 4800000 samples / 48000 are both
    // 100 s. Change a rate and its length together.
    asset->video_length = 2500;
    asset->audio_data = 1;
    asset->channels = 2;
    asset->sample_rate = 48000;
    asset->audio_length = 4800000;
    video = edl->tracks->add_video_track(0, nullptr);
    audio1 = edl->tracks->add_audio_track(0, nullptr);
    audio2 = edl->tracks->add_audio_track(0, nullptr);
    // Each track uses 20 s of the 100 s asset, starting at 0.
    video->insert_asset(asset, 20.0, 0.0, 0);
    audio1->insert_asset(asset, 20.0, 0.0, 0);
    audio2->insert_asset(asset, 20.0, 0.0, 1);
    edl->optimize();
    edl->labels->toggle_label(1.0, 6.0);
    mwindow.edl = edl;
    mwindow.session = new MainSession(&mwindow);
    // Made once the tracks and labels are in place, so none of the set-up above passes through it.
    mwindow.undo = new MainUndo(edl);
    const char *display = getenv("DISPLAY");
    // Without a display the clipboard stays null and edit_clipboard() returns null, so tests that
    // copy or paste must check for it first.
    if (with_clipboard && display && *display) {
      mwindow.clipboard = new GX_Clipboard(display);
      mwindow.clipboard->start_clipboard();
    }
  }
  ~EditProject() {
    if (mwindow.clipboard) {
      mwindow.clipboard->stop_clipboard();
      delete mwindow.clipboard;
    }
    for (EDL *clip : mwindow.clips) delete clip;
    delete mwindow.undo;
    delete mwindow.session;
    // mwindow is a member and outlives this body, so it must not keep a pointer to the EDL deleted
    // next.
    mwindow.edl = nullptr;
    delete edl;
  }
  // A copy would delete the same objects a second time.
  EditProject(const EditProject &) = delete;
  EditProject &operator=(const EditProject &) = delete;

  void select(double start, double end) {
    edl->local_session->set_selectionstart(start);
    edl->local_session->set_selectionend(end);
  }
  std::string xml() { return project_xml(edl); }
  // Seconds of the track's material.
  static double length(Track *track) { return track->get_length(); }
  // "" stands both for an empty stack and for a step without a description. The text belongs to
  // the undo item, so copy it if the item may go.
  const char *last_step() {
    UndoStackItem *item = mwindow.undo->undo_stack.last;
    return item && item->description ? item->description : "";
  }
  int steps() {
    int total = 0;
    for (UndoStackItem *item = mwindow.undo->undo_stack.first; item; item = item->next) total++;
    return total;
  }
};

}  // namespace vztest

#endif
