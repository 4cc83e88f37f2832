// Quitting: when it happens at once, when it is refused and what each
// answer of the question does; and the question windows answering keys
// typed on a private X server.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/question.h"
#include "editor/mainwindow/quit.h"
#include "editor/mainwindow/save.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/toolkit/draw_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

// The item with the recording and render state, the answer, the save and
// the end of the program replaced by what the case gives, recorded.
class QuitUnderTest : public Quit {
 public:
  explicit QuitUnderTest(MWindow *mwindow) : Quit(mwindow) {}
  int record_state() override { return recording; }
  int render_running() override { return rendering; }
  int ask() override {
    asked++;
    return answer;
  }
  void refuse(const char *text) override { refused = text; }
  int save_before_quit() override {
    saved++;
    return save_fails;
  }
  void quit_now() override { quits++; }

  int recording = 0, rendering = 0, answer = QUESTION_CANCEL, save_fails = 0;
  int asked = 0, saved = 0, quits = 0;
  std::string refused;
};

TEST(Quit, WhenItQuitsAsksOrRefuses) {
  vztest::ToolkitServer server;
  VZ_START_SERVER(server, 640, 480);
  struct Case {
    const char *what;
    int changed, recording, rendering, answer, save_fails;
    int asked, saved, quits;
    const char *refused;
  } cases[] = {
      {"unchanged: at once", 0, 0, 0, QUESTION_CANCEL, 0, 0, 0, 1, ""},
      {"changed, No: quits unsaved", 1, 0, 0, QUESTION_NO, 0, 1, 0, 1, ""},
      {"changed, Cancel: keeps running", 1, 0, 0, QUESTION_CANCEL, 0, 1, 0, 0, ""},
      {"changed, Yes: saves and quits", 1, 0, 0, QUESTION_YES, 0, 1, 1, 1, ""},
      {"changed, Yes, save fails: keeps running", 1, 0, 0, QUESTION_YES, 1, 1, 1, 0, ""},
      {"recording window open, unchanged: refused", 0, 2, 0, QUESTION_NO, 0, 0, 0, 0,
       "Can't quit while a recording is in progress."},
      {"only the recording setup open: asks, No quits", 0, 1, 0, QUESTION_NO, 0, 1, 0, 1, ""},
      {"rendering: refused", 0, 0, 1, QUESTION_NO, 0, 0, 0, 0,
       "Can't quit while a render is in progress."},
      {"recording and rendering: recording told", 1, 2, 1, QUESTION_NO, 0, 0, 0, 0,
       "Can't quit while a recording is in progress."},
  };
  for (const Case &c : cases) {
    MWindow mwindow;
    MainSession session(&mwindow);
    mwindow.session = &session;
    session.changes_made = c.changed;
    // The item runs with the main window locked.
    MWindowGUI gui(&mwindow);
    mwindow.gui = &gui;
    gui.lock_window("test");
    {
      QuitUnderTest quit(&mwindow);
      quit.recording = c.recording;
      quit.rendering = c.rendering;
      quit.answer = c.answer;
      quit.save_fails = c.save_fails;
      quit.handle_event();
      gui.unlock_window();
      quit.join();
      EXPECT_EQ(quit.asked, c.asked) << c.what;
      EXPECT_EQ(quit.saved, c.saved) << c.what;
      EXPECT_EQ(quit.quits, c.quits) << c.what;
      EXPECT_EQ(quit.refused, c.refused) << c.what;
    }
    mwindow.gui = nullptr;
    mwindow.session = nullptr;
  }
}

// Keys typed into the question windows, and the answers they give.
class QuestionKeys : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    VZ_START_SERVER(server, 1024, 768);
    // The windows open at the pointer: keep them on the screen.
    server.run("xdotool mousemove 400 300");
  }
  // Types KEYS into WINDOW, one after another, and returns its answer.
  int answer(GX_Window *window, const std::vector<std::string> &keys) {
    vztest::LoopRunner loop(window);
    std::string id = vztest::window_id(window->win);
    for (const std::string &key : keys)
      server.run("xdotool mousemove --window " + id + " 5 5 key " + key);
    return loop.join();
  }
  vztest::ToolkitServer server;
  MWindow mwindow;
};

struct KeyCase {
  std::vector<std::string> keys;
  int answer;
};

const KeyCase key_cases[] = {
    {{"y"}, QUESTION_YES},
    {{"n"}, QUESTION_NO},
    {{"Escape"}, QUESTION_CANCEL},
    // Upper case is no answer: the window waits for the next key.
    {{"Y", "N", "n"}, QUESTION_NO},
};

TEST_F(QuestionKeys, ConfirmQuitAnswers) {
  for (const KeyCase &c : key_cases) {
    ConfirmQuitWindow window(&mwindow);
    window.create_objects("Save edit list before exiting?");
    EXPECT_STREQ(window.get_title(), "Vizavuv: Question");
    EXPECT_EQ(window.get_w(), 375);
    EXPECT_EQ(window.get_h(), 160);
    EXPECT_EQ(answer(&window, c.keys), c.answer) << c.keys[0];
  }
}

TEST_F(QuestionKeys, QuestionAnswers) {
  for (const KeyCase &c : key_cases) {
    QuestionWindow window(&mwindow);
    window.create_objects("Overwrite the recording?", 1);
    EXPECT_STREQ(window.get_title(), "Vizavuv: Question");
    EXPECT_EQ(answer(&window, c.keys), c.answer) << c.keys[0];
  }
  // Without Cancel, Escape is no answer either.
  QuestionWindow window(&mwindow);
  window.create_objects("Overwrite the recording?", 0);
  EXPECT_EQ(answer(&window, {"Escape", "y"}), QUESTION_YES);
}

}  // namespace

namespace {

using MainFrameQuit = vztest::MainFrame;

// Waits up to five seconds for a top-level window titled TITLE.
Window find_window(const std::string &display_name, const char *title) {
  Display *display = XOpenDisplay(display_name.c_str());
  Window found = 0;
  vztest::wait_until([&] {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && !found; i++) {
      char *name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display, children[i], &name) && name) {
        if (!strcmp(name, title) && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
          found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found != 0;
  });
  XCloseDisplay(display);
  return found;
}

// The window manager closes the main window of a changed project: the
// question comes up, and what is typed into it decides.
TEST_F(MainFrameQuit, ClosingAChangedProjectAsks) {
  struct Case {
    const char *key;
    bool quits;
  } cases[] = {{"Escape", false}, {"y", false}, {"n", true}};
  session->changes_made = 1;
  server.run("xdotool mousemove 300 300");
  show_and_run();
  for (const Case &c : cases) {
    gui->lock_window("test");
    gui->close_event();
    gui->unlock_window();
    Window question = find_window(server.display(), "Vizavuv: Question");
    ASSERT_TRUE(question) << c.key;
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, server.run("xdotool mousemove --window " + vztest::window_id(question) +
                            " 5 5 key " + c.key));
    // The question's thread ends with the answer.
    ASSERT_TRUE(vztest::wait_until([&] { return !gui->quit->running(); }));
    std::string printed = testing::internal::GetCapturedStdout();
    if (!strcmp(c.key, "y")) {
      // A project without a name is saved through "Save as": its file box
      // comes up; cancelled, the program keeps running with its changes.
      Window box = find_window(server.display(), "Vizavuv: Save");
      ASSERT_TRUE(box) << printed;
      ASSERT_EQ(0, server.run("xdotool mousemove --window " + vztest::window_id(box) +
                              " 5 5 key Escape"));
      ASSERT_TRUE(vztest::wait_until([&] { return !gui->mainmenu->saveas->running(); }));
      EXPECT_EQ(session->changes_made, 1);
    }
    EXPECT_EQ(vztest::wait_until([&] { return loop->finished(); }, c.quits ? 5000 : 300), c.quits)
        << c.key;
  }
}

}  // namespace
