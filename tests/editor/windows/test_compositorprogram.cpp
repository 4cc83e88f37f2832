// The compositor of the running program under its own X server: it opens
// at start-up showing the frame under the cursor as the canvas scales it,
// its full-screen keys, closing and showing it again, and the tool window
// that follows the chosen operation.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <functional>
#include <string>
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
    // A 640 x 480 canvas above two rows of controls (too narrow for one).
    settings.update("CWINDOW_W", 730);
    settings.update("CWINDOW_H", 590);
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
  int worst = 0;
  size_t off =
      progdriver::wait_for_picture(display, compositor, 30, 0, 640, 480, expected, 2, worst);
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

TEST_F(CompositorProgram, ChoosingTheProjectorClosesTheCameraWindowBeforeItsOwnOpens) {
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.load();
    settings.update("TOOL_WINDOW", 1);
    settings.update("CWINDOW_OPERATION", 3);
    // Beside the compositor, not over its panel.
    settings.update("CTOOL_X", 800);
    settings.update("CTOOL_Y", 50);
    ASSERT_EQ(0, settings.save());
  }
  start({make_source()});
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(compositor); }, 30000));
  Window camera = progdriver::find_window(display, "Vizavuv: Camera", 30);
  ASSERT_TRUE(camera);
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(camera); }, 30000));
  // The server reports the top-level windows' changes in the order they
  // happen.
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  // The projector toggle: the fifth of the panel's 24-pixel column.
  ASSERT_EQ(0, xdotool("mousemove --window " + std::to_string(compositor) + " 12 108 click 1"));
  int camera_gone = -1, projector_shown = -1, count = 0;
  Window projector = 0;
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        while (XPending(display)) {
          XEvent event;
          XNextEvent(display, &event);
          count++;
          if (event.type == DestroyNotify && event.xdestroywindow.window == camera &&
              camera_gone < 0)
            camera_gone = count;
          if (event.type == MapNotify && projector_shown < 0) {
            char *name = nullptr;
            if (XFetchName(display, event.xmap.window, &name) && name) {
              if (std::string(name) == "Vizavuv: Projector") {
                projector_shown = count;
                projector = event.xmap.window;
              }
              XFree(name);
            }
          }
        }
        return projector_shown > 0;
      },
      30000));
  EXPECT_GT(camera_gone, 0);
  EXPECT_LT(camera_gone, projector_shown);
  EXPECT_TRUE(mapped(projector));
  EXPECT_EQ(progdriver::find_window(display, "Vizavuv: Camera", 0.1), 0u);
  // 'w' in the tool window hides it; the compositor stays.
  ASSERT_EQ(0, xdotool("mousemove --window " + std::to_string(projector) + " 150 150 key w"));
  EXPECT_TRUE(vztest::wait_until([&] { return !mapped(projector); }, 10000));
  EXPECT_TRUE(mapped(compositor));
}

// The points of mask 0 in each mask keyframe of the project's backup, the
// default keyframe first, as "x,y" texts.
std::vector<std::vector<std::string>> backup_masks(const std::string &xml) {
  std::vector<std::vector<std::string>> result;
  size_t start = xml.find("<MASKAUTOS>"), end = xml.find("</MASKAUTOS>");
  if (start == std::string::npos || end == std::string::npos) return result;
  std::string autos = xml.substr(start, end - start);
  for (size_t at = autos.find("<AUTO "); at != std::string::npos;
       at = autos.find("<AUTO ", at + 1)) {
    size_t stop = autos.find("</AUTO>", at);
    std::string keyframe = autos.substr(at, stop - at);
    std::vector<std::string> points;
    size_t mask = keyframe.find("<MASK NUMBER=\"0\">");
    size_t mask_end = keyframe.find("</MASK>", mask);
    for (size_t p = keyframe.find("<POINT>", mask); p != std::string::npos && p < mask_end;
         p = keyframe.find("<POINT>", p + 1)) {
      float x = 0, y = 0;
      sscanf(keyframe.c_str() + p + 7, "%f, %f", &x, &y);
      points.push_back(std::to_string((int)x) + "," + std::to_string((int)y));
    }
    result.push_back(points);
  }
  return result;
}

TEST_F(CompositorProgram, MaskDeleteTakesTheSelectedPointOutOfEveryKeyframe) {
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.load();
    settings.update("TOOL_WINDOW", 1);
    settings.update("CWINDOW_OPERATION", 2);
    settings.update("AUTO_KEYFRAMES", 1);
    settings.update("CTOOL_X", 800);
    settings.update("CTOOL_Y", 50);
    ASSERT_EQ(0, settings.save());
  }
  start({make_source()});
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(compositor); }, 30000));
  Window mask = progdriver::find_window(display, "Vizavuv: Mask", 30);
  ASSERT_TRUE(mask);
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(mask); }, 30000));
  Window main = progdriver::find_window(display, "Vizavuv", 30);
  ASSERT_TRUE(main);
  std::string c = std::to_string(compositor), m = std::to_string(main);
  std::string backup_path = home.file(".razoz/backup.xml");
  // Shift+L over the main window toggles looping and writes the backup,
  // which the program only reads back at its start: the masks are read
  // from it until WANTED holds.
  std::string backup;
  auto backed_up =
      [&](const std::function<bool(const std::vector<std::vector<std::string>> &)> &wanted) {
        return vztest::wait_until(
            [&] {
              xdotool("mousemove --window " + m + " 500 150 key shift+l");
              return vztest::read_file(backup_path, backup) && wanted(backup_masks(backup));
            },
            30000);
      };
  // The canvas shows the 320 x 240 output doubled from (30, 0): a click at
  // (30 + 2x, 2y) is at (x, y). The first click starts the outline with
  // two points, the others go where it is nearest; with automatic
  // keyframes one keyframe at the insertion point holds them.
  for (const char *at : {"150 100", "400 120", "300 300"})
    ASSERT_EQ(0, xdotool("mousemove --window " + c + " " + at + " click 1"));
  ASSERT_TRUE(backed_up([](const std::vector<std::vector<std::string>> &masks) {
    return masks.size() == 2 && masks[1].size() == 4;
  })) << backup;
  // A frame or more on (the transport's frame-forward button; Shift+L sends
  // the engines new parameters, which can stop a step under way, so it is
  // asked again) a point added makes a second keyframe and reaches every
  // keyframe.
  auto moved = [&] {
    return backup.find("SELECTION_START=\"0\"") == std::string::npos &&
           backup.find("SELECTION_START") != std::string::npos;
  };
  for (int attempt = 0; attempt < 10 && !moved(); attempt++) {
    ASSERT_EQ(0, xdotool("mousemove --window " + c + " 164 540 click 1"));
    vztest::wait_until(
        [&] {
          xdotool("mousemove --window " + m + " 500 150 key shift+l");
          return vztest::read_file(backup_path, backup) && moved();
        },
        5000);
  }
  ASSERT_TRUE(moved()) << backup;
  ASSERT_EQ(0, xdotool("mousemove --window " + c + " 150 300 click 1"));
  const std::vector<std::string> five = {"60,50", "185,60", "135,150", "60,150", "60,50"};
  ASSERT_TRUE(backed_up([&](const std::vector<std::vector<std::string>> &masks) {
    return masks.size() == 3 && masks[0] == five && masks[1] == five && masks[2] == five;
  })) << backup;
  // Picking point 1 on the canvas shows it in the mask window's X box.
  std::vector<uint8_t> x_box = grab(mask, 20, 172, 90, 16);
  ASSERT_EQ(0, xdotool("mousemove --window " + c + " 400 120 click 1"));
  ASSERT_TRUE(vztest::wait_until([&] { return grab(mask, 20, 172, 90, 16) != x_box; }, 10000));
  // "Delete": every keyframe loses it, the points after it move up.
  ASSERT_EQ(0, xdotool("mousemove --window " + std::to_string(mask) + " 30 90 click 1"));
  const std::vector<std::string> four = {"60,50", "135,150", "60,150", "60,50"};
  EXPECT_TRUE(backed_up([&](const std::vector<std::vector<std::string>> &masks) {
    return masks.size() == 3 && masks[0] == four && masks[1] == four && masks[2] == four;
  })) << backup;
}

}  // namespace
