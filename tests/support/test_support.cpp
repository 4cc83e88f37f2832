#include "tests/support/testsupport.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(TestSupport, TempDirIsRemovedWithItsFiles) {
  std::string path;
  {
    vztest::TempDir dir;
    path = dir.path();
    ASSERT_TRUE(vztest::write_file(dir.file("a"), "abc"));
    std::string back;
    ASSERT_TRUE(vztest::read_file(dir.file("a"), back));
    EXPECT_EQ(back, "abc");
  }
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST(TestSupport, RunCommandGivesStatusAndOutput) {
  std::string out;
  EXPECT_EQ(vztest::run_command("printf %s " + vztest::shell_quote("it's"), &out), 0);
  EXPECT_EQ(out, "it's");
  EXPECT_EQ(vztest::run_command("exit 3"), 3);
}

// A name may hold ") S (": the state is the field after the last ')'.
TEST(TestSupport, ProcStateReadsPastTheName) {
  char name[16] = {};
  ASSERT_EQ(prctl(PR_GET_NAME, name), 0);
  ASSERT_EQ(prctl(PR_SET_NAME, "x) S (y"), 0);
  char state = vztest::proc_state("/proc/self/task/" + std::to_string(gettid()) + "/stat");
  prctl(PR_SET_NAME, name);
  // The thread reading its own stat is running.
  EXPECT_EQ(state, 'R');
  EXPECT_EQ(vztest::proc_state("/proc/self/task/0/stat"), '?');
}
