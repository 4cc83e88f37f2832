// Mutex, Condition and Sema behaviour between threads, timed waits, Timer
// arithmetic, and a stress of eight threads on traced locks.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/condition.h"
#include "base/gxsignals.h"
#include "base/mutex.h"
#include "base/sema.h"
#include "base/thread.h"
#include "base/timer.h"
#include "signals_fixture.h"

// The wall clock the program sees, moved ahead by wall_clock_ahead seconds:
// a clock set back while a wait runs leaves the wait's deadline that far in
// the future.
static std::atomic<long> wall_clock_ahead{0};

extern "C" int gettimeofday(struct timeval *__restrict tv, void *__restrict) noexcept {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tv->tv_sec = now.tv_sec + wall_clock_ahead.load();
  tv->tv_usec = now.tv_nsec / 1000;
  return 0;
}

namespace {

double now_seconds() {
  struct timeval now;
  gettimeofday(&now, 0);
  return now.tv_sec + now.tv_usec / 1e6;
}

double thread_cpu_seconds() {
  struct timespec cpu;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  return cpu.tv_sec + cpu.tv_nsec / 1e9;
}

TEST(MutexTest, RecursiveOwnerReentersOthersBlock) {
  Mutex lock("Test::recursive", 1);
  std::atomic<int> got{0};
  lock.lock("main");
  lock.lock("main again");
  std::thread other([&] {
    lock.lock("other");
    got = 1;
    // The new owner re-enters without blocking.
    lock.lock("other again");
    EXPECT_EQ(lock.is_locked(), 2);
    lock.unlock();
    lock.unlock();
  });
  settle();
  EXPECT_EQ(got, 0);
  lock.unlock();
  settle();
  EXPECT_EQ(got, 0);
  lock.unlock();
  other.join();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(lock.is_locked(), 0);
}

TEST(MutexTest, PlainMutexExcludes) {
  Mutex lock("Test::plain", 0);
  lock.lock("main");
  EXPECT_EQ(lock.is_locked(), 1);
  std::atomic<int> got{0};
  std::thread other([&] {
    lock.lock("other");
    got = 1;
    lock.unlock();
  });
  settle();
  EXPECT_EQ(got, 0);
  lock.unlock();
  other.join();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(lock.is_locked(), 0);
}

TEST(ConditionTest, CountingAndTwoStateUnlocksWithoutWaiters) {
  struct Case {
    int is_binary;
    int passes;
  } cases[] = {{0, 3}, {1, 1}};
  for (const Case &c : cases) {
    Condition condition(0, "Test::condition", c.is_binary);
    for (int i = 0; i < 3; i++) condition.unlock();
    int passed = 0;
    while (passed < 5 && condition.timed_lock(10000, "count") == 0) passed++;
    EXPECT_EQ(passed, c.passes) << "is_binary " << c.is_binary;
    EXPECT_EQ(condition.get_value(), 0);
  }
}

TEST(ConditionTest, UnlockWakesOneWaiter) {
  Condition condition(0, "Test::condition", 0);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; i++)
    waiters.emplace_back([&] {
      condition.lock("waiter");
      woken++;
    });
  settle();
  EXPECT_EQ(woken, 0);
  condition.unlock();
  ASSERT_TRUE(eventually([&] { return woken == 1; }));
  settle();
  EXPECT_EQ(woken, 1);
  condition.unlock();
  condition.unlock();
  for (std::thread &waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 3);
}

// A timed wait ends after its time however the wall clock moves: with the
// clock an hour ahead of where the wait began, it still times out, and a
// signal still ends it at once.
TEST(ConditionTest, TimedWaitIgnoresTheWallClock) {
  Condition condition(0, "wall clock", 0);
  wall_clock_ahead = 3600;
  EXPECT_EQ(condition.timed_lock(100000, "ahead"), 1);
  condition.unlock();
  EXPECT_EQ(condition.timed_lock(100000, "ahead"), 0);
  wall_clock_ahead = 0;
}

// A reset while another thread signals puts the count back without
// remaking what the signalling thread uses (a window that ended still gets
// events while its loop resets its event condition).
TEST(ConditionTest, ResetWhileAnotherThreadSignals) {
  Condition condition(0, "reset");
  std::atomic<bool> stop(false);
  std::thread signaller([&] {
    while (!stop.load()) condition.unlock();
  });
  for (int i = 0; i < 2000; i++) condition.reset();
  stop.store(true);
  signaller.join();
  condition.reset();
  EXPECT_EQ(condition.timed_lock(1000, "reset"), 1);
  condition.unlock();
  EXPECT_EQ(condition.timed_lock(1000000, "reset"), 0);
}

TEST(ConditionTest, TimedLockReturnsOnTime) {
  Condition condition(0, "Test::timed", 0);
  double start = now_seconds();
  EXPECT_EQ(condition.timed_lock(300000, "timed"), 1);
  double waited = now_seconds() - start;
  EXPECT_GE(waited, 0.29);
  EXPECT_LT(waited, 1.0);
  EXPECT_EQ(condition.get_value(), 0);

  // A positive value is taken at once.
  condition.unlock();
  start = now_seconds();
  EXPECT_EQ(condition.timed_lock(5000000, "timed"), 0);
  EXPECT_LT(now_seconds() - start, 0.2);

  // An unlock from another thread ends the wait early.
  std::thread giver([&] {
    Timer::delay(50);
    condition.unlock();
  });
  start = now_seconds();
  EXPECT_EQ(condition.timed_lock(5000000, "timed"), 0);
  EXPECT_LT(now_seconds() - start, 2.0);
  giver.join();
}

TEST(ConditionTest, TimedLockDeadlineCarriesIntoTheNextSecond) {
  // Start late in a second so that the current microseconds plus the
  // requested remainder pass one second.
  Condition condition(0, "Test::timed", 0);
  struct timeval now;
  do {
    Timer::delay(5);
    gettimeofday(&now, 0);
  } while (now.tv_usec < 700000 || now.tv_usec > 850000);
  double start = now_seconds();
  double cpu = thread_cpu_seconds();
  EXPECT_EQ(condition.timed_lock(1400000, "timed"), 1);
  double waited = now_seconds() - start;
  EXPECT_GE(waited, 1.39);
  EXPECT_LT(waited, 2.5);
  EXPECT_LT(thread_cpu_seconds() - cpu, 0.2) << "the wait was busy";
}

TEST(ConditionTest, NegativeTimeoutDoesNotSpin) {
  Condition condition(0, "Test::timed", 0);
  double start = now_seconds();
  EXPECT_EQ(condition.timed_lock(-1500000, "timed"), 1);
  EXPECT_LT(now_seconds() - start, 0.5);
}

TEST(SemaTest, CountsAndBlocks) {
  Sema sema(2, "Test::sema");
  sema.lock("a");
  sema.lock("b");
  EXPECT_EQ(sema.get_value(), 0);
  std::atomic<int> got{0};
  std::thread other([&] {
    sema.lock("other");
    got = 1;
  });
  settle();
  EXPECT_EQ(got, 0);
  sema.unlock();
  other.join();
  EXPECT_EQ(got, 1);
  sema.reset();
  EXPECT_EQ(sema.get_value(), 2);
}

void ignore_signal(int) {}

TEST(SemaTest, SignalDoesNotBreakTheWait) {
  // Handlers installed to restart calls still interrupt sem_wait.
  struct sigaction action = {}, old_action;
  action.sa_handler = ignore_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &action, &old_action), 0);
  Sema sema(0, "Test::sema");
  std::atomic<int> got{0};
  std::atomic<int> waiting{0};
  std::thread other([&] {
    waiting = 1;
    sema.lock("other");
    got = 1;
  });
  ASSERT_TRUE(eventually([&] { return waiting == 1; }));
  settle();
  for (int i = 0; i < 3; i++) {
    pthread_kill(other.native_handle(), SIGUSR2);
    settle();
  }
  EXPECT_EQ(got, 0) << "a signal let the lock pass without the semaphore";
  sema.unlock();
  other.join();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(sema.get_value(), 0);
  sigaction(SIGUSR2, &old_action, 0);
}

TEST(TimerTest, DifferenceBorrowsFromTheSeconds) {
  Timer timer;
  struct timeval now;
  gettimeofday(&now, 0);
  // A start 1.2 s back whose microseconds lie above the current ones, like a
  // start at 10 s 900000 us read at 12 s 100000 us.
  timer.start_time.tv_sec = now.tv_sec - 2;
  timer.start_time.tv_usec = 999999;
  struct timeval difference;
  int64_t ms = timer.get_difference(&difference);
  EXPECT_GE(difference.tv_usec, 0);
  EXPECT_LT(difference.tv_usec, 1000000);
  EXPECT_EQ(ms, difference.tv_sec * 1000 + difference.tv_usec / 1000);
  EXPECT_EQ(timer.current_time.tv_sec, difference.tv_sec);
  EXPECT_GE(ms, 1000);
  EXPECT_LT(ms, 2500);

  // Exactly: 10.9 s to 12.1 s.
  timer.start_time.tv_sec = now.tv_sec - 2;
  timer.start_time.tv_usec = now.tv_usec;
  gettimeofday(&now, 0);
  int64_t elapsed_us = (int64_t)(now.tv_sec - timer.start_time.tv_sec) * 1000000 +
      (now.tv_usec - timer.start_time.tv_usec);
  ms = timer.get_difference();
  EXPECT_GE(ms, elapsed_us / 1000);
  EXPECT_LT(ms, elapsed_us / 1000 + 500);
}

TEST(TimerTest, ScaledDifferenceCountsSamples) {
  Timer timer;
  struct timeval now;
  gettimeofday(&now, 0);
  // Half a second back.
  timer.start_time = now;
  timer.start_time.tv_usec -= 500000;
  if (timer.start_time.tv_usec < 0) {
    timer.start_time.tv_usec += 1000000;
    timer.start_time.tv_sec--;
  }
  int64_t samples = timer.get_scaled_difference(48000);
  EXPECT_GE(samples, 24000);
  EXPECT_LT(samples, 24000 + 48 * 500);
  int64_t ms = timer.get_scaled_difference(1000);
  EXPECT_GE(ms, 500);
  EXPECT_LT(ms, 1000);
  EXPECT_EQ(timer.update(), 0);
  EXPECT_LT(timer.get_difference(), 500);
}

TEST(TimerTest, DelaySleeps) {
  Timer timer;
  EXPECT_EQ(Timer::delay(60), 0);
  EXPECT_GE(timer.get_difference(), 59);
  timer.update();
  Timer::delay(1200);  // more than a second
  EXPECT_GE(timer.get_difference(), 1199);
}

// Eight threads work on shared counters, each guarded by one kind of traced
// lock, with the record active and tracing as they go.
struct Shared {
  Mutex recursive{"Stress::recursive", 1};
  Mutex plain{"Stress::plain", 0};
  Condition gate{1, "Stress::gate", 1};
  Sema sema{1, "Stress::sema"};
  long counters[4] = {0, 0, 0, 0};
};

class StressThread : public Thread {
 public:
  explicit StressThread(Shared *shared) : Thread(1, 0, 0), shared(shared) {}
  void run() override {
    for (int i = 0; i < iterations; i++) {
      shared->recursive.lock("StressThread::run 1");
      shared->recursive.lock("StressThread::run 2");
      shared->counters[0]++;
      shared->recursive.unlock();
      shared->recursive.unlock();

      shared->plain.lock("StressThread::run 3");
      shared->counters[1]++;
      shared->plain.unlock();

      shared->gate.lock("StressThread::run 4");
      shared->counters[2]++;
      shared->gate.unlock();

      shared->sema.lock("StressThread::run 5");
      shared->counters[3]++;
      shared->sema.unlock();

      if (shared->plain.trylock() == 0) shared->plain.unlock();
      GX_Signals::new_trace(__FILE__, "run", i);
    }
  }
  static const int iterations = 500;
  Shared *shared;
};

class StressTest : public ActiveSignals {};

TEST_F(StressTest, EightThreadsOnTracedLocks) {
  Shared shared;
  std::vector<StressThread *> threads;
  for (int i = 0; i < 8; i++) threads.push_back(new StressThread(&shared));
  for (StressThread *thread : threads) thread->start();
  for (StressThread *thread : threads) thread->join();
  for (StressThread *thread : threads) delete thread;
  for (int i = 0; i < 4; i++) EXPECT_EQ(shared.counters[i], 8L * StressThread::iterations) << i;
  EXPECT_EQ(lock_dump({}), "signal_entry: lock table size=0\n");
  EXPECT_EQ(shared.recursive.is_locked(), 0);
  EXPECT_EQ(shared.plain.is_locked(), 0);
  EXPECT_EQ(shared.gate.get_value(), 1);
  EXPECT_EQ(shared.sema.get_value(), 1);
}

}  // namespace
