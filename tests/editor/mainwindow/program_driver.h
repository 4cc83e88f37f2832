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

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace progdriver {

// Errors on windows that go away while they are looked at (a splash that
// closes between listing and reading its name) are expected, not fatal.
inline int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// The top-level window titled TITLE, waited for up to SECONDS; 0 if none.
inline Window find_window(Display *display, const std::string &title, double seconds) {
  XSetErrorHandler(ignore_x_error);
  for (int i = 0; i < seconds * 20; i++) {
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
    usleep(50000);
  }
  return 0;
}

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

}  // namespace progdriver

#endif
