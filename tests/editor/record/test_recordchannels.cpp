// The program itself under a private X server (a whole-program test, as
// the other ProgramRecord ones): with a Video4Linux capture
// driver the video-in monitor carries a channel picker; its button opens
// the channel editor, a channel added there and accepted with OK lands in
// the driver's channel file next to the channels that were there, titles
// with markup characters included.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;

struct Box {
  int x, y, w, h;
};

// The child windows of WINDOW with their places inside it.
std::vector<Box> children(const std::string &display, Window window) {
  std::string out;
  run_command(
      "DISPLAY=" + display + " xwininfo -children -id " + std::to_string(window) + " 2>/dev/null",
      &out);
  std::vector<Box> boxes;
  std::regex geometry("^\\s+0x[0-9a-f]+ .*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, geometry))
      boxes.push_back({std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])});
  }
  return boxes;
}

// OK is the lowest child at the left, Cancel the lowest at the right.
bool bottom_button(const std::vector<Box> &boxes, bool left, Box &out) {
  if (boxes.empty()) return false;
  int bottom = 0;
  for (const Box &b : boxes) bottom = std::max(bottom, b.y);
  bool found = false;
  for (const Box &b : boxes) {
    if (b.y != bottom) continue;
    if (!found || (left ? b.x < out.x : b.x > out.x)) out = b;
    found = true;
  }
  return found;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProgramRecord, ChannelPickerOpensTheEditorAndOKSavesTheChannelFile) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwininfo");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("VIDEO_IN_DRIVER", 0);
    // The picker stands in the video-in monitor, made for a format with
    // video.
    settings.update("RECORD_PATH", home.file("take1.mov").c_str());
    settings.update("RECORD_FORMAT", FILE_MOV);
    settings.update("RECORD_VIDEO", 1);
    ASSERT_EQ(0, settings.save());
  }
  std::string channels = home.file(".razoz/channels_v4l");
  std::ofstream(channels) << "<?xml version=\"1.0\"?>\n"
                             "<CHANNEL ENTRY=\"13\" FREQTABLE=\"5\" NORM=\"1\">E12</CHANNEL>\n"
                             "<CHANNEL ENTRY=\"0\" FREQTABLE=\"0\">News &lt;&amp;&gt;</CHANNEL>\n";
  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: Program", 60);
  ASSERT_TRUE(window) << "no main window";
  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  auto click = [&](Window w, int x, int y) {
    return run_command(xdotool + "mousemove --window " + std::to_string(w) + " " +
                       std::to_string(x) + " " + std::to_string(y) +
                       " sleep 0.2 click 1 sleep 0.2");
  };

  Window recording = 0;
  for (int attempt = 0; attempt < 5 && !recording; attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                             " 400 300 sleep 0.2 key r"));
    recording = progdriver::find_window(display, "Vizavuv: Recording", 5);
  }
  ASSERT_TRUE(recording);
  Window monitor = progdriver::find_window(display, "Vizavuv: Video in", 10);
  ASSERT_TRUE(monitor) << "no video-in monitor";

  // The picker: its arrows, and 5 pixels right of them one pixel higher,
  // the editor's button.
  Box button = {0, 0, 0, 0};
  bool have_button = false;
  for (int i = 0; i < 100 && !have_button; i++) {
    std::vector<Box> boxes = children(server.display(), monitor);
    for (const Box &t : boxes)
      for (const Box &b : boxes)
        if (b.x == t.x + t.w + 5 && b.y == t.y - 1 && t.w < 30 && b.w < 60) {
          button = b;
          have_button = true;
        }
    if (!have_button) usleep(50000);
  }
  ASSERT_TRUE(have_button) << "no channel picker in the video-in monitor";

  Window editor = 0;
  for (int attempt = 0; attempt < 5 && !editor; attempt++) {
    ASSERT_EQ(0, click(monitor, button.x + button.w / 2, button.y + button.h / 2));
    editor = progdriver::find_window(display, "Vizavuv: Channels", 5);
  }
  ASSERT_TRUE(editor) << "the picker's button opened no editor";

  // "Add..." stands under "Select" in the button column.
  Window edit = 0;
  for (int attempt = 0; attempt < 5 && !edit; attempt++) {
    ASSERT_EQ(0, click(editor, 230, 50));
    edit = progdriver::find_window(display, "Vizavuv: Edit Channel", 5);
  }
  ASSERT_TRUE(edit) << "Add... opened no channel window";
  // A title of the user's own, then OK.
  ASSERT_EQ(0, click(edit, 60, 38));
  std::string erase = "key --delay 20 End";
  for (int i = 0; i < 20; i++) erase += " BackSpace Delete";
  ASSERT_EQ(0, run_command(xdotool + erase + " type --delay 50 Fresh"));
  Box ok;
  ASSERT_TRUE(bottom_button(children(server.display(), edit), true, ok));
  for (int attempt = 0;
       attempt < 5 && progdriver::find_window(display, "Vizavuv: Edit Channel", 0.1); attempt++) {
    ASSERT_EQ(0, click(edit, ok.x + ok.w / 2, ok.y + ok.h / 2));
    for (int i = 0; i < 40 && progdriver::find_window(display, "Vizavuv: Edit Channel", 0.05); i++)
      usleep(50000);
  }
  ASSERT_FALSE(progdriver::find_window(display, "Vizavuv: Edit Channel", 0.1));

  ASSERT_TRUE(bottom_button(children(server.display(), editor), true, ok));
  ASSERT_EQ(0, click(editor, ok.x + ok.w / 2, ok.y + ok.h / 2));
  std::string text;
  for (int i = 0; i < 200; i++) {
    text = read_file(channels);
    if (text.find("Fresh") != std::string::npos) break;
    usleep(50000);
  }
  // The new channel takes the last channel's settings and the typed title.
  EXPECT_NE(text.find(">E12</CHANNEL>"), std::string::npos) << text;
  EXPECT_NE(text.find(">News &lt;&amp;&gt;</CHANNEL>"), std::string::npos) << text;
  EXPECT_NE(text.find("<CHANNEL ENTRY=\"0\" FREQTABLE=\"0\" FINE_TUNE=\"0\" INPUT=\"0\" "
                      "NORM=\"0\" DEVICE_INDEX=\"0\" TUNER=\"0\" AUDIO_PID=\"20\" "
                      "VIDEO_PID=\"17\">Fresh</CHANNEL>"),
            std::string::npos)
      << text;
  for (int i = 0; i < 100 && progdriver::find_window(display, "Vizavuv: Channels", 0.05); i++)
    usleep(50000);
  EXPECT_FALSE(progdriver::find_window(display, "Vizavuv: Channels", 0.05)) << "OK closes it";

  for (int attempt = 0; attempt < 5 && progdriver::find_window(display, "Vizavuv: Recording", 0.1);
       attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                             " 300 20 sleep 0.2 key Escape"));
    for (int i = 0; i < 40 && progdriver::find_window(display, "Vizavuv: Recording", 0.05); i++)
      usleep(50000);
  }
  progdriver::send_close(display, window);
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << read_file(log);
  XCloseDisplay(display);
}

}  // namespace
