// The command line: each option's effect on the mode and its values, and
// the built program's banner, usage text, exit statuses and settings file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "editor/mainwindow/commandline.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

// Tests option parsing inside the test process through CommandLine, then runs the built program as
// a child. Tests that need no window go through the shell and compare exit status and captured
// output. The ProgramWindow tests give each run a private X server and a temporary home, find the
// program's windows by title over the test's own connection, ask them to close, and collect the
// exit status. Settings are read back after that exit, except where a test polls the file to prove
// that it is saved while the program still runs.
struct ParseCase {
  std::vector<const char *> args;
  int mode;
  int port;
  int nice_value;
  const char *config_path;
  const char *batch_path;
  std::vector<std::string> filenames;  // relative to "/work/"
  // What parse() must return: -1 in every row but the one for "-b", even where a bare "-c" also
  // leaves an error message.
  int status;
  const char *errors;
};

// The rows also show what an option does with a word it cannot use. "-d 12ab" leaves the port at
// 400 and keeps "12ab" as a file name, while "-n fast" consumes the word and sets the nice value
// to 0. A bare "-n" leaves 20.
TEST(CommandLine, OptionsSetTheModeAndItsValues) {
  const ParseCase cases[] = {
      {{}, COMMANDLINE_GUI, 400, 20, "", "", {}, -1, ""},
      // The last mode option wins.
      {{"-h", "-d"}, COMMANDLINE_NODE_BACKGROUND, 400, 20, "", "", {}, -1, ""},
      {{"-d", "-h"}, COMMANDLINE_USAGE, 400, 20, "", "", {}, -1, ""},
      // A port must be a number above 0; anything else is examined alone.
      {{"-d", "0"}, COMMANDLINE_NODE_BACKGROUND, 400, 20, "", "", {"0"}, -1, ""},
      {{"-f", "4000"}, COMMANDLINE_NODE_FOREGROUND, 4000, 20, "", "", {}, -1, ""},
      {{"-d", "-c", "/tmp/rc"}, COMMANDLINE_NODE_BACKGROUND, 400, 20, "/tmp/rc", "", {}, -1, ""},
      {{"-d", "12ab"}, COMMANDLINE_NODE_BACKGROUND, 400, 20, "", "", {"12ab"}, -1, ""},
      {{"-r", "-c", "/tmp/rc"}, COMMANDLINE_BATCH, 400, 20, "/tmp/rc", "", {}, -1, ""},
      {{"-r", "jobs.rc"}, COMMANDLINE_BATCH, 400, 20, "", "jobs.rc", {}, -1, ""},
      {{"-n"}, COMMANDLINE_GUI, 400, 20, "", "", {}, -1, ""},
      {{"-n", "fast"}, COMMANDLINE_GUI, 400, 0, "", "", {}, -1, ""},
      {{"-n", "5", "-f"}, COMMANDLINE_NODE_FOREGROUND, 400, 5, "", "", {}, -1, ""},
      {{"-c"}, COMMANDLINE_GUI, 400, 20, "", "", {}, -1, "vizavuv: -c needs a filename.\n"},
      // Parsing stops at "-c" without a name.
      {{
           "-h",
           "-c",
       },
       COMMANDLINE_USAGE,
       400,
       20,
       "",
       "",
       {},
       -1,
       "vizavuv: -c needs a filename.\n"},
      {{"-b"},
       COMMANDLINE_INTERNAL_NODE,
       400,
       20,
       "",
       "",
       {},
       1,
       "-b may not be used by the user.\n"},
      // Only whole arguments are options.
      {{"-dx", "a.mov"}, COMMANDLINE_GUI, 400, 20, "", "", {"-dx", "a.mov"}, -1, ""},
  };
  for (const ParseCase &c : cases) {
    // The vector has no null pointer at its end, so parse() has to stop at the count it is given.
    std::vector<const char *> argv = {"vizavuv"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string label;
    for (const char *a : c.args) label += std::string(a) + " ";
    // A new object for each row, so that the defaults 400 and 20 are not values left by the row
    // before.
    CommandLine line;
    std::string errors;
    EXPECT_EQ(line.parse(argv.size(), argv.data(), errors), c.status) << label;
    EXPECT_EQ(line.mode, c.mode) << label;
    EXPECT_EQ(line.port, c.port) << label;
    EXPECT_EQ(line.nice_value, c.nice_value) << label;
    EXPECT_EQ(line.config_path, c.config_path) << label;
    EXPECT_EQ(line.batch_path, c.batch_path) << label;
    EXPECT_EQ(errors, c.errors) << label;
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(line.filenames.size(), c.filenames.size()) << label;
    for (size_t i = 0; i < c.filenames.size(); i++)
      EXPECT_EQ(line.filenames[i], CommandLine::complete_path(c.filenames[i])) << label;
  }
}

// One argument of each kind: relative, under the home folder, already absolute, and too long. The
// last is far beyond what a file system accepts as one name, so completing a path has to work on
// the text without needing the file.
TEST(CommandLine, FileNamesBecomeAbsoluteWithoutLimit) {
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  // Set before parsing so that the "~/" argument has a known expansion.
  setenv("HOME", "/home/editor", 1);
  // Longer than any fixed buffer the program once had.
  std::string long_name(5000, 'x');
  // The last entry points into long_name, which must stay alive and unchanged until parsing is
  // done.
  std::vector<const char *> argv = {"vizavuv", "clip.mov", "~/p.xml", "/abs/f", long_name.c_str()};
  CommandLine line;
  std::string errors;
  line.parse(argv.size(), argv.data(), errors);
  ASSERT_EQ(line.filenames.size(), 4u);
  EXPECT_EQ(line.filenames[0], std::string(cwd) + "/clip.mov");
  EXPECT_EQ(line.filenames[1], "/home/editor/p.xml");
  EXPECT_EQ(line.filenames[2], "/abs/f");
  EXPECT_EQ(line.filenames[3], std::string(cwd) + "/" + long_name);
}

// Runs the program with ARGS; its standard output and error are returned.
int run_program(const std::string &args, std::string *out, std::string *err,
                const std::string &env = "") {
  vztest::TempDir dir;
  std::string err_file = dir.file("stderr");
  // ENV and ARGS reach the shell unquoted: ENV so that "NAME=value" words become assignments for
  // this one command, ARGS so that it can hold several words. A caller therefore quotes any path
  // it puts in ARGS. Standard error goes to a file to keep it apart from the output.
  int status = vztest::run_command(env + " " + vztest::shell_quote(VIZAVUV_PROGRAM) + " " + args +
                                       " 2>" + vztest::shell_quote(err_file),
                                   out);
  vztest::read_file(err_file, *err);
  return status;
}

// Compared as a whole, so any change of wording or line breaks in the program has to be made here
// too.
const char usage_text[] =
    "\nUsage:\n"
    "vizavuv [-f] [-c configuration] [-d port] [-n nice] [-r batch file] "
    "[filenames]\n\n"
    "-d = Run in the background as renderfarm client.  The port (400) is "
    "optional.\n"
    "-f = Run in the foreground as renderfarm client.  Substitute for -d.\n"
    "-n = Nice value if running as renderfarm client. (20)\n"
    "-c = Configuration file to use instead of ~/.razoz/Vizavuv_rc.\n"
    "-r = batch render the contents of the batch file (~/.razoz/batchrender.rc) "
    "with no GUI.  batch file is optional.\n"
    "filenames = files to load\n\n\n";

TEST(Program, UsageBannerAndExitStatuses) {
  struct Case {
    const char *args;
    int status;
    const char *out;
    bool banner;
    // Only the end of the error output is compared, since the compile date after the banner's
    // start differs between builds.
    const char *err_tail;
  } cases[] = {
      {"-h", 0, usage_text, true, "\n\n"},
      {"-d -h", 0, usage_text, true, "\n\n"},
      {"-b", 1, "", false, "-b may not be used by the user.\n"},
  };
  for (const Case &c : cases) {
    std::string out, err;
    // argv[0] is the name the usage text shows.
    std::string args = std::string("exec -a vizavuv ") + VIZAVUV_PROGRAM + " " + c.args;
    vztest::TempDir dir;
    // "exec -a" needs bash, so run_program is not used here. The quoting covers the redirection
    // too, which leaves it to the inner bash, and exec puts the program in that shell's place, so
    // the status is the program's own.
    int status =
        vztest::run_command("bash -c " + vztest::shell_quote(args + " 2>" + dir.file("err")), &out);
    vztest::read_file(dir.file("err"), err);
    EXPECT_EQ(status, c.status) << c.args;
    EXPECT_EQ(out, c.out) << c.args;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The "-b" row requires that the banner is absent.
    EXPECT_EQ(err.rfind("Vizavuv 1.0\nCompiled on ", 0) == 0, c.banner) << c.args << ": " << err;
    // Without this the unsigned subtraction below would wrap round for output shorter than the
    // tail.
    ASSERT_GE(err.size(), strlen(c.err_tail));
    EXPECT_EQ(err.substr(err.size() - strlen(c.err_tail)), c.err_tail) << c.args;
  }
}

using progdriver::find_window;
using progdriver::send_close;
using progdriver::start_program;
using progdriver::wait_exit;

class ProgramWindow : public testing::Test {
 protected:
  // A skip returns from here at once, with the display still null, and the test body is not run.
  void SetUp() override {
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
  }
  void TearDown() override {
    // Also reached after a skip or a failed open, hence the null test. Closing here comes before
    // the members are destroyed, so the server outlives the connection.
    if (display) XCloseDisplay(display);
  }
  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
};

// The named file does not exist beforehand, so the program has to start from its defaults and
// create it.
TEST_F(ProgramWindow, CloseSavesTheNamedSettingsFileAndExitsZero) {
  std::string rc = home.file("named_rc");
  pid_t pid = start_program({"-c", rc}, home.path(), server.display());
  Window window = find_window(display, "Vizavuv: Program", 30);
  ASSERT_TRUE(window) << "no main window";
  XClassHint hint;
  ASSERT_TRUE(XGetClassHint(display, window, &hint));
  EXPECT_STREQ(hint.res_class, "Vizavuv");
  // Xlib allocates both strings and leaves them to the caller to free.
  XFree(hint.res_name);
  XFree(hint.res_class);
  send_close(display, window);
  EXPECT_EQ(wait_exit(pid, 30), 0);
  std::string settings;
  ASSERT_TRUE(vztest::read_file(rc, settings)) << "settings not written";
  EXPECT_NE(settings.find("MWINDOW_W"), std::string::npos);
  EXPECT_NE(settings.find("THEME Z.I.Z."), std::string::npos) << settings;
  // The default file was not touched.
  std::string ignored;
  EXPECT_FALSE(vztest::read_file(home.file(".razoz/Vizavuv_rc"), ignored));
}

// The seeded values are checked in two ways: the width 700 on the live window, the theme and the
// position in the file saved at exit. There "vUvOz" has become "Z.I.Z." and -50 has become 0.
TEST_F(ProgramWindow, StartsWithTheDefaultsFileAndAnOldThemeName) {
  ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(home.file(".razoz/Vizavuv_rc"),
                                 "THEME vUvOz\nMWINDOW_X -50\nMWINDOW_W 700\n"));
  pid_t pid = start_program({}, home.path(), server.display());
  Window window = find_window(display, "Vizavuv: Program", 30);
  ASSERT_TRUE(window);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  EXPECT_EQ(attributes.width, 700);
  send_close(display, window);
  EXPECT_EQ(wait_exit(pid, 30), 0);
  std::string settings;
  ASSERT_TRUE(vztest::read_file(home.file(".razoz/Vizavuv_rc"), settings));
  EXPECT_NE(settings.find("THEME Z.I.Z.\n"), std::string::npos) << settings;
  // The newline in the pattern pins the whole value, not just its first digit.
  EXPECT_NE(settings.find("MWINDOW_X 0\n"), std::string::npos) << settings;
}

// The plug-in folder is empty, so no theme can be found. DISPLAY is empty as well, so this needs
// no X server and the failure must be reported without one.
TEST(Program, WithoutTheThemePluginEndsWithStatusOne) {
  vztest::TempDir home, plugins;
  std::string out, err;
  int status = run_program(
      "", &out, &err, "HOME=" + home.path() + " GLOBAL_PLUGIN_DIR=" + plugins.path() + " DISPLAY=");
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("MWindow::init_theme: theme Z.I.Z. not found.\n"), std::string::npos) << err;
}

}  // namespace

namespace {

TEST_F(ProgramWindow, TerminationEndsThroughTheFaultReportWithoutHanging) {
  pid_t pid = start_program({"-c", home.file("rc")}, home.path(), server.display());
  ASSERT_TRUE(find_window(display, "Vizavuv: Program", 30));
  kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  // Polls for up to 200 x 50 ms, about 10 seconds. waitpid with WNOHANG returns 0 while the child
  // runs and its pid once it has ended.
  for (int i = 0; i < 200 && !ended; i++) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(50000);
  }
  if (!ended) {
    // A hung child is killed and reaped before the assertion leaves the test, so that it does not
    // linger.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the program hung after SIGTERM";
  // The fault path reports and aborts: not a clean exit.
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

namespace {

// The 3000-letter name alone exceeds the limit, however short the temporary folder's path is.
TEST(Program, RefusesASettingsPathItCannotKeepWhole) {
  vztest::TempDir home;
  std::string long_path = home.file(std::string(3000, 'r'));
  std::string out, err;
  int status = run_program("-c " + vztest::shell_quote(long_path), &out, &err,
                           "HOME=" + home.path() + " DISPLAY=");
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("the settings path is longer than 2047 bytes"), std::string::npos) << err;
}

}  // namespace

namespace {

// Colours of the window's pixels, read back from the server.
std::vector<unsigned long> window_colors(Display *display, Window window) {
  // Stays empty when the attributes or the image cannot be had, which a polling caller sees as
  // "not drawn yet".
  std::vector<unsigned long> colors;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return colors;
  XImage *image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return colors;
  // Takes every fourth pixel both ways, one in sixteen: a 700 x 400 window gives 175 x 100
  // samples.
  for (int y = 0; y < attributes.height; y += 4)
    for (int x = 0; x < attributes.width; x += 4) {
      // Keeps the low 24 bits, so that differing bits above them do not make one colour count
      // twice.
      unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
      bool seen = false;
      for (unsigned long c : colors) seen = seen || c == pixel;
      if (!seen) colors.push_back(pixel);
    }
  XDestroyImage(image);
  return colors;
}

// The tip of the day follows its setting; the main window shows its
// layout: the track area, the status bar's text and progress bar.
TEST_F(ProgramWindow, TipOfTheDayFollowsItsSetting) {
  struct Case {
    const char *settings;
    bool tip;
  } cases[] = {{"", true}, {"USE_TIPWINDOW 0\n", false}};
  for (const Case &c : cases) {
    // Each row has its own file, as the first run saves its settings on closing and would
    // otherwise feed the second.
    std::string rc = home.file(c.tip ? "with_tips_rc" : "without_tips_rc");
    // The corner position helps keep the window on the screen: XGetImage fails for a window that
    // is partly outside it.
    ASSERT_TRUE(vztest::write_file(rc, std::string("MWINDOW_X 0\nMWINDOW_Y 0\n") + c.settings));
    pid_t pid = start_program({"-c", rc}, home.path(), server.display());
    Window window = find_window(display, "Vizavuv: Program", 30);
    ASSERT_TRUE(window);
    // Proving absence uses up the whole wait, so the row without a tip gets the shorter limit.
    Window tip = find_window(display, "Vizavuv: Tip of the day", c.tip ? 10 : 1);
    EXPECT_EQ(tip != 0, c.tip) << c.settings;
    // Mapped and drawn: more than a blank window's few colours.
    size_t colors = 0;
    for (int i = 0; i < 100 && colors < 5; i++) {
      colors = window_colors(display, window).size();
      if (colors < 5) usleep(50000);
    }
    EXPECT_GE(colors, 5u);
    send_close(display, window);
    EXPECT_EQ(wait_exit(pid, 30), 0);
  }
}

}  // namespace

namespace {

// Gives -1 on failure, which equals none of X's map states, so a failed query is not mistaken for
// a hidden window.
int map_state(Display *display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return -1;
  return attributes.map_state;
}

// The levels window is made at start-up whatever its switch; the switch
// decides whether it is shown before the main window. Its own event loop
// runs: the window manager's close hides it and the switch is saved off.
TEST_F(ProgramWindow, LevelsWindowIsMadeAtStartUpAndShownByItsSwitch) {
  struct Case {
    const char *settings;
    bool shown;
  } cases[] = {{"SHOW_LWINDOW 1\n", true}, {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    std::string rc = home.file(c.shown ? "shown_rc" : "hidden_rc");
    ASSERT_TRUE(vztest::write_file(rc, std::string("USE_TIPWINDOW 0\n") + c.settings));
    pid_t pid = start_program({"-c", rc}, home.path(), server.display());
    Window window = find_window(display, "Vizavuv: Program", 30);
    ASSERT_TRUE(window);
    // Waiting for the main window settles the levels window too, as that one is shown first. Its
    // state can then be checked below without polling.
    for (int i = 0; i < 200 && map_state(display, window) != IsViewable; i++) usleep(50000);
    ASSERT_EQ(map_state(display, window), IsViewable);
    Window levels = find_window(display, "Vizavuv: Levels", 5);
    ASSERT_TRUE(levels) << "no levels window";
    EXPECT_EQ(map_state(display, levels), c.shown ? IsViewable : IsUnmapped);
    if (c.shown) {
      send_close(display, levels);
      for (int i = 0; i < 200 && map_state(display, levels) != IsUnmapped; i++) usleep(50000);
      EXPECT_EQ(map_state(display, levels), IsUnmapped);
      std::string settings;
      // Polled while the main window is still open, so the saved 0 must come from closing the
      // levels window and not from the program's exit.
      for (int i = 0; i < 200; i++) {
        vztest::read_file(rc, settings);
        if (settings.find("SHOW_LWINDOW 0\n") != std::string::npos) break;
        usleep(50000);
      }
      EXPECT_NE(settings.find("SHOW_LWINDOW 0\n"), std::string::npos) << settings;
    }
    send_close(display, window);
    EXPECT_EQ(wait_exit(pid, 30), 0);
  }
}

}  // namespace
