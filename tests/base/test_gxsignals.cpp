// The GX_Signals tables on their own: trace ring, lock-table limit and ids,
// buffer and temporary-file tables, the inactive record and signal names.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "base/gxsignals.h"
#include "signals_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Takes a plain function pointer, so static members such as GX_Signals::dump_traces can be passed
// by name. GoogleTest allows one stdout capture at a time, so the function passed in must not
// start its own.
std::string captured(void (*dump)()) {
  testing::internal::CaptureStdout();
  dump();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Both ends are included: traces_of(2, 17) gives sixteen lines, T2 to T17, each with the
// four-space indent and newline of the dump.
std::string traces_of(int from, int to) {
  std::string text;
  for (int i = from; i <= to; i++) text += "    T" + std::to_string(i) + "\n";
  return text;
}

// Adds nothing to the base fixture but a suite name; signals_, used by the inactive-record test,
// is inherited.
class SignalsTest : public ActiveSignals {};

TEST_F(SignalsTest, TraceRingKeepsTheLastSixteenOldestFirst) {
  // With no traces the dump prints nothing at all, not even a heading, unlike the lock and buffer
  // dumps, which print a size line for an empty table.
  EXPECT_EQ(captured(GX_Signals::dump_traces), "");
  struct Case {
    int count;
    std::string expected;
  } cases[] = {
      {1, traces_of(1, 1)},    {15, traces_of(1, 15)}, {16, traces_of(1, 16)},
      {17, traces_of(2, 17)},  {20, traces_of(5, 20)}, {32, traces_of(17, 32)},
      {33, traces_of(18, 33)},
  };
  // The counts lie on both sides of the ring's sixteen places: 17 pushes out T1 and leaves T2 to
  // T17, 32 goes round exactly twice and leaves T17 to T32, and 33 drops one more.
  for (const Case &c : cases) {
    GX_Signals::delete_traces();
    // The string built here dies at the end of the statement, so the later dump is right only if
    // new_trace keeps its own copy.
    for (int i = 1; i <= c.count; i++) GX_Signals::new_trace(("T" + std::to_string(i)).c_str());
    EXPECT_EQ(captured(GX_Signals::dump_traces), c.expected) << c.count << " traces";
  }
  GX_Signals::delete_traces();
  EXPECT_EQ(captured(GX_Signals::dump_traces), "");
  // The last case had wrapped the ring; after the delete, three new traces must come out alone and
  // in order, with nothing left from the 33.
  for (int i = 1; i <= 3; i++) GX_Signals::new_trace(("T" + std::to_string(i)).c_str());
  EXPECT_EQ(captured(GX_Signals::dump_traces), traces_of(1, 3));
}

TEST_F(SignalsTest, TraceTextsAreCopiedAndFormatted) {
  char text[] = "FileDV::read_frame 20";
  GX_Signals::new_trace(text);
  // Changing the caller's buffer after the call must not show in the dump, which still expects the
  // F.
  text[0] = 'X';
  GX_Signals::new_trace("gxhash", "copy_from", 120);
  // The formatted trace is cut at 2047 characters, so a name of 3000 fills it and the function
  // name and line number are lost. The dump still ends the line.
  std::string long_name(3000, 'f');
  GX_Signals::new_trace(long_name.c_str(), "function", 1);
  std::string expected =
      "    FileDV::read_frame 20\n    gxhash: copy_from: 120\n    " + std::string(2047, 'f') + "\n";
  EXPECT_EQ(captured(GX_Signals::dump_traces), expected);
}

TEST_F(SignalsTest, LockIdsGrowByOneAndTheTableEmptiesPastOneHundred) {
  int lock_object;
  // Later ids are compared with this one, so the test does not depend on where numbering starts.
  int first = GX_Signals::set_lock(&lock_object, "Test::lock", "l0");
  for (int i = 1; i < 100; i++)
    EXPECT_EQ(GX_Signals::set_lock(&lock_object, "Test::lock", "l"), first + i);
  // Only the heading is compared, since a hundred entry lines follow it.
  EXPECT_EQ(lock_dump({}).find("signal_entry: lock table size=100\n"), 0u);
  // The 101st lock finds the table full: the old entries are dropped and this one stands alone,
  // yet its id carries on from the count before.
  int id = GX_Signals::set_lock(&lock_object, "Test::lock", "newest");
  EXPECT_EQ(id, first + 100);
  EXPECT_EQ(lock_dump({{&lock_object, "L"}}),
            "signal_entry: lock table size=1\n    L Test::lock newest \n");
  GX_Signals::unset_lock2(id);
  EXPECT_EQ(lock_dump({}), "signal_entry: lock table size=0\n");
}

TEST_F(SignalsTest, RemovalsFindTheRightEntry) {
  int a, b;
  LockNames names = {{&a, "A"}, {&b, "B"}};
  int wait_a = GX_Signals::set_lock(&a, "Test::a", "waiting");
  // unset_lock leaves a lock's waiting entries alone.
  GX_Signals::unset_lock(&a);
  EXPECT_EQ(lock_dump(names), "signal_entry: lock table size=1\n    A Test::a waiting \n");

  // set_lock enters a lock as waiting, and set_lock2 with the returned id marks it held, which the
  // dump shows as a star.
  int hold_a = GX_Signals::set_lock(&a, "Test::a", "first");
  GX_Signals::set_lock2(hold_a);
  int hold_a2 = GX_Signals::set_lock(&a, "Test::a", "second");
  GX_Signals::set_lock2(hold_a2);
  int wait_b = GX_Signals::set_lock(&b, "Test::b", "b");
  GX_Signals::set_lock2(wait_b + 1000);  // unknown ids are ignored
  GX_Signals::unset_lock2(wait_b + 1000);
  EXPECT_EQ(lock_dump(names),
            "signal_entry: lock table size=4\n"
            "    A Test::a waiting \n"
            "    A Test::a first *\n"
            "    A Test::a second *\n"
            "    B Test::b b \n");
  // The oldest held entry goes first.
  GX_Signals::unset_lock(&a);
  EXPECT_EQ(lock_dump(names),
            "signal_entry: lock table size=3\n"
            "    A Test::a waiting \n"
            "    A Test::a second *\n"
            "    B Test::b b \n");
  // An id removes its entry even while it waits. That leaves one entry for A, the held "second",
  // for unset_all_locks to take, and B's entry must survive.
  GX_Signals::unset_lock2(wait_a);
  GX_Signals::unset_all_locks(&a);
  EXPECT_EQ(lock_dump(names), "signal_entry: lock table size=1\n    B Test::b b \n");
  GX_Signals::unset_all_locks(&b);
}

TEST_F(SignalsTest, BufferTableRecordsOnlyWhileTracing) {
  char one[8], two[8];
  GX_Signals::disable_memory();
  GX_Signals::set_buffer(8, one, "ignored");
  EXPECT_EQ(GX_Signals::unset_buffer(one), 0);
  GX_Signals::enable_memory();
  // Now that tracing is on, 1 means the address was not found, which shows the earlier set_buffer
  // recorded nothing. The 0 before it could not show that, as unset_buffer also returns 0 while
  // tracing is off.
  EXPECT_EQ(GX_Signals::unset_buffer(one), 1);
  GX_Signals::set_buffer(8, one, "VFrame::one");
  GX_Signals::set_buffer(16, two, "VFrame::two");
  // An address registered twice gets two entries, not a replaced one.
  GX_Signals::set_buffer(8, one, "VFrame::again");
  std::string text = captured(GX_Signals::dump_buffers);
  char expected[512];
  snprintf(expected, sizeof(expected),
           "GX_Signals::dump_buffers: buffer table size=3\n"
           "    8 %p VFrame::one\n    16 %p VFrame::two\n    8 %p VFrame::again\n",
           (void *)one, (void *)two, (void *)one);
  EXPECT_EQ(text, expected);
  // One call removes one entry, the oldest for that address: VFrame::one goes and VFrame::again
  // stays.
  EXPECT_EQ(GX_Signals::unset_buffer(one), 0);
  EXPECT_EQ(GX_Signals::unset_buffer(two), 0);
  EXPECT_EQ(GX_Signals::unset_buffer(two), 1);
  snprintf(expected, sizeof(expected),
           "GX_Signals::dump_buffers: buffer table size=1\n    8 %p VFrame::again\n", (void *)one);
  EXPECT_EQ(captured(GX_Signals::dump_buffers), expected);
  EXPECT_EQ(GX_Signals::unset_buffer(one), 0);
  GX_Signals::disable_memory();
}

TEST_F(SignalsTest, TempFilesAreDeletedAndStayRegistered) {
  vztest::TempDir dir;
  std::string kept = dir.file("kept"), doomed = dir.file("doomed"), missing = dir.file("missing");
  ASSERT_TRUE(vztest::write_file(kept, "k"));
  ASSERT_TRUE(vztest::write_file(doomed, "d"));
  GX_Signals::set_temp(doomed.c_str());
  GX_Signals::set_temp(kept.c_str());
  // This file was never created, yet it is still counted and listed by delete_temps.
  GX_Signals::set_temp(missing.c_str());
  GX_Signals::unset_temp(kept.c_str());
  GX_Signals::unset_temp("/not/registered");
  std::string expected =
      "GX_Signals::delete_temps: deleting 2 temp files\n    " + doomed + "\n    " + missing + "\n";
  EXPECT_EQ(captured(GX_Signals::delete_temps), expected);
  EXPECT_NE(access(doomed.c_str(), F_OK), 0);
  EXPECT_EQ(access(kept.c_str(), F_OK), 0);
  // The entries stay until they are unregistered.
  EXPECT_EQ(captured(GX_Signals::delete_temps), expected);
  GX_Signals::unset_temp(doomed.c_str());
  GX_Signals::unset_temp(missing.c_str());
  EXPECT_EQ(captured(GX_Signals::delete_temps),
            "GX_Signals::delete_temps: deleting 0 temp files\n");
}

TEST_F(SignalsTest, InactiveRecordKeepsNothingButTempFiles) {
  // A null global_signals makes the record inactive. It is put back before any dump, so the dumps
  // show what reached the fixture's record in the meantime.
  GX_Signals::global_signals = 0;
  int lock_object;
  GX_Signals::enable_memory();
  EXPECT_EQ(GX_Signals::set_lock(&lock_object, "Test::lock", "here"), 0);
  GX_Signals::set_lock2(0);
  GX_Signals::new_trace("lost");
  GX_Signals::set_buffer(4, &lock_object, "lost");
  // Returns 0 although nothing was recorded, so callers see no error while the record is inactive.
  EXPECT_EQ(GX_Signals::unset_buffer(&lock_object), 0);
  GX_Signals::set_temp("/nonexistent/inactive");
  GX_Signals::global_signals = &signals_;

  EXPECT_EQ(lock_dump({}), "signal_entry: lock table size=0\n");
  EXPECT_EQ(captured(GX_Signals::dump_traces), "");
  EXPECT_EQ(captured(GX_Signals::dump_buffers), "GX_Signals::dump_buffers: buffer table size=0\n");
  EXPECT_EQ(captured(GX_Signals::delete_temps),
            "GX_Signals::delete_temps: deleting 1 temp files\n    /nonexistent/inactive\n");
  // Deleting does not unregister, so the entry has to be taken out by hand.
  GX_Signals::unset_temp("/nonexistent/inactive");
  GX_Signals::disable_memory();
}

TEST(SignalNames, TableOfTitles) {
  // The position is the signal number, as on Linux for x86 and ARM, where SIGUSR1 is 10 and
  // SIGUSR2 is 12; entry 0 stands for no signal.
  const char *titles[] = {"NULL",    "SIGHUP",  "SIGINT",  "SIGQUIT", "SIGILL",  "SIGTRAP",
                          "SIGABRT", "SIGBUS",  "SIGFPE",  "SIGKILL", "SIGUSR1", "SIGSEGV",
                          "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM"};
  for (int i = 0; i < 16; i++) EXPECT_STREQ(GX_Signals::sig_to_str(i), titles[i]) << i;
  // The names agree with this system's numbering.
  EXPECT_STREQ(GX_Signals::sig_to_str(SIGSEGV), "SIGSEGV");
  EXPECT_STREQ(GX_Signals::sig_to_str(SIGPIPE), "SIGPIPE");
  EXPECT_STREQ(GX_Signals::sig_to_str(SIGTERM), "SIGTERM");
  EXPECT_STREQ(GX_Signals::sig_to_str(SIGBUS), "SIGBUS");
  // Numbers past the table get a text, not a stray pointer.
  EXPECT_NE(GX_Signals::sig_to_str(64), nullptr);
  EXPECT_NE(GX_Signals::sig_to_str(-1), nullptr);
}

}  // namespace
