// Thread: the states of synchronous and asynchronous threads, self-deletion,
// cancellation bracketed by enable_cancel, realtime scheduling, a start
// that the system refuses and the collection of finished threads that
// their owners never joined.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/condition.h"
#include "base/thread.h"
#include "base/timer.h"
#include "child_process.h"
#include "signals_fixture.h"

namespace {

// A thread whose run waits until the test lets it go.
class GatedThread : public Thread {
 public:
  GatedThread(int synchronous, int autodelete, std::atomic<int> *destroyed = nullptr)
      : Thread(synchronous, 0, autodelete), gate(0, "GatedThread::gate", 0), destroyed(destroyed) {}
  ~GatedThread() override {
    if (destroyed) *destroyed = 1;
  }
  void run() override {
    started = 1;
    gate.lock("GatedThread::run");
    finished = 1;
  }
  Condition gate;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  std::atomic<int> *destroyed;
};

struct State {
  int running;
  int tid_valid;
};

State state_of(Thread &thread) { return {thread.running(), thread.tid_valid}; }

#define EXPECT_STATE(thread, r, v, when)                \
  do {                                                  \
    State s_ = state_of(thread);                        \
    EXPECT_EQ(s_.running, r) << "running() " << when;   \
    EXPECT_EQ(s_.tid_valid, v) << "tid_valid " << when; \
  } while (0)

TEST(ThreadTest, SynchronousLifecycle) {
  GatedThread thread(1, 0);
  EXPECT_STATE(thread, 0, 0, "constructed");
  EXPECT_EQ(thread.get_tid(), (pthread_t)-1);
  thread.start();
  EXPECT_STATE(thread, 1, 1, "started");
  ASSERT_TRUE(eventually([&] { return thread.started == 1; }));
  EXPECT_EQ(thread.get_cancel_enabled(), 0);
  thread.gate.unlock();
  ASSERT_TRUE(eventually([&] { return thread.running() == 0; }));
  EXPECT_STATE(thread, 0, 1, "run returned");
  EXPECT_EQ(thread.join(), 0);
  EXPECT_STATE(thread, 0, 0, "joined");
  EXPECT_EQ(thread.get_tid(), (pthread_t)-1);
  EXPECT_EQ(thread.finished, 1);

  // The object can run again.
  thread.finished = 0;
  thread.start();
  thread.gate.unlock();
  thread.join();
  EXPECT_EQ(thread.finished, 1);
}

TEST(ThreadTest, JoinWaitsForRun) {
  GatedThread thread(1, 0);
  thread.start();
  std::atomic<int> joined{0};
  std::thread joiner([&] {
    thread.join();
    joined = 1;
  });
  settle();
  EXPECT_EQ(joined, 0);
  thread.gate.unlock();
  joiner.join();
  EXPECT_EQ(thread.finished, 1);
}

TEST(ThreadTest, AsynchronousThreadIsNotJoined) {
  GatedThread thread(0, 0);
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.started == 1; }));
  // join does not wait for a detached thread.
  EXPECT_EQ(thread.join(), 0);
  EXPECT_STATE(thread, 1, 0, "after join of a detached thread");
  thread.gate.unlock();
  ASSERT_TRUE(eventually([&] { return thread.running() == 0; }));
}

TEST(ThreadTest, AutodeleteDeletesAtTheRightPlace) {
  std::atomic<int> destroyed{0};
  // Asynchronous: the thread deletes the object once run returns.
  GatedThread *detached = new GatedThread(0, 1, &destroyed);
  detached->start();
  ASSERT_TRUE(eventually([&] { return detached->started == 1; }));
  EXPECT_EQ(destroyed, 0);
  detached->gate.unlock();
  EXPECT_TRUE(eventually([&] { return destroyed == 1; }));

  // Synchronous: join deletes it.
  destroyed = 0;
  GatedThread *joined = new GatedThread(1, 1, &destroyed);
  joined->start();
  joined->gate.unlock();
  ASSERT_TRUE(eventually([&] { return joined->running() == 0; }));
  EXPECT_EQ(destroyed, 0);
  joined->join();
  EXPECT_EQ(destroyed, 1);
}

TEST(ThreadTest, AutodeleteThreadThatEndsAtOnce) {
  // The thread may delete itself before start returns; start must not touch
  // the object afterwards (ASan reports a use after free).
  static std::atomic<int> count;
  struct Quick : Thread {
    Quick() : Thread(0, 0, 1) {}
    ~Quick() override { count++; }
    void run() override {}
  };
  count = 0;
  for (int i = 0; i < 50; i++) (new Quick)->start();
  EXPECT_TRUE(eventually([&] { return count == 50; }));
}

// Cancellation has no effect until run enables it, and then ends the thread
// at once.
class CancelThread : public Thread {
 public:
  CancelThread() : Thread(1, 0, 0) {}
  void run() override {
    started = 1;
    while (!go) spins++;
    enable_cancel();
    passed_enable = 1;
    while (true) spins++;
  }
  std::atomic<int> started{0};
  std::atomic<int> go{0};
  std::atomic<int> passed_enable{0};
  std::atomic<long> spins{0};
};

TEST(ThreadTest, CancelWaitsForEnableCancel) {
  CancelThread thread;
  thread.start();
  ASSERT_TRUE(eventually([&] { return thread.started == 1; }));
  thread.cancel();
  EXPECT_EQ(thread.tid_valid, 1) << "a synchronous thread keeps its id for join";
  // Still spinning after the cancel: waited for, as a loaded machine may
  // not run the thread for a while.
  long before = thread.spins;
  EXPECT_TRUE(eventually([&] { return thread.spins > before; }))
      << "cancel took effect while cancellation was disabled";
  thread.go = 1;
  thread.join();
  EXPECT_EQ(thread.passed_enable, 0) << "enable_cancel did not end the thread at once";
  EXPECT_EQ(thread.get_cancel_enabled(), 1);
  // A thread cancelled inside run stays marked as running.
  EXPECT_EQ(thread.running(), 1);
  EXPECT_EQ(thread.tid_valid, 0);
}

TEST(ThreadTest, CancelOfFinishedAsynchronousThreadIsHarmless) {
  GatedThread thread(0, 0);
  thread.start();
  thread.gate.unlock();
  ASSERT_TRUE(eventually([&] { return thread.running() == 0; }));
  settle();
  EXPECT_EQ(thread.tid_valid, 1);
  thread.cancel();
  EXPECT_STATE(thread, 0, 0, "forgotten");
  thread.cancel();
  thread.join();
}

// The collection at the end of a process joins each finished, unjoined
// thread once, whoever comes first: the collector or the owner.
TEST(ThreadTest, FinishedThreadsAreCollectedOnceAndRunningOnesLeftAlone) {
  // Threads other tests left finished are collected first.
  Thread::join_finished();
  GatedThread finished(1, 0), waiting(1, 0), joined(1, 0), detached(0, 0);
  for (GatedThread *thread : {&finished, &waiting, &joined, &detached}) thread->start();
  finished.gate.unlock();
  joined.gate.unlock();
  joined.join();
  detached.gate.unlock();
  ASSERT_TRUE(eventually([&] { return !finished.running() && !detached.running(); }));
  ASSERT_TRUE(eventually([&] { return waiting.started == 1; }));

  // Only the finished synchronous thread nobody joined.
  EXPECT_EQ(Thread::join_finished(), 1);
  EXPECT_EQ(Thread::join_finished(), 0);
  EXPECT_EQ(waiting.running(), 1);
  // Its owner's join and cancel come after the collection: neither waits
  // for nor signals the thread again.
  finished.cancel();
  EXPECT_EQ(finished.join(), 0);
  EXPECT_STATE(finished, 0, 0, "joined after the collection");

  // The waiting thread is collected once it has finished, and a thread
  // started again is listed again.
  waiting.gate.unlock();
  ASSERT_TRUE(eventually([&] { return !waiting.running(); }));
  finished.start();
  finished.gate.unlock();
  ASSERT_TRUE(eventually([&] { return !finished.running(); }));
  EXPECT_EQ(Thread::join_finished(), 2);
  waiting.join();
  finished.join();

  // Started again without a join, as some owners do once the run is over:
  // the earlier thread is joined by the start, the new one is listed.
  finished.start();
  finished.gate.unlock();
  ASSERT_TRUE(eventually([&] { return !finished.running(); }));
  finished.start();
  finished.gate.unlock();
  ASSERT_TRUE(eventually([&] { return !finished.running(); }));
  EXPECT_EQ(Thread::join_finished(), 1);
  finished.join();

  // An object destroyed after its owner joined it is not listed.
  {
    GatedThread gone(1, 0);
    gone.start();
    gone.gate.unlock();
    gone.join();
  }
  EXPECT_EQ(Thread::join_finished(), 0);
}

TEST(ThreadTest, JoinListedWaitsForTheThreadWithThatId) {
  GatedThread ending(1, 0);
  ending.start();
  ASSERT_TRUE(eventually([&] { return ending.started == 1; }));
  std::atomic<int> joined{0};
  std::thread joiner([&] { joined = Thread::join_listed(ending.get_tid()); });
  settle();
  EXPECT_EQ(joined, 0) << "returned before the thread ended";
  ending.gate.unlock();
  joiner.join();
  EXPECT_EQ(joined, 1);
  EXPECT_EQ(ending.finished, 1);
  // Joined already: the owner's join returns, a second request finds
  // nothing, nor does a thread asking for itself.
  pthread_t id = ending.get_tid();
  EXPECT_EQ(ending.join(), 0);
  EXPECT_EQ(Thread::join_listed(id), 0);
  EXPECT_EQ(Thread::join_listed(pthread_self()), 0);
}

class PolicyThread : public Thread {
 public:
  explicit PolicyThread(int realtime) : Thread(1, realtime, 0) {}
  void run() override {
    struct sched_param param;
    pthread_getschedparam(pthread_self(), &policy, &param);
    ran = 1;
  }
  int policy = -1;
  int ran = 0;
};

TEST(ThreadTest, RealtimeThreadRunsRoundRobin) {
  PolicyThread thread(1);
  testing::internal::CaptureStderr();
  thread.start();
  thread.join();
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(thread.ran, 1);
  EXPECT_EQ(thread.get_realtime(), 1);
  if (getuid() != 0) {
    // Only root asks for realtime scheduling.
    EXPECT_EQ(errors, "");
    return;
  }
  if (!errors.empty()) {
    EXPECT_EQ(errors.find("Thread::entrypoint pthread_attr_setschedpolicy: "), 0u) << errors;
    GTEST_SKIP() << "the system refuses realtime scheduling: " << errors;
  }
  EXPECT_EQ(thread.policy, SCHED_RR);
}

TEST(ThreadTest, ThreadStartedByRealtimeThreadIsRealtime) {
  PolicyThread plain(0);
  plain.start();
  plain.join();
  EXPECT_EQ(plain.get_realtime(), 0);
  EXPECT_EQ(Thread::calculate_realtime(), 0);

  int refused = 0, inherited = 0, child_policy = -1;
  std::thread parent([&] {
    struct sched_param param;
    param.sched_priority = 1;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param)) {
      refused = 1;
      return;
    }
    EXPECT_EQ(Thread::calculate_realtime(), 1);
    PolicyThread child(0);
    testing::internal::CaptureStderr();
    child.start();
    child.join();
    testing::internal::GetCapturedStderr();
    inherited = child.get_realtime();
    child_policy = child.policy;
  });
  parent.join();
  if (refused) GTEST_SKIP() << "no permission for SCHED_RR";
  EXPECT_EQ(inherited, 1);
  EXPECT_EQ(child_policy, SCHED_RR);
}

// In a child without the privilege of realtime scheduling: the thread prints
// why it stays at normal priority and still runs.
TEST(ThreadTest, RealtimeRefusedPrintsAndRuns) {
  if (getuid() != 0) GTEST_SKIP() << "only root asks for realtime scheduling";
  ChildResult child = run_child([] {
    // Drop CAP_SYS_NICE from the effective set.
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[2];
    if (syscall(SYS_capget, &header, data)) return 3;
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    if (syscall(SYS_capset, &header, data)) return 3;
    PolicyThread thread(1);
    thread.start();
    thread.join();
    printf("ran=%d policy=%d\n", thread.ran, thread.policy);
    return 0;
  });
  if (child.exited(3)) GTEST_SKIP() << "cannot drop the capability";
  ASSERT_TRUE(child.exited(0)) << child.describe() << child.err;
  EXPECT_EQ(child.out, "ran=1 policy=" + std::to_string(SCHED_OTHER) + "\n");
  EXPECT_EQ(child.err, "Thread::entrypoint pthread_attr_setschedpolicy: Operation not permitted\n");
}

// A child that cannot create threads (a process limit of one for an
// unprivileged user) starts a thread.
TEST(ThreadTest, FailedStartLeavesTheObjectNotRunning) {
  ChildResult child = run_child([] {
    if (getuid() == 0 && (setgid(65534) || setuid(65534))) return 3;
    struct rlimit limit = {1, 1};
    if (setrlimit(RLIMIT_NPROC, &limit)) return 3;
    GatedThread thread(1, 0);
    thread.start();
    if (thread.running()) {
      thread.gate.unlock();
      thread.join();
      return 3;  // the system let it start after all
    }
    // Neither join nor cancel may act on a thread that does not exist.
    thread.cancel();
    thread.join();
    printf("%d %d %d\n", thread.running(), thread.tid_valid, thread.get_tid() == (pthread_t)-1);
    return 0;
  });
  if (child.exited(3)) GTEST_SKIP() << "cannot make thread creation fail here";
  ASSERT_TRUE(child.exited(0)) << child.describe() << child.err;
  EXPECT_EQ(child.out, "0 0 1\n");
  EXPECT_EQ(child.err.find("Thread::start pthread_create: "), 0u) << child.err;
}

}  // namespace

// Pools are sized by the processors the process may use, not by how many
// the machine has.
TEST(ThreadTest, AvailableProcessorsFollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(Thread::available_processors(), CPU_COUNT(&all));

  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &all)) first++;
  int counted = 0;
  std::thread held([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) counted = Thread::available_processors();
  });
  held.join();
  EXPECT_EQ(counted, 1);
}
