// A render thread for the engine tests: it counts UNITS per second, renders
// nothing, and plays one buffer of BUFFER units at a time, telling the
// playback engine each position, until the range ends or the video device
// is interrupted. The render engine around it counts its finished runs.
#ifndef VZ_TESTS_EDITOR_ENGINE_ENGINE_RENDER_H
#define VZ_TESTS_EDITOR_ENGINE_ENGINE_RENDER_H

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/units.h"
#include "editor/devices/videodevice.h"
#include "editor/engine/commonrender.h"
#include "editor/engine/module.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

namespace vztest {

class TestRender : public CommonRender {
 public:
  TestRender(RenderEngine *engine, int type, double units, int64_t buffer = 1, int delay_ms = 0)
      : CommonRender(engine), units(units), buffer(buffer), delay_ms(delay_ms) {
    data_type = type;
  }
  int64_t tounits(double position, int round) override {
    double result = position * units;
    return round ? Units::round(result) : Units::to_int64(result);
  }
  double fromunits(int64_t position) override { return position / units; }
  int get_total_tracks() override {
    int total = 0;
    for (Track *track = renderengine->edl->tracks->first; track; track = track->next)
      total += track->data_type == data_type;
    return total;
  }
  Module *new_module(Track *track) override {
    module_tracks.push_back(track);
    if (data_type == TRACK_AUDIO) return new AModule(track);
    return new VModule(track);
  }
  void run() override {
    CommonRender::run();
    while (!done) {
      if (renderengine->video && renderengine->video->get_interrupted()) break;
      int64_t length = buffer;
      {
        // As the real render threads: the EDL's loop is read under the
        // shared lock, which parameter changes take whole.
        std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
        get_boundaries(length);
      }
      rendered.push_back(current_position);
      if (renderengine->playback_engine)
        renderengine->playback_engine->update_tracking(fromunits(current_position));
      {
        std::shared_lock<std::shared_mutex> reading(renderengine->edl_lock);
        advance_position(length);
      }
      if (last_playback || renderengine->command->single_frame())
        done = 1;
      else if (delay_ms)
        usleep(delay_ms * 1000);
    }
  }

  double units;
  int64_t buffer;
  int delay_ms;
  std::vector<int64_t> rendered;
  std::vector<Track *> module_tracks;
};

// Finished runs of render engines, waited for by the test.
struct RunCounter {
  void finished() {
    std::lock_guard<std::mutex> hold(lock);
    runs++;
    changed.notify_all();
  }
  // Waits until RUNS runs have finished; false after 10 seconds.
  bool wait_for(int count) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(10), [&] { return runs >= count; });
  }
  std::mutex lock;
  std::condition_variable changed;
  int runs = 0;
};

class TestRenderEngine : public RenderEngine {
 public:
  TestRenderEngine(PlaybackEngine *playback, Preferences *preferences, TransportCommand *command,
                   RunCounter *counter, int delay_ms)
      : RenderEngine(playback, preferences, command, nullptr, nullptr, nullptr),
        counter(counter),
        delay_ms(delay_ms) {}
  void run() override {
    RenderEngine::run();
    if (counter) counter->finished();
  }
  CommonRender *new_arender() override {
    return new TestRender(this, TRACK_AUDIO, edl->session->sample_rate, 4096, delay_ms);
  }
  CommonRender *new_vrender() override {
    return new TestRender(this, TRACK_VIDEO, edl->session->frame_rate, 1, delay_ms);
  }
  TestRender *video_thread() { return (TestRender *)vrender; }
  RunCounter *counter;
  int delay_ms;
};

}  // namespace vztest

#endif
