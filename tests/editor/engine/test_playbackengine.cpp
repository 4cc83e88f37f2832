// The playback engine's command loop with render engines of the test's
// own, and the position it reports while playing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/engine/cicache.h"
#include "editor/engine/enginehost.h"
#include "editor/model/preferences.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/editor/engine/engine_render.h"

namespace {

using vztest::EngineProject;
using vztest::RunCounter;
using vztest::TestRenderEngine;

class TestPlayback : public PlaybackEngine {
 public:
  explicit TestPlayback(EngineHost *host = nullptr) : PlaybackEngine(host, nullptr) {}
  RenderEngine *new_render_engine() override {
    engines_made++;
    if (build_ms) std::this_thread::sleep_for(std::chrono::milliseconds(build_ms));
    return new TestRenderEngine(this, preferences, command, &runs, delay_ms);
  }
  int64_t tracking_elapsed() override { return elapsed_ms; }
  int get_tracking_active() {
    tracking_lock->lock("TestPlayback::get_tracking_active");
    int result = tracking_active;
    tracking_lock->unlock();
    return result;
  }
  // Waits until the engine's thread took the slot.
  bool wait_taken() {
    for (int i = 0; i < 1000; i++) {
      que->input_lock->lock("TestPlayback::wait_taken");
      int taken = que->command.command == 0;
      que->input_lock->unlock();
      if (taken) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void stop() {
    que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
    interrupt_playback(1);
  }

  RunCounter runs;
  std::atomic<int> engines_made{0};
  int delay_ms = 0;
  // How long making a render engine takes.
  int build_ms = 0;
  // The injected clock: 0 unless a test sets it, so positions follow the
  // render threads' updates exactly.
  std::atomic<int64_t> elapsed_ms{0};
};

class Playback : public testing::Test {
 protected:
  Playback() {
    project.add_video(10.0);
    engine.create_objects();
  }
  // Sends CODE with CHANGE and waits for its run to finish.
  void play(int code, int change = CHANGE_NONE) {
    int before = engine.runs.runs;
    engine.que->send_command(code, change, &project.edl);
    ASSERT_TRUE(engine.runs.wait_for(before + 1));
  }
  EngineProject project;
  TestPlayback engine;
};

// A host other than the controller: what the engines take from it and tell
// it.
class RecordingHost : public EngineHost {
 public:
  Preferences *engine_preferences() override { return &preferences; }
  ArrayList<PluginServer *> *engine_plugindb() override { return &plugindb; }
  int plugin_gui_open(Plugin *) override { return 0; }
  void render_plugin_gui(void *, Plugin *) override {}
  void render_plugin_gui(void *, int, Plugin *) override {}
  void brender_frames(Asset *) override {}
  void set_actual_frame_rate(float rate) override { frame_rate = rate; }
  Preferences preferences;
  ArrayList<PluginServer *> plugindb;
  float frame_rate = 0;
};

TEST(PlaybackHost, EnginesWorkWithTheHostsSettingsAndTellItTheFrameRate) {
  EngineProject project;
  project.add_video(10.0);
  RecordingHost host;
  host.preferences.cache_size = 3 << 20;
  TestPlayback engine(&host);
  engine.create_objects();
  // A copy: the host's preferences may change while playback runs.
  ASSERT_NE(engine.preferences, &host.preferences);
  EXPECT_EQ(engine.preferences->cache_size, 3 << 20);

  engine.que->send_command(TRANSPORT_CURRENT_FRAME, CHANGE_NONE, &project.edl);
  ASSERT_TRUE(engine.runs.wait_for(1));
  ASSERT_NE(engine.audio_cache, nullptr);
  EXPECT_EQ(engine.audio_cache->plugindb, &host.plugindb);
  EXPECT_EQ(engine.video_cache->plugindb, &host.plugindb);
  ASSERT_NE(engine.render_engine, nullptr);
  EXPECT_EQ(engine.render_engine->mwindow, &host);
  engine.render_engine->update_framerate(24.5f);
  EXPECT_EQ(host.frame_rate, 24.5f);
}

TEST_F(Playback, FirstCommandBuildsCachesAndRenderEngine) {
  EXPECT_EQ(engine.render_engine, nullptr);
  EXPECT_EQ(engine.audio_cache, nullptr);
  project.select(2.0, 2.0);
  play(TRANSPORT_CURRENT_FRAME, CHANGE_NONE);
  EXPECT_NE(engine.audio_cache, nullptr);
  EXPECT_NE(engine.video_cache, nullptr);
  ASSERT_NE(engine.render_engine, nullptr);
  EXPECT_EQ(engine.engines_made, 1);
  // The render engine has its own copy of the project.
  EXPECT_NE(engine.render_engine->edl, &project.edl);
  EXPECT_EQ(engine.render_engine->edl->tracks->total_video_tracks(), 1);

  // Parameters and nothing keep the engine; the project replaces it;
  // everything replaces the caches too.
  ArrayList<PluginServer *> marker;
  engine.audio_cache->plugindb = &marker;
  struct Case {
    int change;
    int engines;
    int same_caches;
  } cases[] = {{CHANGE_NONE, 1, 1}, {CHANGE_PARAMS, 1, 1}, {CHANGE_EDL, 2, 1}, {CHANGE_ALL, 3, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.change);
    play(TRANSPORT_CURRENT_FRAME, c.change);
    EXPECT_EQ(engine.engines_made, c.engines);
    EXPECT_EQ(engine.audio_cache->plugindb == &marker, c.same_caches);
  }
}

TEST_F(Playback, ChangeQueuedBeforeAStopIsAppliedByTheNextCommand) {
  play(TRANSPORT_CURRENT_FRAME);
  ASSERT_EQ(engine.engines_made, 1);
  engine.que->update_change_type(CHANGE_EDL);
  engine.que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  ASSERT_TRUE(engine.wait_taken());
  // The stop did nothing.
  EXPECT_EQ(engine.engines_made, 1);
  play(TRANSPORT_CURRENT_FRAME, CHANGE_NONE);
  EXPECT_EQ(engine.engines_made, 2);
}

TEST_F(Playback, ParameterChangesReachTheCopies) {
  play(TRANSPORT_CURRENT_FRAME);
  RenderEngine *render = engine.render_engine;
  Track *original = project.edl.tracks->first;
  // Directly from the controller's thread...
  original->nudge = 7;
  engine.sync_parameters(&project.edl);
  EXPECT_EQ(engine.command->get_edl()->tracks->first->nudge, 7);
  EXPECT_EQ(render->edl->tracks->first->nudge, 7);
  // ...and through the queue, into the same render engine.
  original->nudge = 9;
  play(TRANSPORT_CURRENT_FRAME, CHANGE_PARAMS);
  EXPECT_EQ(engine.render_engine, render);
  EXPECT_EQ(render->edl->tracks->first->nudge, 9);
}

TEST_F(Playback, PlayingOutStopsAtTheRangeEnd) {
  project.select(0.0, 1.0);
  play(TRANSPORT_PLAY);
  EXPECT_DOUBLE_EQ(engine.get_tracking_position(), 1.0);
  EXPECT_EQ(engine.command->command, TRANSPORT_STOP);
  EXPECT_EQ(engine.get_playing_back(), 0);
  EXPECT_EQ(engine.get_tracking_active(), 0);
  TestRenderEngine *render = (TestRenderEngine *)engine.render_engine;
  EXPECT_EQ(render->video_thread()->rendered, std::vector<int64_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Playback, FrameStepStartsWherePlaybackStopped) {
  project.select(0.0, 1.0);
  play(TRANSPORT_PLAY);
  // The selection still starts at 0; the step starts at 1.0 s.
  play(TRANSPORT_FRAME_PLAY);
  TestRenderEngine *render = (TestRenderEngine *)engine.render_engine;
  EXPECT_EQ(render->video_thread()->rendered.back(), 10);
  EXPECT_DOUBLE_EQ(engine.get_tracking_position(), 1.1);
  play(TRANSPORT_FRAME_REVERSE);
  EXPECT_EQ(render->video_thread()->rendered.back(), 11);
  EXPECT_DOUBLE_EQ(engine.get_tracking_position(), 1.0);
  // A step tracks nothing.
  EXPECT_EQ(engine.get_tracking_active(), 0);
}

TEST_F(Playback, RedrawLeavesThePositionAtItsStart) {
  project.select(2.0, 3.0);
  play(TRANSPORT_CURRENT_FRAME);
  TestRenderEngine *render = (TestRenderEngine *)engine.render_engine;
  EXPECT_EQ(render->video_thread()->rendered, std::vector<int64_t>({20}));
  EXPECT_DOUBLE_EQ(engine.get_tracking_position(), 2.0);
  EXPECT_EQ(engine.get_playing_back(), 0);
  // The engine's command keeps its code: only playing out ends in a stop.
  EXPECT_EQ(engine.command->command, TRANSPORT_CURRENT_FRAME);
}

TEST_F(Playback, StopDuringPlaybackKeepsTheTrackedPosition) {
  engine.delay_ms = 5;
  project.select(0.0, 0.0);
  engine.que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  // Until the render thread has shown a few frames.
  for (int i = 0; i < 2000 && engine.get_tracking_position() < 0.3; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(engine.get_tracking_position(), 0.3);
  EXPECT_EQ(engine.get_playing_back(), 1);
  engine.stop();
  // interrupt_playback waited for tracking to stop.
  EXPECT_EQ(engine.get_tracking_active(), 0);
  ASSERT_TRUE(engine.runs.wait_for(1));
  double position = engine.get_tracking_position();
  EXPECT_GE(position, 0.3);
  EXPECT_LT(position, 10.0);
  TestRenderEngine *render = (TestRenderEngine *)engine.render_engine;
  EXPECT_DOUBLE_EQ(position, render->video_thread()->rendered.back() / 10.0);
  EXPECT_EQ(engine.get_playing_back(), 0);
  // The stop itself is taken next and plays nothing.
  ASSERT_TRUE(engine.wait_taken());
  EXPECT_EQ(engine.runs.runs, 1);
}

TEST_F(Playback, StopWhileTheCommandIsPreparedEndsIt) {
  engine.delay_ms = 5;
  engine.build_ms = 200;
  project.select(0.0, 0.0);
  engine.que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  ASSERT_TRUE(engine.wait_taken());
  // The engine is still making its render engine.
  engine.stop();
  ASSERT_TRUE(engine.runs.wait_for(1));
  TestRenderEngine *render = (TestRenderEngine *)engine.render_engine;
  EXPECT_TRUE(render->video_thread()->rendered.empty());
  EXPECT_DOUBLE_EQ(engine.get_tracking_position(), 0.0);
  EXPECT_EQ(engine.get_playing_back(), 0);
}

TEST_F(Playback, DeletingWhilePlayingStopsAndFrees) {
  TestPlayback *playing = new TestPlayback;
  playing->delay_ms = 5;
  playing->create_objects();
  playing->que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  for (int i = 0; i < 2000 && playing->get_tracking_position() < 0.2; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete playing;
}

// The position extrapolated from the last update with a clock the test
// sets: forward codes add, reverse codes subtract, at the code's speed,
// wrapping around a loop.
TEST_F(Playback, TrackingPositionFollowsTheClock) {
  struct Case {
    const char *what;
    int code;
    int active;
    int looping;
    double position;
    int64_t elapsed;
    double expected;
  } cases[] = {
      {"play", TRANSPORT_PLAY, 2, 0, 2.0, 500, 2.5},
      {"fast play", TRANSPORT_FAST_PLAY, 2, 0, 2.0, 500, 3.0},
      {"slow play", TRANSPORT_SLOW_PLAY, 2, 0, 2.0, 500, 2.25},
      {"reverse", TRANSPORT_REVERSE, 2, 0, 2.0, 500, 1.5},
      {"fast reverse", TRANSPORT_FAST_REVERSE, 2, 0, 2.0, 500, 1.0},
      {"slow reverse", TRANSPORT_SLOW_REVERSE, 2, 0, 2.0, 500, 1.75},
      {"loop forward", TRANSPORT_PLAY, 2, 1, 9.9, 300, 5.2},
      {"loop forward many times", TRANSPORT_PLAY, 2, 1, 9.9, 10300, 5.2},
      {"loop reverse", TRANSPORT_REVERSE, 2, 1, 5.1, 300, 9.8},
      {"no update yet", TRANSPORT_PLAY, 1, 0, 2.0, 500, 2.0},
      {"not tracking", TRANSPORT_PLAY, 0, 0, 2.0, 500, 2.0},
  };
  engine.tracking_loop_start = 5;
  engine.tracking_loop_end = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    engine.command->command = c.code;
    engine.tracking_loop = c.looping;
    engine.tracking_active = c.active;
    engine.tracking_position = c.position;
    engine.elapsed_ms = c.elapsed;
    EXPECT_NEAR(engine.get_tracking_position(), c.expected, 1e-6);
  }

  // When every frame is shown the position follows the frames alone.
  engine.command->command = TRANSPORT_PLAY;
  engine.tracking_loop = 0;
  engine.tracking_active = 2;
  engine.tracking_position = 2.0;
  EXPECT_NEAR(engine.get_tracking_position(), 2.5, 1e-6);
  engine.tracking_follows_frames = 1;
  EXPECT_DOUBLE_EQ(engine.get_tracking_position(), 2.0);
  engine.tracking_active = 0;
}

// The loop the tracking wraps around is the one the playback started with,
// then whatever parameter changes make of it while playing; the window's
// thread changes it while the tracking thread reads the position.
TEST_F(Playback, TrackingFollowsTheLoopOfTheStartAndOfParameterChanges) {
  engine.delay_ms = 50;
  project.select(0.0, 0.0);
  LocalSession *local = project.edl.local_session;
  local->loop_start = 5;
  local->loop_end = 10;
  local->loop_playback = 1;
  engine.que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  for (int i = 0; i < 2000 && engine.get_tracking_active() != 2; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(engine.get_tracking_active(), 2);
  // Every extrapolated position lies past the end of a 10 s loop.
  engine.elapsed_ms = 10500;
  double wrapped = engine.get_tracking_position();
  EXPECT_GE(wrapped, 5.0);
  EXPECT_LE(wrapped, 10.0);

  std::atomic<bool> toggling{true};
  std::thread window([&] {
    for (int i = 0; i < 200; i++) {
      local->loop_playback = i % 2;
      engine.sync_parameters(&project.edl);
    }
    toggling = false;
  });
  while (toggling) {
    double position = engine.get_tracking_position();
    EXPECT_GE(position, 5.0);
  }
  window.join();

  local->loop_playback = 0;
  engine.sync_parameters(&project.edl);
  EXPECT_GT(engine.get_tracking_position(), 10.0);
  local->loop_start = 1;
  local->loop_end = 3;
  local->loop_playback = 1;
  engine.sync_parameters(&project.edl);
  double moved = engine.get_tracking_position();
  EXPECT_GE(moved, 1.0);
  EXPECT_LE(moved, 3.0);
  engine.stop();
  ASSERT_TRUE(engine.runs.wait_for(1));
}

// With every frame shown the position is the last frame's while the video
// plays, whatever the clock says; without it the clock moves it on.
TEST_F(Playback, EveryFrameShownTracksTheFramesAlone) {
  for (int every_frame : {0, 1}) {
    SCOPED_TRACE(every_frame);
    project.edl.session->video_every_frame = every_frame;
    engine.delay_ms = 50;
    engine.elapsed_ms = 0;
    project.select(0.0, 0.0);
    int before = engine.runs.runs;
    engine.que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
    for (int i = 0; i < 2000 && engine.get_tracking_active() != 2; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(engine.get_tracking_active(), 2);
    engine.elapsed_ms = 100000;
    double position = engine.get_tracking_position();
    if (every_frame)
      EXPECT_LE(position, 10.0);
    else
      EXPECT_GE(position, 100.0);
    engine.elapsed_ms = 0;
    engine.stop();
    ASSERT_TRUE(engine.runs.wait_for(before + 1));
  }
}

}  // namespace
