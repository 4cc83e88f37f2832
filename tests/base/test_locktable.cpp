// What the lock table shows after each call sequence of Mutex, Condition and
// Sema: a waiter's entry while it waits, a holder's entry while it holds, and
// nothing left behind by reset, destruction or a taken condition.
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/condition.h"
#include "base/gxsignals.h"
#include "base/mutex.h"
#include "base/sema.h"
#include "signals_fixture.h"

namespace {

// One blocking call sequence on a helper thread: it runs FIRST (which may
// block), then waits for release() and runs SECOND.
class Helper {
 public:
  // Returns at once while the helper thread works through both calls. The flags are set only by
  // that order: passed() stays false for as long as FIRST blocks, so a test can tell a waiting
  // helper from one that got through.
  void start(std::function<void()> first, std::function<void()> second = nullptr) {
    // FIRST and SECOND are captured by copy because the thread still needs them after start() has
    // returned. The Helper itself is captured by pointer and must stay in place until the thread
    // is joined.
    thread_ = std::thread([this, first, second] {
      first();
      passed_ = 1;
      // Polls once a millisecond (1000000 ns), so whatever FIRST acquired stays held until the
      // test calls release().
      while (!released_) {
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, 0);
      }
      // SECOND may be left out, and calling an empty std::function would throw.
      if (second) second();
    });
  }
  bool passed() const { return passed_; }
  void release() { released_ = 1; }
  // Returns once SECOND has run, so its effect on the table is complete. It can be called again,
  // since a joined thread is no longer joinable. If FIRST is still blocked, the join waits until
  // something lets it through.
  void finish() {
    release();
    if (thread_.joinable()) thread_.join();
  }
  // Destroying a std::thread that is still joinable ends the program, so a test that leaves early
  // is joined here. The tests declare the Helper after its lock, which makes the join come before
  // the lock is destroyed.
  ~Helper() { finish(); }

 private:
  std::thread thread_;
  std::atomic<int> passed_{0};
  std::atomic<int> released_{0};
};

// One action and the whole table expected after it. Steps build on each other: locks, counts and
// entries left by one are the starting point of the next.
struct Step {
  const char *what;
  std::function<void()> act;
  std::vector<std::string> entries;  // the dump lines without their indent
};

// The text is compared exactly, so order matters and so does the trailing space of an entry
// without a star. One entry "M Test::plain main *" gives the header with size=1, then that entry
// indented by four spaces.
std::string expected_dump(const std::vector<std::string> &entries) {
  std::string text = "signal_entry: lock table size=" + std::to_string(entries.size()) + "\n";
  for (const std::string &entry : entries) text += "    " + entry + "\n";
  return text;
}

// NAMES supplies the letter that stands for each lock at the start of its entries. A mismatch is
// reported without stopping the sequence, so later steps may fail as a consequence of an earlier
// one.
void run_steps(const LockNames &names, const std::vector<Step> &steps) {
  for (const Step &step : steps) {
    step.act();
    std::string expected = expected_dump(step.entries);
    // Assigned inside the polled condition, so a failure message shows the last dump that was
    // read.
    std::string actual;
    // A helper thread that was just let through needs a moment to record.
    eventually([&] { return (actual = lock_dump(names)) == expected; });
    EXPECT_EQ(actual, expected) << "after: " << step.what;
  }
}

class LockTableTest : public ActiveSignals {};

// Three locks by one thread share a single entry, which keeps the location of the first, "one". It
// goes with the last unlock, not with the inner ones.
TEST_F(LockTableTest, RecursiveMutex) {
  Mutex lock("Test::recursive", 1);
  Helper other;
  run_steps({{&lock, "R"}},
            {
                {"lock", [&] { lock.lock("one"); }, {"R Test::recursive one *"}},
                {"lock again", [&] { lock.lock("two"); }, {"R Test::recursive one *"}},
                {"third lock", [&] { lock.lock("three"); }, {"R Test::recursive one *"}},
                {"other thread waits",
                 [&] {
                   EXPECT_EQ(lock.is_locked(), 3);
                   // Both calls run on the helper thread, because the thread that owns the mutex
                   // has to be the one that unlocks it.
                   other.start([&] { lock.lock("other"); }, [&] { lock.unlock(); });
                   settle();
                 },
                 {"R Test::recursive one *", "R Test::recursive other "}},
                {"unlock",
                 [&] { lock.unlock(); },
                 {"R Test::recursive one *", "R Test::recursive other "}},
                {"unlock",
                 [&] {
                   // Second of three unlocks: the depth has gone 3, 2, 1. The pause gives the
                   // waiter time to get through if an inner unlock released the mutex too early.
                   lock.unlock();
                   settle();
                   EXPECT_FALSE(other.passed()) << "an inner unlock let the other thread in";
                   EXPECT_EQ(lock.is_locked(), 1);
                 },
                 {"R Test::recursive one *", "R Test::recursive other "}},
                {"last unlock", [&] { lock.unlock(); }, {"R Test::recursive other *"}},
                {"other thread owns it",
                 [&] {
                   // A failed ASSERT leaves only this lambda, and run_steps goes on. The helper is
                   // then joined by its destructor.
                   ASSERT_TRUE(eventually([&] { return other.passed(); }));
                   // This lambda runs on the main thread, so the ids must differ now that the
                   // helper is the owner.
                   EXPECT_TRUE(pthread_equal(lock.thread_id, pthread_self()) == 0);
                   EXPECT_EQ(lock.thread_id_valid, 1);
                   other.finish();
                 },
                 {}},
            });
  EXPECT_EQ(lock.is_locked(), 0);
}

// The star marks the holder. On unlock the main thread's entry goes and the waiter's own entry
// gains the star.
TEST_F(LockTableTest, PlainMutexHandsOver) {
  Mutex lock("Test::plain", 0);
  Helper other;
  run_steps({{&lock, "M"}},
            {
                {"lock", [&] { lock.lock("main"); }, {"M Test::plain main *"}},
                {"waiter",
                 [&] {
                   other.start([&] { lock.lock("waiter"); }, [&] { lock.unlock(); });
                   settle();
                 },
                 {"M Test::plain main *", "M Test::plain waiter "}},
                {"unlock", [&] { lock.unlock(); }, {"M Test::plain waiter *"}},
                {"waiter unlocks", [&] { other.finish(); }, {}},
            });
}

TEST_F(LockTableTest, TrylockIsNeitherCountedNorRecorded) {
  Mutex lock("Test::try", 0);
  // The mutex taken by the first step stays held into the second, where another thread finds it
  // busy. The table is empty throughout, even while the mutex is held.
  run_steps({{&lock, "M"}},
            {
                {"trylock free",
                 [&] {
                   EXPECT_EQ(lock.trylock(), 0);
                   EXPECT_EQ(lock.is_locked(), 0);
                 },
                 {}},
                {"trylock held",
                 [&] {
                   // Starts at a value that is neither success (0) nor EBUSY, so the check depends
                   // on what trylock returned.
                   int result = -1;
                   std::thread([&] { result = lock.trylock(); }).join();
                   EXPECT_EQ(result, EBUSY);
                 },
                 {}},
                {"unlock", [&] { lock.unlock(); }, {}},
                {"trylock after unlock",
                 [&] {
                   EXPECT_EQ(lock.trylock(), 0);
                   lock.unlock();
                 },
                 {}},
            });
}

TEST_F(LockTableTest, CountingCondition) {
  Condition condition(0, "Test::counting", 0);
  Helper waiter;
  run_steps({{&condition, "C"}},
            {
                {"waiter",
                 [&] {
                   waiter.start([&] { condition.lock("waiter"); });
                   settle();
                 },
                 {"C Test::counting waiter "}},
                {"unlock wakes it: a taken condition leaves nothing",
                 [&] {
                   // The single unlock is consumed by the waiter, which takes the value back to 0
                   // and removes the waiting entry without ever starring it.
                   condition.unlock();
                   ASSERT_TRUE(eventually([&] { return waiter.passed(); }));
                   EXPECT_EQ(condition.get_value(), 0);
                 },
                 {}},
                {"unlocks accumulate",
                 [&] {
                   condition.unlock();
                   condition.unlock();
                   EXPECT_EQ(condition.get_value(), 2);
                   condition.lock("main");
                   EXPECT_EQ(condition.get_value(), 1);
                 },
                 {}},
                {"time-out leaves nothing",
                 [&] {
                   // Takes the one count left by the step before, 2 - 1 = 1, so that the timed
                   // wait starts from 0 and runs out after 20 ms.
                   condition.lock("main");
                   EXPECT_EQ(condition.timed_lock(20000, "timed"), 1);
                   EXPECT_EQ(condition.get_value(), 0);
                 },
                 {}},
            });
}

TEST_F(LockTableTest, TwoStateCondition) {
  Condition condition(0, "Test::binary", 1);
  run_steps({{&condition, "B"}},
            {
                {"three unlocks give one",
                 [&] {
                   // The value stops at 1, so one lock uses it up and the timed wait returns 1.
                   // Had the three unlocks added up, that wait would have succeeded with 0.
                   for (int i = 0; i < 3; i++) condition.unlock();
                   EXPECT_EQ(condition.get_value(), 1);
                   condition.lock("main");
                   EXPECT_EQ(condition.get_value(), 0);
                   EXPECT_EQ(condition.timed_lock(20000, "timed"), 1);
                 },
                 {}},
            });
}

TEST_F(LockTableTest, Sema) {
  Sema sema(1, "Test::sema");
  Helper waiter;
  run_steps({{&sema, "S"}},
            {
                {"lock", [&] { sema.lock("main"); }, {"S Test::sema main *"}},
                {"waiter",
                 [&] {
                   EXPECT_EQ(sema.get_value(), 0);
                   // The helper gives back what it took, so after finish() the value is 1 again,
                   // as constructed.
                   waiter.start([&] { sema.lock("waiter"); }, [&] { sema.unlock(); });
                   settle();
                 },
                 {"S Test::sema main *", "S Test::sema waiter "}},
                {"unlock", [&] { EXPECT_EQ(sema.unlock(), 0); }, {"S Test::sema waiter *"}},
                {"waiter unlocks",
                 [&] {
                   waiter.finish();
                   EXPECT_EQ(sema.get_value(), 1);
                 },
                 {}},
            });
}

TEST_F(LockTableTest, ResetDropsEntriesExceptForCondition) {
  Mutex mutex("Test::mutex", 1);
  Sema sema(2, "Test::sema");
  Condition condition(3, "Test::condition", 0);
  run_steps({{&mutex, "M"}, {&sema, "S"}, {&condition, "C"}},
            {
                {"hold all",
                 [&] {
                   mutex.lock("m");
                   mutex.lock("m2");
                   sema.lock("s");
                   condition.lock("c");
                   // Locking the condition lowered its value from 3 to 2 but left no entry, so one
                   // is put in by hand. It has no star because set_lock alone records a waiter.
                   GX_Signals::set_lock(&condition, condition.title, "stale");
                 },
                 {"M Test::mutex m *", "S Test::sema s *", "C Test::condition stale "}},
                {"reset sema",
                 [&] {
                   sema.reset();
                   EXPECT_EQ(sema.get_value(), 2);
                 },
                 {"M Test::mutex m *", "C Test::condition stale "}},
                {"reset condition",
                 [&] {
                   // The value returns from 2 to 3, yet the entry stays, unlike those of the
                   // semaphore and the mutex.
                   condition.reset();
                   EXPECT_EQ(condition.get_value(), 3);
                 },
                 {"M Test::mutex m *", "C Test::condition stale "}},
#ifndef __SANITIZE_THREAD__  // destroying a held mutex is what reset does
                {"reset mutex",
                 [&] {
                   // Reset while held at depth 2: the count, the owner flag and the entry are all
                   // cleared, and the next step locks it afresh.
                   mutex.reset();
                   EXPECT_EQ(mutex.is_locked(), 0);
                   EXPECT_EQ(mutex.thread_id_valid, 0);
                 },
                 {"C Test::condition stale "}},
                {"mutex usable again",
                 [&] { mutex.lock("again"); },
                 {"C Test::condition stale ", "M Test::mutex again *"}},
                {"and free", [&] { mutex.unlock(); }, {"C Test::condition stale "}},
#endif
            });
#ifdef __SANITIZE_THREAD__
  // With the reset steps left out of this build, the mutex is still held twice from the first step
  // and has to be unlocked twice before it is destroyed.
  mutex.unlock();
  mutex.unlock();
#endif
}

TEST_F(LockTableTest, DestroyDropsEveryEntryOfTheLock) {
  Mutex neighbour("Test::neighbour", 0);
  // Gives the lock four entries, with one of the neighbour's between "c" and "d", so removal has
  // to pass over a foreign entry and carry on. Only "b" goes through set_lock2 and is starred.
  auto fill = [&](void *lock) {
    GX_Signals::set_lock(lock, "Test::doomed", "a");
    GX_Signals::set_lock2(GX_Signals::set_lock(lock, "Test::doomed", "b"));
    GX_Signals::set_lock(lock, "Test::doomed", "c");
    GX_Signals::set_lock(&neighbour, "Test::neighbour", "n");
    GX_Signals::set_lock(lock, "Test::doomed", "d");
  };
  // Held by unique_ptr so that a step can destroy each one. The reset() calls below are the
  // pointer's and delete the object, unlike the locks' own reset().
  std::unique_ptr<Mutex> mutex(new Mutex("Test::doomed", 0));
  std::unique_ptr<Condition> condition(new Condition(0, "Test::doomed", 0));
  std::unique_ptr<Sema> sema(new Sema(0, "Test::doomed"));
  LockNames names = {
      {&neighbour, "N"}, {mutex.get(), "M"}, {condition.get(), "C"}, {sema.get(), "S"}};
  run_steps(names,
            {
                {"fill",
                 [&] { fill(mutex.get()); },
                 {"M Test::doomed a ", "M Test::doomed b *", "M Test::doomed c ",
                  "N Test::neighbour n ", "M Test::doomed d "}},
                {"delete mutex", [&] { mutex.reset(); }, {"N Test::neighbour n "}},
                {"delete condition",
                 [&] {
                   // Each fill adds another entry for the neighbour, which outlives the doomed
                   // lock: one after the mutex, two after the condition, three after the
                   // semaphore.
                   fill(condition.get());
                   // Destruction removes the condition's entries, although its own reset() keeps
                   // them.
                   condition.reset();
                 },
                 {"N Test::neighbour n ", "N Test::neighbour n "}},
                {"delete sema",
                 [&] {
                   fill(sema.get());
                   sema.reset();
                 },
                 {"N Test::neighbour n ", "N Test::neighbour n ", "N Test::neighbour n "}},
                {"clear", [&] { GX_Signals::unset_all_locks(&neighbour); }, {}},
            });
}

}  // namespace
