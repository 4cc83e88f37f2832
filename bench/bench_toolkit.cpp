// Putting a 1920x1080 frame on screen through GX_Bitmap's shared-memory ring
// beside a bare XShmPutImage loop of the same image size on the same
// connection, both synchronised after every put. Runs against DISPLAY, or a
// private Xvfb when none is set.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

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

void BM_BitmapShmPut(benchmark::State &state) {
  GX_Window *window = screen_window();
  if (!window) return state.SkipWithError("no X server");
  GX_Bitmap bitmap(window, kW, kH, window->get_color_model(), 1);
  if (!bitmap.use_shm) return state.SkipWithError("no shared memory");
  VFrame frame(0, kW, kH, GX_RGB888, -1);
  memset(frame.get_data(), 0x5a, frame.get_data_size());
  for (int i = 0; i < bitmap.ring_buffers; i++) {
    bitmap.read_frame(&frame, 0, 0, kW, kH, 0, 0, kW, kH);
    bitmap.current_ringbuffer = (i + 1) % bitmap.ring_buffers;
  }
  Drawable target = window->win;
  for (auto _ : state) bitmap.write_drawable(target, window->gc, 0, 0, 0, 0, kW, kH, 0);
  state.SetBytesProcessed(state.iterations() * (int64_t)kW * kH * 4);
}
BENCHMARK(BM_BitmapShmPut)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside reference: shared-memory images put and synchronised, one
// image over and over (state.range(0) == 1, the image stays in the caches)
// or four in turn as the bitmap's ring does.
void BM_BareXShmPutImage(benchmark::State &state) {
  GX_Window *window = screen_window();
  if (!window) return state.SkipWithError("no X server");
  Display *display = window->get_display();
  const int images = state.range(0);
  XShmSegmentInfo info;
  memset(&info, 0, sizeof(info));
  XImage *image[4];
  for (int i = 0; i < images; i++)
    image[i] =
        XShmCreateImage(display, window->vis, window->default_depth, ZPixmap, 0, &info, kW, kH);
  long size = (long)image[0]->bytes_per_line * kH;
  info.shmid = shmget(IPC_PRIVATE, size * images, IPC_CREAT | 0600);
  if (info.shmid < 0) return state.SkipWithError("shmget");
  info.shmaddr = (char *)shmat(info.shmid, 0, 0);
  info.readOnly = False;
  memset(info.shmaddr, 0x5a, size * images);
  for (int i = 0; i < images; i++) image[i]->data = info.shmaddr + i * size;
  XShmAttach(display, &info);
  XSync(display, False);
  shmctl(info.shmid, IPC_RMID, 0);
  int next = 0;
  for (auto _ : state) {
    XShmPutImage(display, window->win, window->gc, image[next], 0, 0, 0, 0, kW, kH, False);
    XSync(display, False);
    next = (next + 1) % images;
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)kW * kH * 4);
  XShmDetach(display, &info);
  XSync(display, False);
  for (int i = 0; i < images; i++) {
    image[i]->data = 0;
    XDestroyImage(image[i]);
  }
  shmdt(info.shmaddr);
}
BENCHMARK(BM_BareXShmPutImage)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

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

bool given(int argc, char **argv, const char *flag) {
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], flag, strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

// Each put is the server copying 8 MB, whose time follows the load on the
// machine's memory: short repetitions of every benchmark in random order,
// compared by their medians, put ours and the bare ring under the same
// load.
int main(int argc, char **argv) {
  std::vector<char *> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char min_time[] = "--benchmark_min_time=0.1";
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  if (!given(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
  if (!given(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave);
  if (!given(argc, argv, "--benchmark_min_time")) args.push_back(min_time);
  if (!given(argc, argv, "--benchmark_display_aggregates_only") &&
      !given(argc, argv, "--benchmark_report_aggregates_only"))
    args.push_back(aggregates);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
