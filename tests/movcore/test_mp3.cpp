// MP3 audio: movies made by ffmpeg decoded here against ffmpeg's float
// decoder, and movies written here through LAME played by ffmpeg.
#include <cmath>

#include "tests/movcore/audiotest.h"
#include "tests/movcore/packetaudio.h"

using namespace audiotest;

namespace {

struct MadeCase {
  const char *name;
  int rate;
  int channels;
  const char *format;
};

const MadeCase made_cases[] = {
    {"stereo44100", 44100, 2, "mov"},
    {"mono22050", 22050, 1, "mov"},
    // AVI names the codec by its WAV format tag.
    {"avi", 44100, 2, "avi"},
};

class Mp3MadeByFfmpeg : public ::testing::TestWithParam<MadeCase> {};

TEST_P(Mp3MadeByFfmpeg, DecodesWithinOneStepOfFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const MadeCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file(std::string("made.") + c.format);
  ASSERT_TRUE(
      packetaudio::make_tone(path, c.rate, c.channels, "-c:a libmp3lame -b:a 128k", c.format));
  std::vector<int16_t> theirs = packetaudio::decode_file(dir, path, c.channels, "-c:a mp3float");
  // The first second, whatever length the container states.
  std::vector<int16_t> ours = packetaudio::decode_frames(path, c.rate, 5000, true);
  ASSERT_FALSE(ours.empty());
  int shift = packetaudio::best_shift(theirs, ours, c.channels, 2048);
  EXPECT_LE(packetaudio::max_difference(theirs, ours, c.channels, shift), 1);
  EXPECT_EQ(packetaudio::decode_frames(path, c.rate, 1700, false), ours);
}

INSTANTIATE_TEST_SUITE_P(Mp3, Mp3MadeByFfmpeg, ::testing::ValuesIn(made_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct WrittenCase {
  const char *name;
  int rate;
  int channels;
  int samples;
  int frame_samples;
};

const WrittenCase written_cases[] = {
    {"stereo44100", 44100, 2, 44100, 1152},
    {"mono22050", 22050, 1, 22050, 576},
    // Shorter than a frame: the flush still gives it out.
    {"short", 48000, 2, 500, 1152},
};

class Mp3WrittenHere : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(Mp3WrittenHere, PlaysInFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  const WrittenCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("written.mov");
  Channels input = packetaudio::tone(c.channels, c.samples, c.rate);
  ASSERT_TRUE(write_movie(path, ".mp3", c.rate, 16, input, 3000));

  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "codec_name"), "mp3");
  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "sample_rate"), std::to_string(c.rate));
  EXPECT_EQ(movtest::ffprobe_stream_field(path, 0, "channels"), std::to_string(c.channels));
  std::vector<int16_t> theirs = packetaudio::decode_file(dir, path, c.channels, "-c:a mp3float");
  // Every input sample is there, behind the encoder's delay and the
  // padding of the last frame.
  ASSERT_GE(theirs.size(), input[0].size() * c.channels);
  EXPECT_LE(theirs.size(), (input[0].size() + 4 * c.frame_samples) * c.channels);
  EXPECT_GE(packetaudio::best_snr(interleave(input), theirs, c.channels, 4096), 20.0);

  // Each packet is one frame and lasts its sample count.
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_TRUE(file);
  quicktime_stts_t *stts = &file->atracks[0].track->mdia.minf.stbl.stts;
  ASSERT_GE(stts->total_entries, 1);
  for(int i = 0; i < stts->total_entries; i++) EXPECT_EQ(stts->table[i].duration, c.frame_samples);
  quicktime_close(file);

  std::vector<int16_t> ours = decode_movie(path, 2000, true);
  int shift = packetaudio::best_shift(theirs, ours, c.channels, 2048);
  EXPECT_EQ(shift, 0);
  // Our 16-bit values are the decoded floats times 32767, truncated;
  // ffmpeg rounds them times 32768: above half scale the two may part by
  // two steps.
  EXPECT_LE(packetaudio::max_difference(theirs, ours, c.channels, shift), 2);
}

INSTANTIATE_TEST_SUITE_P(Mp3, Mp3WrittenHere, ::testing::ValuesIn(written_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Mp3WrittenHere, BitrateParameterReachesTheEncoder)
{
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::TempDir dir;
  std::string path = dir.file("rate.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  ASSERT_TRUE(file);
  quicktime_set_audio(file, 2, 44100, 16, ".mp3");
  int rate = 128000;
  quicktime_set_parameter(file, "MP3_BITRATE", &rate);
  Channels input = packetaudio::tone(2, 44100, 44100);
  int16_t *rows[2] = {input[0].data(), input[1].data()};
  ASSERT_EQ(quicktime_encode_audio(file, rows, nullptr, 44100), 0);
  ASSERT_EQ(quicktime_close(file), 0);
  // Constant bit rate: every 1152-sample frame at 44.1 kHz holds 417 or
  // 418 bytes at 128 kbit/s.
  for(const movtest::Packet &packet : movtest::ffprobe_packets(path, 0)) {
    EXPECT_GE(packet.size, 417);
    EXPECT_LE(packet.size, 418);
  }
}

// A span read first, straight after opening, lies where the same span of
// a whole-track decode lies: the seek finds the frame by its time.
TEST(Mp3Decode, SeekFindsTheFrameByTime)
{
  vztest::TempDir dir;
  std::string path = dir.file("seek.mov");
  Channels input = packetaudio::tone(1, 44100, 44100);
  ASSERT_TRUE(write_movie(path, ".mp3", 44100, 16, input, 44100));
  std::vector<int16_t> whole = decode_movie(path, 44100);
  ASSERT_GE(whole.size(), 44100u);

  const long at = 30000, count = 8000;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_TRUE(file);
  std::vector<int16_t> span(count);
  quicktime_set_audio_position(file, at, 0);
  ASSERT_EQ(quicktime_decode_audio(file, span.data(), nullptr, count, 0), 0);
  quicktime_close(file);
  std::vector<int16_t> expected(whole.begin() + at, whole.begin() + at + count);
  // The frames just after the seek miss their bit reservoir; past them the
  // two decodes agree.
  EXPECT_EQ(packetaudio::best_shift(expected, span, 1, 1200), 0);
  EXPECT_GE(packetaudio::best_snr(expected, span, 1, 0), 60.0);
}

}  // namespace
