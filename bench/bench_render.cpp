// Rendering to files through the render controller without a window: a
// 1080p project of two video tracks (the upper at half fade) written as
// QuickTime Motion JPEG, and one unedited Motion JPEG track copied into a
// movie of the same codec; beside the ffmpeg commands that do the same work
// on the same sources with the same threads, in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "base/gxhash.h"
#include "bench/benchsupport.h"
#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/atrack.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/render/render.h"

namespace {

const int kW = 1920, kH = 1080, kFps = 25, kFrames = 75;

// As many threads as the processors the benchmark was given.
int threads() { return benchsupport::start_cpu_count(); }

std::string sources_folder;

// The sources, made once by ffmpeg: two Motion JPEG patterns.
const std::string &folder() {
  std::string &dir = sources_folder;
  if (dir.empty()) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    std::string name = benchsupport::scratch_dir("vz_bench_render");
    if (name.empty()) return dir;
    const char *graphs[] = {"testsrc", "smptebars"};
    const char *files[] = {"base.mov", "top.mov"};
    for (int i = 0; i < 2; i++) {
      std::string cmd = "ffmpeg -nostdin -y -v error -f lavfi -i " + std::string(graphs[i]) +
                        "=size=1920x1080:rate=25 -frames:v " + std::to_string(kFrames) +
                        " -c:v mjpeg -q:v 3 -f mov " + name + "/" + files[i];
      if (system(cmd.c_str()) != 0) return dir;
    }
    dir = name;
  }
  return dir;
}

Asset *probe(Preferences *preferences, const std::string &path) {
  Asset *asset = new Asset(path.c_str());
  File file;
  if (file.open_file(preferences, asset, 1, 0)) {
    Garbage::delete_object(asset);
    return nullptr;
  }
  file.close_file();
  return asset;
}

struct Project {
  explicit Project(int two_tracks) {
    edl.create_objects();
    GX_Hash empty;
    edl.session->load_defaults(&empty);
    preferences.load_defaults(&empty);
    edl.session->frame_rate = kFps;
    edl.session->output_w = kW;
    edl.session->output_h = kH;
    preferences.processors = threads();
    preferences.renderfarm_preroll = 0;
    if (two_tracks) add("top.mov", 50);
    add("base.mov", 100);
  }
  ~Project() {
    for (Asset *asset : assets) Garbage::delete_object(asset);
  }
  // Adds NAME REPEAT times end to end on one new track.
  void add(const char *name, double fade, int repeat = 1) {
    Asset *asset = probe(&preferences, folder() + "/" + name);
    if (!asset) return;
    assets.push_back(asset);
    Asset *shared = edl.assets->update(asset);
    Track *track = (Track *)edl.tracks->add_video_track(0, nullptr);
    track->track_w = kW;
    track->track_h = kH;
    double length = (double)shared->video_length / kFps;
    for (int i = 0; i < repeat; i++) track->insert_asset(shared, length, 0, 0);
    Autos *autos = track->automation->autos[AUTOMATION_FADE];
    FloatAuto *keyframe = (FloatAuto *)(autos->first ? autos->first : autos->insert_auto(0));
    keyframe->value = fade;
  }
  EDL edl;
  Preferences preferences;
  std::vector<Asset *> assets;
};

void render_to_mjpeg(benchmark::State &state, int two_tracks, const char *vcodec) {
  if (folder().empty()) {
    state.SkipWithError("ffmpeg could not make the sources");
    return;
  }
  Project project(two_tracks);
  std::string out = folder() + "/ours.mov";
  for (auto _ : state) {
    Asset *asset = new Asset(out.c_str());
    asset->format = FILE_MOV;
    asset->video_data = 1;
    asset->audio_data = 0;
    asset->jpeg_quality = 90;
    snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", vcodec);
    unlink(out.c_str());
    Render render(nullptr);
    render.set_environment(&project.preferences, nullptr);
    int result = render.render(0, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT);
    Garbage::delete_object(asset);
    if (result) {
      state.SkipWithError("the render failed");
      break;
    }
  }
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void ffmpeg_command(benchmark::State &state, const std::string &args) {
  if (folder().empty()) {
    state.SkipWithError("ffmpeg could not make the sources");
    return;
  }
  std::string cmd = "ffmpeg -nostdin -y -v error -threads " + std::to_string(threads()) +
                    " -filter_threads " + std::to_string(threads()) + " " + args + " " + folder() +
                    "/theirs.mov";
  for (auto _ : state) {
    timeval start, end;
    gettimeofday(&start, nullptr);
    if (system(cmd.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    gettimeofday(&end, nullptr);
    state.SetIterationTime((end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6);
  }
  state.counters["fps"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void ours_two_tracks_mjpeg(benchmark::State &state) { render_to_mjpeg(state, 1, "mjpa"); }
void ours_direct_copy(benchmark::State &state) { render_to_mjpeg(state, 0, "jpeg"); }

void ffmpeg_overlay_mjpeg(benchmark::State &state) {
  ffmpeg_command(state, "-i " + folder() + "/base.mov -i " + folder() +
                            "/top.mov -filter_complex "
                            "'[1]format=rgba,colorchannelmixer=aa=0.5[o];[0][o]overlay' "
                            "-c:v mjpeg -q:v 3");
}

void ffmpeg_copy(benchmark::State &state) {
  ffmpeg_command(state, "-i " + folder() + "/base.mov -c copy");
}

// The peak memory of a whole render of MINUTES of 1080p: a project of one
// track of the source repeated, rendered to Motion JPEG in a child process
// of its own so that each length has its own peak. The peak must not grow
// with the length: frames go to the file as they are made.
void peak_memory(benchmark::State &state) {
  if (folder().empty()) {
    state.SkipWithError("ffmpeg could not make the sources");
    return;
  }
  int minutes = (int)state.range(0);
  long peak_kb = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds)) {
      state.SkipWithError("no pipe");
      break;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Project project(0);
      project.edl.tracks->delete_all_tracks();
      project.add("base.mov", 100, minutes * 60 * kFps / kFrames);
      std::string out = folder() + "/long" + std::to_string(minutes) + ".mov";
      Asset *asset = new Asset(out.c_str());
      asset->format = FILE_MOV;
      asset->video_data = 1;
      asset->audio_data = 0;
      asset->jpeg_quality = 90;
      snprintf(asset->vcodec, sizeof(asset->vcodec), "%s", "mjpa");
      Render render(nullptr);
      render.set_environment(&project.preferences, nullptr);
      int result = render.render(0, asset, &project.edl, STRATEGY_ONE_FILE, RANGE_WHOLE_PROJECT);
      unlink(out.c_str());
      rusage usage;
      getrusage(RUSAGE_SELF, &usage);
      long kb = result ? -1 : usage.ru_maxrss;
      if (write(fds[1], &kb, sizeof(kb)) != sizeof(kb)) _exit(1);
      _exit(0);
    }
    close(fds[1]);
    long kb = -1;
    if (read(fds[0], &kb, sizeof(kb)) != sizeof(kb)) kb = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    if (kb < 0) {
      state.SkipWithError("the render failed");
      break;
    }
    peak_kb = kb;
  }
  state.counters["peak MB"] = peak_kb / 1024.0;
}

}  // namespace

BENCHMARK(peak_memory)
    ->Arg(1)
    ->Arg(10)
    ->ArgName("minutes")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(ours_two_tracks_mjpeg)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ffmpeg_overlay_mjpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_direct_copy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ffmpeg_copy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
