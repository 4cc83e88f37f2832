// A render-farm node for the tests: the built program started with -f on a
// free high port of the loopback address, with a home of its own, killed and
// reaped with its connection processes when it goes.
#ifndef VZ_TESTS_EDITOR_RENDER_FARMNODE_H
#define VZ_TESTS_EDITOR_RENDER_FARMNODE_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "base/gxhash.h"
#include "tests/support/testsupport.h"

namespace farmnode {

// A free high port of the loopback address.
inline int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, (struct sockaddr *)&addr, sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, (struct sockaddr *)&addr, &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// A node process on a free port with a home of its own; killed and reaped
// when it goes.
struct Node {
  vztest::TempDir home;
  std::string log;
  int port = 0;
  pid_t pid = -1;

  // SETTINGS go into the node's defaults file first.
  bool start(const std::vector<std::pair<std::string, std::string>> &settings = {}) {
    log = home.file("node.log");
    if (!settings.empty()) {
      mkdir(home.file(".razoz").c_str(), 0755);
      GX_Hash rc(home.file(".razoz/Vizavuv_rc").c_str());
      for (auto &setting : settings) rc.update(setting.first.c_str(), setting.second.c_str());
      if (rc.save()) return false;
    }
    for (int attempt = 0; attempt < 5; attempt++) {
      port = free_port();
      pid = fork();
      if (pid == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        setenv("HOME", home.path().c_str(), 1);
        std::string text = std::to_string(port);
        execl(VIZAVUV_PROGRAM, VIZAVUV_PROGRAM, "-f", text.c_str(), (char *)nullptr);
        _exit(127);
      }
      // Serving once it says so; gone when the port was taken meanwhile.
      for (int i = 0; i < 600; i++) {
        if (printed().find("client started") != std::string::npos) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        usleep(50000);
      }
      stop();
    }
    return false;
  }
  std::string printed() const {
    std::string text;
    vztest::read_file(log, text);
    return text;
  }
  // The connection processes it forked.
  std::vector<pid_t> children() const {
    std::string text;
    vztest::read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children",
                      text);
    std::vector<pid_t> list;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) list.push_back(atoi(text.substr(at, end - at).c_str()));
      at = end + 1;
    }
    return list;
  }
  void stop() {
    if (pid <= 0) return;
    for (pid_t child : children()) kill(child, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Node() { stop(); }
};

}  // namespace farmnode

#endif
