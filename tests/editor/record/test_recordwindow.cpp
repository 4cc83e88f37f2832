// The recording window under a private X server, driven as a user would:
// it opens on the first batch, New adds take2 after take1, Space starts and
// stops recording, OK while recording asks "Interrupt recording in
// progress?" and only Yes ends it, and OK pastes the takes into the
// project as one undo step "record"; Cancel pastes nothing. With video the
// "Video in" window shows the stand-in while idle, "w" hides it and turns
// its toggles off, "Monitor video" shows it again, and dragging a screen
// capture's picture moves the captured area.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/mutex.h"
#include "editor/model/edits.h"
#include "editor/model/labels.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/record/recordaudio.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordmonitor.h"
#include "editor/record/recordthread.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/editor/record/record_fixture.h"
#include "tests/editor/record/standin_video.h"

namespace {

using recordtest::RecordProject;

const char kWindow[] = "Vizavuv: Recording";
const char kQuestion[] = "Vizavuv: Question";

// Runs F on the open window under its lock; false when none is open.
template <class F>
bool with_window(Record &record, F f) {
  record.window_lock->lock("test");
  RecordGUI *w = record.record_window;
  if (w) {
    w->lock_window("test");
    f(w);
    w->unlock_window();
  }
  record.window_lock->unlock();
  return w != nullptr;
}

template <class F>
bool wait_for(F f) {
  for (int i = 0; i < 1000; i++) {
    if (f()) return true;
    usleep(10000);
  }
  return f();
}

class RecordWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    VZ_REQUIRE_PROGRAM("ffprobe");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
  }
  vztest::XvfbServer server;
};

TEST_F(RecordWindow, BatchesSpaceAndOkPasteWithOneUndoStep) {
  RecordProject project;
  Record record(&project.mwindow, nullptr);
  record.start();
  std::string id = xdriver::find_window(kWindow);
  ASSERT_FALSE(id.empty());
  int new_x = 0, new_y = 0;
  ASSERT_TRUE(wait_for([&] {
    bool up = false;
    with_window(record, [&](RecordGUI *w) {
      up = w->batch_buttons[3] != nullptr;
      if (!up) return;
      new_x = w->batch_buttons[3]->get_x() + 5;
      new_y = w->batch_buttons[3]->get_y() + 5;
      EXPECT_EQ(w->batch_list->get_total_items(), 1);
      EXPECT_STREQ(w->data[1].values[0]->get_text(), project.dir.file("take1.wav").c_str());
      EXPECT_STREQ(w->data[6].values[0]->get_text(), "Untimed");
    });
    return up;
  }));

  // New: take2 after take1, shown in the list and the path box.
  xdriver::click(id, new_x, new_y);
  ASSERT_TRUE(wait_for([&] {
    bool two = false;
    with_window(record, [&](RecordGUI *w) { two = w->data[1].total == 2; });
    return two;
  }));
  with_window(record, [&](RecordGUI *w) {
    EXPECT_STREQ(w->data[1].values[1]->get_text(), project.dir.file("take2.wav").c_str());
    EXPECT_STREQ(w->path->get_text(), project.dir.file("take2.wav").c_str());
    EXPECT_EQ(record.editing_batch, 1);
    EXPECT_EQ(record.current_batch, 0);
  });

  // Space starts recording the current batch and Space stops it.
  xdriver::key(id, "space");
  ASSERT_TRUE(wait_for([&] { return record.is_recording() != 0; })) << record.error;
  ASSERT_TRUE(
      wait_for([&] { return record.recording_engine->record_audio->sync_position() > 48000; }));
  xdriver::key(id, "space");
  ASSERT_TRUE(wait_for([&] { return !record.is_recording(); }));
  std::string take1 = project.dir.file("take1.wav");
  double first = atof(mediatest::ffprobe_field(take1, -1, "duration").c_str());
  EXPECT_GE(first, 1.0);

  // OK while recording asks first; No keeps recording.
  xdriver::key(id, "space");
  ASSERT_TRUE(wait_for([&] { return record.is_recording() != 0; }));
  // A label dropped while recording goes with the take.
  ASSERT_TRUE(
      wait_for([&] { return record.recording_engine->record_audio->sync_position() > 4800; }));
  xdriver::key(id, "l");
  ASSERT_TRUE(wait_for([&] {
    bool labelled = false;
    with_window(record, [&](RecordGUI *) {
      labelled = record.get_current_batch()->labels.get_positions().size() == 1;
    });
    return labelled;
  }));
  xdriver::key(id, "Return");
  std::string question = xdriver::find_window(kQuestion);
  ASSERT_FALSE(question.empty()) << "no interrupt question";
  xdriver::key(question, "n");
  ASSERT_TRUE(xdriver::window_gone(kQuestion));
  EXPECT_TRUE(record.is_recording());
  EXPECT_TRUE(record.running());

  // Yes ends the window and the recording, and the take is pasted.
  xdriver::key(id, "Return");
  question = xdriver::find_window(kQuestion);
  ASSERT_FALSE(question.empty());
  xdriver::key(question, "y");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
  EXPECT_FALSE(record.is_recording());
  EXPECT_STREQ(project.last_step(), "record");
  int tracks = 0;
  for (Track *track = project.edl->tracks->first; track; track = track->next) {
    tracks++;
    ASSERT_TRUE(track->edits->first);
    EXPECT_STREQ(track->edits->first->asset->path, take1.c_str());
  }
  EXPECT_EQ(tracks, 2);
  EXPECT_NE(project.edl->labels->first, nullptr);
  // The batches were kept for the next run.
  EXPECT_EQ(project.defaults.get("TOTAL_BATCHES", 0), 2);
}

TEST_F(RecordWindow, CancelPastesNothing) {
  RecordProject project;
  Record record(&project.mwindow, nullptr);
  record.start();
  std::string id = xdriver::find_window(kWindow);
  ASSERT_FALSE(id.empty());
  xdriver::key(id, "space");
  ASSERT_TRUE(wait_for([&] { return record.is_recording() != 0; })) << record.error;
  xdriver::key(id, "space");
  ASSERT_TRUE(wait_for([&] { return !record.is_recording(); }));
  xdriver::key(id, "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
  EXPECT_STREQ(project.last_step(), "");
  EXPECT_EQ(project.edl->tracks->first, nullptr);
}

const char kMonitor[] = "Vizavuv: Video in";

// The project records QuickTime video of 160x120 from DRIVER with the
// stand-in's audio.
void record_video(RecordProject &project, int driver) {
  EDLSession *session = project.edl->session;
  Asset *format = session->recording_format;
  snprintf(format->path, sizeof(format->path), "%s", project.dir.file("take1.mov").c_str());
  format->format = FILE_MOV;
  format->video_data = 1;
  strcpy(format->vcodec, "raw ");
  strcpy(format->acodec, "twos");
  session->vconfig_in->driver = driver;
  session->vconfig_in->w = 160;
  session->vconfig_in->h = 120;
  session->vconfig_in->in_framerate = 30;
}

int64_t frames_shown(Record &record) {
  int64_t shown = 0;
  record.window_lock->lock("test");
  if (record.video_monitor && record.video_monitor->thread)
    shown = record.video_monitor->thread->shown;
  record.window_lock->unlock();
  return shown;
}

TEST_F(RecordWindow, VideoInFollowsItsToggles) {
  RecordProject project;
  record_video(project, CAPTURE_V4L);
  Record record(&project.mwindow, nullptr);
  recordtest::use_video_standin(record, recordtest::VideoStandInSettings());
  record.start();
  std::string id = xdriver::find_window(kWindow);
  ASSERT_FALSE(id.empty());
  std::string monitor = xdriver::find_window(kMonitor);
  ASSERT_FALSE(monitor.empty()) << "no monitor window";
  // Idle, the monitor engine keeps the picture live.
  int64_t before = frames_shown(record);
  ASSERT_TRUE(wait_for([&] { return frames_shown(record) > before + 10; }));

  xdriver::key(monitor, "w");
  ASSERT_TRUE(xdriver::window_gone(kMonitor));
  EXPECT_EQ(load_shared(record.monitor_video), 0);
  EXPECT_EQ(load_shared(record.monitor_audio), 0);
  int toggle_x = 0, toggle_y = 0;
  with_window(record, [&](RecordGUI *w) {
    EXPECT_EQ(w->monitor_video->get_value(), 0);
    EXPECT_EQ(w->monitor_audio->get_value(), 0);
    toggle_x = w->monitor_video->get_x() + 8;
    toggle_y = w->monitor_video->get_y() + 8;
  });
  // Without the picture the monitor engine takes no frames.
  int64_t hidden = frames_shown(record);
  usleep(300000);
  EXPECT_LE(frames_shown(record), hidden + 1);

  xdriver::click(id, toggle_x, toggle_y);
  EXPECT_FALSE(xdriver::find_window(kMonitor).empty()) << "the toggle showed no monitor";
  EXPECT_EQ(load_shared(record.monitor_video), 1);
  ASSERT_TRUE(wait_for([&] { return frames_shown(record) > hidden + 10; }));

  xdriver::key(id, "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
}

TEST_F(RecordWindow, DraggingTheScreenCaptureMovesTheArea) {
  RecordProject project;
  record_video(project, CAPTURE_SCREEN);
  project.defaults.update("RECORD_VIDEO_X", 100);
  project.defaults.update("RECORD_VIDEO_Y", 100);
  Record record(&project.mwindow, nullptr);
  record.start();
  ASSERT_FALSE(xdriver::find_window(kWindow).empty());
  std::string monitor = xdriver::find_window(kMonitor);
  ASSERT_FALSE(monitor.empty());
  ASSERT_TRUE(wait_for([&] { return frames_shown(record) > 0; }));
  vztest::run_command("xdotool mousemove --window " + monitor +
                      " 100 100 sleep 0.2 mousedown 1 sleep 0.2 mousemove_relative 5 0 sleep 0.2 "
                      "mousemove_relative 5 0 sleep 0.2 mouseup 1 sleep 0.2");
  int x = 0, y = 0;
  record.get_translation(x, y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 100);
  // The right button's first zoom, 25%, sizes the window to a quarter of
  // the picture.
  vztest::run_command("xdotool mousemove --window " + monitor +
                      " 50 50 sleep 0.2 click 3 sleep 0.3 mousemove_relative 10 8 sleep 0.2 "
                      "click 1 sleep 0.3");
  int canvas_w = 0, canvas_h = 0;
  ASSERT_TRUE(wait_for([&] {
    record.window_lock->lock("test");
    RecordMonitorGUI *window = record.video_monitor->window;
    window->lock_window("test");
    canvas_w = window->canvas->w;
    canvas_h = window->canvas->h;
    window->unlock_window();
    record.window_lock->unlock();
    return canvas_w == 40 && canvas_h == 30;
  })) << canvas_w
      << "x" << canvas_h;
  xdriver::key(xdriver::find_window(kWindow), "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
  // The area is kept for the next run.
  EXPECT_EQ(project.defaults.get("RECORD_VIDEO_X", 0), 110);
}

// The window's status thread shows the current batch's previous label for
// every position the capture leaves, while the window's own thread adds and
// deletes batches under its lock.
TEST_F(RecordWindow, ThePreviousLabelIsReadWhileBatchesComeAndGo) {
  RecordProject project;
  Record record(&project.mwindow, nullptr);
  record.start();
  RecordGUI *gui = nullptr;
  ASSERT_TRUE(wait_for([&] {
    with_window(record, [&](RecordGUI *w) {
      if (w->batch_buttons[3] && w->prev_label_title) gui = w;
    });
    return gui != nullptr;
  }));
  with_window(record, [&](RecordGUI *) { record.get_current_batch()->toggle_label(0.5); });
  // The monitor's capture is under way: it found its batch before the
  // batches change.
  ASSERT_TRUE(wait_for([&] { return record.sync_position() > 4800; }));

  std::atomic<bool> capturing{true};
  std::thread capture([&] {
    for (int i = 0; capturing; i++) {
      gui->update_position(1 + i % 100 * 0.001);
      usleep(100);
    }
  });
  for (int i = 0; i < 200; i++) {
    // New makes the new batch the edited one, and Delete takes that one.
    with_window(record, [&](RecordGUI *w) {
      record.new_batch();
      w->update_batches();
      record.delete_batch();
      w->update_batches();
    });
  }
  capturing = false;
  capture.join();
  EXPECT_EQ(record.batches.total, 1);
  gui->update_position(2);
  EXPECT_TRUE(wait_for([&] {
    std::string shown;
    with_window(record, [&](RecordGUI *w) { shown = w->prev_label_title->get_text(); });
    return shown == "0:00:00.500";
  }));
  std::string id = xdriver::find_window(kWindow);
  xdriver::key(id, "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
}

// The monitor's sound capture counts into the batch it took when it began.
// Whichever way that batch is deleted (as the current batch, after another
// was activated, or while a take of it records), the monitor goes on
// counting into the current batch, and a take of the deleted batch ends.
TEST_F(RecordWindow, DeletingTheMonitorsBatchMovesTheMonitorToTheCurrentOne) {
  RecordProject project;
  project.defaults.update("TOTAL_BATCHES", 4);
  Record record(&project.mwindow, nullptr);
  record.start();
  ASSERT_TRUE(wait_for([&] {
    bool up = false;
    with_window(record, [&](RecordGUI *w) { up = w->batch_buttons[3] != nullptr; });
    return up;
  }));
  auto monitoring = [&] {
    return wait_for([&] {
      return !record.is_recording() && record.sync_position() > 4800 &&
             record.monitoring_engine->holds(record.get_current_batch());
    });
  };
  ASSERT_TRUE(monitoring());

  struct Case {
    const char *name;
    int activate;  // the batch made current first, -1 none
    int record;    // a take of the current batch runs while it is deleted
  } cases[] = {
      {"the current batch", -1, 0},
      {"after another batch was activated", 1, 0},
      {"while a take of it records", -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Batch *held = record.get_current_batch();
    ASSERT_TRUE(record.monitoring_engine->holds(held));
    int total = record.batches.total;
    if (c.activate >= 0) {
      record.activate_batch(c.activate, 1);
      EXPECT_TRUE(record.monitoring_engine->holds(held));
    }
    if (c.record) {
      record.start_recording(RECORD_INTERACTIVE);
      ASSERT_TRUE(wait_for([&] {
        return record.is_recording() && record.recording_engine->holds(held) &&
               record.sync_position() > 4800;
      }));
    }
    int number = 0;
    while (record.batches.values[number] != held) number++;
    with_window(record, [&](RecordGUI *) { record.change_editing_batch(number); });
    record.delete_batch();
    EXPECT_EQ(record.batches.total, total - 1);
    for (int i = 0; i < record.batches.total; i++) EXPECT_NE(record.batches.values[i], held);
    EXPECT_TRUE(monitoring());
  }
  // The take of the deleted batch was ended, not left running.
  EXPECT_FALSE(record.is_recording());
  std::string id = xdriver::find_window(kWindow);
  xdriver::key(id, "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
}

// The audio capture leaves its levels for the "Video in" window's meters
// and goes on while that window is busy: a take ends while a test holds the
// window's lock, and the levels are drawn once it is free.
TEST_F(RecordWindow, ABusyVideoInWindowHoldsUpNoTake) {
  RecordProject project;
  Record record(&project.mwindow, nullptr);
  record.start();
  RecordMonitor *monitor = nullptr;
  ASSERT_TRUE(wait_for([&] {
    record.window_lock->lock("test");
    if (record.record_window && record.video_monitor && record.video_monitor->meter_thread &&
        record.monitoring_engine && record.is_recording() == 0 &&
        load_shared(record.engine_state) == RECORD_MONITORING)
      monitor = record.video_monitor;
    record.window_lock->unlock();
    return monitor != nullptr;
  }));
  // The monitor lives as long as the window lock says it does.
  auto draws = [&] {
    record.window_lock->lock("test");
    int n = record.video_monitor ? load_shared(record.video_monitor->meter_thread->draws) : -1;
    record.window_lock->unlock();
    return n;
  };
  Batch *batch = recordtest::start_timed_take(record, 1);
  ASSERT_TRUE(batch) << record.error;
  monitor->window->lock_window("test");
  int drawn = draws();
  bool ended = recordtest::engine_ends(record);
  monitor->window->unlock_window();
  EXPECT_TRUE(ended) << "the take waited for the Video in window";
  EXPECT_EQ(batch->total_samples, 48000);
  EXPECT_TRUE(wait_for([&] { return draws() > drawn; }));
  std::string id = xdriver::find_window(kWindow);
  xdriver::key(id, "Escape");
  ASSERT_TRUE(wait_for([&] { return !record.running(); }));
  record.join();
}

}  // namespace
