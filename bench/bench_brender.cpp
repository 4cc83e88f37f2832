// Background rendering as the editor runs it: the program's own node on a
// private local socket renders a 1080p Motion JPEG track into one JPEG a
// frame, beside ffmpeg decoding the same track into numbered JPEGs with the
// same threads in the same run; and, with the node running and the project
// finished, the time from an edit one second in to the first frame the node
// reports from the edit on.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "bench/benchsupport.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/render/brender.h"

namespace {

const int kW = 1920, kH = 1080, kFps = 25, kFrames = 75;

// As many threads as the processors the benchmark was given.
int threads() { return benchsupport::start_cpu_count(); }

std::string sources_folder;

const std::string &folder() {
  std::string &dir = sources_folder;
  if (dir.empty()) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    std::string name = benchsupport::scratch_dir("vz_bench_brender");
    if (name.empty()) return dir;
    std::string cmd =
        "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=1920x1080:rate=25 "
        "-frames:v " +
        std::to_string(kFrames) + " -c:v mjpeg -q:v 3 -f mov " + name + "/base.mov";
    if (system(cmd.c_str()) != 0) return dir;
    if (mkdir((name + "/frames").c_str(), 0700) || mkdir((name + "/theirs").c_str(), 0700))
      return dir;
    dir = name;
  }
  return dir;
}

struct Project {
  Project() {
    edl.create_objects();
    GX_Hash empty;
    edl.session->load_defaults(&empty);
    preferences.load_defaults(&empty);
    edl.session->frame_rate = kFps;
    edl.session->output_w = kW;
    edl.session->output_h = kH;
    preferences.processors = threads();
    preferences.use_brender = 1;
    preferences.brender_asset->jpeg_quality = 80;
    snprintf(preferences.brender_asset->path, sizeof(preferences.brender_asset->path), "%s",
             (folder() + "/frames/brender").c_str());
    asset = new Asset((folder() + "/base.mov").c_str());
    File file;
    if (file.open_file(&preferences, asset, 1, 0)) return;
    file.close_file();
    Asset *shared = edl.assets->update(asset);
    Track *track = (Track *)edl.tracks->add_video_track(0, nullptr);
    track->track_w = kW;
    track->track_h = kH;
    track->insert_asset(shared, (double)shared->video_length / kFps, 0, 0);
    ok = true;
  }
  ~Project() { Garbage::delete_object(asset); }
  EDL edl;
  Preferences preferences;
  Asset *asset = nullptr;
  bool ok = false;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits for the node's socket; false after 30 s.
bool node_listening(BRender &brender) {
  for (int i = 0; i < 600; i++) {
    struct stat st;
    if (!stat(brender.socket().c_str(), &st)) return true;
    usleep(50000);
  }
  return false;
}

bool wait_complete(BRender &brender, int64_t run, int64_t end) {
  for (int i = 0; i < 60000; i++) {
    if (brender.runs() >= run && brender.map_complete() && brender.get_last_contiguous(0) >= end)
      return true;
    usleep(1000);
  }
  return false;
}

void brender_1080p_jpeg(benchmark::State &state) {
  if (folder().empty()) {
    state.SkipWithError("ffmpeg could not make the source");
    return;
  }
  Project project;
  if (!project.ok) {
    state.SkipWithError("the source could not be read");
    return;
  }
  for (auto _ : state) {
    BRender brender(nullptr, &project.preferences, nullptr);
    if (brender.initialize(VIZAVUV_PROGRAM) || !node_listening(brender)) {
      state.SkipWithError("no node");
      break;
    }
    // Both sides start with nothing left to write back (the source just
    // made, the last program's files), so neither pays for the other's.
    sync();
    double start = now();
    brender.restart(&project.edl);
    if (!wait_complete(brender, 1, kFrames)) {
      state.SkipWithError("the frames were not rendered");
      break;
    }
    state.SetIterationTime(now() - start);
  }
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void ffmpeg_1080p_jpeg(benchmark::State &state) {
  if (folder().empty()) {
    state.SkipWithError("ffmpeg could not make the source");
    return;
  }
  // JPEG quality 80 is about ffmpeg's quantiser 4.
  std::string cmd = "ffmpeg -nostdin -y -v error -threads " + std::to_string(threads()) + " -i " +
                    folder() + "/base.mov -q:v 4 -f image2 " + folder() + "/theirs/%06d.jpg";
  for (auto _ : state) {
    // As for ours: nothing left to write back when the timing starts.
    sync();
    double start = now();
    if (system(cmd.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    state.SetIterationTime(now() - start);
  }
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

// With the node running and every frame finished, the time from an edit at
// one second to the node's first frame from there on.
void first_frame_after_edit(benchmark::State &state) {
  if (folder().empty()) {
    state.SkipWithError("ffmpeg could not make the source");
    return;
  }
  Project project;
  if (!project.ok) {
    state.SkipWithError("the source could not be read");
    return;
  }
  EDL edited;
  edited.create_objects();
  edited.copy_all(&project.edl);
  edited.clear(1.0, 1.04, 1, 1);
  BRender brender(nullptr, &project.preferences, nullptr);
  std::atomic<double> first(0);
  std::atomic<int> armed(0);
  brender.frame_done = [&](int64_t frame, int) {
    if (armed && frame >= kFps && first == 0) first = now();
  };
  if (brender.initialize(VIZAVUV_PROGRAM) || !node_listening(brender)) {
    state.SkipWithError("no node");
    return;
  }
  brender.restart(&project.edl);
  int64_t run = 1;
  if (!wait_complete(brender, run, kFrames)) {
    state.SkipWithError("the frames were not rendered");
    return;
  }
  int toggle = 0;
  for (auto _ : state) {
    first = 0;
    armed = 1;
    double start = now();
    // The edit and its undo take turns: each differs from the last from 1 s on.
    brender.restart(toggle ? &project.edl : &edited);
    while (first == 0 && now() - start < 30) usleep(200);
    armed = 0;
    if (first == 0) {
      state.SkipWithError("no frame after the edit");
      break;
    }
    state.SetIterationTime(first - start);
    run++;
    wait_complete(brender, run, toggle ? kFrames : kFrames - 1);
    toggle = !toggle;
  }
}

}  // namespace

BENCHMARK(brender_1080p_jpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ffmpeg_1080p_jpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(first_frame_after_edit)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
