// The asset window of the running program under its own X server: it lists
// the loaded media with a thumbnail equal to ffmpeg's scaled first frame,
// and dragging the media or an effect from it onto a track pastes or
// attaches them in the project the program saves.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// The program with its main window at the top left (900 x 600) and the
// asset window beside it; the other windows stay hidden.
class AssetWindowProgram : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1600, 1000)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("SHOW_CWINDOW", 0);
    settings.update("SHOW_LWINDOW", 0);
    settings.update("SHOW_GWINDOW", 0);
    settings.update("MWINDOW_X", 0);
    settings.update("MWINDOW_Y", 0);
    settings.update("MWINDOW_W", 900);
    settings.update("MWINDOW_H", 600);
    settings.update("AWINDOW_X", 920);
    settings.update("AWINDOW_Y", 0);
    settings.update("AWINDOW_W", 600);
    settings.update("AWINDOW_H", 500);
    ASSERT_EQ(0, settings.save());
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
    unsetenv("LADSPA_PATH");
  }
  // A 1920 x 1080 uncompressed test picture with a tone beside it.
  std::string make_source() {
    std::string path = home.file("hd.mov");
    EXPECT_EQ(0, vztest::run_command(
                     "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=25 -f "
                     "lavfi -i sine=frequency=440:sample_rate=48000 -t 0.2 -c:v rawvideo "
                     "-pix_fmt rgb24 -c:a pcm_s16be -f mov " +
                     vztest::shell_quote(path)));
    return path;
  }
  void start(const std::vector<std::string> &args) {
    pid = progdriver::start_program(args, home.path(), server.display(), home.file("output.txt"));
    ASSERT_GT(pid, 0);
    resources = progdriver::find_window(display, "Vizavuv: Resources", 60);
    ASSERT_TRUE(resources);
    main = progdriver::find_window(display, "Vizavuv", 60);
    ASSERT_TRUE(main);
    ASSERT_TRUE(vztest::wait_until([&] { return mapped(resources); }, 30000));
  }
  bool mapped(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }
  // WINDOW's (X, Y) on the screen.
  void to_screen(Window window, int x, int y, int &sx, int &sy) {
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &sx, &sy, &child);
  }
  // W x H pixels of WINDOW from (X, Y), as RGB bytes.
  std::vector<uint8_t> grab(Window window, int x, int y, int w, int h) {
    int rx, ry;
    to_screen(window, x, y, rx, ry);
    XSync(display, False);
    XImage *image =
        XGetImage(display, DefaultRootWindow(display), rx, ry, w, h, AllPlanes, ZPixmap);
    std::vector<uint8_t> rgb;
    if (!image) return rgb;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) {
        unsigned long p = XGetPixel(image, i, j);
        rgb.push_back((p >> 16) & 0xff);
        rgb.push_back((p >> 8) & 0xff);
        rgb.push_back(p & 0xff);
      }
    XDestroyImage(image);
    return rgb;
  }
  // Where in the asset window's top W x H the picture EXPECTED of TW x TH
  // shows with every channel within 2; false when nowhere.
  bool find_picture(const std::vector<uint8_t> &expected, int tw, int th, int &fx, int &fy) {
    const int w = 500, h = 300;
    std::vector<uint8_t> shown = grab(resources, 0, 0, w, h);
    if (shown.size() != (size_t)w * h * 3) return false;
    for (int y = 0; y + th <= h; y++)
      for (int x = 0; x + tw <= w; x++) {
        bool same = true;
        for (int j = 0; j < th && same; j++)
          for (int i = 0; i < tw * 3 && same; i++)
            same = abs((int)shown[((size_t)(y + j) * w + x) * 3 + i] -
                       (int)expected[(size_t)j * tw * 3 + i]) <= 2;
        if (same) {
          fx = x;
          fy = y;
          return true;
        }
      }
    return false;
  }
  int xdotool(const std::string &args) {
    return vztest::run_command("DISPLAY=" + server.display() + " xdotool " + args);
  }
  // A drag with the first button from screen (X1, Y1) to (X2, Y2) in a few
  // steps, as a hand does: the first small, so the drag starts inside the
  // list.
  void drag(int x1, int y1, int x2, int y2) {
    std::string moves =
        " mousemove " + std::to_string(x1 - 12) + " " + std::to_string(y1 + 12) + " sleep 0.2";
    for (int i = 1; i <= 3; i++)
      moves += " mousemove " + std::to_string(x1 + (x2 - x1) * i / 3) + " " +
               std::to_string(y1 + (y2 - y1) * i / 3) + " sleep 0.2";
    ASSERT_EQ(0, xdotool("mousemove " + std::to_string(x1) + " " + std::to_string(y1) +
                         " sleep 0.3 mousedown 1 sleep 0.2" + moves + " sleep 0.1 mouseup 1"));
  }
  std::string backup() {
    std::string text;
    vztest::read_file(home.file(".razoz/backup.xml"), text);
    return text;
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  pid_t pid = -1;
  Window resources = 0, main = 0;
};

TEST_F(AssetWindowProgram, ListsMediaWithThumbnailsAndTakesDragsOntoTracks) {
  const char *amp = "/usr/lib/ladspa/amp.so";
  bool have_amp = access(amp, R_OK) == 0;
  vztest::TempDir ladspa;
  if (have_amp) {
    ASSERT_EQ(symlink(amp, ladspa.file("amp.so").c_str()), 0);
    setenv("LADSPA_PATH", ladspa.path().c_str(), 1);
  }
  std::string source = make_source();
  // ffmpeg's own first frame at the thumbnail size, averaged by area.
  std::string expected_path = home.file("expected.rgb");
  ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -i " + vztest::shell_quote(source) +
                                   " -frames:v 1 -vf scale=88:50:flags=area -pix_fmt rgb24 "
                                   "-f rawvideo " +
                                   vztest::shell_quote(expected_path)));
  std::vector<uint8_t> expected;
  ASSERT_TRUE(vztest::read_file(expected_path, expected));
  ASSERT_EQ(expected.size(), 88u * 50 * 3);
  start({source});
  // The media folder shows the file with its thumbnail, made off the
  // window's thread and drawn once it is there.
  int tx = -1, ty = -1;
  EXPECT_TRUE(vztest::wait_until([&] { return find_picture(expected, 88, 50, tx, ty); }, 30000));
  ASSERT_GE(tx, 0) << "the thumbnail never showed as ffmpeg scales the first frame";
  // The loaded project holds the media once on its video track.
  ASSERT_TRUE(vztest::wait_until([&] { return count(backup(), "FILE SRC=") >= 1; }, 20000));
  int before = count(backup(), "FILE SRC=");
  // Dragging the thumbnail onto the video track pastes it there.
  int sx, sy, dx, dy;
  to_screen(resources, tx + 44, ty + 25, sx, sy);
  to_screen(main, 400, 100, dx, dy);
  drag(sx, sy, dx, dy);
  EXPECT_TRUE(vztest::wait_until([&] { return count(backup(), "FILE SRC=") > before; }, 20000))
      << backup();
  if (!have_amp) GTEST_SKIP() << "no " << amp << ": effect drags not tried";
  // The Audio Effects folder, first in the folder list, lists the amplifiers;
  // dragging its first entry onto an audio track attaches it.
  int fx, fy;
  to_screen(resources, 20, 15, fx, fy);
  ASSERT_EQ(0, xdotool("mousemove " + std::to_string(fx) + " " + std::to_string(fy) +
                       " sleep 0.2 click 1"));
  // The thumbnail goes once the folder's content shows.
  ASSERT_TRUE(vztest::wait_until([&] { return !find_picture(expected, 88, 50, tx, ty); }, 20000));
  // The first entry's icon, where the thumbnail was.
  to_screen(resources, tx + 23, ty + 26, sx, sy);
  // The audio tracks are below the video track: each try drops lower until
  // one lands on an audio track.
  for (int y = 200; y < 560 && count(backup(), "<PLUGIN") == 0; y += 40) {
    to_screen(main, 400, y, dx, dy);
    drag(sx, sy, dx, dy);
    vztest::wait_until([&] { return count(backup(), "<PLUGIN") > 0; }, 3000);
  }
  std::string project = backup();
  EXPECT_GT(count(project, "<PLUGIN"), 0) << project;
  EXPECT_NE(project.find("Amplifier"), std::string::npos);
}

}  // namespace
