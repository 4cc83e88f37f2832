// Keyframe look-ups on a list of 100 000 keyframes as playback does them:
// positions advancing buffer by buffer with the last result as the hint,
// beside std::map answering the same question, by upper_bound alone and by
// the last iterator reused as a hint. The unhinted scan is shown for
// contrast.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "editor/model/floatautos.h"

namespace {

const int KEYFRAMES = 100000;
const int64_t SPACING = 480;  // a keyframe every 10 ms of 48 kHz audio

FloatAutos *make_list(int count = KEYFRAMES) {
  static std::map<int, FloatAutos *> lists;
  FloatAutos *&autos = lists[count];
  if (autos) return autos;
  autos = new FloatAutos(nullptr, nullptr, 0);
  autos->create_objects();
  for (int i = 0; i < count; i++) {
    FloatAuto *a = (FloatAuto *)autos->append_auto();
    a->position = i * SPACING;
    a->value = (float)(i % 100);
  }
  return autos;
}

const std::map<int64_t, float> &make_map() {
  static std::map<int64_t, float> map;
  if (map.empty())
    for (int i = 0; i < KEYFRAMES; i++) map[i * SPACING] = (float)(i % 100);
  return map;
}

// Playback from start to end in buffers of STEP units.
void BM_HintedPrevAuto(benchmark::State &state) {
  FloatAutos *autos = make_list();
  int64_t step = state.range(0);
  int64_t end = KEYFRAMES * SPACING;
  int64_t position = 0;
  Auto *hint = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(autos->get_prev_auto(position, PLAY_FORWARD, hint, 1));
    position += step;
    if (position >= end) position = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintedPrevAuto)->Arg(64)->Arg(4096)->Arg(48000);

void BM_HintedValue(benchmark::State &state) {
  FloatAutos *autos = make_list();
  int64_t step = state.range(0);
  int64_t end = KEYFRAMES * SPACING;
  int64_t position = 0;
  FloatAuto *previous = nullptr, *next = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(autos->get_value(position, PLAY_FORWARD, previous, next));
    position += step;
    if (position >= end) position = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintedValue)->Arg(64)->Arg(4096)->Arg(48000);

void BM_MapUpperBound(benchmark::State &state) {
  const std::map<int64_t, float> &map = make_map();
  int64_t step = state.range(0);
  int64_t end = KEYFRAMES * SPACING;
  int64_t position = 0;
  for (auto _ : state) {
    auto it = map.upper_bound(position);
    if (it != map.begin()) --it;
    benchmark::DoNotOptimize(it);
    position += step;
    if (position >= end) position = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapUpperBound)->Arg(64)->Arg(4096)->Arg(48000);

// What a user of std::map writes for playback steps: the last result is
// kept, and the next look-up steps on from it while the position lies
// within the next two keys, else asks upper_bound.
void BM_MapHintedSteps(benchmark::State &state) {
  const std::map<int64_t, float> &map = make_map();
  int64_t step = state.range(0);
  int64_t end = KEYFRAMES * SPACING;
  int64_t position = 0;
  auto it = map.end();
  for (auto _ : state) {
    bool found = false;
    if (it != map.end() && it->first <= position) {
      for (int steps = 0; steps < 2; steps++) {
        auto next = std::next(it);
        if (next == map.end() || next->first > position) {
          found = true;
          break;
        }
        it = next;
      }
    }
    if (!found) {
      it = map.upper_bound(position);
      if (it != map.begin()) --it;
    }
    benchmark::DoNotOptimize(it);
    position += step;
    if (position >= end) position = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapHintedSteps)->Arg(64)->Arg(4096)->Arg(48000);

// Scrubbing: random positions, the hint carried over from the last one;
// the argument is the number of keyframes.
void BM_HintedRandom(benchmark::State &state) {
  int count = (int)state.range(0);
  FloatAutos *autos = make_list(count);
  std::mt19937_64 random(1);
  Auto *hint = nullptr;
  for (auto _ : state) {
    int64_t position = (int64_t)(random() % (count * SPACING));
    benchmark::DoNotOptimize(autos->get_prev_auto(position, PLAY_FORWARD, hint, 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintedRandom)->Arg(1000)->Arg(10000)->Arg(KEYFRAMES);

void BM_MapRandom(benchmark::State &state) {
  const std::map<int64_t, float> &map = make_map();
  std::mt19937_64 random(1);
  for (auto _ : state) {
    int64_t position = (int64_t)(random() % (KEYFRAMES * SPACING));
    auto it = map.upper_bound(position);
    if (it != map.begin()) --it;
    benchmark::DoNotOptimize(it);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapRandom);

}  // namespace
