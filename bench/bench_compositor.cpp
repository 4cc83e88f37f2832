// The transfer rectangles a video driver asks the canvas for on every shown
// frame, in fit mode and in scroll mode, beside libavutil's av_reduce of a
// display aspect ratio: well under 100 ns and no allocation. And the
// compositor's hit test of a click against a 200-point mask outline beside
// cairo's in-fill test of the same path: under 2 ms.
#include <benchmark/benchmark.h>

#include "bench/benchsupport.h"
#include <cairo.h>
#include <math.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "toolkit/gxwindow.h"

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/maskautos.h"
#include "editor/windows/canvas.h"
#include "editor/windows/maskoutline.h"

namespace {

// Times canvas geometry, mask hit testing and frame display, each next to a library routine that
// does comparable work. BenchCanvas needs no window and Project supplies a 1920x1080, 16:9 edit
// list, which the transfer and driver benchmarks each build once. Both hit tests draw on the same
// Outline and ask about the same click, so their times can be compared. Setup stays outside the
// timed loops; only what stands inside them is measured.
class BenchCanvas : public Canvas {
 public:
  BenchCanvas(int scroll) : Canvas(nullptr, nullptr, 0, 0, 960, 540, 0, 0, scroll, 0, 0, 0) {}
  int get_xscroll() override { return 100; }
  int get_yscroll() override { return 50; }
  float get_zoom() override { return 1.5; }
};

struct Project {
  Project() {
    // These two are static and shared by the whole process, while two benchmarks each hold a
    // Project, so the second one built keeps what the first made. Both are in place before the EDL
    // is constructed.
    if (!Garbage::garbage) Garbage::garbage = new Garbage;
    if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
    edl = new EDL;
    edl->create_objects();
    GX_Hash empty;
    edl->session->load_defaults(&empty);
    // Set after load_defaults, so that the measured geometry does not depend on the default
    // values.
    edl->session->output_w = 1920;
    edl->session->output_h = 1080;
    edl->session->aspect_w = 16;
    edl->session->aspect_h = 9;
  }
  EDL *edl;
};

void get_transfers(benchmark::State &state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the edit list is then built only once.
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
    // Makes the compiler assume that w may have changed, so it cannot work out the operands once
    // ahead of the loop.
    benchmark::DoNotOptimize(w);
    // With w at 1920 this reduces 17280/17280 to 1/1. The cast keeps the product in 64 bits.
    av_reduce(&num, &den, (int64_t)w * 9, 1080 * 16, 1 << 30);
    benchmark::DoNotOptimize(num);
    benchmark::DoNotOptimize(den);
  }
}

// 200 points on a circle of radius 400 with handles that round it.
struct Outline {
  Outline() {
    for (int i = 0; i < 200; i++) {
      // A handle is a third of the arc between neighbours: 400 * 2 * pi / 200 is about 12.57, so h
      // is about 4.19. Handles are offsets from their point; at angle 0 the outgoing one is (0,
      // h), towards the next point.
      double a = 2 * M_PI * i / 200, h = 400 * 2 * M_PI / 200 / 3;
      MaskPoint *p = new MaskPoint;
      p->x = 960 + 400 * cos(a);
      p->y = 540 + 400 * sin(a);
      p->in_x = h * sin(a);
      p->in_y = -h * cos(a);
      p->out_x = -p->in_x;
      p->out_y = -p->in_y;
      points.append(p);
    }
  }
  ~Outline() { points.remove_all_objects(); }
  ArrayList<MaskPoint *> points;
};

void mask_hit_test_200_points(benchmark::State &state) {
  Outline outline;
  MaskMapping map;
  for (auto _ : state) {
    MaskHit hit;
    // The rightmost point of the outline is at x = 1360, so this click falls about 5 units outside
    // it, close to the edge.
    walk_mask_outline(outline.points, map, 1365, 541, 1365, 541, 1, 0, 0, 0, nullptr, hit);
    benchmark::DoNotOptimize(hit);
  }
}

void cairo_in_fill_200_points(benchmark::State &state) {
  Outline outline;
  // The surface can be tiny because cairo_in_fill tests the path's geometry and ignores the
  // surface's size.
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 16, 16);
  cairo_t *cr = cairo_create(surface);
  for (auto _ : state) {
    // cairo_in_fill leaves the path in place; without this, every iteration would add another
    // outline to it.
    cairo_new_path(cr);
    ArrayList<MaskPoint *> &p = outline.points;
    cairo_move_to(cr, p.values[0]->x, p.values[0]->y);
    for (int i = 0; i < p.total; i++) {
      // The modulo joins point 199 back to point 0.
      MaskPoint *a = p.values[i], *b = p.values[(i + 1) % p.total];
      cairo_curve_to(cr, a->x + a->out_x, a->y + a->out_y, b->x + b->in_x, b->y + b->in_y, b->x,
                     b->y);
    }
    cairo_close_path(cr);
    benchmark::DoNotOptimize(cairo_in_fill(cr, 1365, 541));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// A 1920 x 1080 frame shown by the X11 driver in a 960 x 540 canvas during
// playback, the server's work included.
void x11_driver_1080p_frame(benchmark::State &state) {
  static Project project;
  if (!benchsupport::use_display("1920x1080x24")) {
    state.SkipWithError("no X server");
    return;
  }
  GX_Window window("bench", 0, 0, 960, 540, -1, -1, 0, 0, 0);
  window.lock_window("bench");
  Canvas canvas(nullptr, &window, 0, 0, 960, 540, 0, 0, 0, 0, 0, 0);
  canvas.create_objects(project.edl);
  window.unlock_window();
  VideoDevice device;
  VideoOutConfig config;
  config.driver = PLAYBACK_X11;
  if (device.open_output(&config, 25, 1920, 1080, &canvas, 0)) {
    state.SkipWithError("no driver");
    return;
  }
  device.start_playback();
  int n = 0;
  for (auto _ : state) {
    VFrame *frame = nullptr;
    device.new_output_buffer(&frame, GX_RGBA8888);
    memset(frame->get_rows()[n++ % 1080], n, 1920 * 4);
    device.write_buffer(frame, project.edl);
    window.lock_window("bench");
    // Waits until the server has handled every request sent so far; otherwise the loop would time
    // little more than queueing them.
    XSync(window.display, False);
    window.unlock_window();
  }
  device.stop_playback();
  device.close_all();
}

// libswscale scaling the same frame to the canvas's size and model.
void swscale_1080p_to_canvas(benchmark::State &state) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[1920 * 1080 * 4]()), out(new uint8_t[960 * 540 * 4]);
  SwsContext *context = sws_getContext(1920, 1080, AV_PIX_FMT_RGBA, 960, 540, AV_PIX_FMT_BGRA,
                                       SWS_POINT, nullptr, nullptr, nullptr);
  const uint8_t *src[1] = {in.get()};
  uint8_t *dst[1] = {out.get()};
  int src_stride[1] = {1920 * 4}, dst_stride[1] = {960 * 4};
  for (auto _ : state) {
    sws_scale(context, src, src_stride, 0, 1080, dst, dst_stride);
    benchmark::DoNotOptimize(out[0]);
  }
  sws_freeContext(context);
}

}  // namespace

// Wall time, since the X server works in another process whose CPU time would not be counted here.
BENCHMARK(x11_driver_1080p_frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(swscale_1080p_to_canvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(mask_hit_test_200_points)->Unit(benchmark::kMicrosecond);
BENCHMARK(cairo_in_fill_200_points)->Unit(benchmark::kMicrosecond);
BENCHMARK(get_transfers)->ArgName("scroll")->Arg(0)->Arg(1);
BENCHMARK(av_reduce_aspect);
