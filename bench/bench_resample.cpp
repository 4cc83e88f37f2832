// The sample-rate converter from 44100 to 48000 Hz over one channel held
// in memory, in requests of 16384 output samples, beside libswresample
// and libsamplerate's fastest sinc converting the same samples in the same
// run. Rates are output samples per second on one core. Every converter
// is handed its input ready in memory in the precision it works in: the
// double converter and "swresample_double" doubles, the single-precision
// converter, "swresample" and libsamplerate floats; all give doubles
// except libsamplerate, which gives floats.
//
// Each converter's quality is measured from single tones through it and
// printed beside its time: "passband_kHz" is the highest tone frequency up
// to which every tone keeps its level within 1 dB, "stopband_dB" how far
// below the tone everything else it puts out (images and aliases) stays,
// at worst over tones up to 16 kHz. The "swresample" anchor uses the
// shortest filter of libswresample whose figures reach ours: 12 taps cut
// off at 0.85 with a Kaiser window of beta 7.5 give 17 kHz and 76.7 dB
// against our 17 kHz and 75.1 dB (with the default beta 12 taps give
// 16.5 kHz and 53.5 dB; 11 taps reach at best 17 kHz and 69 dB, over
// cut-offs 0.84 to 0.90 and betas 5 to 8; 14 taps cut off at 0.85 give
// 17 kHz and 77.7 dB and take as long as 12);
// "swresample_double" is the same filter fed doubles, which it then
// filters in double precision as ours does;
// "swresample_default" is its default filter, for reference (20.25 kHz,
// 93.6 dB).
#include <benchmark/benchmark.h>
#include <math.h>
#include <samplerate.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>

#include "bench/benchsupport.h"
}

#include "editor/fileio/resample.h"

namespace {

const int kIn = 44100, kOut = 48000;
const int kRequest = 16384;

// Ten seconds of two tones at the input rate, repeated without end, in
// the converter's precision: each side is handed its input ready.
template <class Sample>
const std::vector<Sample> &tones() {
  static std::vector<Sample> samples;
  if (samples.empty()) {
    samples.resize(kIn * 10);
    for (size_t i = 0; i < samples.size(); i++)
      samples[i] = (Sample)(float)(0.25 * sin(2 * M_PI * 1000 * i / kIn) +
                                   0.25 * sin(2 * M_PI * 5000 * i / kIn));
  }
  return samples;
}

// A converter of either precision over samples in memory instead of a file.
template <class Converter, class Sample>
class MemoryResample : public Converter {
 public:
  explicit MemoryResample(const std::vector<Sample> &source = tones<Sample>())
      : Converter(nullptr, 1), source(source) {}
  // Copies in runs up to the end of the source, then on from its start.
  int read_chunk(Sample *input, int64_t len, int &reset, int iteration) override {
    int64_t &position = this->input_position[this->reading_channel];
    int64_t size = (int64_t)source.size();
    for (int64_t done = 0; done < len;) {
      int64_t at = (position + done) % size;
      int64_t run = std::min(len - done, size - at);
      memcpy(input + done, source.data() + at, sizeof(Sample) * run);
      done += run;
    }
    position += len;
    reset = 0;
    return 0;
  }
  const std::vector<Sample> &source;
};

// A converter as the quality measure sees it: input samples at 44100 Hz
// to as many output samples at 48000 Hz as asked for.
typedef std::function<std::vector<double>(const std::vector<float> &, size_t)> Convert;

struct Quality {
  double passband_khz, stopband_db;
};

// Sends tones of 250 Hz to 21 kHz through CONVERT and fits each output's
// middle to a sine of the tone's frequency: its level gives the pass band,
// what is left after taking the sine away gives the stop-band attenuation.
Quality measure(const Convert &convert) {
  const size_t in_len = 24000, out_len = in_len * kOut / kIn;
  const size_t from = 4000, to = out_len - 4000;
  Quality q = {0, 1e9};
  bool passing = true;
  for (double f = 250; f <= 21000; f += 250) {
    std::vector<float> in(in_len);
    for (size_t i = 0; i < in_len; i++) in[i] = (float)(0.5 * sin(2 * M_PI * f * i / kIn));
    std::vector<double> out = convert(in, out_len);
    // Least squares over sine and cosine at the tone's frequency; the
    // converter's delay only turns the phase.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = from; i < to; i++) {
      double w = 2 * M_PI * f * i / kOut, s = sin(w), c = cos(w);
      ss += s * s, cc += c * c, sc += s * c, ys += out[i] * s, yc += out[i] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double tone = 0, rest = 0;
    for (size_t i = from; i < to; i++) {
      double w = 2 * M_PI * f * i / kOut, fit = a * sin(w) + b * cos(w);
      tone += fit * fit;
      rest += (out[i] - fit) * (out[i] - fit);
    }
    double gain_db = 20 * log10(sqrt(a * a + b * b) / 0.5);
    if (passing && fabs(gain_db) <= 1)
      q.passband_khz = f / 1000;
    else
      passing = false;
    if (f <= 16000)
      q.stopband_db = std::min(q.stopband_db, -10 * log10(std::max(rest, 1e-300) / tone));
  }
  return q;
}

void show(benchmark::State &state, const Quality &q) {
  state.counters["passband_kHz"] = q.passband_khz;
  state.counters["stopband_dB"] = q.stopband_db;
}

template <class Converter, class Sample>
std::vector<double> convert_ours(const std::vector<float> &in, size_t out_len) {
  std::vector<Sample> samples(in.begin(), in.end());
  MemoryResample<Converter, Sample> resample(samples);
  std::vector<double> out(out_len);
  resample.resample(out.data(), (int64_t)out_len, kIn, kOut, 0, 0, 0);
  return out;
}

// The input format of libswresample for samples of type SAMPLE.
template <class Sample>
AVSampleFormat sample_format() {
  return sizeof(Sample) == sizeof(double) ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_FLT;
}

// A libswresample context from SAMPLE at 44100 Hz to double at 48000 Hz
// with OPTIONS ("name=value:..." or empty for the defaults).
template <class Sample>
SwrContext *open_swr(const std::string &options) {
  SwrContext *swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_DBL, kOut, &mono, sample_format<Sample>(), kIn,
                          0, nullptr) < 0)
    return nullptr;
  if ((!options.empty() && av_opt_set_from_string(swr, options.c_str(), nullptr, "=", ":") < 0) ||
      swr_init(swr) < 0)
    swr_free(&swr);
  return swr;
}

template <class Sample>
Convert convert_swr(const std::string &options) {
  return [options](const std::vector<float> &tone, size_t out_len) {
    std::vector<Sample> in(tone.begin(), tone.end());
    std::vector<double> out(out_len + 4096);
    SwrContext *swr = open_swr<Sample>(options);
    if (!swr) return std::vector<double>(out_len);
    const uint8_t *i = (const uint8_t *)in.data();
    uint8_t *o = (uint8_t *)out.data();
    int got = swr_convert(swr, &o, (int)out.size(), &i, (int)in.size());
    swr_free(&swr);
    // The filter's delay is compensated by libswresample itself.
    out.resize(std::max(got, 0));
    out.resize(out_len);
    return out;
  };
}

void samples_rate(benchmark::State &state) {
  state.counters["samples/s"] =
      benchmark::Counter(kRequest, benchmark::Counter::kIsIterationInvariantRate);
}

// The double converter, which the file layer uses for sources of
// integer samples, and the single-precision one, which it uses for float
// sources. Each copies its input from memory into its chunk, as the file
// layer would read it there.
template <class Converter, class Sample>
void run_ours(benchmark::State &state) {
  static const Quality quality = measure(convert_ours<Converter, Sample>);
  MemoryResample<Converter, Sample> resample;
  std::vector<double> out(kRequest);
  int64_t position = 0;
  for (auto _ : state) {
    resample.resample(out.data(), kRequest, kIn, kOut, 0, 0, position);
    position += kRequest;
    benchmark::DoNotOptimize(out.data());
  }
  samples_rate(state);
  show(state, quality);
}

void ours(benchmark::State &state) { run_ours<Resample, double>(state); }
void ours_float(benchmark::State &state) { run_ours<Resample_float, float>(state); }

// Input for one request: the samples the output needs, as the others are
// fed.
const int kInputPerRequest = (int)((int64_t)kRequest * kIn / kOut);

template <class Sample>
void run_swresample(benchmark::State &state, const std::string &options) {
  Quality quality = measure(convert_swr<Sample>(options));
  SwrContext *swr = open_swr<Sample>(options);
  if (!swr) {
    state.SkipWithError("libswresample would not start");
    return;
  }
  const std::vector<Sample> &source = tones<Sample>();
  std::vector<double> out(kRequest + 1024);
  size_t position = 0;
  for (auto _ : state) {
    if (position + kInputPerRequest > source.size()) position = 0;
    const uint8_t *in = (const uint8_t *)(source.data() + position);
    uint8_t *o = (uint8_t *)out.data();
    int got = swr_convert(swr, &o, (int)out.size(), &in, kInputPerRequest);
    position += kInputPerRequest;
    benchmark::DoNotOptimize(got);
  }
  swr_free(&swr);
  samples_rate(state);
  show(state, quality);
}

const char *kEqualQuality = "filter_size=12:cutoff=0.85:kaiser_beta=7.5";

void swresample(benchmark::State &state) { run_swresample<float>(state, kEqualQuality); }
void swresample_double(benchmark::State &state) { run_swresample<double>(state, kEqualQuality); }
void swresample_default(benchmark::State &state) { run_swresample<float>(state, ""); }

// libsamplerate's fastest sinc over the whole input at once. Its output
// starts after the filter's delay, which turns only the tones' phase.
std::vector<double> convert_samplerate(const std::vector<float> &in, size_t out_len) {
  std::vector<float> out(out_len);
  SRC_DATA data = {};
  data.data_in = in.data();
  data.input_frames = (long)in.size();
  data.data_out = out.data();
  data.output_frames = (long)out.size();
  data.src_ratio = (double)kOut / kIn;
  if (src_simple(&data, SRC_SINC_FASTEST, 1)) return std::vector<double>(out_len);
  std::vector<double> result(out.begin(), out.begin() + data.output_frames_gen);
  result.resize(out_len);
  return result;
}

void samplerate_fastest(benchmark::State &state) {
  static const Quality quality = measure(convert_samplerate);
  int error = 0;
  SRC_STATE *src = src_new(SRC_SINC_FASTEST, 1, &error);
  if (!src) {
    state.SkipWithError("libsamplerate would not start");
    return;
  }
  const std::vector<float> &source = tones<float>();
  std::vector<float> out(kRequest + 1024);
  size_t position = 0;
  for (auto _ : state) {
    if (position + kInputPerRequest > source.size()) position = 0;
    SRC_DATA data = {};
    data.data_in = source.data() + position;
    data.input_frames = kInputPerRequest;
    data.data_out = out.data();
    data.output_frames = (long)out.size();
    data.src_ratio = (double)kOut / kIn;
    src_process(src, &data);
    position += kInputPerRequest;
    benchmark::DoNotOptimize(data.output_frames_gen);
  }
  src_delete(src);
  samples_rate(state);
  show(state, quality);
}

}  // namespace

BENCHMARK(ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(ours_float)->Unit(benchmark::kMicrosecond);
BENCHMARK(swresample)->Unit(benchmark::kMicrosecond);
BENCHMARK(swresample_double)->Unit(benchmark::kMicrosecond);
BENCHMARK(swresample_default)->Unit(benchmark::kMicrosecond);
BENCHMARK(samplerate_fastest)->Unit(benchmark::kMicrosecond);

// Each block takes microseconds, so the load of the machine shifts between
// one converter and the next: short repetitions of all of them in random
// order, compared by their medians, put every converter under the same load.
// Bursts of load from outside slow whole repetitions by a fifth or more, up
// to four in nine: twenty-one repetitions keep such bursts off the medians.
int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 21); }
