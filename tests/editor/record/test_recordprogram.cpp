// The program itself under a private X server: File > Record... (its key,
// r) opens the recording window, Escape closes it without touching the
// project, and the editor quits cleanly afterwards.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/gxhash.h"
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

}  // namespace
