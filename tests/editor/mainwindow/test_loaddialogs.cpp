// What the load and save dialogs do with the user's choice: files chosen
// twice load once, the settings keep the folder and the mode, the changed
// flag follows the mode; Save as asks before replacing a file and offers
// the file box again when the answer is no (answered with xdotool); the
// load-mode list in a window of its own.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>

#include <future>
#include <utility>

#include "base/gxhash.h"
#include "editor/mainwindow/load.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/save.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::summary;
using vztest::TempDir;
using vztest::TestMWindow;
using vztest::ToolkitServer;

// Points HOME at a fresh temporary folder for the object's lifetime, so what the code under test
// writes below HOME lands there. The destructor body runs before the members are destroyed, so
// HOME is switched back while the folder still exists.
class TempHome {
 public:
  TempHome() {
    const char *home = getenv("HOME");
    // Copied into a string before setenv, because the pointer from getenv may not survive a change
    // to the variable.
    if (home) old_ = home;
    setenv("HOME", dir.path().c_str(), 1);
  }
  ~TempHome() { setenv("HOME", old_.c_str(), 1); }
  TempDir dir;

 private:
  std::string old_;
};

// Keeps the paths reported as recently loaded in a list, in call order, so a test can compare
// them.
class RecordingMWindow : public TestMWindow {
 public:
  void add_recent_load(const char *path) override { recent.push_back(path); }
  std::vector<std::string> recent;
};

// The dialog answered by the test.
class ScriptedLoad : public LoadFileThread {
 public:
  ScriptedLoad(MWindow *mwindow, int result, std::vector<std::string> paths, int mode)
      : LoadFileThread(mwindow, nullptr), result(result), paths(std::move(paths)), mode(mode) {}
  // Stands in for the user at the file box. The directory is read before it is overwritten, since
  // the same reference carries the starting folder in and the chosen one out. A nonzero result
  // means cancelled, yet folder, mode and paths are filled in even then.
  int choose_files(std::string &directory, std::vector<std::string> &chosen) override {
    asked_in = directory;
    load_mode = mode;
    directory = "/chosen/folder/";
    chosen = paths;
    return result;
  }
  int result;
  std::vector<std::string> paths;
  int mode;
  std::string asked_in;
};

// Two sine tones of different length, 1 s and 0.5 s, which the summaries show as a10 and b5. The
// folder is declared before the paths because their initializers use it; the && chain stops at the
// first step that fails.
struct Media {
  Media() {
    ok = vztest::have_program("ffmpeg") &&
         vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i sine=r=48000 -t 1 " +
                             vztest::shell_quote(wav)) == 0 &&
         vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i sine=r=48000 -t 0.5 " +
                             vztest::shell_quote(wav2)) == 0;
  }
  TempDir dir;
  std::string wav = dir.file("a.wav"), wav2 = dir.file("b.wav");
  bool ok;
};

// Runs the load on the test's own thread with a scripted answer, then checks the project, the
// stored settings, the recent list and the backup.
TEST(LoadDialog, ChosenFilesLoadOnceAndTheSettingsFollow) {
  Media media;
  if (!media.ok) GTEST_SKIP() << "ffmpeg could not make the media";
  TempHome home;
  struct Case {
    int result;
    int mode;
    const char *tracks;
    int changed;
  } cases[] = {
      {0, LOADMODE_REPLACE, "A: a10 | A: b5", 0},
      {0, LOADMODE_NEW_TRACKS, "A: a10 | A: b5", 1},
      {0, LOADMODE_CONCATENATE, "A: a10 b5", 1},
      // Cancelled: nothing loaded, the settings still written.
      {1, LOADMODE_REPLACE, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(LoadMode::name(c.mode) + std::string(c.result ? " cancelled" : ""));
    RecordingMWindow mw;
    if (c.mode == LOADMODE_CONCATENATE) {
      // One armed audio track to add to.
      mw.edl->tracks->add_audio_track(0, nullptr);
    }
    GX_Hash defaults(home.dir.file("rc").c_str());
    defaults.update("DEFAULT_LOADPATH", "/start/");
    mw.defaults = &defaults;
    // The first file is given again at the end; with the duplicate dropped, replacing gives a10
    // and b5 with no second a10.
    ScriptedLoad thread(&mw, c.result, {media.wav, media.wav2, media.wav}, c.mode);
    thread.run();
    EXPECT_EQ(thread.asked_in, "/start/");
    EXPECT_EQ(summary(mw.edl), c.tracks);
    char path[1024] = "";
    EXPECT_STREQ(defaults.get("DEFAULT_LOADPATH", path), "/chosen/folder/");
    EXPECT_EQ(defaults.get("LOAD_MODE", -1), c.mode);
    // The settings object is declared after the window and so dies first; the pointer is cleared
    // here, ahead of the continue, so that both paths through the loop drop it.
    mw.defaults = nullptr;
    if (c.result) {
      EXPECT_TRUE(mw.recent.empty());
      continue;
    }
    EXPECT_EQ(mw.session->changes_made, c.changed);
    // Three paths were chosen, but one entry is expected: the first path.
    EXPECT_EQ(mw.recent, (std::vector<std::string>{media.wav}));
    std::string backup;
    // The backup is looked for below HOME, which is why the test needs the temporary one.
    EXPECT_TRUE(vztest::read_file(home.dir.file(".razoz/backup.xml"), backup));
    EXPECT_NE(backup.find(media.wav2), std::string::npos);
  }
}

// The file box answered by the test, one answer per opening.
class ScriptedSaveAs : public SaveAs {
 public:
  ScriptedSaveAs(MWindow *mwindow, std::vector<std::string> answers)
      : SaveAs(mwindow), answers(std::move(answers)) {}
  // The opening is recorded first, so its answer sits at size - 1: the second opening takes
  // answers[1]. Once the answers run out it returns 1, a cancel, which ends the asking instead of
  // reading past the list.
  int choose_path(std::string &directory, std::string &path) override {
    opened_in.push_back(directory);
    if (opened_in.size() > answers.size()) return 1;
    // Both outputs get the full path, so a repeated opening starts from the file name just
    // submitted, not just from its folder.
    directory = path = answers[opened_in.size() - 1];
    return 0;
  }
  std::vector<std::string> answers;
  std::vector<std::string> opened_in;
};

TEST(SaveAsDialog, AnExistingFileIsAskedAboutAndNoChoosesAgain) {
  VZ_REQUIRE_DISPLAY();
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 400, 300);
  XSync(display, False);
  TempDir dir;
  std::string existing = dir.file("old.xml");
  // With Escape, "old" gains .xml and meets the existing file; the refusal opens the box again and
  // "new" is saved as new.xml, two openings in all. With Return, old.xml already has its ending
  // and is replaced after one opening.
  struct Case {
    const char *key;  // the answer to the question
    std::vector<std::string> answers;
    std::string saved;
    size_t openings;
  } cases[] = {
      {"Escape", {dir.file("old"), dir.file("new")}, dir.file("new.xml"), 2},
      {"Return", {existing}, existing, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // Each pass starts from the same files: old.xml must exist to raise the question, and new.xml
    // must not, or the second choice would raise another.
    ASSERT_TRUE(vztest::write_file(existing, "old project"));
    unlink(dir.file("new.xml").c_str());
    RecordingMWindow mw;
    GX_Hash defaults(dir.file("rc").c_str());
    mw.defaults = &defaults;
    ScriptedSaveAs saveas(&mw, c.answers);
    // The dialog blocks until it is answered, so it runs on a second thread while this one sends
    // the key. The future's destructor waits for that thread, and being declared after the objects
    // the thread uses, it is destroyed before them.
    auto done = std::async(std::launch::async, [&] { saveas.run(); });
    std::string id;
    // The --sync option waits until the question's window is visible, so the key is not sent too
    // early.
    ASSERT_EQ(server.run("xdotool search --sync --onlyvisible --name 'Vizavuv: File Exists'", &id),
              0);
    ASSERT_EQ(server.run(std::string("xdotool mousemove 400 300 sleep 0.2 key ") + c.key), 0);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(saveas.opened_in.size(), c.openings);
    // Opened again in what was submitted last.
    if (c.openings == 2) {
      EXPECT_EQ(saveas.opened_in[1], dir.file("old"));
    }
    char directory[1024] = "";
    // The setting holds the answer as submitted, without the added ending: "new", though the file
    // saved is new.xml.
    EXPECT_STREQ(defaults.get("DIRECTORY", directory), c.answers.back().c_str());
    std::string data;
    ASSERT_TRUE(vztest::read_file(c.saved, data));
    EXPECT_NE(data.find("<EDL"), std::string::npos);
    EXPECT_EQ(mw.session->filename, c.saved);
    if (c.openings == 2) {
      // The refused file must keep its old content.
      ASSERT_TRUE(vztest::read_file(existing, data));
      EXPECT_EQ(data, "old project");
    }
    mw.defaults = nullptr;
  }
  XCloseDisplay(display);
}

TEST(LoadModeList, ItemsTextsAndPlaces) {
  VZ_REQUIRE_DISPLAY();
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  // Without the "nothing" entry the list has six items instead of seven, and a mode that is not in
  // the list, LOADMODE_NOTHING then or 99, reads "Unknown".
  struct Case {
    int use_nothing;
    int mode;
    int items;
    const char *text;
  } cases[] = {
      {1, LOADMODE_NOTHING, 7, "Insert nothing"},
      {0, LOADMODE_NOTHING, 6, "Unknown"},
      {0, LOADMODE_PASTE, 6, "Paste at insertion point"},
      {0, 99, 6, "Unknown"},
  };
  MWindow mwindow;
  for (const Case &c : cases) {
    // A window per case: the list's widgets keep pointers to its items.
    GX_Window window("Vizavuv: Test", 0, 0, 600, 300);
    int output = c.mode;
    window.lock_window("test");
    LoadMode mode(&mwindow, &window, 10, 20, &output, c.use_nothing);
    mode.create_objects();
    EXPECT_EQ(mode.load_modes.total, c.items);
    EXPECT_STREQ(mode.mode_to_text(), c.text);
    EXPECT_STREQ(mode.textbox->get_text(), c.text);
    EXPECT_STREQ(mode.title->get_text(), "Insertion strategy:");
    EXPECT_EQ(mode.textbox->get_x(), 10);
    // The text box sits 20 pixels below the given y, under the title: 20 + 20 = 40 here, and 150 +
    // 20 = 170 after the move.
    EXPECT_EQ(mode.textbox->get_y(), 40);
    EXPECT_EQ(mode.listbox->get_x(), 10 + mode.textbox->get_w());
    // Choosing the last item sets the caller's mode and the text.
    mode.listbox->set_selected(&mode.load_modes, mode.load_modes.total - 1, 1);
    // Selecting marks the item; the handler, called directly in place of a click, carries the
    // choice to the caller's variable and the text box.
    mode.listbox->handle_event();
    EXPECT_EQ(output, LOADMODE_RESOURCESONLY);
    EXPECT_STREQ(mode.textbox->get_text(), "Create new resources only");
    mode.reposition_window(100, 150);
    EXPECT_EQ(mode.title->get_x(), 100);
    EXPECT_EQ(mode.textbox->get_y(), 170);
    EXPECT_EQ(mode.get_h(), std::max(mode.title->get_h(), mode.textbox->get_h()));
    window.unlock_window();
  }
}

}  // namespace
