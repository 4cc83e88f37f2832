// A take of sound and picture from one DV camera on the in-process IEEE
// 1394 bus, with the devices opened as the recording controller opens
// them: the audio driver opens the bus's receiver and the video driver
// reads from that same receiver, so the camera's channel is received once.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "editor/devices/audioinconfig.h"
#include "editor/devices/videoinconfig.h"
#include "tests/editor/devices/standin1394.h"
#include "tests/editor/record/record_fixture.h"

namespace {

using recordtest::RecordProject;

const int kChannel = 63;

// Two seconds of PAL DV with a stereo tone, by ffmpeg; whole frames only.
std::vector<uint8_t> make_dv(vztest::TempDir &dir) {
  std::string path = dir.file("camera.dv");
  std::string cmd =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "testsrc=size=720x576:rate=25:duration=1.98 -f lavfi -i "
      "sine=frequency=440:sample_rate=48000:duration=2.1 -c:v dvvideo -pix_fmt yuv420p "
      "-c:a pcm_s16le -ac 2 -ar 48000 -f dv " +
      vztest::shell_quote(path);
  std::vector<uint8_t> data;
  if (vztest::run_command(cmd) != 0 || !vztest::read_file(path, data)) return {};
  data.resize(data.size() / DV1394_PAL_FRAME * DV1394_PAL_FRAME);
  return data;
}

TEST(Record1394, ATakeFromOneCameraOpensOneReceiver) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  StandIn1394 bus;
  RecordProject project;
  std::vector<uint8_t> camera = make_dv(project.dir);
  ASSERT_GE(camera.size(), (size_t)25 * DV1394_PAL_FRAME);

  EDLSession *session = project.edl->session;
  Asset *format = session->recording_format;
  std::string take = project.dir.file("take1.mov");
  snprintf(format->path, sizeof(format->path), "%s", take.c_str());
  format->format = FILE_MOV;
  format->audio_data = 1;
  format->video_data = 1;
  strcpy(format->acodec, "twos");
  session->aconfig_in->driver = AUDIO_DV1394;
  VideoInConfig *in = session->vconfig_in;
  in->driver = CAPTURE_DV1394;
  in->w = 720;
  in->h = 576;
  in->in_framerate = 25;

  Record record(&project.mwindow, nullptr);
  record.clock = [](double &seconds, int &day) {
    seconds = 1000;
    day = 3;
  };
  record.load_defaults();
  record.configure_batches();
  record.recording_engine = new RecordThread(&record);

  // The camera sends its frames at its own pace, over and over.
  std::atomic<bool> sending{true};
  std::thread camera_thread([&] {
    size_t frames = camera.size() / DV1394_PAL_FRAME;
    for (size_t i = 0; sending; i = (i + 1) % frames) {
      bus.feed(kChannel, camera.data() + i * DV1394_PAL_FRAME, DV1394_PAL_FRAME, DV1394_PAL_FRAME);
      usleep(40000);
    }
  });
  Batch *batch = recordtest::start_timed_take(record, 1);
  bool ended = batch && recordtest::engine_ends(record);
  sending = false;
  camera_thread.join();
  ASSERT_TRUE(batch) << record.error;
  ASSERT_TRUE(ended);
  EXPECT_STREQ(record.error, "");
  EXPECT_EQ(bus.devices_opened, 1) << "the picture opened a receiver of its own";

  // Both the sound and the picture came through the one receiver.
  EXPECT_EQ(mediatest::ffprobe_field(take, 0, "codec_type") + "," +
                mediatest::ffprobe_field(take, 1, "codec_type"),
            "video,audio");
  std::string frames;
  vztest::run_command(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of default=nw=1:nk=1 " +
          vztest::shell_quote(take),
      &frames);
  EXPECT_EQ(atoi(frames.c_str()), 25);
  std::vector<uint8_t> sound = mediatest::decode(take, "-map 0:a -f s16le -acodec pcm_s16le");
  EXPECT_EQ(sound.size(), (size_t)48000 * 2 * 2);
}

}  // namespace
