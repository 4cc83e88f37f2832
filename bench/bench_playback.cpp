// Two 1920 x 1080 tracks, a moving test picture under a half-transparent
// one, played into a 960 x 540 canvas through the X11 driver on an X
// server of the benchmarks' own. "playback" plays thirty seconds of them in
// real time and reports the rate shown and the frames the video render
// thread skipped; "render"
// renders and shows every frame as fast as it can, beside ffmpeg decoding
// the same files and overlaying them, on the same processors.
#include <benchmark/benchmark.h>

#include "bench/benchsupport.h"
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/thread.h"
#include "base/vframe.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/engine/cicache.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "editor/windows/canvas.h"
#include "toolkit/gxwindow.h"

namespace {

// Frames a second, and the length of the sources the renders go through and
// of the real-time play.
const int RATE = 25, RENDER_SECONDS = 2, PLAY_SECONDS = 30;
// Equals 25 * 2 = 50. render() wraps its frame number at this count and ffmpeg_overlay() divides a
// whole run's time by it, so both rely on project() being made with RENDER_SECONDS.
const int FRAMES = RATE * RENDER_SECONDS;

double now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return t.tv_sec + t.tv_usec / 1e6;
}

// What the program sets up before any project object exists.
struct Registry {
  // Both Project objects hold a Registry, so each global is made only if still null and the second
  // project shares the first one's.
  Registry() {
    if (!Garbage::garbage) Garbage::garbage = new Garbage;
    if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
  }
};

// The two sources of SECONDS made by ffmpeg and the project over them.
struct Project {
  // Any early return leaves ok false, and the benchmarks test ok before they use the project.
  explicit Project(int seconds) {
    dir = benchsupport::scratch_dir("vz_bench_playback");
    if (dir.empty()) return;
    GX_Hash empty;
    preferences.load_defaults(&empty);
    // Set after the defaults so that this count stands; ffmpeg_overlay() gives its decoders and
    // filters the same number of threads.
    preferences.processors = Thread::available_processors();
    edl = new EDL;
    edl->create_objects();
    edl->load_defaults(&empty);
    EDLSession *s = edl->session;
    s->output_w = 1920;
    s->output_h = 1080;
    s->aspect_w = 16;
    s->aspect_h = 9;
    s->frame_rate = 25;
    s->playback_config->video_config->driver = PLAYBACK_X11;
    const char *sources[] = {"testsrc=size=1920x1080:rate=25",
                             "smptehdbars=size=1920x1080:rate=25"};
    for (int i = 0; i < 2; i++) {
      paths[i] = dir + "/source" + std::to_string(i) + ".mov";
      std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i " +
                        std::string(sources[i]) + " -t " + std::to_string(seconds) +
                        " -c:v mjpeg -q:v 3 '" + paths[i] + "'";
      if (system(cmd.c_str())) return;
      Asset *asset = edl->assets->update(paths[i].c_str());
      File probe;
      if (probe.open_file(&preferences, asset, 1, 0)) return;
      probe.close_file();
      VTrack *track = edl->tracks->add_video_track(0, nullptr);
      track->track_w = 1920;
      track->track_h = 1080;
      track->insert_asset(asset, (double)seconds, 0.0, 0);
      track->optimize();
      // The default keyframe sets the fade of the whole track: 100 for source 0 and 50 for source
      // 1, which ffmpeg_overlay() matches with aa=0.5 on its second input.
      FloatAutos *fade = (FloatAutos *)track->automation->autos[AUTOMATION_FADE];
      ((FloatAuto *)fade->default_keyframe)->value = i ? 50 : 100;
    }
    ok = true;
  }
  // Declared first because members are built in this order: the globals then exist before the
  // preferences and before the constructor body makes the EDL.
  Registry registry;
  Preferences preferences;
  EDL *edl = nullptr;
  std::string dir, paths[2];
  bool ok = false;
};

// Built on the first call, so ffmpeg makes the sources once; callers reach it before their timed
// loops.
Project &project() {
  static Project p(RENDER_SECONDS);
  return p;
}

Project &long_project() {
  static Project p(PLAY_SECONDS);
  return p;
}

// Tested ahead of the project in each condition, so without a display no sources are encoded.
bool server() { return benchsupport::use_display("1920x1080x24"); }

// A shown window with a fit-mode canvas of 960 x 540.
struct Screen {
  // The canvas keeps to a window declared before it, which is therefore built first and destroyed
  // last.
  Screen()
      : window("bench", 0, 0, 960, 540, -1, -1, 0, 0, 0),
        canvas(nullptr, &window, 0, 0, 960, 540, 0, 0, 0, 0, 0, 0) {
    window.lock_window("bench");
    canvas.create_objects(project().edl);
    window.unlock_window();
  }
  GX_Window window;
  Canvas canvas;
};

void playback(benchmark::State &state) {
  const int PLAY_FRAMES = RATE * PLAY_SECONDS;
  if (!server() || !long_project().ok) {
    state.SkipWithError("no X server or no sources");
    return;
  }
  Screen screen;
  PlaybackEngine engine(nullptr, &screen.canvas);
  engine.create_objects();
  int64_t shown = 0, skipped = 0;
  double elapsed = 0;
  for (auto _ : state) {
    // The time runs from the start of playback, the files open, to its end.
    engine.que->send_command(TRANSPORT_PLAY, CHANGE_ALL, long_project().edl, 1, 0, 0);
    // Playback starts asynchronously, so this polls for it, giving up after 6000 sleeps of 200 us,
    // about 1.2 s.
    for (int i = 0; i < 6000 && !engine.get_playing_back(); i++) usleep(200);
    double start = now();
    // The limit is 10000 * 30 sleeps of 200 us, about 60 s or twice the play length, so a stalled
    // engine cannot hang the run.
    for (int i = 0; i < 10000 * PLAY_SECONDS && engine.get_playing_back(); i++) usleep(200);
    double took = now() - start;
    // Held while the render engine pointer is followed and its counter read, since the engine
    // belongs to the playback side.
    engine.render_engine_lock->lock("bench");
    VRender *vrender =
        engine.render_engine ? dynamic_cast<VRender *>(engine.render_engine->vrender) : nullptr;
    // With no video renderer to ask, all 750 frames count as skipped and none as shown.
    int64_t run_skipped = vrender ? vrender->frames_skipped.load() : PLAY_FRAMES;
    engine.render_engine_lock->unlock();
    skipped += run_skipped;
    shown += PLAY_FRAMES - run_skipped;
    elapsed += took;
    // Reports the time per frame shown: 30 s with 150 of 750 frames skipped gives 30 / 600 = 50
    // ms. The divisor falls back to 1 when nothing was shown.
    state.SetIterationTime(took / (PLAY_FRAMES - run_skipped > 0 ? PLAY_FRAMES - run_skipped : 1));
  }
  state.counters["fps"] = elapsed > 0 ? shown / elapsed : 0;
  state.counters["skipped"] = (double)skipped / state.iterations();
  engine.stop_engine();
}

// Calls the video renderer directly from this thread, with realtime off, and passes each frame to
// a device opened here, so no playback clock paces the loop.
void render(benchmark::State &state) {
  if (!server() || !project().ok) {
    state.SkipWithError("no X server or no sources");
    return;
  }
  Screen screen;
  // Declared before the engine that is given its address, so it is destroyed after it.
  CICache files(&project().preferences);
  TransportCommand command;
  command.get_edl()->copy_all(project().edl);
  command.command = TRANSPORT_PLAY;
  command.realtime = 0;
  command.set_playback_range(command.get_edl(), 0);
  RenderEngine engine(nullptr, &project().preferences, &command, nullptr, nullptr, nullptr);
  engine.set_vcache(&files);
  engine.arm_command(&command);
  VRender *vrender = dynamic_cast<VRender *>(engine.vrender);
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11;
  // The renderer is looked up only after arm_command(); if it is null the device is not opened at
  // all.
  if (!vrender || device.open_output(&config, 25, 1920, 1080, &screen.canvas, 0)) {
    state.SkipWithError("no renderer");
    return;
  }
  device.start_playback();
  int64_t frame_number = 0;
  for (auto _ : state) {
    VFrame *frame = nullptr;
    device.new_output_buffer(&frame, project().edl->session->color_model);
    // The library chooses the iteration count, so the number wraps: iteration 50 renders frame 0
    // again.
    vrender->process_buffer(frame, frame_number++ % FRAMES, 0);
    device.write_buffer(frame, project().edl);
    screen.window.lock_window("bench");
    // Waits until the X server has handled the queued requests; without it the time could cover
    // only sending them.
    XSync(screen.window.display, False);
    screen.window.unlock_window();
  }
  // The device was given the canvas's address, so it is stopped and closed before the screen goes
  // out of scope.
  device.stop_playback();
  device.close_all();
}

void ffmpeg_overlay(benchmark::State &state) {
  if (!project().ok) {
    state.SkipWithError("no sources");
    return;
  }
  std::string threads = std::to_string(Thread::available_processors());
  std::string cmd = "ffmpeg -nostdin -v error -threads " + threads + " -i '" + project().paths[0] +
                    "' -threads " + threads + " -i '" + project().paths[1] + "' -filter_threads " +
                    threads +
                    " -filter_complex '[1]format=rgba,colorchannelmixer=aa=0.5[top];"
                    "[0][top]overlay=format=rgb' -f null - 2>/dev/null";
  for (auto _ : state) {
    double start = now();
    if (system(cmd.c_str())) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    // One run of the program covers all 50 frames, its start-up included: a 5 s run is reported as
    // 100 ms a frame.
    state.SetIterationTime((now() - start) / FRAMES);
  }
}

}  // namespace

// Fixed at one iteration because the reported time is that of a single frame; left to itself the
// library would repeat the thirty-second play many times to fill its minimum time.
BENCHMARK(playback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
// Wall time is used because the CPU time of this thread would miss work done on other threads and
// in the X server.
BENCHMARK(render)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_overlay)->Unit(benchmark::kMillisecond)->UseManualTime();
