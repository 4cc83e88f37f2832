// The program's windows as a user opens them, checked for widgets and texts
// that do not fit: under a private X server, each window's tree of
// sub-windows (no two mapped siblings overlap, each lies inside its parent)
// and the texts and pictures the toolkit logs as drawn straight onto a
// window (GX_LAYOUT_LOG): each inside its window, none under a sub-window
// of it, and on the pages that ask, no text over a picture. Lists are
// checked in the screenshot: their background picture reaches their bottom.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const Box &o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool inside(int outer_w, int outer_h) const {
    return x >= 0 && y >= 0 && x + w <= outer_w && y + h <= outer_h;
  }
  std::string text() const {
    return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
  }
};

// One line of the layout log: a text or a picture drawn onto WINDOW.
struct Drawn {
  bool text = false;
  Box box;
  // The window's size when it was drawn.
  int window_w = 0, window_h = 0;
  std::string caption;
};

std::map<Window, std::vector<Drawn>> read_log(const std::string &path) {
  std::map<Window, std::vector<Drawn>> drawn;
  std::string data;
  vztest::read_file(path, data);
  std::istringstream lines(data);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind, id;
    Drawn d;
    if (!(in >> kind >> id >> d.box.x >> d.box.y >> d.box.w >> d.box.h >> d.window_w >> d.window_h))
      continue;
    d.text = kind == "text";
    if (d.text) std::getline(in >> std::ws, d.caption);
    drawn[(Window)strtoul(id.c_str(), nullptr, 16)].push_back(d);
  }
  return drawn;
}

// What does not fit in the tree of WINDOW (W x H), one text a fault.
// DEPTH levels of sub-windows are looked into, all when it is 0. With
// PICTURES, texts must also keep off the pictures drawn beside them
// (not for buttons and toggles, whose captions lie on their faces).
void tree_faults(Display *display, Window window, int w, int h, const std::string &path,
                 const std::map<Window, std::vector<Drawn>> &drawn, bool pictures, int depth,
                 std::set<std::string> &faults) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  std::vector<std::pair<Window, Box>> shown;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
    // A window parked wholly outside its parent is hidden on purpose.
    if (a.x + a.width <= 0 || a.y + a.height <= 0 || a.x >= w || a.y >= h) continue;
    shown.push_back({children[i], Box{a.x, a.y, a.width, a.height}});
  }
  if (children) XFree(children);
  auto name = [&](Window child) {
    std::ostringstream out;
    out << path << "/0x" << std::hex << child;
    return out.str();
  };
  for (size_t i = 0; i < shown.size(); i++) {
    const Box &b = shown[i].second;
    if (!b.inside(w, h))
      faults.insert(name(shown[i].first) + " " + b.text() + " is not inside its parent " +
                    std::to_string(w) + "x" + std::to_string(h));
    for (size_t j = i + 1; j < shown.size(); j++)
      if (b.overlaps(shown[j].second))
        faults.insert(name(shown[i].first) + " " + b.text() + " overlaps " + name(shown[j].first) +
                      " " + shown[j].second.text());
  }
  auto found = drawn.find(window);
  if (found != drawn.end()) {
    for (const Drawn &d : found->second) {
      // What was drawn at another size has been drawn again since.
      if (d.window_w != w || d.window_h != h) continue;
      std::string what =
          (d.text ? "text \"" + d.caption + "\" " : "picture ") + d.box.text() + " in " + path;
      if (!d.box.inside(w, h))
        faults.insert(what + " is not inside " + std::to_string(w) + "x" + std::to_string(h));
      for (const auto &child : shown)
        if (d.box.overlaps(child.second))
          faults.insert(what + " lies under " + name(child.first) + " " + child.second.text());
      if (d.text && pictures)
        for (const Drawn &p : found->second)
          if (!p.text && p.box.w < w && p.box.h < h && d.box.overlaps(p.box))
            faults.insert(what + " runs into the picture " + p.box.text());
    }
  }
  if (depth != 1)
    for (const auto &child : shown)
      tree_faults(display, child.first, child.second.w, child.second.h, name(child.first), drawn,
                  pictures, depth - 1, faults);
}

// The program with the default project's three tracks, the tip of the
// day off, the playback's audio on a device this machine lacks, and render
// output to a movie with a long codec name.
class LayoutProgram : public testing::Test {
 public:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    VZ_REQUIRE_PROGRAM("ffmpeg");
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    XSetErrorHandler(progdriver::ignore_x_error);
    log = home.file("layout.log");
    setenv("GX_LAYOUT_LOG", log.c_str(), 1);
  }
  // The settings the program starts with; with WIDE_COMPOSITOR the
  // compositor is wide enough for its controls in one row, else it takes
  // the size the program gives it on this screen.
  // EXTRA settings go in last, over the others.
  void write_settings(bool wide_compositor,
                      const std::vector<std::pair<std::string, int>> &extra = {}) {
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    // OSS, whose device is not there: playing reports it.
    settings.update("AUDIO_OUT_DRIVER_0", 0);
    settings.update("RENDER_FORMAT", 3);
    settings.update("RENDER_VIDEO_CODEC", "yuv2");
    if (wide_compositor) {
      settings.update("CWINDOW_X", 280);
      settings.update("CWINDOW_Y", 0);
      settings.update("CWINDOW_W", 1000);
      settings.update("CWINDOW_H", 600);
    }
    settings.update("MWINDOW_W", 1280);
    // A list of jobs taller than the list's background picture.
    settings.update("BATCHRENDER_H", 700);
    for (const auto &setting : extra) settings.update(setting.first.c_str(), setting.second);
    ASSERT_EQ(0, settings.save());
  }
  void TearDown() override {
    unsetenv("GX_LAYOUT_LOG");
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
  }
  void start(const std::vector<std::string> &args) {
    pid = progdriver::start_program(args, home.path(), server.display(), home.file("output"));
    ASSERT_GT(pid, 0);
    main = progdriver::find_mapped_window(display, "Vizavuv: Program", 60);
    if (!main) main = progdriver::find_mapped_window(display, "Vizavuv", 5);
    ASSERT_TRUE(main) << progdriver::printed(home.file("output"));
  }
  int xdo(Window window, int x, int y, const std::string &action) {
    return progdriver::xdotool(server.display(), "mousemove --window " + std::to_string(window) +
                                                     " " + std::to_string(x) + " " +
                                                     std::to_string(y) + " sleep 0.2 " + action);
  }
  // The window titled TITLE that ACTION opens, ACTION repeated while none
  // shows (the program may not take input yet).
  Window open(const std::function<void()> &action, const std::string &title) {
    for (int attempt = 0; attempt < 5; attempt++) {
      action();
      if (Window w = progdriver::find_mapped_window(display, title, 5)) return w;
    }
    return 0;
  }
  // The faults of WINDOW once its layout has settled: the same twice in a
  // row (widgets are placed and drawn after the window maps).
  std::set<std::string> settled_faults(Window window, bool pictures, int depth) {
    std::set<std::string> last, now;
    for (int i = 0; i < 40; i++) {
      usleep(250000);
      XWindowAttributes a;
      if (!XGetWindowAttributes(display, window, &a)) break;
      now.clear();
      tree_faults(display, window, a.width, a.height, "", read_log(log), pictures, depth, now);
      if (i > 2 && now == last) break;
      last = now;
    }
    return now;
  }
  // 1 when the list at WINDOW's (X, Y), empty below its middle, shows
  // there its background picture (the theme's colour) down to its border
  // along its right edge, nowhere the bare white a list is filled with
  // beneath it: the picture reaches the bottom.
  bool list_filled(Window window, int x, int y, std::string &seen) {
    XRaiseWindow(display, window);
    Window list = progdriver::window_at(display, window, x, y);
    XWindowAttributes a;
    if (!list || !XGetWindowAttributes(display, list, &a)) return false;
    bool filled = false;
    vztest::wait_until(
        [&] {
          std::vector<uint8_t> edge =
              progdriver::grab_rgb(display, list, a.width - 5, 0, 1, a.height);
          seen = "list " + Box{a.x, a.y, a.width, a.height}.text();
          filled = edge.size() == (size_t)a.height * 3;
          for (int j = a.height / 2; j < a.height - 4 && filled; j++)
            if (edge[j * 3] == 0xff && edge[j * 3 + 1] == 0xff && edge[j * 3 + 2] == 0xff) {
              seen += ": white at the right edge from y " + std::to_string(j);
              filled = false;
            }
          return filled;
        },
        5000);
    return filled;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  std::string log;
  pid_t pid = -1;
  Window main = 0;
};

struct WindowCase {
  const char *name;
  // The window checked.
  const char *title;
  // Opens it, from the main window MAIN; null when it shows at start-up.
  std::function<void(LayoutProgram &, Window main)> open;
  // Points of the window inside lists whose background is checked.
  std::vector<std::pair<int, int>> lists;
  // Started with a tone to play.
  bool tone = false;
  // Texts drawn onto a page keep off the pictures drawn there.
  bool pictures = false;
  // When set, only the sub-window of the window at this point is checked.
  std::pair<int, int> part = {-1, -1};
  // Levels of sub-windows checked; 0 for all.
  int depth = 0;
  // The compositor at the size the program gives it, not widened.
  bool default_compositor = false;
  // Settings the program starts with besides the usual ones.
  std::vector<std::pair<std::string, int>> settings;
};

void PrintTo(const WindowCase &c, std::ostream *out) { *out << c.name; }

void keys(LayoutProgram &t, Window main, const std::string &key) {
  t.xdo(main, 100, 200, "key " + key);
}

// Preferences, then the page whose tab lies at X of the tab row.
std::function<void(LayoutProgram &, Window)> page(int x) {
  return [x](LayoutProgram &t, Window main) {
    keys(t, main, "shift+p");
    Window prefs = progdriver::find_mapped_window(t.display, "Vizavuv: Preferences", 10);
    if (prefs) t.xdo(prefs, x, 15, "click 1");
  };
}

// The window titled TITLE, shown at start-up, with one setting besides the
// usual ones.
WindowCase with_setting(const char *name, const char *title, const std::string &setting,
                        int value) {
  WindowCase c{name, title, nullptr};
  c.settings = {{setting, value}};
  return c;
}

const WindowCase kWindows[] = {
    // The audio device's failure, told when playing starts.
    {"ErrorWindow",
     "Vizavuv: Errors",
     [](LayoutProgram &t, Window main) { keys(t, main, "space"); },
     {},
     true},
    {"PerformancePage", "Vizavuv: Preferences", page(240)},
    {"AboutPage", "Vizavuv: Preferences", page(416), {}, false, true},
    {"RenderWindow", "Vizavuv: Render",
     [](LayoutProgram &t, Window main) { keys(t, main, "shift+r"); }},
    // Its "Video settings..." button.
    {"VideoCompression", "Vizavuv: Video Compression",
     [](LayoutProgram &t, Window main) {
       keys(t, main, "shift+r");
       if (Window render = progdriver::find_mapped_window(t.display, "Vizavuv: Render", 10))
         t.xdo(render, 150, 133, "click 1");
     }},
    // Its controls and what is drawn beside them (the status light); the
    // meters' scales are not looked into.
    {"Compositor", "Vizavuv: Compositor", nullptr, {}, false, false, {-1, -1}, 1},
    // At its width on this screen, too narrow for its controls in one row;
    // the meters' scales too.
    {"CompositorAtDefaultWidth",
     "Vizavuv: Compositor",
     nullptr,
     {},
     false,
     false,
     {-1, -1},
     0,
     true},
    // The button bar and the clock, the time ruler, the zoom bar's menus
    // and the status bar's progress bar.
    {"MainWindow", "Vizavuv: Program", nullptr},
    // At its width on this screen, narrower than the zoom bar's widgets in
    // one row; narrower than the button bar's buttons beside the clock; and
    // asked to be narrower than the window lets itself be made.
    with_setting("MainWindowAtDefaultWidth", "Vizavuv: Program", "MWINDOW_W", 853),
    with_setting("MainWindowAt815", "Vizavuv: Program", "MWINDOW_W", 815),
    with_setting("MainWindowAtNarrowest", "Vizavuv: Program", "MWINDOW_W", 1),
    // At the size the program gives it on this screen, and at the least
    // width it allows.
    {"ViewerAtDefaultWidth", "Vizavuv: Viewer", nullptr},
    with_setting("ViewerAtNarrowest", "Vizavuv: Viewer", "VWINDOW_W", 1),
    {"Resources", "Vizavuv: Resources", nullptr, {{50, 200}, {250, 200}}},
    {"BatchRender",
     "Vizavuv: Batch Render",
     [](LayoutProgram &t, Window main) { keys(t, main, "shift+b"); },
     {{300, 300}}},
    // The patch bay, once a shared track is attached to Audio 1 from its
    // track's popup menu.
    {"PatchBayWithEffect",
     "",
     [](LayoutProgram &t, Window main) {
       t.xdo(main, 500, 185, "click 3");
       t.xdo(main, 540, 196, "click 1");
       if (Window attach = progdriver::find_mapped_window(t.display, "Vizavuv: Attach Effect", 10))
         t.xdo(attach, 370, 39, "click --repeat 2 --delay 80 1");
     },
     {},
     false,
     false,
     {120, 150}},
};

class LayoutOfWindow : public LayoutProgram, public testing::WithParamInterface<WindowCase> {};

TEST_P(LayoutOfWindow, EverythingFits) {
  const WindowCase &c = GetParam();
  write_settings(!c.default_compositor, c.settings);
  if (HasFatalFailure()) return;
  std::vector<std::string> args;
  if (c.tone) {
    std::string tone = home.file("tone.wav");
    ASSERT_EQ(0, vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i sine=r=48000 -t 1 " +
                                     vztest::shell_quote(tone)));
    args.push_back(tone);
  }
  start(args);
  Window window = main;
  if (c.title[0]) {
    window = c.open ? open([&] { c.open(*this, main); }, c.title)
                    : progdriver::find_mapped_window(display, c.title, 30);
  } else {
    // The main window itself, once the effect is attached.
    c.open(*this, main);
    ASSERT_TRUE(vztest::wait_until(
        [&] {
          std::string backup;
          vztest::read_file(home.file(".razoz/backup.xml"), backup);
          return backup.find("PLUGIN") != std::string::npos;
        },
        30000))
        << "no effect attached";
  }
  ASSERT_TRUE(window) << c.title << " did not open\n" << progdriver::printed(home.file("output"));
  if (c.part.first >= 0) {
    int x, y;
    Window child = 0;
    XTranslateCoordinates(display, window, window, c.part.first, c.part.second, &x, &y, &child);
    ASSERT_TRUE(child);
    window = child;
  }
  for (const std::string &fault : settled_faults(window, c.pictures, c.depth))
    ADD_FAILURE() << fault;
  for (const auto &point : c.lists) {
    std::string seen;
    EXPECT_TRUE(list_filled(window, point.first, point.second, seen)) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutOfWindow, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<WindowCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
