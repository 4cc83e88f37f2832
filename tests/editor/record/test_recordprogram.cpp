// The program itself under a private X server: File > Record... (its key,
// r) opens the recording window, Escape closes it without touching the
// project, and the editor quits cleanly afterwards; with a screen capture
// as the video input the "Video in" window shows the screen while idle,
// Space records a take and stops it, and OK pastes it.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/gxhash.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;

TEST(ProgramRecord, FileRecordOpensTheRecordingWindow) {
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("RECORD_PATH", home.file("take1.wav").c_str());
    ASSERT_EQ(0, settings.save());
  }
  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: Program", 60);
  ASSERT_TRUE(window) << "no main window";

  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  Window recording = 0;
  for (int attempt = 0; attempt < 5 && !recording; attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                             " 400 300 sleep 0.2 key r"));
    recording = progdriver::find_window(display, "Vizavuv: Recording", 5);
  }
  ASSERT_TRUE(recording) << "File > Record... opened no window";
  const char *shot = getenv("VZ_RECORD_SCREENSHOT");
  if (shot)
    run_command("xwd -display " + server.display() + " -root -silent | convert xwd:- " +
                std::string(shot));
  // A second "Record..." raises the one window.
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                           " 400 300 sleep 0.2 key r"));
  std::string listed;
  run_command(xdotool + "search --name '^Vizavuv: Recording$'", &listed);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;

  for (int attempt = 0; attempt < 5 && progdriver::find_window(display, "Vizavuv: Recording", 0.1);
       attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                             " 300 20 sleep 0.2 key Escape"));
    for (int i = 0; i < 40 && progdriver::find_window(display, "Vizavuv: Recording", 0.05); i++)
      usleep(50000);
  }
  ASSERT_FALSE(progdriver::find_window(display, "Vizavuv: Recording", 0.1))
      << "Escape left it open";
  // The batches were kept for the next run.
  progdriver::send_close(display, window);
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  GX_Hash kept(home.file(".razoz/Vizavuv_rc").c_str());
  kept.load();
  EXPECT_EQ(kept.get("TOTAL_BATCHES", 0), 1);
  XCloseDisplay(display);
}

// The colours of a window's picture, by the server's own grab.
std::vector<uint8_t> window_pixels(const std::string &display, Window window, int &w, int &h) {
  vztest::TempDir dir;
  std::string grab = dir.file("grab.xwd");
  run_command("xwd -display " + display + " -id " + std::to_string(window) + " -silent -out " +
              vztest::shell_quote(grab));
  std::string size;
  run_command(
      "ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + vztest::shell_quote(grab),
      &size);
  w = h = 0;
  sscanf(size.c_str(), "%d,%d", &w, &h);
  return mediatest::decode(grab, "-f rawvideo -pix_fmt rgb24");
}

TEST(ProgramRecord, ScreenCaptureShowsInVideoInAndRecordsATake) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  std::string take = home.file("take1.mov");
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("RECORD_PATH", take.c_str());
    settings.update("RECORD_FORMAT", 3);
    settings.update("RECORD_AUDIO", 0);
    settings.update("RECORD_VIDEO", 1);
    settings.update("RECORD_VIDEO_CODEC", "raw ");
    settings.update("VIDEO_IN_DRIVER", 3);
    settings.update("RECORD_W", 320);
    settings.update("RECORD_H", 240);
    settings.update("IN_FRAMERATE", 30);
    settings.update("RECORD_VIDEO_X", 900);
    settings.update("RECORD_VIDEO_Y", 50);
    settings.update("RMONITOR_X", 300);
    settings.update("RMONITOR_Y", 500);
    ASSERT_EQ(0, settings.save());
  }
  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: Program", 60);
  ASSERT_TRUE(window) << "no main window";
  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  Window recording = 0;
  for (int attempt = 0; attempt < 5 && !recording; attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                             " 400 300 sleep 0.2 key r"));
    recording = progdriver::find_window(display, "Vizavuv: Recording", 5);
  }
  ASSERT_TRUE(recording) << "File > Record... opened no window";
  Window monitor = progdriver::find_window(display, "Vizavuv: Video in", 20);
  ASSERT_TRUE(monitor) << "no Video in window";

  // While idle the monitor shows the captured area: a window of a red and
  // a green half that nothing else on the screen shows.
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = 0xff0000;
  Window bands =
      XCreateWindow(display, RootWindow(display, screen), 900, 50, 320, 240, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, bands);
  GC gc = XCreateGC(display, bands, 0, nullptr);
  XSetForeground(display, gc, 0x00ff00);
  XFillRectangle(display, bands, gc, 160, 0, 160, 240);
  XFreeGC(display, gc);
  XSync(display, False);
  bool live = false;
  for (int i = 0; i < 100 && !live; i++) {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = window_pixels(server.display(), monitor, w, h);
    int red = 0, green = 0;
    for (size_t p = 0; p + 3 <= pixels.size(); p += 3) {
      red += pixels[p] == 255 && pixels[p + 1] == 0 && pixels[p + 2] == 0;
      green += pixels[p] == 0 && pixels[p + 1] == 255 && pixels[p + 2] == 0;
    }
    live = red > 2000 && green > 2000;
    if (!live) {
      // The painting may have come before the window was up.
      XClearArea(display, bands, 0, 0, 0, 0, False);
      gc = XCreateGC(display, bands, 0, nullptr);
      XSetForeground(display, gc, 0x00ff00);
      XFillRectangle(display, bands, gc, 160, 0, 160, 240);
      XFreeGC(display, gc);
      XSync(display, False);
      usleep(100000);
    }
  }
  EXPECT_TRUE(live) << "the monitor shows no picture of the captured area";
  const char *shot = getenv("VZ_RECORD_SCREENSHOT");
  if (shot)
    run_command("xwd -display " + server.display() + " -root -silent -out " + std::string(shot) +
                ".xwd && ffmpeg -v error -y -i " + std::string(shot) + ".xwd -pix_fmt rgb24 " +
                std::string(shot));

  // Space records until the next Space.
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                           " 300 20 sleep 0.2 key space"));
  struct stat info;
  bool grew = false;
  for (int i = 0; i < 200 && !grew; i++) {
    grew = stat(take.c_str(), &info) == 0 && info.st_size > 320 * 240 * 3 * 10;
    if (!grew) usleep(50000);
  }
  EXPECT_TRUE(grew) << "no take was written";
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                           " 300 20 sleep 0.2 key space"));
  std::string frames;
  for (int i = 0; i < 100; i++) {
    frames.clear();
    run_command(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of default=nw=1:nk=1 " +
            vztest::shell_quote(take),
        &frames);
    if (atoi(frames.c_str()) > 10) break;
    usleep(100000);
  }
  EXPECT_GT(atoi(frames.c_str()), 10) << frames;
  EXPECT_EQ(mediatest::ffprobe_field(take, 0, "width"), "320");

  for (int attempt = 0; attempt < 5 && progdriver::find_window(display, "Vizavuv: Recording", 0.1);
       attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                             " 300 20 sleep 0.2 key Escape"));
    for (int i = 0; i < 40 && progdriver::find_window(display, "Vizavuv: Recording", 0.05); i++)
      usleep(50000);
  }
  EXPECT_FALSE(progdriver::find_window(display, "Vizavuv: Video in", 5));
  progdriver::send_close(display, window);
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  XCloseDisplay(display);
}

}  // namespace
