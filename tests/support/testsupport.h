// Small helpers shared by the test suites: temporary folders, running outside
// programs (ffmpeg, ffprobe, ImageMagick, xdotool ...) and private X servers.
#ifndef VZ_TESTS_SUPPORT_TESTSUPPORT_H
#define VZ_TESTS_SUPPORT_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vztest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // path()/name
  std::string file(const std::string &name) const;

 private:
  std::string path_;
};

// Runs CMD through /bin/sh. Returns its exit status (-1 when it could not be
// run or died on a signal); standard output goes to OUT when given.
int run_command(const std::string &cmd, std::string *out = nullptr);
// Quotes TEXT for /bin/sh.
std::string shell_quote(const std::string &text);
// True when PROGRAM is found on PATH.
bool have_program(const std::string &program);

bool read_file(const std::string &path, std::string &data);
bool read_file(const std::string &path, std::vector<uint8_t> &data);
bool write_file(const std::string &path, const void *data, size_t size);
bool write_file(const std::string &path, const std::string &data);
// The state letter of a process or thread ('R', 'S', 'Z' ...) from its
// /proc stat file at STAT_PATH: the field after the last ')', since the
// name before it may hold any character. '?' when it cannot be read.
char proc_state(const std::string &stat_path);

// Polls PRED every 5 ms for at most TIMEOUT_MS: true once it holds. Tests
// wait for the event they need this way, never for a fixed time.
inline bool wait_until(const std::function<bool()> &pred, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

// The folder of the source tree (for fixtures kept in the repository).
std::string source_dir();

// In a child just forked by a test, before it execs: the kernel sends the
// child SIGNAL when the test process ends, however it ends (a crash, an
// abort, a time-out's kill), so no server or program outlives its test. A
// parent that is already gone ends the child at once. The signal follows the
// forking thread, so children are forked from the test's main thread.
void end_with_parent(pid_t parent, int signal);

// A private Xvfb server for tests that need a particular depth or extension
// set. start() returns false when Xvfb is missing or fails to come up. The
// server ends with the object, or with the test process at the latest.
class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer &) = delete;
  XvfbServer &operator=(const XvfbServer &) = delete;
  // EXTRA_ARGS are appended to "Xvfb -displayfd N -nolisten tcp -screen 0 WxHxD".
  bool start(int width = 640, int height = 480, int depth = 24, const std::string &extra_args = "");
  void stop();
  // ":N", usable as DISPLAY.
  const std::string &display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace vztest

// Skips the current test when no X server is reachable through $DISPLAY.
#define VZ_REQUIRE_DISPLAY()                                         \
  do {                                                               \
    const char *vz_display_ = getenv("DISPLAY");                     \
    if (!vz_display_ || !*vz_display_) GTEST_SKIP() << "no DISPLAY"; \
  } while (0)

// Skips the current test when PROGRAM is not installed.
#define VZ_REQUIRE_PROGRAM(program)                                         \
  do {                                                                      \
    if (!vztest::have_program(program)) GTEST_SKIP() << "no " << (program); \
  } while (0)

#endif
