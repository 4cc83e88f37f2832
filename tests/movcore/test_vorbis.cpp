// Ogg Vorbis audio: the Ogg stream written into a movie checked by
// ogginfo and decoded by oggdec against our decode, and the decoder's
// failure paths on broken streams.
#include <chrono>
#include <cmath>

#include "tests/movcore/audiotest.h"
#include "tests/movcore/packetaudio.h"

using namespace audiotest;

namespace {

// Writes INPUT as Vorbis, setting "vorbis_vbr" when VBR is given.
bool write_vorbis(const std::string &path, int rate, const Channels &input, int block, int vbr)
{
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  if(!file) return false;
  int channels = (int)input.size(), samples = (int)input[0].size();
  quicktime_set_audio(file, channels, rate, 16, "OggS");
  quicktime_set_parameter(file, "VORBIS_VBR", &vbr);
  bool ok = true;
  for(int at = 0; ok && at < samples; at += block) {
    int n = std::min(block, samples - at);
    std::vector<int16_t *> rows;
    for(int c = 0; c < channels; c++) rows.push_back(const_cast<int16_t *>(&input[c][at]));
    ok = quicktime_encode_audio(file, rows.data(), nullptr, n) == 0;
  }
  return quicktime_close(file) == 0 && ok;
}

// Our float decode, rounded to 16 bits the way oggdec rounds.
std::vector<int16_t> decode_rounded(const std::string &path, long frames, int channels)
{
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  std::vector<int16_t> out((size_t)frames * channels);
  std::vector<float> piece(frames);
  for(int c = 0; c < channels; c++) {
    quicktime_set_audio_position(file, 0, 0);
    if(quicktime_decode_audio(file, nullptr, piece.data(), frames, c)) return {};
    for(long i = 0; i < frames; i++)
      out[i * channels + c] =
          (int16_t)std::max(-32768L, std::min(32767L, lrintf(piece[i] * 32768)));
  }
  quicktime_close(file);
  return out;
}

struct WrittenCase {
  const char *name;
  int rate;
  int channels;
  int block;
  int vbr;
};

const WrittenCase written_cases[] = {
    {"stereo44100", 44100, 2, 3000, 0},
    {"mono48000vbr", 48000, 1, 700, 1},
};

class VorbisWrittenHere : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(VorbisWrittenHere, OggToolsAcceptTheStream)
{
  VZ_REQUIRE_PROGRAM("ogginfo");
  VZ_REQUIRE_PROGRAM("oggdec");
  const WrittenCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("written.mov"), ogg = dir.file("stream.ogg"),
              wav = dir.file("oggdec.wav");
  Channels input = packetaudio::tone(c.channels, c.rate, c.rate);
  ASSERT_TRUE(write_vorbis(path, c.rate, input, c.block, c.vbr));

  // The track's chunks, end to end, are the whole Ogg stream.
  movtest::Bytes stream = media_bytes(path);
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "OggS");
  ASSERT_TRUE(vztest::write_file(ogg, stream.data(), stream.size()));
  std::string report;
  EXPECT_EQ(vztest::run_command("ogginfo " + vztest::shell_quote(ogg) + " 2>&1", &report), 0)
      << report;
  EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
  ASSERT_EQ(vztest::run_command("oggdec -Q -o " + vztest::shell_quote(wav) + " " +
                                vztest::shell_quote(ogg) + " 2>&1"),
            0);
  std::vector<int16_t> theirs = packetaudio::decode_file(dir, wav, c.channels);
  long frames = (long)theirs.size() / c.channels;
  ASSERT_GE(frames, c.rate);

  long length = 0;
  {
    quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
    ASSERT_TRUE(file);
    length = quicktime_audio_length(file, 0);
    quicktime_close(file);
  }
  // With VBR each chunk counts the granules its pages end at, so the
  // track's length is the stream's; otherwise it is an estimate from the
  // bytes.
  if(c.vbr)
    EXPECT_NEAR(length, frames, 0);
  else
    EXPECT_NEAR(length, frames, frames / 2);

  std::vector<int16_t> ours = decode_rounded(path, frames, c.channels);
  ASSERT_EQ(ours.size(), theirs.size());
  EXPECT_EQ(packetaudio::max_difference(theirs, ours, c.channels, 0), 0);
  EXPECT_GE(packetaudio::best_snr(interleave(input), ours, c.channels, 0), 20.0);
  // A player's order (every channel of a span in turn) gives what channel
  // by channel does.
  EXPECT_EQ(decode_movie(path, 2500, true), decode_movie(path, 2500, false));
}

INSTANTIATE_TEST_SUITE_P(Vorbis, VorbisWrittenHere, ::testing::ValuesIn(written_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VorbisEncode, RefusesRatesBelow32000)
{
  vztest::TempDir dir;
  std::string path = dir.file("slow.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  ASSERT_TRUE(file);
  quicktime_set_audio(file, 1, 22050, 16, "OggS");
  Channels input = packetaudio::tone(1, 1000, 22050);
  int16_t *rows[1] = {input[0].data()};
  movtest::CaptureOutput capture;
  EXPECT_EQ(quicktime_encode_audio(file, rows, nullptr, 1000), 1);
  EXPECT_EQ(quicktime_encode_audio(file, rows, nullptr, 1000), 1);
  std::string said = capture.finish();
  EXPECT_NE(said.find("encode: sample rate 22050 not supported."), std::string::npos) << said;
  quicktime_close(file);
}

// Broken header pages: the decoder fails, fails again at once on the next
// call instead of decoding with half a set-up, and never loops looking for
// headers the track does not hold.
struct BrokenCase {
  const char *name;
  // Which page's capture pattern to break.
  int page;
  const char *message;
};

const BrokenCase broken_cases[] = {
    {"identification", 0, "Must not be Vorbis data"},
    {"comment", 1, "corrupt secondary header"},
};

class VorbisBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(VorbisBroken, SetUpFailsAndStaysFailed)
{
  const BrokenCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("broken.mov");
  Channels input = packetaudio::tone(1, 44100, 44100);
  ASSERT_TRUE(write_vorbis(path, 44100, input, 44100, 0));

  movtest::Bytes data;
  vztest::read_file(path, data);
  movtest::Atom mdat = movtest::find_atom(data, "mdat");
  ASSERT_TRUE(mdat.found);
  size_t at = mdat.body;
  for(int page = 0; page < c.page; page++) {
    int segments = data[at + 26];
    size_t length = 27 + segments;
    for(int i = 0; i < segments; i++) length += data[at + 27 + i];
    at += length;
  }
  ASSERT_EQ(std::string(data.begin() + at, data.begin() + at + 4), "OggS");
  data[at] = 'X';
  ASSERT_TRUE(vztest::write_file(path, data.data(), data.size()));

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_TRUE(file);
  std::vector<int16_t> out(1000, 7);
  auto started = std::chrono::steady_clock::now();
  movtest::CaptureOutput capture;
  EXPECT_EQ(quicktime_decode_audio(file, out.data(), nullptr, 1000, 0), 1);
  std::string said = capture.finish();
  EXPECT_NE(said.find(c.message), std::string::npos) << said;
  quicktime_set_audio_position(file, 0, 0);
  EXPECT_EQ(quicktime_decode_audio(file, out.data(), nullptr, 1000, 0), 1);
  EXPECT_EQ(out, std::vector<int16_t>(1000, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Vorbis, VorbisBroken, ::testing::ValuesIn(broken_cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
