// Running the vizavuv program under a test's X server and driving its
// windows from outside, as a window manager would.
#ifndef VZ_TESTS_EDITOR_MAINWINDOW_PROGRAM_DRIVER_H
#define VZ_TESTS_EDITOR_MAINWINDOW_PROGRAM_DRIVER_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace progdriver {

// Errors on windows that go away while they are looked at (a splash that
// closes between listing and reading its name) are expected, not fatal.
inline int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// The top-level window titled TITLE, waited for up to SECONDS (looked for
// once at least); 0 if none.
inline Window find_window(Display *display, const std::string &title, double seconds) {
  XSetErrorHandler(ignore_x_error);
  for (int i = 0;; i++) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    Window found = 0;
    for (unsigned int j = 0; j < count && !found; j++) {
      char *name = nullptr;
      if (XFetchName(display, children[j], &name) && name) {
        if (title == name) found = children[j];
        XFree(name);
      }
    }
    if (children) XFree(children);
    if (found) return found;
    if (i + 1 >= seconds * 20) return 0;
    usleep(50000);
  }
}

// 1 when WINDOW is mapped and viewable.
inline bool mapped(Display *display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The top-level window titled TITLE once it is mapped, waited for up to
// SECONDS; 0 if none. A window has its name before the program maps it,
// and a click or key sent to it before then goes to whatever lies below.
inline Window find_mapped_window(Display *display, const std::string &title, double seconds) {
  Window found = 0;
  vztest::wait_until(
      [&] {
        found = find_window(display, title, 0);
        return found && mapped(display, found);
      },
      (int)(seconds * 1000));
  return found && mapped(display, found) ? found : 0;
}

// The innermost mapped window at WINDOW's (X, Y), where a click there
// goes; 0 when the point cannot be looked up.
inline Window window_at(Display *display, Window window, int x, int y) {
  Window current = window;
  for (;;) {
    int cx, cy;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, current, x, y, &cx, &cy, &child)) return 0;
    if (!child) return current;
    current = child;
  }
}

// Holds the process PID (SIGSTOP) until the object goes: input sent
// meanwhile waits in the X server and is handled after the pointer has
// moved on, as by a program busy elsewhere.
class Held {
 public:
  explicit Held(pid_t pid) : pid(pid) { kill(pid, SIGSTOP); }
  ~Held() { kill(pid, SIGCONT); }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;

 private:
  pid_t pid;
};

// The window manager's close: a WM_DELETE_WINDOW message.
inline void send_close(Display *display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// The exit status of PID, waited for up to SECONDS; -1 when it died of a
// signal, -2 when it had to be killed.
inline int wait_exit(pid_t pid, double seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 20; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// Starts the program with ARGS, HOME and DISPLAY. Its standard output and
// error go to the file OUTPUT, or nowhere when OUTPUT is empty.
inline pid_t start_program(const std::vector<std::string> &args, const std::string &home,
                           const std::string &display, const std::string &output = "") {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (!pid) {
    // The program never outlives its test, however the test ends.
    vztest::end_with_parent(parent, SIGKILL);
    setenv("HOME", home.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char *> argv = {(char *)VIZAVUV_PROGRAM};
    for (const std::string &a : args) argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    const char *to = output.empty() ? "/dev/null" : output.c_str();
    if (!freopen(to, "w", stdout) || dup2(fileno(stdout), fileno(stderr)) < 0) _exit(126);
    execv(VIZAVUV_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

// xdotool with ARGS on the X server DISPLAY_NAME; its exit status.
inline int xdotool(const std::string &display_name, const std::string &args) {
  return vztest::run_command("DISPLAY=" + display_name + " xdotool " + args);
}

// KEYS typed with the pointer over WINDOW's (X, Y).
inline int keys_at(const std::string &display_name, Window window, int x, int y,
                   const std::string &keys) {
  return xdotool(display_name, "mousemove --window " + std::to_string(window) + " " +
                                   std::to_string(x) + " " + std::to_string(y) +
                                   " sleep 0.2 key --delay 100 " + keys);
}

// The window titled TITLE that KEYS typed over WINDOW's (X, Y) open. A key
// can come before the program listens for it, so it is typed again, up to
// ATTEMPTS times, each waited for WAIT seconds; 0 when none opened.
inline Window open_by_keys(Display *display, const std::string &display_name, Window window, int x,
                           int y, const std::string &keys, const std::string &title,
                           int attempts = 5, double wait = 5) {
  for (int attempt = 0; attempt < attempts; attempt++) {
    if (keys_at(display_name, window, x, y, keys)) return 0;
    if (Window found = find_window(display, title, wait)) return found;
  }
  return 0;
}

// KEYS typed over the window titled TITLE (at DIALOG's (X, Y)) until it is
// gone, up to ATTEMPTS times; true once no window has the title.
inline bool close_by_keys(Display *display, const std::string &display_name, Window dialog, int x,
                          int y, const std::string &keys, const std::string &title,
                          int attempts = 5) {
  for (int attempt = 0; attempt < attempts && find_window(display, title, 0.1); attempt++) {
    if (keys_at(display_name, dialog, x, y, keys)) return false;
    vztest::wait_until([&] { return !find_window(display, title, 0.05); }, 2000);
  }
  return !find_window(display, title, 0.1);
}

// The text of the file at PATH once it exists and PREDICATE holds for it,
// waited for up to SECONDS; what the file held last (or "") otherwise.
inline std::string wait_for_text(
    const std::string &path, double seconds,
    const std::function<bool(const std::string &)> &predicate = [](const std::string &text) {
      return !text.empty();
    }) {
  std::string text;
  vztest::wait_until(
      [&] {
        text.clear();
        return vztest::read_file(path, text) && predicate(text);
      },
      (int)(seconds * 1000));
  return text;
}

// What the program wrote to its OUTPUT file: for a test's failure message.
inline std::string printed(const std::string &output) {
  std::string text;
  if (output.empty() || !vztest::read_file(output, text)) return "(no output kept)";
  return text.empty() ? "(the program printed nothing)" : text;
}

// W x H pixels of the screen at WINDOW's (X, Y), as RGB bytes; empty when
// they cannot be read.
inline std::vector<uint8_t> grab_rgb(Display *display, Window window, int x, int y, int w, int h) {
  int rx, ry;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
  XSync(display, False);
  XImage *image = XGetImage(display, DefaultRootWindow(display), rx, ry, w, h, AllPlanes, ZPixmap);
  std::vector<uint8_t> rgb;
  if (!image) return rgb;
  rgb.reserve((size_t)w * h * 3);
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

// Waits up to 20 s until WINDOW's W x H pixels at (X, Y) equal EXPECTED
// (RGB bytes) within TOLERANCE a channel. Returns the number of channels
// still off by more; WORST gets the largest difference of the last look.
inline size_t wait_for_picture(Display *display, Window window, int x, int y, int w, int h,
                               const std::vector<uint8_t> &expected, int tolerance, int &worst) {
  size_t off = expected.size();
  worst = 0;
  for (int i = 0; i < 200 && off; i++) {
    std::vector<uint8_t> shown = grab_rgb(display, window, x, y, w, h);
    if (shown.size() == expected.size()) {
      off = 0;
      worst = 0;
      for (size_t k = 0; k < shown.size(); k++) {
        int d = abs((int)shown[k] - (int)expected[k]);
        if (d > tolerance) off++;
        if (d > worst) worst = d;
      }
    }
    if (off) usleep(100000);
  }
  return off;
}

// The open popup menu: a mapped top-level window without a name that the
// window manager leaves alone, waited for up to SECONDS; 0 if none.
inline Window find_popup(Display *display, double seconds) {
  XSetErrorHandler(ignore_x_error);
  Window found = 0;
  vztest::wait_until(
      [&] {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned int j = 0; j < count && !found; j++) {
          XWindowAttributes a;
          char *name = nullptr;
          if (!XGetWindowAttributes(display, children[j], &a) || a.map_state != IsViewable ||
              !a.override_redirect || a.height < 10)
            continue;
          if (XFetchName(display, children[j], &name) && name) {
            XFree(name);
            continue;
          }
          found = children[j];
        }
        if (children) XFree(children);
        return found != 0;
      },
      (int)(seconds * 1000));
  return found;
}

// Clicks item INDEX of the popup menu MENU of COUNT items, all of one
// height.
inline int choose_menu_item(Display *display, const std::string &display_name, Window menu,
                            int index, int count) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, menu, &a) || count <= 0) return -1;
  int y = a.height * (2 * index + 1) / (2 * count);
  return xdotool(display_name, "mousemove --window " + std::to_string(menu) + " " +
                                   std::to_string(a.width / 2) + " " + std::to_string(y) +
                                   " sleep 0.2 click 1");
}

}  // namespace progdriver

#endif
