// The video-in monitor's display thread and the compressed capture path: a
// capture thread that grabs into its frame again at once never gets a
// frame of its shown half old and half new, frames that come while the
// display is busy are skipped, not queued; Motion JPEG frames of one or two
// fields and DV frames show decoded as ffmpeg decodes them; and a take from a Motion
// JPEG source keeps the source's frames in its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/record/recordmonitor.h"
#include "tests/editor/record/record_fixture.h"
#include "tests/editor/record/standin_video.h"

namespace {

using recordtest::RecordProject;

const int kW = 160, kH = 120;

// A controller with the format set up as a run does, and a display thread
// drawing into a device without output.
struct Display {
  Display(RecordProject &project, int driver, int w = kW, int h = kH)
      : record(&project.mwindow, nullptr) {
    EDLSession *session = project.edl->session;
    session->recording_format->video_data = 1;
    session->recording_format->format = FILE_MOV;
    session->vconfig_in->driver = driver;
    session->vconfig_in->w = w;
    session->vconfig_in->h = h;
    record.load_defaults();
    record.video_colormodel = GX_RGB888;
    device.open_output(nullptr, 30, w, h, nullptr, 0);
    thread = new RecordMonitorThread(&record, &device, driver);
  }
  ~Display() {
    delete thread;
    device.close_all();
  }
  Record record;
  VideoDevice device;
  RecordMonitorThread *thread;
};

TEST(RecordMonitor, HandOverNeverShowsAFrameBeingGrabbedAgain) {
  RecordProject project;
  Display display(project, CAPTURE_V4L);
  std::atomic<int> torn{0};
  std::atomic<int> seen{0};
  display.thread->on_show = [&](VFrame *frame) {
    const unsigned char *data = frame->get_rows()[0];
    long size = (long)frame->get_bytes_per_line() * frame->get_h();
    for (long i = 1; i < size; i++)
      if (data[i] != data[0]) {
        torn++;
        break;
      }
    seen++;
  };
  display.thread->start_playback();
  // The capture side grabs into the same frame over and over and never
  // waits for the display.
  VFrame grab(nullptr, kW, kH, GX_RGB888, -1);
  const int frames = 3000;
  for (int n = 0; n < frames; n++) {
    memset(grab.get_data(), n % 251, (size_t)grab.get_bytes_per_line() * kH);
    display.thread->write_frame(&grab);
  }
  ASSERT_TRUE(vztest::wait_until([&] { return load_shared(display.thread->ready) == 1; }));
  display.thread->stop_playback();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(seen.load(), 0);
  // Frames that found the display busy were dropped, none queued.
  EXPECT_EQ(display.thread->shown + display.thread->skipped, frames);
  EXPECT_EQ(display.thread->shown, seen.load());
}

// Reads a file made by ffmpeg.
std::string bytes_of(const std::string &path) {
  std::string data;
  vztest::read_file(path, data);
  return data;
}

TEST(RecordMonitor, MotionJpegShowsDecoded) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string size = std::to_string(kW) + "x" + std::to_string(kH);
  std::string source = dir.file("source.png");
  ASSERT_TRUE(mediatest::ffmpeg("-f lavfi -i testsrc=size=" + size + " -frames:v 1", source));
  // One frame of one field, and one of two fields (the even lines, then
  // the odd ones), as capture cards deliver them.
  ASSERT_TRUE(mediatest::ffmpeg("-i " + source + " -c:v mjpeg -q:v 2", dir.file("whole.jpg")));
  ASSERT_TRUE(
      mediatest::ffmpeg("-i " + source + " -vf field=top -c:v mjpeg -q:v 2", dir.file("top.jpg")));
  ASSERT_TRUE(mediatest::ffmpeg("-i " + source + " -vf field=bottom -c:v mjpeg -q:v 2",
                                dir.file("bottom.jpg")));
  std::vector<uint8_t> expected = mediatest::decode(source, "-f rawvideo -pix_fmt gray");
  ASSERT_EQ(expected.size(), (size_t)kW * kH);
  std::string top = bytes_of(dir.file("top.jpg")), bottom = bytes_of(dir.file("bottom.jpg"));
  struct Case {
    const char *name;
    std::string data;
    int field2;
  } cases[] = {
      {"one field", bytes_of(dir.file("whole.jpg")), 0},
      {"two fields", top + bottom, (int)top.size()},
  };
  for (const Case &c : cases) {
    RecordProject project;
    Display display(project, CAPTURE_BUZ);
    std::vector<uint8_t> luma;
    display.thread->on_show = [&](VFrame *frame) {
      EXPECT_EQ(frame->get_color_model(), GX_YUV422P) << c.name;
      luma.assign(frame->get_y(), frame->get_y() + kW * kH);
    };
    display.thread->start_playback();
    VFrame frame;
    ASSERT_EQ(0, frame.allocate_compressed_data((long)c.data.size()));
    memcpy(frame.get_data(), c.data.data(), c.data.size());
    frame.set_compressed_size((long)c.data.size());
    frame.set_field2_offset(c.field2);
    display.thread->write_frame(&frame);
    ASSERT_TRUE(vztest::wait_until([&] { return display.thread->shown == 1; })) << c.name;
    display.thread->stop_playback();
    ASSERT_EQ(luma.size(), expected.size()) << c.name;
    EXPECT_GT(mediatest::psnr(luma.data(), expected.data(), luma.size()), 35) << c.name;
  }
}

TEST(RecordMonitor, DvShowsDecoded) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string source = dir.file("source.png"), dv = dir.file("frame.dv");
  ASSERT_TRUE(mediatest::ffmpeg("-f lavfi -i testsrc=size=720x480 -frames:v 1", source));
  ASSERT_TRUE(mediatest::ffmpeg("-i " + source + " -r 30000/1001 -target ntsc-dv -an -f dv", dv));
  // The luma plane as stored (video levels), not stretched to full range.
  std::vector<uint8_t> expected = mediatest::decode(dv, "-f rawvideo -pix_fmt yuv422p");
  ASSERT_EQ(expected.size(), (size_t)720 * 480 * 2);
  expected.resize(720 * 480);
  std::string data = bytes_of(dv);
  ASSERT_EQ(data.size(), 120000u);
  RecordProject project;
  Display display(project, CAPTURE_DV1394, 720, 480);
  std::vector<uint8_t> luma;
  display.thread->on_show = [&](VFrame *frame) {
    // Packed 4:2:2: the luma of every pixel, then every other byte.
    ASSERT_EQ(frame->get_color_model(), GX_YUV422);
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 720; x++) luma.push_back(frame->get_rows()[y][x * 2]);
  };
  display.thread->start_playback();
  VFrame frame;
  ASSERT_EQ(0, frame.allocate_compressed_data((long)data.size()));
  memcpy(frame.get_data(), data.data(), data.size());
  frame.set_compressed_size((long)data.size());
  display.thread->write_frame(&frame);
  ASSERT_TRUE(vztest::wait_until([&] { return display.thread->shown == 1; }));
  display.thread->stop_playback();
  ASSERT_EQ(luma.size(), expected.size());
  EXPECT_GT(mediatest::psnr(luma.data(), expected.data(), luma.size()), 35);
}

TEST(RecordMonitor, MotionJpegTakeKeepsTheSourceFrames) {
  VZ_REQUIRE_PROGRAM("ffprobe");
  RecordProject project;
  EDLSession *session = project.edl->session;
  Asset *format = session->recording_format;
  snprintf(format->path, sizeof(format->path), "%s", project.dir.file("take1.mov").c_str());
  format->format = FILE_MOV;
  format->video_data = 1;
  strcpy(format->acodec, "twos");
  session->vconfig_in->driver = CAPTURE_BUZ;
  session->vconfig_in->w = kW;
  session->vconfig_in->h = kH;
  session->vconfig_in->in_framerate = 30;
  std::string size = std::to_string(kW) + "x" + std::to_string(kH);
  std::string frame_path = project.dir.file("frame.jpg");
  ASSERT_TRUE(mediatest::ffmpeg(
      "-f lavfi -i testsrc=size=" + size + " -frames:v 1 -c:v mjpeg -q:v 2", frame_path));
  recordtest::VideoStandInSettings standin;
  standin.compressed = {bytes_of(frame_path)};
  Record record(&project.mwindow, nullptr);
  recordtest::use_video_standin(record, standin);
  record.load_defaults();
  record.configure_batches();
  record.recording_engine = new RecordThread(&record);
  EXPECT_STREQ(record.record_format->vcodec, "mjpa");
  EXPECT_EQ(record.compressed_capture, 1);
  Batch *batch = recordtest::start_timed_take(record, 1);
  ASSERT_TRUE(batch) << record.error;
  ASSERT_TRUE(recordtest::engine_ends(record));
  EXPECT_STREQ(record.error, "");
  std::string path = batch->get_current_asset()->path;
  EXPECT_EQ(mediatest::ffprobe_field(path, 0, "codec_name"), "mjpeg");
  std::vector<uint8_t> expected = mediatest::decode(frame_path, "-f rawvideo -pix_fmt rgb24");
  std::vector<uint8_t> frames = mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24");
  ASSERT_EQ(frames.size(), expected.size() * 30);
  for (int i = 0; i < 30; i++)
    EXPECT_EQ(0, memcmp(frames.data() + i * expected.size(), expected.data(), expected.size()))
        << "frame " << i;
}

}  // namespace
