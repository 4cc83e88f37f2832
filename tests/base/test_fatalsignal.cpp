// The signal handlers in forked children: the crash report with its exact
// texts, deletion of registered temporary files, the program's last word,
// SIGPIPE survived, and fatal signals that arrive while a report is written.
#include <gtest/gtest.h>

#include <ctype.h>
#include <errno.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/gxsignals.h"
#include "base/mutex.h"
#include "child_process.h"
#include "tests/support/testsupport.h"

namespace {

// Addresses differ from run to run; the comparison sees them as <P>.
std::string mask_pointers(const std::string &text) {
  std::string masked;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "0x") == 0) {
      size_t end = i + 2;
      while (end < text.size() && isxdigit((unsigned char)text[end])) end++;
      masked += "<P>";
      i = end;
    } else if (text.compare(i, 5, "(nil)") == 0) {
      masked += "<P>";
      i += 5;
    } else {
      masked += text[i++];
    }
  }
  return masked;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The program's override: its last word after the dumps.
class ProgramSignals : public GX_Signals {
 public:
  void signal_handler(int signum) override {
    printf("closing files after %s\n", sig_to_str(signum));
  }
};

struct FatalCase {
  int signum;
  bool on_worker;    // delivered to another thread than the main one
  bool own_handler;  // the program's override, or the default last word
};

class FatalSignalTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalSignalTest, ReportDeletesTempFilesAndAborts) {
  const FatalCase c = GetParam();
  vztest::TempDir dir;
  std::string temp = dir.file("render.tmp"), missing = dir.file("never.tmp");
  ASSERT_TRUE(vztest::write_file(temp, "partial"));

  ChildResult child = run_child([&] {
    static ProgramSignals program;
    static GX_Signals plain;
    if (c.own_handler)
      program.initialize();
    else
      plain.initialize();
    GX_Signals::enable_memory();
    static char buffer[64];
    GX_Signals::set_buffer(64, buffer, "Child::buffer");
    GX_Signals::new_trace("Child::main 10");
    GX_Signals::new_trace("child.cpp", "main", 42);
    GX_Signals::set_temp(temp.c_str());
    GX_Signals::set_temp(missing.c_str());
    static Mutex held("Child::held", 0);
    held.lock("Child::main 1");
    // A waiter's entry, as another thread would leave it.
    GX_Signals::set_lock(&held, "Child::held", "Child::waiter");
    if (c.on_worker) {
      std::thread worker([&] {
        pthread_kill(pthread_self(), c.signum);
        for (;;) pause();
      });
      worker.join();
    } else {
      raise(c.signum);
    }
    return 0;  // not reached
  });

  ASSERT_TRUE(child.killed_by(SIGABRT)) << child.describe() << "\n" << child.out << child.err;
  std::string expected = std::string("signal_entry: got ") + GX_Signals::sig_to_str(c.signum) +
      " my pid=PID " +
      "execution table size=2:\n"
      "    Child::main 10\n"
      "    child.cpp: main: 42\n"
      "signal_entry: lock table size=2\n"
      "    <P> Child::held Child::main 1 *\n"
      "    <P> Child::held Child::waiter \n"
      "GX_Signals::dump_buffers: buffer table size=1\n"
      "    64 <P> Child::buffer\n"
      "GX_Signals::delete_temps: deleting 2 temp files\n"
      "    <DIR>/render.tmp\n"
      "    <DIR>/never.tmp\n" +
      (c.own_handler ? std::string("closing files after ") + GX_Signals::sig_to_str(c.signum) + "\n"
                     : std::string("GX_Signals::signal_handler\n"));
  // The folder goes first: its random name may hold "0x", which is no address.
  std::string actual = replace_all(mask_pointers(replace_all(child.out, dir.path(), "<DIR>")),
                                   "pid=" + std::to_string(child.pid) + " ", "pid=PID ");
  EXPECT_EQ(actual, expected);
  EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the temporary file outlived the process";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignalTest,
    ::testing::Values(FatalCase{SIGSEGV, false, true}, FatalCase{SIGTERM, false, true},
                      FatalCase{SIGTERM, true, false}, FatalCase{SIGSEGV, true, true},
                      FatalCase{SIGINT, false, true}, FatalCase{SIGHUP, false, false},
                      FatalCase{SIGQUIT, false, true}, FatalCase{SIGFPE, false, true}));

TEST(RecoverableSignalTest, SigpipeIsReportedAndSurvived) {
  ChildResult child = run_child([] {
    static GX_Signals signals;
    signals.initialize();
    raise(SIGPIPE);
    // A write to a pipe without a reader now fails instead of killing.
    int fds[2];
    if (pipe(fds)) return 2;
    close(fds[0]);
    ssize_t written = write(fds[1], "x", 1);
    int error = errno;
    printf("write=%d epipe=%d\n", (int)written, error == EPIPE);
    return 0;
  });
  ASSERT_TRUE(child.exited(0)) << child.describe() << child.out << child.err;
  std::string line =
      "signal_entry_recoverable: got SIGPIPE my pid=" + std::to_string(child.pid) + "\n";
  EXPECT_EQ(child.out, line + line + "write=-1 epipe=1\n");
}

// A process without the reporting thread (a render node, which forks) waits
// in a loop that polls the report descriptor. A signal from outside is only
// noted by its handler and reported by that loop, outside the handler; a
// fault is still reported where it happens.
class OutsideOfTheHandler : public GX_Signals {
 public:
  void signal_handler(int signum) override {
    // The handler runs with its own signal blocked: the last word shows
    // where it is given.
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    printf("last word after %s, in the handler=%d\n", sig_to_str(signum),
           sigismember(&mask, signum));
  }
};

struct DeferredCase {
  int signum;
  bool in_loop;  // sent while the loop waits, or raised before it starts
  bool twice;    // sent again before the report
};

class DeferredSignalTest : public ::testing::TestWithParam<DeferredCase> {};

// Whether thread TID of this process sleeps (in the loop's poll).
bool sleeping(pid_t tid) {
  return vztest::proc_state("/proc/self/task/" + std::to_string(tid) + "/stat") == 'S';
}

TEST_P(DeferredSignalTest, IsReportedByTheLoopThatPollsForIt) {
  const DeferredCase c = GetParam();
  const bool fault = c.signum == SIGSEGV;
  vztest::TempDir dir;
  std::string temp = dir.file("node.socket");
  ASSERT_TRUE(vztest::write_file(temp, ""));

  ChildResult child = run_child([&] {
    static OutsideOfTheHandler signals;
    signals.initialize(0);
    GX_Signals::set_temp(temp.c_str());
    int report = GX_Signals::report_fd();
    if (report < 0) return 2;
    std::thread sender;
    if (c.in_loop) {
      // Another process would send it: the sender keeps it off its own
      // thread and sends once the main thread sleeps in its poll.
      pid_t main_thread = (pid_t)syscall(SYS_gettid);
      sender = std::thread([main_thread, &c] {
        sigset_t outside;
        sigemptyset(&outside);
        sigaddset(&outside, c.signum);
        pthread_sigmask(SIG_BLOCK, &outside, nullptr);
        while (!sleeping(main_thread)) sched_yield();
        kill(getpid(), c.signum);
        if (c.twice) kill(getpid(), c.signum);
      });
    } else {
      raise(c.signum);
      if (c.twice) raise(c.signum);
      printf("went on after the signal\n");
    }
    printf("waiting\n");
    fflush(stdout);
    for (;;) {
      struct pollfd fds = {report, POLLIN, 0};
      if (poll(&fds, 1, -1) > 0) GX_Signals::report_pending();
      if (fds.revents) break;
    }
    printf("the loop went on\n");
    return 0;
  });

  ASSERT_TRUE(child.killed_by(SIGABRT)) << child.describe() << "\n" << child.out << child.err;
  const std::string name = GX_Signals::sig_to_str(c.signum);
  size_t header = child.out.find("signal_entry: got " + name);
  ASSERT_NE(header, std::string::npos) << child.out;
  EXPECT_EQ(child.out.find("signal_entry: got", header + 1), std::string::npos)
      << "a second report:\n"
      << child.out;
  EXPECT_NE(child.out.find("GX_Signals::delete_temps: deleting 1 temp files\n", header),
            std::string::npos)
      << child.out;
  EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the temporary file outlived the process";
  EXPECT_EQ(child.out.find("the loop went on"), std::string::npos) << child.out;
  if (fault) {
    EXPECT_EQ(child.out.find("went on after the signal"), std::string::npos) << child.out;
  } else {
    // The report comes after the code the signal interrupted went on, and
    // the last word is given outside the handler.
    EXPECT_LT(child.out.find("waiting\n"), header) << child.out;
    EXPECT_NE(child.out.find("last word after " + name + ", in the handler=0\n"), std::string::npos)
        << child.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WithoutReporter, DeferredSignalTest,
    ::testing::Values(DeferredCase{SIGTERM, true, false}, DeferredCase{SIGTERM, false, false},
                      DeferredCase{SIGINT, true, false}, DeferredCase{SIGHUP, false, false},
                      DeferredCase{SIGTERM, false, true}, DeferredCase{SIGQUIT, true, true},
                      DeferredCase{SIGSEGV, false, false}));

// What the program's last word does while the report is being written.
enum HandlerAction {
  SIGNAL_OTHER_THREAD,  // another thread faults meanwhile
  SIGNAL_OWN_THREAD,    // an interrupt arrives on the reporting thread
  FAULT_OWN_THREAD,     // the last word itself faults
};

class SecondSignalTest : public ::testing::TestWithParam<HandlerAction> {};

std::atomic<int> handler_action;
pthread_t worker_thread;
void *guard_page;

class NestingSignals : public GX_Signals {
 public:
  void signal_handler(int signum) override {
    printf("last word\n");
    fflush(stdout);
    switch (handler_action.load()) {
      case SIGNAL_OTHER_THREAD: {
        pthread_kill(worker_thread, SIGSEGV);
        struct timespec pause = {0, 300 * 1000 * 1000};
        nanosleep(&pause, 0);
        break;
      }
      case SIGNAL_OWN_THREAD: raise(SIGINT); break;
      case FAULT_OWN_THREAD:
        // A real fault, delivered at once: a write to a page without access.
        *(volatile char *)guard_page = 1;
        break;
    }
    printf("after the last word\n");
  }
};

TEST_P(SecondSignalTest, ProcessStillEndsByAbort) {
  HandlerAction action = GetParam();
  ChildResult child = run_child([action] {
    handler_action = action;
    guard_page = mmap(0, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (guard_page == MAP_FAILED) return 2;
    static NestingSignals signals;
    signals.initialize();
    std::thread worker([] {
      for (;;) pause();
    });
    worker_thread = worker.native_handle();
    raise(SIGTERM);
    worker.join();
    return 0;
  });
  // A fault in the last word ends the process by the abort, or (where a
  // sanitizer runs nested handlers its own way) by the fault itself; never
  // by a clean exit.
  bool died = child.killed_by(SIGABRT) || (action == FAULT_OWN_THREAD && child.killed_by(SIGSEGV));
  ASSERT_TRUE(died) << child.describe() << "\n" << child.out;
  size_t first = child.out.find("signal_entry: got SIGTERM");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(child.out.find("signal_entry: got", first + 1), std::string::npos)
      << "a second report:\n"
      << child.out;
  EXPECT_NE(child.out.find("last word\n"), std::string::npos);
  bool finished = child.out.find("after the last word\n") != std::string::npos;
  EXPECT_EQ(finished, action != FAULT_OWN_THREAD) << child.out;
}

INSTANTIATE_TEST_SUITE_P(Nesting, SecondSignalTest,
                         ::testing::Values(SIGNAL_OTHER_THREAD, SIGNAL_OWN_THREAD,
                                           FAULT_OWN_THREAD));

// A signal that lands on a thread inside a recording call, which holds the
// table lock: the report must still come out and the process end.
TEST(FatalSignalLockTest, SignalInsideARecordingCallDoesNotHang) {
  for (int round = 0; round < 12; round++) {
    ChildResult child = run_child(
        [round] {
          static GX_Signals signals;
          signals.initialize();
          GX_Signals::enable_memory();
          printf("ready\n");
          fflush(stdout);
          std::atomic<int> spinning{0};
          std::thread recorder([&] {
            int lock_object;
            for (long i = 0;; i++) {
              int id = GX_Signals::set_lock(&lock_object, "Child::lock", "Child::recorder");
              GX_Signals::set_lock2(id);
              GX_Signals::new_trace("Child::recorder 1");
              GX_Signals::set_buffer(1, &lock_object, "Child::recorder");
              GX_Signals::unset_buffer(&lock_object);
              GX_Signals::unset_lock(&lock_object);
              spinning = 1;
            }
          });
          while (!spinning) {
          }
          struct timespec pause = {0, (long)(1 + round) * 3 * 1000 * 1000};
          nanosleep(&pause, 0);
          pthread_kill(recorder.native_handle(), SIGTERM);
          recorder.join();
          return 0;
        },
        8000);
    ASSERT_TRUE(child.killed_by(SIGABRT)) << "round " << round << ": " << child.describe() << "\n"
                                          << child.out << child.err;
    EXPECT_NE(child.out.find("GX_Signals::delete_temps: deleting 0 temp files\n"),
              std::string::npos)
        << child.out;
  }
}

// The program's last word needs a lock that the thread the signal landed on
// holds (the writer of a file it closes, say). For every signal sent from
// outside, the report and the last word still come out whole and the
// process ends by the abort.
class LockingSignals : public GX_Signals {
 public:
  void signal_handler(int signum) override {
    shared.lock("LockingSignals::signal_handler");
    printf("last word after %s\n", sig_to_str(signum));
    shared.unlock();
  }
  Mutex shared{"Child::shared", 0};
};

TEST(FatalSignalLockTest, LastWordNeedingTheInterruptedThreadsLockStillComes) {
#ifdef __SANITIZE_THREAD__
  // Under ThreadSanitizer the signal sent to the sleeping lock holder here
  // does not always reach the handler at all.
  GTEST_SKIP() << "signals to the lock holder are not always delivered under ThreadSanitizer";
#endif
  for (int signum : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(GX_Signals::sig_to_str(signum));
    ChildResult child = run_child(
        [signum] {
          static LockingSignals signals;
          signals.initialize();
          std::atomic<int> holding{0};
          std::thread writer([&] {
            for (;;) {
              signals.shared.lock("Child::writer");
              holding = 1;
              struct timespec hold = {0, 50 * 1000 * 1000};
              nanosleep(&hold, 0);
              signals.shared.unlock();
              struct timespec gap = {0, 1000 * 1000};
              nanosleep(&gap, 0);
            }
          });
          while (!holding) {
          }
          pthread_kill(writer.native_handle(), signum);
          writer.join();
          return 0;
        },
        8000);
    ASSERT_TRUE(child.killed_by(SIGABRT)) << child.describe() << "\n" << child.out << child.err;
    EXPECT_NE(child.out.find("GX_Signals::delete_temps: deleting 0 temp files\n"),
              std::string::npos)
        << child.out;
    EXPECT_NE(child.out.find(std::string("last word after ") + GX_Signals::sig_to_str(signum)),
              std::string::npos)
        << child.out;
  }
}

}  // namespace
