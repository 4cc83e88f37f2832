// Putting a 1920x1080 frame on screen through GX_Bitmap's shared-memory ring
// beside a bare XShmPutImage loop of the same image size on the same
// connection, both synchronised after every put. Runs against DISPLAY, or a
// private Xvfb when none is set.
//
// The bare loop's images lie on the bitmap's own shared segment: both put the
// same pixels from the same memory. Each put is the server copying 8 MB, and
// how fast it copies from a segment depends on where the segment's pages lie
// in physical memory, which stays the same for the life of the program: with
// a segment each, the two differed by as much as a fifth either way from
// one program run to the next while doing the same work.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "base/vframe.h"
#include "bench/benchsupport.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxwindow.h"

namespace {

const int kW = 1920, kH = 1080;

GX_Window *screen_window() {
  static GX_Window *window = [] {
    if (!benchsupport::use_display("1920x1080x24")) return (GX_Window *)0;
    return new GX_Window("Bench", 0, 0, kW, kH, -1, -1, 0, 0, 0, 0x000000, "", 0);
  }();
  return window;
}

// The bitmap both loops put from, every image of its ring holding a frame.
GX_Bitmap *shared_bitmap() {
  static GX_Bitmap *bitmap = [] {
    GX_Window *window = screen_window();
    if (!window) return (GX_Bitmap *)0;
    GX_Bitmap *made = new GX_Bitmap(window, kW, kH, window->get_color_model(), 1);
    VFrame frame(0, kW, kH, GX_RGB888, -1);
    memset(frame.get_data(), 0x5a, frame.get_data_size());
    for (int i = 0; i < made->ring_buffers; i++) {
      made->read_frame(&frame, 0, 0, kW, kH, 0, 0, kW, kH);
      made->current_ringbuffer = (i + 1) % made->ring_buffers;
    }
    return made;
  }();
  return bitmap;
}

// The bitmap's ring, or the benchmark skipped with why it cannot run.
GX_Bitmap *ring_bitmap(benchmark::State &state) {
  if (!screen_window()) return state.SkipWithError("no X server"), (GX_Bitmap *)0;
  GX_Bitmap *bitmap = shared_bitmap();
  if (!bitmap->use_shm || bitmap->ring_buffers != 4)
    return state.SkipWithError("no shared memory"), (GX_Bitmap *)0;
  return bitmap;
}

// The outside reference's image: a bare shared-memory image over image I of
// the bitmap's ring, put whole and synchronised.
struct BareImage {
  BareImage(GX_Window *window, GX_Bitmap *bitmap, int i)
      : window(window),
        display(window->get_display()),
        image(XShmCreateImage(display, window->vis, window->default_depth, ZPixmap, 0,
                              &bitmap->shm_info, kW, kH)) {
    image->data = (char *)bitmap->data[i];
  }
  BareImage(const BareImage &) = delete;
  BareImage &operator=(const BareImage &) = delete;
  ~BareImage() {
    image->data = 0;
    XDestroyImage(image);
  }
  void put() const {
    XShmPutImage(display, window->win, window->gc, image, 0, 0, 0, 0, kW, kH, False);
    XSync(display, False);
  }
  GX_Window *window;
  Display *display;
  XImage *image;
};

void BM_BitmapShmPut(benchmark::State &state) {
  GX_Bitmap *bitmap = ring_bitmap(state);
  if (!bitmap) return;
  GX_Window *window = screen_window();
  Drawable target = window->win;
  for (auto _ : state) bitmap->write_drawable(target, window->gc, 0, 0, 0, 0, kW, kH, 0);
  state.SetBytesProcessed(state.iterations() * (int64_t)kW * kH * 4);
}
BENCHMARK(BM_BitmapShmPut)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside floor: one image of the bitmap's segment put over and over,
// staying in the caches.
void BM_BareXShmPutImage(benchmark::State &state) {
  GX_Bitmap *bitmap = ring_bitmap(state);
  if (!bitmap) return;
  BareImage image(screen_window(), bitmap, 0);
  for (auto _ : state) image.put();
  state.SetBytesProcessed(state.iterations() * (int64_t)kW * kH * 4);
}
BENCHMARK(BM_BareXShmPutImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside reference for the ring: each iteration puts the ring's next
// image through the bitmap and, as a bare image, the image of the same
// segment two places on, in turns of who goes first. Each image is then put
// once in every four puts on the average, and each side meets the same gaps
// since its image was last read. Timed apart put by put, the two meet the
// same load on the machine's memory: the iteration's time is the bitmap's,
// the counter "anchor_seconds" the bare put's.
void BM_PairedShmPut(benchmark::State &state) {
  using clock = std::chrono::steady_clock;
  GX_Bitmap *bitmap = ring_bitmap(state);
  if (!bitmap) return;
  GX_Window *window = screen_window();
  Drawable target = window->win;
  const BareImage images[4] = {
      {window, bitmap, 0}, {window, bitmap, 1}, {window, bitmap, 2}, {window, bitmap, 3}};
  auto ours = [&] { bitmap->write_drawable(target, window->gc, 0, 0, 0, 0, kW, kH, 0); };
  double anchor = 0;
  bool ours_first = true;
  for (auto _ : state) {
    const BareImage &bare = images[(bitmap->current_ringbuffer + 2) % 4];
    clock::time_point t0 = clock::now();
    if (ours_first)
      ours();
    else
      bare.put();
    clock::time_point t1 = clock::now();
    if (ours_first)
      bare.put();
    else
      ours();
    clock::time_point t2 = clock::now();
    double first = std::chrono::duration<double>(t1 - t0).count();
    double second = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(ours_first ? first : second);
    anchor += ours_first ? second : first;
    ours_first = !ours_first;
  }
  state.counters["anchor_seconds"] = benchmark::Counter(anchor, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * (int64_t)kW * kH * 4);
}
BENCHMARK(BM_PairedShmPut)->Unit(benchmark::kMillisecond)->UseManualTime();

// For scale: the same put with the conversion of an RGB-8 frame before it.
void BM_BitmapConvertAndPut(benchmark::State &state) {
  GX_Window *window = screen_window();
  if (!window) return state.SkipWithError("no X server");
  GX_Bitmap bitmap(window, kW, kH, window->get_color_model(), 1);
  VFrame frame(0, kW, kH, GX_RGB888, -1);
  memset(frame.get_data(), 0x5a, frame.get_data_size());
  Drawable target = window->win;
  for (auto _ : state) {
    bitmap.read_frame(&frame, 0, 0, kW, kH, 0, 0, kW, kH);
    bitmap.write_drawable(target, window->gc, 0, 0, 0, 0, kW, kH, 0);
  }
}
BENCHMARK(BM_BitmapConvertAndPut)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Each put is the server copying 8 MB, whose time follows the load on the
// machine's memory: the ring against the bare put is timed put by put within
// one benchmark, and short repetitions of every benchmark run in random
// order. The ring and the bare put make the same requests, so that their
// ratio is 1 but for the noise: forty-one repetitions keep its median
// within half a percent.
int main(int argc, char **argv) { return benchsupport::run_interleaved(argc, argv, 41); }
