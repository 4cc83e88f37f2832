#include "tests/support/testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>

namespace vztest {

TempDir::TempDir() {
  const char *tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vztest-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) {
    ADD_FAILURE() << "mkdtemp: " << strerror(errno);
    return;
  }
  path_ = buf.data();
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

TempDir::~TempDir() {
  if (!path_.empty()) nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string &name) const { return path_ + "/" + name; }

// Outside programs are bounded: one that hangs (a tool stuck on a loaded
// machine) fails its test instead of stalling the whole run.
int run_command(const std::string &cmd, std::string *out) {
  std::string bounded = "timeout -k 5 150 sh -c " + shell_quote(cmd);
  FILE *pipe = popen(bounded.c_str(), "r");
  if (!pipe) return -1;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
    if (out) out->append(buf, n);
  int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string shell_quote(const std::string &text) {
  std::string result = "'";
  for (char c : text) {
    if (c == '\'')
      result += "'\\''";
    else
      result += c;
  }
  return result + "'";
}

bool have_program(const std::string &program) {
  return run_command("command -v " + shell_quote(program) + " >/dev/null 2>&1") == 0;
}

bool read_file(const std::string &path, std::string &data) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  data.clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool read_file(const std::string &path, std::vector<uint8_t> &data) {
  std::string text;
  if (!read_file(path, text)) return false;
  data.assign(text.begin(), text.end());
  return true;
}

bool write_file(const std::string &path, const void *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

bool write_file(const std::string &path, const std::string &data) {
  return write_file(path, data.data(), data.size());
}

char proc_state(const std::string &stat_path) {
  std::string stat;
  if (!read_file(stat_path, stat)) return '?';
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

std::string source_dir() {
  const char *dir = getenv("VZ_SOURCE_DIR");
  return dir ? dir : ".";
}

void end_with_parent(pid_t parent, int signal) {
  prctl(PR_SET_PDEATHSIG, signal);
  if (getppid() != parent) _exit(127);
}

XvfbServer::~XvfbServer() { stop(); }

// One attempt at starting the server: the display number Xvfb writes once it
// accepts connections, or "" when it exits or stays silent for TIMEOUT_MS
// (a server stuck while starting is killed, so a test never waits on it).
static std::string start_server(const std::string &args, int timeout_ms, int *pid_out) {
  *pid_out = -1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC)) return "";
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "";
  }
  if (pid == 0) {
    // SIGTERM lets the server remove its lock file and socket.
    end_with_parent(parent, SIGTERM);
    // The write end must reach Xvfb; nothing else of ours should.
    fcntl(fds[1], F_SETFD, 0);
    int null = open("/dev/null", O_RDWR);
    // Standard output too: a server orphaned by a crashed test must not
    // keep the test's output pipe open.
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    std::string cmd = "exec Xvfb -displayfd " + std::to_string(fds[1]) + " -nolisten tcp " + args;
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  *pid_out = pid;
  std::string number;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                   end - std::chrono::steady_clock::now())
                   .count();
    if (left <= 0) break;
    struct pollfd p = {fds[0], POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      close(fds[0]);
      return number;
    }
    number += c;
  }
  close(fds[0]);
  return "";
}

// Ends a child: SIGTERM, then SIGKILL when it has not gone after a while.
static void end_child(int pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 500; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool XvfbServer::start(int width, int height, int depth, const std::string &extra_args) {
  stop();
  if (!have_program("Xvfb")) return false;
  std::string args = "-screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                     std::to_string(depth) + " " + extra_args;
  // Each server gets a display number of its own choosing, spread by the
  // process id: a number just given up by a server still shutting down in
  // another test could otherwise be taken at once, and a client meant for
  // the new server could reach the old one as it dies. A number in use makes
  // Xvfb exit, and the next one is tried.
  static int counter = 0;
  for (int attempt = 0; attempt < 8; attempt++) {
    int number_wanted =
        100 + (int)(((unsigned)getpid() * 37u + (unsigned)counter++ * 7919u) % 30000u);
    int pid;
    std::string number =
        start_server(":" + std::to_string(number_wanted) + " " + args, 30000, &pid);
    if (!number.empty()) {
      pid_ = pid;
      display_ = ":" + number;
      return true;
    }
    if (pid > 0) end_child(pid);
  }
  return false;
}

void XvfbServer::stop() {
  if (pid_ > 0) end_child(pid_);
  pid_ = -1;
  display_.clear();
}

}  // namespace vztest
