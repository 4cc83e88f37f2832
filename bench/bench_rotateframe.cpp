// Rotation of a 1920x1080 RGBA frame, right angle and oblique in both
// sampling modes, on all processors, beside memcpy of the same bytes in as
// many slices on as many threads: the bandwidth floor any whole-frame pass
// has.
#include "base/rotateframe.h"
#include "base/thread.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"

#include <benchmark/benchmark.h>

#include <string.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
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

// Copies a buffer in COUNT slices, one on the caller and one on each of
// COUNT - 1 threads kept for the whole benchmark, as the rotation's workers
// are.
class SliceCopy {
 public:
  SliceCopy(int count, unsigned char *to, const unsigned char *from, size_t size)
      : count(count), to(to), from(from), size(size) {
    for (int i = 1; i < count; i++) workers.emplace_back([this, i] { work(i); });
  }
  ~SliceCopy() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
      generation++;
    }
    wake.notify_all();
    for (std::thread &t : workers) t.join();
  }
  void run() {
    {
      std::lock_guard<std::mutex> hold(lock);
      pending = count - 1;
      generation++;
    }
    wake.notify_all();
    slice(0);
    std::unique_lock<std::mutex> hold(lock);
    done.wait(hold, [this] { return pending == 0; });
  }

 private:
  void slice(int i) {
    size_t begin = size * i / count, end = size * (i + 1) / count;
    memcpy(to + begin, from + begin, end - begin);
  }
  void work(int i) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [&] { return generation != seen; });
        seen = generation;
        if (quit) return;
      }
      slice(i);
      std::lock_guard<std::mutex> hold(lock);
      if (--pending == 0) done.notify_one();
    }
  }
  int count;
  unsigned char *to;
  const unsigned char *from;
  size_t size;
  std::vector<std::thread> workers;
  std::mutex lock;
  std::condition_variable wake, done;
  uint64_t generation = 0;
  int pending = 0;
  bool quit = false;
};

void copy(benchmark::State &state) {
  int cpus = Thread::available_processors();
  std::vector<unsigned char> a(size_t(kW) * kH * 4, 1), b(a.size());
  SliceCopy slices(cpus > 0 ? cpus : 1, b.data(), a.data(), a.size());
  for (auto _ : state) {
    slices.run();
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
