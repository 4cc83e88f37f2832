// A controller with the theme plug-in, a session, a project of three tracks
// and its main window, on a private X server: the fixture of the main window
// frame's tests.
#ifndef VZ_TESTS_EDITOR_MAINWINDOW_FRAME_FIXTURE_H
#define VZ_TESTS_EDITOR_MAINWINDOW_FRAME_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>

#include "base/gxhash.h"
#include "editor/engine/cachebase.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace vztest {

// Brings up a real main window on its own X server and takes it down again around each test. SetUp
// links preferences, theme, session and project to the controller before the window is built from
// them. A test can look at the window as it is, or call show_and_run to have a LoopRunner serve
// its events; from then on window state should be read through locked. TearDown stops the loop
// before the window goes.
inline int count_items(CacheBase *cache) {
  int result = 0;
  for (CacheItemBase *item = cache->first; item; item = item->next) result++;
  return result;
}

// The main window is made, not yet shown.
class MainFrame : public testing::Test {
 protected:
  void SetUp() override {
    VZ_START_SERVER(server, 1280, 1024);
    preferences.load_defaults(&defaults);
    mwindow.preferences = &preferences;
    // Whatever loading the plug-ins prints to stderr is captured and thrown away, which keeps it
    // out of the test's output.
    testing::internal::CaptureStderr();
    mwindow.init_plugins();
    testing::internal::GetCapturedStderr();
    mwindow.init_theme();
    // A failure here leaves SetUp early, but TearDown still runs; gui is null until then, so
    // deleting it does nothing.
    ASSERT_TRUE(mwindow.theme);
    session.reset(new MainSession(&mwindow));
    session->default_window_positions(1280, 1024, 0, 0, 0, 0);
    // Replaces the defaults just computed, so the window is 900 x 600 at the origin whatever the
    // screen size.
    session->mwindow_x = session->mwindow_y = 0;
    session->mwindow_w = 900;
    session->mwindow_h = 600;
    mwindow.session = session.get();
    for (int i = 0; i < 2; i++) project.edl.tracks->add_audio_track(0, nullptr);
    project.edl.tracks->add_video_track(0, nullptr);
    mwindow.edl = &project.edl;
    gui = new MWindowGUI(&mwindow);
    // Set before create_objects, so the controller already knows its window while the contents are
    // made.
    mwindow.gui = gui;
    gui->create_objects();
  }
  void TearDown() override {
    loop.reset();
    delete gui;
    // The project and the session are declared after mwindow and so destroyed before it; the
    // controller must let go of them here.
    mwindow.gui = nullptr;
    mwindow.edl = nullptr;
    mwindow.session = nullptr;
    delete mwindow.theme;
    mwindow.theme = nullptr;
    mwindow.preferences = nullptr;
  }
  void show_and_run() {
    gui->lock_window("test");
    gui->show_window();
    gui->unlock_window();
    loop.reset(new vztest::LoopRunner(gui));
  }
  template <typename F>
  auto locked(F f) {
    // F has to return a value, which is copied out before the lock is released; a lambda returning
    // nothing does not compile.
    gui->lock_window("test");
    auto result = f();
    gui->unlock_window();
    return result;
  }
  // Counts from 0; with the three tracks of SetUp, track(2) is the last and track(3) is null.
  Track *track(int number) {
    Track *t = project.edl.tracks->first;
    while (number-- && t) t = t->next;
    return t;
  }

  // Declared first, so it is destroyed last, after everything that may use the display.
  vztest::ToolkitServer server;
  GX_Hash defaults;
  Preferences preferences;
  MWindow mwindow;
  std::unique_ptr<MainSession> session;
  vztest::TopEDL project;
  MWindowGUI *gui = nullptr;
  std::unique_ptr<vztest::LoopRunner> loop;
};

}  // namespace vztest

#endif
