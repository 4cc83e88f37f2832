// A controller around a small project for the loading, placing and saving
// tests: no windows, the status bar and the index builder recorded, and a
// summary of the project's tracks read back from its XML.
#ifndef VZ_TESTS_EDITOR_MAINWINDOW_LOADSAVE_FIXTURE_H
#define VZ_TESTS_EDITOR_MAINWINDOW_LOADSAVE_FIXTURE_H

#include <stdlib.h>
#include <unistd.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "tests/support/testsupport.h"

namespace vztest {

// Project rates: 10 frames and 48000 samples per second, so that both
// kinds of track are summarised in tenths of a second.
const int kFrameRate = 10;
const int kSampleRate = 48000;

class TestMWindow : public MWindow {
 public:
  TestMWindow() {
    preferences_.load_defaults(&empty_);
    preferences = &preferences_;
    session = new MainSession(this);
    session->load_defaults(&empty_);
    new_project();
  }
  ~TestMWindow() override {
    delete undo;
    delete edl;
    delete session;
    session = nullptr;
    preferences = nullptr;
  }
  void new_project() {
    delete undo;
    delete edl;
    edl = new EDL;
    edl->create_objects();
    edl->session->load_defaults(&empty_);
    edl->session->frame_rate = kFrameRate;
    edl->session->sample_rate = kSampleRate;
    edl->session->cursor_on_frames = 0;
    undo = new MainUndo(edl);
  }

  void show_status(const char *text, int color) override {
    MWindow::show_status(text, color);
    statuses.push_back(text);
  }
  void queue_index(File *file, Asset *asset) override {
    indexed.push_back(std::string(asset->path) + (file ? " open" : ""));
  }
  void start_index_build() override { index_builds++; }
  int ask_raw_format(Asset *asset, const char *text) override {
    raw_questions.push_back(text);
    return raw_answer(asset);
  }
  // Fills in the asset as the format dialog would; 1 cancels.
  int (*raw_answer)(Asset *) = [](Asset *) { return 1; };

  std::vector<std::string> statuses;
  std::vector<std::string> indexed;
  std::vector<std::string> raw_questions;
  int index_builds = 0;

 private:
  GX_Hash empty_;
  Preferences preferences_;
};

// A media asset of PATH with LENGTH tenths of a second of one video layer
// and one audio channel (either may be 0 for none).
inline Asset *make_asset(const std::string &path, int video, int audio) {
  Asset *asset = new Asset(path.c_str());
  asset->video_data = video > 0;
  asset->layers = 1;
  asset->frame_rate = kFrameRate;
  asset->video_length = video;
  asset->width = 64;
  asset->height = 48;
  asset->audio_data = audio > 0;
  asset->channels = 1;
  asset->sample_rate = kSampleRate;
  asset->audio_length = (int64_t)audio * kSampleRate / 10;
  return asset;
}

// The project XML read back: per track "V:" or "A:" and its edits as the
// file name's last letter before the extension (or "_" for silence) and
// the length in tenths of a second; empty edits and the silence that ends
// a track are left out.
inline std::string summary(EDL *edl) {
  FileXML out;
  edl->save_xml(nullptr, &out, "", 0, 0);
  out.terminate_string();
  FileXML in;
  in.read_from_string(out.buffer);
  std::vector<std::vector<std::string>> tracks;
  bool audio = false;
  std::string name;
  long long length = 0;
  bool in_edit = false;
  auto flush = [&] {
    if (!in_edit) return;
    in_edit = false;
    long long tenths = audio ? length * 10 / kSampleRate : length;
    if (tenths > 0) tracks.back().push_back(name + std::to_string(tenths));
  };
  int in_child = 0;
  while (!in.read_tag()) {
    // Clips and the viewer's EDL are not the project's tracks.
    if (in.tag.title_is("CLIP_EDL") || in.tag.title_is("VWINDOW_EDL")) in_child = 1;
    if (in.tag.title_is("/CLIP_EDL") || in.tag.title_is("/VWINDOW_EDL")) in_child = 0;
    if (in_child) continue;
    if (in.tag.title_is("TRACK")) {
      char type[16] = "";
      in.tag.get_property("TYPE", type);
      audio = !strcmp(type, "AUDIO");
      tracks.push_back({audio ? "A:" : "V:"});
    } else if (in.tag.title_is("EDIT") && !tracks.empty()) {
      flush();
      in_edit = true;
      name = "_";
      length = in.tag.get_property("LENGTH", (long long)0);
    } else if (in.tag.title_is("FILE") && in_edit) {
      std::string src = in.tag.get_property("SRC") ? in.tag.get_property("SRC") : "";
      size_t dot = src.rfind('.');
      name = dot != std::string::npos && dot > 0 ? src.substr(dot - 1, 1) : "?";
    } else if (in.tag.title_is("/EDITS")) {
      flush();
    }
  }
  std::string result;
  for (auto &track : tracks) {
    while (track.size() > 1 && track.back()[0] == '_') track.pop_back();
    if (!result.empty()) result += " | ";
    for (size_t i = 0; i < track.size(); i++) result += (i ? " " : "") + track[i];
  }
  return result;
}

// The id of the visible window named NAME on the X server RUN reaches,
// polled for up to SECONDS (a search that waits can fail while other
// windows come and go); empty when none appeared.
template <class Server>
std::string wait_for_window(const Server &server, const std::string &name, int seconds = 10) {
  std::string id;
  for (int i = 0; i < seconds * 20; i++) {
    id.clear();
    if (server.run("xdotool search --onlyvisible --name '" + name + "'", &id) == 0 && !id.empty())
      return id.substr(0, id.find('\n'));
    usleep(50000);
  }
  return "";
}

inline std::string labels_of(EDL *edl) {
  std::string result;
  for (Label *label = edl->labels->first; label; label = label->next) {
    char text[32];
    snprintf(text, sizeof(text), "%s%.2f", result.empty() ? "" : " ", label->position);
    result += text;
  }
  return result;
}

}  // namespace vztest

#endif
