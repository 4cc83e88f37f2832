// The program itself as a render-farm master under a private X server: with
// "Use render farm" on and a loopback node in the preferences' table,
// File > Render... (Shift+R) shares the render with the node, and the
// package files ffmpeg joins hold every frame of the project once; a node
// that cannot be reached is named in the error window with the reason. The
// Performance page keeps a node's port within 1..65535.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/model/preferences.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/preferences/program_fixture.h"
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

// The program on MOVIE in HOME, once the movie is loaded, with File >
// Render... taken as it stands (Return): its pid and main window.
void start_and_render(Display *display, const std::string &screen, vztest::TempDir &home,
                      const std::string &movie, const std::string &log, pid_t &pid,
                      Window &window) {
  pid = progdriver::start_program({movie}, home.path(), screen, log);
  ASSERT_GE(pid, 0);
  window = progdriver::find_window(display, "Vizavuv", 60);
  ASSERT_TRUE(window) << "no main window";
  ASSERT_FALSE(progdriver::wait_for_text(home.file(".razoz/backup.xml"), 30).empty())
      << "the movie was not loaded";
  Window dialog =
      progdriver::open_by_keys(display, screen, window, 400, 300, "shift+r", "Vizavuv: Render");
  ASSERT_TRUE(dialog) << "File > Render... opened no dialog";
  ASSERT_TRUE(
      progdriver::close_by_keys(display, screen, dialog, 200, 20, "Return", "Vizavuv: Render"));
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
  const std::string screen = server.display();
  pid_t pid = -1;
  Window window = 0;
  ASSERT_NO_FATAL_FAILURE(start_and_render(display, screen, home, movie, log, pid, window));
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

// The text tesseract reads in WINDOW's picture, enlarged for it; empty
// without tesseract or ImageMagick.
std::string text_in(Display *display, Window window, const std::string &dir) {
  if (!vztest::have_program("tesseract") || !vztest::have_program("convert")) return "";
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return "";
  std::vector<uint8_t> rgb =
      progdriver::grab_rgb(display, window, 0, 0, attributes.width, attributes.height);
  std::string ppm = dir + "/window.ppm", png = dir + "/window.png";
  std::string header = "P6\n" + std::to_string(attributes.width) + " " +
                       std::to_string(attributes.height) + "\n255\n";
  std::string bytes = header + std::string(rgb.begin(), rgb.end());
  vztest::write_file(ppm, bytes.data(), bytes.size());
  std::string text;
  if (run_command("convert " + shell_quote(ppm) + " -scale 300% " + shell_quote(png)) ||
      run_command("tesseract " + shell_quote(png) + " - 2>/dev/null", &text))
    return "";
  return text;
}

// A node nobody listens for: the render does not start, the status line
// says so, and the error window names the node and the reason.
TEST(ProgramRenderFarm, AnUnreachableNodeIsNamedWithTheReasonInTheErrorWindow) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  std::string movie = home.file("source.mov"), output = home.file("out/rendered.mov");
  ASSERT_EQ(0, mkdir(home.file("out").c_str(), 0755));
  ASSERT_EQ(0, run_command("ffmpeg -nostdin -y -v error -f lavfi -i "
                           "testsrc=size=64x48:rate=25 -t 1 -c:v rawvideo -pix_fmt rgb24 -f mov " +
                           shell_quote(movie)));
  const int port = farmnode::free_port();
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    rendertest::keep_render_settings(settings, output, 0);
    Preferences preferences;
    preferences.load_defaults(&settings);
    preferences.use_renderfarm = 1;
    preferences.add_node("127.0.0.1", port, 1, 0);
    preferences.save_defaults(&settings);
    ASSERT_EQ(0, settings.save());
  }
  std::string log = home.file("log");
  const std::string screen = server.display();
  pid_t pid = -1;
  Window window = 0;
  ASSERT_NO_FATAL_FAILURE(start_and_render(display, screen, home, movie, log, pid, window));
  Window error = progdriver::find_mapped_window(display, "Vizavuv: Error", 60);
  ASSERT_TRUE(error) << "no error window\n" << progdriver::printed(log);
  // The window's picture, for a person to look at when this fails. A window
  // is mapped before its text is drawn: the text is read until it holds the
  // message or the wait runs out.
  std::string text = text_in(display, error, home.path());
  if (vztest::have_program("tesseract")) {
    vztest::wait_until(
        [&] {
          text = text_in(display, error, home.path());
          return text.find("Connection refused") != std::string::npos;
        },
        20000);
    EXPECT_NE(text.find("Failed to start render farm"), std::string::npos)
        << text << progdriver::printed(log);
    EXPECT_NE(text.find("Connection refused"), std::string::npos) << text;
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
  }
  EXPECT_NE(progdriver::printed(log).find("127.0.0.1 port " + std::to_string(port) +
                                          ": Connection refused"),
            std::string::npos)
      << progdriver::printed(log);
  ASSERT_TRUE(
      progdriver::close_by_keys(display, screen, error, 30, 30, "Return", "Vizavuv: Error"));
  EXPECT_FALSE(access(output.c_str(), F_OK) == 0) << "something was rendered";

  progdriver::send_close(display, window);
  Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
  ASSERT_TRUE(question);
  ASSERT_EQ(0, progdriver::keys_at(screen, question, 30, 30, "n"));
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << progdriver::printed(log);
  XCloseDisplay(display);
}

// The Performance page's tab and, on the page, the middles of the node's
// host and port boxes, "Add Node" and the window's OK, in the window of the
// theme built here (the middles: a row that moves a little still takes the
// click).
const int performance_x = 240, performance_y = 15;
const int host_x = 40, port_x = 300, node_row_y = 440;
const int add_node_x = 220, add_node_y = 472;
const int ok_x = 30, ok_y = 721;

class FarmPreferences : public vztest::ProgramRun {};

// A port typed past the highest is taken as the highest: the node added
// with it, and the port kept for the next one, are saved within 1..65535.
TEST_F(FarmPreferences, APortTypedPastTheHighestIsTheHighest) {
  show_tip = false;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\n"));
  ASSERT_NO_FATAL_FAILURE(start());
  Window prefs = open_preferences();
  ASSERT_TRUE(prefs) << "Shift+P opened no preferences window";
  // The tab's click makes the page's widgets anew: the boxes are used once
  // the port box's own window is there.
  Window before = progdriver::window_at(display, prefs, port_x, node_row_y);
  ASSERT_EQ(click(prefs, performance_x, performance_y), 0);
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        Window box = progdriver::window_at(display, prefs, port_x, node_row_y);
        return box && box != before && box != prefs;
      },
      20000))
      << "the Performance page did not show";
  ASSERT_EQ(click(prefs, port_x, node_row_y), 0);
  ASSERT_EQ(xdotool("key --delay 50 End BackSpace BackSpace BackSpace BackSpace BackSpace"), 0);
  ASSERT_EQ(xdotool("type --delay 50 106500"), 0);
  ASSERT_EQ(click(prefs, host_x, node_row_y), 0);
  ASSERT_EQ(xdotool("type --delay 50 farmhost"), 0);
  ASSERT_EQ(click(prefs, add_node_x, add_node_y), 0);
  ASSERT_EQ(click(prefs, ok_x, ok_y), 0);
  ASSERT_TRUE(wait_gone("Vizavuv: Preferences"));
  std::string settings;
  ASSERT_TRUE(vztest::read_file(settings_file(), settings));
  EXPECT_NE(settings.find("\nRENDERFARM_NODE0 farmhost\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nRENDERFARM_PORT0 65535\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nRENDERFARM_PORT 65535\n"), std::string::npos) << settings;
  EXPECT_EQ(quit(), 0);
}

}  // namespace
