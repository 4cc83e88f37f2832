// The main window with its button bar on a private X server, and a
// playback engine whose queue is looked at but never served: what a press
// or a key sends stays in the engine's one-slot queue for the test to read.
#ifndef VZ_TESTS_EDITOR_MAINWINDOW_TRANSPORT_FIXTURE_H
#define VZ_TESTS_EDITOR_MAINWINDOW_TRANSPORT_FIXTURE_H

#include <string>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mbuttons.h"
#include "tests/editor/engine/queue_engine.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/toolkit/draw_fixture.h"

namespace vztest {

class ButtonBar : public MainFrame {
 protected:
  void SetUp() override {
    MainFrame::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(gui->mbuttons);
    gui->mbuttons->transport->set_engine(&engine);
  }
  // Moves the pointer to the middle of WIDGET of the button bar and clicks.
  void click(GX_WindowBase *widget) {
    int x = gui->mbuttons->get_x() + widget->get_x() + widget->get_w() / 2;
    int y = gui->mbuttons->get_y() + widget->get_y() + widget->get_h() / 2;
    ASSERT_EQ(0, server.run("xdotool mousemove --window " + window_id(gui->win) + " " +
                            std::to_string(x) + " " + std::to_string(y) + " click 1"));
  }
  // Types KEY with the pointer over the button bar.
  void key(const std::string &name) {
    ASSERT_EQ(0, server.run("xdotool mousemove --window " + window_id(gui->win) + " 400 " +
                            std::to_string(gui->mbuttons->get_y() + 40) + " key " + name));
  }
  // Waits until the slot holds a command; its code, or -1.
  int wait_queued() {
    int code = -1;
    wait_until([&] {
      code = engine.queued();
      return code != TRANSPORT_CHANGE;
    });
    return code == TRANSPORT_CHANGE ? -1 : code;
  }

  QueueEngine engine;
};

}  // namespace vztest

#endif
