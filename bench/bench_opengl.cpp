// Compositing two and four 1920 x 1080 RGBA tracks, the upper ones half
// transparent, into one picture in memory on four processors: "software" is
// the overlay engines' path, "opengl" the OpenGL command server's (each
// track uploaded, drawn into the output frame's pixel buffer, the picture
// read back), "opengl_window" the OpenGL playback path that composes on the
// canvas window and swaps. llvmpipe draws with four threads.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/vframe.h"
#include "bench/benchsupport.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/overlayframe.h"
#include "editor/compositing/transfermodes.h"
#include "editor/compositing/zoririvi3d.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/windows/canvas.h"
#include "toolkit/gxwindow.h"

namespace {

const int W = 1920, H = 1080, CPUS = 4;

// The tracks: a picture of its own each, opaque at the bottom.
struct Tracks {
  Tracks() {
    for (int i = 0; i < 4; i++) {
      frames.emplace_back(new VFrame(0, W, H, GX_RGBA8888, -1));
      unsigned char *p = frames.back()->get_data();
      for (long k = 0; k < (long)W * H; k++) {
        p[k * 4] = (k * 7 + i * 40) & 0xff;
        p[k * 4 + 1] = (k / W + i * 60) & 0xff;
        p[k * 4 + 2] = (k % W + i * 90) & 0xff;
        p[k * 4 + 3] = i ? 128 : 255;
      }
    }
  }
  std::vector<std::unique_ptr<VFrame>> frames;
};

Tracks &tracks() {
  static Tracks *t = new Tracks;
  return *t;
}

// The command server's loop on a thread, a shown window of the picture's
// size and its canvas; made once and kept for the program's run.
struct Server {
  Server() {
    setenv("LP_NUM_THREADS", "4", 0);
    if (!benchsupport::use_display("1920x1080x24")) return;
    if (!Garbage::garbage) Garbage::garbage = new Garbage;
    if (!EDL::id_lock) EDL::id_lock = new Mutex("EDL::id_lock");
    edl = new EDL;
    edl->create_objects();
    edl->session->output_w = W;
    edl->session->output_h = H;
    edl->session->aspect_w = 16;
    edl->session->aspect_h = 9;
    zoririvi3d = new Zoririvi3D(nullptr);
    window = new GX_Window("bench", 0, 0, W, H, -1, -1, 0, 0, 0);
    window->lock_window("bench_opengl");
    canvas = new Canvas(nullptr, window, 0, 0, W, H, W, H, 0, 0, 0, 0);
    canvas->create_objects(edl);
    window->flash();
    window->unlock_window();
    loop = std::thread([this] { zoririvi3d->start(); });
    while (!Zoririvi3D::running()) usleep(1000);
    ok = Zoririvi3D::pbuffers_available(window->get_display());
  }
  bool ok = false;
  EDL *edl = nullptr;
  Zoririvi3D *zoririvi3d = nullptr;
  GX_Window *window = nullptr;
  Canvas *canvas = nullptr;
  std::thread loop;
};

Server &server() {
  // The loop and its window live until the process ends.
  static Server *s = new Server;
  return *s;
}

int mode_of(int track) { return track ? TRANSFER_NORMAL : TRANSFER_REPLACE; }

void software(benchmark::State &state) {
  int n = state.range(0);
  Tracks &t = tracks();
  VFrame out(0, W, H, GX_RGBA8888, -1);
  OverlayFrame overlayer(CPUS);
  for (auto _ : state) {
    for (int i = 0; i < n; i++)
      overlayer.overlay(&out, t.frames[i].get(), 0, 0, W, H, 0, 0, W, H, 1, mode_of(i),
                        INTERPOLATE_NEAREST);
    benchmark::DoNotOptimize(out.get_data()[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

void opengl(benchmark::State &state) {
  Server &s = server();
  if (!s.ok) {
    state.SkipWithError("no X server with GLX pixel buffers");
    return;
  }
  int n = state.range(0);
  Tracks &t = tracks();
  VFrame out(0, W, H, GX_RGBA8888, -1);
  VFrame picture(0, W, H, GX_RGB888, -1);
  for (auto _ : state) {
    s.zoririvi3d->clear_output(s.canvas, &out);
    for (int i = 0; i < n; i++) {
      // Every picture brings new decoded frames from memory.
      t.frames[i]->set_opengl_state(VFrame::RAM);
      s.zoririvi3d->overlay(s.canvas, t.frames[i].get(), 0, 0, W, H, 0, 0, W, H, 1, mode_of(i), 0,
                            &out);
    }
    s.zoririvi3d->copy_from(s.canvas, &picture, &out, 0);
    benchmark::DoNotOptimize(picture.get_data()[0]);
  }
  state.SetItemsProcessed(state.iterations());
}

void opengl_window(benchmark::State &state) {
  Server &s = server();
  if (!s.ok) {
    state.SkipWithError("no X server with GLX pixel buffers");
    return;
  }
  int n = state.range(0);
  Tracks &t = tracks();
  VFrame out(0, W, H, GX_RGB888, -1);
  s.canvas->lock_canvas("bench_opengl");
  s.window->lock_window("bench_opengl");
  s.canvas->start_video();
  s.window->unlock_window();
  s.canvas->unlock_canvas();
  for (auto _ : state) {
    s.zoririvi3d->clear_output(s.canvas, nullptr);
    for (int i = 0; i < n; i++) {
      t.frames[i]->set_opengl_state(VFrame::RAM);
      s.zoririvi3d->overlay(s.canvas, t.frames[i].get(), 0, 0, W, H, 0, 0, W, H, 1, mode_of(i), 0,
                            nullptr);
    }
    out.set_opengl_state(VFrame::SCREEN);
    s.zoririvi3d->write_buffer(s.canvas, &out, 0, 0, W, H, 0, 0, W, H, 1);
  }
  s.canvas->lock_canvas("bench_opengl");
  s.window->lock_window("bench_opengl");
  s.canvas->stop_video();
  s.window->unlock_window();
  s.canvas->unlock_canvas();
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(software)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opengl)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(opengl_window)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
