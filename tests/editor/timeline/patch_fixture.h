// The main window with its patch bay on a private X server, over a
// controller that records the engine signals and dialogs the patches and
// menus ask for. Tracks have no media unless a test gives them some; rows
// are tall enough for every control of a patch. Tests drive the window
// with xdotool while its event loop runs on a thread of its own, and read
// the project under the window's lock.
#ifndef VZ_TESTS_EDITOR_TIMELINE_PATCH_FIXTURE_H
#define VZ_TESTS_EDITOR_TIMELINE_PATCH_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "editor/engine/cicache.h"
#include "editor/engine/framecache.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/atrack.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/patchgui.h"
#include "editor/timeline/wavecache.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxwindowbase.h"

namespace pbtest {

class SignalMWindow : public MWindow {
 public:
  void sync_parameters(int change) override { syncs.push_back(change); }
  void restart_brender() override { brenders++; }
  void start_plugin_dialog(Track *track, Plugin *plugin,
                           const char *title) override {
    dialogs.push_back(title);
  }
  void start_resize_track(Track *track, int number) override {
    dialogs.push_back("resize " + std::to_string(number));
  }
  std::vector<int> syncs;
  int brenders = 0;
  std::vector<std::string> dialogs;
};

class PatchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new vztest::XvfbServer;
    if (!server->start(1920, 1080, 24)) {
      delete server;
      server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    mediatest::init_globals();
    if (!server) GTEST_SKIP() << "no Xvfb";
    if (!getenv("GLOBAL_PLUGIN_DIR"))
      GTEST_SKIP() << "GLOBAL_PLUGIN_DIR does not name the theme's folder";
    if (vztest::run_command("command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "xdotool is not installed";
    setenv("DISPLAY", server->display().c_str(), 1);
    preferences.load_defaults(&defaults);
    strcpy(preferences.index_directory, dir.file("index/").c_str());
    mwindow.preferences = &preferences;
    testing::internal::CaptureStderr();
    mwindow.init_plugins();
    testing::internal::GetCapturedStderr();
    mwindow.init_theme();
    session = new MainSession(&mwindow);
    session->default_window_positions(1920, 1080, 0, 0, 0, 0);
    session->mwindow_x = session->mwindow_y = 0;
    session->mwindow_w = 1920;
    session->mwindow_h = 1080;
    mwindow.session = session;
    edl = new EDL;
    edl->create_objects();
    edl->load_defaults(&defaults);
    edl->session->sample_rate = 48000;
    edl->session->frame_rate = 25;
    edl->session->auto_keyframes = 1;
    edl->session->show_titles = 0;
    edl->local_session->zoom_track = 128;
    edl->local_session->zoom_sample = 1024;
    edl->local_session->view_start = 0;
    edl->local_session->track_start = 0;
    mwindow.edl = edl;
    mwindow.undo = new MainUndo(edl);
    mwindow.undo->clock = &fake_clock;
    now_ms = 1000000;
    tick_ms = 1000;
  }

  void TearDown() override {
    if (!server) return;
    close_window();
    delete mwindow.gui;
    mwindow.gui = nullptr;
    delete mwindow.audio_cache;
    delete mwindow.video_cache;
    delete mwindow.frame_cache;
    delete mwindow.wave_cache;
    mwindow.audio_cache = mwindow.video_cache = nullptr;
    mwindow.frame_cache = nullptr;
    mwindow.wave_cache = nullptr;
    delete mwindow.undo;
    mwindow.undo = nullptr;
    mwindow.edl = nullptr;
    delete edl;
    mwindow.session = nullptr;
    delete session;
    delete mwindow.theme;
    mwindow.theme = nullptr;
  }

  Track *add_track(int type) {
    Track *track = type == TRACK_AUDIO
                       ? (Track *)edl->tracks->add_audio_track(0, nullptr)
                       : (Track *)edl->tracks->add_video_track(0, nullptr);
    edl->tracks->update_y_pixels(mwindow.theme);
    return track;
  }

  void open_window() {
    edl->tracks->update_y_pixels(mwindow.theme);
    mwindow.gui = new MWindowGUI(&mwindow);
    mwindow.gui->create_objects();
    mwindow.gui->lock_window("PatchTest::open_window");
    mwindow.gui->show_window();
    mwindow.gui->flush();
    mwindow.gui->unlock_window();
    patchbay = mwindow.gui->patchbay;
  }
  void run_window() {
    looping = true;
    loop = std::thread([this] { mwindow.gui->run_window(); });
  }
  void close_window() {
    if (!looping) return;
    mwindow.gui->lock_window("PatchTest::close_window");
    mwindow.gui->set_done(0);
    mwindow.gui->unlock_window();
    loop.join();
    looping = false;
  }

  // xdotool on this server; WID in COMMAND names WINDOW.
  bool xdotool(GX_WindowBase *window, const std::string &command) {
    char id[32];
    snprintf(id, sizeof(id), "%lu", (unsigned long)window->win);
    std::string line = command;
    for (size_t at; (at = line.find("WID")) != std::string::npos;)
      line.replace(at, 3, id);
    return vztest::run_command("DISPLAY=" + server->display() + " xdotool " +
                               line) == 0;
  }
  // A click in the middle of WINDOW, Shift held when SHIFT.
  bool click(GX_WindowBase *window, bool shift = false, int button = 1) {
    // The first move makes sure the synchronised one has somewhere to go.
    std::string at =
        "mousemove --window WID 0 0 mousemove --sync --window WID " +
        std::to_string(window->get_w() / 2) + " " +
        std::to_string(window->get_h() / 2);
    std::string press = " click " + std::to_string(button);
    if (shift)
      return xdotool(window, at + " keydown shift" + press + " keyup shift");
    return xdotool(window, at + press);
  }

  template <class Body>
  auto locked(Body body) -> decltype(body()) {
    mwindow.gui->lock_window("PatchTest::locked");
    auto result = body();
    mwindow.gui->unlock_window();
    return result;
  }
  template <class Check>
  bool wait_for(Check check, int ms = 5000) {
    for (int i = 0; i < ms / 10; i++) {
      if (locked(check)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  PatchGUI *patch(int number) { return patchbay->patches.values[number]; }
  // Under the window lock: the window's thread pushes the steps.
  int steps() {
    return locked([&] {
      int total = 0;
      for (UndoStackItem *item = mwindow.undo->undo_stack.first; item;
           item = item->next)
        total++;
      return total;
    });
  }
  // Descriptions of the undo steps after the first SKIP.
  std::vector<std::string> steps_after(int skip) {
    return locked([&] {
      std::vector<std::string> out;
      int i = 0;
      for (UndoStackItem *item = mwindow.undo->undo_stack.first; item;
           item = item->next)
        if (i++ >= skip)
          out.push_back(item->description ? item->description : "");
      return out;
    });
  }
  void select(double position) {
    edl->local_session->set_selectionstart(position);
    edl->local_session->set_selectionend(position);
  }

  // Each reading of the undo history's clock is a second later unless a
  // test stops the clock (TICK 0) to see steps merge.
  static int64_t fake_clock() { return now_ms += tick_ms; }

  inline static vztest::XvfbServer *server = nullptr;
  inline static int64_t now_ms = 0;
  inline static int64_t tick_ms = 1000;
  vztest::TempDir dir;
  GX_Hash defaults;
  Preferences preferences;
  SignalMWindow mwindow;
  MainSession *session = nullptr;
  EDL *edl = nullptr;
  PatchBay *patchbay = nullptr;
  std::thread loop;
  bool looping = false;
};

}  // namespace pbtest

#endif
