// The compositor of the running program under its own X server: it opens
// at start-up showing the frame under the cursor as the canvas scales it,
// its full-screen keys, and closing and showing it again.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <vector>

#include "base/gxhash.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// The program on a 1280 x 1024 screen with a 730 x 560 compositor at the
// top left, in fit mode over a 320 x 240 output at 4:3: its canvas is
// 640 x 480 at (30, 0) beside the operation panel.
class CompositorProgram : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("OUTPUTW", 320);
    settings.update("OUTPUTH", 240);
    settings.update("ASPECTW", (float)4);
    settings.update("ASPECTH", (float)3);
    settings.update("CWINDOW_SCROLLBARS", 0);
    settings.update("SAFE_REGIONS", 0);
    settings.update("CWINDOW_X", 0);
    settings.update("CWINDOW_Y", 0);
    settings.update("CWINDOW_W", 730);
    settings.update("CWINDOW_H", 560);
    // The viewer opens at the top left too: it stays hidden here.
    settings.update("SHOW_VWINDOW", 0);
    ASSERT_EQ(0, settings.save());
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
  }
  // An uncompressed 320 x 240 test picture, two seconds at 25 frames.
  std::string make_source() {
    std::string path = home.file("testsrc.mov");
    EXPECT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -f lavfi -i "
                                     "testsrc=size=320x240:rate=25 -t 2 -c:v rawvideo "
                                     "-pix_fmt rgb24 -f mov " +
                                     vztest::shell_quote(path)));
    return path;
  }
  void start(const std::vector<std::string> &args) {
    pid = progdriver::start_program(args, home.path(), server.display(), home.file("output.txt"));
    ASSERT_GT(pid, 0);
    compositor = progdriver::find_window(display, "Vizavuv: Compositor", 60);
    ASSERT_TRUE(compositor);
  }
  std::vector<uint8_t> grab(Window window, int x, int y, int w, int h) {
    return progdriver::grab_rgb(display, window, x, y, w, h);
  }
  bool mapped(Window window) { return progdriver::mapped(display, window); }
  int xdotool(const std::string &args) { return progdriver::xdotool(server.display(), args); }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  pid_t pid = -1;
  Window compositor = 0;
};

TEST_F(CompositorProgram, ShowsTheFrameUnderTheCursorAsTheCanvasScalesIt) {
  std::string source = make_source();
  // ffmpeg's own decode of the first frame, doubled as the canvas does.
  std::string expected_path = home.file("expected.rgb");
  ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -i " + vztest::shell_quote(source) +
                                   " -frames:v 1 -vf scale=640:480:flags=neighbor -pix_fmt rgb24 "
                                   "-f rawvideo " +
                                   vztest::shell_quote(expected_path)));
  std::vector<uint8_t> expected;
  ASSERT_TRUE(vztest::read_file(expected_path, expected));
  ASSERT_EQ(expected.size(), 640u * 480 * 3);
  start({source});
  // Waits for the picture; counts the pixels off by more than 2.
  size_t off = expected.size();
  int worst = 0;
  for (int i = 0; i < 200 && off; i++) {
    std::vector<uint8_t> shown = grab(compositor, 30, 0, 640, 480);
    if (shown.size() == expected.size()) {
      off = 0;
      worst = 0;
      for (size_t k = 0; k < shown.size(); k++) {
        int d = abs((int)shown[k] - (int)expected[k]);
        if (d > 2) off++;
        if (d > worst) worst = d;
      }
    }
    if (off) usleep(100000);
  }
  EXPECT_EQ(off, 0u) << "largest difference " << worst;
  EXPECT_TRUE(mapped(compositor));
}

TEST_F(CompositorProgram, FullScreenKeysAndClosingTheWindow) {
  start({make_source()});
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(compositor); }, 30000));
  // The first frame is up: the middle of the picture is a colour bar.
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        std::vector<uint8_t> p = grab(compositor, 350, 100, 1, 1);
        return p.size() == 3 && p[0] + p[1] + p[2] > 100;
      },
      30000));
  // "f" over the picture covers the screen; Escape leaves it.
  std::string id = std::to_string(compositor);
  // The full-screen window: a mapped top-level window the size of the
  // screen.
  auto fullscreen = [&]() -> Window {
    Window root, parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int j = 0; j < count && !found; j++) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, children[j], &a) && a.width == 1280 && a.height == 1024 &&
          a.map_state == IsViewable && a.override_redirect)
        found = children[j];
    }
    if (children) XFree(children);
    return found;
  };
  for (int attempt = 0; attempt < 5 && !fullscreen(); attempt++) {
    ASSERT_EQ(0, xdotool("mousemove --window " + id + " 300 200 sleep 0.2 key f"));
    vztest::wait_until([&] { return fullscreen() != 0; }, 3000);
  }
  Window full = fullscreen();
  ASSERT_TRUE(full);
  ASSERT_TRUE(mapped(full));
  XWindowAttributes attributes;
  XGetWindowAttributes(display, full, &attributes);
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 1024);
  // The frame fills the screen's 4:3 middle: the test picture's colour
  // bars show there, not the black border.
  EXPECT_TRUE(vztest::wait_until(
      [&] {
        std::vector<uint8_t> p = grab(full, 640, 100, 1, 1);
        return p.size() == 3 && p[0] + p[1] + p[2] > 100;
      },
      10000));
  ASSERT_EQ(0, xdotool("mousemove 640 512 sleep 0.2 key Escape"));
  EXPECT_TRUE(vztest::wait_until([&] { return !mapped(full); }, 5000));
  // "w" hides the compositor; it stays made.
  ASSERT_EQ(0, xdotool("mousemove --window " + id + " 300 200 sleep 0.2 key w"));
  EXPECT_TRUE(vztest::wait_until([&] { return !mapped(compositor); }, 5000));
  std::string settings;
  // Hiding saves the settings with the window off.
  EXPECT_TRUE(vztest::wait_until(
      [&] {
        vztest::read_file(home.file(".razoz/Vizavuv_rc"), settings);
        return settings.find("SHOW_CWINDOW 0") != std::string::npos;
      },
      5000));
}

}  // namespace
