// The audio render thread mixing 16 tracks of 60 seconds at 48 kHz from
// WAV files into two output channels, as the file renderer pulls it, with
// constant fades and with fades that change over the whole length; beside
// sox mixing the same 16 files with the same gains and pans into two
// channels in the same run. The counter is how many
// times faster than real time one run of 60 seconds is.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdlib.h>
#include <sys/time.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/engine/arender.h"
#include "editor/engine/cicache.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/model/panautos.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"

namespace {

const int kTracks = 16, kSeconds = 60, kRate = 48000;
const int64_t kBuffer = 16384;

void set_up() {
  static bool done = false;
  if (done) return;
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  done = true;
}

// The 16 sources, made once by sox: tones of different pitch at a
// sixteenth of full scale.
// Outlives the removal of the folder at exit, which is declared after it.
std::string sources_folder;

const std::string &folder() {
  std::string &dir = sources_folder;
  if (dir.empty()) {
    char name[] = "/tmp/vz_bench_arender_XXXXXX";
    if (!mkdtemp(name)) return dir;
    for (int i = 0; i < kTracks; i++) {
      std::string cmd = "sox -n -r 48000 -c 1 -b 16 " + std::string(name) + "/" +
                        std::to_string(i) + ".wav synth " + std::to_string(kSeconds) + " sine " +
                        std::to_string(200 + 50 * i) + " vol 0.06 2>/dev/null";
      if (system(cmd.c_str()) != 0) return dir;
    }
    dir = name;
  }
  return dir;
}

void cleanup() {
  if (!folder().empty()) system(("rm -rf '" + folder() + "'").c_str());
}

struct Project {
  explicit Project(int changing_fades) {
    // Every open file counts at least a megabyte in the file cache: room for
    // all the tracks' files, as a user mixing this many sets it, keeps them
    // open instead of reopening each one every fragment.
    preferences.cache_size = (int64_t)(kTracks + 4) << 20;
    edl.create_objects();
    GX_Hash empty;
    edl.session->load_defaults(&empty);
    edl.session->sample_rate = kRate;
    edl.session->audio_channels = 2;
    for (int i = 0; i < kTracks; i++) {
      Asset *asset = edl.assets->update((folder() + "/" + std::to_string(i) + ".wav").c_str());
      asset->audio_data = 1;
      asset->channels = 1;
      asset->sample_rate = kRate;
      asset->audio_length = (int64_t)kSeconds * kRate;
      ATrack *track = edl.tracks->add_audio_track(0, nullptr);
      track->insert_asset(asset, kSeconds, 0.0, 0);
      track->optimize();
      PanAuto *pan = (PanAuto *)track->automation->autos[AUTOMATION_PAN]->default_keyframe;
      pan->values[0] = (float)(i + 1) / kTracks;
      pan->values[1] = 1 - pan->values[0];
      FloatAutos *fade = (FloatAutos *)track->automation->autos[AUTOMATION_FADE];
      if (changing_fades) {
        fade->add_auto(0, 0);
        fade->add_auto((int64_t)kSeconds * kRate, -20);
      } else {
        ((FloatAuto *)fade->default_keyframe)->value = -3;
      }
    }
    TransportCommand command;
    command.get_edl()->copy_all(&edl);
    command.command = TRANSPORT_PLAY;
    command.realtime = 0;
    command.set_playback_range(command.get_edl(), 0);
    engine.reset(new RenderEngine(nullptr, &preferences, &command, nullptr, nullptr, nullptr));
    engine->set_acache(&cache);
    engine->arm_command(&command);
  }
  // Before any project object exists.
  struct Ready {
    Ready() { set_up(); }
  } ready;
  EDL edl;
  Preferences preferences;
  CICache cache{&preferences};
  std::unique_ptr<RenderEngine> engine;
};

void realtime_factor(benchmark::State &state) {
  state.counters["x realtime"] =
      benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State &state) {
  if (folder().empty()) {
    state.SkipWithError("sox could not make the sources");
    return;
  }
  Project project((int)state.range(0));
  ARender *arender = (ARender *)project.engine->arender;
  std::vector<double> left(kBuffer), right(kBuffer);
  const int64_t total = (int64_t)kSeconds * kRate;
  for (auto _ : state) {
    for (int64_t position = 0; position < total; position += kBuffer) {
      int64_t n = std::min(kBuffer, total - position);
      double *buffers[MAXCHANNELS] = {left.data(), right.data()};
      arender->process_buffer(buffers, n, position, position + n >= total);
    }
    benchmark::DoNotOptimize(left.data());
  }
  realtime_factor(state);
}

void sox_mix(benchmark::State &state) {
  if (folder().empty()) {
    state.SkipWithError("sox could not make the sources");
    return;
  }
  // The same mix as ours: every source at the constant fade's -3 dB,
  // panned into two channels by the same pan values.
  std::string left, right;
  const double gain = pow(10.0, -3 / 20.0);
  for (int i = 0; i < kTracks; i++) {
    double pan = (double)(i + 1) / kTracks;
    char term[64];
    snprintf(term, sizeof(term), "%s%dv%.6f", i ? "," : "", i + 1, gain * pan);
    left += term;
    snprintf(term, sizeof(term), "%s%dv%.6f", i ? "," : "", i + 1, gain * (1 - pan));
    right += term;
  }
  std::string cmd = "sox -M";
  for (int i = 0; i < kTracks; i++) cmd += " '" + folder() + "/" + std::to_string(i) + ".wav'";
  cmd += " -n remix " + left + " " + right + " 2>/dev/null";
  for (auto _ : state) {
    timeval start, end;
    gettimeofday(&start, nullptr);
    if (system(cmd.c_str()) != 0) {
      state.SkipWithError("sox failed");
      break;
    }
    gettimeofday(&end, nullptr);
    state.SetIterationTime((end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6);
  }
  realtime_factor(state);
}

struct Cleanup {
  ~Cleanup() { cleanup(); }
} cleanup_at_exit;

}  // namespace

BENCHMARK(ours)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("changing_fades")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sox_mix)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
