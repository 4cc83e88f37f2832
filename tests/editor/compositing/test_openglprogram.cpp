// The running program playing through the OpenGL driver: a 320 x 240
// source in a 640 x 480 project goes through the OpenGL render graph
// (camera, projector, swap) into the compositor, on a display without GLX
// pixel buffers the same picture comes through the software path after one
// message, and quitting while frames still go through the OpenGL thread
// ends the program cleanly.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/devices/playbackconfig.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

const char kFallbackMessage[] =
    "OpenGL playback needs GLX pbuffers, which this display lacks: frames are composited in "
    "software and shown through X11.";

class OpenGLProgram : public testing::Test {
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
    settings.update("OUTPUTW", 640);
    settings.update("OUTPUTH", 480);
    settings.update("ASPECTW", (float)4);
    settings.update("ASPECTH", (float)3);
    settings.update("CWINDOW_SCROLLBARS", 0);
    settings.update("SAFE_REGIONS", 0);
    settings.update("CWINDOW_X", 0);
    settings.update("CWINDOW_Y", 0);
    // A 640 x 480 canvas above two rows of controls (too narrow for one).
    settings.update("CWINDOW_W", 730);
    settings.update("CWINDOW_H", 590);
    settings.update("SHOW_VWINDOW", 0);
    settings.update("VIDEO_OUT_DRIVER", PLAYBACK_X11_GL);
    ASSERT_EQ(0, settings.save());
    // One second of red, then blue: blue reaches the canvas only by playing.
    source = home.file("redblue.mov");
    ASSERT_EQ(0,
        vztest::run_command("ffmpeg -loglevel error -y -filter_complex "
                            "'color=c=red:s=320x240:r=25:d=1[a];color=c=blue:s=320x240:r=25:d=3[b];"
                            "[a][b]concat=n=2:v=1:a=0' -c:v rawvideo -pix_fmt rgb24 -f mov " +
                            vztest::shell_quote(source)));
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
    unsetenv("VIZAVUV_NO_PBUFFERS");
  }
  // The screen's pixel at the compositor's (X, Y) as 0xRRGGBB.
  unsigned long pixel(int x, int y) {
    int rx, ry;
    Window child;
    XTranslateCoordinates(display, compositor, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XSync(display, False);
    XImage *image =
        XGetImage(display, DefaultRootWindow(display), rx, ry, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return value;
  }
  // Whether the canvas's centre (the canvas is 640 x 480 at (30, 0)) is
  // near COLOUR within SECONDS.
  bool centre_becomes(unsigned long colour, double seconds) {
    for (int i = 0; i < seconds * 20; i++) {
      unsigned long p = pixel(350, 240);
      bool near = true;
      for (int shift : {0, 8, 16}) {
        int a = (p >> shift) & 0xff, b = (colour >> shift) & 0xff;
        if (abs(a - b) > 2) near = false;
      }
      if (near) return true;
      usleep(50000);
    }
    return false;
  }
  // Starts the program, waits for the first frame, plays and waits for
  // the blue part; returns the program's output.
  std::string play() {
    pid =
        progdriver::start_program({source}, home.path(), server.display(), home.file("output.txt"));
    EXPECT_GT(pid, 0);
    compositor = progdriver::find_window(display, "Vizavuv: Compositor", 60);
    EXPECT_TRUE(compositor);
    if (!compositor) return "";
    EXPECT_TRUE(centre_becomes(0xff0000, 30)) << std::hex << pixel(350, 240);
    std::string id = std::to_string(compositor);
    vztest::run_command(
        "DISPLAY=" + server.display() + " xdotool windowfocus --sync " + id + " key space");
    EXPECT_TRUE(centre_becomes(0x0000ff, 30)) << std::hex << pixel(350, 240);
    std::string output;
    vztest::read_file(home.file("output.txt"), output);
    return output;
  }
  int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  std::string source;
  pid_t pid = -1;
  Window compositor = 0;
};

TEST_F(OpenGLProgram, PlaysThroughTheOpenGLRenderGraph) {
  std::string output = play();
  EXPECT_EQ(0, count(output, kFallbackMessage)) << output;
  EXPECT_EQ(0, count(output, "Zoririvi3D::")) << output;
}

TEST_F(OpenGLProgram, WithoutPixelBuffersPlaysInSoftwareAfterOneMessage) {
  setenv("VIZAVUV_NO_PBUFFERS", "1", 1);
  std::string output = play();
  EXPECT_EQ(1, count(output, kFallbackMessage)) << output;
}

// The OpenGL thread's loop ends while the playback engine still sends it
// frames and the compositor's steps are under way: each quit must end the
// process through the controller's end with status 0, never stop it in a
// wait for a lock or a command, nor crash in a step that outlives the loop.
TEST_F(OpenGLProgram, QuittingDuringPlaybackEndsTheProgramEveryTime) {
  // Blue long enough to be still playing when the quit comes.
  ASSERT_EQ(0,
      vztest::run_command("ffmpeg -loglevel error -y -filter_complex "
                          "'color=c=red:s=320x240:r=10:d=1[a];color=c=blue:s=320x240:r=10:d=12[b];"
                          "[a][b]concat=n=2:v=1:a=0' -c:v rawvideo -pix_fmt rgb24 -f mov " +
                          vztest::shell_quote(source)));
  // Each run starts from the same settings, not from what the last one
  // saved at its quit.
  std::string settings;
  ASSERT_TRUE(vztest::read_file(home.file(".razoz/Vizavuv_rc"), settings));
  for (int run = 0; run < 4; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_TRUE(vztest::write_file(home.file(".razoz/Vizavuv_rc"), settings));
    play();
    ASSERT_FALSE(HasFailure()) << progdriver::printed(home.file("output.txt"));
    Window main = progdriver::find_window(display, "Vizavuv", 10);
    ASSERT_TRUE(main);
    // A movie named on the command line leaves the project unnamed and
    // counts as a change, so quitting asks.
    progdriver::send_close(display, main);
    // Focus can go only to a window on the screen: the question is named
    // before it is mapped.
    Window question = progdriver::find_mapped_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question);
    // The compositor has the focus since the play key: the answer goes to
    // the question itself.
    ASSERT_EQ(0, progdriver::xdotool(server.display(),
                     "windowfocus --sync " + std::to_string(question) + " key n"));
    int status = progdriver::wait_exit(pid, 120);
    pid = -1;
    ASSERT_EQ(0, status) << progdriver::printed(home.file("output.txt"));
    std::string output;
    vztest::read_file(home.file("output.txt"), output);
    EXPECT_EQ(0, count(output, "signal_entry")) << output;
  }
}

}  // namespace
