// One playback fragment (4096 samples, stereo) converted from doubles into
// the driver's interleaved integers, beside libswresample's conversion of the
// same planar doubles to interleaved 16-bit.
#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "base/sema.h"
#include "editor/devices/audiodevice.h"

namespace {

// Both benchmarks convert this same amount, 4096 samples in each of two channels or 8192 values a
// pass, so their item rates can be set side by side.
const int kSamples = 4096;
const int kChannels = 2;

// The values run from -1000 / 900 to 1000 / 900, about -1.11 to 1.11, so some of the input lies
// beyond full scale. Sample 0 of channel 0 gives -1.11 and sample 0 of channel 1 gives -989 / 900,
// about -1.10.
std::vector<std::vector<double>> fragment() {
  std::vector<std::vector<double>> data(kChannels, std::vector<double>(kSamples));
  for (int c = 0; c < kChannels; c++) {
    for (int i = 0; i < kSamples; i++) {
      data[c][i] = ((i * 37 + c * 11) % 2001 - 1000) / 900.0;
    }
  }
  return data;
}

void BM_ArmBuffer(benchmark::State &state) {
  auto data = fragment();
  double *channels[] = {data[0].data(), data[1].data()};
  AudioDevice device;
  device.output_open = 1;
  device.obits = (int)state.range(0);
  device.ochannels = kChannels;
  device.play_dither = (int)state.range(1);
  for (auto _ : state) {
    device.arm_buffer(0, channels, kSamples);
    // Hand the buffer straight back, as the output thread would.
    device.play_lock[0]->lock("bench");
    // The hand-back happens on the benchmark's own thread inside the timed loop, so the cost of
    // both lock calls is part of the result.
    device.arm_lock[0]->unlock();
    benchmark::DoNotOptimize(device.out_buffer[0]);
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kChannels);
}
// Each pair is output bits, then dither. The 16-bit run without dither is the one that matches the
// libswresample benchmark's output format.
BENCHMARK(BM_ArmBuffer)->Args({16, 0})->Args({16, 1})->Args({24, 0})->Args({32, 0});

void BM_SwresampleS16(benchmark::State &state) {
  auto data = fragment();
  const uint8_t *in[] = {(const uint8_t *)data[0].data(), (const uint8_t *)data[1].data()};
  std::vector<int16_t> out(kSamples * kChannels);
  uint8_t *out_planes[] = {(uint8_t *)out.data()};
  SwrContext *swr = 0;
  AVChannelLayout layout = AV_CHANNEL_LAYOUT_STEREO;
  // Layout and rate are the same on both sides, so the context changes the sample format and
  // interleaves but does not resample.
  swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, 48000, &layout, AV_SAMPLE_FMT_DBLP, 48000,
                      0, 0);
  swr_init(swr);
  for (auto _ : state) {
    // Both counts are samples per channel, not 8192 in total. With equal rates, room for 4096
    // holds the whole result.
    swr_convert(swr, out_planes, kSamples, in, kSamples);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kChannels);
  swr_free(&swr);
}
BENCHMARK(BM_SwresampleS16);

}  // namespace
