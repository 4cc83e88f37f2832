// PCM audio (twos, raw, ulaw): our files decoded by ffmpeg, ffmpeg's files
// decoded here, and the stored form of the values at the edges of each
// conversion.
#include <cmath>
#include <functional>

#include "tests/movcore/audiotest.h"

using namespace audiotest;
using movtest::Bytes;

namespace {

// ----- written here, decoded by ffmpeg -----

struct WrittenCase {
  const char *name;
  const char *codec;
  int bits;
  // What a stored sample decodes back to in 16 bits.
  std::function<int16_t(int16_t)> kept;
};

const WrittenCase written_cases[] = {
    {"twos16", "twos", 16, [](int16_t v) { return v; }},
    {"twos24", "twos", 24, [](int16_t v) { return v; }},
    {"twos8", "twos", 8, [](int16_t v) { return (int16_t)(v & ~0xff); }},
    {"raw8", "raw ", 8, [](int16_t v) { return (int16_t)(v & ~0xff); }},
};

class WrittenHere : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenHere, FfmpegDecodesTheSamplesWritten)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const WrittenCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("written.mov");
  Channels input = test_signal(2, 3000);
  // Calls of unequal size make chunks of unequal size.
  ASSERT_TRUE(write_movie(path, c.codec, 8000, c.bits, input, 700));

  std::vector<int16_t> expected = interleave(input);
  for(int16_t &v : expected) v = c.kept(v);
  EXPECT_EQ(ffmpeg_decode(dir, path), expected);
  // Read back here in spans that cross the chunks.
  EXPECT_EQ(decode_movie(path, 333), expected);
}

INSTANTIATE_TEST_SUITE_P(Pcm, WrittenHere, ::testing::ValuesIn(written_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UlawWrittenHere, FfmpegDecodesTheCodesWritten)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("ulaw.mov");
  Channels input = test_signal(2, 2000, 3);
  ASSERT_TRUE(write_movie(path, "ulaw", 8000, 16, input, 512));
  std::vector<int16_t> ours = decode_movie(path, 300);
  ASSERT_EQ(ours.size(), 4000u);
  EXPECT_EQ(ffmpeg_decode(dir, path), ours);
  // mu-law keeps about 13 bits near zero and 8 at full scale.
  std::vector<int16_t> flat = interleave(input);
  for(size_t i = 0; i < flat.size(); i++)
    EXPECT_LE(std::abs(flat[i] - ours[i]), 4 + std::abs(flat[i]) / 16) << i;
}

// ----- made by ffmpeg, decoded here -----

struct FfmpegCase {
  const char *codec;
  int channels;
};

class FfmpegPcm : public ::testing::TestWithParam<FfmpegCase> {};

TEST_P(FfmpegPcm, DecodesLikeFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("made.mov");
  ASSERT_TRUE(movtest::ffmpeg("-f lavfi -i anoisesrc=r=11025:a=0.5:s=7 -t 0.4 -ac " +
                                  std::to_string(GetParam().channels) + " -c:a " +
                                  GetParam().codec + " -f mov",
                              path));
  std::vector<int16_t> theirs = ffmpeg_decode(dir, path);
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(decode_movie(path, 1000), theirs);
}

INSTANTIATE_TEST_SUITE_P(Pcm, FfmpegPcm,
                         ::testing::Values(FfmpegCase{"pcm_s16be", 1}, FfmpegCase{"pcm_s16be", 2},
                                           FfmpegCase{"pcm_u8", 2}, FfmpegCase{"pcm_mulaw", 1},
                                           FfmpegCase{"pcm_mulaw", 2}),
                         [](const auto &info) {
                           return std::string(info.param.codec) + "_" +
                                  std::to_string(info.param.channels);
                         });

// ----- stored forms -----

// A one-channel movie of CODEC holding the given values, written through the
// float or the 16-bit input, and its stored bytes.
Bytes stored(const vztest::TempDir &dir, const char *codec, int bits, const std::vector<float> &f,
             const std::vector<int16_t> &i = {})
{
  std::string path = dir.file("stored.mov");
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 1, 8000, bits, codec);
  std::vector<float> fbuf(f);
  std::vector<int16_t> ibuf(i);
  float *frow = fbuf.data();
  int16_t *irow = ibuf.data();
  int result = f.empty() ? quicktime_encode_audio(file, &irow, nullptr, (long)ibuf.size())
                         : quicktime_encode_audio(file, nullptr, &frow, (long)fbuf.size());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(quicktime_close(file), 0);
  return media_bytes(path);
}

TEST(PcmStored, FloatInputIsRoundedAndBounded)
{
  vztest::TempDir dir;
  const float nan = std::nanf("");
  // 1.0, -1.0, out of range both ways, a half that rounds away from zero,
  // and not a number.
  std::vector<float> in = {1.0f, -1.0f, 1.5f, -7.0f, 0.5f, nan};
  EXPECT_EQ(stored(dir, "twos", 16, in),
            (Bytes{0x7f, 0xff, 0x80, 0x01, 0x7f, 0xff, 0x80, 0x01, 0x40, 0x00, 0x00, 0x00}));
  EXPECT_EQ(stored(dir, "twos", 8, in), (Bytes{0x7f, 0x81, 0x7f, 0x81, 0x40, 0x00}));
  EXPECT_EQ(stored(dir, "twos", 24, {1.0f, -1.0f, 3.0f}),
            (Bytes{0x7f, 0xff, 0xff, 0x80, 0x00, 0x01, 0x7f, 0xff, 0xff}));
  EXPECT_EQ(stored(dir, "raw ", 8, in), (Bytes{0xff, 0x01, 0xff, 0x01, 0xc0, 0x80}));
  EXPECT_EQ(stored(dir, "raw ", 16, {0.0f, 1.0f, -1.0f}),
            (Bytes{0x80, 0x00, 0xff, 0xff, 0x00, 0x01}));
  // mu-law indexes its table with x * 32768: bounded at both ends.
  EXPECT_EQ(stored(dir, "ulaw", 16, {0.0f, 1.0f, 5.0f, -1.0f, -5.0f, nan}),
            (Bytes{0xff, 0x80, 0x80, 0x00, 0x00, 0xff}));
}

TEST(PcmStored, Int16Input)
{
  vztest::TempDir dir;
  std::vector<int16_t> in = {0, 32767, -32768, 0x1234, -1};
  EXPECT_EQ(stored(dir, "twos", 16, {}, in),
            (Bytes{0, 0, 0x7f, 0xff, 0x80, 0x00, 0x12, 0x34, 0xff, 0xff}));
  EXPECT_EQ(stored(dir, "twos", 8, {}, in), (Bytes{0x00, 0x7f, 0x80, 0x12, 0xff}));
  EXPECT_EQ(stored(dir, "raw ", 16, {}, in),
            (Bytes{0x80, 0, 0xff, 0xff, 0x00, 0x00, 0x92, 0x34, 0x7f, 0xff}));
  EXPECT_EQ(stored(dir, "raw ", 24, {}, {0, -32768}), (Bytes{0x80, 0, 0, 0x00, 0x00, 0}));
  EXPECT_EQ(stored(dir, "ulaw", 16, {}, {0, 32767, -32768}), (Bytes{0xff, 0x80, 0x00}));
}

// The 16-bit and float values that stored samples decode to, read through
// the decoder of each codec.
struct DecodeCase {
  const char *name;
  const char *codec;
  int bits;
  std::vector<int16_t> written;  // 16-bit input that stores the samples
  std::vector<int16_t> as_int;
  std::vector<float> as_float;
  bool avi;  // read as an AVI movie
};

const DecodeCase decode_cases[] = {
    {"twos16",
     "twos",
     16,
     {-32768, 32767, 0},
     {-32768, 32767, 0},
     {-32768 / 32767.0f, 1.0f, 0.0f},
     false},
    {"twos8",
     "twos",
     8,
     {-32768, 32512, 0},
     {-32768, 32512, 0},
     {-128 / 127.0f, 1.0f, 0.0f},
     false},
    {"raw16",
     "raw ",
     16,
     {0, -32768, 32767},
     {0, -32768, 32767},
     {0.0f, -32768 / 32767.0f, 1.0f},
     false},
    {"raw8", "raw ", 8, {0, -32768, 32512}, {0, -32768, 32512}, {0.0f, -128 / 127.0f, 1.0f}, false},
    // Stored bytes 0x80, 0x00, 0xff read as AVI offset-binary bytes.
    {"twos8avi",
     "twos",
     8,
     {-32768, 0, -256},
     {1, -32767, 32513},
     {1 / 127.0f, -1.0f, 128 / 127.0f},
     true},
    // Stored 0x34 0x12 is little-endian 0x1234 in an AVI movie.
    {"twos16avi", "twos", 16, {0x3412}, {0x1234}, {0x1234 / 32767.0f}, true},
    {"ulaw",
     "ulaw",
     16,
     {0, 32767, -32768},
     {0, 32124, -32124},
     {0.0f, 32124 / 32768.0f, -32124 / 32768.0f},
     false},
};

class PcmDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PcmDecode, StoredSamplesDecode)
{
  const DecodeCase &c = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("decode.mov");
  ASSERT_TRUE(write_movie(path, c.codec, 8000, c.bits, {c.written}, 64));
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  if(c.avi) {
    // The same bytes as an AVI movie's: its chunk offsets count from the
    // media atom's start + 8.
    file->use_avi = 1;
    file->mdat.atom.start = -8;
  }
  long n = (long)c.written.size();
  std::vector<int16_t> as_int(n);
  std::vector<float> as_float(n);
  ASSERT_EQ(quicktime_decode_audio(file, as_int.data(), nullptr, n, 0), 0);
  EXPECT_EQ(quicktime_audio_position(file, 0), n);
  quicktime_set_audio_position(file, 0, 0);
  ASSERT_EQ(quicktime_decode_audio(file, nullptr, as_float.data(), n, 0), 0);
  EXPECT_EQ(as_int, c.as_int);
  for(long i = 0; i < n; i++) EXPECT_FLOAT_EQ(as_float[i], c.as_float[i]) << i;
  quicktime_close(file);
}

INSTANTIATE_TEST_SUITE_P(Pcm, PcmDecode, ::testing::ValuesIn(decode_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Given both outputs, mu-law fills the float one and the linear codecs the
// 16-bit one; channel 1 of a stereo span is the second sample of each frame.
TEST(PcmDecode, OutputChoiceAndChannels)
{
  vztest::TempDir dir;
  for(const char *codec : {"twos", "raw ", "ulaw"}) {
    std::string path = dir.file("both.mov");
    ASSERT_TRUE(write_movie(path, codec, 8000, 16, {{0, 0, 0}, {32767, 32767, 32767}}, 3));
    quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> as_int(3, 7);
    std::vector<float> as_float(3, 7.0f);
    ASSERT_EQ(quicktime_decode_audio(file, as_int.data(), as_float.data(), 3, 1), 0);
    bool ulaw = std::string(codec) == "ulaw";
    EXPECT_EQ(as_int[2], ulaw ? 7 : 32767) << codec;
    EXPECT_NEAR(as_float[2], ulaw ? 32124 / 32768.0 : 7.0, 1e-6) << codec;
    quicktime_close(file);
  }
}

// Every mu-law code decodes as ffmpeg decodes it (ffmpeg's encoder rounds
// to the nearest level, ours truncates as G.711 does, so only decoding is
// compared).
TEST(UlawTables, EveryCodeDecodesLikeFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("codes.mov");
  // Our encoder cannot make every code; the movie is written with them
  // directly.
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 1, 8000, 16, "ulaw");
  char codes[256];
  for(int k = 0; k < 256; k++) codes[k] = (char)k;
  quicktime_atom_t chunk;
  quicktime_write_chunk_header(file, file->atracks[0].track, &chunk);
  ASSERT_TRUE(quicktime_write_data(file, codes, 256));
  quicktime_write_chunk_footer(file, file->atracks[0].track, 1, &chunk, 256);
  ASSERT_EQ(quicktime_close(file), 0);
  std::vector<int16_t> ours = decode_movie(path, 256);
  ASSERT_EQ(ours.size(), 256u);
  EXPECT_EQ(ffmpeg_decode(dir, path), ours);
  EXPECT_EQ(ours[0xff], 0);
  EXPECT_EQ(ours[0x7f], 0);
  EXPECT_EQ(ours[0x80], 32124);
  EXPECT_EQ(ours[0x00], -32124);
}

// One encode call is one chunk of its samples, whatever the codec.
TEST(PcmChunks, OneChunkPerCall)
{
  vztest::TempDir dir;
  for(const char *codec : {"twos", "raw ", "ulaw"}) {
    std::string path = dir.file("chunks.mov");
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_set_audio(file, 2, 8000, 16, codec);
    Channels input = test_signal(2, 250);
    int16_t *rows[2] = {input[0].data(), input[1].data()};
    for(long n : {100L, 150L}) {
      ASSERT_EQ(quicktime_encode_audio(file, rows, nullptr, n), 0);
      rows[0] += n;
      rows[1] += n;
    }
    EXPECT_EQ(file->atracks[0].current_chunk, 3) << codec;
    EXPECT_EQ(file->atracks[0].current_position, 250) << codec;
    quicktime_stbl_t *stbl = &file->atracks[0].track->mdia.minf.stbl;
    ASSERT_EQ(stbl->stco.total_entries, 2) << codec;
    EXPECT_EQ(quicktime_chunk_samples(file->atracks[0].track, 1), 100) << codec;
    EXPECT_EQ(quicktime_chunk_samples(file->atracks[0].track, 2), 150) << codec;
    int frame = std::string(codec) == "ulaw" ? 2 : 4;
    EXPECT_EQ(stbl->stco.table[1].offset - stbl->stco.table[0].offset, 100 * frame) << codec;
    quicktime_close(file);
  }
}

}  // namespace
