// The program itself with "Use background rendering" on, under a private X
// server with a fresh home: it starts its own node with -b in a private
// folder, renders every frame of a 30 s project into the background-render
// files and shows the finished range in the time bar; clearing the second
// from 20 s (frame 500) renders the frames from 500 on again and leaves
// 0-499 alone; quitting ends the node and removes its socket and folder.
// Settings > "Set background render" moves the start of background
// rendering, and its line in the track canvas, to the selection's start.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/render/renderjob_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

const int FRAMES = 750;

// The settings of a fresh HOME with background rendering on into PREFIX and
// no tip window.
void write_brender_settings(vztest::TempDir &home, const std::string &prefix) {
  GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
  settings.update("USE_TIPWINDOW", 0);
  Preferences preferences;
  preferences.load_defaults(&settings);
  preferences.use_brender = 1;
  snprintf(preferences.brender_asset->path, sizeof(preferences.brender_asset->path), "%s",
           prefix.c_str());
  preferences.save_defaults(&settings);
  ASSERT_EQ(0, settings.save());
}

// The program on PROJECT, its private folders under HOME's tmp; its pid.
pid_t start_with_home_tmp(vztest::TempDir &home, const std::string &project,
                          const std::string &display, const std::string &log) {
  std::string old_tmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", home.file("tmp").c_str(), 1);
  pid_t pid = progdriver::start_program({project}, home.path(), display, log);
  if (old_tmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", old_tmp.c_str(), 1);
  return pid;
}

std::string frame_name(const std::string &prefix, int n) {
  char number[16];
  snprintf(number, sizeof(number), "%06d", n);
  return prefix + number;
}

// The children of PARENT whose command line holds WORD.
std::vector<pid_t> children_with(pid_t parent, const std::string &word) {
  std::vector<pid_t> found;
  DIR *dir = opendir("/proc");
  while (struct dirent *entry = dir ? readdir(dir) : nullptr) {
    if (!isdigit((unsigned char)entry->d_name[0])) continue;
    std::string base = std::string("/proc/") + entry->d_name, stat, cmdline;
    if (!vztest::read_file(base + "/stat", stat) || !vztest::read_file(base + "/cmdline", cmdline))
      continue;
    size_t close = stat.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close == std::string::npos ||
        sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
      continue;
    for (char &c : cmdline)
      if (!c) c = ' ';
    if (ppid == parent && state != 'Z' && cmdline.find(word) != std::string::npos)
      found.push_back(atoi(entry->d_name));
  }
  if (dir) closedir(dir);
  return found;
}

// Live processes of the process group GROUP.
int processes_in_group(pid_t group) {
  int count = 0;
  DIR *dir = opendir("/proc");
  while (struct dirent *entry = dir ? readdir(dir) : nullptr) {
    std::string stat;
    if (!isdigit((unsigned char)entry->d_name[0])) continue;
    if (!vztest::read_file(std::string("/proc/") + entry->d_name + "/stat", stat)) continue;
    size_t close = stat.rfind(')');
    int ppid = 0, pgrp = 0;
    char state = 0;
    if (close != std::string::npos &&
        sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group &&
        state != 'Z')
      count++;
  }
  if (dir) closedir(dir);
  return count;
}

// Whether PID has a handler of its own for SIGTERM.
bool catches_term(pid_t pid) {
  std::string status;
  if (!vztest::read_file("/proc/" + std::to_string(pid) + "/status", status)) return false;
  size_t at = status.find("SigCgt:");
  return at != std::string::npos &&
         (strtoull(status.c_str() + at + 7, nullptr, 16) >> (SIGTERM - 1) & 1);
}

bool alive(pid_t pid) {
  char state = vztest::proc_state("/proc/" + std::to_string(pid) + "/stat");
  return state != '?' && state != 'Z';
}

// A screenshot of a window as 8-bit RGB pixels.
struct Shot {
  int w = 0, h = 0;
  std::string data;
  size_t offset = 0;
  const uint8_t *at(int x, int y) const {
    return (const uint8_t *)data.data() + offset + (size_t)(y * w + x) * 3;
  }
};

// WINDOW on DISPLAY, saved as PNG; false when it could not be taken.
bool take_shot(const std::string &display, Window window, const std::string &png, Shot &shot) {
  std::string ppm = png + ".ppm";
  if (run_command("DISPLAY=" + display + " import -window " + std::to_string(window) + " " +
                  shell_quote(png) + " && convert " + shell_quote(png) + " -depth 8 " +
                  shell_quote(ppm)))
    return false;
  vztest::read_file(ppm, shot.data);
  int max = 0, offset = 0;
  if (sscanf(shot.data.c_str(), "P6 %d %d %d%n", &shot.w, &shot.h, &max, &offset) != 3 ||
      shot.w <= 0 || shot.h <= 0)
    return false;
  shot.offset = offset + 1;
  return shot.offset + (size_t)shot.w * shot.h * 3 <= shot.data.size();
}

// The longest horizontal run, in pixels, of the time bar's green strip in
// a screenshot of WINDOW.
int strip_length(const std::string &display, Window window, const std::string &png) {
  Shot shot;
  if (!take_shot(display, window, png, shot)) return -1;
  int best = 0;
  for (int y = 0; y < shot.h; y++) {
    int run = 0;
    for (int x = 0; x < shot.w; x++) {
      const uint8_t *p = shot.at(x, y);
      bool green = p[1] > p[0] + 30 && p[1] > p[2] + 30;
      run = green ? run + 1 : 0;
      if (run > best) best = run;
    }
  }
  return best;
}

// Whether a menu popup (a mapped top-level window that bypasses the window
// manager) shows, waited for up to SECONDS.
bool popup_shown(Display *display, double seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    bool found = false;
    for (unsigned int j = 0; j < count && !found; j++) {
      XWindowAttributes attributes;
      found = XGetWindowAttributes(display, children[j], &attributes) &&
              attributes.override_redirect && attributes.map_state == IsViewable;
    }
    if (children) XFree(children);
    if (found) return true;
    usleep(50000);
  }
  return false;
}

// The columns of a screenshot of WINDOW holding a pure red vertical line
// at least LENGTH pixels long: the track canvas's line where background
// rendering starts (the time bar's own red mark is far shorter).
std::vector<int> red_lines(const std::string &display, Window window, const std::string &png,
                           int length) {
  Shot shot;
  std::vector<int> columns;
  if (!take_shot(display, window, png, shot)) return {-1};
  for (int x = 0; x < shot.w; x++) {
    int run = 0, best = 0;
    for (int y = 0; y < shot.h; y++) {
      const uint8_t *p = shot.at(x, y);
      run = p[0] == 255 && p[1] == 0 && p[2] == 0 ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= length) columns.push_back(x);
  }
  return columns;
}

TEST(ProgramBRender, FramesAreRenderedAheadAndAnEditKeepsTheFramesBeforeIt) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("import");
  mediatest::init_globals();
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  ASSERT_EQ(0, mkdir(home.file("frames").c_str(), 0700));
  ASSERT_EQ(0, mkdir(home.file("tmp").c_str(), 0700));
  std::string prefix = home.file("frames/brender");

  // 30 s of test pattern, in and out points around the second from 20 s.
  std::string movie = home.file("source.mov"), project = home.file("project.xml");
  ASSERT_TRUE(mediatest::ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25 -frames:v " +
                                    std::to_string(FRAMES) + " -c:v mjpeg -q:v 3 -f mov",
                                movie));
  {
    renderjob::Project edl;
    ASSERT_TRUE(edl.add_track(1, movie));
    edl.edl.local_session->set_inpoint(20.0);
    edl.edl.local_session->set_outpoint(21.0);
    FileXML file;
    edl.edl.save_xml(nullptr, &file, project.c_str(), 0, 0);
    file.terminate_string();
    ASSERT_EQ(0, file.write_to_file(project.c_str()));
  }
  ASSERT_NO_FATAL_FAILURE(write_brender_settings(home, prefix));

  std::string log = home.file("log");
  pid_t pid = start_with_home_tmp(home, project, server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: project.xml", 60);
  ASSERT_TRUE(window) << "no main window";

  auto all_frames = [&](int from, int to) {
    for (int n = from; n < to; n++) {
      struct stat st;
      if (stat(frame_name(prefix, n).c_str(), &st) || st.st_size < 100) return false;
    }
    return true;
  };
  bool rendered = false;
  for (int i = 0; i < 2400 && !rendered; i++) {
    rendered = all_frames(0, FRAMES);
    if (!rendered) usleep(50000);
  }
  std::string printed;
  vztest::read_file(log, printed);
  ASSERT_TRUE(rendered) << printed;
  EXPECT_FALSE(vztest::read_file(frame_name(prefix, FRAMES), printed));

  // The node: this program with -b, its socket in a folder of mode 0700.
  std::vector<pid_t> nodes = children_with(pid, " -b ");
  ASSERT_EQ(nodes.size(), 1u);
  pid_t node = nodes[0];
  std::string folder;
  {
    DIR *dir = opendir(home.file("tmp").c_str());
    ASSERT_TRUE(dir);
    while (struct dirent *entry = readdir(dir))
      if (!strncmp(entry->d_name, "vizavuv.", 8)) folder = home.file("tmp/") + entry->d_name;
    closedir(dir);
  }
  ASSERT_FALSE(folder.empty());
  struct stat st;
  ASSERT_EQ(0, stat(folder.c_str(), &st));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(0, lstat((folder + "/node").c_str(), &st));
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // The whole project is shown finished: the strip is there once the
  // last redraw came.
  int full = 0;
  for (int i = 0; i < 100 && full < 50; i++) {
    full = strip_length(server.display(), window, home.file("before.png"));
    if (full < 50) usleep(100000);
  }
  EXPECT_GE(full, 50) << "no finished range in the time bar";

  // Every frame gets a mark that only rendering it again takes away; then
  // the second from 20 s is cleared (Delete with the in and out points).
  for (int n = 0; n < FRAMES; n++) vztest::write_file(frame_name(prefix, n), "old", 3);
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                           " 500 750 sleep 0.2 key Delete"));
  auto rerendered = [&](int from, int to) {
    for (int n = from; n < to; n++) {
      std::string text;
      if (!vztest::read_file(frame_name(prefix, n), text) || text == "old") return false;
    }
    return true;
  };
  bool again = false;
  for (int i = 0; i < 1200 && !again; i++) {
    again = rerendered(500, FRAMES - 25);
    if (!again) usleep(50000);
  }
  EXPECT_TRUE(again) << "the frames after the edit were not rendered again";
  for (int n = 0; n < 500; n++) {
    std::string text;
    vztest::read_file(frame_name(prefix, n), text);
    EXPECT_EQ(text, "old") << "frame " << n << " before the edit was rendered again";
    if (text != "old") break;
  }
  // A frame from 500 on is the source's frame a second later.
  {
    std::string ours = home.file("ours.raw"), theirs = home.file("theirs.raw");
    ASSERT_EQ(0,
              run_command("ffmpeg -nostdin -y -v error -i " + shell_quote(frame_name(prefix, 600)) +
                          " -f rawvideo -pix_fmt rgb24 " + shell_quote(ours)));
    ASSERT_EQ(0, run_command("ffmpeg -nostdin -y -v error -i " + shell_quote(movie) +
                             " -vf 'select=eq(n\\,625)' -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                             shell_quote(theirs)));
    std::vector<uint8_t> a, b;
    vztest::read_file(ours, a);
    vztest::read_file(theirs, b);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    EXPECT_GT(mediatest::psnr(a.data(), b.data(), a.size()), 25);
  }
  // The strip now ends a second earlier.
  int shorter = 0;
  for (int i = 0; i < 100; i++) {
    shorter = strip_length(server.display(), window, home.file("after.png"));
    if (shorter > 0 && shorter < full) break;
    usleep(100000);
  }
  EXPECT_NEAR(shorter, full * 29.0 / 30.0, full * 0.03 + 2);

  // Quit, not saving: the node and its private folder go with the program.
  Window question = 0;
  for (int attempt = 0; attempt < 5 && !question; attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                             " 500 750 sleep 0.2 key q"));
    question = progdriver::find_window(display, "Vizavuv: Question", 5);
  }
  ASSERT_TRUE(question);
  int x, y;
  Window child;
  XTranslateCoordinates(display, question, DefaultRootWindow(display), 30, 30, &x, &y, &child);
  ASSERT_EQ(0, run_command(xdotool + "mousemove " + std::to_string(x) + " " + std::to_string(y) +
                           " sleep 0.2 key n"));
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  for (int i = 0; i < 100 && alive(node); i++) usleep(50000);
  EXPECT_FALSE(alive(node)) << "the node outlived the program";
  EXPECT_EQ(processes_in_group(node), 0) << "a connection process of the node outlived it";
  EXPECT_FALSE(stat(folder.c_str(), &st) == 0) << folder << " was left behind";
  vztest::read_file(log, printed);
  EXPECT_EQ(printed.find("could not be reached"), std::string::npos) << printed;
  XCloseDisplay(display);
}

// Settings > "Set background render" with nothing highlighted and the in
// point at 6 s, which is then the selection's start: the project's
// background render start becomes 6 s, the renderer renders the frames
// from there again and leaves those before it alone, the canvas draws its
// red line at 6 s instead of 0 s, and saving writes the start into the
// project.
TEST(ProgramBRender, SetBackgroundRenderStartsAtTheSelectionStart) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("import");
  mediatest::init_globals();
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  ASSERT_EQ(0, mkdir(home.file("frames").c_str(), 0700));
  ASSERT_EQ(0, mkdir(home.file("tmp").c_str(), 0700));
  std::string prefix = home.file("frames/brender");

  // 10 s of test pattern, shown at 50 pixels a second; the insertion point
  // at 2 s, away from both lines (it is drawn over them inverted), and the
  // in point at 6 s.
  const int frames = 250, start_frame = 150, pixels_per_second = 50;
  std::string movie = home.file("source.mov"), project = home.file("project.xml");
  ASSERT_TRUE(mediatest::ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25 -frames:v " +
                                    std::to_string(frames) + " -c:v mjpeg -q:v 3 -f mov",
                                movie));
  {
    renderjob::Project edl;
    ASSERT_TRUE(edl.add_track(1, movie));
    edl.edl.local_session->zoom_sample = edl.edl.session->sample_rate / pixels_per_second;
    edl.edl.local_session->view_start = 0;
    edl.edl.local_session->set_selectionstart(2.0);
    edl.edl.local_session->set_selectionend(2.0);
    edl.edl.local_session->set_inpoint(6.0);
    FileXML file;
    edl.edl.save_xml(nullptr, &file, project.c_str(), 0, 0);
    file.terminate_string();
    ASSERT_EQ(0, file.write_to_file(project.c_str()));
  }
  ASSERT_NO_FATAL_FAILURE(write_brender_settings(home, prefix));
  std::string log = home.file("log");
  pid_t pid = start_with_home_tmp(home, project, server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: project.xml", 60);
  ASSERT_TRUE(window) << "no main window";

  auto rendered = [&](int from, int to) {
    for (int n = from; n < to; n++) {
      std::string text;
      if (!vztest::read_file(frame_name(prefix, n), text) || text.size() < 100) return false;
    }
    return true;
  };
  bool all = false;
  for (int i = 0; i < 2400 && !all; i++) {
    all = rendered(0, frames);
    if (!all) usleep(50000);
  }
  std::string printed;
  vztest::read_file(log, printed);
  ASSERT_TRUE(all) << printed;

  // The line stands at the canvas's first column while rendering starts
  // at 0 s.
  const int tall = 200;
  std::vector<int> before;
  for (int i = 0; i < 100 && before.size() != 1; i++) {
    before = red_lines(server.display(), window, home.file("before.png"), tall);
    if (before.size() != 1) usleep(100000);
  }
  ASSERT_EQ(before.size(), 1u) << "no single line where background rendering starts";
  int canvas_x = before[0];

  // Every frame gets a mark that only rendering it again takes away; then
  // Settings > "Set background render".
  for (int n = 0; n < frames; n++) vztest::write_file(frame_name(prefix, n), "old", 3);
  auto click = [&](int x, int y) {
    return run_command(xdotool + "mousemove --window " + std::to_string(window) + " " +
                       std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1");
  };
  ASSERT_EQ(0, click(383, 12));
  ASSERT_TRUE(popup_shown(display, 10)) << "the Settings menu did not open";
  ASSERT_EQ(0, click(420, 156));
  auto again = [&](int from, int to) {
    for (int n = from; n < to; n++) {
      std::string text;
      if (!vztest::read_file(frame_name(prefix, n), text) || text == "old") return false;
    }
    return true;
  };
  bool redone = false;
  for (int i = 0; i < 1200 && !redone; i++) {
    redone = again(start_frame, frames);
    if (!redone) usleep(50000);
  }
  EXPECT_TRUE(redone) << "the frames from the new start were not rendered again";
  for (int n = 0; n < start_frame; n++) {
    std::string text;
    vztest::read_file(frame_name(prefix, n), text);
    EXPECT_EQ(text, "old") << "frame " << n << " before the start was rendered";
    if (text != "old") break;
  }

  // The line now stands at 6 s, and only there.
  std::vector<int> after = red_lines(server.display(), window, home.file("after.png"), tall);
  ASSERT_EQ(after.size(), 1u) << "no single line where background rendering starts";
  EXPECT_NEAR(after[0], canvas_x + 6 * pixels_per_second, 1);

  // File > Save ("s") writes the start into the project.
  auto saved_start = [&] {
    FileXML file;
    if (file.read_from_file(project.c_str())) return -1.0;
    EDL edl;
    edl.create_objects();
    edl.load_xml(nullptr, &file, LOAD_ALL);
    return edl.session->brender_start;
  };
  EXPECT_EQ(saved_start(), 0.0);
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                           " 500 300 sleep 0.2 key s"));
  double saved = 0;
  for (int i = 0; i < 200 && saved != 6.0; i++) {
    saved = saved_start();
    if (saved != 6.0) usleep(50000);
  }
  EXPECT_EQ(saved, 6.0);

  // Saved, the project quits without a question.
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                           " 500 300 sleep 0.2 key q"));
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  XCloseDisplay(display);
}

TEST(ProgramBRender, AKilledEditorLeavesNoNodeAndNoSocket) {
  VZ_REQUIRE_PROGRAM("xdotool");
  // The editor is killed once its node has put in its signal handler
  // (still reading its plug-ins, before it listens), or once the node's
  // socket is there.
  for (bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "killed once the node listens" : "killed as the node starts");
    vztest::XvfbServer server;
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    vztest::TempDir home;
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    ASSERT_EQ(0, mkdir(home.file("tmp").c_str(), 0700));
    {
      GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
      settings.update("USE_TIPWINDOW", 0);
      settings.update("USE_BRENDER", 1);
      ASSERT_EQ(0, settings.save());
    }
    std::string old_tmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", home.file("tmp").c_str(), 1);
    pid_t pid = progdriver::start_program({}, home.path(), server.display(), home.file("log"));
    if (old_tmp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", old_tmp.c_str(), 1);
    ASSERT_GE(pid, 0);
    std::vector<pid_t> nodes;
    vztest::wait_until(
        [&] {
          nodes = children_with(pid, " -b ");
          return !nodes.empty();
        },
        60000);
    ASSERT_EQ(nodes.size(), 1u) << "no background node";
    ASSERT_TRUE(vztest::wait_until([&] { return catches_term(nodes[0]); }, 60000))
        << "the node put in no handler";
    // The private folder is made before the node starts.
    std::string folder;
    auto find_folder = [&]() {
      folder.clear();
      DIR *dir = opendir(home.file("tmp").c_str());
      if (!dir) return false;
      while (struct dirent *entry = readdir(dir))
        if (!strncmp(entry->d_name, "vizavuv.", 8)) folder = home.file("tmp/") + entry->d_name;
      closedir(dir);
      struct stat st;
      return !folder.empty() && (!listening || !lstat((folder + "/node").c_str(), &st));
    };
    ASSERT_TRUE(vztest::wait_until(find_folder, 10000))
        << (listening ? "the node's socket did not appear" : "no private folder");

    // The editor dies without any chance to clean up.
    kill(pid, SIGKILL);
    EXPECT_EQ(progdriver::wait_exit(pid, 30), -1);
    struct stat st;
    vztest::wait_until([&] { return !alive(nodes[0]) && stat(folder.c_str(), &st) != 0; }, 10000);
    EXPECT_FALSE(alive(nodes[0])) << "the node outlived the editor";
    EXPECT_EQ(processes_in_group(nodes[0]), 0);
    EXPECT_NE(lstat((folder + "/node").c_str(), &st), 0) << "the socket was left behind";
    EXPECT_NE(stat(folder.c_str(), &st), 0) << "the private folder was left behind";
  }
}

}  // namespace
