// The tip of the day: its twelve texts, which one is shown and remembered,
// its window driven on a private X server; and the splash window of the
// start-up with the plug-in scan's progress.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "editor/mainwindow/splash.h"
#include "editor/mainwindow/tipwindow.h"
#include "editor/plugins/pluginserver.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::MainFrame;

// Pins the tips' texts by number, then follows the number kept in the session as tips are shown,
// stepped through and saved. The dialog tests run the real window on the fixture's X server:
// clicks and keys come from xdotool, and results are polled because the dialog handles them in its
// own thread. The splash tests share one window through MWindow, from show_splash() to
// hide_splash(), and read the bar and the text in between.
const char *const pinned_tips[TIP_COUNT] = {
    "When configuring slow effects, disable playback for the track.  After configuring it,\n"
    "re-enable playback to process a single frame.",
    "Ctrl + any transport command causes playback to only cover\n"
    "the region defined by the in/out points.",
    "Shift + clicking a patch causes all other patches except the\nselected one to toggle.",
    "Clicking on a patch and dragging across other tracks causes\n"
    "the other patches to match the first one.",
    "Shift + clicking on an effect boundary causes dragging to affect\njust the one effect.",
    "Load multiple files by clicking on one file and shift + clicking on\n"
    "another file.  Ctrl + clicking toggles individual files.",
    "Ctrl + left clicking on the time bar cycles forward a time format.\n"
    "Ctrl + middle clicking on the time bar cycles backward a time format.",
    "Use the +/- keys in the Compositor window to zoom in and out.\n",
    "Pressing Alt while clicking in the cropping window causes translation of\nall 4 points.\n",
    "Pressing Tab over a track toggles the Record status.\n"
    "Pressing Shift-Tab over a track toggles the Record status of all the other tracks.\n",
    "Audio->Map 1:1 maps each recordable audio track to a different channel.\n"
    "Map 5.1:1 maps 6 recordable AC3 tracks to 2 channels.\n",
    "Alt + left moves to the previous edit handle.\nAlt + right moves to the next edit handle.\n",
};

TEST(Tips, TheTwelveTexts) {
  for (int i = 0; i < TIP_COUNT; i++)
    EXPECT_STREQ(TipWindow::tip_text(i), pinned_tips[i]) << "tip " << i;
  // A number outside the table, on either side, gives an empty string and not a null pointer.
  EXPECT_STREQ(TipWindow::tip_text(TIP_COUNT), "");
  EXPECT_STREQ(TipWindow::tip_text(-1), "");
}

// Every shown tip moves the number on and is written to the settings file
// at once; a number out of range is forced in first.
TEST(Tips, EachShownTipIsRemembered) {
  vztest::TempDir dir;
  std::string rc = dir.file("rc");
  // After the last tip, 11, the number wraps to 0. Out of range numbers go to the nearest end
  // first: 40 shows tip 11 and stores 0, -3 shows tip 0 and stores 1.
  struct Case {
    int stored;
    int shown;
    int next;
  } cases[] = {{0, 0, 1}, {5, 5, 6}, {11, 11, 0}, {40, 11, 0}, {-3, 0, 1}};
  for (const Case &c : cases) {
    MWindow mwindow;
    GX_Hash defaults(rc.c_str());
    MainSession session(&mwindow);
    mwindow.defaults = &defaults;
    mwindow.session = &session;
    session.current_tip = c.stored;
    TipWindow tips(&mwindow);
    EXPECT_STREQ(tips.get_current_tip(), pinned_tips[c.shown]) << c.stored;
    EXPECT_EQ(session.current_tip, c.next) << c.stored;
    std::string settings;
    // The file is read while the session and the defaults are still alive, so the number cannot
    // have been written by some later clean-up.
    ASSERT_TRUE(vztest::read_file(rc, settings));
    // The line end belongs to the search: without it, "CURRENT_TIP 1" would also be found in
    // "CURRENT_TIP 11".
    EXPECT_NE(settings.find("CURRENT_TIP " + std::to_string(c.next) + "\n"), std::string::npos)
        << settings;
    // defaults and session are destroyed before mwindow at the end of each round, so both pointers
    // are taken back here.
    mwindow.defaults = nullptr;
    mwindow.session = nullptr;
  }
}

// Adds a settings file and the dialog object to the main window fixture. Each test creates the
// TipWindow itself, so it can set the starting tip first.
class TipDialog : public vztest::MainFrame {
 protected:
  void SetUp() override {
    vztest::MainFrame::SetUp();
    // A skip or failure in the base SetUp() only returns from that function, so it has to be
    // checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    VZ_REQUIRE_PROGRAM("xdotool");
    rc.reset(new vztest::TempDir);
    defaults.reset(new GX_Hash(rc->file("rc").c_str()));
    mwindow.defaults = defaults.get();
    // The dialog opens at the pointer.
    server.run("xdotool mousemove 100 100");
  }
  void TearDown() override {
    // The dialog goes first, while the window and the settings it works with still exist. After a
    // skipped SetUp() the pointer is empty and the reset does nothing.
    tips.reset();
    mwindow.defaults = nullptr;
    vztest::MainFrame::TearDown();
  }
  // The dialog's thread may change the text at any time, so it is copied into a string under the
  // window lock, and only the copy leaves the function.
  std::string shown() {
    TipWindowGUI *gui = tips->gui;
    gui->lock_window("test");
    std::string text = gui->tip_text->get_text();
    gui->unlock_window();
    return text;
  }
  // Takes coordinates relative to the dialog and returns the exit status of the command: 0 means
  // that the click was sent, not that it has been handled.
  int click(int x, int y) {
    return server.run("xdotool mousemove --window " + vztest::window_id(tips->gui->win) + " " +
                      std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  std::unique_ptr<vztest::TempDir> rc;
  std::unique_ptr<GX_Hash> defaults;
  std::unique_ptr<TipWindow> tips;
};

TEST_F(TipDialog, ButtonsWrapAroundAndTheCheckBoxTurnsTipsOff) {
  session->current_tip = 0;
  tips.reset(new TipWindow(&mwindow));
  tips->start();
  TipWindowGUI *gui = tips->gui;
  ASSERT_TRUE(gui);
  EXPECT_STREQ(gui->get_title(), "Vizavuv: Tip of the day");
  EXPECT_EQ(gui->get_w(), 640);
  EXPECT_EQ(gui->get_h(), 100);
  EXPECT_EQ(shown(), pinned_tips[0]);
  // The buttons' row: Close at the right, Next and Previous left of it.
  int y = gui->get_h() - TipClose::calculate_h(&mwindow) - 10 + 5;
  // The buttons' places are computed from the right edge with 10 pixels between them; the clicks
  // add 5 to land inside a button instead of on its border.
  int close_x = gui->get_w() - TipClose::calculate_w(&mwindow) - 10;
  int next_x = close_x - TipNext::calculate_w(&mwindow) - 10;
  int prev_x = next_x - TipPrev::calculate_w(&mwindow) - 10;
  // With tip 0 shown, the previous one is tip 11; after it comes tip 0.
  ASSERT_EQ(0, click(prev_x + 5, y));
  EXPECT_TRUE(vztest::wait_until([&] { return shown() == pinned_tips[11]; }));
  ASSERT_EQ(0, click(next_x + 5, y));
  EXPECT_TRUE(vztest::wait_until([&] { return shown() == pinned_tips[0]; }));
  ASSERT_EQ(0, click(next_x + 5, y));
  EXPECT_TRUE(vztest::wait_until([&] { return shown() == pinned_tips[1]; }));
  // "Show tip of the day." unticked: the preferences say so at once.
  EXPECT_EQ(preferences.use_tipwindow, 1);
  // The check box sits at the lower left: in a window 100 high the click goes to y = 100 - 30 + 8
  // = 78.
  ASSERT_EQ(0, click(18, gui->get_h() - 30 + 8));
  EXPECT_TRUE(vztest::wait_until([&] { return preferences.use_tipwindow == 0; }));
  // Escape closes it.
  ASSERT_EQ(0, server.run("xdotool mousemove --window " + vztest::window_id(gui->win) +
                          " 300 20 key Escape"));
  EXPECT_TRUE(vztest::wait_until([&] { return !tips->running(); }));
}

TEST_F(TipDialog, CloseButtonAndKeysEndTheDialog) {
  // Each way of closing gets a new dialog, and the wait at the end of the round makes sure the old
  // one has ended before it is replaced.
  for (const char *how : {"click", "Return", "w"}) {
    tips.reset(new TipWindow(&mwindow));
    tips->start();
    TipWindowGUI *gui = tips->gui;
    int y = gui->get_h() - TipClose::calculate_h(&mwindow) - 10 + 5;
    int close_x = gui->get_w() - TipClose::calculate_w(&mwindow) - 10;
    // For the keys the pointer is first moved into the dialog, to a spot near the top and away
    // from the row of buttons.
    if (std::string(how) == "click")
      ASSERT_EQ(0, click(close_x + 5, y));
    else
      ASSERT_EQ(0, server.run("xdotool mousemove --window " + vztest::window_id(gui->win) +
                              " 300 20 key " + how));
    EXPECT_TRUE(vztest::wait_until([&] { return !tips->running(); })) << how;
  }
}

TEST_F(MainFrame, SplashShowsThePluginScan) {
  mwindow.show_splash();
  SplashGUI *splash = mwindow.splash_window;
  ASSERT_TRUE(splash);
  EXPECT_STREQ(splash->get_title(), "Vizavuv: Loading");
  // The window is the picture's size, centred on the screen.
  EXPECT_EQ(splash->get_w(), mwindow.splash_picture->get_w());
  EXPECT_EQ(splash->get_h(), mwindow.splash_picture->get_h());
  // The fixture's screen is 1280 x 1024. Both halves are rounded down separately: a picture 401
  // wide would stand at 640 - 200 = 440.
  EXPECT_EQ(splash->get_x(), 1280 / 2 - splash->get_w() / 2);
  EXPECT_EQ(splash->get_y(), 1024 / 2 - splash->get_h() / 2);
  EXPECT_STREQ(splash->operation->get_text(), "Loading...");
  // The bar runs along the bottom, 5 pixels in, the text just above it.
  GX_ProgressBar *bar = splash->progress_bar;
  EXPECT_EQ(bar->get_x(), 5);
  // 5 pixels are left free on both sides, hence 10 less than the window.
  EXPECT_EQ(bar->get_w(), splash->get_w() - 10);
  EXPECT_EQ(bar->get_y() + bar->get_h(), splash->get_h() - 5);
  EXPECT_EQ(splash->operation->get_y() + splash->operation->get_h(), bar->get_y() - 5);

  mwindow.splash_length(4);
  // A call with a title changes only the text, and a call with null moves the bar one step and
  // keeps the text. So one title and two nulls leave the bar at 2 of 4.
  mwindow.splash_progress("Z.I.Z.");
  mwindow.splash_progress(nullptr);
  mwindow.splash_progress(nullptr);
  EXPECT_EQ(bar->get_length(), 4);
  EXPECT_EQ(bar->get_position(), 2);
  EXPECT_STREQ(splash->operation->get_text(), "Z.I.Z.");
  // Ends the life of the window: splash and bar must not be used after this call.
  mwindow.hide_splash();
  EXPECT_EQ(mwindow.splash_window, nullptr);
}

// The plug-in scan counts the files of every folder it lists in the bar
// and names each plug-in it finds.
TEST_F(MainFrame, SplashFollowsThePluginScan) {
  const char *amp = "/usr/lib/ladspa/amp.so";
  if (access(amp, R_OK)) GTEST_SKIP() << "no " << amp;
  vztest::TempDir plugins, ladspa;
  ASSERT_EQ(symlink(amp, ladspa.file("amp.so").c_str()), 0);
  // A file that is no library still counts as one step of the bar, though it adds no plug-in.
  ASSERT_TRUE(vztest::write_file(ladspa.file("notes.so"), "not a library"));
  // The program's own plug-in folder is replaced by an empty one, so only the two files in the
  // LADSPA folder can count.
  snprintf(preferences.global_plugin_dir, sizeof(preferences.global_plugin_dir), "%s",
           plugins.path().c_str());
  // The extra colons make empty entries in the path, which must add nothing to the count.
  setenv("LADSPA_PATH", (":" + ladspa.path() + "::").c_str(), 1);
  mwindow.show_splash();
  int before = mwindow.plugindb->total;
  mwindow.init_plugins();
  unsetenv("LADSPA_PATH");
  SplashGUI *splash = mwindow.splash_window;
  // The bar counts files, not plug-ins: the link and the text file make 2, although amp.so alone
  // yields two plug-ins.
  EXPECT_EQ(splash->progress_bar->get_length(), 2);
  EXPECT_EQ(splash->progress_bar->get_position(), 2);
  // Must hold before the last entry is read below, since its title is the one the splash window
  // should still show.
  ASSERT_GE(mwindow.plugindb->total, before + 2) << "amp.so holds two";
  EXPECT_STREQ(splash->operation->get_text(),
               mwindow.plugindb->values[mwindow.plugindb->total - 1]->title);
  mwindow.hide_splash();
}

// At start-up the scan is followed by the making of the windows, which the
// splash window names.
TEST_F(MainFrame, SplashTellsOfTheWindowsAfterTheScan) {
  mwindow.show_splash();
  SplashGUI *splash = mwindow.splash_window;
  ASSERT_TRUE(splash);
  testing::internal::CaptureStderr();
  mwindow.scan_plugins();
  testing::internal::GetCapturedStderr();
  // How many files the scan meets depends on the machine, so the bar is only required to be full,
  // whatever its length.
  EXPECT_EQ(splash->progress_bar->get_position(), splash->progress_bar->get_length());
  EXPECT_STREQ(splash->operation->get_text(), "Initializing GUI");
  mwindow.hide_splash();
}

}  // namespace
