// The asset window listing 2,000 media files whose thumbnails are made:
// BM_AssetListRedraw refreshes the lists from the project (every entry
// found again by its id, its picture kept) and draws the content list, as
// the window does for each refresh request; BM_PutImageFloor puts the same
// number of pixels, the content list's size, on a window with one bare
// XPutImage, the least a redraw of that list can cost. The thumbnails are
// made on the thumbnailer's thread while the window's thread answers: the
// counter "window_wait_ms" is the longest the benchmark waited for the
// window's lock while they were made (after the first filling).
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "bench/benchsupport.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/windows/assetthumbnailer.h"
#include "editor/windows/awindow.h"
#include "editor/windows/awindowgui.h"

namespace {

const int kAssets = 2000;
const int kWindowW = 1200, kWindowH = 900;

std::string folder;

bool start_xvfb() { return benchsupport::use_display("1920x1080x24"); }

using Clock = std::chrono::steady_clock;

// A controller with no main window whose asset window runs on its own
// thread and lists the Media folder of 2,000 video files (links to one
// small movie), every thumbnail made.
struct Listing {
  GX_Hash defaults;
  Preferences preferences;
  MWindow mwindow;
  MainSession *session = nullptr;
  EDL *edl = nullptr;
  AWindowGUI *gui = nullptr;
  double window_wait_ms = 0;
  int thumbnails = 0;
  bool ready = false;

  bool open() {
    preferences.load_defaults(&defaults);
    preferences.use_thumbnails = 1;
    mwindow.preferences = &preferences;
    mwindow.init_plugins();
    mwindow.init_theme();
    if (!mwindow.theme) return false;
    session = new MainSession(&mwindow);
    session->default_window_positions(1920, 1080, 0, 0, 0, 0);
    session->awindow_x = session->awindow_y = 0;
    session->awindow_w = kWindowW;
    session->awindow_h = kWindowH;
    mwindow.session = session;
    edl = new EDL;
    edl->create_objects();
    edl->load_defaults(&defaults);
    snprintf(edl->session->current_folder, sizeof(edl->session->current_folder), "Media");
    mwindow.edl = edl;
    std::string movie = folder + "/movie.mov";
    if (system(("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x180:rate=25 -frames:v 1 "
                "-c:v rawvideo -pix_fmt rgb24 -f mov " +
                movie)
                   .c_str()))
      return false;
    Asset *probed = new Asset(movie.c_str());
    File file;
    int failed = file.open_file(&preferences, probed, 1, 0);
    file.close_file();
    if (failed) return false;
    for (int i = 0; i < kAssets; i++) {
      std::string path = folder + "/take" + std::to_string(i) + ".mov";
      if (symlink(movie.c_str(), path.c_str())) return false;
      Asset *asset = edl->assets->update(path.c_str());
      asset->copy_from(probed, 0);
      snprintf(asset->path, sizeof(asset->path), "%s", path.c_str());
      snprintf(asset->folder, sizeof(asset->folder), "Media");
    }
    Garbage::delete_object(probed);
    mwindow.init_awindow();
    gui = mwindow.awindow->gui;
    mwindow.awindow->start();
    mwindow.show_awindow();
    // Every thumbnail made while the window's thread keeps answering.
    for (int tries = 0; tries < 12000; tries++) {
      Clock::time_point asked = Clock::now();
      gui->lock_window("Listing::open");
      // From the end of the first filling on, which makes the 2,000
      // entries on the window's thread.
      if (gui->refreshes)
        window_wait_ms =
            std::max(window_wait_ms,
                     std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
      int made = 0;
      for (int i = 0; i < gui->media_items.total; i++)
        made += gui->media_items.values[i]->has_thumbnail;
      gui->unlock_window();
      thumbnails = made;
      if (made == kAssets) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ready = thumbnails == kAssets;
    return ready;
  }
};

Listing *listing = nullptr;

Listing *get_listing(benchmark::State &state) {
  if (!listing) {
    listing = new Listing;
    if (!start_xvfb() || !listing->open()) {
      state.SkipWithError("the asset window did not list 2,000 thumbnails");
      return nullptr;
    }
  }
  return listing->ready ? listing : nullptr;
}

void BM_AssetListRedraw(benchmark::State &state) {
  Listing *l = get_listing(state);
  if (!l) return;
  AWindowGUI *gui = l->gui;
  for (auto _ : state) {
    gui->lock_window("BM_AssetListRedraw");
    gui->update_assets();
    XSync(gui->get_display(), False);
    gui->unlock_window();
  }
  state.counters["assets"] = kAssets;
  state.counters["thumbnails"] = l->thumbnails;
  state.counters["window_wait_ms"] = l->window_wait_ms;
}
BENCHMARK(BM_AssetListRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Plain Xlib: an image of the content list's size put on a window.
void BM_PutImageFloor(benchmark::State &state) {
  Listing *l = get_listing(state);
  if (!l) return;
  int w = l->gui->asset_list->get_w(), h = l->gui->asset_list->get_h();
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no display");
    return;
  }
  int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, w, h, 0, 0, 0);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XImage *image = XCreateImage(display, DefaultVisual(display, screen),
                               DefaultDepth(display, screen), ZPixmap, 0, nullptr, w, h, 32, 0);
  image->data = (char *)calloc((size_t)image->bytes_per_line, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) XPutPixel(image, x, y, (x * 7 + y * 13) & 0xffffff);
  XSync(display, False);
  for (auto _ : state) {
    XPutImage(display, window, gc, image, 0, 0, 0, 0, w, h);
    XSync(display, False);
  }
  state.counters["pixels"] = (double)w * h;
  XDestroyImage(image);
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}
BENCHMARK(BM_PutImageFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  folder = benchsupport::scratch_dir("bench_assetwindow");
  setenv("GLOBAL_PLUGIN_DIR", VZ_PLUGIN_DIR, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchsupport::remove_scratch();
  fflush(stdout);
  // The window's thread and the thumbnailer are left to the exit.
  _exit(0);
}
