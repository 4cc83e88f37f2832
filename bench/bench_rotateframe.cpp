// Rotation of a 1920x1080 RGBA frame, right angle and oblique in both
// sampling modes, on all processors, beside memcpy of the same bytes: the
// bandwidth floor any whole-frame pass has.
#include "base/rotateframe.h"
#include "base/thread.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"

#include <benchmark/benchmark.h>

#include <string.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;

void set_counters(benchmark::State &state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kW) * kH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void fill(VFrame &f) {
  std::mt19937 rng(1);
  for (long k = 0; k < f.get_data_size(); k++) f.get_data()[k] = (unsigned char)rng();
}

void rotation(benchmark::State &state, double angle, int interpolate) {
  int cpus = Thread::available_processors();
  VFrame in(nullptr, kW, kH, GX_RGBA8888, -1), out(nullptr, kW, kH, GX_RGBA8888, -1);
  fill(in);
  RotateFrame rotate(cpus > 0 ? cpus : 1, kW, kH);
  rotate.rotate(&out, &in, angle, interpolate);  // the table, outside the timing
  for (auto _ : state) {
    rotate.rotate(&out, &in, angle, interpolate);
    benchmark::DoNotOptimize(out.get_data());
    benchmark::ClobberMemory();
  }
  set_counters(state);
}

void copy(benchmark::State &state) {
  std::vector<unsigned char> a(size_t(kW) * kH * 4, 1), b(a.size());
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  set_counters(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

BENCHMARK_CAPTURE(rotation, right_angle_90, 90.0, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rotation, half_turn_180, 180.0, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rotation, oblique_nearest, 30.0, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(rotation, oblique_bilinear, 30.0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(copy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
