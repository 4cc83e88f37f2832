// Shared by the lock and lock-table tests: an active GX_Signals record
// without the signal handlers (so that sanitizers keep reporting crashes of
// the test itself), and the lock table as text with addresses named.
#ifndef TESTS_BASE_SIGNALS_FIXTURE_H
#define TESTS_BASE_SIGNALS_FIXTURE_H

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "base/gxsignals.h"

class ActiveSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GX_Signals::global_signals;
    GX_Signals::global_signals = &signals_;
    GX_Signals::delete_traces();
  }
  void TearDown() override {
    GX_Signals::delete_traces();
    GX_Signals::global_signals = saved_;
  }
  GX_Signals signals_;

 private:
  GX_Signals *saved_ = nullptr;
};

typedef std::vector<std::pair<const void *, std::string>> LockNames;

// Orders other threads' table updates before the caller's next unlocked read
// of the table: takes and releases the table lock without changing anything.
inline void sync_table() { GX_Signals::unset_lock2(INT_MIN); }

// Gives other threads time to block in a lock call, then syncs the table.
inline void settle() {
  struct timespec pause = {0, 50 * 1000 * 1000};
  nanosleep(&pause, 0);
  sync_table();
}

// dump_locks with every address found in NAMES replaced by its name.
inline std::string lock_dump(const LockNames &names) {
  sync_table();
  testing::internal::CaptureStdout();
  GX_Signals::dump_locks();
  fflush(stdout);
  std::string text = testing::internal::GetCapturedStdout();
  for (const auto &name : names) {
    char address[64];
    snprintf(address, sizeof(address), "    %p ", name.first);
    std::string from(address);
    std::string to = "    " + name.second + " ";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, from.size(), to);
  }
  return text;
}

// Polls PREDICATE for up to ten seconds (a loaded machine may not run the
// thread waited for in two).
template <class Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 2000; i++) {
    if (predicate()) return true;
    struct timespec pause = {0, 5 * 1000 * 1000};
    nanosleep(&pause, 0);
  }
  return predicate();
}

#endif
