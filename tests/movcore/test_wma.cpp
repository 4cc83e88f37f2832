// Windows Media Audio in AVI files made by ffmpeg decoded against ffmpeg's
// own decode, and the QDM2 decoder's failure paths (nothing here can make
// QDM2 audio).
#include "tests/movcore/audiotest.h"
#include "tests/movcore/packetaudio.h"

using namespace audiotest;

namespace {

struct WmaCase {
  const char *name;
  const char *codec;
  int rate;
  int channels;
};

const WmaCase wma_cases[] = {
    {"wmav2stereo", "wmav2", 44100, 2},
    {"wmav1mono", "wmav1", 22050, 1},
};

class WmaMadeByFfmpeg : public ::testing::TestWithParam<WmaCase> {};

TEST_P(WmaMadeByFfmpeg, DecodesLikeFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const WmaCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("made.avi");
  ASSERT_TRUE(packetaudio::make_tone(path, c.rate, c.channels,
                                     std::string("-c:a ") + c.codec + " -b:a 128k", "avi"));
  std::vector<int16_t> theirs = ffmpeg_decode(dir, path);
  long frames = (long)theirs.size() / c.channels;
  ASSERT_GE(frames, c.rate * 9 / 10);
  std::vector<int16_t> ours = packetaudio::decode_frames(path, frames, 3000, true);
  ASSERT_FALSE(ours.empty());
  size_t common = ours.size();
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin()));
  EXPECT_EQ(packetaudio::decode_frames(path, frames, 1000, false), ours);

  // An oversized request only says so and still decodes.
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_TRUE(file);
  std::vector<int16_t> big(1048577);
  movtest::CaptureOutput capture;
  EXPECT_EQ(quicktime_decode_audio(file, big.data(), nullptr, 1048577, 0), 0);
  EXPECT_NE(capture.finish().find("can't read more than 1048576 samples"), std::string::npos);
  for(size_t i = 0; i < common / c.channels; i += 97) ASSERT_EQ(big[i], ours[i * c.channels]) << i;
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Wma, WmaMadeByFfmpeg, ::testing::ValuesIn(wma_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A QDM2 track whose sample description lacks the decoder's set-up data:
// the decoder cannot open, says so, and tries again at the next call.
TEST(Qdm2Decode, FailsWithoutSetUpData)
{
  vztest::TempDir dir;
  std::string path = dir.file("qdm2.mov");
  Channels input = packetaudio::tone(2, 2000, 44100);
  {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    ASSERT_TRUE(file);
    quicktime_set_audio(file, 2, 44100, 16, "QDM2");
    int16_t *rows[2] = {input[0].data(), input[1].data()};
    movtest::CaptureOutput quiet;
    // The codec cannot encode.
    EXPECT_EQ(quicktime_encode_audio(file, rows, nullptr, 2000), 1);
    quiet.finish();
    quicktime_close(file);
  }
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_TRUE(file);
  ASSERT_EQ(std::string(quicktime_audio_compressor(file, 0), 4), "QDM2");
  std::vector<int16_t> out(100);
  for(int call = 0; call < 2; call++) {
    movtest::CaptureOutput capture;
    EXPECT_EQ(quicktime_decode_audio(file, out.data(), nullptr, 100, 0), 1);
    EXPECT_NE(capture.finish().find("qdm2: decode: avcodec_open failed."), std::string::npos);
  }
  quicktime_close(file);
}

}  // namespace
