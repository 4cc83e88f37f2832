// The program's lock order, compositor before main window and a canvas's
// lock before the lock of the window it draws into, under load: the
// compositor's engine renders frames into its canvas while the compositor's
// own handlers reach into the main window and the main window's side
// updates the compositor. ThreadSanitizer reports any inverted order
// (scripts/tsan); without it the test shows that nothing blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/windows/cplayback.h"
#include "tests/editor/windows/compositor_fixture.h"

namespace {

class LockOrder : public vztest::Compositor {};

TEST_F(LockOrder, EngineCompositorAndMainWindowRunTogether) {
  show_and_run();
  mwindow.cwindow->start();
  CWindow *cwindow = mwindow.cwindow;
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  // The main window's side: edits that refresh the compositor while the
  // main window is locked.
  std::thread main_side([&] {
    while (!stop) {
      gui->lock_window("LockOrder main");
      cwindow->update(1, 1, 1, 0, 1);
      mwindow.edit_send_frame(CHANGE_PARAMS);
      gui->unlock_window();
      rounds++;
      usleep(2000);
    }
  });
  // The compositor's side: handlers that hold the compositor and take the
  // main window, as the slider and a drop do.
  std::thread compositor_side([&] {
    while (!stop) {
      cgui->lock_window("LockOrder compositor");
      gui->lock_window("LockOrder compositor 2");
      project.edl.local_session->set_selectionstart(0);
      gui->unlock_window();
      cgui->canvas->draw_refresh();
      cgui->unlock_window();
      usleep(2000);
    }
  });
  // The rendered frames reach the canvas through the video driver.
  ASSERT_TRUE(vztest::wait_until([&] { return rounds > 50; }, 20000));
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        cgui->lock_window("test");
        bool shown = cgui->canvas->refresh_frame != nullptr;
        cgui->unlock_window();
        return shown;
      },
      20000));
  stop = true;
  main_side.join();
  compositor_side.join();
  // Playback with tracking, started as the main window's transport does.
  gui->lock_window("LockOrder play");
  cwindow->playback_engine->que->send_command(TRANSPORT_PLAY, CHANGE_ALL, &project.edl, 1, 0, 0);
  gui->unlock_window();
  PlaybackEngine *engine = cwindow->playback_engine;
  EXPECT_TRUE(vztest::wait_until([&] { return engine->get_playing_back() != 0; }, 20000));
  engine->que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 1, 0, 0);
  engine->interrupt_playback(1);
  EXPECT_TRUE(vztest::wait_until([&] { return engine->get_playing_back() == 0; }, 20000));
}

}  // namespace
