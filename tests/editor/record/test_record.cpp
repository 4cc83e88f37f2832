// The recording controller without a window: batch paths and labels, a
// timed batch from the stand-in source that starts at an injected clock
// and records exactly its duration, the batch path from take1 to take2,
// batches recorded while the window edits the list,
// loop mode, the capture clock between fragments and before the first
// one, and a full disk that ends the take with its file readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <atomic>
#include <thread>
#include <vector>

#include "base/units.h"
#include "editor/devices/audiodevice.h"
#include "editor/record/recordaudio.h"
#include "editor/record/timeentry.h"
#include "tests/editor/record/record_fixture.h"

namespace {

using recordtest::RecordProject;

TEST(RecordBatch, DefaultPathsCountTheBatches) {
  struct Case {
    const char *path;
    int number;
    const char *expected;
    int size = 256;
  } cases[] = {
      {"/r/take1.mov", 2, "/r/take2.mov"},
      {"/r/take12.mov", 3, "/r/take13.mov"},
      {"/r/rec.mov", 2, "/r/rec.mov2"},
      // Digits of a folder are not the take number.
      {"/r9/take1.mov", 2, "/r9/take2.mov"},
      {"/r9/take.mov", 2, "/r2/take.mov"},
      {"", 1, "1"},
      {"/r/take1.mov", 1000, "/r/take1000.mov"},
      // Cut to the buffer, in the path, in the number and after it.
      {"/r/take1.mov", 2, "/r/ta", 6},
      {"/r/take1.mov", 345, "/r/take34", 10},
      {"/r/take1.mov", 2, "/r/take2.m", 11},
      {"/r/take1.mov", 2, "", 1},
  };
  for (const Case &c : cases) {
    char out[256];
    memset(out, 'x', sizeof(out));
    Batch::default_path(c.path, c.number, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.path << " in " << c.size;
    if (c.size < (int)sizeof(out)) {
      EXPECT_EQ(out[c.size], 'x') << "written beyond " << c.size;
    }
  }
}

TEST(RecordBatch, LabelsToggleWithinAMillisecond) {
  struct Case {
    std::vector<double> before;
    double toggle;
    std::vector<double> after;
  } cases[] = {
      {{}, 1.0, {1.0}},
      {{1.0}, 1.0, {}},
      {{1.0}, 0.9995, {}},
      {{1.0}, 1.0005, {1.0, 1.0005}},
      {{1.0, 3.0}, 2.0, {1.0, 2.0, 3.0}},
      {{1.0, 3.0}, 4.0, {1.0, 3.0, 4.0}},
  };
  for (const Case &c : cases) {
    RecordLabels labels;
    labels.positions = c.before;
    labels.toggle_label(c.toggle);
    EXPECT_EQ(labels.positions, c.after) << c.toggle;
  }
  RecordLabels labels;
  labels.positions = {1.0, 3.0};
  EXPECT_EQ(labels.get_prev_label(0.5), -1);
  EXPECT_EQ(labels.get_prev_label(1.0), 1.0);
  EXPECT_EQ(labels.get_prev_label(2.0), 1.0);
  EXPECT_EQ(labels.get_next_label(1.0), 3.0);
  EXPECT_EQ(labels.get_next_label(3.0), -1);
}

// The window thread toggles labels while the status thread looks up the
// previous one; every lookup sees a whole list (ThreadSanitizer reports an
// unguarded list).
TEST(RecordBatch, LabelsToggledWhileTheStatusReadsThem) {
  RecordLabels labels;
  labels.positions = {1.0};
  std::atomic<int> done(0);
  std::thread window([&] {
    for (int i = 0; i < 2000; i++) labels.toggle_label(2.0 + (i % 50));
    done = 1;
  });
  int reads = 0;
  while (!done || reads < 100) {
    double prev = labels.get_prev_label(100.0);
    ASSERT_TRUE(prev == 1.0 || (prev >= 2.0 && prev <= 51.0)) << prev;
    EXPECT_EQ(labels.get_prev_label(1.5), 1.0);
    reads++;
  }
  window.join();
  // 2000 toggles over 50 places: each place toggled 40 times, none left.
  EXPECT_EQ(labels.get_positions(), std::vector<double>{1.0});
}

TEST(RecordBatch, ModeAndDayTexts) {
  EXPECT_STREQ(Batch::mode_to_text(RECORD_UNTIMED), "Untimed");
  EXPECT_STREQ(Batch::mode_to_text(RECORD_TIMED), "Timed");
  EXPECT_STREQ(Batch::mode_to_text(RECORD_LOOP), "Unknown");
  EXPECT_EQ(Batch::text_to_mode("timed"), RECORD_TIMED);
  EXPECT_EQ(Batch::text_to_mode("Loop"), RECORD_UNTIMED);
  EXPECT_EQ(TimeEntry::text_to_day("mon"), 1);
  EXPECT_EQ(TimeEntry::text_to_day("*"), 7);
  EXPECT_EQ(TimeEntry::text_to_day("someday"), 0);
  // Stepping wraps through "*".
  int day = 6;
  double time = 0;
  TimeEntry entry(nullptr, 0, 0, &day, &time, TIME_HH_MM_SS);
  entry.step_day(1);
  EXPECT_EQ(day, 7);
  entry.step_day(1);
  EXPECT_EQ(day, 0);
  entry.step_day(-1);
  EXPECT_EQ(day, 7);
  char text[64];
  time = 3661;
  EXPECT_STREQ(entry.time_text(text), "01:01:01");
  TimeEntry duration(nullptr, 0, 0, nullptr, &time, TIME_H_MM_SS);
  EXPECT_STREQ(duration.time_text(text), "1:01:01");
}

// Each batch keeps its settings under keys numbered from 0, past one digit
// too, and saving writes them under the same keys.
TEST(RecordBatch, BatchesKeepNumberedKeys) {
  RecordProject project;
  GX_Hash &defaults = project.defaults;
  defaults.update("TOTAL_BATCHES", 12);
  defaults.update("RECORD_CHANNEL_0", 3);
  defaults.update("RECORD_CHANNEL_9", 4);
  defaults.update("RECORD_CHANNEL_10", 5);
  defaults.update("RECORD_PATH_11", "/r/eleven.mov");
  defaults.update("RECORD_STARTDAY_11", 2);
  defaults.update("RECORD_DURATION_11", 90.0);
  defaults.update("BATCH_ENABLED_10", 0);
  defaults.update("RECORD_DCOFFSET_15", 7);
  Record record(&project.mwindow, nullptr);
  record.load_defaults();
  ASSERT_EQ(record.batches.total, 12);
  EXPECT_EQ(record.batches.values[0]->channel, 3);
  EXPECT_EQ(record.batches.values[9]->channel, 4);
  EXPECT_EQ(record.batches.values[10]->channel, 5);
  EXPECT_EQ(record.batches.values[10]->enabled, 0);
  EXPECT_STREQ(record.batches.values[11]->get_current_asset()->path, "/r/eleven.mov");
  EXPECT_EQ(record.batches.values[11]->start_day, 2);
  EXPECT_EQ(record.batches.values[11]->duration, 90.0);
  EXPECT_EQ(record.dc_offset[15], 7);

  GX_Hash saved;
  project.mwindow.defaults = &saved;
  record.save_defaults();
  project.mwindow.defaults = &project.defaults;
  char text[GX_HASH_VALUE_SIZE] = "";
  EXPECT_EQ(saved.get("RECORD_CHANNEL_10", -1), 5);
  EXPECT_EQ(saved.get("BATCH_ENABLED_10", -1), 0);
  EXPECT_STREQ(saved.get("RECORD_PATH_11", text), "/r/eleven.mov");
  EXPECT_EQ(saved.get("RECORD_STARTDAY_11", -1), 2);
  EXPECT_EQ(saved.get("RECORD_DURATION_11", -1.0), 90.0);
  EXPECT_EQ(saved.get("RECORD_DCOFFSET_15", (long long)-1), 7);
  EXPECT_EQ(saved.get("RECORD_MODE_12", -1), -1);
}

// The text a save of BATCHES gives, line by line as the defaults file
// keeps it, made here with printf.
std::string expected_batch_text(Record &record) {
  std::string text;
  char line[4096];
  auto add = [&](const char *key, const char *value) {
    text += key;
    text += " ";
    text += value;
    text += "\n";
  };
  auto add_number = [&](const char *format, const char *key, auto value) {
    snprintf(line, sizeof(line), format, value);
    add(key, line);
  };
  add("RECORD_PATH", record.batches.values[0]->get_current_asset()->path);
  add_number("%d", "TOTAL_BATCHES", record.batches.total);
  for (int i = 0; i < record.batches.total; i++) {
    Batch *batch = record.batches.values[i];
    char key[64];
    auto name = [&](const char *prefix) {
      snprintf(key, sizeof(key), "%s%d", prefix, i);
      return key;
    };
    add(name("RECORD_PATH_"), batch->get_current_asset()->path);
    add_number("%d", name("RECORD_CHANNEL_"), batch->channel);
    add_number("%d", name("RECORD_STARTTYPE_"), batch->start_type);
    add_number("%d", name("RECORD_STARTDAY_"), batch->start_day);
    add_number("%.16e", name("RECORD_STARTTIME_"), batch->start_time);
    add_number("%.16e", name("RECORD_DURATION_"), batch->duration);
    add_number("%d", name("RECORD_MODE_"), batch->record_mode);
    add_number("%d", name("BATCH_ENABLED_"), batch->enabled);
  }
  add_number("%d", "RECORD_LOADMODE", record.load_mode);
  add_number("%d", "RECORD_MONITOR_AUDIO", record.monitor_audio);
  add_number("%d", "RECORD_MONITOR_VIDEO", record.monitor_video);
  add_number("%d", "RECORD_MONITOR_OPEN", record.monitor_open);
  add_number("%d", "RECORD_VIDEO_X", record.video_x);
  add_number("%d", "RECORD_VIDEO_Y", record.video_y);
  add_number("%.6e", "RECORD_VIDEO_Z", (double)record.video_zoom);
  add_number("%d", "REVERSE_INTERLACE", record.reverse_interlace);
  for (int i = 0; i < 16; i++) {
    char key[64];
    snprintf(key, sizeof(key), "RECORD_DCOFFSET_%d", i);
    add_number("%lld", key, (long long)record.dc_offset[i]);
  }
  add_number("%d", "FILL_DROPPED_FRAMES", record.fill_dropped);
  return text;
}

std::string table_text(GX_Hash &table) {
  char *text = nullptr;
  table.save_string(text);
  std::string result = text;
  delete[] text;
  return result;
}

// Hundreds of batches go through the table's index as it grows: saved into
// an empty table, saved again over the same keys, and read back, the text
// is the one the keys and values give line by line.
TEST(RecordBatch, ManyBatchesSaveTheirTextAndReadItBack) {
  RecordProject project;
  for (int total : {1, 40, 300}) {
    GX_Hash defaults;
    defaults.update("TOTAL_BATCHES", total);
    for (int i = 0; i < total; i++) {
      std::string n = std::to_string(i);
      if (i % 3 == 0) defaults.update(("RECORD_PATH_" + n).c_str(), ("/r/b" + n + ".mov").c_str());
      defaults.update(("RECORD_CHANNEL_" + n).c_str(), i * 7 % 13);
      defaults.update(("RECORD_STARTDAY_" + n).c_str(), i % 9);
      defaults.update(("RECORD_STARTTIME_" + n).c_str(), i * 37.25);
      if (i % 4) defaults.update(("RECORD_DURATION_" + n).c_str(), i / 3.0);
      defaults.update(("RECORD_MODE_" + n).c_str(), i % 4);
      defaults.update(("BATCH_ENABLED_" + n).c_str(), i % 5 ? 1 : 0);
    }
    project.mwindow.defaults = &defaults;
    Record record(&project.mwindow, nullptr);
    record.load_defaults();
    ASSERT_EQ(record.batches.total, total);

    GX_Hash saved;
    project.mwindow.defaults = &saved;
    record.save_defaults();
    std::string text = table_text(saved);
    EXPECT_EQ(text, expected_batch_text(record)) << total;

    // Saved over itself with other settings, every value is replaced in
    // its line.
    for (int i = 0; i < total; i++) {
      Batch *batch = record.batches.values[i];
      batch->channel += 100;
      batch->duration += 0.5;
      batch->enabled = !batch->enabled;
    }
    record.save_defaults();
    EXPECT_EQ(table_text(saved), expected_batch_text(record)) << total;

    // The text read into a new table gives the same batches.
    GX_Hash loaded;
    loaded.load_string(text.c_str());
    project.mwindow.defaults = &loaded;
    Record again(&project.mwindow, nullptr);
    again.load_defaults();
    ASSERT_EQ(again.batches.total, total);
    for (int i = 0; i < total; i++) {
      Batch *batch = again.batches.values[i];
      EXPECT_EQ(batch->channel + 100, record.batches.values[i]->channel) << i;
      EXPECT_EQ(batch->enabled, !record.batches.values[i]->enabled) << i;
      EXPECT_STREQ(batch->get_current_asset()->path,
                   record.batches.values[i]->get_current_asset()->path)
          << i;
    }
    project.mwindow.defaults = &project.defaults;
  }
}

// The news shown beside each batch is told for the path it ends up with.
TEST(RecordBatch, ConfiguredBatchesTellWhetherTheirFileExists) {
  RecordProject project;
  std::string existing = project.dir.file("there.wav");
  FILE *file = fopen(existing.c_str(), "w");
  ASSERT_TRUE(file);
  fclose(file);
  project.defaults.update("TOTAL_BATCHES", 3);
  project.defaults.update("RECORD_PATH_1", existing.c_str());
  project.defaults.update("RECORD_PATH_2", project.dir.file("missing.wav").c_str());
  Record record(&project.mwindow, nullptr);
  record.load_defaults();
  record.configure_batches();
  ASSERT_EQ(record.batches.total, 3);
  EXPECT_STREQ(record.batches.values[1]->news, "File exists");
  EXPECT_STREQ(record.batches.values[2]->news, "OK");
  // A batch added later is told at once.
  std::string next = project.dir.file("take4.wav");
  file = fopen(next.c_str(), "w");
  ASSERT_TRUE(file);
  fclose(file);
  Batch *added = record.new_batch();
  EXPECT_STREQ(added->get_current_asset()->path, next.c_str());
  EXPECT_STREQ(added->news, "File exists");
}

TEST(RecordBatch, SizesFollowTheRate) {
  RecordProject project;
  Record record(&project.mwindow, nullptr);
  record.load_defaults();
  struct Case {
    int rate;
    int64_t write_length;
    int in_length, buffer, fragment;
  } cases[] = {
      {48000, 131072, 1024, 131072, 1024},
      {8000, 131072, 512, 131072, 1024},
      {48000, 100, 1024, 1024, 1024},
      {192000, 10000, 4096, 12288, 4096},
  };
  for (const Case &c : cases) {
    record.record_format->sample_rate = c.rate;
    project.edl->session->record_write_length = c.write_length;
    int buffer, fragment;
    record.get_audio_write_length(buffer, fragment);
    EXPECT_EQ(record.get_in_length(), c.in_length) << c.rate;
    EXPECT_EQ(buffer, c.buffer) << c.rate;
    EXPECT_EQ(fragment, c.fragment) << c.rate;
  }
}

// A controller set up as its run does, without the window.
struct Controller {
  explicit Controller(RecordProject &project) : record(&project.mwindow, nullptr) {
    record.clock = [this](double &seconds, int &day) {
      seconds = now.fetch_add(1);
      day = 3;
    };
    record.load_defaults();
    record.configure_batches();
    record.recording_engine = new RecordThread(&record);
  }
  std::atomic<int> now{1000};
  Record record;
};

TEST(RecordCapture, TimedBatchStartsAtItsTimeAndRecordsTheSource) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  Controller controller(project);
  Record &record = controller.record;
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_TIMED;
  batch->duration = 5;
  batch->start_day = 3;
  // Four clock readings after the engine's first.
  batch->start_time = 1004;
  record.start_recording(RECORD_BATCHES);
  ASSERT_TRUE(record.is_recording()) << record.error;
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  // It waited for the clock to reach the start time.
  EXPECT_GE(controller.now.load(), 1005);
  EXPECT_EQ(batch->recorded, 1);
  EXPECT_EQ(batch->total_samples, 5 * 48000);
  // The full-scale bursts clipped.
  EXPECT_GT(record.recording_engine->record_audio->clipped, 0);

  std::string path = batch->get_current_asset()->path;
  EXPECT_EQ(mediatest::ffprobe_field(path, 0, "sample_rate"), "48000");
  EXPECT_EQ(mediatest::ffprobe_field(path, 0, "channels"), "2");
  EXPECT_DOUBLE_EQ(atof(mediatest::ffprobe_field(path, -1, "duration").c_str()), 5.0);
  std::vector<int16_t> samples = recordtest::decoded(path);
  ASSERT_EQ(samples.size(), (size_t)5 * 48000 * 2);
  int worst = 0;
  for (size_t i = 0; i < samples.size(); i++) {
    int diff = abs(samples[i] - recordtest::standin_sample(i / 2, i % 2));
    if (diff > worst) worst = diff;
  }
  EXPECT_LE(worst, 1);
}

TEST(RecordCapture, PassedStartTimeWaitsForTheNextDay) {
  RecordProject project;
  Controller controller(project);
  Record &record = controller.record;
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_TIMED;
  batch->duration = 1;
  batch->start_day = 3;
  batch->start_time = 999;
  record.start_recording(RECORD_BATCHES);
  // The clock passes well beyond it without a start.
  while (controller.now.load() < 1004) usleep(10000);
  EXPECT_EQ(batch->recorded, 0);
  record.stop_operation(0);
  EXPECT_FALSE(record.is_recording());
  EXPECT_NE(access(batch->get_current_asset()->path, F_OK), 0);
}

TEST(RecordCapture, BatchesRecordTakeOneThenTakeTwo) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  Controller controller(project);
  Record &record = controller.record;
  Batch *first = record.get_current_batch();
  first->record_mode = RECORD_TIMED;
  first->duration = 1;
  first->start_day = 7;
  Batch *second = record.new_batch();
  second->start_time = 1005;
  ASSERT_EQ(record.batches.total, 2);
  EXPECT_STREQ(first->get_current_asset()->path, project.dir.file("take1.wav").c_str());
  EXPECT_STREQ(second->get_current_asset()->path, project.dir.file("take2.wav").c_str());
  // The second copied the first's settings.
  EXPECT_EQ(second->record_mode, RECORD_TIMED);
  EXPECT_EQ(second->start_day, 7);

  // Start waits for each batch's time, then records one after the other.
  first->start_time = 1002;
  second->start_time = 1006;
  record.start_recording(RECORD_BATCHES);
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_EQ(record.current_batch, 1);
  EXPECT_GE(controller.now.load(), 1007);
  for (Batch *batch : {first, second}) {
    EXPECT_EQ(batch->recorded, 1);
    EXPECT_DOUBLE_EQ(
        atof(mediatest::ffprobe_field(batch->get_current_asset()->path, -1, "duration").c_str()),
        1.0);
  }
}

// The window's thread edits the batch list for as long as the engine waits
// for the batches' times and records them: it renames and enables the
// batch that comes next, and adds and deletes a disabled spare again and
// again. The engine reads the list, the next batch's settings and its path
// meanwhile, and records both batches into the paths they were given.
TEST(RecordCapture, BatchesRecordWhileTheWindowEditsTheList) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  Controller controller(project);
  Record &record = controller.record;
  Batch *first = record.get_current_batch();
  first->record_mode = RECORD_TIMED;
  first->duration = 0.5;
  first->start_day = 7;
  first->start_time = 1002;
  Batch *second = record.new_batch();
  second->start_time = 1004;
  // New batches copy the editing batch: the spare's copies are disabled.
  Batch *spare = record.new_batch();
  spare->enabled = 0;
  std::string renamed = project.dir.file("renamed.wav");
  record.start_recording(RECORD_BATCHES);
  ASSERT_TRUE(record.is_recording()) << record.error;
  int edits = 0;
  do {
    record.set_path(second, renamed.c_str());
    record.set_enabled(second, 1);
    record.new_batch();
    record.delete_batch();
    edits++;
  } while (record.is_recording());
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  EXPECT_GT(edits, 1);
  ASSERT_EQ(record.batches.total, 3);
  EXPECT_EQ(record.batches.values[2], spare);
  EXPECT_EQ(record.current_batch, 1);
  EXPECT_EQ(spare->recorded, 0);
  EXPECT_STREQ(second->get_current_asset()->path, renamed.c_str());
  for (Batch *batch : {first, second}) {
    EXPECT_EQ(batch->recorded, 1);
    EXPECT_DOUBLE_EQ(
        atof(mediatest::ffprobe_field(batch->get_current_asset()->path, -1, "duration").c_str()),
        0.5);
  }
}

TEST(RecordCapture, LoopModeRecordsOverTheSameSpan) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  Controller controller(project);
  Record &record = controller.record;
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_LOOP;
  batch->duration = 0.5;
  record.start_recording(RECORD_INTERACTIVE);
  RecordThread *engine = record.recording_engine;
  for (int i = 0; i < 2000 && load_shared(engine->passes) < 3; i++) usleep(10000);
  EXPECT_GE(load_shared(engine->passes), 3);
  EXPECT_TRUE(record.is_recording());
  record.stop_operation(1);
  EXPECT_FALSE(record.is_recording());
  // The longest pass is the duration; the file holds the pass that was
  // stopped, never more than the duration.
  EXPECT_EQ(batch->total_samples, 24000);
  double seconds =
      atof(mediatest::ffprobe_field(batch->get_current_asset()->path, -1, "duration").c_str());
  EXPECT_LE(seconds, 0.5);
}

// With software positioning the capture clock runs on between fragments
// (the samples read plus the time since the last fragment came), so the
// video is paced against a smooth clock; without it, the clock steps a
// whole fragment at a time.
TEST(RecordCapture, TheClockRunsOnBetweenFragmentsWithSoftwarePositioning) {
  for (int software : {1, 0}) {
    SCOPED_TRACE(software ? "software positioning" : "device positioning");
    RecordProject project;
    project.edl->session->record_software_position = software;
    Controller controller(project);
    Record &record = controller.record;
    record.start_recording(RECORD_INTERACTIVE);
    ASSERT_TRUE(record.is_recording()) << record.error;
    RecordAudio *audio = record.recording_engine->record_audio;
    ASSERT_TRUE(audio);
    // The pass arms its capture on the engine's thread: the clock moves
    // once it runs.
    for (int i = 0; i < 2000 && audio->sync_position() <= 0; i++) usleep(5000);
    int64_t fragment = audio->fragment_size;
    ASSERT_GT(fragment, 0);
    int seen = 0, between = 0;
    for (int i = 0; i < 4000 && seen < 400; i++) {
      int64_t position = audio->sync_position();
      if (position > 0) {
        seen++;
        if (position % fragment) between++;
      }
      usleep(500);
    }
    record.stop_operation(1);
    EXPECT_GT(seen, 0);
    if (software)
      EXPECT_GT(between, 0);
    else
      EXPECT_EQ(between, 0);
  }
}

// The writer of the held input: nothing reaches the capture until the test
// lets fragments through, then the source flows until the end.
class HeldInput {
 public:
  // Opened for reading too, so that neither end's opening waits for the
  // other.
  HeldInput() : fd(open(recordtest::standin().held_fifo().c_str(), O_RDWR | O_NONBLOCK)) {}
  ~HeldInput() {
    running = false;
    if (thread.joinable()) thread.join();
    if (fd >= 0) close(fd);
  }
  bool put(int frames) {
    std::vector<int16_t> chunk(frames * recordtest::kChannels);
    for (int i = 0; i < frames; i++)
      for (int c = 0; c < recordtest::kChannels; c++)
        chunk[i * recordtest::kChannels + c] = recordtest::standin_sample(sent + i, c);
    size_t bytes = chunk.size() * sizeof(int16_t), done = 0;
    while (running && done < bytes) {
      ssize_t wrote = write(fd, (char *)chunk.data() + done, bytes - done);
      if (wrote > 0)
        done += wrote;
      else if (wrote < 0 && errno == EAGAIN)
        usleep(1000);
      else
        return false;
    }
    sent += frames;
    return done == bytes;
  }
  // A fragment every 10 ms, about twice real time: the take's second of
  // sound lasts long enough to be watched.
  void flow() {
    thread = std::thread([this] {
      while (running && put(1024)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }
  int fd;

 private:
  int64_t sent = 0;
  std::atomic<bool> running{true};
  std::thread thread;
};

// Before the input has handed over any sound there is no clock: the time
// since the pass was armed would run on without samples, and a frame paced
// by it comes late against an input that then hands over what it holds all
// at once. The first fragment starts the clock.
TEST(RecordCapture, TheClockStartsWithTheFirstFragment) {
  RecordProject project;
  EDLSession *session = project.edl->session;
  snprintf(session->aconfig_in->alsa_in_device, sizeof(session->aconfig_in->alsa_in_device),
           "vz_held");
  HeldInput input;
  ASSERT_GE(input.fd, 0);
  Controller controller(project);
  Record &record = controller.record;
  Batch *batch = recordtest::start_timed_take(record, 1);
  ASSERT_TRUE(batch) << record.error;
  RecordThread *engine = record.recording_engine;
  RecordAudio *audio = engine->record_audio;
  for (int i = 0; i < 2000 && !(load_shared(engine->audio_armed) && audio->sync_position() >= 0);
       i++)
    usleep(5000);
  ASSERT_TRUE(load_shared(engine->audio_armed));
  // However long nothing comes, the clock stays where it was.
  int64_t moved = 0;
  for (int i = 0; i < 20 && !moved; i++) {
    moved = audio->sync_position();
    usleep(2000);
  }
  EXPECT_EQ(moved, 0);
  // The sound then flows: the device's capture thread holds its buffer
  // while it waits for the next fragment, so an input that stopped after a
  // few fragments could keep them from the recording.
  input.flow();
  int64_t position = 0;
  for (int i = 0; i < 2000 && (position = audio->sync_position()) < 1024; i++) usleep(5000);
  EXPECT_GE(position, 1024);
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  EXPECT_EQ(batch->total_samples, 48000);
}

// Run by the test below in a process of its own whose files may not grow
// past 200 kB, a second and a bit of stereo 16-bit audio: the disk fills.
TEST(RecordCapture, DISABLED_FullDiskChild) {
  const char *path = getenv("VZ_RECORD_TAKE");
  const char *error_file = getenv("VZ_RECORD_ERROR");
  if (!path || !error_file) GTEST_SKIP();
  signal(SIGXFSZ, SIG_IGN);
  RecordProject project;
  snprintf(project.edl->session->recording_format->path,
           sizeof(project.edl->session->recording_format->path), "%s", path);
  struct rlimit limit = {200000, 200000};
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  Controller controller(project);
  Record &record = controller.record;
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_TIMED;
  batch->duration = 5;
  record.start_recording(RECORD_INTERACTIVE);
  ASSERT_TRUE(recordtest::engine_ends(record));
  ASSERT_TRUE(vztest::write_file(error_file, std::string(record.error)));
}

TEST(RecordCapture, FullDiskEndsTheTakeAndKeepsItReadable) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string path = dir.file("take1.wav");
  std::string error_file = dir.file("error.txt");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  ASSERT_EQ(0, vztest::run_command(
                   "VZ_RECORD_TAKE=" + vztest::shell_quote(path) + " VZ_RECORD_ERROR=" +
                   vztest::shell_quote(error_file) + " " + vztest::shell_quote(self) +
                   " --gtest_also_run_disabled_tests"
                   " --gtest_filter=RecordCapture.DISABLED_FullDiskChild >/dev/null 2>&1"));
  std::string error;
  ASSERT_TRUE(vztest::read_file(error_file, error));
  // Which take failed, and why.
  EXPECT_EQ(error, "No space left on disk.\n" + path);
  double seconds = atof(mediatest::ffprobe_field(path, -1, "duration").c_str());
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 5.0);
  std::vector<int16_t> samples = recordtest::decoded(path);
  ASSERT_GT(samples.size(), 1000u);
  for (size_t i = 0; i < 1000; i++)
    ASSERT_NEAR(samples[i], recordtest::standin_sample(i / 2, i % 2), 1) << i;
}

}  // namespace
