// The program itself under a private X server: File > Record... (its key,
// r) opens the recording window, Escape closes it without touching the
// project, and the editor quits cleanly afterwards; with a screen capture
// as the video input the "Video in" window shows the screen while idle,
// Space records a take and stops it, and OK pastes it. Batches: a path typed
// into the first batch is its path in the next start of the program, an
// empty path is named as such, Rec goes on through the enabled batches
// after the current one, the News column tells a finished take, the
// window shows the format's names and every column of the batch list
// whole, and batches deleted and added while the monitor runs leave it
// running.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;

TEST(ProgramRecord, FileRecordOpensTheRecordingWindow) {
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("RECORD_PATH", home.file("take1.wav").c_str());
    ASSERT_EQ(0, settings.save());
  }
  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: Program", 60);
  ASSERT_TRUE(window) << "no main window";

  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  Window recording = 0;
  for (int attempt = 0; attempt < 5 && !recording; attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                             " 400 300 sleep 0.2 key r"));
    recording = progdriver::find_window(display, "Vizavuv: Recording", 5);
  }
  ASSERT_TRUE(recording) << "File > Record... opened no window";
  const char *shot = getenv("VZ_RECORD_SCREENSHOT");
  if (shot)
    run_command("xwd -display " + server.display() + " -root -silent | convert xwd:- " +
                std::string(shot));
  // A second "Record..." raises the one window.
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                           " 400 300 sleep 0.2 key r"));
  std::string listed;
  run_command(xdotool + "search --name '^Vizavuv: Recording$'", &listed);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;

  for (int attempt = 0; attempt < 5 && progdriver::find_window(display, "Vizavuv: Recording", 0.1);
       attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                             " 300 20 sleep 0.2 key Escape"));
    for (int i = 0; i < 40 && progdriver::find_window(display, "Vizavuv: Recording", 0.05); i++)
      usleep(50000);
  }
  ASSERT_FALSE(progdriver::find_window(display, "Vizavuv: Recording", 0.1))
      << "Escape left it open";
  // The batches were kept for the next run.
  progdriver::send_close(display, window);
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  GX_Hash kept(home.file(".razoz/Vizavuv_rc").c_str());
  kept.load();
  EXPECT_EQ(kept.get("TOTAL_BATCHES", 0), 1);
  XCloseDisplay(display);
}

// The colours of a window's picture, by the server's own grab.
std::vector<uint8_t> window_pixels(const std::string &display, Window window, int &w, int &h) {
  vztest::TempDir dir;
  std::string grab = dir.file("grab.xwd");
  run_command("xwd -display " + display + " -id " + std::to_string(window) + " -silent -out " +
              vztest::shell_quote(grab));
  std::string size;
  run_command(
      "ffprobe -v error -show_entries stream=width,height -of csv=p=0 " + vztest::shell_quote(grab),
      &size);
  w = h = 0;
  sscanf(size.c_str(), "%d,%d", &w, &h);
  return mediatest::decode(grab, "-f rawvideo -pix_fmt rgb24");
}

TEST(ProgramRecord, ScreenCaptureShowsInVideoInAndRecordsATake) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("xwd");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  std::string take = home.file("take1.mov");
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("RECORD_PATH", take.c_str());
    settings.update("RECORD_FORMAT", 3);
    settings.update("RECORD_AUDIO", 0);
    settings.update("RECORD_VIDEO", 1);
    settings.update("RECORD_VIDEO_CODEC", "raw ");
    settings.update("VIDEO_IN_DRIVER", 3);
    settings.update("RECORD_W", 320);
    settings.update("RECORD_H", 240);
    settings.update("IN_FRAMERATE", 30);
    settings.update("RECORD_VIDEO_X", 900);
    settings.update("RECORD_VIDEO_Y", 50);
    settings.update("RMONITOR_X", 300);
    settings.update("RMONITOR_Y", 500);
    ASSERT_EQ(0, settings.save());
  }
  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window window = progdriver::find_window(display, "Vizavuv: Program", 60);
  ASSERT_TRUE(window) << "no main window";
  const std::string xdotool = "DISPLAY=" + server.display() + " xdotool ";
  Window recording = 0;
  for (int attempt = 0; attempt < 5 && !recording; attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                             " 400 300 sleep 0.2 key r"));
    recording = progdriver::find_window(display, "Vizavuv: Recording", 5);
  }
  ASSERT_TRUE(recording) << "File > Record... opened no window";
  Window monitor = progdriver::find_window(display, "Vizavuv: Video in", 20);
  ASSERT_TRUE(monitor) << "no Video in window";

  // While idle the monitor shows the captured area: a window of a red and
  // a green half that nothing else on the screen shows.
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = 0xff0000;
  Window bands =
      XCreateWindow(display, RootWindow(display, screen), 900, 50, 320, 240, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, bands);
  GC gc = XCreateGC(display, bands, 0, nullptr);
  XSetForeground(display, gc, 0x00ff00);
  XFillRectangle(display, bands, gc, 160, 0, 160, 240);
  XFreeGC(display, gc);
  XSync(display, False);
  bool live = false;
  for (int i = 0; i < 100 && !live; i++) {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = window_pixels(server.display(), monitor, w, h);
    int red = 0, green = 0;
    for (size_t p = 0; p + 3 <= pixels.size(); p += 3) {
      red += pixels[p] == 255 && pixels[p + 1] == 0 && pixels[p + 2] == 0;
      green += pixels[p] == 0 && pixels[p + 1] == 255 && pixels[p + 2] == 0;
    }
    live = red > 2000 && green > 2000;
    if (!live) {
      // The painting may have come before the window was up.
      XClearArea(display, bands, 0, 0, 0, 0, False);
      gc = XCreateGC(display, bands, 0, nullptr);
      XSetForeground(display, gc, 0x00ff00);
      XFillRectangle(display, bands, gc, 160, 0, 160, 240);
      XFreeGC(display, gc);
      XSync(display, False);
      usleep(100000);
    }
  }
  EXPECT_TRUE(live) << "the monitor shows no picture of the captured area";
  const char *shot = getenv("VZ_RECORD_SCREENSHOT");
  if (shot)
    run_command("xwd -display " + server.display() + " -root -silent -out " + std::string(shot) +
                ".xwd && ffmpeg -v error -y -i " + std::string(shot) + ".xwd -pix_fmt rgb24 " +
                std::string(shot));

  // Space records until the next Space.
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                           " 300 20 sleep 0.2 key space"));
  struct stat info;
  bool grew = false;
  for (int i = 0; i < 200 && !grew; i++) {
    grew = stat(take.c_str(), &info) == 0 && info.st_size > 320 * 240 * 3 * 10;
    if (!grew) usleep(50000);
  }
  EXPECT_TRUE(grew) << "no take was written";
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                           " 300 20 sleep 0.2 key space"));
  std::string frames;
  for (int i = 0; i < 100; i++) {
    frames.clear();
    run_command(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of default=nw=1:nk=1 " +
            vztest::shell_quote(take),
        &frames);
    if (atoi(frames.c_str()) > 10) break;
    usleep(100000);
  }
  EXPECT_GT(atoi(frames.c_str()), 10) << frames;
  EXPECT_EQ(mediatest::ffprobe_field(take, 0, "width"), "320");

  for (int attempt = 0; attempt < 5 && progdriver::find_window(display, "Vizavuv: Recording", 0.1);
       attempt++) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(recording) +
                             " 300 20 sleep 0.2 key Escape"));
    for (int i = 0; i < 40 && progdriver::find_window(display, "Vizavuv: Recording", 0.05); i++)
      usleep(50000);
  }
  EXPECT_FALSE(progdriver::find_window(display, "Vizavuv: Video in", 5));
  progdriver::send_close(display, window);
  EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
  XCloseDisplay(display);
}

// A mapped child window's place in its parent.
struct Child {
  Window id;
  int x, y, w, h;
};

std::vector<Child> mapped_children(Display *display, Window window) {
  std::vector<Child> result;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return result;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes a;
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
      result.push_back({children[i], a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return result;
}

// The children that stand in one row at Y, left to right.
std::vector<Child> row_at(const std::vector<Child> &children, int y) {
  std::vector<Child> row;
  for (const Child &c : children)
    if (c.y == y) row.push_back(c);
  std::sort(row.begin(), row.end(), [](const Child &a, const Child &b) { return a.x < b.x; });
  return row;
}

// The first row of exactly N children, top to bottom.
std::vector<Child> first_row_of(const std::vector<Child> &children, size_t n) {
  std::map<int, int> counts;
  for (const Child &c : children) counts[c.y]++;
  for (auto &entry : counts)
    if ((size_t)entry.second == n) return row_at(children, entry.first);
  return {};
}

// A take's file is readable once the take ended: its index is written last.
int take_frames(const std::string &path) {
  std::string frames;
  vztest::run_command(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of default=nw=1:nk=1 " +
          vztest::shell_quote(path) + " 2>/dev/null",
      &frames);
  return atoi(frames.c_str());
}

bool take_ends(const std::string &path) {
  return vztest::wait_until([&] { return take_frames(path) > 10; }, 60000);
}

// The program with a fresh HOME recording the screen's picture alone into
// QuickTime movies, with SETTINGS added; its recording window opened.
class RecordingProgram {
 public:
  RecordingProgram(vztest::XvfbServer &server, vztest::TempDir &home,
                   const std::map<std::string, std::string> &settings)
      : server(server), home(home) {
    display = XOpenDisplay(server.display().c_str());
    mkdir(home.file(".razoz").c_str(), 0755);
    GX_Hash file(home.file(".razoz/Vizavuv_rc").c_str());
    file.load();
    file.update("USE_TIPWINDOW", 0);
    file.update("RECORD_FORMAT", 3);
    file.update("RECORD_AUDIO", 0);
    file.update("RECORD_VIDEO", 1);
    file.update("RECORD_VIDEO_CODEC", "raw ");
    file.update("VIDEO_IN_DRIVER", 3);
    file.update("RECORD_W", 320);
    file.update("RECORD_H", 240);
    file.update("IN_FRAMERATE", 30);
    for (auto &entry : settings) file.update(entry.first.c_str(), entry.second.c_str());
    file.save();
  }
  ~RecordingProgram() {
    if (pid > 0) progdriver::wait_exit(pid, 1);
    if (display) XCloseDisplay(display);
  }

  // Starts the program and opens File > Record...; false when either
  // window is missing.
  bool open() {
    log = home.file("log" + std::to_string(++starts));
    // The program alone gets ENVIRONMENT, not the tools that drive it.
    std::map<std::string, std::string> kept;
    for (auto &entry : environment) {
      const char *value = getenv(entry.first.c_str());
      kept[entry.first] = value ? value : "";
      setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }
    pid = progdriver::start_program({}, home.path(), server.display(), log);
    for (auto &entry : kept) {
      if (entry.second.empty())
        unsetenv(entry.first.c_str());
      else
        setenv(entry.first.c_str(), entry.second.c_str(), 1);
    }
    main = progdriver::find_window(display, "Vizavuv: Program", 60);
    if (!main) return false;
    recording = progdriver::open_by_keys(display, server.display(), main, 400, 300, "r",
                                         "Vizavuv: Recording");
    // The window is mapped before its widgets: the batch buttons' row comes
    // last of the rows the tests press.
    return recording && progdriver::find_window(display, "Vizavuv: Video in", 20) &&
           vztest::wait_until([&] { return !first_row_of(children(), 6).empty(); }, 20000);
  }
  // Closes the recording window as the window manager does (no paste) and
  // quits; the program's exit status.
  int quit() {
    progdriver::send_close(display, recording);
    if (!vztest::wait_until(
            [&] { return !progdriver::find_window(display, "Vizavuv: Recording", 0); }, 20000))
      return -3;
    progdriver::send_close(display, main);
    int status = progdriver::wait_exit(pid, 60);
    pid = -1;
    return status;
  }
  void click(const Child &child, int x, int y) {
    progdriver::xdotool(server.display(), "mousemove --window " + std::to_string(child.id) + " " +
                                              std::to_string(x) + " " + std::to_string(y) +
                                              " sleep 0.2 click 1 sleep 0.2");
  }
  std::vector<Child> children() { return mapped_children(display, recording); }
  // Rec of the transport: the row of its title and four buttons.
  void press_rec() { click(first_row_of(children(), 5).at(2), 5, 5); }
  // Activate, first of the five batch buttons after their title.
  void press_activate() { click(first_row_of(children(), 6).at(1), 5, 5); }
  std::string printed() { return progdriver::printed(log); }

  vztest::XvfbServer &server;
  vztest::TempDir &home;
  Display *display = nullptr;
  pid_t pid = -1;
  Window main = 0, recording = 0;
  std::string log;
  int starts = 0;
  std::map<std::string, std::string> environment;
};

TEST(ProgramRecord, ATypedPathIsTheFirstBatchsAfterARestartAndAnEmptyOneIsNamed) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  vztest::TempDir home;
  std::string take = home.file("take1.mov");
  // Nothing names a recording path yet: the first batch starts empty.
  RecordingProgram program(server, home, {{"RECORD_MODE_0", "1"}, {"RECORD_DURATION_0", "1"}});
  ASSERT_TRUE(program.open()) << program.printed();

  program.press_rec();
  std::string printed = progdriver::wait_for_text(program.log, 30, [](const std::string &text) {
    return text.find("path is empty") != std::string::npos;
  });
  EXPECT_NE(printed.find("The batch's path is empty: there is no file to record to."),
            std::string::npos)
      << printed;
  // The error window opens at the pointer, over the recording window.
  Window errors = progdriver::find_window(program.display, "Vizavuv: Errors", 20);
  ASSERT_TRUE(errors);
  progdriver::send_close(program.display, errors);
  ASSERT_TRUE(vztest::wait_until(
      [&] { return !progdriver::find_mapped_window(program.display, "Vizavuv: Errors", 0); },
      20000));

  // The path box is the first row's second child, after its title.
  Child path = row_at(program.children(), 10).at(1);
  program.click(path, 20, path.h / 2);
  progdriver::xdotool(server.display(), "type --delay 20 " + vztest::shell_quote(take));
  program.press_rec();
  ASSERT_TRUE(take_ends(take)) << program.printed();
  ASSERT_EQ(program.quit(), 0) << program.printed();
  {
    GX_Hash kept(home.file(".razoz/Vizavuv_rc").c_str());
    kept.load();
    char text[1024] = "";
    kept.get("RECORD_PATH", text);
    EXPECT_EQ(std::string(text), take);
  }

  // The next start records into the same file at once.
  ASSERT_EQ(unlink(take.c_str()), 0);
  ASSERT_TRUE(program.open()) << program.printed();
  program.press_rec();
  EXPECT_TRUE(take_ends(take)) << program.printed();
  ASSERT_EQ(program.quit(), 0) << program.printed();
  GX_Hash kept(home.file(".razoz/Vizavuv_rc").c_str());
  kept.load();
  char text[1024] = "";
  kept.get("RECORD_PATH_0", text);
  EXPECT_EQ(std::string(text), take);
}

// The rows of the batch list, by the red News text every row has: the top
// of each row's text and the pitch between rows.
struct ListRows {
  int first = -1, pitch = 0;
};

bool reddish(const uint8_t *p) { return p[0] > 160 && p[1] < 90 && p[2] < 90; }

ListRows find_rows(Display *display, const Child &list, int news_x, int news_w) {
  std::vector<uint8_t> rgb = progdriver::grab_rgb(display, list.id, 0, 0, list.w, list.h);
  ListRows rows;
  if (rgb.size() != (size_t)list.w * list.h * 3) return rows;
  std::vector<int> tops;
  bool in_text = false;
  for (int y = 0; y < list.h; y++) {
    bool red = false;
    for (int x = news_x; x < news_x + news_w && !red; x++)
      red = reddish(&rgb[((size_t)y * list.w + x) * 3]);
    if (red && !in_text) tops.push_back(y);
    in_text = red;
  }
  if (tops.size() >= 2) {
    rows.first = tops[0];
    rows.pitch = tops[1] - tops[0];
  }
  return rows;
}

TEST(ProgramRecord, RecGoesOnThroughTheEnabledBatchesAndTheListShowsItWhole) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  vztest::TempDir home;
  std::string takes[4];
  // Four timed batches of a second; the second and the fourth are off.
  std::map<std::string, std::string> settings = {{"TOTAL_BATCHES", "4"}};
  for (int i = 0; i < 4; i++) {
    takes[i] = home.file("take" + std::to_string(i + 1) + ".mov");
    std::string n = std::to_string(i);
    settings["RECORD_PATH_" + n] = takes[i];
    settings["RECORD_MODE_" + n] = "1";
    settings["RECORD_DURATION_" + n] = "1";
    settings["BATCH_ENABLED_" + n] = i % 2 ? "0" : "1";
  }
  settings["RECORD_PATH"] = takes[0];
  // The codec of a fresh start, whose name is the longest of the format's.
  settings["RECORD_VIDEO_CODEC"] = "yuv2";
  // A Start time column wider than its text, as a user may leave it.
  settings["BATCH_COLUMNWIDTH_3"] = "150";
  RecordingProgram program(server, home, settings);
  ASSERT_TRUE(program.open()) << program.printed();

  // The batch list: the widest child below the batch buttons.
  std::vector<Child> children = program.children();
  Child list = {};
  for (const Child &c : children)
    if (c.w > list.w && c.h > 100) list = c;
  ASSERT_TRUE(list.id);
  const int widths[] = {30, 200, 100, 150, 100, 100, 70};
  int news_x = 2 + widths[0] + widths[1], mode_x = news_x;
  for (int i = 2; i < 6; i++) mode_x += widths[i];
  ListRows rows;
  ASSERT_TRUE(vztest::wait_until(
      [&] { return (rows = find_rows(program.display, list, news_x, widths[2])).pitch > 0; },
      20000));
  auto row_y = [&](int row) { return rows.first + row * rows.pitch + 4; };

  // The third batch records first and so holds material; its first take
  // is put aside.
  program.click(list, 100, row_y(2));
  program.press_activate();
  program.press_rec();
  ASSERT_TRUE(take_ends(takes[2])) << program.printed();
  std::string first_take = home.file("take3-first.mov");
  ASSERT_EQ(rename(takes[2].c_str(), first_take.c_str()), 0);

  // Rec on the first batch records it, skips the second, which is off, and
  // goes on at once to the third, which holds material; the fourth is off.
  program.click(list, 100, row_y(0));
  program.press_activate();
  program.press_rec();
  EXPECT_TRUE(take_ends(takes[0])) << program.printed();
  EXPECT_TRUE(take_ends(takes[2])) << "Rec ended after its own batch\n" << program.printed();
  EXPECT_NE(access(takes[1].c_str(), F_OK), 0);
  EXPECT_NE(access(takes[3].c_str(), F_OK), 0);

  // With the fourth batch highlighted, the News of the first and the third
  // take, both on the disk, read alike ("File exists"), and unlike the
  // second's, which has no file ("OK").
  program.click(list, 100, row_y(3));
  auto news = [&](int row) {
    return progdriver::grab_rgb(program.display, list.id, news_x, rows.first + row * rows.pitch - 2,
                                widths[2] - 4, rows.pitch - 2);
  };
  bool alike = vztest::wait_until([&] { return news(0) == news(2) && news(0) != news(1); }, 20000);
  EXPECT_TRUE(alike) << "the finished take's News does not read as a file on the disk";

  // Every column of the list lies inside it, the Mode column with its
  // text (red in the current batch's row, the third), and nothing of the
  // window's text lies past its right edge.
  XWindowAttributes window;
  XGetWindowAttributes(program.display, program.recording, &window);
  EXPECT_GE(list.w, mode_x + widths[6] + 2);
  for (const Child &c : program.children())
    EXPECT_LE(c.x + c.w, window.width) << "a child at " << c.x << "," << c.y << " is cut off";
  std::vector<uint8_t> mode = progdriver::grab_rgb(program.display, list.id, mode_x, row_y(2) - 4,
                                                   widths[6] - 2, rows.pitch - 2);
  int red = 0;
  for (size_t p = 0; p + 3 <= mode.size(); p += 3) red += reddish(&mode[p]);
  EXPECT_GT(red, 10) << "the Mode column shows no text";
  const char *shot = getenv("VZ_RECORD_SCREENSHOT");
  if (shot)
    vztest::run_command("xwd -display " + server.display() + " -root -silent | convert xwd:- " +
                        std::string(shot));
  EXPECT_EQ(program.quit(), 0) << program.printed();
}

// The rows of X that hold a red pixel in column X0 + I of RGB (W pixels a
// row, H rows), one bit a row, for I from 0 to N - 1.
std::vector<uint64_t> red_columns(const std::vector<uint8_t> &rgb, int w, int h, int x0, int n) {
  std::vector<uint64_t> columns(n > 0 ? n : 0);
  for (int i = 0; i < n; i++)
    for (int y = 0; y < h && y < 64; y++)
      if (x0 + i >= 0 && x0 + i < w && reddish(&rgb[((size_t)y * w + x0 + i) * 3]))
        columns[i] |= (uint64_t)1 << y;
  return columns;
}

// The first and last column with red in it; false when none has.
bool red_extent(const std::vector<uint64_t> &columns, int &first, int &last) {
  first = last = -1;
  for (int i = 0; i < (int)columns.size(); i++)
    if (columns[i]) {
      if (first < 0) first = i;
      last = i;
    }
  return first >= 0;
}

// A batch that starts on Sunday at midnight and runs no time reads
// "Sun 0:00:00.000" under Start time and "0:00:00.000" under Duration: the
// end of the one shows the same pixels as the other, so the day and time
// show whole, also where an earlier run kept the column narrower.
TEST(ProgramRecord, TheStartTimeColumnShowsTheDayAndTimeWhole) {
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  vztest::TempDir home;
  std::map<std::string, std::string> settings = {{"TOTAL_BATCHES", "2"},
                                                 {"BATCH_COLUMNWIDTH_3", "100"},
                                                 {"RECORD_PATH", home.file("take1.mov")}};
  for (const char *n : {"0", "1"}) {
    settings[std::string("RECORD_STARTDAY_") + n] = "0";
    settings[std::string("RECORD_STARTTIME_") + n] = "0";
    settings[std::string("RECORD_DURATION_") + n] = "0";
  }
  RecordingProgram program(server, home, settings);
  ASSERT_TRUE(program.open()) << program.printed();
  Child list = {};
  for (const Child &c : program.children())
    if (c.w > list.w && c.h > 100) list = c;
  ASSERT_TRUE(list.id);
  const int news_x = 2 + 30 + 200, news_w = 100;
  ListRows rows;
  ASSERT_TRUE(vztest::wait_until(
      [&] { return (rows = find_rows(program.display, list, news_x, news_w)).pitch > 0; }, 20000));
  // The first row, the current batch's, is red in every column.
  int row_h = rows.pitch - 1;
  std::vector<uint8_t> row =
      progdriver::grab_rgb(program.display, list.id, 0, rows.first - 2, list.w, row_h);
  ASSERT_EQ(row.size(), (size_t)list.w * row_h * 3);
  const char *shot = getenv("VZ_RECORD_SCREENSHOT");
  if (shot)
    vztest::run_command("xwd -display " + server.display() + " -root -silent | convert xwd:- " +
                        std::string(shot));
  ASSERT_EQ(program.quit(), 0) << program.printed();

  // The columns as the window left them.
  GX_Hash kept(home.file(".razoz/Vizavuv_rc").c_str());
  kept.load();
  int start_x = news_x + news_w, start_w = kept.get("BATCH_COLUMNWIDTH_3", 0);
  int duration_x = start_x + start_w;
  std::vector<uint64_t> start = red_columns(row, list.w, row_h, start_x, start_w);
  std::vector<uint64_t> duration = red_columns(row, list.w, row_h, duration_x, 100);
  int s0, s1, d0, d1;
  ASSERT_TRUE(red_extent(start, s0, s1));
  ASSERT_TRUE(red_extent(duration, d0, d1));
  int n = d1 - d0 + 1;
  ASSERT_GT(s1 - s0 + 1, n) << "the day is missing";
  EXPECT_TRUE(
      std::equal(duration.begin() + d0, duration.begin() + d1 + 1, start.begin() + s1 - n + 1))
      << "the start time is cut off in a column of " << start_w;
}

// The rows of text in the batch list's News column, which is red in
// every row.
int count_rows(Display *display, const Child &list, int news_x, int news_w) {
  std::vector<uint8_t> rgb = progdriver::grab_rgb(display, list.id, 0, 0, list.w, list.h);
  if (rgb.size() != (size_t)list.w * list.h * 3) return -1;
  int rows = 0;
  bool in_text = false;
  for (int y = 0; y < list.h; y++) {
    bool red = false;
    for (int x = news_x; x < news_x + news_w && !red; x++)
      red = reddish(&rgb[((size_t)y * list.w + x) * 3]);
    rows += red && !in_text;
    in_text = red;
  }
  return rows;
}

// A window of two colour halves over the screen's captured area, and the
// pixels of those colours that the "Video in" window shows.
class CapturedArea {
 public:
  CapturedArea(Display *display, int x, int y, int w, int h) : display(display), w(w), h(h) {
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, w, h, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
  }
  ~CapturedArea() { XDestroyWindow(display, window); }
  void paint(uint32_t left, uint32_t right) {
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, left);
    XFillRectangle(display, window, gc, 0, 0, w / 2, h);
    XSetForeground(display, gc, right);
    XFillRectangle(display, window, gc, w / 2, 0, w - w / 2, h);
    XFreeGC(display, gc);
    XSync(display, False);
  }
  // Whether MONITOR shows many pixels of both colours; the area is painted
  // again between looks, since a paint may come before the window is up.
  bool shown_in(Window monitor, uint32_t left, uint32_t right) {
    return vztest::wait_until(
        [&] {
          paint(left, right);
          XWindowAttributes a;
          if (!XGetWindowAttributes(display, monitor, &a)) return false;
          std::vector<uint8_t> rgb =
              progdriver::grab_rgb(display, monitor, 0, 0, a.width, a.height);
          return pixels_near(rgb, left) > 2000 && pixels_near(rgb, right) > 2000;
        },
        20000);
  }

 private:
  static int pixels_near(const std::vector<uint8_t> &rgb, uint32_t color) {
    int n = 0;
    for (size_t p = 0; p + 3 <= rgb.size(); p += 3)
      n += abs(rgb[p] - (int)(color >> 16 & 0xff)) < 40 &&
           abs(rgb[p + 1] - (int)(color >> 8 & 0xff)) < 40 &&
           abs(rgb[p + 2] - (int)(color & 0xff)) < 40;
    return n;
  }
  Display *display;
  Window window;
  int w, h;
};

// The monitor's capture counts into the batch that was current when it
// began. Deleting that batch while only monitoring, as the current batch
// and again after another batch was activated, deleting one it does not
// use and adding new ones leave it showing the screen, and the program
// quits cleanly with the batches that are left.
TEST(ProgramRecord, DeletingTheMonitorsBatchKeepsItMonitoring) {
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  vztest::TempDir home;
  std::map<std::string, std::string> settings = {{"TOTAL_BATCHES", "4"},
                                                 {"RECORD_VIDEO_X", "900"},
                                                 {"RECORD_VIDEO_Y", "50"},
                                                 {"RMONITOR_X", "300"},
                                                 {"RMONITOR_Y", "560"}};
  std::string takes[4];
  for (int i = 0; i < 4; i++) {
    takes[i] = home.file("take" + std::to_string(i + 1) + ".mov");
    settings["RECORD_PATH_" + std::to_string(i)] = takes[i];
  }
  settings["RECORD_PATH"] = takes[0];
  RecordingProgram program(server, home, settings);
  ASSERT_TRUE(program.open()) << program.printed();
  Window monitor = progdriver::find_window(program.display, "Vizavuv: Video in", 20);
  ASSERT_TRUE(monitor);
  CapturedArea area(program.display, 900, 50, 320, 240);
  ASSERT_TRUE(area.shown_in(monitor, 0xff0000, 0x00ff00)) << "the monitor shows no picture";

  Child list = {};
  for (const Child &c : program.children())
    if (c.w > list.w && c.h > 100) list = c;
  ASSERT_TRUE(list.id);
  const int news_x = 2 + 30 + 200, news_w = 100;
  ListRows rows;
  ASSERT_TRUE(vztest::wait_until(
      [&] { return (rows = find_rows(program.display, list, news_x, news_w)).pitch > 0; }, 20000));
  auto select_row = [&](int row) { program.click(list, 100, rows.first + row * rows.pitch + 4); };
  // The batch buttons after their title: Activate, Start, Delete, New; false
  // once the window is gone.
  auto press = [&](int button) {
    std::vector<Child> buttons = first_row_of(program.children(), 6);
    if (buttons.size() != 6) return false;
    program.click(buttons[button], 5, 5);
    return true;
  };
  const int activate = 1, remove = 3, add = 4;
  // The current batch's row is red in the Path column too.
  auto current_row = [&](int row) {
    std::vector<uint8_t> path = progdriver::grab_rgb(
        program.display, list.id, 40, rows.first + row * rows.pitch, 180, rows.pitch - 2);
    int red = 0;
    for (size_t p = 0; p + 3 <= path.size(); p += 3) red += reddish(&path[p]);
    return red > 10;
  };
  // Each step: the row selected first (-1: none), the button, the rows
  // left and the current row after it.
  struct Step {
    int row, button, rows, current;
  } steps[] = {// The current batch, the monitor's, goes: the second becomes current.
               {0, remove, 3, 0},
               // Another batch is activated, and the monitor's, no longer current,
               // goes.
               {1, activate, 3, 1},
               {0, remove, 2, 0},
               // A batch the monitor does not use goes, and two new ones come.
               {1, remove, 1, 0},
               {-1, add, 2, 0},
               {-1, add, 3, 0}};
  for (const Step &step : steps) {
    if (step.row >= 0) select_row(step.row);
    ASSERT_TRUE(press(step.button)) << program.printed();
    ASSERT_TRUE(vztest::wait_until(
        [&] {
          return count_rows(program.display, list, news_x, news_w) == step.rows &&
                 current_row(step.current);
        },
        20000))
        << "not " << step.rows << " rows with row " << step.current << " current\n"
        << program.printed();
  }

  EXPECT_TRUE(area.shown_in(monitor, 0x0000ff, 0xffff00)) << "the monitor stopped\n"
                                                          << program.printed();
  ASSERT_EQ(program.quit(), 0) << program.printed();
  EXPECT_EQ(program.printed().find("AddressSanitizer"), std::string::npos) << program.printed();
  GX_Hash kept(home.file(".razoz/Vizavuv_rc").c_str());
  kept.load();
  EXPECT_EQ(kept.get("TOTAL_BATCHES", 0), 3);
  char text[1024] = "";
  kept.get("RECORD_PATH_0", text);
  EXPECT_EQ(std::string(text), takes[2]);
}

// Sound and picture from one DV camera on a 1394 bus that stands in for the
// machine's inside the program: the recording opens one frame device, whose
// receiver the picture shares with the sound.
TEST(ProgramRecord, SoundAndPictureFromOneCameraOpenOneReceiver) {
  VZ_REQUIRE_PROGRAM("xdotool");
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  vztest::TempDir home;
  std::string camera = home.file("camera.dv");
  ASSERT_EQ(vztest::run_command("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                "testsrc=size=720x576:rate=25:duration=1.98 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000:duration=2.1 -c:v dvvideo "
                                "-pix_fmt yuv420p -c:a pcm_s16le -ac 2 -ar 48000 -f dv " +
                                vztest::shell_quote(camera)),
            0);
  std::string take = home.file("take1.mov");
  std::string report = home.file("receivers");
  RecordingProgram program(server, home,
                           {{"VIDEO_IN_DRIVER", "5"},
                            {"AUDIOINDRIVER", "6"},
                            {"RECORD_AUDIO", "1"},
                            {"RECORD_AUDIO_CODEC", "twos"},
                            {"IN_SAMPLERATE", "48000"},
                            {"IN_CHANNELS", "2"},
                            {"RECORD_W", "720"},
                            {"RECORD_H", "576"},
                            {"IN_FRAMERATE", "25"},
                            {"RECORD_PATH", take},
                            {"RECORD_MODE_0", "1"},
                            {"RECORD_DURATION_0", "1"}});
  // The program's sanitizer runtime comes first among its libraries
  // whatever is preloaded.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  program.environment = {
      {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"},
      {"LD_PRELOAD", VZ_STANDIN1394_PRELOAD},
      {"VZ_STANDIN_DV", camera},
      {"VZ_STANDIN_REPORT", report}};
  ASSERT_TRUE(program.open()) << program.printed();

  program.press_rec();
  ASSERT_TRUE(take_ends(take)) << program.printed();
  EXPECT_EQ(take_frames(take), 25);
  EXPECT_EQ(mediatest::ffprobe_field(take, 1, "codec_type"), "audio");
  std::string most_open;
  vztest::read_file(report, most_open);
  EXPECT_EQ(most_open, "1\n") << "frame devices open at one time";
  EXPECT_EQ(program.quit(), 0) << program.printed();
}

}  // namespace
