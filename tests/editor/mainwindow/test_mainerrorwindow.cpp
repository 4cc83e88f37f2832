// The error window under a private X server: messages collect while it is
// open, a closed window starts again with only the new message, and its
// size is kept in the session.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxlistboxitem.h"

namespace {

std::vector<std::string> lines(MainError &error) {
  std::vector<std::string> out;
  error.lock_window("test");
  for (int i = 0; i < error.errors.total; i++) out.push_back(error.errors.values[i]->get_text());
  error.unlock_window();
  return out;
}

TEST(MainErrorWindow, CollectsWhileOpenAndStartsAfreshAfterClosing) {
  vztest::XvfbServer server;
  if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", server.display().c_str(), 1);
  MWindow mwindow;
  MainSession session(&mwindow);
  session.ewindow_w = 500;
  session.ewindow_h = 300;
  mwindow.session = &session;
  {
    MainError error(&mwindow);
    EXPECT_EQ(MainError::main_error, &error);
    MainError::show_error("first\nsecond\n");
    MainError::show_error("third");
    ASSERT_TRUE(error.get_gui());
    EXPECT_EQ(lines(error), (std::vector<std::string>{"first", "  second", "third"}));
    GX_WindowBase *gui = error.get_gui();
    EXPECT_EQ(gui->get_w(), 500);
    EXPECT_EQ(gui->get_h(), 300);

    // Closed with OK, the next message opens it with only that message.
    gui->lock_window("test");
    gui->set_done(0);
    gui->unlock_window();
    for (int i = 0; i < 200 && error.get_gui(); i++) usleep(10000);
    ASSERT_FALSE(error.get_gui());
    MainError::show_error("fourth");
    EXPECT_EQ(lines(error), (std::vector<std::string>{"fourth"}));

    // A resize is kept in the session.
    gui = error.get_gui();
    ASSERT_TRUE(gui);
    gui->lock_window("test");
    gui->resize_event(800, 400);
    gui->unlock_window();
    EXPECT_EQ(session.ewindow_w, 800);
    EXPECT_EQ(session.ewindow_h, 400);
  }
  EXPECT_EQ(MainError::main_error, nullptr);
  mwindow.session = nullptr;
}

}  // namespace
