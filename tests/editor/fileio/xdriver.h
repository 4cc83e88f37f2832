// Driving our windows from outside with xdotool, as a user would: find a
// window by its title, click at a point of it, type text, press keys.
#ifndef VZ_TESTS_EDITOR_FILEIO_XDRIVER_H
#define VZ_TESTS_EDITOR_FILEIO_XDRIVER_H

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "tests/support/testsupport.h"

namespace xdriver {

// The id of the visible window titled exactly TITLE, waiting up to 5 s;
// empty when none comes up.
inline std::string find_window(const std::string &title) {
  for (int i = 0; i < 250; i++) {
    std::string out;
    vztest::run_command("xdotool search --onlyvisible --name " +
                            vztest::shell_quote("^" + title + "$") +
                            " 2>/dev/null",
                        &out);
    size_t end = out.find('\n');
    if (end != std::string::npos && end > 0) return out.substr(0, end);
    usleep(20000);
  }
  return "";
}

// Waits up to 5 s for the window titled TITLE to go.
inline bool window_gone(const std::string &title) {
  for (int i = 0; i < 250; i++) {
    std::string out;
    vztest::run_command("xdotool search --onlyvisible --name " +
                            vztest::shell_quote("^" + title + "$") +
                            " 2>/dev/null",
                        &out);
    if (out.empty()) return true;
    usleep(20000);
  }
  return false;
}

inline void click(const std::string &window, int x, int y) {
  vztest::run_command("xdotool mousemove --window " + window + " " +
                      std::to_string(x) + " " + std::to_string(y) +
                      " sleep 0.1 click 1 sleep 0.1");
}

inline void type(const std::string &text) {
  vztest::run_command("xdotool type --delay 5 " + vztest::shell_quote(text));
  usleep(100000);
}

// Keys go to the window under the pointer (a server without a window
// manager gives the focus to it), so the pointer is first moved into WINDOW.
inline void key(const std::string &window, const std::string &keys) {
  vztest::run_command("xdotool mousemove --window " + window +
                      " 2 2 sleep 0.1 key " + keys + " sleep 0.1");
}

// Absolute position and size of WINDOW from xwininfo.
struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
};

inline Geometry geometry(const std::string &window) {
  std::string out;
  vztest::run_command("xwininfo -id " + window, &out);
  Geometry g;
  auto field = [&](const char *name) {
    size_t at = out.find(name);
    return at == std::string::npos ? -1 : atoi(out.c_str() + at + strlen(name));
  };
  g.x = field("Absolute upper-left X:");
  g.y = field("Absolute upper-left Y:");
  g.w = field("Width:");
  g.h = field("Height:");
  return g;
}

}  // namespace xdriver

#endif
