// Helpers of the toolkit tests: a private X server per test (pointer,
// keyboard and window managers are global to a server), a main window whose
// loop runs on its own thread, and outside X tools run against the server.
#ifndef VZ_TESTS_TOOLKIT_FIXTURE_H
#define VZ_TESTS_TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testsupport.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindow.h"

namespace vztest {

// A private server that the process's toolkit state points at: DISPLAY is
// set to it and the window-manager frame is measured again on it.
class ToolkitServer {
 public:
  bool start(int w = 640, int h = 480, int depth = 24,
             const std::string &extra = "") {
    if (!server_.start(w, h, depth, extra)) return false;
    setenv("DISPLAY", server_.display().c_str(), 1);
    forget_display_info();
    return true;
  }
  const std::string &display() const { return server_.display(); }
  // Runs an X client program against this server.
  int run(const std::string &cmd, std::string *out = nullptr) const {
    return run_command("DISPLAY=" + server_.display() + " " + cmd +
                           (out ? " 2>/dev/null" : " >/dev/null 2>&1"),
                       out);
  }
  void stop() { server_.stop(); }

  // The resources measure the frame once per process on their own
  // connection; a new server needs a new measurement. The old object stays
  // reachable: its server may be gone, so it cannot be closed safely.
  static void forget_display_info() {
    static std::vector<GX_DisplayInfo *> *old =
        new std::vector<GX_DisplayInfo *>;
    GX_Resources *resources = GX_WindowBase::get_resources();
    old->push_back(resources->display_info);
    resources->display_info = new GX_DisplayInfo("", 0);
    GX_DisplayInfo::top_border = GX_DisplayInfo::left_border = -1;
    GX_DisplayInfo::bottom_border = GX_DisplayInfo::right_border = -1;
    GX_DisplayInfo::auto_reposition_x = GX_DisplayInfo::auto_reposition_y = -1;
    GX_WindowBase::XGroupLeader = 0;
  }

 private:
  XvfbServer server_;
};

#define VZ_START_SERVER(server, ...)                                  \
  do {                                                                \
    VZ_REQUIRE_PROGRAM("Xvfb");                                       \
    ASSERT_TRUE((server).start(__VA_ARGS__)) << "Xvfb did not start"; \
  } while (0)

// Runs a main window's loop on its own thread.
class LoopRunner {
 public:
  explicit LoopRunner(GX_WindowBase *window) : window_(window) {
    thread_ = std::thread([this] {
      result_ = window_->run_window();
      finished_ = true;
    });
    // Nothing to wait for: what reaches the window before the loop runs
    // stays queued in its connection or its queue.
  }
  ~LoopRunner() {
    if (thread_.joinable()) {
      if (!finished_) window_->set_done(-1);
      thread_.join();
    }
  }
  // Waits for the loop to end and returns run_window's result (-2 on time
  // out, after ending the loop).
  int join(int timeout_ms = 5000) {
    bool ended = wait_until([this] { return finished_.load(); }, timeout_ms);
    if (!ended) window_->set_done(-2);
    thread_.join();
    return result_;
  }
  bool finished() const { return finished_; }

 private:
  GX_WindowBase *window_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  int result_ = 0;
};

// Pixel colour at X, Y of a root-window screenshot taken by xwd and read by
// ImageMagick, as 0xRRGGBB; -1 when the tools fail.
inline int screenshot_pixel(const ToolkitServer &server,
                            const std::string &xwd_args, int x, int y) {
  std::string out;
  std::string cmd = "xwd -silent " + xwd_args + " | convert xwd:- -crop 1x1+" +
                    std::to_string(x) + "+" + std::to_string(y) +
                    " -depth 8 txt:-";
  if (server.run("sh -c " + shell_quote(cmd), &out) != 0) return -1;
  size_t line = out.find("0,0:");
  if (line == std::string::npos) return -1;
  size_t hash = out.find('#', line);
  if (hash == std::string::npos) return -1;
  return (int)strtol(out.substr(hash + 1, 6).c_str(), nullptr, 16);
}

}  // namespace vztest

#endif
