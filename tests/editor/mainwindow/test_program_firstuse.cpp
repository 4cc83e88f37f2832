// The editor as a new user first meets it: the real program under private
// X servers with fresh homes, driven from outside. Every way of moving the
// insertion point shows one position everywhere, the file box enters
// directories, windows open on the screen in the default layout, sound
// plays through ALSA out of the box (and on the system clock without a
// device), failures reach the error window, and a TERM always ends it.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "editor/devices/esoundclient.h"
#include "editor/devices/playbackconfig.h"
#include "editor/windows/cplayback.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool inside(int root_w, int root_h) const {
    return x >= 0 && y >= 0 && x + w <= root_w && y + h <= root_h;
  }
};

std::string text_of(const Rect &r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

// Waits up to SECONDS for DONE.
bool wait_for(const std::function<bool()> &done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(50000);
  }
  return true;
}

std::string read_text(const std::string &path) {
  std::string data;
  vztest::read_file(path, data);
  return data;
}

// The value of the attribute NAME in the XML text, or "" when absent.
std::string attribute(const std::string &xml, const std::string &name) {
  size_t at = xml.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  return xml.substr(at, xml.find('"', at) - at);
}

int count_of(const std::string &text, const std::string &what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
  return count;
}

// Pixels of a window, as X gives them.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned long> pixels;
  unsigned long at(int x, int y) const { return pixels[(size_t)y * w + x]; }
  bool operator==(const Picture &o) const { return w == o.w && h == o.h && pixels == o.pixels; }
};

// One run of the program on its own X server with a fresh home.
class Editor {
 public:
  ~Editor() { stop(); }

  // Starts the server at W x H and the program with ARGS; SETTINGS and
  // TEXTS, when given, are written into the settings file first.
  bool start(int w, int h, const std::vector<std::string> &args = {},
             const std::vector<std::pair<const char *, int>> &settings = {},
             const std::vector<std::pair<const char *, std::string>> &texts = {}) {
    if (!server.start(w, h)) return false;
    root_w = w;
    root_h = h;
    display = XOpenDisplay(server.display().c_str());
    if (!display) return false;
    XSetErrorHandler(progdriver::ignore_x_error);
    mkdir(home.file(".razoz").c_str(), 0755);
    if (!settings.empty() || !texts.empty()) {
      GX_Hash file(home.file(".razoz/Vizavuv_rc").c_str());
      for (const auto &setting : settings) file.update(setting.first, setting.second);
      for (const auto &text : texts) file.update(text.first, text.second.c_str());
      file.save();
    }
    output = home.file("output");
    pid = progdriver::start_program(args, home.path(), server.display(), output);
    main = 0;
    wait_for(
        [&] {
          main = mapped_window({"Vizavuv", "Vizavuv: Program"});
          return main != 0;
        },
        90);
    if (!main) return false;
    // The tip of the day of a first start covers the main window.
    Window tip = 0;
    wait_for([&] { return (tip = mapped_window({"Vizavuv: Tip of the day"})) != 0; }, 20);
    if (tip) {
      tip_rect = geometry(tip);
      progdriver::send_close(display, tip);
      wait_for([&] { return !mapped_window({"Vizavuv: Tip of the day"}); }, 20);
    }
    return true;
  }

  void stop() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status;
      waitpid(pid, &status, 0);
      pid = -1;
    }
    if (display) XCloseDisplay(display);
    display = nullptr;
  }

  std::string printed() { return read_text(output); }

  // Types TEXT key by key, by name: xdotool's typing of text remaps the
  // keyboard for some characters and leaves stray keys behind.
  void type(const std::string &text) {
    static const struct {
      char c;
      const char *name;
    } names[] = {{'/', "slash"}, {'~', "asciitilde"}, {'.', "period"},
                 {'-', "minus"}, {'_', "underscore"}, {' ', "space"}};
    std::string keys;
    for (char c : text) {
      std::string name(1, c);
      for (const auto &n : names)
        if (n.c == c) name = n.name;
      keys += " " + name;
    }
    if (!keys.empty()) xdo("key --delay 30" + keys);
  }

  int xdo(const std::string &arguments) {
    return run_command("DISPLAY=" + server.display() + " xdotool " + arguments);
  }

  // The mapped top-level window with one of TITLES, or 0.
  Window mapped_window(const std::vector<std::string> &titles) {
    for (Window w : top_windows()) {
      char *name = nullptr;
      if (!XFetchName(display, w, &name) || !name) continue;
      bool found = std::find(titles.begin(), titles.end(), std::string(name)) != titles.end();
      XFree(name);
      if (found) return w;
    }
    return 0;
  }

  // The mapped children of the root window: top-level windows and popups.
  std::vector<Window> top_windows() { return children(DefaultRootWindow(display)); }

  std::vector<Window> children(Window parent) {
    std::vector<Window> out;
    Window root, up, *list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &list, &count)) return out;
    for (unsigned int i = 0; i < count; i++) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, list[i], &attributes) && attributes.map_state == IsViewable)
        out.push_back(list[i]);
    }
    if (list) XFree(list);
    return out;
  }

  // The window's rectangle on the root window.
  Rect geometry(Window w) {
    Rect r;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, w, &attributes)) return r;
    Window child;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &r.x, &r.y, &child);
    r.w = attributes.width;
    r.h = attributes.height;
    return r;
  }

  // The child of PARENT whose rectangle is the largest.
  Window largest_child(Window parent) {
    Window best = 0;
    long area = 0;
    for (Window w : children(parent)) {
      Rect r = geometry(w);
      if ((long)r.w * r.h > area) area = (long)r.w * r.h, best = w;
    }
    return best;
  }

  Picture capture(Window w) {
    Picture picture;
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, w, &attributes)) return picture;
    XImage *image =
        XGetImage(display, w, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.w = attributes.width;
    picture.h = attributes.height;
    picture.pixels.resize((size_t)picture.w * picture.h);
    for (int y = 0; y < picture.h; y++)
      for (int x = 0; x < picture.w; x++)
        picture.pixels[(size_t)y * picture.w + x] = XGetPixel(image, x, y);
    XDestroyImage(image);
    return picture;
  }

  // The window once it stopped changing: three captures in a row alike,
  // over longer than a blink of the insertion point.
  Picture settled(Window w) {
    Picture last = capture(w), now;
    int alike = 0;
    wait_for(
        [&] {
          usleep(150000);
          now = capture(w);
          alike = now == last ? alike + 1 : 0;
          last = now;
          return alike >= 2;
        },
        20);
    return last;
  }

  void click(int x, int y, int button = 1) {
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
        std::to_string(button));
  }
  void click_in(Window w, int x, int y, int button = 1) {
    Rect r = geometry(w);
    click(r.x + x, r.y + y, button);
  }
  // Away from every window: the main window loses the focus and its cursor
  // stays drawn.
  void pointer_away() { xdo("mousemove " + std::to_string(root_w - 1) + " 0"); }

  // The menu titles of the main window's bar, left to right, at their
  // middles in the bar.
  int menu_x(const std::string &title) {
    static const struct {
      const char *title;
      int x;
    } titles[] = {{"File", 22}, {"Edit", 64}, {"Audio", 201}, {"Window", 503}};
    for (const auto &t : titles)
      if (title == t.title) return t.x;
    return 0;
  }

  // The popup a click on a menu title opened: a new window without frame
  // right under the menu bar (not a tooltip).
  Window open_menu(const std::string &title) {
    std::vector<Window> before = top_windows();
    click_in(main, menu_x(title), 10);
    Window popup = 0;
    wait_for(
        [&] {
          Rect bar = geometry(main);
          for (Window w : top_windows()) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, w, &attributes);
            Rect r = geometry(w);
            if (attributes.override_redirect && r.y > bar.y + 10 && r.y < bar.y + 40 &&
                r.x <= bar.x + menu_x(title) &&
                std::find(before.begin(), before.end(), w) == before.end())
              popup = w;
          }
          return popup != 0;
        },
        10);
    return popup;
  }

  // Chooses item ITEM of the menu TITLE; SEPARATORS are the indexes of the
  // separator lines above it. Items are as high as the Window menu's six
  // plain ones share of its height.
  bool choose(const std::string &title, int item, const std::vector<int> &separators = {}) {
    if (!main) return false;
    if (!item_h) {
      Window popup = open_menu("Window");
      if (!popup) return false;
      item_h = (geometry(popup).h - 4) / 6;
      // A second click on the title closes it.
      click_in(main, menu_x("Window"), 10);
      wait_for([&] { return !is_mapped(popup); }, 5);
    }
    Window popup = open_menu(title);
    // A click lost while the window was being moved: once more.
    if (!popup) popup = open_menu(title);
    if (!popup) {
      screenshot("menu_" + title);
      return false;
    }
    int y = 2;
    for (int i = 0; i < item; i++)
      y += std::find(separators.begin(), separators.end(), i) != separators.end() ? 5 : item_h;
    click_in(popup, 20, y + item_h / 2);
    return true;
  }

  // The screen, kept for looking at after a failure.
  void screenshot(const std::string &name) {
    std::string path = "/tmp/vizavuv_firstuse_" + name + ".png";
    run_command("DISPLAY=" + server.display() + " import -window root " + shell_quote(path));
    printf("screenshot: %s\n", path.c_str());
  }

  bool is_mapped(Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable;
  }

  // File menu items.
  enum { LOAD_FILES = 1, SAVE_AS = 3, EXPORT_EDL = 6, LOAD_BACKUP = 12, SAVE_BACKUP = 13 };
  bool file_menu(int item) { return choose("File", item, {8}); }

  std::string backup_path() { return home.file(".razoz/backup.xml"); }

  // Saves the backup through the menu and returns it.
  std::string save_backup() {
    unlink(backup_path().c_str());
    file_menu(SAVE_BACKUP);
    std::string text;
    wait_for(
        [&] {
          text = read_text(backup_path());
          return text.find("</EDL>") != std::string::npos;
        },
        20);
    return text;
  }

  vztest::XvfbServer server;
  vztest::TempDir home;
  Display *display = nullptr;
  pid_t pid = -1;
  Window main = 0;
  Rect tip_rect;
  int root_w = 0, root_h = 0;
  int item_h = 0;
  std::string output;
};

// A sine of SECONDS at 48000 Hz in PATH.
bool make_sine(const std::string &path, int seconds, const std::string &extra = "") {
  return run_command("ffmpeg -nostdin -y -v error -f lavfi -i sine=f=440:r=48000 -t " +
                     std::to_string(seconds) + " " + extra + " " + shell_quote(path)) == 0;
}

// ---- One position ----

// The displays of the insertion point after a move, and the project's
// selection behind them.
struct Shown {
  Picture window;
  double start = -1, end = -1;
};

class ProgramPosition : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("xdotool");
    // A movie: frame steps move by its frames.
    std::string movie = media.file("movie.mov");
    ASSERT_EQ(run_command("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=32x24:rate=30 "
                          "-f lavfi -i sine=r=48000 -t 4 -c:v rawvideo -pix_fmt rgb24 "
                          "-c:a pcm_s16be -f mov " +
                          shell_quote(movie)),
              0);
    // At 512 samples a pixel the canvas shows about 8 seconds. The media
    // are not drawn: their pictures come in the background and would make
    // two drawings of one position differ.
    if (!editor.start(1600, 1000, {movie}, {{"ZOOM_SAMPLE", 512}, {"SHOW_ASSETS", 0}}))
      GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));
    canvas = editor.largest_child(editor.main);
    ASSERT_TRUE(canvas);
    Rect c = editor.geometry(canvas);
    // The ruler lies right above the canvas; the button bar under the menus
    // at the left, the clock beside it.
    for (Window w : editor.children(editor.main)) {
      Rect r = editor.geometry(w);
      if (r.x == c.x && r.y + r.h == c.y) ruler = w;
      if (r.y - editor.geometry(editor.main).y == 25 && r.x == editor.geometry(editor.main).x)
        buttons = w;
      if (r.y + r.h == editor.geometry(editor.main).y + editor.geometry(editor.main).h) status = r;
    }
    ASSERT_TRUE(ruler && buttons);
    transport = editor.children(buttons);
    std::sort(transport.begin(), transport.end(),
              [&](Window a, Window b) { return editor.geometry(a).x < editor.geometry(b).x; });
    ASSERT_GE(transport.size(), 9u);
    std::string backup = read_text(editor.backup_path());
    frame = 1 / atof(attribute(backup, "FRAMERATE").c_str());
    rate = atof(attribute(backup, "SAMPLERATE").c_str());
    ASSERT_GT(frame, 0);
    ASSERT_GT(rate, 0);
    ASSERT_EQ(attribute(backup, "ZOOM_SAMPLE"), "512");
    ASSERT_EQ(attribute(backup, "SHOW_ASSETS"), "0");
  }

  // What the main window shows once the pointer left it, and the selection
  // of the project it shows. The backup is saved first: the program writes
  // it only after it has handled every input sent before, so the window is
  // looked at once the move has been drawn. A move the program is still
  // busy with (a transport stop waiting for playback to end) would
  // otherwise leave the old picture still long enough to pass as settled.
  Shown shown() {
    Shown s;
    std::string backup = editor.save_backup();
    editor.pointer_away();
    s.window = editor.settled(editor.main);
    s.start = atof(attribute(backup, "SELECTION_START").c_str());
    s.end = atof(attribute(backup, "SELECTION_END").c_str());
    return s;
  }

  // After MOVE the selection is START to END (within a frame when NEAR)
  // and every display shows it: reloading the project from its backup,
  // which draws all of them from the project, changes no pixel but the
  // status bar's.
  void agree(const char *move, double start, double end, bool near = false) {
    SCOPED_TRACE(move);
    Shown after = shown();
    double slack = near ? frame + 1e-6 : 1e-6;
    EXPECT_NEAR(after.start, start, slack);
    EXPECT_NEAR(after.end, end, slack);
    editor.file_menu(Editor::LOAD_BACKUP);
    Shown again = shown();
    EXPECT_DOUBLE_EQ(again.start, after.start);
    ASSERT_EQ(after.window.w, again.window.w);
    ASSERT_EQ(after.window.h, again.window.h);
    Rect main = editor.geometry(editor.main);
    int differing = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < after.window.h; y++) {
      if (y >= status.y - main.y) break;
      for (int x = 0; x < after.window.w; x++)
        if (after.window.at(x, y) != again.window.at(x, y)) {
          if (!differing) first_x = x, first_y = y;
          differing++;
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << first_x << "," << first_y;
    if (differing) editor.screenshot(move);
    last = after.start;
  }

  // The canvas column of time T.
  int column(double t) {
    std::string backup = read_text(editor.backup_path());
    double zoom = atof(attribute(backup, "ZOOM_SAMPLE").c_str());
    double view = atof(attribute(backup, "VIEW_START").c_str());
    return (int)(t * rate / zoom - view + 0.5);
  }
  double time_of(int x) {
    std::string backup = read_text(editor.backup_path());
    double zoom = atof(attribute(backup, "ZOOM_SAMPLE").c_str());
    double view = atof(attribute(backup, "VIEW_START").c_str());
    return (x + view) * zoom / rate;
  }

  void press_button(int index) {
    Rect b = editor.geometry(transport[index]);
    editor.click(b.x + b.w / 2, b.y + b.h / 2);
  }
  void key(const std::string &name) {
    Rect c = editor.geometry(canvas);
    editor.xdo("mousemove " + std::to_string(c.x + c.w / 2) + " " + std::to_string(c.y + 60) +
               " key " + name);
  }

  vztest::TempDir media;
  Editor editor;
  Window canvas = 0, ruler = 0, buttons = 0;
  Rect status;
  std::vector<Window> transport;
  double frame = 0, rate = 0, last = 0;
};

TEST_F(ProgramPosition, EveryMoveShowsOnePositionEverywhere) {
  enum { REWIND = 0, FRAME_REVERSE = 3, FRAME_FORWARD = 5, END = 8 };
  // A click on the canvas puts the insertion point under the pointer.
  // In the body of the track, under its title.
  editor.click_in(canvas, 300, 60);
  agree("canvas click", time_of(300), time_of(300), true);
  double clicked = last;
  // A frame step goes on from there.
  press_button(FRAME_FORWARD);
  ASSERT_TRUE(wait_for(
      [&] { return atof(attribute(editor.save_backup(), "SELECTION_START").c_str()) > clicked; },
      20));
  agree("frame forward", clicked + frame, clicked + frame, true);

  key("Home");
  agree("home", 0, 0);
  // The step after Home starts at the start, not where the clock was.
  press_button(FRAME_FORWARD);
  ASSERT_TRUE(wait_for(
      [&] { return atof(attribute(editor.save_backup(), "SELECTION_START").c_str()) > 0; }, 20));
  agree("frame after home", frame, frame);

  // The end of the movie's four seconds, within a frame.
  key("End");
  agree("end", 4, 4, true);
  const double length = last;
  press_button(FRAME_REVERSE);
  ASSERT_TRUE(wait_for(
      [&] { return atof(attribute(editor.save_backup(), "SELECTION_START").c_str()) < length; },
      20));
  agree("frame reverse after end", length - frame, length - frame);

  press_button(REWIND);
  agree("rewind", 0, 0);
  press_button(END);
  agree("jump to end", length, length);

  // The ruler.
  editor.click_in(ruler, 200, editor.geometry(ruler).h / 2);
  agree("ruler click", time_of(200), time_of(200), true);
  // A click that a busy program reads only after the pointer has moved
  // on still puts the insertion point where the click was.
  ASSERT_EQ(kill(editor.pid, SIGSTOP), 0);
  editor.click_in(ruler, 120, editor.geometry(ruler).h / 2);
  editor.pointer_away();
  ASSERT_EQ(kill(editor.pid, SIGCONT), 0);
  agree("ruler click read late", time_of(120), time_of(120), true);

  // A drag over the canvas selects a region; the fields show it at once.
  Rect c = editor.geometry(canvas);
  editor.xdo("mousemove " + std::to_string(c.x + 100) + " " + std::to_string(c.y + 60) +
             " mousedown 1 sleep 0.2 mousemove " + std::to_string(c.x + 180) + " " +
             std::to_string(c.y + 60) + " sleep 0.2 mousemove " + std::to_string(c.x + 250) + " " +
             std::to_string(c.y + 60) + " sleep 0.2 mouseup 1");
  agree("drag selection", time_of(100), time_of(250), true);
  EXPECT_GT(column(last), 90);
}

// ---- The file box ----

TEST(ProgramFileBox, ReturnOnADirectoryEntersIt) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  Editor editor;
  vztest::TempDir media;
  ASSERT_TRUE(make_sine(media.file("first.wav"), 1));
  if (!editor.start(1600, 1000, {media.file("first.wav")})) GTEST_SKIP() << "no Xvfb";
  mkdir(editor.home.file("sub").c_str(), 0755);
  ASSERT_TRUE(make_sine(editor.home.file("sub/s.wav"), 1));
  ASSERT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));

  // The name field of the load window lies over the filter field, both
  // as wide as the window less 50; the directory field is at the top.
  auto open_load = [&](Window &box, Window &name, Window &directory) {
    editor.file_menu(Editor::LOAD_FILES);
    ASSERT_TRUE(wait_for([&] { return (box = editor.mapped_window({"Vizavuv: Load"})) != 0; }, 30));
    Rect b = editor.geometry(box);
    name = directory = 0;
    int name_y = 1 << 30, directory_y = 1 << 30;
    for (Window w : editor.children(box)) {
      Rect r = editor.geometry(w);
      if (r.w == b.w - 50 && r.y < name_y) name = w, name_y = r.y;
      if (r.x - b.x == 10 && r.w > b.w / 2 && r.y < directory_y) directory = w, directory_y = r.y;
    }
    ASSERT_TRUE(name && directory);
  };
  auto type_into = [&](Window field, const std::string &text) {
    Rect r = editor.geometry(field);
    editor.click(r.x + r.w - 5, r.y + r.h / 2);
    editor.xdo("key End");
    // Whatever is on either side of the insertion point goes.
    std::string clear;
    for (int i = 0; i < 60; i++) clear += " BackSpace Delete";
    editor.xdo("key --delay 5" + clear);
    // First a key that changes nothing: under the test server the first
    // key of an xdotool call is at times lost.
    editor.xdo("key End");
    editor.type(text);
    editor.xdo("key Return");
  };
  auto loaded = [&](const std::string &file) {
    return wait_for([&] { return read_text(editor.backup_path()).find(file) != std::string::npos; },
                    30);
  };

  // A directory named in the name field: Return enters it, and the next
  // name is found there.
  Window box, name, directory;
  open_load(box, name, directory);
  type_into(name, "sub");
  ASSERT_FALSE(wait_for([&] { return !editor.is_mapped(box); }, 2)) << "the box closed";
  type_into(name, "s.wav");
  EXPECT_TRUE(loaded(editor.home.file("sub/s.wav")));
  EXPECT_FALSE(editor.mapped_window({"Vizavuv: File Format"}));

  // A directory typed in the directory field: Return enters it too, and
  // never submits the directory as a file to load.
  open_load(box, name, directory);
  // A folder named in small letters and digits: xdotool remaps the
  // keyboard for capitals, which leaves stray keys behind.
  std::string other = "/tmp/vzfirstuse" + std::to_string(getpid());
  ASSERT_EQ(run_command("mkdir -p " + other), 0);
  ASSERT_TRUE(make_sine(other + "/o.wav", 1));
  type_into(directory, other);
  ASSERT_FALSE(wait_for([&] { return !editor.is_mapped(box); }, 2)) << "the box closed";
  EXPECT_FALSE(editor.mapped_window({"Vizavuv: File Format"}));
  type_into(name, "o.wav");
  EXPECT_TRUE(loaded(other + "/o.wav"));
  run_command("rm -rf " + other);
  EXPECT_FALSE(editor.mapped_window({"Vizavuv: File Format"}));
  EXPECT_TRUE(editor.mapped_window({"Vizavuv"})) << "media give the project no name";
}

// What the user chooses in the load window never names the project unless
// it is a project file: not the directory OK submits with an empty name,
// not a file whose format dialog was cancelled.
TEST(ProgramFileBox, NoDirectoryReachesTheProject) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  Editor editor;
  vztest::TempDir media;
  ASSERT_TRUE(make_sine(media.file("first.wav"), 1));
  if (!editor.start(1600, 1000, {media.file("first.wav")})) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));
  mkdir(editor.home.file("sub").c_str(), 0755);
  vztest::write_file(editor.home.file("sub/noise.bin"), std::string(4096, '\x5a'));

  auto open_load = [&]() {
    Window box = 0;
    editor.file_menu(Editor::LOAD_FILES);
    wait_for([&] { return (box = editor.mapped_window({"Vizavuv: Load"})) != 0; }, 30);
    return box;
  };
  auto name_field = [&](Window box) {
    Rect b = editor.geometry(box);
    Window name = 0;
    int name_y = 1 << 30;
    for (Window w : editor.children(box)) {
      Rect r = editor.geometry(w);
      if (r.w == b.w - 50 && r.y < name_y) name = w, name_y = r.y;
    }
    return name;
  };
  auto enter = [&](Window field, const std::string &text) {
    Rect r = editor.geometry(field);
    editor.click(r.x + 5, r.y + r.h / 2);
    editor.type(text);
    editor.xdo("key Return");
  };

  // Into sub, then OK with an empty name: the listed directory comes back
  // and is no file to load.
  Window box = open_load();
  ASSERT_TRUE(box);
  enter(name_field(box), "sub");
  enter(name_field(box), "");
  ASSERT_TRUE(wait_for([&] { return !editor.is_mapped(box); }, 20));
  EXPECT_FALSE(wait_for([&] { return editor.mapped_window({"Vizavuv: File Format"}) != 0; }, 2));

  // A file of no known format, its format dialog cancelled.
  box = open_load();
  ASSERT_TRUE(box);
  enter(name_field(box), "noise.bin");
  Window format = 0;
  ASSERT_TRUE(
      wait_for([&] { return (format = editor.mapped_window({"Vizavuv: File Format"})) != 0; }, 30));
  Rect f = editor.geometry(format);
  editor.xdo("mousemove " + std::to_string(f.x + f.w / 2) + " " + std::to_string(f.y + 10) +
             " key Escape");
  ASSERT_TRUE(wait_for([&] { return !editor.is_mapped(format); }, 20));

  EXPECT_TRUE(editor.mapped_window({"Vizavuv"})) << "the title names no directory";
  std::string backup = editor.save_backup();
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(attribute(backup, "PROJECT_PATH"), "");
  EXPECT_EQ(backup.find(editor.home.file("sub")), std::string::npos);
}

// ---- Windows on the screen ----

// The dialogs of the File menu open wholly on the W x H screen.
void check_dialogs(Editor &editor, int w, int h) {
  struct Dialog {
    int item;
    const char *title;
  } dialogs[] = {{Editor::LOAD_FILES, "Vizavuv: Load"},
                 {Editor::SAVE_AS, "Vizavuv: Save"},
                 {Editor::EXPORT_EDL, "Vizavuv: Export EDL"}};
  for (const Dialog &d : dialogs) {
    editor.file_menu(d.item);
    Window window = 0;
    bool opened = wait_for([&] { return (window = editor.mapped_window({d.title})) != 0; }, 20);
    if (!opened) editor.screenshot(d.title);
    ASSERT_TRUE(opened) << d.title;
    Rect r = editor.geometry(window);
    EXPECT_TRUE(r.inside(w, h)) << d.title << " " << text_of(r);
    progdriver::send_close(editor.display, window);
    ASSERT_TRUE(wait_for([&] { return !editor.is_mapped(window); }, 20)) << d.title;
  }
}

TEST(ProgramWindows, EveryWindowLiesOnTheScreenInTheDefaultLayout) {
  VZ_REQUIRE_PROGRAM("xdotool");
  struct Screen {
    int w, h;
  } screens[] = {{1024, 768}, {1600, 1000}, {1920, 1080}};
  for (const Screen &s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    Editor editor;
    if (!editor.start(s.w, s.h)) GTEST_SKIP() << "no Xvfb";
    // The table's layout for this screen, without window frames.
    MainSession expected(nullptr);
    expected.default_window_positions(s.w, s.h, 0, 0, 0, 0);
    Rect main = editor.geometry(editor.main);
    EXPECT_EQ(text_of(main), text_of({expected.mwindow_x, expected.mwindow_y, expected.mwindow_w,
                                      expected.mwindow_h}));
    EXPECT_TRUE(editor.tip_rect.inside(s.w, s.h)) << text_of(editor.tip_rect);

    // The windows of the Window menu.
    struct Item {
      int item;
      const char *title;
    } items[] = {{4, "Vizavuv: Levels"}, {3, "Vizavuv: Overlays"}};
    for (const Item &w : items) {
      editor.choose("Window", w.item);
      Window window = 0;
      ASSERT_TRUE(wait_for([&] { return (window = editor.mapped_window({w.title})) != 0; }, 20))
          << w.title;
      Rect r = editor.geometry(window);
      EXPECT_TRUE(r.inside(s.w, s.h)) << w.title << " " << text_of(r);
      if (w.item == 4)
        EXPECT_EQ(text_of(r), text_of({expected.lwindow_x, expected.lwindow_y, expected.lwindow_w,
                                       expected.lwindow_h}));
      else
        // Clear of the main window's menus.
        EXPECT_TRUE(r.y + r.h <= main.y || r.x >= main.x + main.w || r.y >= main.y + 25)
            << text_of(r);
      progdriver::send_close(editor.display, window);
      wait_for([&] { return !editor.is_mapped(window); }, 10);
    }

    check_dialogs(editor, s.w, s.h);
    editor.stop();

    // The same with the main window at the top of the screen, where a
    // dialog centred on the pointer would stick out above it.
    Editor top;
    ASSERT_TRUE(top.start(s.w, s.h, {}, {{"MWINDOW_X", 0}, {"MWINDOW_Y", 0}}));
    ASSERT_EQ(top.geometry(top.main).y, 0);
    check_dialogs(top, s.w, s.h);
  }
}

// Settings that put windows off the screen open them on it.
TEST(ProgramWindows, SavedPositionsOffTheScreenAreClamped) {
  VZ_REQUIRE_PROGRAM("xdotool");
  Editor editor;
  if (!editor.start(1024, 768, {},
                    {{"MWINDOW_X", 3000},
                     {"MWINDOW_Y", 2000},
                     {"MWINDOW_W", 1500},
                     {"MWINDOW_H", 500},
                     {"SHOW_LWINDOW", 1},
                     {"LWINDOW_X", 5000},
                     {"LWINDOW_Y", 5000},
                     {"SHOW_GWINDOW", 1},
                     {"GWINDOW_X", -400},
                     {"GWINDOW_Y", 900}}))
    GTEST_SKIP() << "no Xvfb";
  Rect main = editor.geometry(editor.main);
  EXPECT_TRUE(main.inside(1024, 768)) << text_of(main);
  for (const char *title : {"Vizavuv: Levels", "Vizavuv: Overlays"}) {
    Window window = 0;
    ASSERT_TRUE(wait_for([&] { return (window = editor.mapped_window({title})) != 0; }, 20))
        << title;
    EXPECT_TRUE(editor.geometry(window).inside(1024, 768))
        << title << " " << text_of(editor.geometry(window));
  }
}

// ---- Sound and errors ----

// The ALSA configuration of this process and the programs it starts:
// "default" writes what is played into a WAV file.
struct DefaultDevice {
  DefaultDevice() {
    played = dir.file("played.wav");
    std::string config = dir.file("asound.conf");
    vztest::write_file(config,
                       "</usr/share/alsa/alsa.conf>\n"
                       "pcm.!default { type file slave.pcm \"null\" file \"" +
                           played + "\" format \"wav\" }\n");
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
  vztest::TempDir dir;
  std::string played;
};

TEST(ProgramSound, AFreshHomePlaysThroughAlsa) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("sox");
  VZ_REQUIRE_PROGRAM("xdotool");
  DefaultDevice device;
  vztest::TempDir media;
  ASSERT_TRUE(make_sine(media.file("tone.wav"), 1, "-ac 2"));
  Editor editor;
  if (!editor.start(1600, 1000, {media.file("tone.wav")})) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));
  Rect main = editor.geometry(editor.main);
  editor.xdo("mousemove " + std::to_string(main.x + main.w / 2) + " " +
             std::to_string(main.y + main.h / 2) + " key space");
  // Played to the end: the file holds a second of sound and stops growing.
  struct stat info;
  long size = -1;
  ASSERT_TRUE(wait_for(
      [&] {
        if (stat(device.played.c_str(), &info)) return false;
        bool steady = info.st_size == size && size > 48000 * 4 / 2;
        size = info.st_size;
        usleep(200000);
        return steady;
      },
      60))
      << editor.printed();
  std::string stats;
  // One channel: the rough frequency counts the crossings of one wave.
  ASSERT_EQ(run_command("sox " + shell_quote(device.played) + " -n remix 1 stat 2>&1", &stats), 0);
  // The tone: about 440 Hz, loud, never clipped.
  size_t at = stats.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stats;
  EXPECT_NEAR(atof(stats.c_str() + at + 18), 440, 20) << stats;
  at = stats.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << stats;
  EXPECT_GT(atof(stats.c_str() + at + 18), 0.05) << stats;
  EXPECT_EQ(editor.printed().find("not available"), std::string::npos) << editor.printed();
  EXPECT_FALSE(editor.mapped_window({"Vizavuv: Errors"}));
}

// An ALSA device that is not there: playback of a project of sound only
// goes on without sound, on the system clock, to the end of the file, where
// the insertion point is left.
TEST(ProgramSound, WithoutADeviceSoundOnlyPlaybackRunsToTheEnd) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::TempDir media;
  ASSERT_TRUE(make_sine(media.file("tone.wav"), 2, "-ac 2"));
  Editor editor;
  if (!editor.start(1600, 1000, {media.file("tone.wav")}, {{"AUDIO_OUT_DRIVER_0", AUDIO_ALSA}},
                    {{"ALSA_OUT_DEVICE", "vz_no_such_device"}}))
    GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));
  Rect main = editor.geometry(editor.main);
  editor.xdo("mousemove " + std::to_string(main.x + main.w / 2) + " " +
             std::to_string(main.y + main.h / 2) + " key space");
  ASSERT_TRUE(
      wait_for([&] { return editor.printed().find("without sound") != std::string::npos; }, 30))
      << editor.printed();
  double position = 0;
  EXPECT_TRUE(wait_for(
      [&] {
        position = atof(attribute(editor.save_backup(), "SELECTION_START").c_str());
        return position > 1.9;
      },
      60))
      << position << editor.printed();
  EXPECT_LT(position, 2.1);
}

// The OSS driver chosen in the settings, on the OSS emulation of the ALSA
// library (preloaded as its wrapper does): the tone reaches the ALSA file
// device that stands for the emulated "/dev/dsp".
TEST(ProgramSound, PlaysThroughOss) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("sox");
  VZ_REQUIRE_PROGRAM("xdotool");
  std::string library;
  if (run_command("dpkg -L alsa-oss 2>/dev/null | grep '/libaoss.so$'", &library) != 0)
    GTEST_SKIP() << "no OSS emulation";
  while (!library.empty() && library.back() == '\n') library.pop_back();
  vztest::TempDir dir;
  std::string played = dir.file("played.wav"), config = dir.file("asound.conf");
  vztest::write_file(config,
                     "</usr/share/alsa/alsa.conf>\n"
                     "pcm.dsp0 { type file slave.pcm \"null\" file \"" +
                         played + "\" format \"wav\" }\n");
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  vztest::TempDir media;
  ASSERT_TRUE(make_sine(media.file("tone.wav"), 1, "-ac 2"));
  // Only the program gets the emulation; the sanitizers' runtime of the
  // test build must not insist on coming first.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0:detect_leaks=0").c_str(), 1);
  setenv("LD_PRELOAD", library.c_str(), 1);
  Editor editor;
  bool started = editor.start(1600, 1000, {media.file("tone.wav")}, {{"AUDIO_OUT_DRIVER_0", 0}});
  unsetenv("LD_PRELOAD");
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  if (!started) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));
  Rect main = editor.geometry(editor.main);
  editor.xdo("mousemove " + std::to_string(main.x + main.w / 2) + " " +
             std::to_string(main.y + main.h / 2) + " key space");
  struct stat info;
  long size = -1;
  ASSERT_TRUE(wait_for(
      [&] {
        if (stat(played.c_str(), &info)) return false;
        bool steady = info.st_size == size && size > 48000 * 4 / 2;
        size = info.st_size;
        usleep(200000);
        return steady;
      },
      60))
      << editor.printed();
  std::string stats;
  ASSERT_EQ(run_command("sox " + shell_quote(played) + " -n remix 1 stat 2>&1", &stats), 0);
  size_t at = stats.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << stats;
  EXPECT_NEAR(atof(stats.c_str() + at + 18), 440, 20) << stats;
  at = stats.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << stats;
  EXPECT_GT(atof(stats.c_str() + at + 18), 0.05) << stats;
  EXPECT_EQ(editor.printed().find("AudioOSS::open_output"), std::string::npos) << editor.printed();
  EXPECT_FALSE(editor.mapped_window({"Vizavuv: Errors"}));
}

// SIZE bytes from FD; false when the connection ended first.
bool read_fully(int fd, void *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, (char *)data + done, size - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// The ESound driver chosen in the settings with the default server: the
// program opens a 16-bit stereo play stream named after itself on a
// stand-in server at the default port of the loopback and sends it sound.
TEST(ProgramSound, PlaysToAnESoundServer) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  if (access("/tmp/.esd/socket", F_OK) == 0) GTEST_SKIP() << "a sound server runs here";
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(16001);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, (struct sockaddr *)&address, sizeof(address)) || listen(listener, 8)) {
    close(listener);
    GTEST_SKIP() << "the default sound server port is taken";
  }
  std::atomic<int> stream_format{-1};
  std::atomic<long> sound_bytes{0};
  std::atomic<bool> stop{false};
  // Accepts every key; answers the latency query; counts a stream's sound.
  std::thread server([&] {
    std::vector<std::thread> clients;
    while (!stop) {
      struct pollfd ready = {listener, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      clients.emplace_back([&, fd] {
        auto word = [&](int32_t *v) { return read_fully(fd, v, 4); };
        int32_t request = 0, v = 0;
        char skip[ESOUND_NAME_LENGTH];
        if (!word(&request) || !read_fully(fd, skip, ESOUND_KEY_LENGTH) || !word(&v)) {
          close(fd);
          return;
        }
        int32_t ok = 1;
        EXPECT_EQ(write(fd, &ok, 4), 4);
        if (word(&request) && request == ESOUND_PROTO_LATENCY) {
          int32_t latency = 1024;
          EXPECT_EQ(write(fd, &latency, 4), 4);
        } else if (request == ESOUND_PROTO_STREAM_PLAY && word(&v)) {
          stream_format = v;
          int32_t rate;
          if (word(&rate) && read_fully(fd, skip, sizeof(skip))) {
            char data[4096];
            ssize_t got;
            while ((got = read(fd, data, sizeof(data))) > 0) sound_bytes += got;
          }
        }
        char rest[256];
        while (read(fd, rest, sizeof(rest)) > 0) {
        }
        close(fd);
      });
    }
    for (std::thread &t : clients) t.join();
  });
  vztest::TempDir media;
  ASSERT_TRUE(make_sine(media.file("tone.wav"), 1, "-ac 2"));
  bool started = false;
  {
    Editor editor;
    if (editor.start(1600, 1000, {media.file("tone.wav")},
                     {{"AUDIO_OUT_DRIVER_0", AUDIO_ESOUND}, {"ESOUND_OUT_PORT_0", 0}})) {
      started = true;
      EXPECT_TRUE(wait_for([&] { return !read_text(editor.backup_path()).empty(); }, 60));
      Rect main = editor.geometry(editor.main);
      editor.xdo("mousemove " + std::to_string(main.x + main.w / 2) + " " +
                 std::to_string(main.y + main.h / 2) + " key space");
      // Most of a second of 16-bit stereo at 48000 Hz.
      EXPECT_TRUE(wait_for([&] { return sound_bytes > 48000 * 4 / 2; }, 60))
          << stream_format << " " << sound_bytes << editor.printed();
      EXPECT_EQ(stream_format, 0x1021);
      EXPECT_EQ(editor.printed().find("AudioESound::open_output: open failed"), std::string::npos)
          << editor.printed();
    }
  }
  stop = true;
  server.join();
  close(listener);
  if (!started) GTEST_SKIP() << "no Xvfb";
}

// Every play that cannot open the audio device fails the same way: the
// user is told the first time only (the console keeps the device's own
// message each time).
TEST(AudioFailure, ToldOnceARun) {
  MWindow mwindow;
  CPlayback playback(&mwindow, nullptr, nullptr);
  testing::internal::CaptureStdout();
  playback.audio_unavailable("The OSS driver is not available.");
  playback.audio_unavailable("The OSS driver is not available.");
  playback.audio_unavailable("");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed,
            "The OSS driver is not available.\nPlayback goes on without sound; choose another "
            "audio driver in Settings > Preferences > Playback.\n");
}

// The rows of the error window's list that hold text, counted as lines.
int error_lines(Editor &editor, Window errors) {
  Picture p = editor.settled(errors);
  if (!p.w) return -1;
  // The list is the white box in the middle of the window; its text is
  // whatever is not white inside it.
  unsigned long white = WhitePixel(editor.display, DefaultScreen(editor.display));
  int top = -1, bottom = -1;
  for (int y = 0; y < p.h; y++)
    if (p.at(p.w / 2, y) == white && p.at(p.w - 15, y) == white) {
      if (top < 0) top = y;
      bottom = y;
    }
  int lines = 0;
  bool in_line = false;
  for (int y = top + 1; top >= 0 && y < bottom; y++) {
    bool ink = false;
    for (int x = 12; x < p.w - 12 && !ink; x++) ink = p.at(x, y) != white;
    if (ink && !in_line) lines++;
    in_line = ink;
  }
  return lines;
}

TEST(ProgramErrors, FailuresReachTheErrorWindow) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::TempDir media;
  // A movie whose picture no codec of the program decodes, with sound.
  std::string movie = media.file("ffv1.mov");
  ASSERT_EQ(run_command("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=32x24:rate=10 "
                        "-f lavfi -i sine=r=48000 -t 0.5 -c:v ffv1 -c:a pcm_s16be -f mov " +
                        shell_quote(movie)),
            0);
  Editor editor;
  // Settings that chose the OSS driver, whose device this machine lacks.
  if (!editor.start(1600, 1000, {movie}, {{"AUDIO_OUT_DRIVER_0", 0}})) GTEST_SKIP() << "no Xvfb";
  Window errors = 0;
  ASSERT_TRUE(
      wait_for([&] { return (errors = editor.mapped_window({"Vizavuv: Errors"})) != 0; }, 60))
      << editor.printed();
  EXPECT_TRUE(editor.geometry(errors).inside(1600, 1000));
  // One message, in as many rows as its path needs to fit the window.
  int first_rows = error_lines(editor, errors);
  EXPECT_GE(first_rows, 1);
  // Opened at the pointer, over the main window: the user moves it aside.
  editor.xdo("windowmove " + std::to_string(errors) + " 0 0");
  ASSERT_TRUE(wait_for([&] { return editor.geometry(errors).y == 0; }, 10));
  EXPECT_NE(editor.printed().find(movie + ": couldn't find codec for \"FFV1\""), std::string::npos)
      << editor.printed();

  // Playing on an OSS device that is not there: the message, two lines,
  // joins the list, its second line broken in two to fit the window.
  Rect main = editor.geometry(editor.main);
  editor.xdo("mousemove " + std::to_string(main.x + main.w / 2) + " " +
             std::to_string(main.y + main.h / 2) + " key space");
  int lines_seen = 0;
  ASSERT_TRUE(
      wait_for([&] { return (lines_seen = error_lines(editor, errors)) == first_rows + 3; }, 30))
      << lines_seen << editor.printed();
  EXPECT_EQ(count_of(editor.printed(),
                     "The OSS device \"/dev/dsp\" couldn't be opened: No such "
                     "file or directory.\nPlayback goes on without sound"),
            1)
      << editor.printed();

  // The effect dialog, from a track's menu on the canvas.
  Window canvas = editor.largest_child(editor.main);
  editor.click_in(canvas, 100, 20, 3);
  Window popup = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        for (Window w : editor.top_windows()) {
          XWindowAttributes attributes;
          XGetWindowAttributes(editor.display, w, &attributes);
          if (attributes.override_redirect) popup = w;
        }
        return popup != 0;
      },
      10));
  editor.click_in(popup, 20, 2 + 8);
  // The effect dialog opens; nothing joins the list.
  ASSERT_TRUE(wait_for([&] { return editor.mapped_window({"Vizavuv: Attach Effect"}) != 0; }, 30))
      << editor.printed();
  EXPECT_EQ(error_lines(editor, errors), first_rows + 3);
  EXPECT_EQ(editor.printed().find("the effect dialog is not available"), std::string::npos)
      << editor.printed();
}

// ---- Ending on a signal ----

// How PID ended within SECONDS: the signal that ended it, 0 for an exit,
// -1 when it was still running (it is then killed).
int ending_signal(pid_t pid, double seconds) {
  int status = 0;
  bool ended = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// SIGTERM at varied moments (while the movie loads, while it plays on the
// system clock, with a menu open) always ends the program, by the abort
// after its report and last word. The backup that loading wrote is left
// whole, naming the movie; a TERM before the first backup leaves none or a
// whole one, never a part.
TEST(ProgramSignals, TermAlwaysEndsTheProgramAndLeavesTheBackupWhole) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("xdotool");
  vztest::TempDir media;
  std::string movie = media.file("movie.mov");
  ASSERT_EQ(run_command("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=320x240:rate=30 "
                        "-f lavfi -i sine=r=48000 -t 10 -c:v rawvideo -pix_fmt rgb24 "
                        "-c:a pcm_s16be -f mov " +
                        shell_quote(movie)),
            0);
  // Playback on the system clock: the device named in the settings is not
  // there.
  const std::vector<std::pair<const char *, int>> settings = {{"AUDIO_OUT_DRIVER_0", AUDIO_ALSA}};
  const std::vector<std::pair<const char *, std::string>> texts = {
      {"ALSA_OUT_DEVICE", "vz_no_such_device"}};
  auto whole = [&](const std::string &backup) {
    return backup.find("</EDL>") != std::string::npos && backup.find(movie) != std::string::npos;
  };
  auto ended_by_term = [&](Editor &editor, const char *moment) {
    SCOPED_TRACE(moment);
    kill(editor.pid, SIGTERM);
    int signum = ending_signal(editor.pid, 60);
    editor.pid = -1;
    std::string printed = editor.printed();
    if (printed.find("signal_entry: got SIGTERM") == std::string::npos) {
      // Before the handler was installed the signal ends it by itself.
      EXPECT_EQ(signum, SIGTERM) << printed;
      return;
    }
    EXPECT_EQ(signum, SIGABRT) << printed;
    EXPECT_NE(printed.find("SigHandler::signal_handler total files=0\n"), std::string::npos)
        << printed;
  };

  // While loading: from the start of the program, before and after its
  // windows come.
  for (double delay : {0.2, 0.6, 1.0, 1.5, 2.5}) {
    SCOPED_TRACE("loading, after " + std::to_string(delay) + " s");
    Editor editor;
    if (!editor.server.start(1600, 1000)) GTEST_SKIP() << "no Xvfb";
    mkdir(editor.home.file(".razoz").c_str(), 0755);
    {
      GX_Hash file(editor.home.file(".razoz/Vizavuv_rc").c_str());
      for (const auto &setting : settings) file.update(setting.first, setting.second);
      for (const auto &text : texts) file.update(text.first, text.second.c_str());
      file.save();
    }
    editor.output = editor.home.file("output");
    editor.pid = progdriver::start_program({movie}, editor.home.path(), editor.server.display(),
                                           editor.output);
    usleep((useconds_t)(delay * 1e6));
    ended_by_term(editor, "loading");
    std::string backup = read_text(editor.backup_path());
    if (!backup.empty()) EXPECT_TRUE(whole(backup)) << backup.size();
  }

  // While playing, at moments after the play key.
  for (double delay : {0.0, 0.3, 1.0}) {
    SCOPED_TRACE("playing, after " + std::to_string(delay) + " s");
    Editor editor;
    if (!editor.start(1600, 1000, {movie}, settings, texts)) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(wait_for([&] { return whole(read_text(editor.backup_path())); }, 60));
    Rect main = editor.geometry(editor.main);
    editor.xdo("mousemove " + std::to_string(main.x + main.w / 2) + " " +
               std::to_string(main.y + main.h / 2) + " key space");
    usleep((useconds_t)(delay * 1e6));
    ended_by_term(editor, "playing");
    EXPECT_TRUE(whole(read_text(editor.backup_path())));
  }

  // With a menu of the main window open.
  for (const char *title : {"File", "Edit", "Audio"}) {
    SCOPED_TRACE(std::string("menu ") + title);
    Editor editor;
    if (!editor.start(1600, 1000, {movie}, settings, texts)) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(wait_for([&] { return whole(read_text(editor.backup_path())); }, 60));
    ASSERT_TRUE(editor.open_menu(title));
    ended_by_term(editor, "menu");
    EXPECT_TRUE(whole(read_text(editor.backup_path())));
  }
}

}  // namespace
