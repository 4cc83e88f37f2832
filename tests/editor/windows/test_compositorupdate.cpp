// The compositor follows project changes on its own thread while the thread
// that made them goes on reading the project: an undo from the viewer asks
// for the compositor's update and then copies the project for the
// compositor's engine. Following writes nothing of the project; the preview
// range is mended before the update is sent. Under ThreadSanitizer a write
// of the compositor's thread meeting the copy fails.
#include <gtest/gtest.h>

#include <thread>

#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "tests/editor/windows/compositor_fixture.h"

namespace {

class CompositorUpdate : public vztest::Compositor {};

TEST_F(CompositorUpdate, FollowingAChangeLeavesTheProjectToItsReaders) {
  show_and_run();
  CWindow *cwindow = mwindow.cwindow;
  cwindow->start();
  // An undo shortened the project to nothing: the preview range lies past
  // its end.
  LocalSession *local = project.edl.local_session;
  local->preview_start = 2;
  local->preview_end = 5;
  const int operation = project.edl.session->cwindow_operation;

  std::thread viewer([&] {
    TransportCommand command;
    for (int round = 0; round < 100; round++) {
      gui->lock_window("CompositorUpdate viewer");
      cwindow->update(1, 1, 1, 1, 1);
      gui->unlock_window();
      command.get_edl()->copy_all(&project.edl);
    }
  });
  viewer.join();

  // Once the compositor has followed the last update.
  ASSERT_TRUE(vztest::wait_until([&] { return cwindow->pending_update == 0; }, 20000));
  cgui->lock_window("CompositorUpdate followed");
  EXPECT_EQ(local->preview_start, 0);
  EXPECT_EQ(local->preview_end, 0);
  EXPECT_EQ(project.edl.session->cwindow_operation, operation);
  cgui->unlock_window();
}

}  // namespace
