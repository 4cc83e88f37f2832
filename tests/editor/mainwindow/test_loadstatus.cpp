// Loading reports in the main window's own status bar, on a private X
// server: "Loading" for each file, "Failed to open" in the theme's error
// colour for one that cannot be opened, the welcome text after a list
// whose last file loaded.
#include <gtest/gtest.h>

#include <future>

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
  // The real dialog, not the fixture's answer.
  int ask_raw_format(Asset *asset, const char *text) override {
    return MWindow::ask_raw_format(asset, text);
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

TEST(LoadStatus, AFileOfUnknownFormatAsksInTheFormatDialog) {
  VZ_REQUIRE_DISPLAY();
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1280, 1024);
  TempDir dir;
  std::string raw = dir.file("noise.pcm");
  ASSERT_EQ(vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i anoisesrc=r=48000:a=0.5 "
                                "-t 0.5 -ac 2 -f s16le " +
                                vztest::shell_quote(raw)),
            0);
  WindowedMWindow mw;
  ASSERT_TRUE(mw.open()) << "no theme plug-in in " << VZ_PLUGIN_DIR;
  struct Case {
    const char *key;
    int audio_tracks;
  } cases[] = {{"Escape", 0}, {"Return", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    auto done = std::async(std::launch::async, [&] {
      mw.gui->lock_window("test");
      mw.load_filenames({raw}, LOADMODE_REPLACE);
      mw.gui->unlock_window();
    });
    std::string id = vztest::wait_for_window(server, "Vizavuv: File Format");
    ASSERT_FALSE(id.empty()) << "the format was not asked for";
    // Keys go to the window under the pointer.
    ASSERT_EQ(server.run("xdotool mousemove --window " + id.substr(0, id.find('\n')) +
                         " 40 40 sleep 0.2 key " + c.key),
              0);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(mw.edl->tracks->total_audio_tracks(), c.audio_tracks);
  }
}

}  // namespace
