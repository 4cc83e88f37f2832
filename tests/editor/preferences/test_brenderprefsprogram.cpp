// "Use background rendering" on the Performance page of the running
// program: OK starts the program's own background node (-b) with its
// socket in a private folder under TMPDIR, and turning it off again ends
// the node and removes the folder, with the setting saved each time.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/editor/preferences/program_fixture.h"

namespace {

using vztest::ProgramRun;

// The Performance page's tab, its "Use background rendering" check box and
// the OK button, in the window of the theme built here.
const int performance_x = 240, performance_y = 15;
const int use_brender_x = 22, use_brender_y = 217;
const int ok_x = 30, ok_y = 721;

// Children of PARENT started with -b.
std::vector<pid_t> nodes_of(pid_t parent) {
  std::vector<pid_t> found;
  DIR *dir = opendir("/proc");
  while (struct dirent *entry = dir ? readdir(dir) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string base = std::string("/proc/") + entry->d_name, stat, cmdline;
    if (!vztest::read_file(base + "/stat", stat) || !vztest::read_file(base + "/cmdline", cmdline))
      continue;
    size_t close = stat.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close == std::string::npos ||
        sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
      continue;
    if (ppid == parent && state != 'Z' && cmdline.find(std::string("-b\0", 3)) != std::string::npos)
      found.push_back(atoi(entry->d_name));
  }
  if (dir) closedir(dir);
  return found;
}

// The private folders in DIR.
std::vector<std::string> folders_in(const std::string &dir) {
  std::vector<std::string> found;
  DIR *list = opendir(dir.c_str());
  while (struct dirent *entry = list ? readdir(list) : nullptr)
    if (!strncmp(entry->d_name, "vizavuv.", 8)) found.push_back(dir + "/" + entry->d_name);
  if (list) closedir(list);
  return found;
}

class BRenderPreferences : public ProgramRun {
 protected:
  // Opens the preferences, switches "Use background rendering" on its page
  // and presses OK.
  void toggle() {
    Window prefs = open_preferences();
    ASSERT_TRUE(prefs) << "Shift+P opened no preferences window";
    // The tab's click makes the page's widgets anew: the box is clicked
    // once its own window (one line high) is there, as a click goes to
    // the window the server finds under the pointer.
    Window before = progdriver::window_at(display, prefs, use_brender_x, use_brender_y);
    ASSERT_EQ(click(prefs, performance_x, performance_y), 0);
    Window box = 0;
    ASSERT_TRUE(vztest::wait_until(
        [&] {
          box = progdriver::window_at(display, prefs, use_brender_x, use_brender_y);
          XWindowAttributes a;
          return box && box != before && box != prefs && XGetWindowAttributes(display, box, &a) &&
                 a.height < 30;
        },
        20000))
        << "the Performance page did not show";
    ASSERT_EQ(click(prefs, use_brender_x, use_brender_y), 0);
    ASSERT_EQ(click(prefs, ok_x, ok_y), 0);
    ASSERT_TRUE(wait_gone("Vizavuv: Preferences"));
  }
};

TEST_F(BRenderPreferences, OkStartsTheNodeAndTurningItOffEndsItAndRemovesItsFolder) {
  show_tip = false;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\n"));
  ASSERT_EQ(0, mkdir(home.file("tmp").c_str(), 0700));
  std::string tmp = home.file("tmp");
  std::string old_tmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  start();
  if (old_tmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", old_tmp.c_str(), 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(nodes_of(pid).empty());
  EXPECT_TRUE(folders_in(tmp).empty());

  ASSERT_NO_FATAL_FAILURE(toggle());
  std::vector<pid_t> nodes;
  for (int i = 0; i < 200 && nodes.empty(); i++) {
    nodes = nodes_of(pid);
    if (nodes.empty()) usleep(50000);
  }
  ASSERT_EQ(nodes.size(), 1u) << "no background node";
  std::vector<std::string> folders = folders_in(tmp);
  ASSERT_EQ(folders.size(), 1u);
  struct stat st;
  ASSERT_EQ(0, stat(folders[0].c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::string settings;
  ASSERT_TRUE(vztest::read_file(settings_file(), settings));
  EXPECT_NE(settings.find("\nUSE_BRENDER 1\n"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(toggle());
  for (int i = 0; i < 200 && !nodes_of(pid).empty(); i++) usleep(50000);
  EXPECT_TRUE(nodes_of(pid).empty()) << "the node outlived the setting";
  EXPECT_TRUE(folders_in(tmp).empty()) << "the private folder was left behind";
  ASSERT_TRUE(vztest::read_file(settings_file(), settings));
  EXPECT_NE(settings.find("\nUSE_BRENDER 0\n"), std::string::npos);
  EXPECT_EQ(quit(), 0);
}

}  // namespace
