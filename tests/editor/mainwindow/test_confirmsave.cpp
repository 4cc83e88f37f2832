// The overwrite question: which files count as existing, the text printed
// when there is no window to ask in, and the window's answers and layout
// on a private X server driven by xdotool.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "editor/mainwindow/confirmsave.h"
#include "editor/mainwindow/mwindow.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

using vztest::TempDir;
using vztest::ToolkitServer;

// A folder with one name of each kind a save may meet.
struct Names {
  TempDir dir;
  std::string plain = dir.file("plain.xml");
  std::string unreadable = dir.file("unreadable.xml");
  std::string dangling = dir.file("dangling.xml");
  std::string missing = dir.file("missing.xml");
  Names() {
    vztest::write_file(plain, "<EDL>");
    vztest::write_file(unreadable, "<EDL>");
    chmod(unreadable.c_str(), 0);
    // A link to nothing: opening it fails, yet saving replaces it.
    symlink(dir.file("nowhere").c_str(), dangling.c_str());
  }
};

TEST(ConfirmSave, EveryNameThatExistsIsAskedAboutReadableOrNot) {
  Names n;
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> asked;
  } cases[] = {
      {{n.missing}, {}},
      {{n.plain}, {n.plain}},
      {{n.unreadable}, {n.unreadable}},
      {{n.dangling}, {n.dangling}},
      {{n.missing, n.dangling, n.plain, n.unreadable}, {n.dangling, n.plain, n.unreadable}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ConfirmSave::existing(c.paths), c.asked);
    // Without a window any existing file means no.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConfirmSave::test_files(nullptr, c.paths), c.asked.empty() ? 0 : 1);
    testing::internal::GetCapturedStdout();
  }
}

TEST(ConfirmSave, WithoutWindowPrintsTheListAndRefuses) {
  Names n;
  ArrayList<char *> paths;
  paths.append((char *)n.plain.c_str());
  paths.append((char *)n.missing.c_str());
  paths.append((char *)n.unreadable.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(ConfirmSave::test_files(nullptr, &paths), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "The following files exist.\n"
            "    " +
                n.plain +
                "\n"
                "    " +
                n.unreadable +
                "\n"
                "It's so hard to configure non-interactive rendering that\n"
                "we'll assume you didn't want to overwrite them and crash here.\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(ConfirmSave::test_file(nullptr, n.missing.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

struct Geometry {
  int x = -1, y = -1, w = -1, h = -1;
};

Geometry geometry(Display *display, Window win) {
  Geometry g;
  Window root, child;
  unsigned int w, h, border, depth;
  int x, y;
  if (!XGetGeometry(display, win, &root, &x, &y, &w, &h, &border, &depth)) return g;
  g.x = x;
  g.y = y;
  g.w = w;
  g.h = h;
  XTranslateCoordinates(display, win, root, 0, 0, &g.x, &g.y, &child);
  return g;
}

TEST(ConfirmSaveWindow, AnswersAndLayout) {
  VZ_REQUIRE_DISPLAY();
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server, 1024, 768);
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  // The window opens around the pointer; keys go to what is under it.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 400, 300);
  XSync(display, False);
  Names n;
  MWindow mwindow;
  struct Case {
    const char *key;
    int result;
  } cases[] = {{"Return", 0}, {"Escape", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    auto answer = std::async(std::launch::async, [&] {
      return ConfirmSave::test_files(&mwindow, std::vector<std::string>{n.missing, n.unreadable});
    });
    std::string id = vztest::wait_for_window(server, "Vizavuv: File Exists");
    if (id.empty()) {
      // Answered all the same, so that the question ends.
      server.run(std::string("xdotool mousemove 400 300 sleep 0.2 key ") + c.key);
      FAIL() << "the question did not appear";
    }
    Window win = std::stoul(id);
    Geometry g = geometry(display, win);
    EXPECT_EQ(g.x, 240);
    EXPECT_EQ(g.y, 180);
    EXPECT_EQ(g.w, 320);
    EXPECT_EQ(g.h, 320);
    if (c.result == 1) {
      // Resizing keeps the list 10 in from the sides, 40 from the top and
      // 50 from the bottom.
      XResizeWindow(display, win, 500, 400);
      XSync(display, False);
      bool placed = vztest::wait_until([&] {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, win, &root, &parent, &children, &count);
        bool found = false;
        for (unsigned int i = 0; i < count; i++) {
          Window r;
          int x, y;
          unsigned int w, h, b, d;
          XGetGeometry(display, children[i], &r, &x, &y, &w, &h, &b, &d);
          if (x == 10 && y == 40 && w == 480 && h == 310) found = true;
        }
        if (children) XFree(children);
        return found;
      });
      EXPECT_TRUE(placed);
    }
    ASSERT_EQ(server.run(std::string("xdotool mousemove 400 300 sleep 0.2 key ") + c.key), 0);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.result);
  }
  // Nothing exists: no window, no question.
  EXPECT_EQ(ConfirmSave::test_file(&mwindow, n.missing.c_str()), 0);
  XCloseDisplay(display);
}

}  // namespace
