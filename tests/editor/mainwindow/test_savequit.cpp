// The File menu's saving items inside the real main window: the quit
// question's Yes saves a named project through Save, with the main window
// locked, and ends the loop, with the written size in the status bar.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <unistd.h>

#include "editor/mainwindow/load.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/quit.h"
#include "editor/mainwindow/save.h"
#include "editor/mainwindow/statusbar.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

using MainFrameSave = vztest::MainFrame;

TEST_F(MainFrameSave, TheFileMenuHoldsTheLoadAndSaveItems) {
  MainMenu *menu = gui->mainmenu;
  ASSERT_TRUE(menu);
  ASSERT_TRUE(menu->save);
  ASSERT_TRUE(menu->saveas);
  EXPECT_STREQ(menu->save->get_text(), "Save");
  EXPECT_STREQ(menu->saveas->get_text(), "Save as...");
  Load *load = dynamic_cast<Load *>(menu->load_file);
  ASSERT_TRUE(load);
  EXPECT_STREQ(load->get_text(), "Load files...");
  EXPECT_TRUE(load->thread);
  // The quit question saves through the menu's Save.
  EXPECT_EQ(gui->quit->save, menu->save);
}

TEST_F(MainFrameSave, YesToTheQuitQuestionSavesANamedProjectAndEnds) {
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::TempDir dir;
  std::string path = dir.file("film.xml");
  mwindow.set_filename(path.c_str());
  session->changes_made = 1;
  server.run("xdotool mousemove 300 300");
  show_and_run();
  gui->lock_window("test");
  gui->close_event();
  gui->unlock_window();
  std::string id = vztest::wait_for_window(server, "Vizavuv: Question");
  ASSERT_NE(id, "") << "quitting did not ask";
  ASSERT_EQ(server.run("xdotool mousemove --window " + id + " 5 5 key y"), 0);
  EXPECT_TRUE(vztest::wait_until([&] { return loop->finished(); }, 10000));
  std::string data;
  ASSERT_TRUE(vztest::read_file(path, data));
  EXPECT_NE(data.find("<EDL"), std::string::npos);
  EXPECT_EQ(session->changes_made, 0);
  const std::string declaration = "<?xml version=\"1.0\"?>\n";
  EXPECT_EQ(std::string(gui->statusbar->status_text->get_text()),
            "\"" + path + "\" " + std::to_string(data.size() - declaration.size()) + "C written");
}

// The question's thread saves as the File menu's Save does, with the main
// window locked: while the main window's own thread holds its lock (here
// the test, as if handling an event), the save waits for it.
TEST_F(MainFrameSave, YesToTheQuitQuestionSavesWithTheMainWindowLocked) {
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::TempDir dir;
  std::string path = dir.file("film.xml");
  mwindow.set_filename(path.c_str());
  session->changes_made = 1;
  server.run("xdotool mousemove 300 300");
  show_and_run();
  gui->lock_window("test");
  gui->close_event();
  gui->unlock_window();
  std::string id = vztest::wait_for_window(server, "Vizavuv: Question");
  ASSERT_NE(id, "") << "quitting did not ask";
  gui->lock_window("test: the main window is busy");
  ASSERT_EQ(server.run("xdotool mousemove --window " + id + " 5 5 key y"), 0);
  bool answered = vztest::wait_until(
      [&] {
        std::string found;
        return server.run("xdotool search --onlyvisible --name 'Vizavuv: Question'", &found) != 0 ||
               found.empty();
      },
      10000);
  bool saved_meanwhile = access(path.c_str(), F_OK) == 0;
  gui->unlock_window();
  ASSERT_TRUE(answered) << "the question stayed open";
  EXPECT_FALSE(saved_meanwhile) << "the save ran beside the main window's thread";
  EXPECT_TRUE(vztest::wait_until([&] { return loop->finished(); }, 10000));
  std::string data;
  ASSERT_TRUE(vztest::read_file(path, data));
  EXPECT_NE(data.find("<EDL"), std::string::npos);
}

}  // namespace
