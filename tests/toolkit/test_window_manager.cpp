// Windows under a real window manager (openbox) and under one that never
// answers: delete requests, the frame measurement and its time bound.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include "tests/toolkit/toolkit_fixture.h"

using namespace vztest;

namespace {

// openbox on the test's server, with its own home so no user settings
// are read or written.
class WindowManager {
 public:
  bool start(const ToolkitServer &server, const std::string &home) {
    if (!have_program("openbox")) return false;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      end_with_parent(parent, SIGTERM);
      setenv("DISPLAY", server.display().c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execlp("openbox", "openbox", "--sm-disable", (char *)nullptr);
      _exit(127);
    }
    if (pid_ < 0) return false;
    // Ready once it has framed a probe window: it announces itself on the
    // root window before it manages windows.
    // The probe's connection stays open: a new client would reuse its window
    // ids, and late messages of the manager about the probe would reach the
    // new client's windows.
    display = XOpenDisplay(server.display().c_str());
    if (!display) return false;
    Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0,
                                       0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    bool ready = wait_until(
        [&] {
          Atom type;
          int format;
          unsigned long items, after;
          unsigned char *data = nullptr;
          XGetWindowProperty(display, probe, extents, 0, 4, False,
                             AnyPropertyType, &type, &format, &items, &after,
                             &data);
          if (data) XFree(data);
          return items == 4;
        },
        10000);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return ready;
  }
  ~WindowManager() {
    if (display) XCloseDisplay(display);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  Display *display = nullptr;
};

}  // namespace

TEST(WindowManagerTest, CloseButtonReachesCloseEvent) {
  VZ_REQUIRE_PROGRAM("openbox");
  VZ_REQUIRE_PROGRAM("xprop");
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempDir home;
  WindowManager wm;
  ASSERT_TRUE(wm.start(server, home.path()));

  GX_Window window("Managed", 50, 50, 200, 150, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  LoopRunner loop(&window);
  // Managed once the manager has put its frame extents on the window.
  char id[32];
  snprintf(id, sizeof(id), "0x%lx", window.win);
  ASSERT_TRUE(wait_until([&] {
    std::string out;
    server.run(std::string("xprop -id ") + id + " _NET_FRAME_EXTENTS", &out);
    return out.find(" = ") != std::string::npos;
  }));

  // Ask the manager to close the window, as its close button does; it sends
  // WM_DELETE_WINDOW, and the default close_event ends the loop with 1.
  Display *other = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(other);
  XEvent event;
  memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window.win;
  event.xclient.message_type = XInternAtom(other, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;
  XSendEvent(other, DefaultRootWindow(other), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(other);
  EXPECT_EQ(loop.join(), 1);
  XCloseDisplay(other);
}

TEST(WindowManagerTest, FrameIsMeasuredFromTheManagersAnswers) {
  VZ_REQUIRE_PROGRAM("openbox");
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempDir home;
  WindowManager wm;
  ASSERT_TRUE(wm.start(server, home.path()));
  GX_Resources *resources = GX_WindowBase::get_resources();
  int top = resources->get_top_border();
  int left = resources->get_left_border();
  // openbox puts a title bar above the window.
  EXPECT_GT(top, 0);
  EXPECT_LE(top, 30);
  EXPECT_GE(left, 0);
  EXPECT_EQ(resources->get_right_border(), left);
  EXPECT_EQ(resources->get_bottom_border(), left);

  // A main window takes the measured frame as its position correction.
  GX_Window window("Framed", 40, 60, 100, 100, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  EXPECT_EQ(window.x_correction, left);
  EXPECT_EQ(window.y_correction, top);
}

// Moving a framed window: the position sent is corrected by the frame, the
// manager's configure event comes back, and the window reads the position
// it was given.
TEST(WindowManagerTest, MovedWindowKeepsItsPositionInsideTheFrame) {
  VZ_REQUIRE_PROGRAM("openbox");
  VZ_REQUIRE_PROGRAM("xwininfo");
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempDir home;
  WindowManager wm;
  ASSERT_TRUE(wm.start(server, home.path()));
  GX_Window window("Moving", 50, 50, 120, 90, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  LoopRunner loop(&window);
  auto translations = [&] {
    window.lock_window("test");
    int n = window.translation_count;
    window.unlock_window();
    return n;
  };
  ASSERT_TRUE(wait_until([&] { return translations() > 0; }));
  int left = GX_DisplayInfo::left_border, top = GX_DisplayInfo::top_border;

  window.lock_window("test");
  int before = window.translation_count;
  window.reposition_window(200, 150);
  window.flush();
  window.unlock_window();
  ASSERT_TRUE(wait_until([&] {
    window.lock_window("test");
    bool moved = window.translation_count > before &&
                 !window.translation_events && window.get_x() == 200 &&
                 window.get_y() == 150;
    window.unlock_window();
    return moved;
  })) << window.get_x()
      << "," << window.get_y();

  char id[32];
  snprintf(id, sizeof(id), "0x%lx", window.win);
  std::string out;
  server.run(std::string("xwininfo -id ") + id, &out);
  EXPECT_NE(out.find("Absolute upper-left X:  " + std::to_string(200 + left)),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Absolute upper-left Y:  " + std::to_string(150 + top)),
            std::string::npos)
      << out;
  window.set_done(0);
  loop.join();
}

TEST(WindowManagerTest, NoManagerMeansNoFrame) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  auto start = std::chrono::steady_clock::now();
  GX_Window window("Bare", 0, 0, 100, 100, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  EXPECT_EQ(GX_DisplayInfo::top_border, 0);
  EXPECT_EQ(GX_DisplayInfo::left_border, 0);
  EXPECT_EQ(GX_DisplayInfo::auto_reposition_x, 0);
  // The server itself answers both of the measurement's requests: nothing
  // is left to wait for.
  EXPECT_LT(ms, GX_DisplayInfo::border_quiet);
}

// A tiny manager of our own with a 45-pixel frame on every side: the frame
// is reported as 30 at most, the shift after a move as it is.
TEST(WindowManagerTest, WideFrameIsCappedAt30) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Display *wm = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(wm);
  Window root = DefaultRootWindow(wm);
  XSelectInput(wm, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(wm, False);
  std::atomic<bool> stop{false};
  std::thread manager([&] {
    while (!stop) {
      while (XPending(wm)) {
        XEvent e;
        XNextEvent(wm, &e);
        if (e.type == MapRequest) {
          XWindowAttributes a;
          XGetWindowAttributes(wm, e.xmaprequest.window, &a);
          Window frame = XCreateSimpleWindow(wm, root, 0, 0, a.width + 90,
                                             a.height + 90, 0, 0, 0);
          XReparentWindow(wm, e.xmaprequest.window, frame, 45, 45);
          XMapWindow(wm, e.xmaprequest.window);
          XMapWindow(wm, frame);
        } else if (e.type == ConfigureRequest) {
          // Sizes are granted; the client stays where the frame put it.
          XResizeWindow(wm, e.xconfigurerequest.window,
                        e.xconfigurerequest.width, e.xconfigurerequest.height);
        }
        XFlush(wm);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  GX_Resources *resources = GX_WindowBase::get_resources();
  EXPECT_EQ(resources->get_left_border(), 30);
  EXPECT_EQ(resources->get_top_border(), 30);
  EXPECT_EQ(GX_DisplayInfo::auto_reposition_x, 45);
  EXPECT_EQ(GX_DisplayInfo::auto_reposition_y, 45);
  stop = true;
  manager.join();
  XCloseDisplay(wm);
}

// A manager that takes over the screen but never answers: the measurement
// gives up after its time limit instead of freezing window creation.
TEST(WindowManagerTest, SilentManagerDoesNotFreezeWindowCreation) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Display *silent = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(silent);
  XSelectInput(silent, DefaultRootWindow(silent),
               SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(silent, False);

  auto start = std::chrono::steady_clock::now();
  GX_Window window("Waiting", 0, 0, 100, 100, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  EXPECT_LT(ms, GX_DisplayInfo::border_timeout + 1000);
  EXPECT_EQ(GX_DisplayInfo::top_border, 0);
  EXPECT_EQ(GX_DisplayInfo::left_border, 0);
  XCloseDisplay(silent);
}
