// The video render thread compositing 1, 2 and 4 tracks of 1920x1080 RGBA,
// at 1:1 and with the camera zoomed, beside ffmpeg overlaying the same
// number of 1080p RGBA frames with the same threads in the same run; the
// direct read of a lone track beside memcpy of the frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/thread.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/transfermodes.h"
#include "editor/engine/cicache.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "editor/model/vedits.h"

namespace {

// Renders and times composited frames with no disk reads or decoding in the renderer's path:
// subclasses of the cache, module, render thread and engine hand it pictures held in memory.
// Project builds a session of such tracks and arms a MemoryEngine, whose render thread and modules
// end up copying from source(). The ffmpeg run gets the same bytes through raw files and reports
// its time per frame, so its figures compare with those of a render iteration.
const int kW = 1920, kH = 1080;
// 1920 * 1080 * 4 = 8294400 bytes, four to an RGBA pixel.
const size_t kBytes = size_t(kW) * kH * 4;

// Makes the two global objects once for the process, however many projects are built; nothing here
// frees them.
void set_up() {
  static bool done = false;
  if (done) return;
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  done = true;
}

// Frames held in memory stand in for the files.
std::vector<unsigned char> &source(int n) {
  // Adding an entry to a std::map moves no other entry, so references handed out earlier stay
  // valid as more tracks appear.
  static std::map<int, std::vector<unsigned char>> frames;
  std::vector<unsigned char> &f = frames[n];
  if (f.empty()) {
    f.resize(kBytes);
    // The fixed seed gives picture N the same bytes in every run, and each track a different
    // picture.
    std::mt19937 rng(n + 1);
    for (size_t i = 0; i < kBytes; i++) f[i] = (unsigned char)rng();
  }
  return f;
}

// Goes through the row pointers, so it needs no particular spacing between rows. The frame must
// have at least 1080 rows of 1920 four-byte pixels.
void copy_into(VFrame *frame, const std::vector<unsigned char> &data) {
  for (int y = 0; y < kH; y++)
    memcpy(frame->get_rows()[y], &data[size_t(y) * kW * 4], size_t(kW) * 4);
}

// Undoes the naming in Project: "/media/2" gives 2. The path must contain a slash, since the
// result of strrchr is used unchecked.
int number_of(Asset *asset) { return atoi(strrchr(asset->path, '/') + 1); }

class MemoryCache : public CICache {
 public:
  // Keeps one File per path, made on first request. The asset is set on every call because
  // file_read_frame finds its picture through it.
  File *check_out(Asset *asset, EDL *edl, int block) override {
    std::unique_ptr<File> &file = files[asset->path];
    if (!file) file.reset(new File);
    file->asset = asset;
    return file.get();
  }
  // Releases nothing: the map owns each File until the cache itself is destroyed.
  int check_in(Asset *asset) override { return 0; }
  std::map<std::string, std::unique_ptr<File>> files;
};

class MemoryModule : public VModule {
 public:
  using VModule::VModule;
  // Agrees with the video_length of 1000 that Project gives its assets.
  int64_t file_video_length(File *file, double frame_rate) override { return 1000; }
  int file_read_frame(File *file, VFrame *frame) override {
    // The position is not consulted, so a track shows the same picture at every frame and the
    // copying costs the same throughout.
    copy_into(frame, source(number_of(file->asset)));
    return 0;
  }
};

class MemoryRender : public VRender {
 public:
  using VRender::VRender;
  Module *new_module(Track *track) override {
    return new MemoryModule(renderengine, this, nullptr, track);
  }
  // Fills video_out straight from the edit's picture, with no module in between; both flags are
  // ignored.
  int read_direct(VEdit *edit, int use_cache, int use_asynchronous) override {
    copy_into(video_out, source(number_of(edit->asset)));
    return 0;
  }
};

class MemoryEngine : public RenderEngine {
 public:
  MemoryEngine(Preferences *preferences, TransportCommand *command)
      : RenderEngine(nullptr, preferences, command, nullptr, nullptr, nullptr) {}
  // render_tracks casts the engine's vrender to VRender, so what is returned here must remain one.
  CommonRender *new_vrender() override { return new MemoryRender(this); }
};

// TRACKS tracks, each upper one with the alpha of its random bytes; with
// SCALED the camera of every track zooms by 1.5.
struct Project {
  Project(int tracks, int scaled) {
    edl.create_objects();
    GX_Hash empty;
    edl.session->load_defaults(&empty);
    edl.session->frame_rate = 25;
    edl.session->output_w = kW;
    edl.session->output_h = kH;
    edl.session->color_model = GX_RGBA8888;
    edl.session->interpolation_type = INTERPOLATE_LINEAR_LINEAR;
    for (int i = 0; i < tracks; i++) {
      Asset *asset = edl.assets->update(("/media/" + std::to_string(i)).c_str());
      asset->video_data = 1;
      asset->layers = 1;
      asset->width = kW;
      asset->height = kH;
      asset->frame_rate = 25;
      asset->video_length = 1000;
      VTrack *track = edl.tracks->add_video_track(0, nullptr);
      track->track_w = kW;
      track->track_h = kH;
      track->insert_asset(asset, 10.0, 0.0, 0);
      track->optimize();
      if (scaled)
        ((FloatAuto *)track->automation->autos[AUTOMATION_CAMERA_Z]->default_keyframe)->value = 1.5;
    }
    preferences.processors = Thread::available_processors();
    TransportCommand command;
    // The command's own EDL is filled from this one, so the tracks and their zoom have to be
    // complete by now.
    command.get_edl()->copy_all(&edl);
    command.command = TRANSPORT_PLAY;
    command.realtime = 0;
    command.set_playback_range(command.get_edl(), 0);
    engine.reset(new MemoryEngine(&preferences, &command));
    engine->set_vcache(&cache);
    engine->arm_command(&command);
  }
  // Before any project object exists.
  struct Ready {
    // Members are built in order of declaration, so this one must stay above edl for set_up() to
    // run first.
    Ready() { set_up(); }
  } ready;
  EDL edl;
  Preferences preferences;
  MemoryCache cache;
  // Declared last so that it is destroyed first, while the cache and preferences it was given
  // pointers to still exist.
  std::unique_ptr<MemoryEngine> engine;
};

void frame_rate(benchmark::State &state) {
  // The library multiplies the 1 by the iterations and divides by the measured time: 100
  // iterations in 0.5 s give 200 frames/s.
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void render_tracks(benchmark::State &state) {
  Project project((int)state.range(0), (int)state.range(1));
  VRender *vrender = (VRender *)project.engine->vrender;
  VFrame out(nullptr, kW, kH, GX_RGBA8888, -1);
  int64_t position = 0;
  for (auto _ : state) {
    vrender->process_buffer(&out, position, 0);
    // Runs 0 to 199 and starts over, staying within the 1000 frames of the asset however many
    // iterations are made.
    position = (position + 1) % 200;
    benchmark::DoNotOptimize(out.get_data());
  }
  frame_rate(state);
}

void memcpy_frame(benchmark::State &state) {
  std::vector<unsigned char> &a = source(0);
  std::vector<unsigned char> b(kBytes);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), kBytes);
    benchmark::DoNotOptimize(b.data());
    // Together with DoNotOptimize this keeps the compiler from dropping a copy whose result is
    // never read.
    benchmark::ClobberMemory();
  }
  frame_rate(state);
}

// ffmpeg overlaying the same number of raw 1080p RGBA frames (scaled by 1.5
// about the centre when asked), with as many threads as the render thread's
// engines use. The time is per frame, without the program's start-up.
void ffmpeg_tracks(benchmark::State &state) {
  int tracks = (int)state.range(0), scaled = (int)state.range(1);
  const int frames = 25;
  char dir[] = "/tmp/vz_bench_vrender_XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string inputs, graph;
  for (int i = 0; i < tracks; i++) {
    std::string path = std::string(dir) + "/" + std::to_string(i) + ".rgba";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) break;
    fwrite(source(i).data(), 1, kBytes, f);
    fclose(f);
    // Each file holds a single frame; -stream_loop -1 repeats it endlessly, so -frames:v decides
    // where the run ends.
    inputs += "-f rawvideo -pix_fmt rgba -s 1920x1080 -stream_loop -1 -i '" + path + "' ";
    std::string in = "[" + std::to_string(i) + "]";
    if (scaled) {
      // 1920 / 1.5 = 1280 and 1080 / 1.5 = 720; crop takes the centre by default, and scale brings
      // it back to full size.
      graph += in + "crop=1280:720,scale=1920:1080:flags=bilinear[s" + std::to_string(i) + "];";
      in = "[s" + std::to_string(i) + "]";
    }
    if (i == 0) {
      graph += in + "null[o0];";
    } else {
      graph += "[o" + std::to_string(i - 1) + "]" + in + "overlay=format=rgb[o" +
               std::to_string(i) + "];";
    }
  }
  // Two unscaled tracks give "[0]null[o0];[o0][1]overlay=format=rgb[o1];[o1]null": each overlay
  // lays the next input on the result so far.
  graph += "[o" + std::to_string(tracks - 1) + "]null";
  std::string threads = std::to_string(Thread::available_processors());
  auto command = [&](int count) {
    return "ffmpeg -nostdin -v error -y -threads " + threads + " -filter_threads " + threads + " " +
           inputs + "-filter_complex '" + graph + "' -frames:v " + std::to_string(count) +
           " -f null - 2>/dev/null";
  };
  // The program's start-up and the first frame are timed by a run of one
  // frame and taken off, so the time is that of the frames after it.
  auto seconds = [](const std::string &cmd) {
    timeval start, end;
    gettimeofday(&start, nullptr);
    // A failed command returns -1, which no real duration can be mistaken for.
    if (system(cmd.c_str()) != 0) return -1.0;
    gettimeofday(&end, nullptr);
    return (end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6;
  };
  std::string one = command(1), all = command(frames + 1);
  for (auto _ : state) {
    double first = seconds(one), whole = seconds(all);
    if (first < 0 || whole < 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    // With 0.3 s for one frame and 0.8 s for 26, the time is 0.5 / 25 = 0.02 s. The lower bound
    // keeps it positive when noise makes the longer run look no slower.
    state.SetIterationTime(std::max(whole - first, 1e-9) / frames);
  }
  // Reached after a failed run too, as the loop is left by break and not by return.
  system(("rm -rf '" + std::string(dir) + "'").c_str());
  frame_rate(state);
}

}  // namespace

BENCHMARK(memcpy_frame)->Unit(benchmark::kMillisecond);
// Six cases: each track count with and without zoom, read back as range(0) and range(1).
BENCHMARK(render_tracks)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"tracks", "scaled"})
    ->Unit(benchmark::kMillisecond);
// The count is fixed because an iteration reports one frame's time but runs ffmpeg twice; left to
// reach a minimum time, the library would repeat it far more often.
BENCHMARK(ffmpeg_tracks)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"tracks", "scaled"})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
