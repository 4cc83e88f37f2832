// The OpenGL video driver chosen on the Playback page of the running
// program's preferences: the driver menu offers "X11-OpenGL", and OK keeps
// it in the settings the compositor plays with.
#include <sys/stat.h>

#include "editor/devices/playbackconfig.h"
#include "tests/editor/preferences/program_fixture.h"

namespace {

using vztest::ProgramRun;

// The Video Driver menu of the Playback page, its third item and the OK
// button, in the window of the theme built here.
const int driver_menu_x = 220, driver_menu_y = 656;
const int opengl_item_x = 162, opengl_item_y = 715;
const int ok_x = 30, ok_y = 712;

TEST_F(ProgramRun, TheOpenGLDriverIsChosenOnThePlaybackPage) {
  ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\nVIDEO_OUT_DRIVER 10\n"));
  show_tip = false;
  ASSERT_NO_FATAL_FAILURE(start());
  Window prefs = open_preferences();
  ASSERT_TRUE(prefs) << "Shift+P opened no preferences window";
  ASSERT_EQ(click(prefs, driver_menu_x, driver_menu_y), 0);
  ASSERT_EQ(xdotool("sleep 0.5"), 0);
  ASSERT_EQ(click(prefs, opengl_item_x, opengl_item_y), 0);
  ASSERT_EQ(click(prefs, ok_x, ok_y), 0);
  ASSERT_TRUE(wait_gone("Vizavuv: Preferences"));
  std::string settings;
  ASSERT_TRUE(vztest::read_file(settings_file(), settings));
  EXPECT_NE(settings.find("\nVIDEO_OUT_DRIVER " + std::to_string(PLAYBACK_X11_GL) + "\n"),
            std::string::npos);
  EXPECT_EQ(quit(), 0);
}

}  // namespace
