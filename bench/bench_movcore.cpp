// Opening the tables of a two-hour movie and finding its frames: the
// indexed lookups beside the plain walk over the tables, and libavformat
// opening the same file as the outside reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "movcore/quicktime.h"

namespace {

const int kFrames = 25 * 7200;  // two hours at 25 frames per second
const int kAudioChunk = 1920;   // 48 kHz samples per video frame

// Runs BODY with standard error silenced (the codec search reports tracks
// it has no codec for).
template <typename Body>
void quietly(Body body) {
  fflush(stderr);
  int saved = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  body();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(null);
}

// A movie whose tables describe two hours of video in chunks of 1 to 3
// frames of varying size and stereo PCM audio in one chunk per frame. Only
// the tables are real; the media data is left out.
const std::string &movie_path() {
  static std::string path;
  if (!path.empty()) return path;
  char name[] = "/tmp/bench_movcore_XXXXXX";
  int fd = mkstemp(name);
  close(fd);
  path = name;
  std::mt19937 random(1);
  quietly([&] {
    quicktime_t *file = quicktime_open(path.c_str(), 0, 1);
    quicktime_trak_t *video = quicktime_add_trak(file);
    quicktime_trak_init_video(file, video, 720, 576, 25, "jpeg");
    quicktime_trak_t *audio = quicktime_add_trak(file);
    quicktime_trak_init_audio(file, audio, 2, 48000, 16, "twos");
    quicktime_stbl_t *v = &video->mdia.minf.stbl, *a = &audio->mdia.minf.stbl;
    int64_t offset = 16, frame = 0, chunk = 0;
    while (frame < kFrames) {
      int frames = 1 + (int)(chunk % 3);
      if (frame + frames > kFrames) frames = (int)(kFrames - frame);
      chunk++;
      quicktime_update_stco(&v->stco, chunk, offset);
      quicktime_update_stsc(&v->stsc, chunk, frames);
      for (int i = 0; i < frames; i++) {
        int64_t size = 2000 + random() % 40000;
        quicktime_update_stsz(&v->stsz, frame++, size);
        offset += size;
      }
      quicktime_update_stco(&a->stco, chunk, offset);
      quicktime_update_stsc(&a->stsc, chunk, kAudioChunk * frames);
      offset += kAudioChunk * frames * 4;
    }
    quicktime_close(file);
  });
  atexit([] { unlink(path.c_str()); });
  return path;
}

void BM_OpenTables(benchmark::State &state) {
  const std::string &path = movie_path();
  quietly([&] {
    for (auto _ : state) {
      quicktime_t *file = quicktime_open(path.c_str(), 1, 0);
      if (!file) state.SkipWithError("open failed");
      benchmark::DoNotOptimize(file);
      quicktime_close(file);
    }
  });
}
BENCHMARK(BM_OpenTables)->Unit(benchmark::kMillisecond);

void BM_OpenLibavformat(benchmark::State &state) {
  const std::string &path = movie_path();
  for (auto _ : state) {
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("libavformat could not open the movie");
      break;
    }
    benchmark::DoNotOptimize(context);
    avformat_close_input(&context);
  }
}
BENCHMARK(BM_OpenLibavformat)->Unit(benchmark::kMillisecond);

// Random frames and audio samples across the whole movie, as seeking
// does.
template <bool indexed>
void lookups(benchmark::State &state) {
  quicktime_t *file = nullptr;
  quietly([&] { file = quicktime_open(movie_path().c_str(), 1, 0); });
  quicktime_trak_t *video = file->vtracks[0].track, *audio = file->atracks[0].track;
  std::mt19937 random(2);
  std::vector<int64_t> frames(1 << 16), samples(1 << 16);
  for (auto &f : frames) f = random() % kFrames;
  for (auto &s : samples) s = random() % ((int64_t)kFrames * kAudioChunk);
  size_t i = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    size_t k = i++ & (frames.size() - 1);
    if (indexed)
      sum += quicktime_sample_to_offset(file, video, frames[k]) +
             quicktime_sample_to_offset(file, audio, samples[k]);
    else
      sum += quicktime_sample_to_offset_walk(file, video, frames[k]) +
             quicktime_sample_to_offset_walk(file, audio, samples[k]);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(2 * state.iterations());  // a frame and a sample each
  quicktime_close(file);
}

void BM_LookupIndexed(benchmark::State &state) { lookups<true>(state); }
void BM_LookupWalk(benchmark::State &state) { lookups<false>(state); }
BENCHMARK(BM_LookupIndexed)->Iterations(1000000);
BENCHMARK(BM_LookupWalk);

}  // namespace
