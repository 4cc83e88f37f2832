// Showing and hiding the picture windows the controller keeps for the whole
// run: hiding clears the session's switch and the main menu's tick, and
// never holds the window's lock and the main window's together.
#include <gtest/gtest.h>

#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/windows/windowvisibility.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxwindow.h"

namespace {

class WindowVisibilityTest : public vztest::MainFrame {};

TEST_F(WindowVisibilityTest, HideLetsGoOfTheWindowBeforeTheMainWindowsLockAndTakesItBack) {
  GX_Window window("Vizavuv: Viewer", 0, 0, 100, 100);
  MainMenu *menu = gui->mainmenu;
  ASSERT_TRUE(menu && menu->show_vwindow && menu->show_cwindow);
  WindowVisibility visibility(&mwindow, &MainSession::show_vwindow, &MainMenu::show_vwindow);
  visibility.show(&window, "test show");
  EXPECT_FALSE(window.get_hidden());
  EXPECT_EQ(window.get_window_lock(), 0);
  session->show_vwindow = session->show_cwindow = 1;
  menu->show_vwindow->set_checked(1);
  menu->show_cwindow->set_checked(1);
  // What runs between letting go and unticking the menu sees neither lock.
  int own_meanwhile = -1, main_meanwhile = -1;
  window.lock_window("test hide");
  visibility.hide(&window, "test main", "test again", [&] {
    own_meanwhile = window.get_window_lock();
    main_meanwhile = gui->get_window_lock();
  });
  EXPECT_EQ(window.get_window_lock(), 1);
  window.unlock_window();
  EXPECT_EQ(own_meanwhile, 0);
  EXPECT_EQ(main_meanwhile, 0);
  EXPECT_EQ(gui->get_window_lock(), 0);
  EXPECT_TRUE(window.get_hidden());
  // Only this window's switch and entry change.
  EXPECT_EQ(session->show_vwindow, 0);
  EXPECT_EQ(menu->show_vwindow->get_checked(), 0);
  EXPECT_EQ(session->show_cwindow, 1);
  EXPECT_EQ(menu->show_cwindow->get_checked(), 1);
}

}  // namespace
