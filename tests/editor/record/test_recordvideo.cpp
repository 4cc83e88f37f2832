// Video capture without the window: a timed batch from the stand-in gives
// its duration in frames and in samples, in order and equal to the source;
// the sound starts once the picture's input is open;
// a screen recording equals the server's own grabs of the region; loop
// mode records over the same span; fill-dropped writes copies while the
// source falls behind the clock; a stuck source is ended by Stop, by its
// interrupt or by cancelling the capture thread; the drives are flushed
// while a take records when the settings ask; and a full disk ends the take
// with a readable file.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <atomic>
#include <sys/resource.h>

#include "editor/devices/audiodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/record/recordaudio.h"
#include "editor/record/recordvideo.h"
#include "tests/editor/record/record_fixture.h"
#include "tests/editor/record/standin_video.h"

namespace {

using recordtest::RecordProject;

const int kW = 160, kH = 120;

// The project records QuickTime with uncompressed video from DRIVER, with
// or without the stand-in's audio.
void record_video(RecordProject &project, int driver, bool audio) {
  EDLSession *session = project.edl->session;
  Asset *format = session->recording_format;
  snprintf(format->path, sizeof(format->path), "%s", project.dir.file("take1.mov").c_str());
  format->format = FILE_MOV;
  format->audio_data = audio;
  format->video_data = 1;
  strcpy(format->vcodec, "raw ");
  strcpy(format->acodec, "twos");
  session->video_write_length = 4;
  VideoInConfig *in = session->vconfig_in;
  in->driver = driver;
  in->w = kW;
  in->h = kH;
  in->in_framerate = 30;
}

struct Controller {
  explicit Controller(RecordProject &project, const recordtest::VideoStandInSettings *standin)
      : record(&project.mwindow, nullptr) {
    record.clock = [](double &seconds, int &day) {
      seconds = 1000;
      day = 3;
    };
    if (standin) recordtest::use_video_standin(record, *standin);
    record.load_defaults();
    record.configure_batches();
    record.recording_engine = new RecordThread(&record);
  }
  Record record;
};

int64_t counted_frames(const std::string &path) {
  std::string out;
  vztest::run_command(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of default=nw=1:nk=1 " +
          vztest::shell_quote(path),
      &out);
  return atoll(out.c_str());
}

std::vector<uint8_t> video_frames(const std::string &path) {
  return mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24");
}

// The numbers the recorded frames show, in file order.
std::vector<int64_t> numbers(const std::string &path) {
  std::vector<uint8_t> rgb = video_frames(path);
  std::vector<int64_t> result;
  size_t size = (size_t)kW * kH * 3;
  for (size_t at = 0; at + size <= rgb.size(); at += size)
    result.push_back(recordtest::read_number(rgb.data() + at, kW, kH));
  return result;
}

TEST(RecordVideo, TimedBatchGivesItsFramesAndSamples) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  record_video(project, CAPTURE_V4L, true);
  recordtest::VideoStandInSettings standin;
  Controller controller(project, &standin);
  Record &record = controller.record;
  Batch *batch = recordtest::start_timed_take(record, 5);
  ASSERT_TRUE(batch) << record.error;
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  EXPECT_EQ(batch->total_frames, 150);
  EXPECT_EQ(batch->total_samples, 5 * 48000);

  std::string path = batch->get_current_asset()->path;
  EXPECT_EQ(counted_frames(path), 150);
  std::vector<int64_t> shown = numbers(path);
  ASSERT_EQ(shown.size(), 150u);
  for (size_t i = 0; i < shown.size(); i++) ASSERT_EQ(shown[i], (int64_t)i) << "frame " << i;

  std::vector<uint8_t> bytes = mediatest::decode(path, "-map 0:a -f s16le -acodec pcm_s16le");
  ASSERT_EQ(bytes.size(), (size_t)5 * 48000 * 2 * 2);
  const int16_t *samples = (const int16_t *)bytes.data();
  int worst = 0;
  for (size_t i = 0; i < bytes.size() / 2; i++) {
    int diff = abs(samples[i] - recordtest::standin_sample(i / 2, i % 2));
    if (diff > worst) worst = diff;
  }
  EXPECT_LE(worst, 1);
}

// The sound counts the take's time from its first sample on: were its
// capture running while the picture's input opens, every frame of the take
// would lag the sound by the time that took, and count as behind it.
TEST(RecordVideo, TheSoundStartsOnceThePictureInputIsOpen) {
  RecordProject project;
  record_video(project, CAPTURE_V4L, true);
  Record *target = nullptr;
  int sound_open = -1, sound_running = -1;
  recordtest::VideoStandInSettings standin;
  standin.on_open = [&] {
    AudioDevice *audio = target->audio_device;
    sound_open = audio != nullptr;
    sound_running = audio && load_shared(audio->capturing);
  };
  Controller controller(project, &standin);
  target = &controller.record;
  Record &record = controller.record;
  Batch *batch = recordtest::start_timed_take(record, 1);
  ASSERT_TRUE(batch) << record.error;
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  EXPECT_EQ(sound_open, 1);
  EXPECT_EQ(sound_running, 0);
  // And once open, the sound runs: the take holds both in full.
  EXPECT_EQ(batch->total_frames, 30);
  EXPECT_EQ(batch->total_samples, 48000);
}

// A window of coloured bands on the server, so that the grabs are no
// uniform black.
Window paint_screen(Display *display) {
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, 400, 300, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, window);
  XSync(display, False);
  GC gc = XCreateGC(display, window, 0, nullptr);
  const unsigned long colors[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0x808080};
  for (int i = 0; i < 40; i++) {
    XSetForeground(display, gc, colors[i % 6] ^ (i * 0x030507));
    XFillRectangle(display, window, gc, (i * 37) % 380, (i * 23) % 280, 17 + i, 9 + i / 2);
  }
  XFreeGC(display, gc);
  XSync(display, False);
  return window;
}

TEST(RecordVideo, ScreenRecordingEqualsTheServersGrabs) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  VZ_REQUIRE_PROGRAM("xwd");
  vztest::XvfbServer server;
  if (!server.start(640, 480)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  paint_screen(display);

  RecordProject project;
  record_video(project, CAPTURE_SCREEN, true);
  VideoInConfig *in = project.edl->session->vconfig_in;
  snprintf(in->screencapture_display, sizeof(in->screencapture_display), "%s",
           server.display().c_str());
  project.defaults.update("RECORD_VIDEO_X", 30);
  project.defaults.update("RECORD_VIDEO_Y", 40);
  Controller controller(project, nullptr);
  Record &record = controller.record;
  Batch *batch = recordtest::start_timed_take(record, 5);
  ASSERT_TRUE(batch) << record.error;
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  std::string path = batch->get_current_asset()->path;
  EXPECT_EQ(counted_frames(path), 150);

  vztest::TempDir dir;
  std::string grab = dir.file("grab.xwd");
  ASSERT_EQ(0, vztest::run_command("xwd -display " + server.display() + " -root -silent -out " +
                                   vztest::shell_quote(grab)));
  std::vector<uint8_t> expected =
      mediatest::decode(grab, "-vf crop=" + std::to_string(kW) + ":" + std::to_string(kH) +
                                  ":30:40 -f rawvideo -pix_fmt rgb24");
  ASSERT_EQ(expected.size(), (size_t)kW * kH * 3);
  std::vector<uint8_t> frames = video_frames(path);
  ASSERT_EQ(frames.size(), expected.size() * 150);
  for (int i = 0; i < 150; i++)
    ASSERT_EQ(0, memcmp(frames.data() + i * expected.size(), expected.data(), expected.size()))
        << "frame " << i;
  XCloseDisplay(display);
}

TEST(RecordVideo, LoopModeRecordsOverTheSameSpan) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  record_video(project, CAPTURE_V4L, true);
  recordtest::VideoStandInSettings standin;
  Controller controller(project, &standin);
  Record &record = controller.record;
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_LOOP;
  batch->duration = 0.5;
  record.start_recording(RECORD_INTERACTIVE);
  RecordThread *engine = record.recording_engine;
  for (int i = 0; i < 2000 && load_shared(engine->passes) < 3; i++) usleep(10000);
  EXPECT_GE(load_shared(engine->passes), 3);
  record.stop_operation(1);
  EXPECT_FALSE(record.is_recording());
  EXPECT_EQ(batch->total_frames, 15);
  EXPECT_LE(counted_frames(batch->get_current_asset()->path), 15);
}

TEST(RecordVideo, FillDroppedCopiesFramesWhileBehind) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  struct Case {
    int fill;
  } cases[] = {{0}, {1}};
  for (const Case &c : cases) {
    RecordProject project;
    record_video(project, CAPTURE_V4L, true);
    project.defaults.update("FILL_DROPPED_FRAMES", c.fill);
    recordtest::VideoStandInSettings standin;
    // The source gives a frame every 2.3 periods of the clock.
    standin.slow_ms = 11;
    Controller controller(project, &standin);
    Record &record = controller.record;
    Batch *batch = record.get_current_batch();
    batch->record_mode = RECORD_TIMED;
    batch->duration = 2;
    record.start_recording(RECORD_INTERACTIVE);
    ASSERT_TRUE(recordtest::engine_ends(record)) << c.fill;
    EXPECT_EQ(batch->total_frames, 60) << c.fill;
    std::vector<int64_t> shown = numbers(batch->get_current_asset()->path);
    ASSERT_EQ(shown.size(), 60u) << c.fill;
    int copies = 0;
    for (size_t i = 1; i < shown.size(); i++) {
      EXPECT_GE(shown[i], shown[i - 1]) << c.fill << " frame " << i;
      copies += shown[i] == shown[i - 1];
    }
    EXPECT_EQ(copies, record.recording_engine->record_video->filled_frames) << c.fill;
    if (c.fill)
      EXPECT_GT(copies, 10);
    else
      EXPECT_EQ(copies, 0);
  }
}

TEST(RecordVideo, SingleFrameTakesOneFrameWithoutAudio) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  record_video(project, CAPTURE_V4L, true);
  recordtest::VideoStandInSettings standin;
  Controller controller(project, &standin);
  Record &record = controller.record;
  // A batch after it is not started.
  record.new_batch();
  Batch *batch = record.get_current_batch();
  record.start_recording(RECORD_SINGLEFRAME);
  ASSERT_TRUE(recordtest::engine_ends(record)) << record.error;
  EXPECT_STREQ(record.error, "");
  EXPECT_EQ(record.current_batch, 0);
  EXPECT_EQ(batch->total_frames, 1);
  EXPECT_EQ(batch->total_samples, 0);
  // The write length is 4: the one frame is written as the pass ends.
  std::vector<int64_t> shown = numbers(batch->get_current_asset()->path);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], 0);
}

// A source stuck in a read that the interrupt ends, and one stuck where
// only cancelling the capture thread ends it (the device's keepalive
// reports it stuck first). Either way Stop ends the take and the frames
// before the stuck read are in the file, and a new take records again.
TEST(RecordVideo, StopEndsAStuckSourceAndKeepsItsFrames) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  // An interrupted grab fails and, as every failed grab, counts in the
  // take's length; a cancelled one never ended.
  struct Case {
    const char *name;
    bool deaf;
    int64_t length;
  } cases[] = {{"the interrupt ends the read", false, 21}, {"the read hangs on", true, 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordProject project;
    record_video(project, CAPTURE_V4L, true);
    recordtest::VideoStandInSettings standin;
    standin.stuck_after = 20;
    standin.deaf = c.deaf;
    Controller controller(project, &standin);
    Record &record = controller.record;
    Batch *batch = record.get_current_batch();
    record.start_recording(RECORD_INTERACTIVE);
    // Stopped once the read after frame 19 waits stuck: a stop that came
    // between two reads would end the take before that read began.
    ASSERT_TRUE(vztest::wait_until([&] { return *standin.stuck_reads >= 1; }, 20000));
    record.stop_operation(1);
    EXPECT_FALSE(record.is_recording());
    EXPECT_EQ(batch->total_frames, c.length);
    std::vector<int64_t> shown = numbers(batch->get_current_asset()->path);
    ASSERT_EQ(shown.size(), 20u);
    for (size_t i = 0; i < 20; i++) EXPECT_EQ(shown[i], (int64_t)i);

    // The devices open anew for the next take, which is not stuck at its
    // start: a timed one ends by itself.
    standin.stuck_after = -1;
    recordtest::use_video_standin(record, standin);
    Batch *next = record.new_batch();
    record.activate_batch(record.batches.total - 1, 1);
    ASSERT_EQ(record.get_current_batch(), next);
    next->record_mode = RECORD_TIMED;
    next->duration = 0.5;
    record.start_recording(RECORD_INTERACTIVE);
    ASSERT_TRUE(recordtest::engine_ends(record)) << record.error;
    EXPECT_EQ(next->total_frames, 15);
  }
}

// With "Sync drives automatically" the drives are flushed while a take
// records by a thread that ends with the take; without it never.
TEST(RecordVideo, SyncDrivesFlushesWhileATakeRecords) {
  for (int sync : {1, 0}) {
    SCOPED_TRACE(sync ? "sync on" : "sync off");
    RecordProject project;
    record_video(project, CAPTURE_V4L, true);
    project.edl->session->record_sync_drives = sync;
    recordtest::VideoStandInSettings standin;
    Controller controller(project, &standin);
    Record &record = controller.record;
    std::atomic<int> flushes{0};
    record.sync_drives = [&flushes] { flushes++; };
    Batch *batch = record.get_current_batch();
    record.start_recording(RECORD_INTERACTIVE);
    if (sync) {
      ASSERT_TRUE(vztest::wait_until([&] { return flushes >= 2; }, 20000));
    } else {
      // As long a take as the one with flushes: two flushes are a second
      // apart, at 4 times real time 120 frames.
      ASSERT_TRUE(
          vztest::wait_until([&] { return load_shared(batch->current_frame) >= 120; }, 20000));
    }
    record.stop_operation(1);
    ASSERT_FALSE(record.is_recording());
    EXPECT_EQ(record.recording_engine->drive_sync, nullptr);
    // The flushing thread ended with the pass.
    if (sync)
      EXPECT_GE(flushes, 2);
    else
      EXPECT_EQ(flushes, 0);
  }
}

// Run by the test below in a process of its own whose files may not grow
// past 2 MB, about 35 frames: the disk fills.
TEST(RecordVideo, DISABLED_FullDiskChild) {
  const char *path = getenv("VZ_RECORD_TAKE");
  const char *error_file = getenv("VZ_RECORD_ERROR");
  if (!path || !error_file) GTEST_SKIP();
  signal(SIGXFSZ, SIG_IGN);
  RecordProject project;
  record_video(project, CAPTURE_V4L, true);
  snprintf(project.edl->session->recording_format->path,
           sizeof(project.edl->session->recording_format->path), "%s", path);
  struct rlimit limit = {2000000, 2000000};
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  recordtest::VideoStandInSettings standin;
  Controller controller(project, &standin);
  Record &record = controller.record;
  Batch *batch = record.get_current_batch();
  batch->record_mode = RECORD_TIMED;
  batch->duration = 5;
  record.start_recording(RECORD_INTERACTIVE);
  ASSERT_TRUE(recordtest::engine_ends(record));
  ASSERT_TRUE(vztest::write_file(error_file, std::string(record.error)));
}

TEST(RecordVideo, FullDiskEndsTheTakeAndKeepsItReadable) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string path = dir.file("take1.mov");
  std::string error_file = dir.file("error.txt");
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  ASSERT_EQ(
      0, vztest::run_command("VZ_RECORD_TAKE=" + vztest::shell_quote(path) + " VZ_RECORD_ERROR=" +
                             vztest::shell_quote(error_file) + " " + vztest::shell_quote(self) +
                             " --gtest_also_run_disabled_tests"
                             " --gtest_filter=RecordVideo.DISABLED_FullDiskChild >/dev/null 2>&1"));
  std::string error;
  ASSERT_TRUE(vztest::read_file(error_file, error));
  EXPECT_EQ(error, "No space left on disk.\n" + path);
  int64_t frames = counted_frames(path);
  EXPECT_GT(frames, 5);
  EXPECT_LT(frames, 150);
  std::vector<int64_t> shown = numbers(path);
  ASSERT_EQ((int64_t)shown.size(), frames);
  for (size_t i = 0; i < shown.size(); i++) ASSERT_EQ(shown[i], (int64_t)i);
}

}  // namespace
