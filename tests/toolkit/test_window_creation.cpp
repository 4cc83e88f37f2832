// Creating main, child and popup windows: window-manager properties as xprop
// reads them, placement on the screen, colour models and colours at every
// depth, and destruction of window trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "colormodels/colormodels.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxsubwindow.h"
#include "tests/toolkit/toolkit_fixture.h"

using namespace vztest;

namespace {

// Windows are created on X servers that the tests start, and the results are read from outside
// with xprop, xwininfo and xwd as well as from the windows' own fields. The helpers write a window
// id in the form the tools take, run a tool and return its text or the geometry parsed from it.
// Tests of plain colour arithmetic need no server: they fill in a bare GX_WindowBase by hand.
// GX_Resources is shared by the windows of the process, so a value changed there outlasts the
// window and the test that changed it.
std::string hex_id(Window w) {
  char text[32];
  snprintf(text, sizeof(text), "0x%lx", (unsigned long)w);
  return text;
}

// The result of the run is not looked at here; a failed tool shows up as properties missing from
// the text.
std::string xprop(const ToolkitServer &server, Window w) {
  std::string out;
  server.run("xprop -id " + hex_id(w), &out);
  return out;
}

// Geometry of a window as xwininfo reports it (absolute position).
struct Geometry {
  // A value that could not be parsed stays -1, which no expected position or size equals.
  int x = -1, y = -1, w = -1, h = -1;
};

Geometry xwininfo(const ToolkitServer &server, Window w) {
  std::string out;
  server.run("xwininfo -id " + hex_id(w), &out);
  Geometry g;
  std::smatch m;
  // Positions may be negative, so their patterns allow a minus sign; the patterns for width and
  // height do not.
  if (std::regex_search(out, m,
                        std::regex("Absolute upper-left X:\\s+(-?\\d+)")))
    g.x = std::stoi(m[1]);
  if (std::regex_search(out, m,
                        std::regex("Absolute upper-left Y:\\s+(-?\\d+)")))
    g.y = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex("Width:\\s+(\\d+)")))
    g.w = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex("Height:\\s+(\\d+)")))
    g.h = std::stoi(m[1]);
  return g;
}

}  // namespace

TEST(WindowCreation, MainWindowAnnouncesItselfToTheWindowManager) {
  VZ_REQUIRE_PROGRAM("xprop");
  ToolkitServer server;
  VZ_START_SERVER(server);
  // WM_CLIENT_LEADER is set only when the atom already exists on the server.
  Display *other = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(other);
  // False creates the atom if the server lacks it. The connection stays open until the end of the
  // test because an X server may reset, and forget its atoms, when its last client leaves.
  XInternAtom(other, "WM_CLIENT_LEADER", False);
  XSync(other, False);

  // The last argument, 1, puts both windows in the group. The first one created becomes the
  // leader, so the order of these two declarations decides which id is expected below.
  GX_Window first("First", 10, 20, 200, 100, -1, -1, 0, 0, 0, -1,
                  server.display().c_str(), 1);
  GX_Window second("Second", 30, 40, 120, 80, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 1);
  first.sync_display();
  second.sync_display();

  std::string props = xprop(server, second.win);
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"vizavuv\", \"Vizavuv\""),
            std::string::npos)
      << props;
  EXPECT_NE(props.find("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW"),
            std::string::npos)
      << props;
  EXPECT_NE(props.find("WM_NAME(STRING) = \"Second\""), std::string::npos);
  // Grouped windows name the first grouped window as their leader.
  EXPECT_NE(
      props.find("WM_CLIENT_LEADER(WINDOW): window id # " + hex_id(first.win)),
      std::string::npos)
      << props;
  XCloseDisplay(other);
}

TEST(WindowCreation, UngroupedWindowHasNoClassHint) {
  VZ_REQUIRE_PROGRAM("xprop");
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Alone", 0, 0, 50, 50, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 0);
  window.sync_display();
  std::string props = xprop(server, window.win);
  EXPECT_EQ(props.find("WM_CLASS"), std::string::npos) << props;
  // This also proves that xprop answered: with an empty text the missing WM_CLASS above would mean
  // nothing.
  EXPECT_NE(props.find("WM_DELETE_WINDOW"), std::string::npos);
}

// Without resizing, both limits equal the real size of 300 by 200 and the given minimum of 50 by
// 40 is not announced. With resizing, that minimum is announced and the maximum is 32767 each way.
TEST(WindowCreation, SizeHintsFollowAllowResize) {
  VZ_REQUIRE_PROGRAM("xprop");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    int allow_resize;
    int minw, minh;
    const char *min_text;
    const char *max_text;
  } cases[] = {
      {0, 50, 40, "program specified minimum size: 300 by 200",
       "program specified maximum size: 300 by 200"},
      {1, 50, 40, "program specified minimum size: 50 by 40",
       "program specified maximum size: 32767 by 32767"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.allow_resize);
    GX_Window window("Hints", 5, 6, 300, 200, c.minw, c.minh, c.allow_resize, 0,
                     0, -1, server.display().c_str(), 1);
    window.sync_display();
    std::string props = xprop(server, window.win);
    EXPECT_NE(props.find("program specified size: 300 by 200"),
              std::string::npos)
        << props;
    EXPECT_NE(props.find(c.min_text), std::string::npos) << props;
    EXPECT_NE(props.find(c.max_text), std::string::npos) << props;
    EXPECT_NE(props.find("program specified location: 5, 6"), std::string::npos)
        << props;
  }
}

// On a 640 by 480 screen a window 100 wide at x = 630 would end at 730, so it moves to 640 - 100 =
// 540. One 50 high at y = 470 moves to 480 - 50 = 430. The size stays as asked, and both the
// window's own idea of its place and the server's have to agree.
TEST(WindowCreation, MainWindowIsKeptOnTheScreen) {
  VZ_REQUIRE_PROGRAM("xwininfo");
  ToolkitServer server;
  VZ_START_SERVER(server, 640, 480, 24);
  struct Case {
    int x, y, w, h;
    int expect_x, expect_y;
  } cases[] = {
      {630, 10, 100, 50, 540, 10},  // right edge pulled in
      {20, -30, 100, 50, 20, 0},    // negative y raised to 0
      {-5, 470, 100, 50, 0, 430},   // both corrections
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x);
    GX_Window window("Edge", c.x, c.y, c.w, c.h, -1, -1, 0, 0, 0, -1,
                     server.display().c_str(), 0);
    window.sync_display();
    EXPECT_EQ(window.get_x(), c.expect_x);
    EXPECT_EQ(window.get_y(), c.expect_y);
    Geometry g = xwininfo(server, window.win);
    EXPECT_EQ(g.x, c.expect_x);
    EXPECT_EQ(g.y, c.expect_y);
    EXPECT_EQ(g.w, c.w);
    EXPECT_EQ(g.h, c.h);
  }
}

// 2560 becomes 1280 unless the caller asks to ignore two screens, while 1920 is left whole even
// when two screens are considered. The height is not halved in these cases.
TEST(WindowCreation, RootWidthHalvedOnlyForTwoScreens) {
  struct Case {
    int w, h;
    int ignore_two_screens;
    int expect;
  } cases[] = {
      {2560, 1024, 0, 1280},
      {2560, 1024, 1, 2560},
      {1920, 1080, 0, 1920},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    // The screen size is fixed when a server starts, so each case needs its own.
    ToolkitServer server;
    VZ_START_SERVER(server, c.w, c.h, 24);
    GX_Window window("Root", 0, 0, 10, 10, -1, -1, 0, 0, 1, -1,
                     server.display().c_str(), 0);
    EXPECT_EQ(window.get_root_w(c.ignore_two_screens, 1), c.expect);
    EXPECT_EQ(window.get_root_h(1), c.h);
  }
}

// At 16 bits only the agreement of the two byte orders counts: 1/1 and 0/0 both give GX_RGB565,
// 1/0 and 0/1 both GX_BGR565. At 8 bits the order makes no difference, and sizes without a model,
// such as 15 and 4, give -1.
TEST(WindowCreation, ColourModelChosenByPixelSizeAndByteOrder) {
  struct Case {
    int client, server, bits;
    int model;
  } cases[] = {
      {1, 1, 8, GX_RGB8},      {1, 0, 8, GX_RGB8},    {1, 1, 16, GX_RGB565},
      {0, 0, 16, GX_RGB565},   {1, 0, 16, GX_BGR565}, {0, 1, 16, GX_BGR565},
      {1, 1, 24, GX_BGR888},   {1, 0, 24, GX_RGB888}, {1, 1, 32, GX_BGR8888},
      {1, 0, 32, GX_ARGB8888}, {1, 1, 15, -1},        {1, 1, 4, -1},
  };
  GX_WindowBase window;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(window.evaluate_color_model(c.client, c.server, c.bits), c.model);
  }
}

// The pixel values of colours for each colour model, without a server.
TEST(WindowCreation, PixelValuesOfEachColourModel) {
  // 0xff8040 in 5, 6 and 5 bits is red 31, green 32, blue 8. With red on top that is 0xf800 +
  // 0x400 + 8 = 0xfc08; with blue on top it is 0x4000 + 0x400 + 0x1f = 0x441f.
  struct Case {
    int model;
    int server_order;  // the host is least significant byte first
    int rgb;
    int pixel;
  } cases[] = {
      {GX_RGB565, 1, 0xff8040, 0xfc08},
      {GX_BGR565, 1, 0xff8040, 0x441f},
      {GX_BGR8888, 1, 0x123456, 0x123456},
      {GX_BGR8888, 0, 0x123456, 0x123456},
      {GX_ARGB8888, 0, 0x123456, 0x123456},
      {GX_BGR888, 1, 0x123456, 0x123456},
      // A server of the other byte order gets the bytes reversed, not 0.
      {GX_BGR888, 0, 0x123456, 0x563412},
      {GX_RGB888, 0, 0xff0000, 0x0000ff},
  };
  GX_WindowBase window;
  // No window was created here, so the object is made its own top level, and the colour model and
  // byte orders are set by hand.
  window.top_level = &window;
  window.client_byte_order = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    window.color_model = c.model;
    window.server_byte_order = c.server_order;
    EXPECT_EQ(window.get_color(c.rgb), c.pixel);
  }
}

TEST(WindowCreation, EightBitSharedColoursTakeTheNearestTableEntry) {
  GX_WindowBase window;
  window.top_level = &window;
  window.color_model = GX_RGB8;
  window.create_shared_colors();
  ASSERT_EQ(window.total_colors, 31);
  // No server has allocated these colours. Numbering the pixels from 100 makes each result name
  // its table entry: 104 is entry 4.
  for (int i = 0; i < window.total_colors; i++)
    window.color_table[i].pixel = 100 + i;
  // 0x7d7d7d is entry 4, 0x00ff00 entry 11, 0xffdd76 entry 29.
  struct Case {
    // Nearness is the difference between the whole 24-bit numbers, not between the channels:
    // 0x010000 - 0x00ff00 = 0x100, so an almost black red is shown as green.
    int rgb, pixel;
  } cases[] = {
      {0x808080, 104},  // nearest is 0x7d7d7d
      {0x010000, 111},  // 0x00ff00 is 256 away, black 65536
      {0xffdd76, 129},  // exact
      {0x000000, 100},
      {0x010000, 111},  // repeated lookup comes from the last-lookup cache
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rgb);
    EXPECT_EQ(window.get_color(c.rgb), c.pixel);
  }
}

TEST(WindowCreation, EightBitPrivateColoursAreTheirOwnIndex) {
  GX_WindowBase window;
  window.top_level = &window;
  window.color_model = GX_RGB8;
  window.private_color = 1;
  window.create_private_colors();
  EXPECT_EQ(window.total_colors, 256);
  // The index holds two bits of red, three of green and three of blue. For 0x808080 these are 2, 4
  // and 4: 0x80 + 0x20 + 4 = 0xa4.
  EXPECT_EQ(window.get_color(0x808080), 0xa4);
  EXPECT_EQ(window.get_color(0xffffff), 0xff);
  EXPECT_EQ(window.color_table[0xa4].rgb, 0x808080);
  // A standard colour replaces the grid colour of its own index.
  EXPECT_EQ(window.color_table[window.get_color_rgb8(0x00ff00)].rgb, 0x00ff00);
}

// Colours drawn at each depth come out of the server as expected, read back
// by xwd and ImageMagick.
TEST(WindowCreation, ColoursOnScreenAtEveryDepth) {
  VZ_REQUIRE_PROGRAM("xwd");
  VZ_REQUIRE_PROGRAM("convert");
  // At depth 16 the lost low bits are refilled from the high ones when the screen is read. For
  // 0xff8040 green 32 becomes 0x80 + 2 = 0x82 and blue 8 becomes 0x40 + 2 = 0x42, hence 0xff8242.
  struct Case {
    int depth;
    int private_color;
    int model;
    std::vector<std::pair<int, int>> colours;  // drawn, expected on screen
  } cases[] = {
      {24,
       0,
       GX_BGR8888,
       {{0x123456, 0x123456}, {0xff8040, 0xff8040}, {0x00ff00, 0x00ff00}}},
      {16,
       0,
       GX_RGB565,
       {{0xff8040, 0xff8242}, {0x0000ff, 0x0000ff}, {0x808080, 0x848284}}},
      {8,
       0,
       GX_RGB8,
       {{0x808080, 0x7d7d7d}, {0x010000, 0x00ff00}, {0xffdd76, 0xffdd76}}},
      {8,
       1,
       GX_RGB8,
       {{0x808080, 0x808080}, {0xff0000, 0xff0000}, {0x0000ff, 0x0000ff}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + " private " +
                 std::to_string(c.private_color));
    ToolkitServer server;
    VZ_START_SERVER(server, 320, 240, c.depth);
    // The setting is kept here and written back after each depth, so that no depth starts with a
    // value left by the one before. The inner block ends the window while its server is still
    // running.
    int use_xft = GX_WindowBase::get_resources()->use_xft;
    {
      GX_Window window("Colours", 0, 0, 64, 16, -1, -1, 0, c.private_color, 0,
                       0x000000, server.display().c_str(), 0);
      EXPECT_EQ(window.get_color_model(), c.model);
      for (size_t i = 0; i < c.colours.size(); i++) {
        // Each colour gets a box 16 wide, sampled later at its centre, i * 16 + 8. The window is
        // 64 wide and so has room for four.
        window.set_color(c.colours[i].first);
        window.draw_box(i * 16, 0, 16, 16);
      }
      window.flash(1);
      window.sync_display();
      // A private colormap belongs to the window alone, so its pixels can be turned into colours
      // only by capturing that window. The other cases are read from the root.
      std::string target =
          c.private_color ? "-id " + hex_id(window.win) : "-root";
      for (size_t i = 0; i < c.colours.size(); i++) {
        int pixel = screenshot_pixel(server, target, i * 16 + 8, 8);
        EXPECT_EQ(pixel, c.colours[i].second)
            << std::hex << "drew 0x" << c.colours[i].first << " got 0x"
            << pixel;
      }
    }
    GX_WindowBase::get_resources()->use_xft = use_xft;
  }
}

namespace {

// Counts its own destruction.
class CountedChild : public GX_SubWindow {
 public:
  CountedChild(int x, int y, int *deleted, int bg = -1)
      : GX_SubWindow(x, y, 20, 20, bg), deleted_(deleted) {}
  ~CountedChild() { (*deleted_)++; }
  int *deleted_;
};

}  // namespace

TEST(WindowCreation, ChildrenInheritColourAndDieWithTheirParent) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Tree", 0, 0, 200, 200, -1, -1, 0, 0, 0, 0x336699,
                   server.display().c_str(), 0);
  int deleted = 0;
  auto *a = new CountedChild(0, 0, &deleted);
  auto *b = new CountedChild(30, 0, &deleted, 0x112233);
  window.add_subwindow(a);
  window.add_subwindow(b);
  auto *a1 = new CountedChild(1, 1, &deleted);
  auto *a2 = new CountedChild(2, 2, &deleted);
  a->add_subwindow(a1);
  a->add_subwindow(a2);
  // This child sits three levels below the window, so the count also covers deletion through more
  // than one generation.
  a1->add_subwindow(new CountedChild(0, 0, &deleted));

  // A background of -1, the default of CountedChild, takes the parent's colour. It reaches a1
  // through a, while b keeps the colour it was given.
  EXPECT_EQ(a->get_bg_color(), 0x336699);
  EXPECT_EQ(b->get_bg_color(), 0x112233);
  EXPECT_EQ(a1->get_bg_color(), 0x336699);
  EXPECT_EQ(a1->top_level, &window);
  EXPECT_EQ(a1->parent_window, a);
  EXPECT_EQ(a1->get_display(), window.display);

  // The popup takes the resources' colour and is in no child list.
  GX_Popup popup(&window, 10, 10, 30, 30, -1, 1);
  EXPECT_EQ(popup.get_bg_color(), GX_WindowBase::get_resources()->bg_color);
  EXPECT_EQ(window.subwindows->total, 2);

  // The ids are copied first because the objects holding them are gone after the delete.
  Window a_win = a->win, a1_win = a1->win;
  delete a;
  // a, a1, a2 and the child of a1 make 4. Deleting a child directly also takes it out of its
  // parent's list, which leaves only b.
  EXPECT_EQ(deleted, 4);
  ASSERT_EQ(window.subwindows->total, 1);
  EXPECT_EQ(window.subwindows->values[0], b);
  // The X windows are gone too.
  window.sync_display();
  // Asking for a destroyed window raises an X error on purpose, and the call returns 0. The flag
  // is cleared before and after so that these expected errors do not mix with others.
  GX_Resources::error = 0;
  XWindowAttributes attributes;
  EXPECT_EQ(XGetWindowAttributes(window.display, a_win, &attributes), 0);
  EXPECT_EQ(XGetWindowAttributes(window.display, a1_win, &attributes), 0);
  window.sync_display();
  GX_Resources::error = 0;
}

TEST(WindowCreation, WindowIdsAreUniqueAcrossThreads) {
  GX_Resources *resources = GX_WindowBase::get_resources();
  std::vector<int> ids[4];
  std::vector<std::thread> threads;
  // t is captured by value, since the loop changes it while threads already run. Each thread fills
  // its own vector, so get_id is the only thing they share.
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; i++) ids[t].push_back(resources->get_id());
    });
  for (auto &thread : threads) thread.join();
  std::vector<int> all;
  for (auto &v : ids) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  // After sorting, equal ids would stand side by side among the 2000.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

TEST(WindowCreation, SharedMemoryTestRunsOnceWithTheFirstWindow) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Resources *resources = GX_WindowBase::get_resources();
  // -1 means not tested yet, and the first window replaces it with the result.
  resources->use_shm = -1;
  GX_Window first("Shm", 0, 0, 10, 10, -1, -1, 0, 0, 1, -1,
                  server.display().c_str(), 0);
  // The server is local: it attaches our segment.
  EXPECT_EQ(resources->use_shm, 1);
  // A wrong value is planted on purpose: a second test on this server would turn it back to 1, so
  // the 0 that remains shows that none was run.
  resources->use_shm = 0;
  GX_Window second("Shm", 0, 0, 10, 10, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  EXPECT_EQ(resources->use_shm, 0);
  resources->use_shm = 1;
}

TEST(WindowCreation, ServerWithoutSharedMemory) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24, "-extension MIT-SHM");
  GX_Resources *resources = GX_WindowBase::get_resources();
  resources->use_shm = -1;
  GX_Window window("NoShm", 0, 0, 10, 10, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  EXPECT_EQ(resources->use_shm, 0);
  // Without shared memory no Xv port is grabbed.
  EXPECT_EQ(window.grab_port_id(&window, GX_YUV420P), -1);
  // Back to untested, so that the next window probes its own server instead of inheriting the 0
  // found here.
  resources->use_shm = -1;
}
