// The session's default layout, its clamping and its settings keys.
#include <gtest/gtest.h>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"

namespace {

TEST(MainSession, WideScreenLayoutUsesTheFirstHalf) {
  MainSession session(nullptr);
  // Borders: left 2, top 20, right 3, bottom 5.
  session.default_window_positions(3840, 1080, 2, 20, 3, 5);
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
  for (const Expect &e : expect) EXPECT_EQ(e.got, e.want) << e.what;
}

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
  EXPECT_EQ(session.ewindow_h, 240);
  EXPECT_EQ(session.show_vwindow + session.show_cwindow + session.show_awindow, 3);
  EXPECT_EQ(session.show_lwindow + session.show_gwindow, 0);
  EXPECT_EQ(session.plugindialog_w, 510);
  EXPECT_EQ(session.menueffect_h, 350);
  EXPECT_EQ(session.abins_w, 100);

  defaults.update("CWINDOW_CONTROLS", -3);
  session.load_defaults(&defaults);
  EXPECT_EQ(session.cwindow_controls, 0);
}

TEST(MainSession, SavesEveryKeyInOrderAndReadsThemBack) {
  GX_Hash saved;
  MainSession session(nullptr);
  session.default_window_positions(1920, 1080, 0, 0, 0, 0);
  session.current_tip = 7;
  session.ewindow_h = 400;
  session.save_defaults(&saved);
  const char *first[] = {"MWINDOW_X", "MWINDOW_Y", "MWINDOW_W", "MWINDOW_H",
                         "LWINDOW_X"};
  ASSERT_EQ(saved.total, 50);
  for (int i = 0; i < 5; i++) EXPECT_STREQ(saved.keys[i], first[i]);
  EXPECT_STREQ(saved.keys[49], "CURRENT_TIP");
  MainSession again(nullptr);
  again.load_defaults(&saved);
  EXPECT_EQ(again.current_tip, 7);
  EXPECT_EQ(again.ewindow_h, 400);
}

}  // namespace
