// Loading reports in the main window's own status bar, on a private X
// server: "Loading" for each file, "Failed to open" in the theme's error
// colour for one that cannot be opened, the welcome text after a list
// whose last file loaded.
#include <gtest/gtest.h>

#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/statusbar.h"
#include "editor/mainwindow/theme.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::TempDir;
using vztest::ToolkitServer;

// A controller with the theme plug-in and a real main window whose loop
// does not run: the test holds its lock as the callers of loading do.
class WindowedMWindow : public vztest::TestMWindow {
 public:
  bool open() {
    snprintf(preferences->global_plugin_dir, sizeof(preferences->global_plugin_dir), "%s",
             VZ_PLUGIN_DIR);
    testing::internal::CaptureStderr();
    init_plugins();
    testing::internal::GetCapturedStderr();
    for (int i = 0; i < plugindb->total; i++)
      if (plugindb->values[i]->theme) have_theme = true;
    if (!have_theme) return false;
    init_theme();
    gui = new MWindowGUI(this);
    gui->create_objects();
    return gui->statusbar != nullptr;
  }
  ~WindowedMWindow() override {
    delete gui;
    gui = nullptr;
    delete theme;
    theme = nullptr;
  }
  bool have_theme = false;
};

TEST(LoadStatus, TheStatusBarTellsWhatFailed) {
  VZ_REQUIRE_DISPLAY();
  ToolkitServer server;
  VZ_START_SERVER(server, 1280, 1024);
  TempDir dir;
  std::string good = dir.file("a.wav"), missing = dir.file("missing.wav");
  ASSERT_EQ(vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i sine=r=48000 -t 1 " +
                                vztest::shell_quote(good)),
            0);
  WindowedMWindow mw;
  ASSERT_TRUE(mw.open()) << "no theme plug-in in " << VZ_PLUGIN_DIR;
  GX_Title *text = mw.gui->statusbar->status_text;
  struct Case {
    std::vector<std::string> files;
    std::string shown;
    bool error_colour;
  } cases[] = {
      {{good, missing}, "Failed to open " + missing, true},
      {{missing, good}, "Welcome to Vizavuv.", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    mw.gui->lock_window("test");
    mw.load_filenames(c.files, LOADMODE_REPLACE);
    EXPECT_EQ(std::string(text->get_text()), c.shown);
    EXPECT_EQ(text->color, c.error_colour ? mw.theme->message_error : mw.theme->message_normal);
    mw.gui->unlock_window();
  }
}

}  // namespace
