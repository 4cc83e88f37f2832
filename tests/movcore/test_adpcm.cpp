// IMA ADPCM audio (ima4, wmx2): our ima4 files decoded by ffmpeg, ffmpeg's
// decoded here, the block layouts, how the ima4 encoder holds input back,
// and the bounds of the coder.
#include <cmath>

#include "movcore/adpcm.h"
#include "tests/movcore/audiotest.h"

using namespace audiotest;
using movtest::Bytes;

namespace {

double snr_db(const std::vector<int16_t> &reference, const std::vector<int16_t> &decoded)
{
  double signal = 0, noise = 0;
  for(size_t i = 0; i < reference.size(); i++) {
    signal += (double)reference[i] * reference[i];
    double e = (double)reference[i] - decoded[i];
    noise += e * e;
  }
  return 10 * log10(signal / (noise + 1));
}

// The sample counts of a track's chunks, read from a written movie.
std::vector<int> chunk_samples(const std::string &path)
{
  std::vector<int> counts;
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  if(!file) return counts;
  quicktime_trak_t *trak = file->atracks[0].track;
  for(int chunk = 1; chunk <= trak->mdia.minf.stbl.stco.total_entries; chunk++)
    counts.push_back(quicktime_chunk_samples(trak, chunk));
  quicktime_close(file);
  return counts;
}

class Ima4Written : public ::testing::TestWithParam<int> {};

// Our ima4 decodes in ffmpeg to exactly what it decodes to here, and both
// follow the input.
TEST_P(Ima4Written, FfmpegDecodesWhatWeDecode)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("ima4.mov");
  int channels = GetParam();
  Channels input = test_signal(channels, 3000, 5);
  ASSERT_TRUE(write_movie(path, "ima4", 8000, 16, input, 1000));
  std::vector<int16_t> ours = decode_movie(path, 777);
  // 3000 frames make 46 blocks and 56 frames of silence after them.
  ASSERT_EQ(ours.size(), 3008u * channels);
  std::vector<int16_t> theirs = ffmpeg_decode(dir, path);
  ASSERT_EQ(theirs.size(), ours.size());
  for(size_t i = 0; i < ours.size(); i++) ASSERT_EQ(theirs[i], ours[i]) << i;
  EXPECT_EQ(decode_movie(path, 450, true), ours);
  std::vector<int16_t> flat = interleave(input);
  EXPECT_GT(snr_db(flat, std::vector<int16_t>(ours.begin(), ours.begin() + flat.size())), 25);
}

INSTANTIATE_TEST_SUITE_P(Adpcm, Ima4Written, ::testing::Values(1, 2));

class Ima4Ffmpeg : public ::testing::TestWithParam<int> {};

// ffmpeg counts ima4 samples in blocks of 64 frames; its files decode here
// as ffmpeg decodes them.
TEST_P(Ima4Ffmpeg, DecodesLikeFfmpeg)
{
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string path = dir.file("made.mov");
  ASSERT_TRUE(movtest::ffmpeg("-f lavfi -i sine=f=300:r=11025 -af volume=0.8 -t 0.5 -ac " +
                                  std::to_string(GetParam()) + " -c:a adpcm_ima_qt -f mov",
                              path));
  std::vector<int16_t> theirs = ffmpeg_decode(dir, path);
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(decode_movie(path, 1000), theirs);
  EXPECT_EQ(decode_movie(path, 37), theirs);
  // A player's order: both channels of a span, then the next span, so that
  // chunks are decoded again after the other channel's.
  EXPECT_EQ(decode_movie(path, 1000, true), theirs);
}

INSTANTIATE_TEST_SUITE_P(Adpcm, Ima4Ffmpeg, ::testing::Values(1, 2));

// wmx2 is ours alone: it round-trips within the coder's error, in chunks of
// any length.
TEST(Wmx2, RoundTripWithinCoderError)
{
  vztest::TempDir dir;
  std::string path = dir.file("wmx2.mov");
  Channels input = test_signal(2, 2001, 9);
  ASSERT_TRUE(write_movie(path, "wmx2", 8000, 16, input, 333));
  std::vector<int16_t> ours = decode_movie(path, 250);
  ASSERT_EQ(ours.size(), 4002u);
  EXPECT_GT(snr_db(interleave(input), ours), 25);
}

TEST(Wmx2, BlockLayout)
{
  vztest::TempDir dir;
  std::string path = dir.file("wmx2.mov");
  Channels input = {{1000, 2000, 3000, 4000, 5000, -5, -5},
                    {-1000, -2000, -3000, -4000, -5000, 7, 7}};
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 2, 8000, 16, "wmx2");
  int16_t *rows[2] = {input[0].data(), input[1].data()};
  ASSERT_EQ(quicktime_encode_audio(file, rows, nullptr, 5), 0);
  quicktime_adpcm_codec_t *codec = (quicktime_adpcm_codec_t *)file->atracks[0].codec->priv;
  int predictor1 = codec->last_samples[1], index1 = codec->last_indexes[1];
  rows[0] += 5;
  rows[1] += 5;
  ASSERT_EQ(quicktime_encode_audio(file, rows, nullptr, 2), 0);
  ASSERT_EQ(quicktime_close(file), 0);

  // 5 stereo samples: two blocks of 3 header bytes and 3 code bytes; then
  // 2 samples: two blocks of 3 + 1.
  Bytes media = media_bytes(path);
  ASSERT_EQ(media.size(), 12u + 8u);
  EXPECT_EQ((Bytes(media.begin(), media.begin() + 3)), (Bytes{0, 0, 0}));
  EXPECT_EQ((Bytes(media.begin() + 6, media.begin() + 9)), (Bytes{0, 0, 0}));
  EXPECT_EQ(media[5] >> 4, 0) << "the high nibble after an odd count is 0";
  // The second chunk's block of channel 1 opens with the coder state the
  // first chunk left.
  EXPECT_EQ((int16_t)(media[16] << 8 | media[17]), predictor1);
  EXPECT_EQ(media[18], index1);
  EXPECT_EQ(chunk_samples(path), (std::vector<int>{5, 2}));

  // Decoding the second chunk starts from that state, so it tracks the
  // input at once.
  std::vector<int16_t> ours = decode_movie(path, 7);
  ASSERT_EQ(ours.size(), 14u);
  EXPECT_NEAR(ours[2 * 5 + 1], 7, 700);
}

// ima4 writes whole blocks only and keeps the rest for the next call or the
// close.
TEST(Ima4Encoder, HoldsBackPartialBlocks)
{
  vztest::TempDir dir;
  std::string path = dir.file("held.mov");
  Channels input = test_signal(1, 200);
  quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
  quicktime_set_audio(file, 1, 8000, 16, "ima4");
  quicktime_adpcm_codec_t *codec = (quicktime_adpcm_codec_t *)file->atracks[0].codec->priv;
  int16_t *row = input[0].data();
  quicktime_stco_t *stco = &file->atracks[0].track->mdia.minf.stbl.stco;

  ASSERT_EQ(quicktime_encode_audio(file, &row, nullptr, 40), 0);
  EXPECT_EQ(stco->total_entries, 0) << "fewer than 64 frames write nothing";
  EXPECT_EQ(codec->work_overflow, 40);
  row += 40;
  ASSERT_EQ(quicktime_encode_audio(file, &row, nullptr, 60), 0);
  EXPECT_EQ(stco->total_entries, 1);
  EXPECT_EQ(codec->work_overflow, 36);
  row += 60;
  ASSERT_EQ(quicktime_encode_audio(file, &row, nullptr, 100), 0);
  EXPECT_EQ(codec->work_overflow, 8);
  ASSERT_EQ(quicktime_close(file), 0);
  EXPECT_EQ(chunk_samples(path), (std::vector<int>{64, 128, 64}));
  EXPECT_EQ(media_bytes(path).size(), 4u * 34);

  // The frames held back at close come out in the last block.
  std::vector<int16_t> ours = decode_movie(path, 256);
  ASSERT_EQ(ours.size(), 256u);
  EXPECT_GT(snr_db(input[0], std::vector<int16_t>(ours.begin(), ours.begin() + 200)), 25);
}

TEST(Ima4Block, HeaderPredictorAndIndex)
{
  quicktime_audio_map_t map = {};
  unsigned char block[34] = {0xff, 0xff};
  int16_t out[64];
  ima4_decode_block(&map, out, block);
  // Predictor -128 (bits 15-7 all set), step index 127 limited to 88: the
  // first code 0 adds step / 8 = 32767 >> 3.
  EXPECT_EQ(out[0], -128 + (32767 >> 3));

  unsigned char plain[34] = {0x12, 0x80 | 5};
  plain[2] = 0x08 | 0x70;  // sample 0 code 8, sample 1 code 7
  ima4_decode_block(&map, out, plain);
  // Predictor 0x1280, step index 5 (step 12): code 8 subtracts 12 >> 3.
  EXPECT_EQ(out[0], 0x1280 - 1);
  // Index 5 - 1 = 4 (step 11); code 7 adds 11/8 + 11 + 11/2 + 11/4.
  EXPECT_EQ(out[1], 0x1280 - 1 + 1 + 11 + 5 + 2);
}

// A constant full-scale input drives the predictor to the rails, never past
// what the 16-bit state and the block header hold.
TEST(Ima4Encoder, PredictorStaysInRange)
{
  for(int value : {32767, -32768}) {
    int predictor = 0, index = 0, nibble;
    for(int i = 0; i < 2000; i++) {
      ima4_encode_sample(&predictor, &index, &nibble, value);
      ASSERT_LE(predictor, 32767);
      ASSERT_GE(predictor, -32767);
      ASSERT_GE(index, 0);
      ASSERT_LE(index, 88);
    }
    EXPECT_EQ(predictor, value > 0 ? 32767 : -32767);
  }
}

// Float input beyond full scale codes as full scale.
TEST(AdpcmEncoders, FloatInputIsBounded)
{
  vztest::TempDir dir;
  for(const char *codec : {"ima4", "wmx2"}) {
    std::vector<float> loud(128), bounded(128);
    for(int i = 0; i < 128; i++) {
      loud[i] = i % 2 ? 40.0f : -1e30f;
      bounded[i] = i % 2 ? 32767 / 32767.0f : -32768 / 32767.0f;
    }
    Bytes stored[2];
    for(int pass = 0; pass < 2; pass++) {
      std::string path = dir.file("float.mov");
      quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
      quicktime_set_audio(file, 1, 8000, 16, codec);
      float *row = pass ? bounded.data() : loud.data();
      ASSERT_EQ(quicktime_encode_audio(file, nullptr, &row, 128), 0);
      ASSERT_EQ(quicktime_close(file), 0);
      stored[pass] = media_bytes(path);
    }
    EXPECT_FALSE(stored[0].empty());
    EXPECT_EQ(stored[0], stored[1]) << codec;
  }
}

// Decoding by chunks: a span across a chunk boundary, one channel after the
// other, and a chunk that is not whole blocks.
TEST(Ima4Decoder, ChunksAndChannels)
{
  vztest::TempDir dir;
  std::string path = dir.file("chunks.mov");
  Channels input = test_signal(2, 192, 4);
  ASSERT_TRUE(write_movie(path, "ima4", 8000, 16, input, 128));  // chunks of 128 and 64
  std::vector<int16_t> whole = decode_movie(path, 192);
  ASSERT_EQ(whole.size(), 384u);

  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  quicktime_adpcm_codec_t *codec = (quicktime_adpcm_codec_t *)file->atracks[0].codec->priv;
  std::vector<int16_t> span(60);
  quicktime_set_audio_position(file, 100, 0);
  ASSERT_EQ(quicktime_decode_audio(file, span.data(), nullptr, 60, 1), 0);
  for(int i = 0; i < 60; i++) EXPECT_EQ(span[i], whole[(100 + i) * 2 + 1]) << i;
  EXPECT_EQ(quicktime_audio_position(file, 0), 160);
  EXPECT_EQ(codec->chunk, 2);
  EXPECT_EQ(codec->buffer_channel, 1);

  // Channel 0 of the first chunk replaces what the buffer holds.
  quicktime_set_audio_position(file, 10, 0);
  ASSERT_EQ(quicktime_decode_audio(file, span.data(), nullptr, 20, 0), 0);
  EXPECT_EQ(span[0], whole[20]);
  EXPECT_EQ(codec->chunk, 1);
  EXPECT_EQ(codec->buffer_channel, 0);

  // A table that claims 100 samples for the first chunk's 64: the decoder
  // fills the 36 it has no block for with silence.
  file->atracks[0].track->mdia.minf.stbl.stsc.table[0].samples = 100;
  codec->chunk = 0;
  file->atracks[0].track->mdia.minf.stbl.stsc.changes++;
  std::vector<int16_t> tail(100, 99);
  quicktime_set_audio_position(file, 0, 0);
  ASSERT_EQ(quicktime_decode_audio(file, tail.data(), nullptr, 100, 0), 0);
  for(int i = 0; i < 64; i++) EXPECT_EQ(tail[i], whole[2 * i]) << i;
  for(int i = 64; i < 100; i++) EXPECT_EQ(tail[i], 0) << i;
  quicktime_close(file);
}

// Chunk tables of a broken file are refused, not trusted with memory.
TEST(Ima4Decoder, ChunkLargerThanTheFile)
{
  vztest::TempDir dir;
  std::string path = dir.file("broken.mov");
  ASSERT_TRUE(write_movie(path, "ima4", 8000, 16, test_signal(1, 64), 64));
  quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
  ASSERT_NE(file, nullptr);
  file->atracks[0].track->mdia.minf.stbl.stsc.table[0].samples = 2000000000;
  file->atracks[0].track->mdia.minf.stbl.stsc.changes++;
  std::vector<int16_t> out(64);
  movtest::CaptureOutput quiet;
  EXPECT_EQ(quicktime_decode_audio(file, out.data(), nullptr, 64, 0), 1);
  EXPECT_NE(quiet.finish().find("past the file"), std::string::npos);
  quicktime_close(file);
}

}  // namespace
