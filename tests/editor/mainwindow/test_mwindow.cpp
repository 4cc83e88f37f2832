// The controller's start-up and shutdown steps that work on files, and its
// small services; the render-farm node's listening.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utime.h>

#include <thread>

#include "base/gxhash.h"
#include "base/units.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/preferences.h"
#include "editor/render/renderfarmclient.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxlistboxitem.h"

namespace {

// With five indexes and a limit of 2, the three oldest (a, b and c) must go and d and e stay. Each
// .toc has to share the fate of the .idx with the same name.
TEST(MWindow, CleanIndexesDeletesTheOldestWithTheirTables) {
  vztest::TempDir dir;
  // a.idx is oldest ... e.idx newest; every index has a table of contents.
  const char *names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; i++) {
    std::string idx = dir.file(std::string(names[i]) + ".idx");
    ASSERT_TRUE(vztest::write_file(idx, "index"));
    ASSERT_TRUE(vztest::write_file(dir.file(std::string(names[i]) + ".toc"), "toc"));
    // Files written in quick succession could carry the same time, so each gets its own, 100
    // seconds apart, to make the order of age certain.
    struct utimbuf times = {1000000 + i * 100, 1000000 + i * 100};
    utime(idx.c_str(), &times);
  }
  // A directory whose name ends like an index must be neither deleted nor counted. It is the
  // newest entry, so if it were counted it would take one of the two places and d would be lost.
  mkdir(dir.file("folder.idx").c_str(), 0755);
  Preferences preferences;
  snprintf(preferences.index_directory, sizeof(preferences.index_directory), "%s/",
           dir.path().c_str());
  preferences.index_count = 2;
  MWindow mwindow;
  // The controller is given a pointer to a local object, which is declared before it and therefore
  // outlives it.
  mwindow.preferences = &preferences;
  mwindow.clean_indexes();
  std::string data;
  for (int i = 0; i < 5; i++) {
    // Index 3 is the first survivor: 5 files less the limit of 2. The result of read_file serves
    // only as a check that the file exists; the contents are not compared.
    bool kept = i >= 3;
    EXPECT_EQ(vztest::read_file(dir.file(std::string(names[i]) + ".idx"), data), kept) << names[i];
    EXPECT_EQ(vztest::read_file(dir.file(std::string(names[i]) + ".toc"), data), kept) << names[i];
  }
  struct stat st;
  EXPECT_EQ(stat(dir.file("folder.idx").c_str(), &st), 0);
}

// The path is a parameter, so the check can run on a file with chosen contents instead of the
// kernel's own. The first value, 2147483647, is 0x7fffffff, the very number the warning
// recommends, and must pass silently. The second does not fit a signed 64-bit number, so reading
// it as signed could make a huge limit look too low.
TEST(MWindow, SharedMemoryCheckOnlyWarnsWhenTooLow) {
  vztest::TempDir dir;
  struct Case {
    const char *contents;  // null: no file
    const char *printed;
  } cases[] = {
      {"2147483647\n", ""},
      {"18446744073692774399\n", ""},
      {"33554432\n",
       "void MWindow::init_shm(): WARNING: /proc/sys/kernel/shmmax is 0x2000000, "
       "which is too low.\nBefore running Vizavuv do the following as root:\n"
       "echo \"0x7fffffff\" > /proc/sys/kernel/shmmax\n"},
      {nullptr, "MWindow::init_shm: couldn't open %PATH% for reading.\n"},
  };
  for (const Case &c : cases) {
    std::string path = dir.file(c.contents ? "shmmax" : "missing");
    if (c.contents) {
      ASSERT_TRUE(vztest::write_file(path, c.contents));
    }
    std::string want = c.printed;
    // The temporary directory is known only at run time, so the expected message carries a
    // six-character marker that is replaced by the real path.
    size_t at = want.find("%PATH%");
    if (at != std::string::npos) want.replace(at, 6, path);
    MWindow mwindow;
    testing::internal::CaptureStdout();
    mwindow.init_shm(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want) << c.printed;
  }
}

// The ratio comes from the pixel counts alone, so 720x480 gives 3:2 and not a television shape. A
// width of 0 returns 1 and must leave both outputs untouched, which shows because the loop sets
// them to -1 before the call.
TEST(MWindow, AspectRatios) {
  struct Case {
    int width, height;
    float w, h;
    int result;
  } cases[] = {{720, 540, 4, 3, 0},      {640, 480, 4, 3, 0}, {1920, 1080, 16, 9, 0},
               {1280, 720, 16, 9, 0},    {720, 480, 3, 2, 0}, {720, 576, 5, 4, 0},
               {1000, 999, 100, 100, 0}, {0, 480, -1, -1, 1}};
  for (const Case &c : cases) {
    float w = -1, h = -1;
    EXPECT_EQ(MWindow::create_aspect_ratio(w, h, c.width, c.height), c.result);
    EXPECT_EQ(w, c.w) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.h) << c.width << "x" << c.height;
  }
}

TEST(MWindow, TimeFormatCycle) {
  EXPECT_EQ(MWindow::next_time_format(TIME_FEET_FRAMES), TIME_SECONDS);
  EXPECT_EQ(MWindow::next_time_format(TIME_SECONDS), TIME_HMS);
  EXPECT_EQ(MWindow::prev_time_format(TIME_HMS), TIME_SECONDS);
  EXPECT_EQ(MWindow::prev_time_format(TIME_SECONDS), TIME_FEET_FRAMES);
  // Outside the cycle nothing moves.
  EXPECT_EQ(MWindow::next_time_format(TIME_H_MM_SS), TIME_H_MM_SS);
  int format = TIME_HMS;
  // Seven steps forward must end where they began, so a format added to the cycle or taken out of
  // it breaks this count.
  for (int i = 0; i < 7; i++) format = MWindow::next_time_format(format);
  EXPECT_EQ(format, TIME_HMS);
}

// init_defaults allocates the hash and hands it back through the reference. The caller owns it, so
// the first one is deleted before the second call overwrites the pointer.
TEST(MWindow, DefaultsOpenTheNamedFileOrTheDefaultOne) {
  vztest::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  GX_Hash *defaults = nullptr;
  MWindow::init_defaults(defaults, "");
  EXPECT_EQ(std::string(defaults->filename), home.file(".razoz/Vizavuv_rc"));
  struct stat st;
  EXPECT_EQ(stat(home.file(".razoz").c_str(), &st), 0);
  delete defaults;
  MWindow::init_defaults(defaults, home.file("other_rc").c_str());
  EXPECT_EQ(std::string(defaults->filename), home.file("other_rc"));
  delete defaults;
}

// Lines after the first are indented by two spaces. A newline at the end adds no entry, while an
// empty line in the middle is kept as the bare indentation.
TEST(MainError, MessagesSplitIntoIndentedLines) {
  struct Case {
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\ntwo\n", {"one", "  two"}},
      {"one", {"one"}},
      {"a\n\nb", {"a", "  ", "  b"}},
  };
  for (const Case &c : cases) {
    MainError error(nullptr);
    error.append_error(c.text);
    // The count must match before the loop below reads errors.values by index.
    ASSERT_EQ(error.errors.total, (int)c.lines.size()) << c.text;
    for (size_t i = 0; i < c.lines.size(); i++)
      EXPECT_EQ(error.errors.values[i]->get_text(), c.lines[i]) << c.text;
  }
  EXPECT_EQ(MainError::main_error, nullptr);
}

// Each load_defaults call replaces the address and the list from the one before, so one node can
// go through all the cases. Its port stays the 0 given to the constructor.
TEST(RenderFarmClient, BindsTheLoopbackByDefaultAndChecksMasters) {
  GX_Hash defaults;
  RenderFarmClient node(0, nullptr, 0, "/nonexistent/rc");
  node.load_defaults(&defaults);
  EXPECT_EQ(node.bind_address, "127.0.0.1");
  EXPECT_TRUE(node.master_allowed("127.0.0.1"));
  EXPECT_FALSE(node.master_allowed("10.0.0.1"));

  // Bound elsewhere, nobody is allowed until the list names them.
  defaults.update("RENDERFARM_BIND_ADDRESS", "0.0.0.0");
  node.load_defaults(&defaults);
  EXPECT_FALSE(node.master_allowed("127.0.0.1"));
  defaults.update("RENDERFARM_ALLOWED_MASTERS", "10.0.0.1, 10.0.0.2");
  node.load_defaults(&defaults);
  EXPECT_TRUE(node.master_allowed("10.0.0.2"));
  EXPECT_FALSE(node.master_allowed("10.0.0.3"));
  EXPECT_EQ(node.port, 0);
}

TEST(RenderFarmClient, ListensOnlyOnTheBindAddress) {
  GX_Hash defaults;
  RenderFarmClient node(0, nullptr, 0, "/nonexistent/rc");
  node.load_defaults(&defaults);
  // The limit is set before the thread starts. With it, main_loop returns after a single
  // connection, which is what lets the join at the end finish.
  node.max_connections = 1;
  std::thread loop([&] { node.main_loop(); });
  // Port 0 lets the system choose a free port, so the test waits up to 200 * 10 ms = 2 seconds for
  // the node to publish the number.
  for (int i = 0; i < 200 && !node.bound_port; i++) usleep(10000);
  ASSERT_NE(node.bound_port, 0);
  int fd = socket(PF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(node.bound_port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, (struct sockaddr *)&addr, sizeof(addr)), 0);
  close(fd);
  // The thread uses node by reference, so it has to end before node goes out of scope.
  loop.join();
}

}  // namespace
