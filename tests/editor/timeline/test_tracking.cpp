// The tracking thread following a playing engine: every 41 ms it moves the
// main window's insertion cursor to the engine's position, and when
// playback stops it stops too, showing where playback stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/tracking.h"
#include "tests/editor/engine/engine_fixture.h"
#include "tests/editor/engine/engine_render.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Moves the insertion point and the cursor as the compositor's tracker
// does, and keeps every step.
class CursorTracking : public Tracking {
 public:
  CursorTracking(MWindow *mwindow, PlaybackEngine *engine)
      : Tracking(mwindow), engine(engine) {}
  PlaybackEngine *get_playback_engine() override { return engine; }
  void update_tracker(double position) override {
    gui->lock_window("CursorTracking::update_tracker");
    mwindow->edl->local_session->set_selectionstart(position);
    mwindow->edl->local_session->set_selectionend(position);
    gui->cursor->update();
    std::lock_guard<std::mutex> hold(lock);
    steps.push_back({Clock::now(), position, gui->cursor->pixel1});
    gui->unlock_window();
  }
  struct Step {
    Clock::time_point when;
    double position;
    int64_t pixel;
  };
  std::vector<Step> taken() {
    std::lock_guard<std::mutex> hold(lock);
    return steps;
  }
  PlaybackEngine *engine;
  std::mutex lock;
  std::vector<Step> steps;
};

// An engine whose cursor hooks start and stop the tracker, with render
// threads that show a frame every 100 ms.
class FollowedPlayback : public PlaybackEngine {
 public:
  FollowedPlayback() : PlaybackEngine(nullptr, nullptr) {}
  RenderEngine *new_render_engine() override {
    return new vztest::TestRenderEngine(this, preferences, command, &runs, 100);
  }
  void init_cursor() override {
    if (tracker) tracker->start_playback(command->playback_start);
  }
  void stop_cursor() override {
    if (tracker) tracker->stop_playback();
  }
  vztest::RunCounter runs;
  Tracking *tracker = nullptr;
};

class Tracker : public tltest::TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    if (IsSkipped()) return;
    open_window();
    project.add_video(10.0);
    project.select(0.0, 0.0);
    engine.create_objects();
    tracker = new CursorTracking(&mwindow, &engine);
    engine.tracker = tracker;
  }
  void TearDown() override {
    if (tracker) {
      engine.que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
      engine.interrupt_playback(1);
      engine.tracker = nullptr;
      delete tracker;
    }
    TimelineTest::TearDown();
  }
  // The steps were 41 ms apart, the positions moved forward, and the last
  // one (the final update) shows where the engine stopped.
  void expect_followed(double stop_position) {
    std::vector<CursorTracking::Step> steps = tracker->taken();
    ASSERT_GE(steps.size(), 6u);
    std::vector<double> gaps;
    for (size_t i = 1; i + 1 < steps.size(); i++) {
      gaps.push_back(std::chrono::duration<double, std::milli>(
                         steps[i].when - steps[i - 1].when)
                         .count());
      EXPECT_GE(steps[i].position, steps[i - 1].position);
    }
    std::sort(gaps.begin(), gaps.end());
    double median = gaps[gaps.size() / 2];
    EXPECT_GE(median, 40.0);
    EXPECT_LT(median, 60.0);
    EXPECT_DOUBLE_EQ(steps.back().position, stop_position);
    // The cursor stands at the column of the stop.
    double rate = 48000.0 / edl->local_session->zoom_sample;
    EXPECT_NEAR(steps.back().pixel,
                stop_position * rate - edl->local_session->view_start, 1);
    // Nothing moves after the stop.
    size_t count = steps.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(tracker->taken().size(), count);
    EXPECT_EQ(tracker->done, 1);
  }

  vztest::EngineProject project;
  FollowedPlayback engine;
  CursorTracking *tracker = nullptr;
};

TEST_F(Tracker, FollowsPlaybackToTheEndOfTheRange) {
  project.select(0.0, 0.8);
  engine.que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  ASSERT_TRUE(engine.runs.wait_for(1));
  // The stop hook runs after the render engine finished.
  for (int i = 0; i < 500 && !tracker->done; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  expect_followed(engine.get_tracking_position());
  EXPECT_NEAR(tracker->taken().back().position, 0.8, 0.11);
}

TEST_F(Tracker, StopsWherePlaybackIsStopped) {
  engine.que->send_command(TRANSPORT_PLAY, CHANGE_EDL, &project.edl);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  engine.que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  engine.interrupt_playback(1);
  ASSERT_TRUE(engine.runs.wait_for(1));
  double position = engine.get_tracking_position();
  EXPECT_GT(position, 0.3);
  EXPECT_LT(position, 2.0);
  expect_followed(position);
}

// Start and stop are each taken once.
TEST_F(Tracker, SecondStartAndStopAreIgnored) {
  EXPECT_EQ(tracker->start_playback(1.0), 0);
  EXPECT_EQ(tracker->start_position, 1.0);
  EXPECT_EQ(tracker->cursor_visible, 1);
  tracker->start_playback(2.0);
  EXPECT_EQ(tracker->start_position, 1.0);
  EXPECT_EQ(tracker->cursor_visible, 1);
  // The engine is not tracking: no steps until the stop's final one.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(tracker->taken().empty());
  tracker->stop_playback();
  EXPECT_EQ(tracker->taken().size(), 1u);
  tracker->stop_playback();
  EXPECT_EQ(tracker->taken().size(), 1u);
}

}  // namespace
