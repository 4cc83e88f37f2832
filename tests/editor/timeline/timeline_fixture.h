// The main window with its timeline on a private X server: the controller
// with preferences, the theme plug-in, a main session, caches and a
// project; media made by ffmpeg; the canvas's and rulers' off-screen
// images read back pixel by pixel; and the window's event loop on a thread
// of its own for tests that drive it with xdotool.
#ifndef VZ_TESTS_EDITOR_TIMELINE_TIMELINE_FIXTURE_H
#define VZ_TESTS_EDITOR_TIMELINE_TIMELINE_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/preferences.h"
#include "tests/support/testsupport.h"

class Asset;
class EDL;
class GX_Pixmap;
class GX_WindowBase;
class MainSession;
class Track;

namespace tltest {

// Pixels of an off-screen image, 0xRRGGBB.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[(size_t)y * w + x]; }
};

// Samples of one channel as ffmpeg decodes them, -1..1.
std::vector<double> decode_samples(const std::string &path, int channel,
                                   int channels);

// The controller of the tests: each request to stop playback is counted,
// with the insertion point at that moment, before the controller's own
// stop runs.
class StopCountingMWindow : public MWindow {
 public:
  void edit_stop_playback(int wait_tracking = 0) override;
  std::atomic<int> stops{0};
  std::atomic<double> cursor_at_stop{-1};
};

class TimelineTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A probed asset of the project for PATH.
  Asset *add_asset(const std::string &path);
  // A track of TYPE holding all of ASSET from time 0.
  Track *add_track(int type, Asset *asset, double length);
  // Builds ASSET's audio index.
  void build_index(Asset *asset);
  // The main window with its timeline, shown.
  void open_window();
  // Runs the main window's event loop on a thread until close_window.
  void run_window();
  void close_window();
  // Waits until the resource thread has nothing left; false after 20 s.
  bool wait_resources();
  Picture read(GX_Pixmap *pixmap, int x, int y, int w, int h);
  Picture read_window(GX_WindowBase *window);
  // xdotool on the main window's X connection; WINDOW is the target.
  bool xdotool(GX_WindowBase *window, const std::string &command);
  // Waits until CHECK holds, polling under the main window's lock.
  template <class Check>
  bool wait_for(Check check, int ms = 5000) {
    for (int i = 0; i < ms / 10; i++) {
      if (locked(check)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  template <class Body>
  bool locked(Body body);

  static vztest::XvfbServer *server;
  vztest::TempDir dir;
  GX_Hash defaults;
  Preferences preferences;
  StopCountingMWindow mwindow;
  MainSession *session = nullptr;
  EDL *edl = nullptr;
  std::thread loop;
  bool looping = false;
};

}  // namespace tltest

#include "editor/mainwindow/mwindowgui.h"

template <class Body>
bool tltest::TimelineTest::locked(Body body) {
  mwindow.gui->lock_window("TimelineTest::locked");
  bool result = body();
  mwindow.gui->unlock_window();
  return result;
}

#endif
