/*
 * Builds a working main window by hand for each test and takes it down again. One virtual X server
 * serves a whole test suite, and a null server pointer makes its tests skip. SetUp wires
 * preferences, plug-ins, theme, caches, session and project into the controller; a test then adds
 * its media, calls open_window() and, if it needs real input, run_window(). After that the test
 * and the event loop's thread share the window through its lock, until close_window() joins the
 * thread.
 */
#include "tests/editor/timeline/timeline_fixture.h"

#include <stdlib.h>
#include <string.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

#include "base/vframe.h"
#include "editor/engine/cicache.h"
#include "editor/engine/framecache.h"
#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/resourcethread.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/wavecache.h"
#include "tests/editor/fileio/mediatest.h"
#include "toolkit/gxpixmap.h"

namespace tltest {

// The position is stored before the count goes up, so a thread that sees the new count also sees
// the position belonging to it. Without a project the position keeps its former value.
void StopCountingMWindow::edit_stop_playback(int wait_tracking) {
  if (edl) cursor_at_stop = edl->local_session->selectionstart;
  stops++;
  MWindow::edit_stop_playback(wait_tracking);
}

vztest::XvfbServer *TimelineTest::server = nullptr;

// The decoded data interleaves the channels, so CHANNELS must be the stream's real count: with two
// channels, frame 3 of channel 1 is at index 7. Dividing by 32768 maps -32768 to -1.0 and 32767 to
// just below 1. An incomplete last frame is dropped.
std::vector<double> decode_samples(const std::string &path, int channel,
                                   int channels) {
  std::vector<uint8_t> raw = mediatest::decode(path, "-f s16le -c:a pcm_s16le");
  const int16_t *samples = (const int16_t *)raw.data();
  size_t length = raw.size() / 2 / channels;
  std::vector<double> out(length);
  for (size_t i = 0; i < length; i++)
    out[i] = samples[i * channels + channel] / 32768.0;
  return out;
}

void TimelineTest::SetUpTestSuite() {
  server = new vztest::XvfbServer;
  if (!server->start(1920, 1080, 24)) {
    delete server;
    server = nullptr;
  }
}

void TimelineTest::TearDownTestSuite() {
  delete server;
  server = nullptr;
}

// A skip returns from here at once, yet googletest still calls TearDown, which therefore has to
// cope with a setup that stopped halfway.
void TimelineTest::SetUp() {
  mediatest::init_globals();
  if (!server) GTEST_SKIP() << "no Xvfb";
  if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  if (!getenv("GLOBAL_PLUGIN_DIR"))
    GTEST_SKIP() << "GLOBAL_PLUGIN_DIR does not name the theme's folder";
  // Must come before anything opens an X display, or it would connect to the user's screen.
  setenv("DISPLAY", server->display().c_str(), 1);
  preferences.load_defaults(&defaults);
  // Set after load_defaults(), which would otherwise overwrite it. The index goes into the test's
  // temporary directory.
  strcpy(preferences.index_directory, dir.file("index/").c_str());
  preferences.index_size = 4096;
  mwindow.preferences = &preferences;
  // Whatever the plug-ins print to stderr while loading is captured and dropped.
  testing::internal::CaptureStderr();
  mwindow.init_plugins();
  testing::internal::GetCapturedStderr();
  mwindow.init_theme();
  mwindow.init_cache();
  session = new MainSession(&mwindow);
  session->default_window_positions(1920, 1080, 0, 0, 0, 0);
  session->mwindow_x = session->mwindow_y = 0;
  session->mwindow_w = 1920;
  session->mwindow_h = 1080;
  mwindow.session = session;
  edl = new EDL;
  edl->create_objects();
  edl->load_defaults(&defaults);
  // Fixed values replace the loaded defaults, so that tests can compute positions: at 48000 Hz and
  // 10 frames per second a frame is 4800 samples, and at 1024 samples per pixel a second covers
  // 46.875 pixels.
  edl->session->sample_rate = 48000;
  edl->session->frame_rate = 10;
  edl->session->show_titles = 1;
  edl->session->show_assets = 1;
  edl->local_session->zoom_track = 64;
  edl->local_session->zoomy = 64;
  edl->local_session->zoom_sample = 1024;
  edl->local_session->view_start = 0;
  edl->local_session->track_start = 0;
  mwindow.edl = edl;
}

// The order matters: the loop's thread ends before its window is deleted, and the window goes
// before the caches, project, session and theme it works with. The pointers are cleared because
// mwindow itself is destroyed later and must not keep addresses of freed objects.
void TimelineTest::TearDown() {
  if (!server) return;
  close_window();
  if (mwindow.gui) {
    delete mwindow.gui;
    mwindow.gui = nullptr;
  }
  delete mwindow.audio_cache;
  delete mwindow.video_cache;
  delete mwindow.frame_cache;
  delete mwindow.wave_cache;
  mwindow.audio_cache = mwindow.video_cache = nullptr;
  mwindow.frame_cache = nullptr;
  mwindow.wave_cache = nullptr;
  mwindow.edl = nullptr;
  delete edl;
  mwindow.session = nullptr;
  delete session;
  delete mwindow.theme;
  mwindow.theme = nullptr;
}

// A file that does not open fails the test but does not stop it, and the asset is returned all the
// same.
Asset *TimelineTest::add_asset(const std::string &path) {
  Asset *asset = edl->assets->update(path.c_str());
  File file;
  EXPECT_EQ(file.open_file(&preferences, asset, 1, 0), 0) << path;
  file.close_file();
  return asset;
}

// Any type other than TRACK_AUDIO makes a video track. The vertical positions are recomputed after
// each addition.
Track *TimelineTest::add_track(int type, Asset *asset, double length) {
  Track *track = type == TRACK_AUDIO
                     ? (Track *)edl->tracks->add_audio_track(0, nullptr)
                     : (Track *)edl->tracks->add_video_track(0, nullptr);
  track->insert_asset(asset, length, 0.0, 0);
  edl->tracks->update_y_pixels(mwindow.theme);
  return track;
}

// A failed assertion leaves only this function; the calling test goes on unless it checks for the
// failure.
void TimelineTest::build_index(Asset *asset) {
  IndexFile index(&preferences);
  ASSERT_EQ(index.create_index(asset), 0);
  ASSERT_EQ(index.open_index(asset), 0);
  index.close_index();
  ASSERT_EQ(asset->index_status, INDEX_STATUS_READY);
}

// Call it once per test, before locked(), wait_for() or run_window(), which all use mwindow.gui.
// The flush sends the requests out, as no event loop is running yet to do so.
void TimelineTest::open_window() {
  edl->tracks->update_y_pixels(mwindow.theme);
  mwindow.gui = new MWindowGUI(&mwindow);
  mwindow.gui->create_objects();
  mwindow.gui->lock_window("TimelineTest::open_window");
  mwindow.gui->show_window();
  mwindow.gui->flush();
  mwindow.gui->unlock_window();
}

void TimelineTest::run_window() {
  looping = true;
  loop = std::thread([this] { mwindow.gui->run_window(); });
}

// The lock is released before the join: a loop still waiting for it could never finish. Without a
// running loop the call does nothing, so it may be repeated.
void TimelineTest::close_window() {
  if (!looping) return;
  mwindow.gui->lock_window("TimelineTest::close_window");
  mwindow.gui->set_done(0);
  mwindow.gui->unlock_window();
  loop.join();
  looping = false;
}

bool TimelineTest::wait_resources() {
  ResourceThread *thread = mwindow.gui->canvas->resource_thread;
  for (int i = 0; i < 2000; i++) {
    if (!thread->total_items()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// XSync makes the server finish the drawing already requested on this connection. If the image
// cannot be fetched, the picture comes back with size 0 and no pixels, so check w before calling
// at(). The rectangle must lie within the pixmap.
Picture TimelineTest::read(GX_Pixmap *pixmap, int x, int y, int w, int h) {
  Picture picture;
  Display *display = mwindow.gui->get_display();
  XSync(display, False);
  XImage *image =
      XGetImage(display, pixmap->get_pixmap(), x, y, w, h, AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.w = w;
  picture.h = h;
  picture.pixels.resize((size_t)w * h);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      picture.pixels[(size_t)j * w + i] = XGetPixel(image, i, j) & 0xffffff;
  XDestroyImage(image);
  return picture;
}

// Reads the window's off-screen pixmap, not the screen, so overlapping windows do not matter.
Picture TimelineTest::read_window(GX_WindowBase *window) {
  return read(window->pixmap, 0, 0, window->get_w(), window->get_h());
}

// Replaces each WID in the command with the window's numeric id; the digits cannot form a new WID,
// so the loop ends. True means that xdotool exited with 0, not that the window has handled the
// event yet.
bool TimelineTest::xdotool(GX_WindowBase *window, const std::string &command) {
  char id[32];
  snprintf(id, sizeof(id), "%lu", (unsigned long)window->win);
  std::string line = command;
  for (size_t at; (at = line.find("WID")) != std::string::npos;)
    line.replace(at, 3, id);
  return vztest::run_command("DISPLAY=" + server->display() + " xdotool " +
                             line) == 0;
}

}  // namespace tltest
