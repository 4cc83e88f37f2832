// A project of 10 000 edits saved and loaded, and one undo push on it,
// beside libxml2 building a tree of the same text in the same process; and
// how loading grows from 10 000 to 100 000 edits, labels or tracks.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/labels.h"
#include "editor/model/garbage.h"
#include "editor/model/mainundo.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/tracks.h"

namespace {

const int EDITS = 10000;
const int TRACKS = 4;

void set_up() {
  static bool done = false;
  if (done) return;
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  done = true;
}

void new_project(EDL &edl) {
  edl.create_objects();
  GX_Hash empty;
  edl.session->load_defaults(&empty);
}

// Four tracks sharing 10 000 edits of two alternating files, with an effect
// and keyframes every 50 edits.
EDL *make_project() {
  static EDL *edl = nullptr;
  if (edl) return edl;
  set_up();
  edl = new EDL;
  new_project(*edl);
  Asset *assets[2] = {edl->assets->update("/media/a.mov"), edl->assets->update("/media/b.mov")};
  for (Asset *a : assets) {
    a->video_data = 1;
    a->layers = 1;
    a->frame_rate = 30;
    a->video_length = 1000000;
  }
  for (int t = 0; t < TRACKS; t++) {
    Track *track = edl->tracks->add_video_track(0, nullptr);
    Edits *edits = track->edits;
    while (edits->last) delete edits->last;
    int64_t position = 0;
    for (int i = 0; i < EDITS / TRACKS; i++) {
      Edit *e = edits->append_new_edit();
      e->asset = assets[i % 2];
      e->startsource = i * 7;
      e->length = 30;
      e->startproject = position;
      position += 30;
    }
    Edit *closing = edits->append_new_edit();
    closing->startproject = position;
    closing->length = EDITS_CLOSING_LENGTH;
    PluginSet *set = track->new_plugins();
    track->plugin_set.append(set);
    for (int i = 0; i < EDITS / TRACKS; i += 50) {
      Plugin *p = set->insert_plugin("Blur", i * 30, 600, PLUGIN_TYPE_EFFECT, nullptr, nullptr, 0);
      snprintf(((KeyFrame *)p->keyframes->default_keyframe)->data, KEYFRAME_DATA_SIZE,
               "<BLUR RADIUS=\"%d\"></BLUR>", i);
      Auto *k = p->keyframes->insert_auto(i * 30 + 300);
      snprintf(((KeyFrame *)k)->data, KEYFRAME_DATA_SIZE, "<BLUR RADIUS=\"%d\"></BLUR>", i + 1);
    }
    set->optimize();
  }
  return edl;
}

const std::string &project_text() {
  static std::string text;
  if (!text.empty()) return text;
  FileXML file;
  make_project()->save_xml(nullptr, &file, "", 0, 0);
  file.terminate_string();
  text = file.buffer;
  return text;
}

const std::string &project_path() {
  static std::string path;
  if (!path.empty()) return path;
  path = "/tmp/bench_project_" + std::to_string(getpid()) + ".xml";
  atexit([] { unlink(project_path().c_str()); });
  FileXML file;
  make_project()->save_xml(nullptr, &file, "", 0, 0);
  file.terminate_string();
  file.write_to_file(path.c_str());
  return path;
}

void BM_SaveProject(benchmark::State &state) {
  EDL *edl = make_project();
  for (auto _ : state) {
    FileXML file;
    edl->save_xml(nullptr, &file, "", 0, 0);
    file.terminate_string();
    benchmark::DoNotOptimize(file.buffer);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)project_text().size());
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State &state) {
  const std::string &path = project_path();
  for (auto _ : state) {
    EDL edl;
    new_project(edl);
    FileXML file;
    file.read_from_file(path.c_str());
    edl.load_xml(nullptr, &file, LOAD_ALL);
    benchmark::DoNotOptimize(edl.tracks->first);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)project_text().size());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

// The outside reference: libxml2 in this process parsing the same text
// into a tree, as the load does.
void BM_Libxml2Tree(benchmark::State &state) {
  const std::string &text = project_text();
  for (auto _ : state) {
    xmlDocPtr doc =
        xmlReadMemory(text.data(), (int)text.size(), "project.xml", nullptr, XML_PARSE_NONET);
    if (!doc) {
      state.SkipWithError("libxml2 refused the project");
      return;
    }
    benchmark::DoNotOptimize(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_Libxml2Tree)->Unit(benchmark::kMillisecond);

void BM_UndoPush(benchmark::State &state) {
  EDL *edl = make_project();
  MainUndo undo(edl);
  int i = 0;
  for (auto _ : state) {
    // A distinct description each time, so no push is merged.
    undo.update_undo(std::to_string(i++).c_str(), LOAD_ALL, nullptr);
  }
}
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond);

// A saved project of COUNT items of one kind: 0 edits of one track that
// continue each other (each pair merges as it loads), 1 labels, 2 audio
// tracks.
std::string many_text(int kind, int count) {
  set_up();
  EDL edl;
  new_project(edl);
  edl.session->frame_rate = 30;
  Asset *asset = edl.assets->update("/media/a.mov");
  asset->video_data = 1;
  asset->layers = 1;
  asset->frame_rate = 30;
  asset->video_length = 100000000;
  if (kind == 0 || kind == 1) {
    Edits *edits = edl.tracks->add_video_track(0, nullptr)->edits;
    while (edits->last) delete edits->last;
    // Labels are saved within the project's length: one edit spans them.
    int pieces = kind == 0 ? count : 1, length = kind == 0 ? 30 : 15 * count + 30;
    for (int i = 0; i < pieces; i++) {
      Edit *e = edits->append_new_edit();
      e->asset = asset;
      e->startsource = (int64_t)i * length;
      e->length = length;
      e->startproject = (int64_t)i * length;
    }
    Edit *closing = edits->append_new_edit();
    closing->startproject = (int64_t)pieces * length;
    closing->length = EDITS_CLOSING_LENGTH;
  }
  if (kind == 1)
    for (int i = 0; i < count; i++) edl.labels->append(new Label(&edl, edl.labels, i * 0.5));
  if (kind == 2)
    for (int i = 0; i < count; i++) edl.tracks->add_audio_track(0, nullptr);
  FileXML file;
  edl.save_xml(nullptr, &file, "", 0, 0);
  file.terminate_string();
  return file.buffer;
}

// One load, timed from memory given back to the system, as a load into a
// fresh program starts: neither size finds the other's freed pages, nor
// the blocks kept of its edits.
double load_seconds(const std::string &text) {
  Edit::release_kept_blocks();
  malloc_trim(0);
  auto start = std::chrono::steady_clock::now();
  {
    EDL edl;
    new_project(edl);
    FileXML file;
    file.read_from_string(text.c_str());
    edl.load_xml(nullptr, &file, LOAD_ALL);
    benchmark::DoNotOptimize(edl.tracks->first);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Loading 100 000 items (the iteration's time) beside twelve times the load
// of 10 000 of the same kind (the counter "anchor_seconds"), timed in turns:
// a ratio of 1 or more says the load grows at most twelvefold.
void BM_LoadGrowth(benchmark::State &state) {
  int kind = (int)state.range(0);
  std::string small = many_text(kind, 10000), large = many_text(kind, 100000);
  double anchor = 0;
  for (auto _ : state) {
    anchor += 12 * load_seconds(small);
    state.SetIterationTime(load_seconds(large));
  }
  state.counters["anchor_seconds"] = anchor / state.iterations();
}
BENCHMARK(BM_LoadGrowth)
    ->ArgName("edits_labels_tracks")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
