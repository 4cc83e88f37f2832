// The canvas's geometry and the life of its media pictures, the insertion
// cursor's box, and edit titles, on edits of files that need not exist:
// what is checked here is where things go, not what media shows.
#include <gtest/gtest.h>

#include <string>

#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/trackcanvas.h"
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
    if (c.title_h >= 0) EXPECT_EQ(t, c.title_h);
    else EXPECT_GT(t, 0);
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
  EXPECT_DOUBLE_EQ(canvas->time_visible(),
                   canvas->get_w() * 1024.0 / 48000);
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
