// The timeline's drawing costs. A main window whose track canvas is
// 1920x1080 shows ten audio tracks of 100 edits each, their waveforms
// drawn from the wave cache once the resource thread has filled it:
// BM_TimelineFullRedraw redraws canvas image, media pictures and overlays
// (reusing the pictures that would come out the same), BM_TimelineRebuild
// makes and draws every picture anew, BM_TimelineOverlays only the overlays,
// and BM_CopyAreaFloor copies a 1920x1080 pixmap to a window, the least any
// full redraw can cost. BM_WaveExtraction reads a channel's extremes through
// the file layer the way the resource thread does; BM_ReadMinMaxLoop reads the
// same WAV file with plain reads and finds its extremes in a plain loop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchsupport.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/engine/cicache.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/resourcethread.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxpixmap.h"

namespace {

const int kCanvasW = 1920, kCanvasH = 1080;
const int kTracks = 10, kEditsPerTrack = 100;
const int kRate = 48000;
// Samples of the extraction's WAV file: 20 s at 48 kHz.
const int64_t kWaveSamples = 20 * kRate;

std::string folder;
// The canvas needs a screen larger than its 1920x1080.
bool start_xvfb() { return benchsupport::use_display("2560x1440x24"); }

// A 16-bit mono WAV of SAMPLES samples of a wandering tone.
bool write_wav(const std::string &path, int64_t samples) {
  FILE *out = fopen(path.c_str(), "wb");
  if (!out) return false;
  auto u32 = [&](uint32_t v) { fwrite(&v, 4, 1, out); };
  auto u16 = [&](uint16_t v) { fwrite(&v, 2, 1, out); };
  uint32_t bytes = (uint32_t)(samples * 2);
  fwrite("RIFF", 1, 4, out);
  u32(36 + bytes);
  fwrite("WAVEfmt ", 1, 8, out);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  fwrite("data", 1, 4, out);
  u32(bytes);
  std::vector<int16_t> block(4096);
  for (int64_t i = 0; i < samples;) {
    size_t n = (size_t)std::min<int64_t>(block.size(), samples - i);
    for (size_t j = 0; j < n; j++, i++)
      block[j] = (int16_t)(20000 * sin(i * 0.003) * sin(i * 0.00001 + 1));
    fwrite(block.data(), 2, n, out);
  }
  return fclose(out) == 0;
}

// The controller, project and main window shared by the redraw cases.
struct Timeline {
  GX_Hash defaults;
  Preferences preferences;
  MWindow mwindow;
  MainSession *session = nullptr;
  EDL *edl = nullptr;
  bool ready = false;

  bool open() {
    preferences.load_defaults(&defaults);
    strcpy(preferences.index_directory, (folder + "/index/").c_str());
    mwindow.preferences = &preferences;
    mwindow.init_plugins();
    mwindow.init_theme();
    mwindow.init_cache();
    session = new MainSession(&mwindow);
    session->default_window_positions(2560, 1440, 0, 0, 0, 0);
    // The main window's frame around a canvas of 1920x1080.
    mwindow.theme->get_mwindow_sizes(nullptr, 2560, 1440);
    session->mwindow_x = session->mwindow_y = 0;
    session->mwindow_w = 2560 - (mwindow.theme->mcanvas_w - kCanvasW);
    session->mwindow_h = 1440 - (mwindow.theme->mcanvas_h - kCanvasH);
    mwindow.session = session;
    edl = new EDL;
    edl->create_objects();
    edl->load_defaults(&defaults);
    edl->session->sample_rate = kRate;
    edl->session->show_titles = 1;
    edl->session->show_assets = 1;
    edl->local_session->zoom_track = 64;
    edl->local_session->zoomy = 64;
    // 50 s of tracks over the canvas's width.
    edl->local_session->zoom_sample = 50 * kRate / kCanvasW;
    edl->local_session->view_start = 0;
    mwindow.edl = edl;
    std::string wav = folder + "/edits.wav";
    if (!write_wav(wav, kRate)) return false;
    Asset *asset = edl->assets->update(wav.c_str());
    File probe;
    if (probe.open_file(&preferences, asset, 1, 0)) return false;
    probe.close_file();
    // Ready, but coarser than the view: columns come from the wave cache.
    asset->index_status = INDEX_STATUS_READY;
    asset->index_zoom = 1 << 20;
    for (int t = 0; t < kTracks; t++) {
      Track *track = edl->tracks->add_audio_track(0, nullptr);
      for (int e = 0; e < kEditsPerTrack; e++) track->insert_asset(asset, 0.5, e * 0.5, 0);
    }
    edl->tracks->update_y_pixels(mwindow.theme);
    mwindow.gui = new MWindowGUI(&mwindow);
    mwindow.gui->create_objects();
    mwindow.gui->lock_window("Timeline::open");
    mwindow.gui->show_window();
    mwindow.gui->unlock_window();
    // Let the resource thread fill the wave cache.
    TrackCanvas *canvas = mwindow.gui->canvas;
    for (int i = 0; i < 3000 && canvas->resource_thread->total_items(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ready = canvas->get_w() == kCanvasW && canvas->get_h() == kCanvasH;
    return ready;
  }
};

Timeline *timeline = nullptr;

Timeline *get_timeline(benchmark::State &state) {
  if (!timeline) {
    timeline = new Timeline;
    if (!start_xvfb() || !timeline->open()) {
      state.SkipWithError("no main window with a 1920x1080 canvas");
      return nullptr;
    }
  }
  return timeline->ready ? timeline : nullptr;
}

void BM_TimelineFullRedraw(benchmark::State &state) {
  Timeline *t = get_timeline(state);
  if (!t) return;
  MWindowGUI *gui = t->mwindow.gui;
  int edits = 0;
  for (Track *track = t->edl->tracks->first; track; track = track->next)
    for (Edit *edit = track->edits->first; edit; edit = edit->next) edits += edit->asset != nullptr;
  for (auto _ : state) {
    gui->lock_window("BM_TimelineFullRedraw");
    gui->canvas->draw(1, 1);
    gui->canvas->flash(0);
    XSync(gui->get_display(), False);
    gui->unlock_window();
  }
  state.counters["edits"] = edits;
}
BENCHMARK(BM_TimelineFullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every media picture made and drawn anew from the caches.
void BM_TimelineRebuild(benchmark::State &state) {
  Timeline *t = get_timeline(state);
  if (!t) return;
  MWindowGUI *gui = t->mwindow.gui;
  for (auto _ : state) {
    gui->lock_window("BM_TimelineRebuild");
    gui->canvas->draw(2, 1);
    gui->canvas->flash(0);
    XSync(gui->get_display(), False);
    gui->unlock_window();
  }
}
BENCHMARK(BM_TimelineRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TimelineOverlays(benchmark::State &state) {
  Timeline *t = get_timeline(state);
  if (!t) return;
  MWindowGUI *gui = t->mwindow.gui;
  for (auto _ : state) {
    gui->lock_window("BM_TimelineOverlays");
    gui->canvas->draw_overlays();
    gui->canvas->flash(0);
    XSync(gui->get_display(), False);
    gui->unlock_window();
  }
}
BENCHMARK(BM_TimelineOverlays)->Unit(benchmark::kMillisecond)->UseRealTime();

// Plain Xlib: one 1920x1080 pixmap copied onto a window of that size.
void BM_CopyAreaFloor(benchmark::State &state) {
  if (!start_xvfb()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no display");
    return;
  }
  int screen = DefaultScreen(display);
  Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kCanvasW, kCanvasH, 0, 0, 0);
  XMapWindow(display, window);
  Pixmap pixmap = XCreatePixmap(display, window, kCanvasW, kCanvasH, DefaultDepth(display, screen));
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, 0x808080);
  XFillRectangle(display, pixmap, gc, 0, 0, kCanvasW, kCanvasH);
  XSync(display, False);
  for (auto _ : state) {
    XCopyArea(display, pixmap, window, gc, 0, 0, kCanvasW, kCanvasH, 0, 0);
    XSync(display, False);
  }
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}
BENCHMARK(BM_CopyAreaFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The extraction's WAV file and a controller with an audio file cache.
struct Extraction {
  GX_Hash defaults;
  Preferences preferences;
  MWindow mwindow;
  EDL edl;
  CICache *cache = nullptr;
  Asset *asset = nullptr;
  std::string path;
  bool ready = false;
  Extraction() {
    preferences.load_defaults(&defaults);
    edl.create_objects();
    edl.session->sample_rate = kRate;
    path = folder + "/wave.wav";
    if (!write_wav(path, kWaveSamples)) return;
    asset = edl.assets->update(path.c_str());
    File probe;
    if (probe.open_file(&preferences, asset, 1, 0)) return;
    probe.close_file();
    cache = new CICache(&preferences);
    mwindow.preferences = &preferences;
    mwindow.edl = &edl;
    mwindow.audio_cache = cache;
    ready = true;
  }
};

Extraction *extraction = nullptr;

void BM_WaveExtraction(benchmark::State &state) {
  if (!extraction) extraction = new Extraction;
  if (!extraction->ready) {
    state.SkipWithError("no WAV file");
    return;
  }
  ResourceThread thread(&extraction->mwindow);
  double high = 0, low = 0;
  for (auto _ : state) {
    // Columns of 4096 samples, as at a zoom of 4096 samples a pixel.
    for (int64_t start = 0; start < kWaveSamples; start += 4096)
      thread.read_wave(extraction->asset, 0, start, std::min<int64_t>(start + 4096, kWaveSamples),
                       high, low);
    benchmark::DoNotOptimize(high);
  }
  state.SetItemsProcessed(state.iterations() * kWaveSamples);
}
BENCHMARK(BM_WaveExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMinMaxLoop(benchmark::State &state) {
  if (!extraction) extraction = new Extraction;
  if (!extraction->ready) {
    state.SkipWithError("no WAV file");
    return;
  }
  std::vector<int16_t> block(65536);
  for (auto _ : state) {
    FILE *in = fopen(extraction->path.c_str(), "rb");
    fseek(in, 44, SEEK_SET);
    double high = -2, low = 2;
    size_t n;
    while ((n = fread(block.data(), 2, block.size(), in)) > 0) {
      for (size_t i = 0; i < n; i++) {
        double value = block[i] / 32768.0;
        high = std::max(high, value);
        low = std::min(low, value);
      }
    }
    fclose(in);
    benchmark::DoNotOptimize(high);
    benchmark::DoNotOptimize(low);
  }
  state.SetItemsProcessed(state.iterations() * kWaveSamples);
}
BENCHMARK(BM_ReadMinMaxLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  Garbage::garbage = new Garbage;
  EDL::id_lock = new Mutex("EDL::id_lock");
  folder = benchsupport::scratch_dir("bench_timeline");
  setenv("GLOBAL_PLUGIN_DIR", VZ_PLUGIN_DIR, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchsupport::remove_scratch();
  // _exit flushes nothing: the report on standard output is flushed here.
  fflush(stdout);
  // The controller ends the process from its destructor in the program;
  // here the windows and threads are left to the exit.
  _exit(0);
}
