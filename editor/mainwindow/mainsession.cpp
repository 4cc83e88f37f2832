/*
 * Gives a session its starting values, works out a window layout from the screen's size and
 * carries that layout to and from the settings table. One table of key and member pairs drives the
 * constructor's zeroing, the loading and the saving, so a setting added there takes part in all
 * three. Loading fills the members with computed defaults first, lets stored values replace them,
 * and clamps the result last.
 */
#include "editor/mainwindow/mainsession.h"

#include <stddef.h>

#include "base/gxhash.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "toolkit/gxdisplayinfo.h"

namespace {

// Every settings key of the session with its member, in the order the
// settings file gets them.
struct SessionKey {
  const char *key;
  // A pointer to member names a field without an object, so one constant table serves any session
  // through this->*.
  int MainSession::*value;
};

// A layout member missing from this table would start uninitialised, as the constructor zeroes the
// layout through it, and would be neither read from nor written to the settings.
const SessionKey session_keys[] = {
    {"MWINDOW_X", &MainSession::mwindow_x},
    {"MWINDOW_Y", &MainSession::mwindow_y},
    {"MWINDOW_W", &MainSession::mwindow_w},
    {"MWINDOW_H", &MainSession::mwindow_h},
    {"LWINDOW_X", &MainSession::lwindow_x},
    {"LWINDOW_Y", &MainSession::lwindow_y},
    {"LWINDOW_W", &MainSession::lwindow_w},
    {"LWINDOW_H", &MainSession::lwindow_h},
    {"VWINDOW_X", &MainSession::vwindow_x},
    {"VWINDOW_Y", &MainSession::vwindow_y},
    {"VWINDOW_W", &MainSession::vwindow_w},
    {"VWINDOW_H", &MainSession::vwindow_h},
    {"CWINDOW_X", &MainSession::cwindow_x},
    {"CWINDOW_Y", &MainSession::cwindow_y},
    {"CWINDOW_W", &MainSession::cwindow_w},
    {"CWINDOW_H", &MainSession::cwindow_h},
    {"CTOOL_X", &MainSession::ctool_x},
    {"CTOOL_Y", &MainSession::ctool_y},
    {"GWINDOW_X", &MainSession::gwindow_x},
    {"GWINDOW_Y", &MainSession::gwindow_y},
    {"AWINDOW_X", &MainSession::awindow_x},
    {"AWINDOW_Y", &MainSession::awindow_y},
    {"AWINDOW_W", &MainSession::awindow_w},
    {"AWINDOW_H", &MainSession::awindow_h},
    {"EWINDOW_W", &MainSession::ewindow_w},
    {"EWINDOW_H", &MainSession::ewindow_h},
    {"ABINS_W", &MainSession::abins_w},
    {"RMONITOR_X", &MainSession::rmonitor_x},
    {"RMONITOR_Y", &MainSession::rmonitor_y},
    {"RMONITOR_W", &MainSession::rmonitor_w},
    {"RMONITOR_H", &MainSession::rmonitor_h},
    {"RWINDOW_X", &MainSession::rwindow_x},
    {"RWINDOW_Y", &MainSession::rwindow_y},
    {"RWINDOW_W", &MainSession::rwindow_w},
    {"RWINDOW_H", &MainSession::rwindow_h},
    {"BATCHRENDER_X", &MainSession::batchrender_x},
    {"BATCHRENDER_Y", &MainSession::batchrender_y},
    {"BATCHRENDER_W", &MainSession::batchrender_w},
    {"BATCHRENDER_H", &MainSession::batchrender_h},
    {"SHOW_VWINDOW", &MainSession::show_vwindow},
    {"SHOW_AWINDOW", &MainSession::show_awindow},
    {"SHOW_CWINDOW", &MainSession::show_cwindow},
    {"SHOW_LWINDOW", &MainSession::show_lwindow},
    {"SHOW_GWINDOW", &MainSession::show_gwindow},
    {"CWINDOW_CONTROLS", &MainSession::cwindow_controls},
    {"PLUGINDIALOG_W", &MainSession::plugindialog_w},
    {"PLUGINDIALOG_H", &MainSession::plugindialog_h},
    {"MENUEFFECT_W", &MainSession::menueffect_w},
    {"MENUEFFECT_H", &MainSession::menueffect_h},
    {"CURRENT_TIP", &MainSession::current_tip},
};

}  // namespace

MainSession::MainSession(MWindow *mwindow)
    : mwindow(mwindow),
      changes_made(0),
      clip_number(1),
      cwindow_controls(1),
      brender_end(0),
      cwindow_fullscreen(0),
      rwindow_fullscreen(0),
      vwindow_fullscreen(0),
      current_operation(0),
      track_highlighted(nullptr),
      edit_highlighted(nullptr),
      pluginset_highlighted(nullptr),
      plugin_highlighted(nullptr),
      vcanvas_highlighted(0),
      ccanvas_highlighted(0),
      drag_pluginservers(new ArrayList<PluginServer *>),
      drag_assets(new ArrayList<Asset *>),
      drag_clips(new ArrayList<EDL *>),
      drag_plugin(nullptr),
      drag_edit(nullptr),
      drag_edits(new ArrayList<Edit *>),
      drag_auto(nullptr),
      drag_auto_gang(new ArrayList<Auto *>),
      trim_edits(nullptr),
      drag_button(0),
      drag_handle(0),
      drag_position(0),
      drag_start(0),
      drag_origin_x(0),
      drag_origin_y(0),
      drag_start_percentage(0),
      drag_start_position(0),
      current_tip(0) {
  // The layout members are absent from the initialiser list and get their zeros here. The table
  // also holds cwindow_controls, so this loop wipes the 1 given above and the next line has to
  // restore it.
  for (const SessionKey &k : session_keys) this->*k.value = 0;
  cwindow_controls = 1;
}

// Frees the five lists the constructor made. The single drag pointers, the highlighted objects and
// mwindow are borrowed and are not deleted.
MainSession::~MainSession() {
  delete drag_pluginservers;
  delete drag_assets;
  delete drag_clips;
  delete drag_edits;
  delete drag_auto_gang;
}

void MainSession::default_window_positions() {
  // The silent display information connects when first asked: the root
  // window's size is asked before the connection is looked at.
  GX_DisplayInfo info("", 0);
  int w = info.get_root_w(), h = info.get_root_h();
  // Without a display the layout is made for a common screen.
  if (!info.display || w <= 0 || h <= 0) {
    default_window_positions(1920, 1080, 0, 0, 0, 0);
    return;
  }
  default_window_positions(w, h, info.get_left_border(), info.get_top_border(),
                           info.get_right_border(), info.get_bottom_border());
}

// For 1920 x 1080 without borders the ratio is 1.78, so the width stays whole: half is 960, upper
// 648 and third 1280. The viewer and the compositor get 960 x 648 each in the top row, the main
// window 1280 x 432 and the asset window 640 x 432 below them. A 3840 x 1080 desktop has a ratio
// of 3.56, is halved to 1920 and gives the same layout.
void MainSession::default_window_positions(int w, int h, int left, int top,
                                           int right, int bottom) {
  // Two screens side by side: the layout uses the first.
  if (h > 0 && (double)w / h > 1.8) w /= 2;
  int half = w / 2;
  int upper = 6 * h / 10;
  int third = 2 * w / 3;
  // Positions are those of the outer frame while sizes leave out the borders, so a window and its
  // frame together fill the share of the screen meant for them.
  int side_w = half - left - right;
  int upper_h = upper - top - bottom;
  vwindow_x = 0;
  vwindow_y = 0;
  vwindow_w = side_w;
  vwindow_h = upper_h;
  cwindow_x = half;
  cwindow_y = 0;
  cwindow_w = side_w;
  cwindow_h = upper_h;
  ctool_x = half + side_w / 2;
  ctool_y = upper_h / 2;
  mwindow_x = 0;
  mwindow_y = upper;
  mwindow_w = third - left - right;
  mwindow_h = h - upper - top - bottom;
  awindow_x = third;
  awindow_y = upper;
  awindow_w = w - third - left - right;
  awindow_h = h - upper - top - bottom;
  // The meter panel's width for the project's channels; the level window
  // has no meters before a project exists.
  lwindow_w = 100;
  lwindow_x = w - lwindow_w;
  lwindow_y = 0;
  lwindow_h = upper;
  ewindow_w = 640;
  ewindow_h = 240;
  // The monitor starts 10 pixels right of the 650 pixel wide recording window and takes the rest
  // of the width, 1260 pixels on a 1920 pixel screen.
  rmonitor_x = 660;
  rmonitor_y = 0;
  rmonitor_w = w - 660;
  rmonitor_h = 500;
  rwindow_x = 0;
  rwindow_y = 0;
  rwindow_w = 650;
  rwindow_h = 500;
  // Centred on the first screen: 270 and 170 are half of the 540 x 340 size set below.
  batchrender_x = half - 270;
  batchrender_y = h / 2 - 170;
  batchrender_w = 540;
  batchrender_h = 340;
}

// The layout has to be computed before the keys are read, because the values in the members at
// that moment serve as the fallbacks of the read.
int MainSession::load_defaults(GX_Hash *defaults) {
  default_window_positions();
  // The overlays window starts at the top, left of the level window, clear
  // of the main window's menus; once moved it keeps its place.
  gwindow_x = lwindow_x > 150 ? lwindow_x - 150 : 0;
  gwindow_y = 0;
  abins_w = 100;
  show_vwindow = show_awindow = show_cwindow = 1;
  show_lwindow = show_gwindow = 0;
  plugindialog_w = 510;
  plugindialog_h = 415;
  menueffect_w = 580;
  menueffect_h = 350;
  // The member's present value is the default, so a key the settings lack changes nothing. For
  // cwindow_controls and current_tip, which are not set above, that is the value the constructor
  // left.
  for (const SessionKey &k : session_keys)
    this->*k.value = defaults->get(k.key, this->*k.value);
  // Comes after the read, since stored numbers may lie outside the allowed range.
  boundaries();
  return 0;
}

// Changes the table in memory and writes no file; MWindow::save_defaults calls this and saves the
// table afterwards.
int MainSession::save_defaults(GX_Hash *defaults) {
  for (const SessionKey &k : session_keys)
    defaults->update(k.key, this->*k.value);
  return 0;
}

// Works on the positions listed here and on cwindow_controls. A position of -20 becomes 0, and
// there is no upper limit, because the screen's size is not looked at.
void MainSession::boundaries() {
  int *positions[] = {&lwindow_x, &lwindow_y, &mwindow_x,  &mwindow_y,
                      &cwindow_x, &cwindow_y, &vwindow_x,  &vwindow_y,
                      &awindow_x, &awindow_y, &gwindow_x,  &gwindow_y,
                      &rwindow_x, &rwindow_y, &rmonitor_x, &rmonitor_y};
  for (int *p : positions)
    if (*p < 0) *p = 0;
  if (cwindow_controls > 1) cwindow_controls = 1;
  if (cwindow_controls < 0) cwindow_controls = 0;
}
