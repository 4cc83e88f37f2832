// The sample-rate converter as the file layer uses it, over WAV files sox
// makes: conversions against sox's and libsamplerate's best converters
// (within what a 20-tap windowed sinc allows), requests of any size giving
// the same samples across chunk boundaries, seeks, single precision, and
// positions beyond 32 bits.
#include <gtest/gtest.h>
#include <math.h>
#include <samplerate.h>

#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/fileio/resample.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"

namespace {

using namespace vztest;

// Two tones at a quarter of full scale each, long enough for several
// chunks of 65536 input samples.
const char *kTones = "synth 3 sine 1000 synth 3 sine mix 5000 vol 0.5";

class Resampling : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("sox");
    mediatest::init_globals();
  }

  bool sox(const std::string &args) {
    return run_command("cd " + shell_quote(dir.path()) + " && sox -D " + args +
                       " 2>/dev/null") == 0;
  }
  // A mono WAV of the tones at RATE; its path.
  std::string source(int rate) {
    std::string name = "tones" + std::to_string(rate) + ".wav";
    EXPECT_TRUE(sox("-n -r " + std::to_string(rate) +
                    " -c 1 -e floating-point -b 32 " + name + " " + kTones));
    return dir.file(name);
  }
  std::vector<float> read_f32(const std::string &path) {
    std::string raw = dir.file("read.raw");
    std::vector<uint8_t> data;
    if (!sox(shell_quote(path) + " -t f32 " + shell_quote(raw)) ||
        !read_file(raw, data))
      ADD_FAILURE() << "sox could not read " << path;
    const float *f = (const float *)data.data();
    return std::vector<float>(f, f + data.size() / sizeof(float));
  }

  // The file's samples at RATE through the file layer, read from START in
  // requests of the sizes given (the last repeated) until LENGTH.
  std::vector<double> read(const std::string &path, int rate, int64_t start,
                           int64_t length, std::vector<int64_t> requests) {
    std::vector<double> out(length);
    Asset *asset = new Asset(path.c_str());
    File file;
    EXPECT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
    file.set_audio_position(start, (float)rate);
    size_t r = 0;
    for (int64_t done = 0; done < length;) {
      int64_t n =
          std::min(requests[std::min(r++, requests.size() - 1)], length - done);
      EXPECT_EQ(file.read_samples(out.data() + done, n, rate), 0);
      done += n;
    }
    file.close_file();
    Garbage::delete_object(asset);
    return out;
  }

  // Signal to difference in dB over [FROM, TO).
  static double snr(const std::vector<double> &ours,
                    const std::vector<float> &ref, size_t from, size_t to) {
    double signal = 0, noise = 0;
    for (size_t i = from; i < to && i < ours.size() && i < ref.size(); i++) {
      signal += (double)ref[i] * ref[i];
      noise += (ours[i] - ref[i]) * (ours[i] - ref[i]);
    }
    return 10 * log10(signal / std::max(noise, 1e-30));
  }

  TempDir dir;
};

// sox's very high quality rate and libsamplerate's best sinc are both far
// more exact than 20 taps: the difference measures our filter's passband
// error and aliasing. Each stretch of 16384 output samples is measured on
// its own, so a fault at a chunk boundary shows.
TEST_F(Resampling, MatchesSoxAndLibsamplerate) {
  struct Case {
    int in_rate, out_rate;
    double min_snr;
  } cases[] = {
      // The tone of 5000 Hz lies higher in the band of a lower rate, where
      // the short filter droops more.
      {44100, 48000, 85},
      {48000, 44100, 60},
      {96000, 48000, 82},
      {32000, 48000, 58},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.in_rate) + " to " +
                 std::to_string(c.out_rate));
    std::string path = source(c.in_rate);
    int64_t length = (int64_t)3 * c.out_rate;
    std::vector<double> ours = read(path, c.out_rate, 0, length, {4096});

    ASSERT_TRUE(sox(shell_quote(path) + " -r " + std::to_string(c.out_rate) +
                    " -e floating-point -b 32 sox.wav rate -v"));
    std::vector<float> by_sox = read_f32(dir.file("sox.wav"));

    std::vector<float> input = read_f32(path);
    std::vector<float> by_src(length + 64);
    SRC_DATA data = {};
    data.data_in = input.data();
    data.input_frames = (long)input.size();
    data.data_out = by_src.data();
    data.output_frames = (long)by_src.size();
    data.src_ratio = (double)c.out_rate / c.in_rate;
    ASSERT_EQ(src_simple(&data, SRC_SINC_BEST_QUALITY, 1), 0);
    by_src.resize(data.output_frames_gen);

    // The ends, where the references fade in and out, are left out.
    for (size_t from = 512; from + 16384 < (size_t)length - 512;
         from += 16384) {
      SCOPED_TRACE(from);
      EXPECT_GT(snr(ours, by_sox, from, from + 16384), c.min_snr);
      EXPECT_GT(snr(ours, by_src, from, from + 16384), c.min_snr);
    }
  }
}

// However the reads are cut, the samples are those of one long read; a
// read after a seek gives what the long read gave there, also across a
// chunk boundary; single precision stays within float rounding.
TEST_F(Resampling, RequestsAndSeeksReadTheSameSamples) {
  std::string path = source(44100);
  const int rate = 48000;
  const int64_t length = 150000;
  std::vector<double> whole = read(path, rate, 0, length, {length});
  struct Case {
    const char *name;
    int64_t start;
    std::vector<int64_t> requests;
  } cases[] = {
      {"fragments of 4096", 0, {4096}},
      {"uneven requests", 0, {1, 1023, 70000, 3, 17}},
      {"a seek to 5000", 5000, {2048}},
      {"a seek across the first chunk's end", 71000, {700, 5000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> part =
        read(path, rate, c.start, length - c.start, c.requests);
    double worst = 0;
    for (int64_t i = 0; i < length - c.start; i++)
      worst = std::max(worst, fabs(part[i] - whole[c.start + i]));
    EXPECT_LT(worst, 1e-9);
  }

  // The float converter over the same file.
  Asset *asset = new Asset(path.c_str());
  File file;
  ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
  Resample_float single(&file, 1);
  std::vector<double> out(length);
  for (int64_t done = 0; done < length; done += 4096) {
    int64_t n = std::min<int64_t>(4096, length - done);
    single.resample(out.data() + done, n, 44100, rate, 0, 0, done);
  }
  double worst = 0;
  for (int64_t i = 0; i < length; i++)
    worst = std::max(worst, fabs(out[i] - whole[i]));
  EXPECT_LT(worst, 2e-5);
  file.close_file();
  Garbage::delete_object(asset);

  // A caller reading floats gets the float converter's samples from the
  // file layer itself.
  asset = new Asset(path.c_str());
  File floats;
  ASSERT_EQ(floats.open_file(nullptr, asset, 1, 0), 0);
  floats.set_audio_position(0, (float)rate);
  std::vector<float> read_floats(length);
  for (int64_t done = 0; done < length; done += 4096) {
    int64_t n = std::min<int64_t>(4096, length - done);
    ASSERT_EQ(floats.read_samples(nullptr, n, rate, read_floats.data() + done),
              0);
  }
  int64_t differing = 0;
  for (int64_t i = 0; i < length; i++)
    differing += read_floats[i] != (float)out[i];
  EXPECT_EQ(differing, 0);
  floats.close_file();
  Garbage::delete_object(asset);
}

// A converter over a counting source: the positions of the chunks read,
// and whether each started afresh.
class CountingResample : public Resample {
 public:
  CountingResample() : Resample(nullptr, 2) {}
  int read_chunk(double *input, int64_t len, int &reset,
                 int iteration) override {
    int64_t &position = input_position[reading_channel];
    starts.push_back(position);
    resets.push_back(reset);
    reset = 0;
    for (int64_t i = 0; i < len; i++)
      input[i] = sin((double)(position + i) * 0.01);
    position += len;
    return 0;
  }
  std::vector<int64_t> starts;
  std::vector<int> resets;
};

// Requests that follow each other go on without a reset, a jump starts
// afresh from the time asked for, at positions far past 32 bits too.
TEST(ResampleChannels, ContinueOrStartAfreshAtAnyPosition) {
  const int64_t far = (int64_t)3 << 32;
  struct Case {
    const char *name;
    int64_t first, second;
    int second_resets;
  } cases[] = {
      {"following requests from 0", 0, 1024, 0},
      {"a jump from 2048 to 5000", 0, 5000, 1},
      {"following requests past 32 bits", far, far + 1024, 0},
      {"one sample early still follows", 0, 1023, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CountingResample resample;
    std::vector<double> out(1024);
    // Ratio 2: the time asked for is twice the output position.
    resample.resample(out.data(), 1024, 96000, 48000, 1, 0, c.first);
    ASSERT_EQ(resample.resets.size(), 1u);
    EXPECT_EQ(resample.resets[0], c.first != 0);
    if (c.first) {
      EXPECT_EQ(resample.starts[0], 2 * c.first - 25);
      // With a reset the first sample is the source at twice the position.
      EXPECT_NEAR(out[0], sin(2.0 * c.first * 0.01), 0.02);
    }
    size_t chunks = resample.starts.size();
    resample.resample(out.data(), 1024, 96000, 48000, 1, 0, c.second);
    // A following request is served from what the first chunk made.
    if (!c.second_resets) {
      EXPECT_EQ(resample.starts.size(), chunks);
    } else {
      ASSERT_GT(resample.starts.size(), chunks);
      EXPECT_EQ(resample.resets[chunks], 1);
      EXPECT_EQ(resample.starts[chunks], 2 * c.second - 25);
    }
    // The other channel was never touched.
    EXPECT_EQ(resample.get_output_size(0), 0);
  }
}

// A converter over two channels of different tones, each chunk of a
// channel read from where that channel's last one ended.
class TwoToneResample : public Resample {
 public:
  TwoToneResample() : Resample(nullptr, 2) {}
  int read_chunk(double *input, int64_t len, int &reset,
                 int iteration) override {
    int64_t &position = input_position[reading_channel];
    double step = reading_channel ? 0.013 : 0.01;
    for (int64_t i = 0; i < len; i++)
      input[i] = sin((double)(position + i) * step);
    position += len;
    reset = 0;
    return 0;
  }
};

// Each channel keeps the chunk its outputs come from: reading the channels
// in turns, in requests that end inside chunks and cross their ends, gives
// what reading each channel alone gives, sample for sample.
TEST(ResampleChannels, ChannelsReadInTurnsGiveWhatEachGivesAlone) {
  const int64_t length = 200000;
  std::vector<double> alone[2];
  for (int ch = 0; ch < 2; ch++) {
    TwoToneResample resample;
    alone[ch].resize(length);
    resample.resample(alone[ch].data(), length, 44100, 48000, ch, 0, 0);
  }
  TwoToneResample resample;
  std::vector<double> turns[2] = {std::vector<double>(length),
                                  std::vector<double>(length)};
  const int64_t requests[] = {5000, 70000, 1, 30000};
  int64_t done = 0;
  for (int r = 0; done < length; r++) {
    int64_t n = std::min<int64_t>(requests[r % 4], length - done);
    for (int ch = 0; ch < 2; ch++)
      resample.resample(turns[ch].data() + done, n, 44100, 48000, ch, 0, done);
    done += n;
  }
  for (int ch = 0; ch < 2; ch++) {
    int64_t differing = 0;
    for (int64_t i = 0; i < length; i++)
      differing += turns[ch][i] != alone[ch][i];
    EXPECT_EQ(differing, 0) << "channel " << ch;
  }
  // The two channels carry their own tones.
  EXPECT_NE(alone[0][1000], alone[1][1000]);
}

// Integral ratios filter with 21 taps centred on the middle phase, others
// with 20, cut off at 0.9 of the lower Nyquist frequency; at ratio 1 the
// output is the input, without delay.
TEST(ResampleFilter, TapsAndCutoffFollowTheRatio) {
  struct Case {
    int in_rate, out_rate;
    int taps;
    double cutoff;
  } cases[] = {
      {48000, 48000, 21, 0.9}, {44100, 48000, 20, 0}, {96000, 48000, 21, 0.45}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in_rate);
    CountingResample resample;
    std::vector<double> out(4096);
    resample.resample(out.data(), 4096, c.in_rate, c.out_rate, 0, 0, 0);
    int used = 0;
    for (int j = 0; j < RESAMPLE_TAPS; j++)
      used += fabs(resample.table[160][j]) > 1e-12;
    // The window's ends weigh nothing.
    EXPECT_EQ(used, c.taps - 2);
    if (c.cutoff) {
      EXPECT_DOUBLE_EQ(resample.table[160][c.taps / 2], c.cutoff);
    }
    if (c.in_rate == c.out_rate) {
      for (int k = 16; k < 4096; k++)
        ASSERT_NEAR(out[k], sin(k * 0.01), 1e-3) << k;
    }
  }
}

}  // namespace

// A converter of either precision over a fixed noise, which makes any
// shift of the filter's phase show as a large difference.
template <class Converter, class Sample>
class NoiseResample : public Converter {
 public:
  NoiseResample() : Converter(nullptr, 1) {}
  int read_chunk(Sample *input, int64_t len, int &reset,
                 int iteration) override {
    int64_t &position = this->input_position[this->reading_channel];
    for (int64_t i = 0; i < len; i++) {
      // A hash of the position, so a seek reads the same samples again.
      uint64_t x = (uint64_t)(position + i) * 0x9e3779b97f4a7c15ull;
      x ^= x >> 29;
      x *= 0xbf58476d1ce4e5b9ull;
      x ^= x >> 32;
      input[i] = (Sample)((double)(x & 0xffffff) / 0x800000 - 1);
    }
    position += len;
    reset = 0;
    return 0;
  }
};

// Restores the filter form the converters had.
struct KeepFilterKind {
  int kind = resample_filter_kind();
  ~KeepFilterKind() { resample_set_filter_kind(kind); }
};

// Converts 200000 outputs at the ratio of IN_RATE to OUT_RATE in requests
// of REQUEST samples, after a seek to START, with the filter form KIND.
template <class Converter, class Sample>
std::vector<double> convert_noise(int kind, int in_rate, int out_rate,
                                  int64_t start, int64_t request) {
  EXPECT_TRUE(resample_set_filter_kind(kind));
  NoiseResample<Converter, Sample> resample;
  const int64_t length = 200000;
  std::vector<double> out(length);
  for (int64_t done = 0; done < length; done += request) {
    int64_t n = std::min(request, length - done);
    resample.resample(out.data() + done, n, in_rate, out_rate, 0, 0,
                      start + done);
  }
  return out;
}

// The vector forms place every output on the same input samples and phase
// as the plain form and only add the products of a row in another order.
// Inputs lie within [-1, 1] and a row's taps add up to at most about 1.5
// in magnitude, so reordering 21 products moves a sum by at most
// 21 * 1.5 units of rounding of the type: under 1e-14 in double, 4e-6 in
// single precision. A wrong phase or input sample moves it by 1e-3 or
// more.
TEST(ResampleFilter, VectorFormsMatchThePlainForm) {
  KeepFilterKind keep;
  struct Case {
    int in_rate, out_rate;
    int64_t start, request;
  } cases[] = {
      {44100, 48000, 0, 16384}, {44100, 48000, 123457, 1000},
      {48000, 44100, 0, 4093},  {96000, 48000, 7, 65536},
      {48000, 48000, 0, 3},     {8000, 48000, 99991, 20000},
      {22050, 44100, 0, 50000}, {48000, 32000, 5, 777},
  };
  int kinds[] = {RESAMPLE_SSE2, RESAMPLE_AVX2};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.in_rate) + " to " +
                 std::to_string(c.out_rate) + " from " +
                 std::to_string(c.start));
    std::vector<double> plain = convert_noise<Resample, double>(
        RESAMPLE_PLAIN, c.in_rate, c.out_rate, c.start, c.request);
    std::vector<double> plain_float = convert_noise<Resample_float, float>(
        RESAMPLE_PLAIN, c.in_rate, c.out_rate, c.start, c.request);
    // The noise is far from silent, so a form that wrote nothing shows.
    double level = 0;
    for (double x : plain) level = std::max(level, fabs(x));
    EXPECT_GT(level, 0.5);
    for (int kind : kinds) {
      if (!resample_set_filter_kind(kind)) continue;
      SCOPED_TRACE(kind == RESAMPLE_SSE2 ? "SSE2" : "AVX2");
      std::vector<double> vector = convert_noise<Resample, double>(
          kind, c.in_rate, c.out_rate, c.start, c.request);
      std::vector<double> vector_float = convert_noise<Resample_float, float>(
          kind, c.in_rate, c.out_rate, c.start, c.request);
      double worst = 0, worst_float = 0;
      for (size_t i = 0; i < plain.size(); i++) {
        worst = std::max(worst, fabs(vector[i] - plain[i]));
        worst_float =
            std::max(worst_float, fabs(vector_float[i] - plain_float[i]));
      }
      EXPECT_LT(worst, 1e-14);
      EXPECT_LT(worst_float, 4e-6);
    }
  }
}

// The filter table of a converter at IN_RATE that runs after one at
// BEFORE_RATE.
std::vector<double> table_after(int before_rate, int in_rate) {
  std::vector<double> out(4096);
  NoiseResample<Resample, double> before;
  before.resample(out.data(), 4096, before_rate, 48000, 0, 0, 0);
  NoiseResample<Resample, double> resample;
  resample.resample(out.data(), 4096, in_rate, 48000, 0, 0, 0);
  const double *table = &resample.table[0][0];
  return std::vector<double>(table, table + RESAMPLE_PHASES * RESAMPLE_TAPS);
}

// Converters share the table built last and the chunks of converters gone.
// A converter's table is its ratio's whether the one before it ran at its
// ratio (the table then comes from the last one built) or at another (it is
// built again), and it gives the same outputs, sample for sample, in every
// filter form and both precisions.
TEST(ResampleFilter, ConvertersAfterOthersGiveTheSameOutputs) {
  KeepFilterKind keep;
  struct Case {
    int in_rate, other_rate;
  } cases[] = {{44100, 96000}, {96000, 44100}, {48000, 88200}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.in_rate) + " after " +
                 std::to_string(c.other_rate));
    std::vector<double> built = table_after(c.other_rate, c.in_rate);
    EXPECT_TRUE(table_after(c.in_rate, c.in_rate) == built);
    EXPECT_FALSE(table_after(c.in_rate, c.other_rate) == built);
    for (int kind : {RESAMPLE_PLAIN, RESAMPLE_SSE2, RESAMPLE_AVX2}) {
      if (!resample_set_filter_kind(kind)) continue;
      SCOPED_TRACE(kind);
      convert_noise<Resample, double>(kind, c.other_rate, 48000, 0, 65536);
      convert_noise<Resample_float, float>(kind, c.other_rate, 48000, 0, 65536);
      std::vector<double> fresh =
          convert_noise<Resample, double>(kind, c.in_rate, 48000, 0, 5000);
      std::vector<double> fresh_float =
          convert_noise<Resample_float, float>(kind, c.in_rate, 48000, 0, 5000);
      std::vector<double> kept =
          convert_noise<Resample, double>(kind, c.in_rate, 48000, 0, 5000);
      std::vector<double> kept_float =
          convert_noise<Resample_float, float>(kind, c.in_rate, 48000, 0, 5000);
      EXPECT_TRUE(kept == fresh);
      EXPECT_TRUE(kept_float == fresh_float);
    }
  }
}

// A source that fills only the first 1000 samples of each chunk and leaves the
// rest as it finds it.
class ShortResample : public Resample {
 public:
  ShortResample() : Resample(nullptr, 1) {}
  int read_chunk(double *input, int64_t len, int &reset,
                 int iteration) override {
    for (int64_t i = 0; i < len && i < 1000; i++) input[i] = 1;
    reset = 0;
    return 0;
  }
};

// A chunk kept from a converter gone is as clear as a new one: the noise
// the one before left in it does not come out of a source that leaves it
// unwritten.
TEST(ResampleChannels, KeptChunksStartClear) {
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    convert_noise<Resample, double>(resample_filter_kind(), 44100, 48000, 0,
                                    65536);
    ShortResample resample;
    std::vector<double> out(20000);
    resample.resample(out.data(), (int64_t)out.size(), 44100, 48000, 0, 0, 0);
    // Past the filled samples and the filter's reach, silence.
    int64_t noisy = 0;
    for (size_t i = 1200; i < out.size(); i++) noisy += out[i] != 0;
    EXPECT_EQ(noisy, 0);
    EXPECT_NEAR(out[500], 1, 0.01);
  }
}
