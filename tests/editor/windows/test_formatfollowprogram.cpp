// The compositor and the viewer of the running program follow the
// project's format and the meter preferences at once: after Settings >
// Format... with six channels, and after a new meter range applied on the
// Interface page of the preferences, both windows look exactly as they do
// in a program started with those settings.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

// The program with its viewer and compositor side by side at the top and
// the main window below them; no other window is shown, so nothing covers
// the two.
class FormatFollowProgram : public testing::Test {
 protected:
  static const int window_w = 700, window_h = 560;

  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1600, 1300)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
  }
  void TearDown() override {
    stop();
    if (display) XCloseDisplay(display);
  }
  // Starts the program in a fresh home whose settings hold, beside the
  // window layout, CHANNELS and the meter floor MIN_DB (none when
  // kNoFloor, as on a first start).
  static const int kNoFloor = 1;
  void start(int channels, int min_db) {
    home.reset(new vztest::TempDir);
    ASSERT_EQ(0, mkdir(home->file(".razoz").c_str(), 0755));
    GX_Hash settings(home->file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("SHOW_AWINDOW", 0);
    settings.update("SHOW_LWINDOW", 0);
    settings.update("SHOW_GWINDOW", 0);
    settings.update("SHOW_VWINDOW", 1);
    settings.update("SHOW_CWINDOW", 1);
    settings.update("VWINDOW_X", 0);
    settings.update("VWINDOW_Y", 0);
    settings.update("VWINDOW_W", window_w);
    settings.update("VWINDOW_H", window_h);
    settings.update("CWINDOW_X", window_w + 20);
    settings.update("CWINDOW_Y", 0);
    settings.update("CWINDOW_W", window_w);
    settings.update("CWINDOW_H", window_h);
    settings.update("MWINDOW_X", 0);
    settings.update("MWINDOW_Y", window_h + 40);
    settings.update("MWINDOW_W", 1000);
    settings.update("MWINDOW_H", 500);
    settings.update("ACHANNELS", channels);
    if (min_db != kNoFloor) settings.update("MIN_METER_DB", min_db);
    ASSERT_EQ(0, settings.save());
    pid = progdriver::start_program({}, home->path(), server.display(), output());
    ASSERT_GT(pid, 0);
    main_window = progdriver::find_mapped_window(display, "Vizavuv: Program", 60);
    ASSERT_TRUE(main_window) << progdriver::printed(output());
    compositor = progdriver::find_mapped_window(display, "Vizavuv: Compositor", 30);
    ASSERT_TRUE(compositor);
    viewer = progdriver::find_mapped_window(display, "Vizavuv: Viewer", 30);
    ASSERT_TRUE(viewer);
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    pid = -1;
  }
  std::string output() { return home->file("output.txt"); }
  std::vector<uint8_t> grab(Window window) {
    return progdriver::grab_rgb(display, window, 0, 0, window_w, window_h);
  }
  // Both windows once they have drawn everything: two looks in a row that
  // agree.
  void settled(std::vector<uint8_t> &compositor_picture, std::vector<uint8_t> &viewer_picture) {
    std::vector<uint8_t> c, v;
    ASSERT_TRUE(vztest::wait_until(
        [&] {
          usleep(300000);
          std::vector<uint8_t> c2 = grab(compositor), v2 = grab(viewer);
          bool same = !c2.empty() && c2 == c && v2 == v;
          c.swap(c2);
          v.swap(v2);
          return same;
        },
        30000))
        << "the windows never settled";
    compositor_picture = c;
    viewer_picture = v;
  }
  // Both windows come to show EXPECTED_COMPOSITOR and EXPECTED_VIEWER.
  void expect_pictures(const std::vector<uint8_t> &expected_compositor,
                       const std::vector<uint8_t> &expected_viewer) {
    int worst = 0;
    EXPECT_EQ(progdriver::wait_for_picture(display, compositor, 0, 0, window_w, window_h,
                                           expected_compositor, 0, worst),
              0u)
        << "the compositor differs, by up to " << worst;
    EXPECT_EQ(progdriver::wait_for_picture(display, viewer, 0, 0, window_w, window_h,
                                           expected_viewer, 0, worst),
              0u)
        << "the viewer differs, by up to " << worst;
  }
  int xdotool(const std::string &args) { return progdriver::xdotool(server.display(), args); }
  int click(Window window, int x, int y) {
    return xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " sleep 0.3 click 1 sleep 0.3");
  }
  // Replaces the text of the box at WINDOW's (X, Y) with TEXT.
  int retype(Window window, int x, int y, const std::string &text) {
    if (int status = click(window, x, y)) return status;
    return xdotool(
        "key --delay 50 Home Delete Delete Delete Delete Delete Delete sleep 0.3 type --delay 100 "
        "-- " +
        vztest::shell_quote(text));
  }
  // The dialog titled TITLE that KEYS typed over the main window open,
  // once it is shown.
  Window open_dialog(const std::string &keys, const std::string &title) {
    Window dialog =
        progdriver::open_by_keys(display, server.display(), main_window, 500, 250, keys, title);
    if (dialog && !vztest::wait_until([&] { return progdriver::mapped(display, dialog); }, 10000))
      return 0;
    return dialog;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  std::unique_ptr<vztest::TempDir> home;
  pid_t pid = -1;
  Window main_window = 0, compositor = 0, viewer = 0;
};

TEST_F(FormatFollowProgram, MetersFollowTheChannelsAndTheMeterRangeAtOnce) {
  // How the two windows look when the program starts with six channels,
  // with the usual meter floor and with -40 dB.
  std::vector<uint8_t> six_compositor, six_viewer, floor_compositor, floor_viewer;
  ASSERT_NO_FATAL_FAILURE(start(6, -80));
  ASSERT_NO_FATAL_FAILURE(settled(six_compositor, six_viewer));
  stop();
  ASSERT_NO_FATAL_FAILURE(start(6, -40));
  ASSERT_NO_FATAL_FAILURE(settled(floor_compositor, floor_viewer));
  stop();
  ASSERT_NE(six_compositor, floor_compositor) << "the meter floor shows nowhere";

  ASSERT_NO_FATAL_FAILURE(start(2, -80));
  std::vector<uint8_t> two_compositor, two_viewer;
  ASSERT_NO_FATAL_FAILURE(settled(two_compositor, two_viewer));
  ASSERT_NE(two_compositor, six_compositor) << "six channels look like two";

  // Settings > Format... (Shift+F): six channels, Apply, then Cancel, which
  // keeps what Apply did.
  Window format = open_dialog("shift+f", "Vizavuv: Set Format");
  ASSERT_TRUE(format) << "Shift+F opened no format dialog";
  ASSERT_EQ(0, retype(format, 150, 129, "6"));
  ASSERT_EQ(0, click(format, 300, 537));
  ASSERT_EQ(0, click(format, 550, 537));
  ASSERT_TRUE(vztest::wait_until(
      [&] { return !progdriver::find_window(display, "Vizavuv: Set Format", 0.05); }, 10000));
  expect_pictures(six_compositor, six_viewer);

  // Settings > Preferences... (Shift+P), the Interface page: Min DB -40,
  // Apply, then Cancel.
  Window preferences = open_dialog("shift+p", "Vizavuv: Preferences");
  ASSERT_TRUE(preferences) << "Shift+P opened no preferences window";
  ASSERT_EQ(0, click(preferences, 338, 16));
  ASSERT_EQ(0, retype(preferences, 180, 637, "-40"));
  ASSERT_EQ(0, click(preferences, 375, 721));
  ASSERT_EQ(0, click(preferences, 715, 712));
  ASSERT_TRUE(vztest::wait_until(
      [&] { return !progdriver::find_window(display, "Vizavuv: Preferences", 0.05); }, 10000));
  expect_pictures(floor_compositor, floor_viewer);

  // The program ends cleanly: the meters it replaced are gone for good.
  progdriver::send_close(display, main_window);
  Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
  ASSERT_TRUE(question) << "quitting a changed project did not ask";
  ASSERT_TRUE(vztest::wait_until([&] { return progdriver::mapped(display, question); }, 10000));
  ASSERT_EQ(0, progdriver::keys_at(server.display(), question, 30, 30, "n"));
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << progdriver::printed(output());
  pid = -1;
}

// A first start, whose settings name no meter floor, draws the meters of
// both windows from -80 dB, the lowest floor a project keeps; -85 in the
// settings comes to the same.
TEST_F(FormatFollowProgram, AFirstStartsMetersEndAtEightyDecibels) {
  std::vector<uint8_t> first_compositor, first_viewer, compositor_at, viewer_at;
  ASSERT_NO_FATAL_FAILURE(start(2, kNoFloor));
  ASSERT_NO_FATAL_FAILURE(settled(first_compositor, first_viewer));
  stop();
  for (int floor : {-80, -85}) {
    SCOPED_TRACE(floor);
    ASSERT_NO_FATAL_FAILURE(start(2, floor));
    ASSERT_NO_FATAL_FAILURE(settled(compositor_at, viewer_at));
    stop();
    EXPECT_TRUE(compositor_at == first_compositor);
    EXPECT_TRUE(viewer_at == first_viewer);
  }
  ASSERT_NO_FATAL_FAILURE(start(2, -70));
  ASSERT_NO_FATAL_FAILURE(settled(compositor_at, viewer_at));
  EXPECT_FALSE(compositor_at == first_compositor) << "the meter floor shows nowhere";
}

}  // namespace
