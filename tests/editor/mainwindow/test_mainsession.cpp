// The session's default layout, its clamping and its settings keys.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxdisplayinfo.h"

namespace {

// The 3840x1080 screen is wider than 1.8 times its height (1944), so the layout is made for
// 1920x1080 at the left edge. With all four borders different, a mixed-up side changes at least
// one expected number.
TEST(MainSession, WideScreenLayoutUsesTheFirstHalf) {
  MainSession session(nullptr);
  // Borders: left 2, top 20, right 3, bottom 5.
  session.default_window_positions(3840, 1080, 2, 20, 3, 5);
  // Left and right borders take 2 + 3 = 5 off a width, top and bottom 20 + 5 = 25 off a height.
  // The upper row is 60% of the height, 1080 * 0.6 = 648, and the lower row gets the remaining 432
  // less 25. The tool window starts at the middle of the compositor's bordered size in whole
  // numbers: 960 + 955 / 2 = 1437 across and 623 / 2 = 311 down. The height of lwindow is the full
  // 648, with no border taken off.
  struct Expect {
    const char *what;
    int got, want;
  } expect[] = {
      {"vwindow_x", session.vwindow_x, 0},
      {"vwindow_w", session.vwindow_w, 960 - 5},
      {"vwindow_h", session.vwindow_h, 648 - 25},
      {"cwindow_x", session.cwindow_x, 960},
      {"cwindow_w", session.cwindow_w, 960 - 5},
      {"ctool_x", session.ctool_x, 960 + 955 / 2},
      {"ctool_y", session.ctool_y, 623 / 2},
      {"mwindow_y", session.mwindow_y, 648},
      {"mwindow_w", session.mwindow_w, 1280 - 5},
      {"mwindow_h", session.mwindow_h, 1080 - 648 - 25},
      {"awindow_x", session.awindow_x, 1280},
      {"awindow_w", session.awindow_w, 1920 - 1280 - 5},
      {"lwindow_x", session.lwindow_x, 1920 - 100},
      {"lwindow_h", session.lwindow_h, 648},
      {"rmonitor_w", session.rmonitor_w, 1920 - 660},
      {"batchrender_x", session.batchrender_x, 960 - 270},
      {"batchrender_y", session.batchrender_y, 540 - 170},
      {"ewindow_w", session.ewindow_w, 640},
  };
  // The loop uses EXPECT, not ASSERT, so one run reports every wrong field by its name.
  for (const Expect &e : expect) EXPECT_EQ(e.got, e.want) << e.what;
}

// A stored value wins over the layout, but some fields are then forced into range: MWINDOW_X -50
// becomes 0, and CWINDOW_CONTROLS ends up as 0 or 1.
TEST(MainSession, LoadClampsAndDefaultsShowTheMainWindows) {
  GX_Hash defaults;
  defaults.update("MWINDOW_X", -50);
  defaults.update("CWINDOW_CONTROLS", 5);
  defaults.update("CTOOL_X", -7);
  defaults.update("EWINDOW_W", 800);
  MainSession session(nullptr);
  session.load_defaults(&defaults);
  EXPECT_EQ(session.mwindow_x, 0);
  EXPECT_EQ(session.cwindow_controls, 1);
  // The tool window is not clamped.
  EXPECT_EQ(session.ctool_x, -7);
  EXPECT_EQ(session.ewindow_w, 800);
  // EWINDOW_H was not stored, so the height falls back to its default although the width beside it
  // was read from the hash.
  EXPECT_EQ(session.ewindow_h, 240);
  // The flags are 0 or 1, so a sum of 3 means that all three windows are shown, and the sum of 0
  // below means that neither of the other two is.
  EXPECT_EQ(session.show_vwindow + session.show_cwindow + session.show_awindow, 3);
  EXPECT_EQ(session.show_lwindow + session.show_gwindow, 0);
  EXPECT_EQ(session.plugindialog_w, 510);
  EXPECT_EQ(session.menueffect_h, 350);
  EXPECT_EQ(session.abins_w, 100);

  // Loading again into the same session replaces what the first load left: 1 from the value 5
  // becomes 0 from -3, which covers the lower end of the clamp.
  defaults.update("CWINDOW_CONTROLS", -3);
  session.load_defaults(&defaults);
  EXPECT_EQ(session.cwindow_controls, 0);
}

// The hash starts empty and keeps its keys in the order they were added, so the index of a key
// shows when it was saved. A setting added to save_defaults changes the total of 50, and one added
// at the end also moves CURRENT_TIP from index 49.
TEST(MainSession, SavesEveryKeyInOrderAndReadsThemBack) {
  GX_Hash saved;
  MainSession session(nullptr);
  session.default_window_positions(1920, 1080, 0, 0, 0, 0);
  session.current_tip = 7;
  session.ewindow_h = 400;
  session.save_defaults(&saved);
  const char *first[] = {"MWINDOW_X", "MWINDOW_Y", "MWINDOW_W", "MWINDOW_H", "LWINDOW_X"};
  // This has to be an ASSERT, because the checks below index keys up to 49 and would read past the
  // stored ones in a shorter hash.
  ASSERT_EQ(saved.total, 50);
  for (int i = 0; i < 5; i++) EXPECT_STREQ(saved.keys[i], first[i]);
  EXPECT_STREQ(saved.keys[49], "CURRENT_TIP");
  MainSession again(nullptr);
  // The second session gets no layout call of its own. The height of 400 differs from the default
  // of 240, so it can only have come through the saved hash.
  again.load_defaults(&saved);
  EXPECT_EQ(again.current_tip, 7);
  EXPECT_EQ(again.ewindow_h, 400);
}

// The layout of the common screens: "WxH+X+Y" of the main window, the
// viewer, the compositor, the asset window and the level window. A screen
// wider than 1.8 times its height is laid out on its left half.
TEST(MainSession, LayoutFollowsTheScreen) {
  // The right and lower windows take what rounding leaves, so the row stays gapless: 1600 * 2 / 3
  // is cut to 1066 for the main window, and the assets get 1600 - 1066 = 534. Likewise 768 * 0.6
  // is cut to 460, leaving 308 below.
  struct Case {
    int w, h, left, top, right, bottom;
    const char *main, *viewer, *compositor, *assets, *levels;
  } cases[] = {
      {1024, 768, 0, 0, 0, 0, "682x308+0+460", "512x460+0+0", "512x460+512+0", "342x308+682+460",
       "100x460+924+0"},
      {1600, 1000, 0, 0, 0, 0, "1066x400+0+600", "800x600+0+0", "800x600+800+0", "534x400+1066+600",
       "100x600+1500+0"},
      {1920, 1080, 0, 0, 0, 0, "1280x432+0+648", "960x648+0+0", "960x648+960+0", "640x432+1280+648",
       "100x648+1820+0"},
      {3840, 1080, 0, 0, 0, 0, "1280x432+0+648", "960x648+0+0", "960x648+960+0", "640x432+1280+648",
       "100x648+1820+0"},
      // Window frames come off every size, not off the places.
      {1600, 1000, 2, 20, 3, 5, "1061x375+0+600", "795x575+0+0", "795x575+800+0",
       "529x375+1066+600", "100x600+1500+0"},
  };
  // The place comes first in the arguments but last in the text, so the calls below can pass the
  // fields in the order x, y, w, h.
  auto text = [](int x, int y, int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    MainSession s(nullptr);
    s.default_window_positions(c.w, c.h, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(text(s.mwindow_x, s.mwindow_y, s.mwindow_w, s.mwindow_h), c.main);
    EXPECT_EQ(text(s.vwindow_x, s.vwindow_y, s.vwindow_w, s.vwindow_h), c.viewer);
    EXPECT_EQ(text(s.cwindow_x, s.cwindow_y, s.cwindow_w, s.cwindow_h), c.compositor);
    EXPECT_EQ(text(s.awindow_x, s.awindow_y, s.awindow_w, s.awindow_h), c.assets);
    EXPECT_EQ(text(s.lwindow_x, s.lwindow_y, s.lwindow_w, s.lwindow_h), c.levels);
  }
}

// Without arguments the layout is made for the screen of the display, as
// a first start loads it; the overlays window starts left of the levels.
TEST(MainSession, LoadingLaysOutTheDisplaysScreen) {
  // The skip comes before DISPLAY is changed, so there is nothing to restore on that path.
  vztest::XvfbServer server;
  if (!server.start(1600, 1000)) GTEST_SKIP() << "no Xvfb";
  const char *old = getenv("DISPLAY");
  // The string is copied because the pointer from getenv may no longer be valid once setenv has
  // replaced the variable.
  std::string kept = old ? old : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  GX_DisplayInfo info("", 0);
  // Border sizes depend on the display, so they are asked for here and passed to the expected
  // layout instead of being written down as numbers.
  int left = info.get_left_border(), top = info.get_top_border();
  int right = info.get_right_border(), bottom = info.get_bottom_border();
  GX_Hash empty;
  MainSession loaded(nullptr);
  loaded.load_defaults(&empty);
  MainSession expected(nullptr);
  expected.default_window_positions(1600, 1000, left, top, right, bottom);
  EXPECT_EQ(loaded.mwindow_x, expected.mwindow_x);
  // Places do not depend on the borders, so they can be given as plain numbers: 1000 * 0.6 = 600,
  // 1600 - 100 = 1500, and the overlays window 150 further left at 1350.
  EXPECT_EQ(loaded.mwindow_y, 600);
  EXPECT_EQ(loaded.mwindow_w, expected.mwindow_w);
  EXPECT_EQ(loaded.mwindow_h, expected.mwindow_h);
  EXPECT_EQ(loaded.lwindow_x, 1500);
  EXPECT_EQ(loaded.gwindow_x, 1350);
  EXPECT_EQ(loaded.gwindow_y, 0);
  // A variable that was not set before is removed again, not left empty, so later tests see the
  // environment as it was.
  if (old)
    setenv("DISPLAY", kept.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
