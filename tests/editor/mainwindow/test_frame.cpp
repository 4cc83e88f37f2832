// The main window frame under a private X server with the theme plug-in:
// its layout for every size, a resize made by the server, the keys it
// handles itself, arming tracks with Tab and Shift+Tab under the pointer,
// and the cache trimming after a redraw.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/framecache.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/statusbar.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxpixmap.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/toolkit/draw_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::count_items;
using vztest::MainFrame;

TEST_F(MainFrame, EveryPartTakesItsPlaceForEachSize) {
  Theme *theme = mwindow.theme;
  StatusBar *status = gui->statusbar;
  ASSERT_TRUE(status);
  EXPECT_STREQ(status->status_text->get_text(), "Welcome to Vizavuv.");
  struct Size {
    int w, h;
    bool tiled;  // big enough for every part to have room
  } sizes[] = {{900, 600, true},   {1920, 1080, true}, {640, 400, true},
               {3000, 2000, true}, {400, 250, true},   {100, 100, false}};
  for (const Size &size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    locked([&] { return gui->resize_event(size.w, size.h); });
    EXPECT_EQ(session->mwindow_w, size.w);
    EXPECT_EQ(session->mwindow_h, size.h);
    EXPECT_EQ(gui->view_w, theme->mcanvas_w);
    EXPECT_EQ(gui->view_h, theme->mcanvas_h);
    // The status bar and its widgets follow the layout of the new size and
    // stay inside the window even when it is too small for the rest.
    EXPECT_EQ(status->get_x(), theme->mstatus_x);
    EXPECT_EQ(status->get_y(), theme->mstatus_y);
    EXPECT_EQ(status->get_w(), theme->mstatus_w);
    EXPECT_EQ(status->get_h(), theme->mstatus_h);
    EXPECT_EQ(status->get_y() + status->get_h(), size.h);
    EXPECT_EQ(status->status_text->get_x(), theme->mstatus_message_x);
    EXPECT_EQ(status->status_text->get_y(), theme->mstatus_message_y);
    EXPECT_EQ(status->main_progress->get_x(), theme->mstatus_progress_x);
    EXPECT_EQ(status->cancel->get_x(), theme->mstatus_cancel_x);
    EXPECT_LE(status->cancel->get_x() + status->cancel->get_w(), size.w);
    if (!size.tiled) continue;
    // From the top: buttons, ruler, tracks, scroll bar, zoom bar, status,
    // each right under the one before, the last ending at the bottom.
    EXPECT_EQ(theme->mbuttons_y + theme->mbuttons_h, theme->mtimebar_y);
    EXPECT_EQ(theme->mtimebar_y + theme->mtimebar_h, theme->mcanvas_y);
    EXPECT_EQ(theme->patchbay_y, theme->mcanvas_y);
    EXPECT_EQ(theme->patchbay_h, theme->mcanvas_h);
    EXPECT_EQ(theme->mcanvas_y + theme->mcanvas_h, theme->mhscroll_y);
    EXPECT_LT(theme->mhscroll_y, theme->mzoom_y);
    EXPECT_EQ(theme->mzoom_y + theme->mzoom_h, theme->mstatus_y);
    // From the left: patch bay, canvas, its vertical scroll bar.
    EXPECT_EQ(theme->patchbay_x + theme->patchbay_w, theme->mcanvas_x);
    EXPECT_EQ(theme->mtimebar_x, theme->mcanvas_x);
    EXPECT_EQ(theme->mcanvas_x + theme->mcanvas_w, theme->mvscroll_x);
    EXPECT_EQ(theme->mhscroll_w, theme->mcanvas_w);
    EXPECT_LT(theme->mvscroll_x, size.w);
    EXPECT_GT(theme->mcanvas_h, 0);
    EXPECT_GT(theme->mcanvas_w, 0);
  }
}

// A resize made by the server reaches the window's handler: the status bar
// is drawn at the new bottom and the canvas area at its new place.
TEST_F(MainFrame, ServerResizeRedrawsTheLayout) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  ASSERT_EQ(0, server.run("xdotool windowsize " + vztest::window_id(gui->win) + " 1000 700"));
  ASSERT_TRUE(
      vztest::wait_until([&] { return locked([&] { return session->mwindow_h == 700; }); }));
  Theme *theme = mwindow.theme;
  int last_canvas = -1, last_dark = -1;
  // Let the redraw reach the server.
  ASSERT_TRUE(vztest::wait_until([&] {
    Display *display = XOpenDisplay(server.display().c_str());
    vztest::Image image = vztest::read_drawable(display, gui->win, 0, 0, 1000, 700);
    // With the timeline in the window its canvas shows its own image
    // there, else the window paints the canvas's area.
    int want = 0x202020;
    if (gui->canvas) {
      gui->lock_window("ServerResizeRedrawsTheLayout");
      Pixmap drawn = gui->canvas->background_pixmap->get_pixmap();
      gui->unlock_window();
      vztest::Image own =
          vztest::read_drawable(display, drawn, theme->mcanvas_w / 2, theme->mcanvas_h / 2, 1, 1);
      want = own.w ? own.at(0, 0) : -1;
    }
    XCloseDisplay(display);
    if (!image.w) return false;
    int canvas =
        image.at(theme->mcanvas_x + theme->mcanvas_w / 2, theme->mcanvas_y + theme->mcanvas_h / 2);
    // The welcome text is dark writing on the status bar, 26 pixels above
    // the bottom.
    int dark = 0;
    for (int y = theme->mstatus_y; y < 700; y++)
      for (int x = theme->mstatus_message_x; x < theme->mstatus_message_x + 120; x++)
        if ((image.at(x, y) & 0xff) < 0x40) dark++;
    last_canvas = canvas;
    last_dark = dark;
    return canvas == want && dark > 20;
  })) << vztest::hex(last_canvas)
      << " " << last_dark;
  EXPECT_EQ(theme->mstatus_y, 700 - theme->mstatus_h);
}

TEST(MainFrameKeys, KeysTheWindowHandlesItself) {
  struct Case {
    int key, ctrl, alt, shift;
    int command;
  } cases[] = {
      {'e', 0, 0, 0, MWINDOW_KEY_TOGGLE_EDITING_MODE},
      {'e', 1, 1, 0, MWINDOW_KEY_TOGGLE_EDITING_MODE},
      {UP, 0, 0, 0, MWINDOW_KEY_EXPAND_SAMPLE},
      {UP, 1, 0, 0, MWINDOW_KEY_EXPAND_Y},
      {UP, 0, 1, 0, MWINDOW_KEY_EXPAND_AUTOS_GROUP},
      {UP, 1, 1, 0, MWINDOW_KEY_EXPAND_AUTOS_ALL},
      {DOWN, 0, 0, 0, MWINDOW_KEY_ZOOM_IN_SAMPLE},
      {DOWN, 1, 0, 0, MWINDOW_KEY_ZOOM_IN_Y},
      {DOWN, 0, 1, 0, MWINDOW_KEY_SHRINK_AUTOS_GROUP},
      {DOWN, 1, 1, 0, MWINDOW_KEY_SHRINK_AUTOS_ALL},
      {LEFT, 0, 0, 0, MWINDOW_KEY_MOVE_LEFT},
      {LEFT, 0, 1, 0, MWINDOW_KEY_PREV_EDIT_HANDLE},
      {LEFT, 0, 1, 1, MWINDOW_KEY_PREV_EDIT_HANDLE},
      {LEFT, 1, 0, 0, MWINDOW_KEY_NONE},
      {RIGHT, 0, 0, 0, MWINDOW_KEY_MOVE_RIGHT},
      {RIGHT, 0, 1, 1, MWINDOW_KEY_NEXT_EDIT_HANDLE},
      {RIGHT, 1, 0, 0, MWINDOW_KEY_NONE},
      {PGUP, 0, 0, 0, MWINDOW_KEY_MOVE_UP},
      {PGUP, 1, 0, 0, MWINDOW_KEY_EXPAND_T},
      {PGDN, 0, 0, 0, MWINDOW_KEY_MOVE_DOWN},
      {PGDN, 1, 0, 0, MWINDOW_KEY_ZOOM_IN_T},
      {TAB, 0, 0, 0, MWINDOW_KEY_TOGGLE_RECORD},
      {TAB, 0, 0, 1, MWINDOW_KEY_SOLO_RECORD},
      {LEFTTAB, 0, 0, 1, MWINDOW_KEY_SOLO_RECORD},
      {'x', 0, 0, 0, MWINDOW_KEY_NONE},
      {'E', 0, 0, 1, MWINDOW_KEY_NONE},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MWindowGUI::key_command(c.key, c.ctrl, c.alt, c.shift), c.command)
        << "key " << c.key << " ctrl " << c.ctrl << " alt " << c.alt << " shift " << c.shift;
}

TEST(MainFrameKeys, ArmingRulesOfTabAndShiftTab) {
  struct Case {
    const char *what;
    std::vector<int> before;
    int under;  // -1: no track under the pointer
    int solo;
    std::vector<int> after;
  } cases[] = {
      {"Tab inverts the track under the pointer", {1, 0, 1}, 1, 0, {1, 1, 1}},
      {"Tab over no track changes nothing", {1, 0, 1}, -1, 0, {1, 0, 1}},
      {"none armed: all are armed", {0, 0, 0}, 2, 1, {1, 1, 1}},
      {"none armed, no track: all are armed", {0, 0, 0}, -1, 1, {1, 1, 1}},
      {"one armed, no track: all disarmed", {0, 1, 0}, -1, 1, {0, 0, 0}},
      {"one armed, that one: all armed", {0, 1, 0}, 1, 1, {1, 1, 1}},
      {"one armed, another: only the other", {0, 1, 0}, 2, 1, {0, 0, 1}},
      {"several armed: only the one under", {1, 1, 1}, 0, 1, {1, 0, 0}},
      {"several armed, no track: none", {1, 0, 1}, -1, 1, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    vztest::TopEDL project;
    for (int i = 0; i < 3; i++) project.edl.tracks->add_audio_track(0, nullptr);
    Track *tracks[3];
    Track *t = project.edl.tracks->first;
    for (int i = 0; i < 3; i++, t = t->next) {
      tracks[i] = t;
      t->record = c.before[i];
    }
    MWindowGUI::arm_tracks(project.edl.tracks, c.under < 0 ? nullptr : tracks[c.under], c.solo);
    std::vector<int> after;
    for (Track *track : tracks) after.push_back(track->record);
    EXPECT_EQ(after, c.after) << c.what;
  }
}

// Tab and Shift+Tab pressed on the keyboard over the canvas: the track
// under the pointer, and the empty space below the last track.
TEST_F(MainFrame, TabAndShiftTabUnderThePointer) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  Theme *theme = mwindow.theme;
  for (Track *t = project.edl.tracks->first; t; t = t->next) t->record = 0;
  track(1)->record = 1;
  // The tracks' rows as the canvas lays them out.
  int second_y = locked([&] {
    project.edl.tracks->update_y_pixels(theme);
    return track(1)->y_pixel + track(1)->vertical_span(theme) / 2;
  });
  int below_y = locked([&] {
    Track *last = track(2);
    return last->y_pixel + last->vertical_span(theme) + 5;
  });
  ASSERT_LT(below_y, theme->mcanvas_h);
  std::string id = vztest::window_id(gui->win);
  auto press = [&](int canvas_y, const char *key) {
    return server.run("xdotool mousemove --window " + id + " " +
                      std::to_string(theme->mcanvas_x + 20) + " " +
                      std::to_string(theme->mcanvas_y + canvas_y) + " key " + key);
  };
  auto armed = [&] {
    return locked([&] {
      std::vector<int> result;
      for (Track *t = project.edl.tracks->first; t; t = t->next) result.push_back(t->record);
      return result;
    });
  };
  using Flags = std::vector<int>;
  // Exactly one armed, Shift+Tab over empty space: nothing stays armed;
  // again: every track is armed.
  ASSERT_EQ(0, press(below_y, "shift+Tab"));
  EXPECT_TRUE(vztest::wait_until([&] { return armed() == Flags{0, 0, 0}; }));
  ASSERT_EQ(0, press(below_y, "shift+Tab"));
  EXPECT_TRUE(vztest::wait_until([&] { return armed() == Flags{1, 1, 1}; }));
  // Tab over the second track disarms that one only.
  ASSERT_EQ(0, press(second_y, "Tab"));
  EXPECT_TRUE(vztest::wait_until([&] { return armed() == Flags{1, 0, 1}; }));
  // Shift+Tab over it with several armed: it alone is armed.
  ASSERT_EQ(0, press(second_y, "shift+Tab"));
  EXPECT_TRUE(vztest::wait_until([&] { return armed() == Flags{0, 1, 0}; }));
  // "e" switches the editing mode.
  int mode = locked([&] { return project.edl.session->editing_mode; });
  ASSERT_EQ(0, press(second_y, "e"));
  EXPECT_TRUE(vztest::wait_until(
      [&] { return locked([&] { return project.edl.session->editing_mode; }) == !mode; }));
}

TEST(MainFrameKeys, SpansVisibleInTheView) {
  struct Case {
    int64_t x1, x2, y1, y2;
    int visible;
  } cases[] = {
      {0, 10, 10, 20, 0},   // ends where the view begins
      {15, 20, 10, 20, 1},  // ends where the view ends
      {20, 30, 10, 20, 0},  // begins where the view ends
      {5, 25, 10, 20, 1},   // covers the view
      {12, 14, 10, 20, 1},  // inside
      {10, 11, 10, 20, 1},  // begins where the view begins
      {0, 5, 10, 20, 0},    // before
  };
  for (const Case &c : cases)
    EXPECT_EQ(MWindowGUI::visible(c.x1, c.x2, c.y1, c.y2), c.visible)
        << c.x1 << ".." << c.x2 << " in " << c.y1 << ".." << c.y2;
}

// A redraw trims the caches to the cache size, unless it rebuilds (2) or
// only re-places (3) the pictures.
TEST_F(MainFrame, RedrawAgesTheCachesUnlessPicturesAreRebuilt) {
  FrameCache frames;
  FrameCache *timeline_cache = mwindow.frame_cache;
  mwindow.frame_cache = &frames;
  preferences.cache_size = 0;
  auto fill = [&] {
    for (int i = frames.first ? 1 : 0; i < 2; i++) {
      VFrame *frame = new VFrame(0, 8, 8, GX_RGBA8888, -1);
      frames.put_frame(frame, i, 0, 10, 0, nullptr);
    }
  };
  fill();
  ASSERT_EQ(count_items(&frames), 2);
  for (int mode : {2, 3}) {
    locked([&] { return gui->update(0, mode, 0, 0, 0, 0, 0); });
    EXPECT_EQ(count_items(&frames), 2) << "mode " << mode;
  }
  locked([&] { return gui->update(0, 1, 0, 0, 0, 0, 0); });
  EXPECT_EQ(count_items(&frames), 0);
  mwindow.frame_cache = timeline_cache;
}

TEST(MainFrameCaches, OldestItemOfAllCachesGoesFirst) {
  // Items are put in this order, so their ages grow along the list.
  struct Put {
    int cache;  // 0 the frame cache, 1 the wave cache
    int64_t position;
  };
  struct Case {
    const char *what;
    std::vector<Put> puts;
    int keep;  // items the limit allows
    int frames_left, waves_left;
  } cases[] = {
      {"the oldest two go, one from each", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 2, 1, 1},
      {"the wave cache's older items go first", {{1, 0}, {1, 1}, {0, 0}, {0, 1}}, 2, 2, 0},
      {"within the limit nothing goes", {{0, 0}, {1, 0}}, 2, 1, 1},
      {"a limit of nothing empties both", {{0, 0}, {1, 0}, {1, 1}}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    FrameCache frame_cache, wave_cache;
    FrameCache *caches[] = {&frame_cache, &wave_cache};
    for (const Put &put : c.puts)
      caches[put.cache]->put_frame(new VFrame(0, 8, 8, GX_RGBA8888, -1), put.position, 0, 10, 0,
                                   nullptr);
    int64_t item = frame_cache.first ? frame_cache.first->get_size() : wave_cache.first->get_size();
    MWindow::age_caches(item * c.keep, nullptr, nullptr, &frame_cache, &wave_cache);
    EXPECT_EQ(count_items(&frame_cache), c.frames_left) << c.what;
    EXPECT_EQ(count_items(&wave_cache), c.waves_left) << c.what;
  }
}

// A removed asset leaves every cache; the others' items stay. Emptying
// the caches leaves nothing.
TEST(MainFrameCaches, AssetsLeaveTheCaches) {
  Asset *kept = new Asset("/media/kept.mov");
  Asset *removed = new Asset("/media/removed.mov");
  FrameCache frame_cache, wave_cache;
  for (Asset *asset : {kept, removed})
    for (FrameCache *cache : {&frame_cache, &wave_cache})
      for (int64_t position : {0, 1})
        cache->put_frame(new VFrame(0, 8, 8, GX_RGBA8888, -1), position, 0, 10, 0, asset);
  MWindow mwindow;
  mwindow.frame_cache = &frame_cache;
  mwindow.wave_cache = &wave_cache;
  mwindow.remove_asset_from_caches(removed);
  EXPECT_EQ(count_items(&frame_cache), 2);
  EXPECT_EQ(count_items(&wave_cache), 2);
  mwindow.reset_caches();
  EXPECT_EQ(count_items(&frame_cache), 0);
  EXPECT_EQ(count_items(&wave_cache), 0);
  mwindow.frame_cache = nullptr;
  mwindow.wave_cache = nullptr;
  Garbage::delete_object(kept);
  Garbage::delete_object(removed);
}

}  // namespace
