// The canvas's geometry and the life of its media pictures, the insertion
// cursor's box, and edit titles, on edits of files that need not exist:
// what is checked here is where things go, not what media shows.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/samplescroll.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/trackscroll.h"
#include "toolkit/gxresources.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

class CanvasParts : public tltest::TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    if (IsSkipped()) return;
    // 100 s at 1024 samples a pixel: 4687 columns, wider than the canvas.
    Asset *asset = edl->assets->update(dir.file("absent.wav").c_str());
    asset->audio_data = 1;
    asset->channels = 1;
    asset->sample_rate = 48000;
    asset->audio_length = 48000 * 100;
    track = add_track(TRACK_AUDIO, asset, 100.0);
    edit = track->edits->first;
    while (edit && !edit->asset) edit = edit->next;
    ASSERT_TRUE(edit);
    open_window();
    canvas = mwindow.gui->canvas;
  }
  ResourcePixmap *picture_of(Edit *edit) {
    for (int i = 0; i < canvas->resource_pixmaps.total; i++)
      if (canvas->resource_pixmaps.values[i]->edit == edit->id)
        return canvas->resource_pixmaps.values[i];
    return nullptr;
  }
  void draw() {
    locked([&] {
      canvas->draw(0, 1);
      return true;
    });
  }
  Track *track = nullptr;
  Edit *edit = nullptr;
  TrackCanvas *canvas = nullptr;
};

TEST_F(CanvasParts, MediaPicturesAreClippedToTheCanvas) {
  LocalSession *local = edl->local_session;
  struct Case {
    int64_t view_start;
    int64_t pixmap_x, pixmap_w;
  } cases[] = {
      {0, 0, -1},      // from the edit's start, cut at the canvas's edge
      {1000, 0, -1},   // the edit starts left of the view
      {4000, 0, 688},  // its end is inside the view
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.view_start);
    local->view_start = c.view_start;
    draw();
    ResourcePixmap *picture = picture_of(edit);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixmap_x, c.pixmap_x);
    EXPECT_EQ(picture->pixmap_w, c.pixmap_w < 0 ? canvas->get_w() : c.pixmap_w);
    EXPECT_EQ(picture->edit_x, -c.view_start);
    EXPECT_EQ(picture->pixmap_h, local->zoom_track + canvas->title_height());
  }
}

TEST_F(CanvasParts, PictureOutOfViewLastsSixRedraws) {
  LocalSession *local = edl->local_session;
  draw();
  ResourcePixmap *picture = picture_of(edit);
  ASSERT_TRUE(picture);
  local->view_start = 100000;
  for (int i = 0; i < 6; i++) draw();
  EXPECT_EQ(picture_of(edit), picture);
  draw();
  EXPECT_EQ(picture_of(edit), nullptr);
  EXPECT_EQ(canvas->resource_pixmaps.total, 0);
  // Scrolling back makes a new one for the same edit.
  local->view_start = 0;
  draw();
  ASSERT_TRUE(picture_of(edit));
  EXPECT_EQ(picture_of(edit)->visible, 1);
}

// A redraw keeps a picture that would come out the same, and draws it
// again when anything it shows changed.
TEST_F(CanvasParts, UnchangedPicturesAreKept) {
  draw();
  ResourcePixmap *picture = picture_of(edit);
  ASSERT_TRUE(picture);
  const uint32_t mark = 0xff00ff;
  auto marked = [&] {
    tltest::Picture p = read(picture, 5, 40, 1, 1);
    return p.w == 1 && p.at(0, 0) == mark;
  };
  struct Case {
    const char *what;
    std::function<void()> change;
    int mode;
    bool kept;
  } cases[] = {
      {"nothing changed", [] {}, 0, true},
      {"redraw mode 1", [] {}, 1, true},
      {"every picture rebuilt", [] {}, 2, false},
      {"edit title", [&] { strcpy(edit->user_title, "renamed"); }, 0, false},
      {"waveform height", [&] { edl->local_session->zoomy *= 2; }, 0, false},
      {"scrolled", [&] { edl->local_session->view_start += 10; }, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    locked([&] {
      picture = picture_of(edit);
      canvas->set_color(mark);
      canvas->draw_box(5, 40, 1, 1, picture);
      c.change();
      canvas->draw(c.mode, 1);
      picture = picture_of(edit);
      EXPECT_EQ(marked(), c.kept);
      return true;
    });
  }
}

// The media strip's background is the theme's picture for the track
// height, stretched over the whole edit: its end caps sit at the edit's
// ends wherever the strip cuts the edit.
TEST_F(CanvasParts, StripBackgroundFollowsTheTrackHeightAndSpansTheEdit) {
  const char *const names[] = {"resource32",  "resource64",  "resource128",
                               "resource256", "resource512", "resource1024"};
  const uint32_t left_cap = 0xff0000, right_cap = 0x0000ff;
  auto body = [](int i) { return 0x102030u + 0x101010u * i; };
  auto index_of = [&](const char *name) {
    for (int i = 0; i < 6; i++)
      if (!strcmp(names[i], name)) return i;
    return -1;
  };
  // Each picture has a colour of its own; its first and last columns mark
  // the caps.
  for (int i = 0; i < 6; i++) {
    VFrame *picture = mwindow.theme->get_image(names[i], 0);
    ASSERT_TRUE(picture) << names[i];
    ASSERT_EQ(picture->get_color_model(), GX_RGBA8888);
    int w = picture->get_w();
    for (int y = 0; y < picture->get_h(); y++)
      for (int x = 0; x < w; x++) {
        uint32_t c = x == 0 ? left_cap : x == w - 1 ? right_cap : body(i);
        unsigned char *p = picture->get_rows()[y] + x * 4;
        p[0] = c >> 16;
        p[1] = c >> 8;
        p[2] = c;
        p[3] = 0xff;
      }
  }
  LocalSession *local = edl->local_session;
  auto pixel = [&](int x) {
    ResourcePixmap *strip = picture_of(edit);
    EXPECT_TRUE(strip);
    if (!strip) return 0u;
    tltest::Picture p = read(strip, x, canvas->title_height() + 1, 1, 1);
    return p.w ? p.at(0, 0) : 0u;
  };
  auto redraw = [&] {
    edl->tracks->update_y_pixels(mwindow.theme);
    draw();
  };

  struct Height {
    int zoom_track;
    const char *name;
  } heights[] = {{32, "resource32"},   {64, "resource64"},
                 {128, "resource128"}, {256, "resource256"},
                 {512, "resource512"}, {1024, "resource1024"},
                 {2048, "resource32"}, {100, "resource32"}};
  for (const Height &h : heights) {
    SCOPED_TRACE(h.zoom_track);
    local->zoom_track = h.zoom_track;
    redraw();
    EXPECT_EQ(pixel(10), body(index_of(h.name)));
  }

  local->zoom_track = 64;
  const uint32_t middle = body(index_of("resource64"));
  int last = canvas->get_w() - 1;
  struct Place {
    const char *what;
    int64_t view_start;
    int column;
    uint32_t expected;
  } places[] = {
      {"the edit's first column", 0, 0, left_cap},
      {"the strip starts inside the edit", 1000, 0, middle},
      {"the strip ends inside the edit", 1000, last, middle},
      {"the edit's last column", 4000, 687, right_cap},
      {"next to the edit's last column", 4000, 686, middle},
  };
  for (const Place &p : places) {
    SCOPED_TRACE(p.what);
    local->view_start = p.view_start;
    redraw();
    EXPECT_EQ(pixel(p.column), p.expected);
  }
}

TEST_F(CanvasParts, NothingOfTheMediaWithoutAssetsShown) {
  edl->session->show_assets = 0;
  locked([&] {
    canvas->resource_pixmaps.remove_all_objects();
    canvas->draw(0, 1);
    return true;
  });
  EXPECT_EQ(canvas->resource_pixmaps.total, 0);
}

TEST_F(CanvasParts, GeometryWithAndWithoutTitles) {
  edit->insert_transition("Dissolve");
  struct Case {
    int show_titles;
    int title_h;
  } cases[] = {{1, -1}, {0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.show_titles);
    edl->session->show_titles = c.show_titles;
    int t = canvas->title_height();
    if (c.title_h >= 0)
      EXPECT_EQ(t, c.title_h);
    else
      EXPECT_GT(t, 0);
    int64_t x, y, w, h;
    canvas->edit_dimensions(edit, x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 4688);  // 100 s at 1024 samples a pixel, rounded
    EXPECT_EQ(y, track->y_pixel);
    EXPECT_EQ(h, edl->local_session->zoom_track + t);
    // The transition box sits on the edit's start, centred on its media.
    canvas->get_transition_coords(x, y, w, h);
    EXPECT_EQ(x, -15);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(y, track->y_pixel + t + edl->local_session->zoom_track / 2 - 15);
    // The track row holds the media and the title.
    canvas->track_dimensions(track, x, y, w, h);
    EXPECT_EQ(w, canvas->get_w());
    EXPECT_EQ(h, edl->local_session->zoom_track + t);
  }
  EXPECT_DOUBLE_EQ(canvas->time_visible(), canvas->get_w() * 1024.0 / 48000);
}

// The box of a point or a range, kept within ten pixels of the canvas.
TEST_F(CanvasParts, CursorBoxAndItsErasing) {
  MainCursor *cursor = mwindow.gui->cursor;
  LocalSession *local = edl->local_session;
  local->view_start = 100;
  double column = 1024.0 / 48000;
  const int64_t kRightEdge = INT64_MAX;
  struct Case {
    const char *what;
    double start, end;
    int64_t pixel1, pixel2;
  } cases[] = {
      {"point", 150 * column, 150 * column, 50, 50},
      {"range", 120 * column, 400 * column, 20, 300},
      {"left of the view", 50 * column, 50 * column, -10, -10},
      {"past the right edge", 200 * column, 1e6, 100, kRightEdge},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    local->set_selectionstart(c.start);
    local->set_selectionend(c.end);
    locked([&] {
      cursor->hide(0);
      tltest::Picture before = read_window(canvas);
      cursor->show(0);
      EXPECT_EQ(cursor->visible, 1);
      EXPECT_EQ(cursor->pixel1, c.pixel1);
      EXPECT_EQ(cursor->pixel2,
                c.pixel2 == kRightEdge ? canvas->get_w() + 10 : c.pixel2);
      tltest::Picture shown = read_window(canvas);
      // Showing again changes nothing; hiding restores the canvas exactly.
      cursor->show(0);
      EXPECT_EQ(read_window(canvas).pixels, shown.pixels);
      cursor->hide(0);
      EXPECT_EQ(cursor->visible, 0);
      EXPECT_EQ(read_window(canvas).pixels, before.pixels);
      int changed = 0;
      for (int x = 0; x < canvas->get_w(); x++)
        changed += shown.at(x, 5) != before.at(x, 5);
      int64_t left = std::max<int64_t>(cursor->pixel1, 0);
      int64_t right = std::min<int64_t>(cursor->pixel2, canvas->get_w() - 1);
      EXPECT_EQ(changed, std::max<int64_t>(0, right - left + 1));
      return true;
    });
  }
}

// The cursor blinks only at a point, with the focus, and stays shown
// while playing back.
TEST_F(CanvasParts, CursorBlinksAtAPointOnly) {
  MainCursor *cursor = mwindow.gui->cursor;
  LocalSession *local = edl->local_session;
  int blink = mwindow.gui->get_resources()->blink_rate;
  struct Case {
    const char *what;
    double start, end;
    int focus, playing_back, shown;
    int64_t duration;
    int handled, toggles;
  } cases[] = {
      {"point", 1.0, 1.0, 1, 0, 1, blink, 1, 1},
      {"point, hidden", 1.0, 1.0, 1, 0, 0, blink, 1, 1},
      {"range", 1.0, 2.0, 1, 0, 1, blink, 1, 0},
      {"playing back, shown", 1.0, 1.0, 1, 1, 1, blink, 1, 0},
      {"playing back, hidden", 1.0, 1.0, 1, 1, 0, blink, 1, 1},
      {"no focus", 1.0, 1.0, 0, 0, 1, blink, 0, 0},
      {"another repeater", 1.0, 1.0, 1, 0, 1, blink + 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    locked([&] {
      cursor->hide(0);
      local->set_selectionstart(c.start);
      local->set_selectionend(c.end);
      if (c.shown) cursor->show(0);
      cursor->activate();
      cursor->playing_back = c.playing_back;
      mwindow.gui->has_focus = c.focus;
      int before = cursor->visible;
      EXPECT_EQ(cursor->repeat_event(c.duration), c.handled);
      EXPECT_EQ(cursor->visible != before, c.toggles == 1);
      cursor->playing_back = 0;
      // Stopping the blinking leaves the cursor shown.
      cursor->deactivate();
      EXPECT_EQ(cursor->visible, 1);
      return true;
    });
  }
}

// The horizontal bar moves the view and the ruler with it, the vertical
// bar the track rows.
TEST_F(CanvasParts, ScrollBarsMoveTheView) {
  MWindowGUI *gui = mwindow.gui;
  locked([&] {
    gui->sample_scroll->set_position();
    // 100 s at 1024 samples a pixel.
    EXPECT_EQ(gui->sample_scroll->get_length(), 4688);
    tltest::Picture ruler = read_window(gui->timebar);
    gui->sample_scroll->update_value(500);
    gui->sample_scroll->handle_event();
    EXPECT_EQ(edl->local_session->view_start, 500);
    EXPECT_NE(read_window(gui->timebar).pixels, ruler.pixels);
    ResourcePixmap *picture = picture_of(edit);
    EXPECT_TRUE(picture && picture->edit_x == -500);
    int row = track->y_pixel;
    gui->track_scroll->update_value(30);
    gui->track_scroll->handle_event();
    EXPECT_EQ(edl->local_session->track_start, 30);
    EXPECT_EQ(track->y_pixel, row - 30);
    return true;
  });
}

// A title made from a path as long as paths get, and one from a long user
// title, are kept whole.
TEST_F(CanvasParts, LongTitlesAreKeptWhole) {
  std::string name(ASSET_TEXT_SIZE - 10, 'n');
  std::string path = "/m/" + name;
  Asset *asset = edl->assets->update(path.c_str());
  asset->audio_data = 1;
  asset->channels = 2;
  asset->sample_rate = 48000;
  asset->audio_length = 48000;
  Track *other = add_track(TRACK_AUDIO, asset, 1.0);
  Edit *long_edit = other->edits->first;
  while (long_edit && !long_edit->asset) long_edit = long_edit->next;
  ASSERT_TRUE(long_edit);
  long_edit->channel = 1;
  EXPECT_EQ(ResourcePixmap::title_text(long_edit), name + " #2");
  std::string own(EDIT_TITLE_SIZE - 1, 't');
  strcpy(long_edit->user_title, own.c_str());
  EXPECT_EQ(ResourcePixmap::title_text(long_edit), own);
  long_edit->user_title[0] = 0;
  draw();
  EXPECT_TRUE(picture_of(long_edit));
}

}  // namespace
