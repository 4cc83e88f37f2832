// Start-up of the editor: from exec of the program to its main window being
// mapped on a private X server, then closed through the window manager's
// message. The floor is this program re-run as a bare toolkit window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <string>

#include "toolkit/gxwindow.h"

namespace {

std::string display_name;
pid_t xvfb_pid = -1;
std::string home;

bool start_xvfb() {
  if (!display_name.empty()) return true;
  int fds[2];
  if (pipe(fds)) return false;
  xvfb_pid = fork();
  if (!xvfb_pid) {
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
           "-screen", "0", "1280x1024x24", (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return false;
  display_name = ":" + number;
  char dir[] = "/tmp/bench_mainwindow_XXXXXX";
  if (mkdtemp(dir)) home = dir;
  atexit([] {
    if (xvfb_pid > 0) kill(xvfb_pid, SIGTERM);
    if (!home.empty()) system(("rm -rf '" + home + "'").c_str());
  });
  return true;
}

// Windows of an earlier run may go away while they are looked at.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

Window mapped_window(Display *display, const char *title) {
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
             &count);
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; i++) {
    char *name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      XWindowAttributes attributes;
      if (!strcmp(name, title) &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

void close_window(Display *display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Starts PROGRAM with ARG, waits for its window TITLE, closes it and waits
// for the process; the time until the window is mapped is the measure.
void run_until_mapped(benchmark::State &state, const char *program,
                      const char *arg, const char *title) {
  if (!start_xvfb()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  Display *display = XOpenDisplay(display_name.c_str());
  for (auto _ : state) {
    pid_t pid = fork();
    if (!pid) {
      setenv("DISPLAY", display_name.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execl(program, program, arg, (char *)nullptr);
      _exit(127);
    }
    Window window = 0;
    while (!(window = mapped_window(display, title))) usleep(1000);
    state.PauseTiming();
    close_window(display, window);
    int status;
    waitpid(pid, &status, 0);
    state.ResumeTiming();
  }
  XCloseDisplay(display);
}

void BM_EditorToMappedMainWindow(benchmark::State &state) {
  run_until_mapped(state, VIZAVUV_PROGRAM, nullptr, "Vizavuv: Program");
}
BENCHMARK(BM_EditorToMappedMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string self_path;

void BM_BareToolkitWindow(benchmark::State &state) {
  run_until_mapped(state, self_path.c_str(), "--bare-window", "bare window");
}
BENCHMARK(BM_BareToolkitWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

class BareWindow : public GX_Window {
 public:
  BareWindow() : GX_Window("bare window", 0, 0, 400, 300) {}
  int close_event() override {
    set_done(0);
    return 1;
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && !strcmp(argv[1], "--bare-window")) {
    BareWindow window;
    window.show_window();
    window.run_window();
    return 0;
  }
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n > 0) self_path.assign(path, n);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
