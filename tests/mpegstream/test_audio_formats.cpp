// AC-3 through liba52 against ffmpeg's decode, channel by channel, and DVD
// linear PCM of 16 and 24 bits read from ffmpeg-made VOB files, exactly;
// the LPCM frame rules on small hand-made frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audiotest.h"

namespace {

struct Ac3Case {
  const char *name;
  const char *layout;  // ffmpeg's channel layout
  int channels;
  // for each of our output channels, ffmpeg's channel
  int from_ffmpeg[6];
};

// ffmpeg orders 5.1(side) FL FR FC LFE SL SR and 2.1 FL FR LFE; ours puts the
// centre first and LFE last.
const Ac3Case kAc3Cases[] = {
    {"surround_5_1", "5.1(side)", 6, {2, 0, 1, 4, 5, 3}},
    {"stereo_lfe", "2.1", 3, {0, 1, 2}},
    {"stereo", "stereo", 2, {0, 1}},
};

class Ac3Reference : public ::testing::TestWithParam<Ac3Case> {};

TEST_P(Ac3Reference, ChannelsInOrderAgreeWithFfmpeg) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const Ac3Case &c = GetParam();
  vztest::TempDir dir;
  const char *voices[6] = {"0.5*sin(2*PI*300*t)",
                           "0.4*sin(2*PI*500*t)",
                           "0.3*sin(2*PI*700*t)*lt(mod(t\\,0.2)\\,0.1)",
                           "0.5*sin(2*PI*60*t)",
                           "0.2*(random(0)-0.5)",
                           "0.3*sin(2*PI*(100+2000*t)*t)"};
  std::string expr;
  for (int i = 0; i < c.channels; i++)
    expr += std::string(i ? "|" : "") + voices[i];
  std::string path = dir.file("a.ac3");
  // At the top bitrate few mantissas are left to the decoders' dither,
  // whose noise differs between any two decoders.
  ASSERT_EQ(vztest::run_command("ffmpeg -v error -y -f lavfi -i \"aevalsrc='" +
                                expr + "':c=" + c.layout +
                                ":s=48000:d=1\" -c:a ac3 -b:a 640k -f ac3 " +
                                vztest::shell_quote(path)),
            0);
  int channels = 0, rate = 0;
  std::vector<float> ours = audiotest::decode_all(path, &channels, &rate);
  ASSERT_EQ(channels, c.channels);
  EXPECT_EQ(rate, 48000);
  std::string ref_path = dir.file("ref.raw");
  ASSERT_EQ(vztest::run_command("ffmpeg -v error -y -drc_scale 0 -i " +
                                vztest::shell_quote(path) + " -f f32le " +
                                vztest::shell_quote(ref_path)),
            0);
  std::vector<float> ref = audiotest::read_f32(ref_path);
  ASSERT_EQ(ours.size(), ref.size());
  size_t n = ref.size() / (size_t)c.channels;
  for (int oc = 0; oc < c.channels; oc++) {
    std::vector<float> a(n), b(n);
    for (size_t i = 0; i < n; i++) {
      a[i] = ours[i * c.channels + oc];
      b[i] = ref[i * c.channels + c.from_ffmpeg[oc]];
    }
    EXPECT_GE(audiotest::compare(a, b).snr_db, 60.0) << "channel " << oc;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ac3Reference, ::testing::ValuesIn(kAc3Cases),
                         [](const ::testing::TestParamInfo<Ac3Case> &i) {
                           return std::string(i.param.name);
                         });

// DVD LPCM made by ffmpeg: our floats are the stored integers over 32,767
// (16 bits) or 32,767 x 256 (20 and 24 bits), sample for sample.
class LpcmReference : public ::testing::TestWithParam<int> {};

TEST_P(LpcmReference, SamplesAreTheStoredIntegers) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  int bits = GetParam();
  vztest::TempDir dir;
  std::string path = dir.file("a.vob");
  ASSERT_EQ(vztest::run_command(
                std::string("ffmpeg -v error -y -f lavfi -i "
                            "\"aevalsrc='0.5*sin(2*PI*300*t)|0.3*("
                            "random(0)-0.5)':s=48000:d=0.5\" -sample_fmt ") +
                (bits == 16 ? "s16" : "s32") + " -c:a pcm_dvd -f vob " +
                vztest::shell_quote(path)),
            0);
  int channels = 0, rate = 0;
  std::vector<float> ours = audiotest::decode_all(path, &channels, &rate);
  ASSERT_EQ(channels, 2);
  EXPECT_EQ(rate, 48000);
  std::string ref_path = dir.file("ref.raw");
  ASSERT_EQ(
      vztest::run_command("ffmpeg -v error -y -i " + vztest::shell_quote(path) +
                          " -f s32le " + vztest::shell_quote(ref_path)),
      0);
  std::vector<uint8_t> raw;
  ASSERT_TRUE(vztest::read_file(ref_path, raw));
  ASSERT_EQ(ours.size(), raw.size() / 4);
  double unit = bits == 16 ? 32767.0 : 32767.0 * 256;
  int shift = bits == 16 ? 16 : 8;
  size_t wrong = 0;
  for (size_t i = 0; i < ours.size(); i++) {
    int32_t v;
    memcpy(&v, raw.data() + 4 * i, 4);
    float want = (float)(v >> shift) / (float)unit;
    if (ours[i] != want) wrong++;
  }
  EXPECT_EQ(wrong, 0u) << "of " << ours.size();
}

INSTANTIATE_TEST_SUITE_P(Depths, LpcmReference, ::testing::Values(16, 24));

// A rewritten LPCM frame: magic, sample rate, bits, channels, frame size.
std::vector<uint8_t> lpcm_frame(int bits, int channels, int framesize) {
  std::vector<uint8_t> f(framesize > 20 ? framesize : 20, 0);
  f[0] = 0x7F, f[1] = 0x7F, f[2] = 0x80, f[3] = 0x7F;
  int32_t h[4] = {48000, bits, channels, framesize};
  memcpy(f.data() + 4, h, sizeof(h));
  return f;
}

TEST(Lpcm, HeaderAcceptsOnlyFramesTheBufferHolds) {
  struct Case {
    int bits, channels, framesize, accepted;
  } cases[] = {
      {16, 2, 2020, 2020}, {24, 6, 4096, 4096},
      {20, 1, 20, 20},     {16, 2, 4097, 0},  // longer than the frame buffer
      {16, 2, 19, 0},                         // shorter than its header
      {16, 2, -5, 0},      {18, 2, 2020, 0},
      {16, 0, 2020, 0},    {16, 9, 2020, 0},
  };
  for (const Case &c : cases) {
    pgst_pcm_t *pcm = pgst_new_pcm();
    std::vector<uint8_t> f = lpcm_frame(c.bits, c.channels, c.framesize);
    EXPECT_EQ(pgst_pcm_header(pcm, f.data()), c.accepted)
        << c.bits << " bits, " << c.channels << " channels, " << c.framesize;
    EXPECT_EQ(pcm->framesize, c.accepted);
    pgst_delete_pcm(pcm);
  }
  pgst_pcm_t *pcm = pgst_new_pcm();
  std::vector<uint8_t> f = lpcm_frame(16, 2, 2020);
  f[3] = 0x7E;  // no magic: nothing is taken
  EXPECT_EQ(pgst_pcm_header(pcm, f.data()), 0);
  EXPECT_EQ(pcm->channels, 0);
  EXPECT_EQ(pgst_pcm_check(f.data()), 1);
  pgst_delete_pcm(pcm);
}

TEST(Lpcm, SixteenBitFrameValuesAndCounts) {
  pgst_pcm_t *pcm = pgst_new_pcm();
  std::vector<uint8_t> f = lpcm_frame(16, 2, 2020);
  ASSERT_EQ(pgst_pcm_header(pcm, f.data()), 2020);
  f[20] = 0x80, f[21] = 0x00;  // left: -32,768
  f[22] = 0x7F, f[23] = 0xFF;  // right: 32,767
  std::vector<float> left(600, 9), right(600, 9);
  float *out[2] = {left.data(), right.data()};
  EXPECT_EQ(pgstaudio_dopcm(pcm, f.data(), 2020, nullptr, 0), 500);
  EXPECT_EQ(pgstaudio_dopcm(pcm, f.data(), 2020, out, 1), 500);
  EXPECT_FLOAT_EQ(left[0], -32768.0f / 32767.0f);
  EXPECT_FLOAT_EQ(right[0], 1.0f);
  EXPECT_EQ(left[499], 0.0f);
  EXPECT_EQ(left[500], 9.0f);  // nothing written past the frame's samples
  pgst_delete_pcm(pcm);
}

TEST(Lpcm, TwentyAndTwentyFourBitGroupsAreConverted) {
  // one group of two stereo sample frames: high words L0 R0 L1 R1, then the
  // low bits in the same order
  struct Case {
    int bits;
    std::vector<uint8_t> group;
    int32_t want[4];  // L0 R0 L1 R1 as 24-bit integers
  } cases[] = {
      {24,
       {0x12, 0x34, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01, 0x56, 0x01, 0x00, 0xFF},
       {0x123456, -255, -0x800000, 0x0001FF}},
      {20,
       {0x12, 0x34, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01, 0x5A, 0x3C},
       {0x123450, -0x60, -0x7FFFD0, 0x0001C0}},
  };
  for (const Case &c : cases) {
    pgst_pcm_t *pcm = pgst_new_pcm();
    int size = 20 + (int)c.group.size();
    std::vector<uint8_t> f = lpcm_frame(c.bits, 2, size);
    memcpy(f.data() + 20, c.group.data(), c.group.size());
    ASSERT_EQ(pgst_pcm_header(pcm, f.data()), size);
    std::vector<float> left(4, 9), right(4, 9);
    float *out[2] = {left.data(), right.data()};
    ASSERT_EQ(pgstaudio_dopcm(pcm, f.data(), size, out, 1), 2) << c.bits;
    const float unit = 32767.0f * 256;
    EXPECT_FLOAT_EQ(left[0], c.want[0] / unit) << c.bits;
    EXPECT_FLOAT_EQ(right[0], c.want[1] / unit) << c.bits;
    EXPECT_FLOAT_EQ(left[1], c.want[2] / unit) << c.bits;
    EXPECT_FLOAT_EQ(right[1], c.want[3] / unit) << c.bits;
    pgst_delete_pcm(pcm);
  }
}

TEST(Lpcm, GroupSplitBetweenPacketsIsJoined) {
  // a 24-bit stereo group of 12 bytes, 5 in the first packet and 7 in the
  // second
  pgst_pcm_t *pcm = pgst_new_pcm();
  const uint8_t group[12] = {0x12, 0x34, 0,    0, 0, 0,
                             0x7F, 0xFF, 0x56, 0, 0, 0xFF};
  std::vector<uint8_t> a = lpcm_frame(24, 2, 25), b = lpcm_frame(24, 2, 27);
  memcpy(a.data() + 20, group, 5);
  memcpy(b.data() + 20, group + 5, 7);
  ASSERT_EQ(pgst_pcm_header(pcm, a.data()), 25);
  std::vector<float> left(4, 9), right(4, 9);
  float *out[2] = {left.data(), right.data()};
  EXPECT_EQ(pgstaudio_dopcm(pcm, a.data(), 25, out, 1), 0);
  ASSERT_EQ(pgst_pcm_header(pcm, b.data()), 27);
  EXPECT_EQ(pgstaudio_dopcm(pcm, b.data(), 27, out, 1), 2);
  EXPECT_FLOAT_EQ(left[0], 0x123456 / (32767.0f * 256));
  EXPECT_EQ(left[1], 0.0f);
  EXPECT_FLOAT_EQ(right[1], 0x7FFFFF / (32767.0f * 256));
  pgst_delete_pcm(pcm);
}

}  // namespace
