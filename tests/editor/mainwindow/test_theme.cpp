// The theme base's lists, layouts and picture composition, and the Z.I.Z.
// theme plug-in loaded the way the program loads it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/mainwindow/themeimages.h"
#include "editor/model/preferences.h"
#include "toolkit/gxlistboxitem.h"

namespace {

// Checks the theme base on small hand-made pictures and bare layout calls, then the Z.I.Z. plug-in
// through MWindow's own loading. solid() makes the flat-coloured frames that the composition tests
// pass as foregrounds, backgrounds and overlay sources; the caller deletes them. Expected pixels
// and positions are worked out by hand, so a changed margin or blend shows up as a wrong number.
// The ThemePlugin fixture fills the preferences and the plug-in table before init_theme() looks up
// a theme by the name in the preferences.
VFrame *solid(int w, int h, int model, int r, int g, int b, int a) {
  VFrame *frame = new VFrame(0, w, h, model, -1);
  int n = model == GX_RGBA8888 ? 4 : 3;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char *p = frame->get_rows()[y] + x * n;
      p[0] = r;
      p[1] = g;
      p[2] = b;
      if (n == 4) p[3] = a;
    }
  return frame;
}

// The two frames differ in both directions: the target is 4 x 3 and the source 2 x 5, so only the
// 2 x 3 corner they share may be blended. The two extra source rows must not be written past the
// target's end.
TEST(Theme, OverlayBlendsTheCommonAreaOfAnRgbaSource) {
  Theme theme;
  VFrame *dst = solid(4, 3, GX_RGBA8888, 0, 0, 0, 10);
  VFrame *src = solid(2, 5, GX_RGBA8888, 255, 100, 0, 51);
  theme.overlay(dst, src);
  unsigned char *p = dst->get_rows()[2];
  // (0 * 204 + 255 * 51) / 255 = 51; alpha the larger of 10 and 51.
  EXPECT_EQ(p[0], 51);
  // Green follows the same formula as red: (0 * 204 + 100 * 51) / 255 = 20.
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[3], 51);
  // Outside the source's width nothing changes.
  EXPECT_EQ(p[2 * 4 + 0], 0);
  // The target's own alpha of 10 is kept here, since this pixel lies in column 2 and the source
  // covers columns 0 and 1 only.
  EXPECT_EQ(p[2 * 4 + 3], 10);

  // A source without an alpha channel is not blended at all: the white picture leaves the black
  // target at 0.
  VFrame *rgb_src = solid(4, 3, GX_RGB888, 255, 255, 255, 0);
  VFrame *before = solid(4, 3, GX_RGBA8888, 0, 0, 0, 10);
  theme.overlay(before, rgb_src);
  EXPECT_EQ(before->get_rows()[0][0], 0);
  delete dst;
  delete src;
  delete rgb_src;
  delete before;
}

// Each button takes a slice of the row's background as wide as its own picture, and the region
// says where in the row that slice begins. Because red equals the column number, one pixel of the
// result tells which column was taken.
TEST(Theme, TransportSlicesTheRowBackground) {
  Theme theme;
  // The background's column x has red value x.
  VFrame *bg = new VFrame(0, 100, 4, GX_RGBA8888, -1);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 100; x++) {
      unsigned char *p = bg->get_rows()[y] + x * 4;
      p[0] = x;
      p[1] = p[2] = 0;
      p[3] = 255;
    }
  // The foreground is fully transparent, so the pixels read back come from the background alone.
  VFrame *fg = solid(10, 4, GX_RGBA8888, 0, 0, 0, 0);
  // build_transport() takes its foreground as encoded PNG data, not as a frame.
  std::vector<unsigned char> png = encode_png_blob(fg);
  // With a background 100 wide and a button 10 wide, region 0 starts at the left edge, region 1 at
  // 100 / 3 = 33, and region 2 at 100 - 10 = 90, so that its slice ends with the row.
  struct Case {
    int region;
    int first_column;
  } cases[] = {{0, 0}, {1, 33}, {2, 90}};
  for (const Case &c : cases) {
    // Only the first state has a background; the null second entry is where the composing has to
    // stop.
    VFrame *bgs[3] = {bg, nullptr, nullptr};
    // A title of its own for each region makes get_image_set() return the set just built and not
    // one from an earlier round.
    std::string title = "t" + std::to_string(c.region);
    theme.build_transport(title.c_str(), png.data(), bgs, c.region);
    VFrame **set = theme.get_image_set(title.c_str(), 0);
    ASSERT_TRUE(set);
    EXPECT_EQ(set[0]->get_rows()[0][0], c.first_column) << c.region;
    // States past the first missing background stay transparent.
    EXPECT_EQ(set[1]->get_rows()[0][3], 0);
  }
  delete bg;
  delete fg;
}

// One missing background is enough for build_button() to make nothing and leave the caller's
// pointer alone. With all five given, build_toggle() stores a new set in it.
TEST(Theme, ButtonsNeedEveryBackground) {
  Theme theme;
  VFrame *fg = solid(6, 6, GX_RGBA8888, 255, 255, 255, 255);
  std::vector<unsigned char> png = encode_png_blob(fg);
  VFrame *bg = solid(6, 6, GX_RGBA8888, 1, 2, 3, 255);
  // Starts as null, so that the check after build_button() can tell an untouched pointer from a
  // set.
  VFrame **set = nullptr;
  theme.build_button(set, png.data(), bg, nullptr, bg);
  EXPECT_EQ(set, nullptr);
  theme.build_toggle(set, png.data(), bg, bg, bg, bg, bg);
  ASSERT_TRUE(set);
  // The fifth picture is the last of a toggle's set. The opaque white foreground hides the
  // background, whose red is 1, so 255 is expected.
  EXPECT_EQ(set[4]->get_rows()[0][0], 255);
  delete fg;
  delete bg;
}

TEST(Theme, ComputedLayoutsAndLists) {
  Theme theme;
  theme.get_plugindialog_sizes();
  // The three columns stand 10 pixels apart: 10 + 150 + 10 = 170 for the second, and 170 + 160 +
  // 10 = 340 for the third.
  EXPECT_EQ(theme.plugindialog_new_x, 10);
  EXPECT_EQ(theme.plugindialog_new_w, 150);
  EXPECT_EQ(theme.plugindialog_shared_x, 170);
  EXPECT_EQ(theme.plugindialog_shared_w, 160);
  EXPECT_EQ(theme.plugindialog_module_x, 340);
  EXPECT_EQ(theme.plugindialog_module_w, 160);
  EXPECT_EQ(theme.plugindialog_module_h, 315);
  EXPECT_EQ(theme.plugindialog_sharedattach_x, 190);
  EXPECT_EQ(theme.get_menueffect_sizes(0), 10);
  EXPECT_EQ(theme.get_menueffect_sizes(1), 580 - 400 + 20);
  // 2048 samples have no picture of their own and fall back to the 32 one, while 256 gets the
  // picture with its own number.
  EXPECT_STREQ(Theme::resource_image_name(2048), "resource32");
  EXPECT_STREQ(Theme::resource_image_name(256), "resource256");

  theme.build_menus();
  EXPECT_EQ(theme.aspect_ratios.total, 9);
  EXPECT_EQ(theme.frame_rates.total, 13);
  EXPECT_EQ(theme.frame_sizes.total, 13);
  EXPECT_STREQ(theme.sample_rates.values[7]->get_text(), "192000");
  // Entry i holds 2 to the power i + 1, from 2 up to 65536. The count is asserted first because
  // entry 15 is read below.
  ASSERT_EQ(theme.powers_of_two.total, 16);
  EXPECT_STREQ(theme.powers_of_two.values[0]->get_text(), "2");
  EXPECT_STREQ(theme.powers_of_two.values[15]->get_text(), "65536");
  EXPECT_EQ(theme.about_bg->get_w(), 369);
  EXPECT_EQ(theme.about_bg->get_h(), 421);
}

TEST(Theme, BaseRegistersTheOverlayModeIcons) {
  Theme theme;
  // The qualified call names the base class's initialize(), so the icons must come from the base
  // without any plug-in's pictures.
  theme.Theme::initialize();
  for (const char *name : {"mode_add", "mode_divide", "mode_multiply", "mode_normal",
                           "mode_replace", "mode_subtract"}) {
    VFrame *icon = theme.get_image(name, 0);
    // Stops the test when an icon is missing, as the lines below read its size and colour model
    // through the pointer.
    ASSERT_TRUE(icon) << name;
    EXPECT_EQ(icon->get_w(), 14);
    EXPECT_EQ(icon->get_color_model(), GX_RGBA8888);
  }
}

// Every picture name a window may ask a theme for.
const char *const required_names[] = {"mwindow_icon",
                                      "cwindow_icon",
                                      "vwindow_icon",
                                      "awindow_icon",
                                      "record_icon",
                                      "cwindow_active",
                                      "cwindow_inactive",
                                      "clip_icon",
                                      "title_bg_data",
                                      "plugin_bg_data",
                                      "timebar_brender",
                                      "resource32",
                                      "resource64",
                                      "resource128",
                                      "resource256",
                                      "resource512",
                                      "resource1024",
                                      "mode_normal",
                                      "mode_add",
                                      "mode_subtract",
                                      "mode_multiply",
                                      "mode_divide",
                                      "mode_replace",
                                      "mode_max",
                                      "mode_popup",
                                      "playpatch_data",
                                      "recordpatch_data",
                                      "gangpatch_data",
                                      "drawpatch_data",
                                      "mutepatch_data",
                                      "expandpatch_data",
                                      "rewind",
                                      "fastrev",
                                      "reverse",
                                      "framerev",
                                      "pause",
                                      "stop",
                                      "framefwd",
                                      "play",
                                      "fastfwd",
                                      "end",
                                      "record",
                                      "recframe",
                                      "stoprec",
                                      "arrow",
                                      "ibeam",
                                      "autokeyframe",
                                      "locklabels",
                                      "inbutton",
                                      "outbutton",
                                      "goto",
                                      "toclip",
                                      "cut",
                                      "copy",
                                      "paste",
                                      "undo",
                                      "redo",
                                      "labelbutton",
                                      "prevlabel",
                                      "nextlabel",
                                      "fit",
                                      "fitautos",
                                      "meters",
                                      "protect",
                                      "magnify",
                                      "mask",
                                      "camera",
                                      "projector",
                                      "crop",
                                      "eyedrop",
                                      "tool",
                                      "titlesafe",
                                      "left_justify",
                                      "center_justify",
                                      "right_justify",
                                      "top_justify",
                                      "middle_justify",
                                      "bottom_justify",
                                      "zoombar_menu",
                                      "zoombar_tumbler",
                                      "plugin_show",
                                      "plugin_on",
                                      "swap_extents",
                                      "wrench",
                                      "magnify_button",
                                      "channel",
                                      "new_ok_images",
                                      "new_cancel_images",
                                      "category_button",
                                      "category_button_checked",
                                      "close_tip",
                                      "prev_tip",
                                      "next_tip"};

// Prepares an MWindow up to the point where a theme can be loaded; each test then calls
// init_theme() itself, after changing the theme name if it needs to.
class ThemePlugin : public testing::Test {
 protected:
  void SetUp() override {
    // The defaults are loaded before the plug-in scan, which works with the preferences that
    // mwindow points to.
    preferences.load_defaults(&defaults);
    mwindow.preferences = &preferences;
    mwindow.init_plugins();
  }
  // The loaded theme is left to the test to free. Deleting a null pointer does nothing.
  void TearDown() override { delete mwindow.theme; }
  // Members are destroyed in reverse order, so mwindow goes first and the preferences it points to
  // outlive it.
  GX_Hash defaults;
  Preferences preferences;
  MWindow mwindow;
};

TEST_F(ThemePlugin, FillsEveryNameFieldAndLayout) {
  mwindow.init_theme();
  Theme *theme = mwindow.theme;
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->mwindow, &mwindow);
  EXPECT_NE(theme->path.find("theme_ziz.plugin"), std::string::npos);
  // Looks up each name separately and prints it on failure, so a picture missing from the plug-in
  // is named instead of only counted.
  for (const char *name : required_names) EXPECT_TRUE(theme->get_image_set_object(name)) << name;
  // These sets are reached through fields of the theme and not by name, so the lookup above does
  // not cover them.
  VFrame **fields[] = {theme->statusbar_cancel_data,    theme->append_data,
                       theme->presentation_data,        theme->in_point_data,
                       theme->label_toggle_data,        theme->edithandle2_data,
                       theme->awindow_redrawindex_data, theme->dc_offset_data};
  for (VFrame **field : fields) EXPECT_TRUE(field);
  EXPECT_TRUE(theme->timebar_range_picture);
  EXPECT_TRUE(theme->channel_position_picture);
  for (VFrame *picture : theme->keyframe_pictures) EXPECT_TRUE(picture);
  EXPECT_EQ(mwindow.colormodels.total, 6);
  EXPECT_EQ(mwindow.interlace_project_modes.total, 3);
  EXPECT_EQ(mwindow.interlace_asset_modes.total, 4);
  EXPECT_EQ(mwindow.interlace_asset_fixmethods.total, 3);

  // Every area of the main window stays inside it, whatever its size.
  for (int size : {100, 333, 800, 1920, 4000}) {
    // The layout is computed from the numbers alone, with no window passed. Heights are rounded
    // down: 333 gives 333 * 3 / 4 = 249.
    theme->get_mwindow_sizes(nullptr, size, size * 3 / 4);
    int w = size, h = size * 3 / 4;
    struct Box {
      const char *what;
      int x, y, bw, bh;
    } boxes[] = {
        {"buttons", theme->mbuttons_x, theme->mbuttons_y, theme->mbuttons_w, theme->mbuttons_h},
        {"timebar", theme->mtimebar_x, theme->mtimebar_y, theme->mtimebar_w, theme->mtimebar_h},
        {"patchbay", theme->patchbay_x, theme->patchbay_y, theme->patchbay_w, theme->patchbay_h},
        {"canvas", theme->mcanvas_x, theme->mcanvas_y, theme->mcanvas_w, theme->mcanvas_h},
        {"status", theme->mstatus_x, theme->mstatus_y, theme->mstatus_w, theme->mstatus_h},
    };
    for (const Box &b : boxes) {
      EXPECT_GE(b.x, 0) << b.what << " " << size;
      EXPECT_GE(b.bw, 0) << b.what << " " << size;
      EXPECT_GE(b.bh, 0) << b.what << " " << size;
      EXPECT_LE(b.x + b.bw, w) << b.what << " " << size;
      // The lower edge is checked from 333 up. At size 100 the height is just 75, and only the
      // left and right edges and the signs of the sizes are checked.
      if (size >= 333) {
        EXPECT_LE(b.y + b.bh, h) << b.what << " " << size;
      }
    }
  }
}

// The old name is replaced in the preferences themselves, not just for this one lookup, so the
// changed string is what the test reads back.
TEST_F(ThemePlugin, OldThemeNameBecomesZIZ) {
  snprintf(preferences.theme, sizeof(preferences.theme), "%s", "VUVOZ");
  mwindow.init_theme();
  EXPECT_STREQ(preferences.theme, "Z.I.Z.");
  EXPECT_TRUE(mwindow.theme);
}

// init_theme() ends the whole process when it finds no theme of that name. EXPECT_EXIT therefore
// runs it in a child process and matches the message on its standard error, while the test and its
// TearDown go on in the parent.
TEST_F(ThemePlugin, UnknownThemeEndsWithStatusOne) {
  snprintf(preferences.theme, sizeof(preferences.theme), "%s", "Nothing");
  EXPECT_EXIT(mwindow.init_theme(), testing::ExitedWithCode(1), "theme Nothing not found");
}

}  // namespace

namespace {

// Both layouts read the window sizes from the session that the theme reaches through mwindow, so
// no window has to be opened.
TEST(Theme, SessionSizedLayouts) {
  MWindow mwindow;
  MainSession session(&mwindow);
  mwindow.session = &session;
  session.abins_w = 120;
  session.awindow_w = 600;
  session.awindow_h = 400;
  session.rmonitor_w = 800;
  session.rmonitor_h = 500;
  Theme theme;
  theme.mwindow = &mwindow;
  theme.get_awindow_sizes(nullptr);
  EXPECT_EQ(theme.afolders_w, 120);
  EXPECT_EQ(theme.afolders_h, 400);
  EXPECT_EQ(theme.adivider_x, 120);
  // The list begins 5 pixels right of the divider, 120 + 5 = 125, and takes the rest of the width:
  // 600 - 125 = 475.
  EXPECT_EQ(theme.alist_x, 125);
  EXPECT_EQ(theme.alist_w, 475);

  // The first row turns every option on. The second keeps only avc, which still leaves a 30 pixel
  // bar above the picture; the third turns that off too, and the picture starts at 0. Without the
  // channel control, interlace moves left from 245 to 10.
  struct Case {
    int audio, channel, interlace, avc;
    int canvas_y, interlace_x, tx_x;
    bool meters;
  } cases[] = {
      {1, 1, 1, 1, 35, 245, 10, true},
      {0, 0, 0, 1, 30, 10, 10, false},
      {0, 0, 0, 0, 0, 10, 0, false},
  };
  for (const Case &c : cases) {
    theme.get_rmonitor_sizes(c.audio, 1, c.channel, c.interlace, c.avc, 2);
    EXPECT_EQ(theme.rmonitor_canvas_y, c.canvas_y);
    // The picture takes all the height below the bar: 465, 470 and 500 pixels in the three cases.
    EXPECT_EQ(theme.rmonitor_canvas_h, 500 - c.canvas_y);
    EXPECT_EQ(theme.rmonitor_interlace_x, c.interlace_x);
    EXPECT_EQ(theme.rmonitor_tx_x, c.tx_x);
    if (c.meters) {
      // The exact place of the meters is left open; what is fixed is that they lie inside the
      // window and that the picture ends 10 pixels before them.
      EXPECT_LT(theme.rmonitor_meter_x, 800);
      EXPECT_EQ(theme.rmonitor_canvas_w, theme.rmonitor_meter_x - 10);
      EXPECT_EQ(theme.rmonitor_meter_h, 450);
    } else {
      // Without audio the meters are put at the right edge, x = 800, just outside the window, and
      // the picture gets the full width.
      EXPECT_EQ(theme.rmonitor_meter_x, 800);
      EXPECT_EQ(theme.rmonitor_canvas_w, 800);
    }
  }
  // session is destroyed before mwindow, so mwindow must not keep its address.
  mwindow.session = nullptr;
}

}  // namespace
