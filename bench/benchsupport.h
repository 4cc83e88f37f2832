// What the benchmark programs share: one private X server a process, and
// scratch folders that go when the program ends, so that a run leaves no
// server or file behind however it ends.
#ifndef VZ_BENCH_BENCHSUPPORT_H
#define VZ_BENCH_BENCHSUPPORT_H

#include <fcntl.h>
#include <sched.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchsupport {

// Points DISPLAY at an X server: VZ_BENCH_DISPLAY or DISPLAY when set,
// else a private Xvfb of SCREEN ("1920x1080x24") started on the first call
// and shared by every later one. The server is asked by the kernel to end
// when this process does, so windows still connected at the exit never
// see it go away first.
inline bool use_display(const char *screen) {
  static int started = -1;
  if (started >= 0) return started;
  const char *given = getenv("VZ_BENCH_DISPLAY");
  if (given && *given) {
    setenv("DISPLAY", given, 1);
    return (started = 1) != 0;
  }
  if (getenv("DISPLAY") && *getenv("DISPLAY")) return (started = 1) != 0;
  int fds[2];
  if (pipe(fds)) return (started = 0) != 0;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen,
           (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return (started = 0) != 0;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return (started = 1) != 0;
}

// The processors of the affinity mask this program started with, in
// order, read before any benchmark pins itself: `taskset -c 8-11` gives
// 8, 9, 10, 11.
inline const std::vector<int> &start_cpus() {
  static const std::vector<int> cpus = [] {
    std::vector<int> list;
    cpu_set_t mask;
    if (!sched_getaffinity(0, sizeof(mask), &mask))
      for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &mask)) list.push_back(cpu);
    if (list.empty()) list.push_back(0);
    return list;
  }();
  return cpus;
}
// Read at load, before main: a benchmark that pins itself later still
// finds the mask it was given.
inline const std::vector<int> &start_cpus_at_load = start_cpus();

// The I-th processor of that mask, and how many it has: what a benchmark
// pins its I-th renderer to and sizes its threads by, as the program's
// worker pools do.
inline int start_cpu(int i) { return start_cpus()[(size_t)i % start_cpus().size()]; }
inline int start_cpu_count() { return (int)start_cpus().size(); }

namespace detail {
inline std::vector<std::string> &scratch_dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}
inline int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}
inline void remove_scratch_dirs() {
  for (const std::string &dir : scratch_dirs())
    nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  scratch_dirs().clear();
}
}  // namespace detail

// A new folder under /tmp named after NAME, removed with all it holds at
// the program's exit, or by remove_scratch() for a program that ends with
// _exit.
inline std::string scratch_dir(const char *name) {
  std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back(0);
  if (!mkdtemp(path.data())) return std::string();
  if (detail::scratch_dirs().empty()) atexit(detail::remove_scratch_dirs);
  detail::scratch_dirs().push_back(path.data());
  return path.data();
}

inline void remove_scratch() { detail::remove_scratch_dirs(); }

// Runs the benchmarks as short repetitions (REPETITIONS of each, 0.1 s at
// least) in random order among all of them, showing only their statistics,
// unless the command line says otherwise: on a shared machine ours and its
// anchor then meet the same load, and scripts/bench takes the medians.
inline int run_interleaved(int argc, char **argv, int repetitions) {
  auto given = [&](const char *flag) {
    for (int i = 1; i < argc; i++)
      if (strncmp(argv[i], flag, strlen(flag)) == 0) return true;
    return false;
  };
  std::vector<std::string> added;
  if (!given("--benchmark_repetitions"))
    added.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
  if (!given("--benchmark_enable_random_interleaving"))
    added.push_back("--benchmark_enable_random_interleaving=true");
  if (!given("--benchmark_min_time")) added.push_back("--benchmark_min_time=0.1");
  if (!given("--benchmark_display_aggregates_only") && !given("--benchmark_report_aggregates_only"))
    added.push_back("--benchmark_display_aggregates_only=true");
  std::vector<char *> args(argv, argv + argc);
  for (std::string &arg : added) args.push_back(&arg[0]);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport

#endif
