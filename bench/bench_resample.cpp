// The sample-rate converter from 44100 to 48000 Hz over one channel held
// in memory, in requests of 16384 output samples, beside libswresample's
// default filter and libsamplerate's fastest sinc converting the same
// samples in the same run. Rates are output samples per second on one
// core.
#include <benchmark/benchmark.h>
#include <math.h>
#include <samplerate.h>

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "editor/engine/resample.h"

namespace {

const int kIn = 44100, kOut = 48000;
const int kRequest = 16384;

// Ten seconds of two tones at the input rate, repeated without end.
const std::vector<float> &tones() {
  static std::vector<float> samples;
  if (samples.empty()) {
    samples.resize(kIn * 10);
    for (size_t i = 0; i < samples.size(); i++)
      samples[i] = (float)(0.25 * sin(2 * M_PI * 1000 * i / kIn) +
                           0.25 * sin(2 * M_PI * 5000 * i / kIn));
  }
  return samples;
}

// A converter over the tones instead of a file.
class MemoryResample : public Resample {
 public:
  MemoryResample() : Resample(nullptr, 1) {}
  int read_chunk(double *input, int64_t len, int &reset, int iteration) override {
    const std::vector<float> &source = tones();
    int64_t &position = input_position[reading_channel];
    for (int64_t i = 0; i < len; i++)
      input[i] = source[(size_t)((position + i) % (int64_t)source.size())];
    position += len;
    reset = 0;
    return 0;
  }
};

void samples_rate(benchmark::State &state) {
  state.counters["samples/s"] = benchmark::Counter(
      kRequest, benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State &state) {
  MemoryResample resample;
  std::vector<double> out(kRequest);
  int64_t position = 0;
  for (auto _ : state) {
    resample.resample(out.data(), kRequest, kIn, kOut, 0, 0, position);
    position += kRequest;
    benchmark::DoNotOptimize(out.data());
  }
  samples_rate(state);
}

// Input for one request: the samples the output needs, as the others are
// fed.
const int kInputPerRequest = (int)((int64_t)kRequest * kIn / kOut);

void swresample(benchmark::State &state) {
  SwrContext *swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_DBL, kOut, &mono,
                          AV_SAMPLE_FMT_FLT, kIn, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    state.SkipWithError("libswresample would not start");
    return;
  }
  const std::vector<float> &source = tones();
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
}

void samplerate_fastest(benchmark::State &state) {
  int error = 0;
  SRC_STATE *src = src_new(SRC_SINC_FASTEST, 1, &error);
  if (!src) {
    state.SkipWithError("libsamplerate would not start");
    return;
  }
  const std::vector<float> &source = tones();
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
}

}  // namespace

BENCHMARK(ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(swresample)->Unit(benchmark::kMicrosecond);
BENCHMARK(samplerate_fastest)->Unit(benchmark::kMicrosecond);
