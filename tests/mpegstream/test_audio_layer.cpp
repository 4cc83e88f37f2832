// The MPEG audio layer decoder as the movie library drives it: frame
// headers with their validity rules and ID3 skipping, whole frames handed in
// one by one, and the polyphase synthesis on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audiotest.h"
#include "mpegstream/pgstaudio_tables.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct HeaderCase {
  const char *what;
  Bytes bytes;
  int framesize;  // 0: rejected
};

const HeaderCase kHeaders[] = {
    {"layer III 128 kbit/s 44.1 kHz", {0xFF, 0xFB, 0x90, 0x64}, 417},
    {"the same padded", {0xFF, 0xFB, 0x92, 0x64}, 418},
    {"layer II 64 kbit/s 48 kHz", {0xFF, 0xFD, 0x44, 0x00}, 192},
    {"layer II 48 kbit/s is too low", {0xFF, 0xFD, 0x34, 0x00}, 0},
    {"layer II lsf 64 kbit/s 24 kHz", {0xFF, 0xF5, 0x84, 0xC0}, 384},
    {"layer III MPEG-2.5 8 kHz 8 kbit/s", {0xFF, 0xE3, 0x18, 0xC0}, 72},
    {"MPEG-1 layer I", {0xFF, 0xFF, 0x90, 0x00}, 0},
    {"free format", {0xFF, 0xFB, 0x00, 0x64}, 0},
    {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x64}, 0},
    {"reserved sampling rate", {0xFF, 0xFB, 0x9C, 0x64}, 0},
    {"no sync", {0xFF, 0x7B, 0x90, 0x64}, 0},
    {"reserved layer", {0xFF, 0xF9, 0x90, 0x64}, 0},
};

TEST(LayerHeader, FrameSizesAndRejections) {
  for (const HeaderCase &c : kHeaders) {
    pgst_layer_t *l = pgst_new_layer();
    EXPECT_EQ(pgst_layer_header(l, c.bytes.data()), c.framesize) << c.what;
    pgst_delete_layer(l);
  }
}

TEST(LayerHeader, LocksOntoTheFirstLayerAndRate) {
  pgst_layer_t *l = pgst_new_layer();
  const uint8_t mp3_44k[4] = {0xFF, 0xFB, 0x90, 0x64},
                mp2_44k[4] = {0xFF, 0xFD, 0x90, 0x00},
                mp3_48k[4] = {0xFF, 0xFB, 0x94, 0x64};
  EXPECT_EQ(pgst_layer_header(l, mp3_44k), 417);
  EXPECT_EQ(pgst_layer_header(l, mp2_44k), 0);
  EXPECT_EQ(pgst_layer_header(l, mp3_48k), 0);
  EXPECT_EQ(pgst_layer_header(l, mp3_44k), 417);
  EXPECT_EQ(l->layer, 3);
  EXPECT_EQ(l->samplerate, 44100);
  pgst_delete_layer(l);
}

TEST(LayerHeader, Id3TagOfAnyLengthIsSkipped) {
  for (int size : {0, 1000, 70000}) {
    // a tag with a synchsafe size, then a frame header
    Bytes b = {'I',
               'D',
               '3',
               3,
               0,
               0,
               (uint8_t)((size >> 21) & 0x7F),
               (uint8_t)((size >> 14) & 0x7F),
               (uint8_t)((size >> 7) & 0x7F),
               (uint8_t)(size & 0x7F)};
    // tag bodies may hold bytes that look like headers
    for (int i = 0; i < size; i++) b.push_back(i % 3 ? 0xFF : 0xFB);
    for (uint8_t x : {0xFF, 0xFB, 0x90, 0x64}) b.push_back(x);
    b.resize(b.size() + 4, 0);
    pgst_layer_t *l = pgst_new_layer();
    long found = -1;
    for (size_t i = 0; i + 4 <= b.size() && found < 0; i++)
      if (pgst_layer_header(l, b.data() + i)) found = (long)i;
    EXPECT_EQ(found, 10 + size) << size;
    pgst_delete_layer(l);
  }
}

// The frames of an MPEG audio file, as a container would hand them in.
std::vector<Bytes> split_frames(const std::vector<uint8_t> &file) {
  std::vector<Bytes> frames;
  pgst_layer_t *scan = pgst_new_layer();
  size_t i = 0;
  while (i + 4 <= file.size()) {
    int n = pgst_layer_header(scan, file.data() + i);
    if (n <= 0 || i + (size_t)n > file.size()) {
      i++;
      continue;
    }
    frames.emplace_back(file.begin() + (long)i, file.begin() + (long)i + n);
    i += (size_t)n;
  }
  pgst_delete_layer(scan);
  return frames;
}

class LayerFrames : public ::testing::Test {
 protected:
  vztest::TempDir dir;
  std::vector<Bytes> frames;

  void make(const std::string &lame_args, int rate, int channels) {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("lame");
    std::string cd = "cd " + vztest::shell_quote(dir.path()) + " && ";
    ASSERT_EQ(vztest::run_command(cd + "ffmpeg -v error -y " +
                                  audiotest::source(rate, channels, 0.5) +
                                  " -c:a pcm_s16le in.wav && lame --quiet -t " +
                                  lame_args + " in.wav out.mp3"),
              0);
    std::vector<uint8_t> file;
    ASSERT_TRUE(vztest::read_file(dir.file("out.mp3"), file));
    frames = split_frames(file);
    ASSERT_GT(frames.size(), 10u);
  }

  // Decodes FRAMES[first, last) with L, all channels from index 0 of BUF.
  std::vector<int> decode(pgst_layer_t *l, size_t first, size_t last,
                          int render, std::vector<std::vector<float>> &buf) {
    std::vector<int> counts;
    for (size_t f = first; f < last; f++) {
      const Bytes &fr = frames[f];
      int size = pgst_layer_header(l, fr.data());
      float *out[2] = {buf[0].data(), buf[1].data()};
      counts.push_back(size ? pgstaudio_dolayer3(l, fr.data(), size,
                                                 render ? out : nullptr, render)
                            : -1);
    }
    return counts;
  }
};

TEST_F(LayerFrames, CountsWithoutRenderingEqualRenderedCountsAndTouchNothing) {
  make("-b 128", 44100, 2);
  if (HasFatalFailure() || IsSkipped()) return;
  std::vector<std::vector<float>> buf(2, std::vector<float>(1152, 0));
  pgst_layer_t *a = pgst_new_layer(), *b = pgst_new_layer();
  std::vector<int> counted = decode(a, 0, frames.size(), 0, buf);
  for (float v : buf[0]) ASSERT_EQ(v, 0.0f);
  std::vector<int> rendered = decode(b, 0, frames.size(), 1, buf);
  EXPECT_EQ(counted, rendered);
  EXPECT_EQ(rendered[0], 1152);
  pgst_delete_layer(a);
  pgst_delete_layer(b);
}

TEST_F(LayerFrames, AfterAResetTheFirstFrameOnlyFillsTheReservoir) {
  make("-b 128", 44100, 2);
  if (HasFatalFailure() || IsSkipped()) return;
  std::vector<std::vector<float>> seq(2, std::vector<float>(1152)),
      cut(2, std::vector<float>(1152));
  pgst_layer_t *a = pgst_new_layer(), *b = pgst_new_layer();
  // straight through, keeping frame 12's samples
  decode(a, 0, 13, 1, seq);
  // jump to frame 8 after a reset: frame 8 yields nothing, and by frame 12
  // the overlap and filter history are those of the straight decode
  decode(b, 0, 3, 1, cut);
  pgst_layer_reset(b);
  std::vector<int> counts = decode(b, 8, 13, 1, cut);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 1152);
  double worst = 0;
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 1152; i++)
      worst = std::max(worst, (double)std::fabs(seq[c][i] - cut[c][i]));
  EXPECT_LT(worst, 1e-6);
  pgst_delete_layer(a);
  pgst_delete_layer(b);
}

TEST_F(LayerFrames, MonoLsfFramesWriteOneChannelOf576Samples) {
  make("-m m -b 32", 22050, 1);
  if (HasFatalFailure() || IsSkipped()) return;
  std::vector<std::vector<float>> buf(2, std::vector<float>(1152, 7.0f));
  pgst_layer_t *l = pgst_new_layer();
  std::vector<int> counts = decode(l, 0, frames.size(), 1, buf);
  for (int n : counts) EXPECT_EQ(n, 576);
  for (float v : buf[1]) ASSERT_EQ(v, 7.0f);
  for (int i = 576; i < 1152; i++) ASSERT_EQ(buf[0][i], 7.0f);
  EXPECT_EQ(l->channels, 1);
  pgst_delete_layer(l);
}

// The kernel forms the processor has, the plain one first; each test that
// switches forms puts the chosen one back.
class KernelForms {
 public:
  KernelForms() : chosen(pgstaudio_kernel_kind()) {
    for (int kind : {PGSTAUDIO_PLAIN, PGSTAUDIO_SSE2, PGSTAUDIO_AVX2})
      if (pgstaudio_set_kernel_kind(kind)) kinds.push_back(kind);
    pgstaudio_set_kernel_kind(chosen);
  }
  ~KernelForms() { pgstaudio_set_kernel_kind(chosen); }
  int chosen;
  std::vector<int> kinds;
};

// Every form decodes a joint-stereo stream with short blocks as the plain
// one does, up to float rounding: the vector forms add the window's
// products in another order and fuse them into the sums.
TEST_F(LayerFrames, VectorFormsMatchThePlainForm) {
  make("-b 160", 44100, 2);
  if (HasFatalFailure() || IsSkipped()) return;
  KernelForms forms;
  auto decode_with = [&](int kind) {
    EXPECT_TRUE(pgstaudio_set_kernel_kind(kind));
    std::vector<float> all;
    std::vector<std::vector<float>> buf(2, std::vector<float>(1152));
    pgst_layer_t *l = pgst_new_layer();
    for (size_t f = 0; f < frames.size(); f++) {
      decode(l, f, f + 1, 1, buf);
      for (int c = 0; c < 2; c++)
        all.insert(all.end(), buf[c].begin(), buf[c].end());
    }
    pgst_delete_layer(l);
    return all;
  };
  std::vector<float> plain = decode_with(PGSTAUDIO_PLAIN);
  double loudest = 0;
  for (float v : plain) loudest = std::max(loudest, (double)std::fabs(v));
  ASSERT_GT(loudest, 0.1);
  for (int kind : forms.kinds) {
    std::vector<float> vec = decode_with(kind);
    ASSERT_EQ(vec.size(), plain.size());
    double worst = 0;
    for (size_t i = 0; i < vec.size(); i++)
      worst = std::max(worst, (double)std::fabs(vec[i] - plain[i]));
    EXPECT_LT(worst, 2e-6) << "form " << kind;
  }
}

TEST(LayerInput, BrokenFramesNeitherCrashNorReadPastTheirEnd) {
  // random bodies behind valid headers of each layer and version
  std::mt19937 rng(7);
  const uint8_t heads[][4] = {
      {0xFF, 0xFB, 0x90, 0x64}, {0xFF, 0xF3, 0x80, 0xC4},
      {0xFF, 0xE3, 0x80, 0x44}, {0xFF, 0xFD, 0x90, 0x00},
      {0xFF, 0xF5, 0x84, 0xC0}, {0xFF, 0xFA, 0x94, 0x20}};
  std::vector<std::vector<float>> buf(2, std::vector<float>(1152));
  float *out[2] = {buf[0].data(), buf[1].data()};
  for (const auto &h : heads) {
    pgst_layer_t *l = pgst_new_layer();
    for (int round = 0; round < 40; round++) {
      int size = pgst_layer_header(l, h);
      ASSERT_GT(size, 0);
      // exactly as long as the header says: the sanitizer sees any overrun
      std::vector<uint8_t> frame(size);
      memcpy(frame.data(), h, 4);
      for (int i = 4; i < size; i++) frame[i] = (uint8_t)rng();
      int n = l->layer == 2 ? pgstaudio_dolayer2(l, frame.data(), size, out, 1)
                            : pgstaudio_dolayer3(l, frame.data(), size, out, 1);
      EXPECT_GE(n, 0);
      EXPECT_LE(n, 1152);
    }
    pgst_delete_layer(l);
  }
}

// The synthesis filter bank by its definition: V(i) = sum of
// cos((16 + i)(2k + 1) pi / 64) S(k) into a 1,024-value vector shifted by 64,
// U gathered from V, windowed by D and summed 16 values per sample.
class DirectSynthesis {
 public:
  std::vector<double> v = std::vector<double>(1024, 0.0);
  void slot(const float *s, double *out) {
    for (int i = 1023; i >= 64; i--) v[i] = v[i - 64];
    for (int i = 0; i < 64; i++) {
      double acc = 0;
      for (int k = 0; k < 32; k++)
        acc += std::cos((16 + i) * (2 * k + 1) * M_PI / 64) * s[k];
      v[i] = acc;
    }
    double u[512];
    for (int i = 0; i < 8; i++)
      for (int j = 0; j < 32; j++) {
        u[i * 64 + j] = v[i * 128 + j];
        u[i * 64 + 32 + j] = v[i * 128 + 96 + j];
      }
    for (int j = 0; j < 32; j++) {
      double acc = 0;
      for (int i = 0; i < 16; i++)
        acc += u[j + 32 * i] * pgst_decwin[j + 32 * i];
      out[j] = acc;
    }
  }
};

TEST(Synthesis, MatchesTheFilterByItsDefinition) {
  pgst_layer_t *l = pgst_new_layer();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-1, 1);
  DirectSynthesis direct[2];
  std::vector<float> out[2] = {std::vector<float>(32 * 40),
                               std::vector<float>(32 * 40)};
  int pnt[2] = {0, 0};
  double worst = 0;
  for (int t = 0; t < 40; t++) {
    for (int ch = 0; ch < 2; ch++) {
      float s[32];
      // an impulse first, then noise
      for (int k = 0; k < 32; k++)
        s[k] = t == 0 ? (k == 5 ? 1.0f : 0.0f) : dist(rng);
      pgstaudio_synth_stereo(l, s, ch, out[ch].data(), &pnt[ch]);
      double want[32];
      direct[ch].slot(s, want);
      for (int j = 0; j < 32; j++)
        worst = std::max(worst, std::fabs(want[j] - out[ch][32 * t + j]));
    }
  }
  EXPECT_LT(worst, 2e-5);
  // after a reset, silence gives silence
  pgstaudio_reset_synths(l);
  float zero[32] = {0};
  std::vector<float> quiet(32 * 16, 1.0f);
  int p = 0;
  for (int t = 0; t < 16; t++)
    pgstaudio_synth_stereo(l, zero, 0, quiet.data(), &p);
  for (float x : quiet) ASSERT_EQ(x, 0.0f);
  pgst_delete_layer(l);
}

// Granules of 18 slots through every form: the vector forms transform four
// slots at once and the last two one by one.
TEST(Synthesis, EveryFormMatchesTheFilterByItsDefinition) {
  KernelForms forms;
  for (int kind : forms.kinds) {
    ASSERT_TRUE(pgstaudio_set_kernel_kind(kind));
    pgst_layer_t *l = pgst_new_layer();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1, 1);
    DirectSynthesis direct[2];
    double worst = 0;
    // more slots than the ring holds, so that every slot of it is read at
    // every place of the window
    for (int granule = 0; granule < 3; granule++) {
      float bands[2][18][32];
      for (auto &channel : bands)
        for (auto &slot : channel)
          for (float &s : slot) s = dist(rng);
      std::vector<float> out[2] = {std::vector<float>(576),
                                   std::vector<float>(576)};
      const float(*in[2])[32] = {bands[0], bands[1]};
      float *to[2] = {out[0].data(), out[1].data()};
      pgstaudio_synth_slots(l, in, 2, 18, to, 0);
      for (int t = 0; t < 18; t++)
        for (int ch = 0; ch < 2; ch++) {
          double want[32];
          direct[ch].slot(bands[ch][t], want);
          for (int j = 0; j < 32; j++)
            worst = std::max(worst, std::fabs(want[j] - out[ch][32 * t + j]));
        }
    }
    EXPECT_LT(worst, 2e-5) << "form " << kind;
    pgst_delete_layer(l);
  }
}

TEST(Synthesis, WindowIsTheStandardPrototype) {
  pgst_layer_t *l = pgst_new_layer();
  EXPECT_EQ(pgst_decwin[0], 0.0f);
  EXPECT_FLOAT_EQ(std::fabs(pgst_decwin[256]), 75038.0f / 65536);
  // the prototype filter, D with its sign flipped every 64 taps, is
  // symmetric about tap 256
  for (int i = 1; i < 256; i++) {
    double a = pgst_decwin[i] * ((i / 64) % 2 ? -1 : 1);
    double b = pgst_decwin[512 - i] * (((512 - i) / 64) % 2 ? -1 : 1);
    ASSERT_DOUBLE_EQ(a, b) << i;
  }
  std::vector<float> before(pgst_decwin, pgst_decwin + 512);
  pgst_layer_t *second = pgst_new_layer();
  EXPECT_EQ(std::vector<float>(pgst_decwin, pgst_decwin + 512), before);
  pgst_delete_layer(second);
  pgst_delete_layer(l);
}

}  // namespace

namespace {

// A mono MPEG-1 layer III frame of 417 bytes whose side information is all
// zeros but for the bits given by their position after the header.
std::vector<uint8_t> mono_frame(std::initializer_list<int> set_bits) {
  std::vector<uint8_t> f(417, 0);
  f[0] = 0xFF, f[1] = 0xFB, f[2] = 0x90, f[3] = 0xC4;
  for (int bit : set_bits) f[4 + bit / 8] |= (uint8_t)(0x80 >> (bit % 8));
  return f;
}

TEST(LayerInput, WindowSwitchingWithBlockType0ResetsTheDecoder) {
  // bit 51: the window-switching flag of granule 0, block type 0 after it
  std::vector<uint8_t> bad = mono_frame({51}), good = mono_frame({});
  std::vector<float> out(1152, 3.0f);
  float *ptr[1] = {out.data()};
  pgst_layer_t *l = pgst_new_layer();
  ASSERT_EQ(pgst_layer_header(l, good.data()), 417);
  EXPECT_EQ(pgstaudio_dolayer3(l, good.data(), 417, ptr, 1), 1152);
  ASSERT_EQ(pgst_layer_header(l, bad.data()), 417);
  EXPECT_EQ(pgstaudio_dolayer3(l, bad.data(), 417, ptr, 1), 0);
  // the next frame only feeds the reservoir, the one after decodes
  pgst_layer_header(l, good.data());
  std::fill(out.begin(), out.end(), 3.0f);
  EXPECT_EQ(pgstaudio_dolayer3(l, good.data(), 417, ptr, 1), 0);
  EXPECT_EQ(out[0], 3.0f);
  pgst_layer_header(l, good.data());
  EXPECT_EQ(pgstaudio_dolayer3(l, good.data(), 417, ptr, 1), 1152);
  EXPECT_EQ(out[0], 0.0f);
  pgst_delete_layer(l);
}

}  // namespace
