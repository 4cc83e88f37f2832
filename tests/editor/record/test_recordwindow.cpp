// The recording window under a private X server, driven as a user would:
// it opens on the first batch, New adds take2 after take1, Space starts and
// stops recording, OK while recording asks "Interrupt recording in
// progress?" and only Yes ends it, and OK pastes the takes into the
// project as one undo step "record"; Cancel pastes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/mutex.h"
#include "editor/model/edits.h"
#include "editor/model/labels.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/record/recordaudio.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordthread.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/editor/record/record_fixture.h"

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
      labelled = record.get_current_batch()->labels.positions.size() == 1;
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

}  // namespace
