// The preferences window in the running program: Settings > Preferences...
// (Shift+P) opens it, OK keeps a change in the settings file across a
// restart, and Cancel leaves the settings file as it would be without the
// window.
#include <sys/stat.h>

#include "tests/editor/preferences/program_fixture.h"

namespace {

using vztest::ProgramRun;

// The check box "Use software for positioning information" of the Playback
// page, and the OK and Cancel buttons, in the window of the theme built
// here.
const int software_position_x = 27, software_position_y = 193;
const int ok_x = 30, ok_y = 712;
const int cancel_x = 715, cancel_y = 712;

TEST_F(ProgramRun, PreferencesKeepAChangeAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(start());
  Window prefs = open_preferences();
  ASSERT_TRUE(prefs) << "Shift+P opened no preferences window";
  ASSERT_EQ(click(prefs, software_position_x, software_position_y), 0);
  ASSERT_EQ(click(prefs, ok_x, ok_y), 0);
  ASSERT_TRUE(wait_gone("Vizavuv: Preferences"));
  std::string settings;
  // OK writes the file at once.
  ASSERT_TRUE(vztest::read_file(settings_file(), settings));
  EXPECT_NE(settings.find("\nPLAYBACK_SOFTWARE_POSITION 1\n"), std::string::npos);
  EXPECT_EQ(quit(), 0);

  // Started again, the program has the setting: OK without a change keeps
  // it.
  ASSERT_NO_FATAL_FAILURE(start());
  prefs = open_preferences();
  ASSERT_TRUE(prefs);
  ASSERT_EQ(click(prefs, ok_x, ok_y), 0);
  ASSERT_TRUE(wait_gone("Vizavuv: Preferences"));
  EXPECT_EQ(quit(), 0);
  ASSERT_TRUE(vztest::read_file(settings_file(), settings));
  EXPECT_NE(settings.find("\nPLAYBACK_SOFTWARE_POSITION 1\n"), std::string::npos);
}

TEST_F(ProgramRun, CancelLeavesTheSettingsFileAsItWas) {
  // Without the tip of the day, whose counter moves at every start, two
  // runs that change nothing leave the same file.
  ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\n"));
  show_tip = false;
  std::string files[2];
  for (int changed = 0; changed < 2; changed++) {
    ASSERT_NO_FATAL_FAILURE(start());
    Window prefs = open_preferences();
    ASSERT_TRUE(prefs);
    if (changed) {
      ASSERT_EQ(click(prefs, software_position_x, software_position_y), 0);
    }
    ASSERT_EQ(click(prefs, cancel_x, cancel_y), 0);
    ASSERT_TRUE(wait_gone("Vizavuv: Preferences"));
    EXPECT_EQ(quit(), 0);
    ASSERT_TRUE(vztest::read_file(settings_file(), files[changed]));
  }
  // Not printed whole when they differ: the file is long.
  EXPECT_TRUE(files[1] == files[0]);
  EXPECT_NE(files[1].find("\nPLAYBACK_SOFTWARE_POSITION 0\n"), std::string::npos);
}

}  // namespace
