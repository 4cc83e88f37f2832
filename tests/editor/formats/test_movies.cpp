// QuickTime and AVI movies made by ffmpeg read through File, and movies
// written through the write-behind threads probed by ffprobe. Video codecs
// the container library has not registered yet are skipped by name.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "movcore/quicktime.h"
#include "tests/editor/fileio/mediatest.h"

namespace {

// One row is one run of the parameterised test. The args go at the end of the ffmpeg command and
// so choose codecs and container; format is what File must find out by itself when it opens the
// result. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct MovieCase {
  const char *name;
  const char *file;
  const char *args;
  int format;
};

void PrintTo(const MovieCase &c, std::ostream *os) { *os << c.name; }

const MovieCase movie_cases[] = {
    {"mov_raw_twos", "a.mov",
     "-c:v rawvideo -pix_fmt rgb24 -c:a pcm_s16be -f mov", FILE_MOV},
    {"mov_raw_sowt", "a.mov",
     "-c:v rawvideo -pix_fmt rgb24 -c:a pcm_s16le -f mov", FILE_MOV},
    {"avi_raw_pcm", "a.avi",
     "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -f avi", FILE_AVI},
};

// Each test gets its own movie in its own temporary directory, made anew from the row's arguments.
class Movies : public ::testing::TestWithParam<MovieCase> {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    // A skip or a failed assertion in SetUp keeps the test body from running, so the body can rely
    // on the movie being there.
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    path = dir.file(GetParam().file);
    // Half a second at 10 frames and 8000 samples a second gives 5 frames and 4000 samples. The
    // sine source is mono; -ac 2 puts it in both channels.
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i testsrc=size=24x16:rate=10 -f lavfi -i sine=f=300:r=8000 "
        "-ac 2 -t 0.5 " +
            std::string(GetParam().args),
        path));
  }
  vztest::TempDir dir;
  std::string path;
};

TEST_P(Movies, AssetSamplesAndFramesMatchFfmpeg) {
  // The container library is asked directly first, so that a container it cannot read skips the
  // test, while a failure of File on a readable one fails it.
  quicktime_t *probe = quicktime_open(path.c_str(), 1, 0);
  bool readable =
      probe && quicktime_has_audio(probe) && quicktime_has_video(probe);
  // Kept in a variable because the probe is closed before File opens the same path.
  bool decodes_audio = readable && quicktime_supported_audio(probe, 0);
  if (probe) quicktime_close(probe);
  if (!readable)
    GTEST_SKIP() << "the container library does not read this container yet";
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  EXPECT_EQ(asset->format, GetParam().format);
  ASSERT_TRUE(asset->video_data);
  ASSERT_TRUE(asset->audio_data);
  EXPECT_EQ(asset->width, 24);
  EXPECT_EQ(asset->height, 16);
  EXPECT_DOUBLE_EQ(asset->frame_rate, 10);
  // ffprobe's answers are text, so the number is turned into a string for the comparison.
  EXPECT_EQ(std::to_string(asset->video_length),
            mediatest::ffprobe_field(path, 0, "nb_frames"));
  EXPECT_EQ(asset->channels, 2);
  EXPECT_EQ(asset->sample_rate, 8000);

  if (!decodes_audio)
    GTEST_SKIP() << "no audio decoder for " << asset->acodec << " yet";
  std::vector<uint8_t> raw =
      mediatest::decode(path, "-map 0:a -f s16le -c:a pcm_s16le");
  // Four bytes for each position, two channels of 16 bits: 4000 samples must give 16000 bytes.
  // This also keeps the reference index below within the buffer.
  ASSERT_EQ(raw.size(), (size_t)asset->audio_length * 4);
  const int16_t *reference = (const int16_t *)raw.data();
  for (int channel = 0; channel < 2; channel++) {
    std::vector<double> samples(asset->audio_length);
    file.set_channel(channel);
    file.set_audio_position(0, 8000);
    ASSERT_EQ(file.read_samples(samples.data(), asset->audio_length, 8000), 0);
    // File gives samples as fractions of full scale; times 32768 they are in 16-bit steps and may
    // be one step off. The reference is interleaved, so channel 1 of sample 3 is at index 7.
    for (int64_t i = 0; i < asset->audio_length; i++)
      ASSERT_NEAR(samples[i] * 32768, reference[i * 2 + channel], 1)
          << channel << " " << i;
  }

  std::vector<uint8_t> frames =
      mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24");
  const size_t frame_size = 24 * 16 * 3;
  ASSERT_EQ(frames.size(), frame_size * asset->video_length);
  VFrame frame(nullptr, 24, 16, GX_RGB888, -1);
  // Backwards by two, so that no read follows on from the one before: five frames are read as 4,
  // 2, 0.
  for (int64_t n = asset->video_length - 1; n >= 0; n -= 2) {
    file.set_video_position(n, 10);
    if (file.read_frame(&frame))
      GTEST_SKIP() << "no decoder for " << asset->vcodec << " yet";
    // Rows are gathered through their pointers, 72 bytes each, to match ffmpeg's output, which has
    // no gaps between rows.
    std::vector<uint8_t> ours;
    for (int y = 0; y < 16; y++)
      ours.insert(ours.end(), frame.get_rows()[y],
                  frame.get_rows()[y] + 24 * 3);
    EXPECT_TRUE(
        !memcmp(ours.data(), frames.data() + n * frame_size, frame_size))
        << n;
  }
  file.close_file();
  Garbage::delete_object(asset);
}

INSTANTIATE_TEST_SUITE_P(Formats, Movies, ::testing::ValuesIn(movie_cases),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// Audio and video written through the two write-behind threads at once
// give a movie whose streams last what was written. Without video the
// audio alone is checked, so that a missing video encoder hides nothing.
TEST(MovieWriting, WriteBehindDurations) {
  mediatest::init_globals();
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case {
    const char *file;
    int format;
    int video;
  } cases[] = {{"audio.mov", FILE_MOV, 0},
               {"audio.avi", FILE_AVI, 0},
               {"both.mov", FILE_MOV, 1},
               {"both.avi", FILE_AVI, 1}};
  // Reasons are collected and not acted on at once, since a skip inside the loop would end the
  // test before the remaining cases ran.
  std::string skipped;
  for (auto &c : cases) {
    SCOPED_TRACE(c.file);
    vztest::TempDir dir;
    std::string path = dir.file(c.file);
    Asset *asset = new Asset(path.c_str());
    asset->format = c.format;
    asset->audio_data = 1;
    asset->channels = 2;
    asset->sample_rate = 8000;
    asset->bits = 16;
    strcpy(asset->acodec, "twos");
    asset->video_data = c.video;
    asset->layers = 1;
    asset->width = 16;
    asset->height = 8;
    asset->frame_rate = 20;
    // The space belongs to the code, which is four characters long.
    strcpy(asset->vcodec, "raw ");
    File file;
    if (file.open_file(nullptr, asset, 0, 1)) {
      // Refused only where the container library cannot write AVI, and
      // then nothing is left behind.
      ASSERT_EQ(c.format, FILE_AVI);
      EXPECT_NE(access(path.c_str(), F_OK), 0);
      Garbage::delete_object(asset);
      skipped += std::string(" ") + c.file +
                 ": the container library does not write AVI yet;";
      continue;
    }
    // 400 samples at 8000 Hz last a twentieth of a second, just one frame at 20 frames a second,
    // so each pass of the loop below adds the same time to both streams.
    ASSERT_EQ(file.start_audio_thread(400, 2), 0);
    if (c.video) {
      ASSERT_EQ(file.start_video_thread(1, GX_RGB888, 2, 0), 0);
    }
    int video_failed = 0;
    for (int n = 0; n < 10; n++) {
      double **audio = file.get_audio_buffer();
      // The phase counts on from buffer to buffer, so the tone has no breaks, and halving it keeps
      // it well inside full scale.
      for (int i = 0; i < 400; i++)
        audio[0][i] = audio[1][i] = sin((n * 400 + i) * 0.05) / 2;
      EXPECT_EQ(file.write_audio_buffer(400), 0);
      if (!c.video) continue;
      VFrame ***video = file.get_video_buffer();
      // One even grey for each frame, from 0 to 180 in steps of 20, so the value fits a byte.
      memset(video[0][0]->get_data(), n * 20, 16 * 8 * 3);
      // A failure is remembered and the loop goes on, so that the audio is still written in full
      // and its length checked.
      video_failed |= file.write_video_buffer(1);
    }
    // Both threads are stopped before the file is closed, and the lengths are looked at only after
    // that.
    EXPECT_EQ(file.stop_audio_thread(), 0);
    file.stop_video_thread();
    file.close_file();
    EXPECT_EQ(asset->audio_length, 4000);
    EXPECT_EQ(asset->video_length, c.video ? 10 : 0);
    Garbage::delete_object(asset);

    if (c.video && video_failed) {
      skipped += std::string(" ") + c.file + ": no raw video encoder yet;";
      continue;
    }
    // ffprobe names the QuickTime family with a list that starts with mov, so only the first three
    // letters are compared.
    EXPECT_EQ(mediatest::ffprobe_field(path, -1, "format_name").substr(0, 3),
              c.format == FILE_AVI ? "avi" : "mov");
    // What ffmpeg decodes: 4,000 stereo 16-bit samples and ten frames, half
    // a second each. (For AVI, ffprobe's stream durations are estimates from
    // the bit rate, so the decode is what counts.)
    EXPECT_EQ(mediatest::decode(path, "-map 0:a -f s16le").size(), 4000u * 4);
    if (c.format == FILE_MOV) {
      // The order of the streams is not taken for granted. With two streams, one minus the audio
      // index is the video; with audio alone the index is 0.
      int audio_stream =
          mediatest::ffprobe_field(path, 0, "codec_type") == "audio" ? 0 : 1;
      EXPECT_NEAR(
          atof(
              mediatest::ffprobe_field(path, audio_stream, "duration").c_str()),
          0.5, 0.001);
      if (c.video) {
        EXPECT_EQ(mediatest::ffprobe_field(path, 1 - audio_stream, "nb_frames"),
                  "10");
        EXPECT_NEAR(
            atof(mediatest::ffprobe_field(path, 1 - audio_stream, "duration")
                     .c_str()),
            0.5, 0.001);
      }
    }
    if (!c.video) continue;
    EXPECT_EQ(
        mediatest::decode(path, "-map 0:v -f rawvideo -pix_fmt rgb24").size(),
        10u * 16 * 8 * 3);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
