// The running program with the Buz card chosen as the video output: played
// frames go to the card driver, which opens the device
// named in the settings and asks the system for its buffers. The device
// here is a plain file, so the system refuses the card's requests and the
// driver says so.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "base/gxhash.h"
#include "editor/devices/playbackconfig.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

TEST(BuzProgram, PlayedFramesGoToTheBuzCardNamedInTheSettings) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  std::string card = home.file("buz-card");
  ASSERT_TRUE(vztest::write_file(card, std::string("not a card")));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("SHOW_VWINDOW", 0);
    settings.update("VIDEO_OUT_DRIVER", PLAYBACK_BUZ);
    settings.update("BUZ_OUT_DEVICE", card.c_str());
    ASSERT_EQ(0, settings.save());
  }
  std::string source = home.file("testsrc.mov");
  ASSERT_EQ(
      0, vztest::run_command("ffmpeg -loglevel error -y -f lavfi -i "
                             "testsrc=size=160x120:rate=25 -t 1 -c:v rawvideo "
                             "-pix_fmt rgb24 -f mov " +
                             vztest::shell_quote(source)));
  std::string log = home.file("output.txt");
  pid_t pid =
      progdriver::start_program({source}, home.path(), server.display(), log);
  ASSERT_GT(pid, 0);
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  Window window = progdriver::find_window(display, "Vizavuv: Program", 60);
  XCloseDisplay(display);
  ASSERT_TRUE(window) << "no main window";
  // Space plays; the single frames shown while stopped go to the screen.
  std::string output;
  bool refused = false;
  for (int attempt = 0; attempt < 5 && !refused; attempt++) {
    vztest::run_command(
        "DISPLAY=" + server.display() + " xdotool mousemove --window " +
        std::to_string(window) + " 400 300 sleep 0.2 key space");
    refused = vztest::wait_until(
        [&] {
          return vztest::read_file(log, output) &&
                 output.find("VDeviceBUZ::open_output BUZIOC_REQBUFS") !=
                     std::string::npos;
        },
        10000);
  }
  kill(pid, SIGKILL);
  progdriver::wait_exit(pid, 10);
  EXPECT_TRUE(refused) << output;
  // The system's own answer to a request on a file that is no card.
  EXPECT_NE(output.find("Inappropriate ioctl for device"), std::string::npos)
      << output;
}

}  // namespace
