#include "tests/support/testsupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

int run_command(const std::string &cmd, std::string *out) {
  FILE *pipe = popen(cmd.c_str(), "r");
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

std::string source_dir() {
  const char *dir = getenv("VZ_SOURCE_DIR");
  return dir ? dir : ".";
}

XvfbServer::~XvfbServer() { stop(); }

bool XvfbServer::start(int width, int height, int depth, const std::string &extra_args) {
  stop();
  if (!have_program("Xvfb")) return false;
  int fds[2];
  if (pipe(fds)) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 2);
    }
    std::string cmd = "exec Xvfb -displayfd " + std::to_string(fds[1]) +
                      " -nolisten tcp -screen 0 " + std::to_string(width) + "x" +
                      std::to_string(height) + "x" + std::to_string(depth) + " " + extra_args;
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  pid_ = pid;
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    stop();
    return false;
  }
  display_ = ":" + number;
  return true;
}

void XvfbServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  display_.clear();
}

}  // namespace vztest
