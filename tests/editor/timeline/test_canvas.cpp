// The track canvas with a WAV and a video track: waveform columns against
// the extremes of ffmpeg's samples, thumbnails against ffmpeg's frames
// scaled to the thumbnail size, and the geometry and life of the per-edit
// media pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/engine/framecache.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/resourcethread.h"
#include "editor/timeline/trackcanvas.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

class Canvas : public tltest::TimelineTest {
 protected:
  void make_wav() {
    wav = dir.file("tone.wav");
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i "
        "aevalsrc='0.9*sin(2*PI*3*t)*(0.3+0.7*abs(sin(2*PI*0.2*t)))':s=48000:d=8 "
        "-c:a pcm_s16le",
        wav));
    samples = tltest::decode_samples(wav, 0, 1);
  }
  void make_movie() {
    movie = dir.file("picture.mov");
    // Colours that change slowly across a frame and from frame to frame, so
    // that any fair scaling gives the same thumbnail within a level or two.
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i color=c=black:s=320x240:r=10:d=8 -vf "
        "format=rgb24,geq=r='X*64/W':g='N*3':b='40+Y*64/H' "
        "-c:v rawvideo -pix_fmt rgb24 -f mov",
        movie));
  }
  // The media area of TRACK's edit picture as the canvas image shows it.
  tltest::Picture media(Track *track, int w) {
    TrackCanvas *canvas = mwindow.gui->canvas;
    int t = canvas->title_height();
    return read(canvas->background_pixmap, 0, track->y_pixel + t, w,
                (int)edl->local_session->zoom_track);
  }
  int draw_and_wait(int mode) {
    locked([&] {
      mwindow.gui->canvas->draw(mode, 1);
      return true;
    });
    EXPECT_TRUE(wait_resources());
    // Whatever the thread drew is placed on the canvas image again.
    locked([&] {
      mwindow.gui->canvas->draw(3, 0);
      return true;
    });
    return 0;
  }

  std::string wav, movie;
  std::vector<double> samples;
};

// Rows of a sample value in a media area of ZOOM_TRACK rows.
static int row(double value, int64_t zoom_track, int64_t zoomy) {
  return (int)(zoom_track / 2 - 0.5 * zoomy * value);
}

TEST_F(Canvas, WaveformColumnsShowTheSampleExtremes) {
  make_wav();
  Asset *asset = add_asset(wav);
  build_index(asset);
  ASSERT_GT(asset->index_zoom, 4);
  Track *track = add_track(TRACK_AUDIO, asset, 8.0);
  open_window();
  struct Case {
    const char *what;
    int64_t zoom;
    int64_t view_start;
  } cases[] = {
      {"from the index", asset->index_zoom * 4, 0},
      {"through the resource thread", asset->index_zoom / 4, 0},
      {"scrolled, through the resource thread", asset->index_zoom / 4, 700},
      {"sample by sample from the file", 1, 24000},
  };
  LocalSession *local = edl->local_session;
  int color = mwindow.theme->audio_color;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    local->zoom_sample = c.zoom;
    local->view_start = c.view_start;
    draw_and_wait(0);
    int64_t edit_w = (int64_t)samples.size() / c.zoom - c.view_start;
    int w = (int)std::min<int64_t>(mwindow.gui->canvas->get_w(), edit_w);
    tltest::Picture picture = media(track, w);
    ASSERT_EQ(picture.w, w);
    int previous_high = 0, previous_low = 0, checked = 0;
    for (int x = 0; x < w; x++) {
      int64_t first = (x + c.view_start) * c.zoom;
      int64_t last = first + c.zoom;
      double high, low;
      if (c.zoom == 1) {
        // A line from the previous sample to this one.
        int64_t previous = x ? first - 1 : first;
        high = std::max(samples[previous], samples[first]);
        low = std::min(samples[previous], samples[first]);
      } else {
        high = *std::max_element(samples.begin() + first, samples.begin() + last);
        low = *std::min_element(samples.begin() + first, samples.begin() + last);
      }
      int y_high = row(high, local->zoom_track, local->zoomy);
      int y_low = row(low, local->zoom_track, local->zoomy);
      // Neighbouring columns of a waveform touch.
      int top = x && c.zoom > 1 ? std::min(y_high, previous_low) : y_high;
      int bottom = x && c.zoom > 1 ? std::max(y_low, previous_high) : y_low;
      previous_high = y_high;
      previous_low = y_low;
      int drawn_top = -1, drawn_bottom = -1;
      for (int y = 0; y < picture.h; y++) {
        if (picture.at(x, y) != (uint32_t)color) continue;
        if (drawn_top < 0) drawn_top = y;
        drawn_bottom = y;
      }
      ASSERT_GE(drawn_top, 0) << "column " << x;
      EXPECT_NEAR(drawn_top, top, 1) << "column " << x;
      EXPECT_NEAR(drawn_bottom, bottom, 1) << "column " << x;
      checked++;
    }
    EXPECT_GT(checked, 50);
  }
}

TEST_F(Canvas, ThumbnailsAreTheFramesScaledToTheTrackHeight) {
  make_movie();
  Asset *asset = add_asset(movie);
  ASSERT_EQ(asset->width, 320);
  Track *track = add_track(TRACK_VIDEO, asset, 8.0);
  open_window();
  LocalSession *local = edl->local_session;
  local->zoom_sample = 1024;
  draw_and_wait(0);
  Edit *edit = track->edits->first;
  while (edit && !edit->asset) edit = edit->next;
  ASSERT_TRUE(edit);
  int picon_w = (int)std::lround(edit->picon_w());
  int picon_h = (int)local->zoom_track;
  EXPECT_EQ(picon_w, 85);
  int64_t per_picon = edit->frames_per_picon();
  EXPECT_EQ(per_picon, 18);
  int edit_w = 8 * 48000 / 1024;
  tltest::Picture picture = media(track, edit_w);
  int thumbnails = 0;
  for (int x0 = 0; x0 < edit_w; x0 += picon_w, thumbnails++) {
    int64_t frame = thumbnails * per_picon;
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    std::vector<uint8_t> want = mediatest::decode(
        movie, "-vf \"select=eq(n\\," + std::to_string(frame) + "),scale=" +
                   std::to_string(picon_w) + ":" + std::to_string(picon_h) +
                   "\" -frames:v 1 -f rawvideo -pix_fmt rgb24");
    ASSERT_EQ(want.size(), (size_t)picon_w * picon_h * 3);
    int worst = 0;
    for (int y = 0; y < picon_h; y++) {
      for (int x = 0; x < picon_w && x0 + x < edit_w; x++) {
        uint32_t got = picture.at(x0 + x, y);
        const uint8_t *rgb = &want[((size_t)y * picon_w + x) * 3];
        worst = std::max({worst, abs((int)(got >> 16) - rgb[0]),
                          abs((int)((got >> 8) & 0xff) - rgb[1]),
                          abs((int)(got & 0xff) - rgb[2])});
      }
    }
    EXPECT_LE(worst, 2);
  }
  EXPECT_EQ(thumbnails, 5);
  // The thumbnails are in the frame cache now: a redraw queues nothing.
  locked([&] {
    mwindow.gui->canvas->draw(0, 1);
    EXPECT_EQ(mwindow.gui->canvas->resource_thread->total_items(), 0);
    return true;
  });
}

}  // namespace
