// The transfer rectangles a video driver asks the canvas for on every shown
// frame, in fit mode and in scroll mode, beside libavutil's av_reduce of a
// display aspect ratio. They must stay well under 100 ns and allocate
// nothing.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/rational.h>
}

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/windows/canvas.h"

namespace {

class BenchCanvas : public Canvas {
 public:
  BenchCanvas(int scroll) : Canvas(nullptr, nullptr, 0, 0, 960, 540, 0, 0, scroll, 0, 0, 0) {}
  int get_xscroll() override { return 100; }
  int get_yscroll() override { return 50; }
  float get_zoom() override { return 1.5; }
};

struct Project {
  Project() {
    if (!Garbage::garbage) Garbage::garbage = new Garbage;
    if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
    edl = new EDL;
    edl->create_objects();
    GX_Hash empty;
    edl->session->load_defaults(&empty);
    edl->session->output_w = 1920;
    edl->session->output_h = 1080;
    edl->session->aspect_w = 16;
    edl->session->aspect_h = 9;
  }
  EDL *edl;
};

void get_transfers(benchmark::State &state) {
  static Project project;
  BenchCanvas canvas(state.range(0));
  float v[8];
  for (auto _ : state) {
    canvas.get_transfers(project.edl, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 960, 540);
    benchmark::DoNotOptimize(v);
  }
}

void av_reduce_aspect(benchmark::State &state) {
  int num, den, w = 1920;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w);
    av_reduce(&num, &den, (int64_t)w * 9, 1080 * 16, 1 << 30);
    benchmark::DoNotOptimize(num);
    benchmark::DoNotOptimize(den);
  }
}

}  // namespace

BENCHMARK(get_transfers)->ArgName("scroll")->Arg(0)->Arg(1);
BENCHMARK(av_reduce_aspect);
