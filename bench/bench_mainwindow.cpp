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

#include "bench/benchsupport.h"
#include "toolkit/gxwindow.h"

namespace {

std::string display_name;
std::string home;

bool start_xvfb() {
  if (!display_name.empty()) return true;
  if (!benchsupport::use_display("1280x1024x24")) return false;
  display_name = getenv("DISPLAY");
  home = benchsupport::scratch_dir("bench_mainwindow");
  return !home.empty();
}

// Windows of an earlier run may go away while they are looked at.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

Window mapped_window(Display *display, const char *title) {
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; i++) {
    char *name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      XWindowAttributes attributes;
      if (!strcmp(name, title) && XGetWindowAttributes(display, children[i], &attributes) &&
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
void run_until_mapped(benchmark::State &state, const char *program, const char *arg,
                      const char *title) {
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
