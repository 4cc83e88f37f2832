#include "tests/support/testsupport.h"

#include <sys/stat.h>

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
