// The audio decoder object of a track: buffered samples served as floats and
// 16-bit integers, requests past the end, channel selection, seeks by the
// table of offsets and by estimate, and the streaming mode's threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audiotest.h"
#include "pgsttest.h"

namespace {

class AudioObject : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  std::string path;
  std::vector<float> all;  // interleaved, from a first open
  int channels = 0, rate = 0;

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    path = dir.file("a.mp2");
    ASSERT_EQ(vztest::run_command(
                  "ffmpeg -v error -y " + audiotest::source(48000, 2, 1.5) +
                  " -c:a mp2 -b:a 192k -f mp2 " + vztest::shell_quote(path)),
              0);
    all = audiotest::decode_all(path, &channels, &rate);
    ASSERT_EQ(channels, 2);
  }

  float sample(long i, int ch) const { return all[(size_t)i * 2 + ch]; }
  long total() const { return (long)all.size() / 2; }
};

TEST_F(AudioObject, Int16OutputTruncatesAndClamps) {
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  std::vector<float> f(8);
  ASSERT_EQ(pgst_read_audio(h.file, f.data(), nullptr, 0, 8, 0), 0);
  pgstaudio_t *a = h.file->atrack[0]->audio;
  const float in[] = {1.0f,     -1.0f, 1.5f,      -1.5f,
                      0.99999f, 0.0f,  -0.00001f, 0.5f};
  const int16_t want[] = {32767, -32767, 32767, -32768, 32766, 0, 0, 16383};
  memcpy(a->output[1], in, sizeof(in));
  int64_t byte = pgstdemux_tell_byte(h.file->atrack[0]->demuxer);
  std::vector<int16_t> out(8);
  pgst_set_sample(h.file, 0, 0);
  ASSERT_EQ(pgst_read_audio(h.file, nullptr, out.data(), 1, 8, 0), 0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], want[i]) << in[i];
  // served from the buffer: the demultiplexer did not move
  EXPECT_EQ(pgstdemux_tell_byte(h.file->atrack[0]->demuxer), byte);
  // a channel past the last reads the last
  pgst_set_sample(h.file, 0, 0);
  ASSERT_EQ(pgst_read_audio(h.file, nullptr, out.data(), 7, 8, 0), 0);
  EXPECT_EQ(out[2], 32767);
}

TEST_F(AudioObject, RequestPastTheEndEndsInZeros) {
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  std::vector<float> out((size_t)total() + 300, 5.0f);
  EXPECT_EQ(
      pgst_read_audio(h.file, out.data(), nullptr, 0, (long)out.size(), 0), 0);
  for (long i = 0; i < total(); i++) ASSERT_EQ(out[i], sample(i, 0)) << i;
  for (size_t i = (size_t)total(); i < out.size(); i++)
    ASSERT_EQ(out[i], 0.0f) << i;
  // far past the end nothing is buffered: zeros and 1
  std::vector<int16_t> none(50, 5);
  pgst_set_sample(h.file, total() * 3, 0);
  EXPECT_EQ(pgst_read_audio(h.file, nullptr, none.data(), 0, 50, 0), 1);
  EXPECT_EQ(none, std::vector<int16_t>(50, 0));
}

TEST_F(AudioObject, SeeksLandOnTheSamplesOfSequentialDecoding) {
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  pgst_atrack_t *t = h.file->atrack[0];
  // a table whose one entry is the start: every seek decodes from there
  int64_t offsets[1] = {0};
  t->sample_offsets = offsets;
  t->total_sample_offsets = 1;
  std::vector<float> out(500);
  for (long s : {70000L, 1000L, 65536L + 7, 12L}) {
    pgst_set_sample(h.file, s, 0);
    ASSERT_EQ(pgst_read_audio(h.file, out.data(), nullptr, 1, 500, 0), 0);
    for (int i = 0; i < 500; i++)
      ASSERT_EQ(out[i], sample(s + i, 1)) << s << " + " << i;
  }
  // backward within the buffer and exactly at its end: no seek
  pgst_set_sample(h.file, 0, 0);
  pgst_read_audio(h.file, out.data(), nullptr, 0, 500, 0);
  int64_t end = (int64_t)t->audio->output_position + t->audio->output_size;
  int64_t byte = pgstdemux_tell_byte(t->demuxer);
  pgst_set_sample(h.file, 100, 0);
  pgst_read_audio(h.file, out.data(), nullptr, 0, 10, 0);
  EXPECT_EQ(pgstdemux_tell_byte(t->demuxer), byte);
  pgst_set_sample(h.file, (long)end, 0);
  pgst_read_audio(h.file, out.data(), nullptr, 0, 10, 0);
  EXPECT_EQ(t->audio->output_position, 0);
  EXPECT_EQ(out[0], sample(end, 0));
  // rereading gives what the read gave
  std::vector<float> again(10);
  pgst_reread_audio(h.file, again.data(), nullptr, 0, 10, 0);
  EXPECT_EQ(again, std::vector<float>(out.begin(), out.begin() + 10));
  t->sample_offsets = nullptr;
  t->total_sample_offsets = 0;
}

TEST_F(AudioObject, SequentialBlocksOfEverySizeMatchOneDecode) {
  // Each request past the buffered samples makes the channel buffers
  // larger, keeping what they hold: blocks small and large, over the whole
  // track and both channels, give the samples of a single decode.
  for (long block : {1L, 577L, 4096L, 30000L, 70001L}) {
    pgsttest::Handle h(path);
    ASSERT_NE(h.file, nullptr);
    std::vector<float> out((size_t)block);
    for (long at = 0; at < total(); at += block) {
      long n = std::min(block, total() - at);
      for (int ch = 0; ch < 2; ch++) {
        pgst_set_sample(h.file, at, 0);
        ASSERT_EQ(pgst_read_audio(h.file, out.data(), nullptr, ch, n, 0), 0)
            << block << " at " << at;
        for (long i = 0; i < n; i++)
          ASSERT_EQ(out[(size_t)i], sample(at + i, ch))
              << block << " at " << at << " + " << i << " channel " << ch;
      }
    }
  }
}

TEST_F(AudioObject, ElementaryFileGetsAnEstimatedLength) {
  pgsttest::Handle h(path);
  ASSERT_NE(h.file, nullptr);
  // a constant-bitrate file: the estimate is within a frame of the truth
  EXPECT_NEAR((double)pgst_audio_samples(h.file, 0), (double)total(), 1152.0);
  EXPECT_EQ(pgst_sample_rate(h.file, 0), 48000);
  EXPECT_STREQ(pgst_audio_format(h.file, 0), "MPEG");
}

TEST(AudioStreaming, WaitsForEnoughBytes) {
  // a track fed by appending, as the table-of-contents builder does
  pgst_t file;
  memset(&file, 0, sizeof(file));
  pgst_atrack_t track;
  memset(&track, 0, sizeof(track));
  track.demuxer = pgst_new_demuxer(&file, 1, 0, -1);
  ASSERT_NE(track.demuxer, nullptr);
  pgstaudio_t *a = pgstaudio_new(&file, &track, PGST_AUDIO_PCM);
  ASSERT_NE(a, nullptr);
  track.audio = a;
  // LPCM frames of 2 channels, 16 bits, 1,020 bytes: 250 samples each
  std::vector<uint8_t> frame(1020, 0);
  frame[0] = 0x7F, frame[1] = 0x7F, frame[2] = 0x80, frame[3] = 0x7F;
  int32_t header[4] = {48000, 16, 2, 1020};
  memcpy(frame.data() + 4, header, sizeof(header));
  frame[20] = 0x40;  // first left sample 0x4000
  for (int i = 0; i < 3; i++)
    pgstdemux_append_data(track.demuxer, frame.data(), 1020);
  EXPECT_EQ(pgstaudio_decode_audio(a, nullptr, nullptr, 0, 1048576), 1);
  EXPECT_EQ(a->output_size, 0);
  for (int i = 0; i < 5; i++)
    pgstdemux_append_data(track.demuxer, frame.data(), 1020);
  EXPECT_EQ(pgstaudio_decode_audio(a, nullptr, nullptr, 0, 1048576), 0);
  EXPECT_EQ(track.channels, 2);
  EXPECT_EQ(a->output_size % 250, 0);
  EXPECT_GE(a->output_size, 250);
  EXPECT_FLOAT_EQ(a->output[0][0], 16384.0f / 32767);
  // consumed frames leave the demultiplexer's buffer
  EXPECT_LT(track.demuxer->data_size, 4096);
  pgstaudio_delete(a);
  pgst_delete_demuxer(track.demuxer);
}

TEST(AudioStreaming, MoreChannelsLaterGrowTheBuffersAndKeepTheSamples) {
  pgst_t file;
  memset(&file, 0, sizeof(file));
  pgst_atrack_t track;
  memset(&track, 0, sizeof(track));
  track.demuxer = pgst_new_demuxer(&file, 1, 0, -1);
  ASSERT_NE(track.demuxer, nullptr);
  pgstaudio_t *a = pgstaudio_new(&file, &track, PGST_AUDIO_PCM);
  ASSERT_NE(a, nullptr);
  track.audio = a;
  // mono frames of 100 samples valued 0x1000, then stereo ones of 0x2000
  auto frame = [](int channels, int value) {
    int size = 20 + 200 * channels;
    std::vector<uint8_t> f((size_t)size, 0);
    f[0] = 0x7F, f[1] = 0x7F, f[2] = 0x80, f[3] = 0x7F;
    int32_t header[4] = {48000, 16, channels, size};
    memcpy(f.data() + 4, header, sizeof(header));
    for (int i = 20; i < size; i += 2) f[i] = (uint8_t)(value >> 8);
    return f;
  };
  for (int i = 0; i < 30; i++) {
    std::vector<uint8_t> f = frame(i < 15 ? 1 : 2, i < 15 ? 0x1000 : 0x2000);
    pgstdemux_append_data(track.demuxer, f.data(), (int)f.size());
  }
  ASSERT_EQ(pgstaudio_decode_audio(a, nullptr, nullptr, 0, 1048576), 0);
  EXPECT_EQ(track.channels, 2);
  ASSERT_EQ(a->output_channels, 2);
  ASSERT_GT(a->output_size, 1500);
  EXPECT_FLOAT_EQ(a->output[0][0], 4096.0f / 32767);  // kept through the growth
  EXPECT_EQ(a->output[1][0], 0.0f);                   // a channel not yet there
  EXPECT_FLOAT_EQ(a->output[1][1500], 8192.0f / 32767);
  pgstaudio_delete(a);
  pgst_delete_demuxer(track.demuxer);
}

}  // namespace
