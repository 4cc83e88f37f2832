// Runs a piece of a test in a forked child with its standard output and
// error captured: for code that must die, change process-wide state or lose
// privileges. The child never returns into the test framework.
#ifndef TESTS_BASE_CHILD_PROCESS_H
#define TESTS_BASE_CHILD_PROCESS_H

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/testsupport.h"

struct ChildResult {
  pid_t pid = -1;
  int status = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
  bool exited(int code) const {
    return !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == code;
  }
  bool killed_by(int signum) const {
    return !timed_out && WIFSIGNALED(status) && WTERMSIG(status) == signum;
  }
  std::string describe() const {
    if (timed_out) return "hung";
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "stopped";
  }
};

// BODY's result is the child's exit status. A child still running after
// TIMEOUT_MS is killed and reported as hung.
inline ChildResult run_child(const std::function<int()> &body, int timeout_ms = 10000) {
  ChildResult result;
  int out[2], err[2];
  if (pipe(out) || pipe(err)) return result;
  fflush(stdout);
  fflush(stderr);
  pid_t parent = getpid();
  result.pid = fork();
  if (result.pid == 0) {
    vztest::end_with_parent(parent, SIGKILL);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    int code = body();
    fflush(stdout);
    fflush(stderr);
    _exit(code);
  }
  close(out[1]);
  close(err[1]);
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *texts[2] = {&result.out, &result.err};
  int open_pipes = 2;
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (open_pipes > 0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeout_ms) {
      result.timed_out = true;
      kill(result.pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, (int)(timeout_ms - elapsed)) <= 0) continue;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        texts[i]->append(buffer, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        open_pipes--;
      }
    }
  }
  for (int i = 0; i < 2; i++)
    if (fds[i].fd >= 0) close(fds[i].fd);
  waitpid(result.pid, &result.status, 0);
  return result;
}

#endif
