// The program itself as a render-farm master under a private X server: with
// "Use render farm" on and a loopback node in the preferences' table,
// File > Render... (Shift+R) shares the render with the node, and the
// package files ffmpeg joins hold every frame of the project once.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/model/preferences.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/render/farmnode.h"
#include "tests/editor/render/render_settings.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

// Frames of the package files DIR/PREFIX* joined by ffmpeg's concat demuxer.
std::string joined_frames(const std::string &dir, const std::string &prefix) {
  std::string names;
  run_command("cd " + shell_quote(dir) + " && ls " + shell_quote(prefix) + "?*", &names);
  std::string list;
  size_t at = 0;
  while (at < names.size()) {
    size_t end = names.find('\n', at);
    if (end == std::string::npos) end = names.size();
    if (end > at) list += "file '" + dir + "/" + names.substr(at, end - at) + "'\n";
    at = end + 1;
  }
  if (list.empty()) return "";
  std::string list_file = dir + "/list.txt";
  vztest::write_file(list_file, list.data(), list.size());
  std::string out;
  run_command(
      "ffprobe -v error -f concat -safe 0 -count_frames -select_streams v "
      "-show_entries stream=nb_read_frames -of default=nw=1:nk=1 " +
          shell_quote(list_file) + " 2>/dev/null",
      &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ProgramRenderFarm, FileRenderSharesTheWorkWithANode) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  farmnode::Node node;
  ASSERT_TRUE(node.start()) << node.printed();
  vztest::TempDir home;
  std::string movie = home.file("source.mov"), output = home.file("out/rendered.mov");
  ASSERT_EQ(0, mkdir(home.file("out").c_str(), 0755));
  ASSERT_EQ(0, run_command("ffmpeg -nostdin -y -v error -f lavfi -i "
                           "testsrc=size=64x48:rate=25 -f lavfi -i sine=r=48000 -t 4 "
                           "-c:v rawvideo -pix_fmt rgb24 -c:a pcm_s16be -f mov " +
                           shell_quote(movie)));
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    rendertest::keep_render_settings(settings, output, 1);
    // The farm as the preferences dialog leaves it: on, one node.
    Preferences preferences;
    preferences.load_defaults(&settings);
    preferences.use_renderfarm = 1;
    preferences.renderfarm_job_count = 4;
    preferences.add_node("127.0.0.1", node.port, 1, 0);
    preferences.save_defaults(&settings);
    ASSERT_EQ(0, settings.save());
  }
  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({movie}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv", 60);
  ASSERT_TRUE(window) << "no main window";
  ASSERT_FALSE(progdriver::wait_for_text(home.file(".razoz/backup.xml"), 30).empty())
      << "the movie was not loaded";

  const std::string screen = server.display();
  Window dialog =
      progdriver::open_by_keys(display, screen, window, 400, 300, "shift+r", "Vizavuv: Render");
  ASSERT_TRUE(dialog) << "File > Render... opened no dialog";
  ASSERT_TRUE(
      progdriver::close_by_keys(display, screen, dialog, 200, 20, "Return", "Vizavuv: Render"));
  // Done once the node's session has ended and the files hold every frame.
  std::string frames;
  for (int i = 0; i < 600 && frames != "100"; i++) {
    usleep(100000);
    if (node.printed().find("Session finished") != std::string::npos)
      frames = joined_frames(home.file("out"), "rendered.mov");
  }
  EXPECT_EQ(frames, "100");
  EXPECT_NE(node.printed().find("Session finished"), std::string::npos) << node.printed();

  progdriver::send_close(display, window);
  Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
  ASSERT_TRUE(question);
  ASSERT_EQ(0, progdriver::keys_at(screen, question, 30, 30, "n"));
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << progdriver::printed(log);
  std::string printed;
  vztest::read_file(log, printed);
  EXPECT_EQ(printed.find("Error rendering data"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Failed to start render farm"), std::string::npos) << printed;
  XCloseDisplay(display);
}

}  // namespace
