// The program as a user runs it, on a private X server with a fresh home:
// the waveform indexes of loaded sound are built and drawn, changes made
// while playing are heard at once, the ruler and the View switches redraw
// at once, effect bars carry switches that work, and still images last
// the session's still-image duration. Everything is checked from outside:
// the program's windows, what it plays into an ALSA file device, and the
// files it writes.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "tests/editor/mainwindow/alsa_fixture.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

// Waits for WHAT up to SECONDS, looking every 50 ms.
bool wait_for(const std::function<bool()> &what, double seconds) {
  auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds((int64_t)(seconds * 1000));
  while (!what()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(50000);
  }
  return true;
}

struct Box {
  Window window;
  int x, y, w, h;
};

// The child windows of PARENT in stacking order, placed in PARENT.
std::vector<Box> children_of(Display *display, Window parent) {
  std::vector<Box> result;
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return result;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable) continue;
    result.push_back(
        {children[i], attributes.x, attributes.y, attributes.width, attributes.height});
  }
  if (children) XFree(children);
  return result;
}

// A window's pixels as 0xRRGGBB.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[(size_t)y * w + x]; }
  bool operator==(const Picture &other) const {
    return w == other.w && h == other.h && pixels == other.pixels;
  }
};

Picture grab(Display *display, Window window) {
  Picture picture;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return picture;
  XImage *image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.w = attributes.width;
  picture.h = attributes.height;
  picture.pixels.resize((size_t)picture.w * picture.h);
  for (int y = 0; y < picture.h; y++)
    for (int x = 0; x < picture.w; x++)
      picture.pixels[(size_t)y * picture.w + x] = (uint32_t)XGetPixel(image, x, y) & 0xffffff;
  XDestroyImage(image);
  return picture;
}

bool dark(uint32_t pixel) {
  return ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff) < 120;
}

// The dark pixels of column X between rows Y0 and Y1.
int dark_count(const Picture &picture, int x, int y0, int y1) {
  int count = 0;
  for (int y = y0; y < y1 && y < picture.h; y++) count += dark(picture.at(x, y));
  return count;
}

// The files of FOLDER whose names start with PREFIX and end with SUFFIX.
int count_files(const std::string &folder, const std::string &prefix, const std::string &suffix) {
  int count = 0;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return 0;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() >= prefix.size() + suffix.size() && !name.compare(0, prefix.size(), prefix) &&
        !name.compare(name.size() - suffix.size(), suffix.size(), suffix))
      count++;
  }
  closedir(dir);
  return count;
}

// Drains the ALSA file device's pipe at the rate of real stereo 16-bit
// playback at 48 kHz and keeps every sample. The pipe holds one page, so
// what the program plays reaches this reader with little delay.
class Recorder {
 public:
  static const int kBytesPerSecond = 48000 * 2 * 2;
  Recorder() {
    signal(SIGPIPE, SIG_IGN);
    fd = open(vztest::alsa_file().paced.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) fcntl(fd, F_SETPIPE_SZ, 4096);
    thread = std::thread([this] {
      if (fd < 0) return;
      auto start = std::chrono::steady_clock::now();
      char buffer[1024];
      while (running) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        long have = total();
        if (!have || have < (long)(elapsed * kBytesPerSecond)) {
          ssize_t got = read(fd, buffer, sizeof(buffer));
          if (got > 0) {
            std::lock_guard<std::mutex> guard(lock);
            if (bytes.empty()) start = std::chrono::steady_clock::now();
            bytes.insert(bytes.end(), buffer, buffer + got);
            continue;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~Recorder() {
    running = false;
    thread.join();
    if (fd >= 0) close(fd);
  }
  long total() {
    std::lock_guard<std::mutex> guard(lock);
    return (long)bytes.size();
  }
  // The largest sample magnitude from byte FROM to byte TO.
  int peak(long from, long to) {
    std::lock_guard<std::mutex> guard(lock);
    int result = 0;
    for (long i = from & ~1L; i + 1 < to && i + 1 < (long)bytes.size(); i += 2) {
      int16_t sample = (int16_t)((uint8_t)bytes[i] | ((uint8_t)bytes[i + 1] << 8));
      result = std::max(result, std::abs((int)sample));
    }
    return result;
  }

 private:
  int fd = -1;
  std::atomic<bool> running{true};
  std::mutex lock;
  std::vector<char> bytes;
  std::thread thread;
};

class ProgramWiring : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    XSetErrorHandler(progdriver::ignore_x_error);
  }
  void TearDown() override {
    stop();
    if (display) XCloseDisplay(display);
  }

  // The settings the program starts with: its main window at the top left
  // of the screen, no tip of the day, 256 samples a pixel at 48 kHz and
  // 25 frames a second, then EXTRA lines.
  void settings(const std::string &extra = "") {
    mkdir(home.file(".razoz").c_str(), 0755);
    vztest::write_file(home.file(".razoz/Vizavuv_rc"),
                       "USE_TIPWINDOW 0\nMWINDOW_X 0\nMWINDOW_Y 0\nMWINDOW_W 1000\n"
                       "MWINDOW_H 500\nZOOM_SAMPLE 256\nZOOMY 64\nSAMPLERATE 48000\n"
                       "FRAMERATE 2.500000e+01\n" +
                           extra);
  }
  void start(const std::vector<std::string> &files, const std::string &title = "Vizavuv") {
    pid = progdriver::start_program(files, home.path(), server.display(), home.file("output"));
    ASSERT_GE(pid, 0);
    main_window = progdriver::find_window(display, title, 60);
    ASSERT_TRUE(main_window) << "no main window titled " << title;
    // The window is drawn once the backup of the loaded files is written.
    if (!files.empty())
      ASSERT_TRUE(wait_for([&] { return access(backup().c_str(), R_OK) == 0; }, 60));
    ASSERT_TRUE(wait_for([&] { return canvas() != 0; }, 30));
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  std::string backup() { return home.file(".razoz/backup.xml"); }

  // The track canvas: the main window's largest child.
  Window canvas() { return largest(children_of(display, main_window)).window; }
  Box canvas_box() { return largest(children_of(display, main_window)); }
  static Box largest(const std::vector<Box> &boxes) {
    Box best = {0, 0, 0, 0, 0};
    for (const Box &box : boxes)
      if ((int64_t)box.w * box.h > (int64_t)best.w * best.h) best = box;
    return best;
  }
  // The time ruler: the window right above the canvas, as wide.
  Window ruler() {
    Box area = canvas_box();
    Box best = {0, 0, 0, 0, 0};
    for (const Box &box : children_of(display, main_window))
      if (box.y + box.h <= area.y + 2 && box.h < 50 && abs(box.x - area.x) < 5 &&
          box.w >= area.w / 2 && box.y > best.y)
        best = box;
    return best.window;
  }
  // The patch bay: left of the canvas and beside it, holding the patches'
  // widgets.
  Box patchbay() {
    Box area = canvas_box();
    Box best = {0, 0, 0, 0, 0};
    size_t most = 0;
    for (const Box &box : children_of(display, main_window)) {
      if (box.x + box.w > area.x + 2 || box.y + box.h <= area.y || box.y >= area.y + area.h)
        continue;
      size_t count = children_of(display, box.window).size();
      if (count > most) {
        most = count;
        best = box;
      }
    }
    return best;
  }
  // The first patch's widgets: the title, five switches in a row (play,
  // record, gang, draw, mute) with the expand switch apart, the fader. The
  // patch bay makes its widgets anew when the tracks change: they are
  // looked for right before they are used.
  bool first_patch(Box &fader, Box &mute) {
    std::vector<Box> widgets = children_of(display, patchbay().window);
    Box title = {0, 0, 0, 0, 0};
    fader = {0, 0, 0, 0, 0};
    for (const Box &box : widgets)
      if (box.w > 100 && !title.window) title = box;
    std::vector<Box> row;
    for (const Box &box : widgets) {
      if (box.w > 100 && box.y > title.y + title.h && !fader.window) fader = box;
      if (box.w < 40 && box.y > title.y && box.y < title.y + 3 * title.h) row.push_back(box);
    }
    std::sort(row.begin(), row.end(), [](const Box &a, const Box &b) { return a.x < b.x; });
    if (!title.window || !fader.window || row.size() < 6) return false;
    play = row[0];
    mute = row[4];
    return true;
  }
  // Runs xdotool COMMANDS on the program's display.
  bool xdo(const std::string &commands) {
    return run_command("DISPLAY=" + server.display() + " xdotool " + commands) == 0;
  }
  // Screen coordinates of X, Y in WINDOW.
  std::string at(Window window, int x, int y) {
    int sx, sy;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &sx, &sy, &child);
    return std::to_string(sx) + " " + std::to_string(sy);
  }
  // KEY typed with the pointer over the canvas.
  bool key(const std::string &key) {
    return xdo("mousemove " + at(canvas(), 300, canvas_box().h - 20) + " sleep 0.1 key " + key);
  }
  // Waits for the picture of WINDOW to differ from BEFORE.
  bool changes(Window window, const Picture &before, double seconds = 10) {
    return wait_for([&] { return !(grab(display, window) == before); }, seconds);
  }
  // Quits, answering yes to saving the changed project.
  void quit_saving() {
    progdriver::send_close(display, main_window);
    Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question) << "quitting did not ask";
    ASSERT_TRUE(xdo("mousemove " + at(question, 30, 30) + " sleep 0.2 key y"));
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
    pid = -1;
  }
  bool ffmpeg(const std::string &args, const std::string &out) {
    return run_command("ffmpeg -nostdin -y -v error " + args + " " + shell_quote(out)) == 0;
  }
  // A mono sound: SECONDS of a 440 Hz sine peaking at 0.875, then as long
  // a silence when HALF is set.
  std::string tone(const std::string &name, int seconds, bool half) {
    std::string path = media.file(name);
    std::string loud =
        "-f lavfi -i sine=f=440:r=48000:d=" + std::to_string(seconds) + " -af volume=7";
    if (half)
      loud = "-f lavfi -i sine=f=440:r=48000:d=" + std::to_string(seconds) +
             " -f lavfi -i anullsrc=r=48000:cl=mono:d=" + std::to_string(seconds) +
             " -filter_complex " + shell_quote("[0]volume=7[a];[a][1]concat=n=2:v=0:a=1");
    EXPECT_TRUE(ffmpeg(loud + " -c:a pcm_s16le", path));
    return path;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home, media;
  pid_t pid = -1;
  Window main_window = 0;
  // The first track's play switch, for the cases that click it.
  Box play = {0, 0, 0, 0, 0};
};

// A sound and a movie's sound get their index files, and the sound's
// waveform is drawn from its index: as high as the sound's peaks where it
// is loud, a flat line where it is silent.
TEST_F(ProgramWiring, LoadedSoundGetsItsIndexAndWaveform) {
  std::string wav = tone("half.wav", 1, true);
  std::string mov = media.file("c.mov");
  ASSERT_TRUE(
      ffmpeg("-f lavfi -i testsrc=size=32x24:rate=25 -f lavfi -i sine=r=48000 "
             "-ac 2 -t 1 -c:v rawvideo -pix_fmt rgb24 -c:a pcm_s16be -f mov",
             mov));
  settings();
  ASSERT_NO_FATAL_FAILURE(start({wav, mov}));
  std::string folder = home.file(".razoz");
  EXPECT_TRUE(wait_for([&] { return count_files(folder, "half.wav.", ".idx") == 1; }, 30));
  EXPECT_TRUE(wait_for([&] { return count_files(folder, "c.mov.", ".idx") == 1; }, 30));

  // The sound's track is the first: 1 s of sound spans 187.5 pixels. The
  // waveform's height is the track's amplitude zoom times the peak; where
  // the sound is silent only its centre line is drawn, in the same colour.
  // Both columns share the lines of the edit's title bar.
  const int expected = (int)(64 * 0.875);
  int loud = 0, silent = 0;
  EXPECT_TRUE(wait_for(
      [&] {
        Picture picture = grab(display, canvas());
        if (picture.w < 400) return false;
        // The first track's title bar and 64 rows of sound, without the
        // canvas's dark background below the edit.
        loud = dark_count(picture, 120, 0, 76);
        silent = dark_count(picture, 290, 0, 76);
        return loud - silent >= expected - 5;
      },
      30))
      << "loud " << loud << " silent " << silent;
  EXPECT_LE(loud - silent, expected + 3);
  EXPECT_GE(silent, 1) << "the silent half shows its line";
  EXPECT_LE(silent, 5);

  // The load undone and redone brings back a sound whose index file has
  // gone meanwhile: it is built again.
  DIR *dir = opendir(folder.c_str());
  ASSERT_TRUE(dir);
  while (struct dirent *entry = readdir(dir))
    if (!strncmp(entry->d_name, "half.wav.", 9)) unlink((folder + "/" + entry->d_name).c_str());
  closedir(dir);
  ASSERT_EQ(count_files(folder, "half.wav.", ".idx"), 0);
  ASSERT_TRUE(key("z"));
  ASSERT_TRUE(key("shift+z"));
  EXPECT_TRUE(wait_for([&] { return count_files(folder, "half.wav.", ".idx") == 1; }, 30));
}

// Moving the fader to its bottom, switching the mute on or switching the
// play switch off on the loud track while the project plays silences what
// is played within half a second of sound, while playback goes on with the
// silent track below.
TEST_F(ProgramWiring, FaderAndMuteSilencePlayingSound) {
  VZ_REQUIRE_PROGRAM("sox");
  vztest::alsa_file();
  std::string wav = tone("tone.wav", 30, false);
  std::string quiet = media.file("quiet.wav");
  ASSERT_TRUE(ffmpeg("-f lavfi -i anullsrc=r=48000:cl=mono:d=30 -c:a pcm_s16le", quiet));
  struct Case {
    const char *what;
    // The xdotool commands that make the change, given the patch's fader
    // and mute switch.
    std::function<std::string(const Box &fader, const Box &mute)> change;
  } cases[] = {
      {"fader to -80 dB",
       [this](const Box &fader, const Box &) {
         return "mousemove " + at(fader.window, fader.w - 8, fader.h / 2) +
                " sleep 0.2 mousedown 1 mousemove_relative -- -600 0 sleep 0.2 mouseup 1";
       }},
      {"mute",
       [this](const Box &, const Box &mute) {
         return "mousemove " + at(mute.window, mute.w / 2, mute.h / 2) + " sleep 0.2 click 1";
       }},
      // The play switch changes which tracks play: playback starts again
      // where it is with the new project.
      {"play switch",
       [this](const Box &, const Box &) {
         return "mousemove " + at(play.window, play.w / 2, play.h / 2) + " sleep 0.2 click 1";
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    settings(
        "AUDIO_OUT_DRIVER_0 4\nAUDIO_OUT_DRIVER_1 4\nALSA_OUT_DEVICE vz_paced\n"
        "ALSA_OUT_BITS 16\nACHANNELS 2\nFRAGMENT_SIZE 2048\nPLAYBACK_REALTIME 0\n");
    Recorder recorder;
    ASSERT_NO_FATAL_FAILURE(start({wav, quiet}));
    ASSERT_TRUE(key("space"));
    // Playing: a tenth of a second of loud sound has come.
    ASSERT_TRUE(wait_for(
        [&] {
          long total = recorder.total();
          return total > Recorder::kBytesPerSecond / 2 &&
                 recorder.peak(total - Recorder::kBytesPerSecond / 10, total) > 20000;
        },
        30))
        << "nothing loud was played";
    Box fader, mute;
    ASSERT_TRUE(wait_for([&] { return first_patch(fader, mute); }, 10)) << "no patch";
    std::string command = c.change(fader, mute);
    ASSERT_TRUE(xdo(command)) << command;
    long mark = recorder.total();
    const long half = Recorder::kBytesPerSecond / 2, quarter = Recorder::kBytesPerSecond / 4;
    ASSERT_TRUE(wait_for([&] { return recorder.total() >= mark + half + quarter; }, 30))
        << "playback stopped";
    // -80 dB of 0.875 is below 3 in 16 bits.
    EXPECT_LE(recorder.peak(mark + half, mark + half + quarter), 8) << [&] {
      // The peaks of each twentieth of a second after the change.
      std::string text;
      for (long at = mark; at < mark + half + quarter; at += Recorder::kBytesPerSecond / 20)
        text += std::to_string(recorder.peak(at, at + Recorder::kBytesPerSecond / 20)) + " ";
      return text;
    }();
    stop();
  }
}

// The in point, out point and label keys draw on the ruler at once, and
// the View menu's automation switches redraw the canvas at once.
TEST_F(ProgramWiring, RulerAndViewSwitchesRedrawAtOnce) {
  std::string wav = tone("half.wav", 1, true);
  settings();
  ASSERT_NO_FATAL_FAILURE(start({wav}));
  // The insertion point at half a second.
  ASSERT_TRUE(xdo("mousemove " + at(canvas(), 94, canvas_box().h - 20) + " sleep 0.1 click 1"));
  Window bar = ruler();
  ASSERT_TRUE(bar);
  for (const char *key_name : {"bracketleft", "bracketright", "l"}) {
    SCOPED_TRACE(key_name);
    Picture before = grab(display, bar);
    ASSERT_TRUE(key(key_name));
    EXPECT_TRUE(changes(bar, before));
  }
  // Fade automation off, mute automation on.
  for (const char *key_name : {"3", "4"}) {
    SCOPED_TRACE(key_name);
    Picture before = grab(display, canvas());
    ASSERT_TRUE(key(key_name));
    EXPECT_TRUE(changes(canvas(), before));
  }
  // What was drawn is what the project holds: the label is in the backup.
  std::string saved;
  EXPECT_TRUE(wait_for(
      [&] {
        return vztest::read_file(backup(), saved) && saved.find("<LABEL ") != std::string::npos;
      },
      10));
}

// An effect bar carries its show and on switches: the on switch turns the
// effect off, the show switch opens its window.
TEST_F(ProgramWiring, EffectBarSwitchesToggleTheEffect) {
  const char *amp = "/usr/lib/ladspa/amp.so";
  if (access(amp, R_OK)) GTEST_SKIP() << "no " << amp;
  vztest::TempDir ladspa;
  ASSERT_EQ(symlink(amp, ladspa.file("amp.so").c_str()), 0);
  setenv("LADSPA_PATH", ladspa.path().c_str(), 1);
  std::string wav = tone("half.wav", 2, false);
  // The project: the sound with an amplifier over its first second, its
  // track expanded so that the effect bar shows.
  std::string project = media.file("p.xml");
  {
    EDL edl;
    edl.create_objects();
    edl.session->sample_rate = 48000;
    edl.session->audio_tracks = 1;
    edl.session->video_tracks = 0;
    // The project keeps its own view: the zoom of the settings above.
    edl.local_session->zoom_sample = 256;
    edl.local_session->zoom_track = 64;
    edl.local_session->zoomy = 64;
    edl.create_default_tracks();
    Asset *asset = new Asset(wav.c_str());
    File file;
    ASSERT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
    file.close_file();
    edl.insert_asset(asset, 0, nullptr, nullptr);
    Garbage::delete_object(asset);
    Track *track = edl.tracks->first;
    track->expand_view = 1;
    ASSERT_TRUE(track->insert_effect("Mono Amplifier", nullptr, nullptr, nullptr, 0, 1.5,
                                     PLUGIN_TYPE_EFFECT));
    FileXML xml;
    edl.save_xml(nullptr, &xml, project.c_str(), 0, 0);
    xml.terminate_string();
    ASSERT_EQ(xml.write_to_file(project.c_str()), 0);
  }
  settings();
  ASSERT_NO_FATAL_FAILURE(start({project}, "Vizavuv: p.xml"));
  unsetenv("LADSPA_PATH");
  // The switches are the canvas's own windows, the show switch left of the
  // on switch, both at the bar's right end.
  std::vector<Box> switches;
  ASSERT_TRUE(wait_for(
      [&] {
        switches.clear();
        // Not the toolkit's own windows placed outside.
        for (const Box &box : children_of(display, canvas()))
          if (box.x >= 0 && box.y >= 0) switches.push_back(box);
        return switches.size() == 2;
      },
      30))
      << switches.size() << " windows on the canvas";
  std::sort(switches.begin(), switches.end(), [](const Box &a, const Box &b) { return a.x < b.x; });
  Box show = switches[0], on = switches[1];
  EXPECT_EQ(show.y, on.y);
  // 1.5 s end at 281 pixels.
  EXPECT_LT(on.x + on.w, 282);
  EXPECT_GT(on.x, 281 - 60);

  Picture before = grab(display, on.window);
  ASSERT_TRUE(xdo("mousemove " + at(on.window, on.w / 2, on.h / 2) + " sleep 0.2 click 1"));
  EXPECT_TRUE(changes(on.window, before)) << "the on switch did not change";
  ASSERT_TRUE(xdo("mousemove " + at(show.window, show.w / 2, show.h / 2) + " sleep 0.2 click 1"));
  EXPECT_TRUE(progdriver::find_window(display, "Audio 1: Mono Amplifier", 30))
      << "no window of the effect";

  quit_saving();
  std::string saved;
  ASSERT_TRUE(vztest::read_file(project, saved));
  size_t plugin = saved.find("<PLUGIN ");
  ASSERT_NE(plugin, std::string::npos) << saved;
  std::string effect = saved.substr(plugin, saved.find("</PLUGIN>", plugin) - plugin);
  EXPECT_EQ(effect.find("<ON>"), std::string::npos) << "the effect is still on: " << effect;
}

// A still image loaded with the session's still-image duration on lasts
// that long; with it off, one frame.
TEST_F(ProgramWiring, StillImageLastsTheSessionDuration) {
  std::string png = media.file("s.png");
  ASSERT_TRUE(ffmpeg("-f lavfi -i color=c=red:s=32x24 -frames:v 1", png));
  struct Case {
    const char *settings;
    const char *length;
  } cases[] = {
      {"SI_USEDURATION 1\nSI_DURATION 2.000000e+00\n", "LENGTH=\"50\""},
      {"SI_USEDURATION 0\nSI_DURATION 2.000000e+00\n", "LENGTH=\"1\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    unlink(backup().c_str());
    settings(c.settings);
    ASSERT_NO_FATAL_FAILURE(start({png}));
    std::string saved;
    ASSERT_TRUE(vztest::read_file(backup(), saved));
    size_t edit = saved.find("<EDIT ");
    ASSERT_NE(edit, std::string::npos) << saved;
    std::string tag = saved.substr(edit, saved.find('>', edit) - edit);
    EXPECT_NE(tag.find(c.length), std::string::npos) << tag;
    stop();
  }
}

// The Settings menu's ticks show the session's switches from the start:
// its picture with the switches on differs from its picture with them off.
TEST_F(ProgramWiring, SettingsMenuTicksFollowTheSessionFromTheStart) {
  std::vector<Picture> menus;
  for (const char *on : {"1", "0"}) {
    SCOPED_TRACE(on);
    settings(std::string("LABELS_FOLLOW_EDITS ") + on + "\nPLUGINS_FOLLOW_EDITS " + on +
             "\nCURSOR_ON_FRAMES " + on + "\n");
    // Without a project the window is the program's.
    ASSERT_NO_FATAL_FAILURE(start({}, "Vizavuv: Program"));
    // The menu bar: the widest window at the top of the main window. Its
    // titles are the runs of dark columns; the seventh is "Settings".
    Box bar = {0, 0, 0, 0, 0};
    for (const Box &box : children_of(display, main_window))
      if (box.y <= 2 && box.h < 40 && box.w > bar.w) bar = box;
    ASSERT_TRUE(bar.window);
    Picture picture = grab(display, bar.window);
    std::vector<std::pair<int, int>> titles;
    int gap = 100;
    for (int x = 0; x < picture.w; x++) {
      bool ink = false;
      // Inside the bar's bevelled edges.
      for (int y = 4; y < picture.h - 4 && !ink; y++) ink = dark(picture.at(x, y));
      if (ink) {
        if (gap >= 8) titles.push_back({x, x});
        titles.back().second = x;
        gap = 0;
      } else {
        gap++;
      }
    }
    ASSERT_GE(titles.size(), 7u);
    int x = (titles[6].first + titles[6].second) / 2;
    // The menu opens as a window of its own.
    std::vector<Box> before = children_of(display, DefaultRootWindow(display));
    ASSERT_TRUE(xdo("mousemove " + at(bar.window, x, bar.h / 2) + " sleep 0.2 click 1"));
    Box menu = {0, 0, 0, 0, 0};
    ASSERT_TRUE(wait_for(
        [&] {
          for (const Box &box : children_of(display, DefaultRootWindow(display))) {
            bool known = false;
            for (const Box &old : before) known = known || old.window == box.window;
            if (!known && box.h > 50) menu = box;
          }
          return menu.window != 0;
        },
        10));
    // Drawn once its picture holds still.
    Picture shown = grab(display, menu.window), last;
    do {
      last = shown;
      usleep(200000);
      shown = grab(display, menu.window);
    } while (!(shown == last));
    menus.push_back(shown);
    stop();
  }
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_FALSE(menus[0] == menus[1]) << "the ticks do not follow the session";
}

// Closing the main window while the compositor plays sound: the program
// ends at once with status 0 and writes its settings and its backup as a
// quit at rest does, however the compositor's and the other windows'
// threads stand at that moment.
TEST_F(ProgramWiring, ClosingWhilePlayingEndsAndSavesTheSettings) {
  VZ_REQUIRE_PROGRAM("sox");
  vztest::alsa_file();
  std::string wav = tone("tone.wav", 30, false);
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    settings(
        "AUDIO_OUT_DRIVER_0 4\nAUDIO_OUT_DRIVER_1 4\nALSA_OUT_DEVICE vz_paced\n"
        "ALSA_OUT_BITS 16\nACHANNELS 2\nFRAGMENT_SIZE 2048\nPLAYBACK_REALTIME 0\n");
    std::string rc = home.file(".razoz/Vizavuv_rc");
    Recorder recorder;
    ASSERT_NO_FATAL_FAILURE(start({wav}));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(wait_for(
        [&] {
          long total = recorder.total();
          return total > Recorder::kBytesPerSecond / 2 &&
                 recorder.peak(total - Recorder::kBytesPerSecond / 10, total) > 20000;
        },
        30))
        << "nothing loud was played";
    progdriver::send_close(display, main_window);
    // A loaded project counts as changed: the question is answered no. Focus
    // can go only to a window on the screen: the question is named before it
    // is mapped.
    Window question = progdriver::find_mapped_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question) << "quitting did not ask";
    ASSERT_TRUE(xdo("mousemove " + at(question, 30, 30) + " sleep 0.2 key n"));
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
    pid = -1;
    std::string saved;
    ASSERT_TRUE(vztest::read_file(rc, saved));
    // Written by the program: the test's file named no compositor.
    EXPECT_NE(saved.find("CWINDOW_X "), std::string::npos);
    EXPECT_EQ(access(backup().c_str(), R_OK), 0);
  }
}

// An edit changes the project: closing the program after one asks whether
// to save it (No ends it), closing an untouched project ends it at once.
TEST_F(ProgramWiring, ClosingAfterAnEditAsksToSave) {
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "after an edit" : "untouched");
    settings();
    ASSERT_NO_FATAL_FAILURE(start({}, "Vizavuv: Program"));
    if (edit) {
      // Tracks > Add track: the patch bay gets the new track's widgets.
      size_t widgets = children_of(display, patchbay().window).size();
      ASSERT_TRUE(key("t"));
      ASSERT_TRUE(
          wait_for([&] { return children_of(display, patchbay().window).size() > widgets; }, 30));
    }
    progdriver::send_close(display, main_window);
    if (edit) {
      Window question = progdriver::find_mapped_window(display, "Vizavuv: Question", 30);
      ASSERT_TRUE(question) << "closing an edited project did not ask";
      ASSERT_TRUE(xdo("mousemove " + at(question, 30, 30) + " sleep 0.2 key n"));
    }
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
    pid = -1;
  }
}

}  // namespace
