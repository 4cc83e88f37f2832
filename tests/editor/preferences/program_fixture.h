// The vizavuv program under a private X server with a fresh home, driven
// from outside: its main window, keys and clicks into a window by title,
// and quitting through the window manager's close.
#ifndef VZ_TESTS_EDITOR_PREFERENCES_PROGRAM_FIXTURE_H
#define VZ_TESTS_EDITOR_PREFERENCES_PROGRAM_FIXTURE_H

#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>

#include <string>

#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace vztest {

class ProgramRun : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
  }
  void TearDown() override {
    if (HasFailure()) {
      std::string output;
      read_file(home.file("output"), output);
      printf("The program printed:\n%s\n", output.c_str());
    }
    if (pid > 0) progdriver::wait_exit(pid, 1);
    if (display) XCloseDisplay(display);
  }
  // Starts the program and waits for its main window.
  void start() {
    pid = progdriver::start_program({}, home.path(), server.display(), home.file("output"));
    ASSERT_GT(pid, 0);
    // The title of a project without a file.
    main_window = progdriver::find_window(display, "Vizavuv: Program", 60);
    if (!main_window) main_window = progdriver::find_window(display, "Vizavuv", 1);
    ASSERT_TRUE(main_window) << "no main window";
    // The tip of the day ends start-up, at the pointer, where it would take
    // the keys meant for the main window: it is closed first.
    Window tip = show_tip ? progdriver::find_window(display, "Vizavuv: Tip of the day", 30) : 0;
    if (tip) {
      progdriver::send_close(display, tip);
      ASSERT_TRUE(wait_gone("Vizavuv: Tip of the day"));
    }
  }
  // Ends the program through the main window's close; its exit status.
  int quit() {
    progdriver::send_close(display, main_window);
    int status = progdriver::wait_exit(pid, 60);
    pid = -1;
    return status;
  }
  int xdotool(const std::string &args) {
    return run_command("DISPLAY=" + server.display() + " xdotool " + args + " >/dev/null 2>&1");
  }
  // Clicks at X, Y of WINDOW.
  int click(Window window, int x, int y) {
    return xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " click 1");
  }
  // Types KEY with the pointer over the left of the main window's
  // timeline, where no other window covers it.
  int key(const std::string &key) {
    return xdotool("mousemove --window " + std::to_string(main_window) + " 100 200 sleep 0.2 key " +
                   key);
  }
  // Waits until WINDOW is shown: its widgets are made before it is.
  bool wait_mapped(Window window) {
    for (int i = 0; i < 400; i++) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
        return true;
      usleep(50000);
    }
    return false;
  }
  // Waits until no window titled TITLE is left.
  bool wait_gone(const std::string &title) {
    for (int i = 0; i < 600; i++) {
      if (!progdriver::find_window(display, title, 0.05)) return true;
      usleep(50000);
    }
    return false;
  }
  // Opens the window titled TITLE with KEYS over the main window, once it
  // is shown; 0 when it does not come. The main window may be mapped before
  // its loop takes keys: the keys are typed again until the window shows (a
  // second press only raises an open one).
  Window open_by_key(const std::string &keys, const std::string &title) {
    for (int i = 0; i < 30; i++) {
      if (key(keys)) return 0;
      if (Window w = progdriver::find_window(display, title, 2)) return wait_mapped(w) ? w : 0;
    }
    return 0;
  }
  // Opens the preferences with Shift+P.
  Window open_preferences() { return open_by_key("shift+p", "Vizavuv: Preferences"); }
  std::string settings_file() { return home.file(".razoz/Vizavuv_rc"); }
  // File > Save to PATH: the name box, under the file list, takes the keys
  // once clicked, and what it holds is replaced by the whole path. The
  // saved project, or "" when none came.
  std::string save_project(const std::string &path) {
    if (key("s")) return "";
    Window save = progdriver::find_window(display, "Vizavuv: Save", 30);
    if (!save || !wait_mapped(save)) return "";
    if (xdotool("mousemove --window " + std::to_string(save) +
                " 300 394 click 1 sleep 0.2 key --repeat 100 --delay 2 BackSpace") ||
        xdotool("type --delay 20 " + shell_quote(path)) || xdotool("key Return"))
      return "";
    std::string xml;
    for (int i = 0; i < 400 && !read_file(path, xml); i++) usleep(50000);
    return xml;
  }

  XvfbServer server;
  Display *display = nullptr;
  TempDir home;
  pid_t pid = -1;
  Window main_window = 0;
  // The settings let the tip of the day show at start-up.
  bool show_tip = true;
};

}  // namespace vztest

#endif
