/*
 * Draws the picture of one edit, with its title strip, background, and waveform or row of small
 * frames, into an off-screen pixmap. draw_data() is the entry: it skips work when a text
 * describing the inputs matches the last drawing, stores the geometry, then calls the audio or
 * video path and the title. What the caches lack is queued on the canvas's resource thread and
 * complete is cleared, so the next draw_data() does not skip. draw_wave() paints one waveform
 * column with the geometry stored last.
 */
#include "editor/timeline/resourcepixmap.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "base/units.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/cicache.h"
#include "editor/engine/framecache.h"
#include "editor/filegui/indexfiledraw.h"
#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/timeline/resourcethread.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/wavecache.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

ResourcePixmap::ResourcePixmap(MWindow *mwindow, TrackCanvas *canvas,
                               Edit *edit, int w, int h)
    : GX_Pixmap(canvas, w, h), mwindow(mwindow), canvas(canvas) {
  reset();
  // The edit is remembered by its id and not by pointer, so the pixmap holds no reference to an
  // edit that may go away.
  this->edit = edit->id;
  data_type = edit->track->data_type;
}

ResourcePixmap::~ResourcePixmap() {}

void ResourcePixmap::reset() {
  edit_x = 0;
  pixmap_x = 0;
  pixmap_w = 0;
  pixmap_h = 0;
  zoom_sample = 0;
  zoom_track = 0;
  zoom_y = 0;
  media_top = 0;
  // With complete at 0 and the description empty, the next draw_data() cannot take the old picture
  // for a current one.
  complete = 0;
  drawn.clear();
  visible = 1;
}

// Only ever grows: a pixmap of 800 by 60 asked for 500 by 80 becomes 800 by 80. It may therefore
// be wider than the part in use, which is pixmap_w.
void ResourcePixmap::resize(int w, int h) {
  int new_w = std::max(w, get_w());
  int new_h = std::max(h, get_h());
  if (new_w != get_w() || new_h != get_h()) GX_Pixmap::resize(new_w, new_h);
}

int ResourcePixmap::title_height() { return canvas->title_height(); }

// Larger values lie higher up. With media_top 20, zoom_track 64 and zoom_y 32 the centre is 52, so
// 1.0 falls on 36 and -1.0 on 68. The result is not limited to the media area.
int ResourcePixmap::wave_y(double value) {
  int center = media_top + (int)(zoom_track / 2);
  return (int)(center - 0.5 * zoom_y * value);
}

void ResourcePixmap::draw_data(Edit *edit, int64_t edit_x, int64_t edit_w,
                               int64_t pixmap_x, int64_t pixmap_w,
                               int64_t pixmap_h, int mode, int indexes_only) {
  if (mode == 3) return;
  EDL *edl = mwindow->edl;
  int t = title_height();
  if (indexes_only) {
    if (data_type != TRACK_AUDIO || !edit->asset) return;
    IndexFile index(mwindow->preferences);
    // A nonzero result means the index could not be opened. It is opened here only as a test and
    // closed at once; the drawing opens it again.
    if (index.open_index(edit->asset)) return;
    index.close_index();
    Asset *asset = edit->asset;
    if (asset->index_zoom <= 0) return;
    // An index coarser than one pixel column is of no use. At zoom_sample 256, with an asset at
    // 96000 in a session at 48000, a column covers 512 asset samples, so an index_zoom of 1024
    // ends the call here.
    if (asset->index_zoom >
        edl->local_session->zoom_sample *
            ((double)asset->sample_rate / edl->session->sample_rate))
      return;
  }

  // Modes 0 and 1 keep a picture that would come out the same.
  std::string now = drawn_as(edit, edit_w);
  now += " " + std::to_string(edit_x) + " " + std::to_string(pixmap_x) + " " +
         std::to_string(pixmap_w) + " " + std::to_string(pixmap_h) + " " +
         std::to_string(t);
  // The description alone is not enough: a picture that still lacked waveforms or frames has
  // complete at 0 and is drawn again although its inputs are the same.
  if (!indexes_only && mode < 2 && complete && now == drawn) return;
  drawn = now;
  // Set before drawing, because the drawing methods clear it when they have to leave something
  // out.
  complete = 1;

  this->edit = edit->id;
  this->edit_x = edit_x;
  this->pixmap_x = pixmap_x;
  this->pixmap_w = pixmap_w;
  this->pixmap_h = pixmap_h;
  // These must be stored before any waveform is drawn, since wave_y() and draw_wave() work from
  // the members and not from the session.
  zoom_sample = edl->local_session->zoom_sample;
  zoom_track = edl->local_session->zoom_track;
  zoom_y = edl->local_session->zoomy;
  media_top = t;

  // The media area starts out as the canvas's background so that a theme
  // drawing only part of it leaves nothing undefined.
  int64_t media_h = edl->local_session->zoom_track;
  canvas->set_color(canvas->get_resources()->get_bg_color());
  canvas->draw_box(0, t, (int)pixmap_w, (int)media_h, this);
  if (mwindow->theme)
    mwindow->theme->draw_resource_bg(canvas, this, (int)edit_x, (int)edit_w,
                                     (int)pixmap_x, 0, t, (int)pixmap_w,
                                     (int)(media_h + t));

  if (edit->track->draw) {
    if (data_type == TRACK_AUDIO)
      draw_audio_resource(edit, 0, (int)pixmap_w);
    else
      draw_video_resource(edit, edit_x, edit_w, pixmap_x, pixmap_w, 0,
                          (int)pixmap_w, mode);
  }
  if (edl->session->show_titles)
    draw_title(edit, edit_x, edit_w, pixmap_x, pixmap_w);
}

// Lists the inputs that shape the picture, apart from the position and sizes draw_data() appends.
// A new input to the drawing must be added here, or an outdated picture is kept. The index status
// and zoom are included so that a finished index leads to a redraw.
std::string ResourcePixmap::drawn_as(Edit *edit, int64_t edit_w) {
  EDL *edl = mwindow->edl;
  LocalSession *local = edl->local_session;
  Asset *asset = edit->asset;
  std::string result =
      std::to_string(edit_w) + " " + std::to_string(edit->startsource) + " " +
      std::to_string(edit->channel) + " " + std::to_string(edit->track->draw) +
      " " + std::to_string(local->zoom_sample) + " " +
      std::to_string(local->zoom_track) + " " + std::to_string(local->zoomy) +
      " " + std::to_string(edl->session->sample_rate) + " " +
      std::to_string(edl->session->frame_rate) + " " +
      std::to_string(edl->session->show_titles);
  if (asset)
    result += " " + std::to_string(asset->id) + " " +
              std::to_string(asset->index_status) + " " +
              std::to_string(asset->index_zoom) + " " + asset->path;
  return result + " " + edit->user_title;
}

// Without a ready or growing index nothing is drawn. Otherwise the index is used if it has at
// least one entry per pixel column, and the source file if it is too coarse or cannot be read.
void ResourcePixmap::draw_audio_resource(Edit *edit, int x, int w) {
  if (w <= 0 || !edit->asset) return;
  Asset *asset = edit->asset;
  if (asset->index_status != INDEX_STATUS_READY &&
      asset->index_status != INDEX_STATUS_BUILDING)
    return;
  EDL *edl = mwindow->edl;
  double rate = (double)asset->sample_rate / edl->session->sample_rate;
  if (asset->index_zoom <= 0 ||
      asset->index_zoom > edl->local_session->zoom_sample * rate) {
    draw_audio_source(edit, x, w);
    return;
  }
  // A growing index draws more at every redraw.
  if (asset->index_status == INDEX_STATUS_BUILDING) complete = 0;
  IndexFile index(mwindow->preferences);
  // draw_index() runs only if the index opened, and either failure leads to the source file.
  int failed = index.open_index(asset) || draw_index(index, this, edit, x, w);
  index.close_index();
  if (failed) draw_audio_source(edit, x, w);
}

// Reads the samples themselves at a zoom of 1, and otherwise draws a high-low line per column from
// the wave cache. The file checked out here has to be checked in at the end, so no path between
// the two may return.
void ResourcePixmap::draw_audio_source(Edit *edit, int x, int w) {
  Asset *asset = edit->asset;
  EDL *edl = mwindow->edl;
  File *source = mwindow->audio_cache
                     ? mwindow->audio_cache->check_out(asset, edl)
                     : nullptr;
  if (!source) {
    printf(
        "ResourcePixmap::draw_audio_source: failed to check out %s for "
        "drawing.\n",
        asset->path);
    // Leaves the picture unfinished so that the next draw tries the file again.
    complete = 0;
    return;
  }
  double rate = (double)asset->sample_rate / edl->session->sample_rate;
  int64_t zoom = edl->local_session->zoom_sample;
  canvas->set_color(mwindow->theme ? mwindow->theme->audio_color : 0);
  if (zoom == 1) {
    int64_t total = (int64_t)((w + 2) * rate);
    // Turns a pixel into an asset sample: startsource 1000 and a pixmap 50 into the edit give
    // 1050, which at twice the session's rate is sample 2100.
    int64_t position =
        (int64_t)((edit->startsource + pixmap_x - edit_x + x) * rate);
    // Holds at least one sample, because buffer[0] is read below even if TOTAL came out as 0.
    std::vector<double> buffer((size_t)std::max<int64_t>(total, 1), 0.0);
    source->set_audio_position(position, asset->sample_rate);
    source->set_channel(edit->channel);
    if (!source->read_samples(buffer.data(), total, asset->sample_rate)) {
      int prev_y = wave_y(buffer[0]);
      for (int i = 0; i <= w; i++) {
        int64_t sample = (int64_t)(i * rate);
        // Stops before the end of the buffer, as the loop runs one column past W.
        if (sample >= total) break;
        int y = wave_y(buffer[sample]);
        canvas->draw_line(x + i - 1, prev_y, x + i, y, this);
        prev_y = y;
      }
    }
    canvas->test_timer();
  } else {
    int have_prev = 0, prev_high = 0, prev_low = 0;
    for (int c = x; c < x + w; c++) {
      int64_t d = c + pixmap_x - edit_x;
      // The range of asset samples under this column. At zoom 256 and equal rates, column 10 of an
      // edit starting at source 0 covers 2560 to 2816, and the next one starts where this one
      // ends.
      int64_t start = (int64_t)((d * zoom + edit->startsource) * rate);
      int64_t end = (int64_t)(((d + 1) * zoom + edit->startsource) * rate);
      WaveCacheItem *item =
          mwindow->wave_cache
              ? ((WaveCache *)mwindow->wave_cache)
                    ->get_wave(asset->id, edit->channel, start, end)
              : nullptr;
      if (item) {
        // The item is read before the unlock, after which the cache may change it.
        int y_high = wave_y(item->high), y_low = wave_y(item->low);
        ((WaveCache *)mwindow->wave_cache)->unlock();
        // Stretches the line to meet the previous column so that steep waves show no gaps. If the
        // last column ran from 40 to 50 and this one from 60 to 70, the line is drawn from 50 to
        // 70.
        if (have_prev)
          canvas->draw_line(c, std::min(y_high, prev_low), c,
                            std::max(y_low, prev_high), this);
        else
          canvas->draw_line(c, y_high, c, y_low, this);
        have_prev = 1;
        prev_high = y_high;
        prev_low = y_low;
      } else {
        // A missing column breaks the chain, so the next one is not joined to a column that was
        // never drawn.
        have_prev = 0;
        complete = 0;
        canvas->resource_thread->add_wave(this, asset, c, edit->channel, start,
                                          end);
      }
    }
  }
  mwindow->audio_cache->check_in(asset);
}

void ResourcePixmap::draw_wave(int x, double high, double low) {
  int top = media_top;
  int bottom = top + (int)zoom_track;
  // Limited to the media area, so that a loud wave at a high zoom does not paint over the title
  // strip.
  int y_high = std::clamp(wave_y(high), top, bottom);
  int y_low = std::clamp(wave_y(low), top, bottom);
  canvas->set_color(mwindow->theme ? mwindow->theme->audio_color : 0);
  canvas->draw_line(x, y_low, x, y_high, this);
}

void ResourcePixmap::draw_video_resource(Edit *edit, int64_t edit_x,
                                         int64_t edit_w, int64_t pixmap_x,
                                         int64_t pixmap_w, int refresh_x,
                                         int refresh_w, int mode) {
  Asset *asset = edit->asset;
  if (!asset) return;
  EDL *edl = mwindow->edl;
  int t = title_height();
  int picon_w = (int)Units::round(edit->picon_w());
  int picon_h = (int)edit->picon_h();
  double frame_w = edit->frame_w();
  int64_t frames_per_picon = edit->frames_per_picon();
  // Rules out the zero widths that would be divided by below.
  if (picon_w <= 0 || picon_h <= 0 || frame_w <= 0) return;
  // An edit too narrow for one whole picture shows none.
  if (edit_w < picon_w) return;
  int64_t o = pixmap_x - edit_x;
  int64_t x, source_frame;
  // When a picture stands for several frames, they are spaced by picture width: picture 2 at width
  // 80, with the pixmap 200 into the edit, starts at -40 and is cut off at the left. Otherwise
  // they are spaced by frame width and each one is a frame of its own.
  if (frames_per_picon > 1) {
    int64_t n = Units::to_int64((double)(refresh_x + o) / picon_w);
    x = picon_w * n - o;
    source_frame = Units::to_int64((double)(n * frames_per_picon));
  } else {
    source_frame = Units::to_int64((refresh_x + o) / frame_w);
    x = Units::round(source_frame * frame_w - o);
  }
  double frame_rate = edl->session->frame_rate;
  while (x < refresh_x + refresh_w) {
    int64_t position = source_frame + edit->startsource;
    VFrame *picon = mwindow->frame_cache
                        ? mwindow->frame_cache->get_frame_ptr(
                              position, edit->channel, frame_rate, GX_RGB888,
                              picon_w, picon_h, asset->id)
                        : nullptr;
    if (picon) {
      // The cached frame has to be drawn before the unlock, since the pointer belongs to the
      // cache.
      draw_vframe(picon, (int)x, t, picon_w, picon_h, 0, 0);
      mwindow->frame_cache->unlock();
    } else if (mode != 3) {
      complete = 0;
      canvas->resource_thread->add_picon(this, (int)x, t, picon_w, picon_h,
                                         frame_rate, position, edit->channel,
                                         asset);
    }
    if (frames_per_picon > 1) {
      x += picon_w;
      // X plus O is a multiple of the picture width here, so the division is exact: 240 at width
      // 80 is picture 3, which with 10 frames per picture shows frame 30.
      source_frame =
          Units::to_int64((double)(((x + o) / picon_w) * frames_per_picon));
    } else {
      x += Units::round(frame_w);
      source_frame = (int64_t)((x + o) / frame_w);
    }
    canvas->test_timer();
  }
}

// A title given by the user wins. Otherwise the file name without its directory is followed by the
// channel counted from 1, so "/media/a.wav" on channel 0 becomes "a.wav #1".
std::string ResourcePixmap::title_text(Edit *edit) {
  if (edit->user_title[0]) return edit->user_title;
  std::string text;
  if (edit->asset) {
    const char *slash = strrchr(edit->asset->path, '/');
    text = slash ? slash + 1 : edit->asset->path;
  }
  text += " #" + std::to_string(edit->channel + 1);
  return text;
}

void ResourcePixmap::draw_title(Edit *edit, int64_t edit_x, int64_t edit_w,
                                int64_t pixmap_x, int64_t pixmap_w) {
  int64_t x = edit_x - pixmap_x;
  GX_Pixmap *strip = canvas->title_picture();
  // X is negative when the edit begins left of the pixmap: an edit 500 wide at -200 has 300 left
  // to show.
  int64_t visible_w = x >= 0 ? edit_w : edit_w + x;
  if (strip)
    canvas->draw_3segmenth((int)std::max<int64_t>(x, 0), 0,
                           (int)std::min(pixmap_w, visible_w), (int)x,
                           (int)edit_w, strip, this);
  if (x < -65535) return;
  std::string text = title_text(edit);
  canvas->set_color(mwindow->theme ? mwindow->theme->title_color : 0);
  canvas->set_font(mwindow->theme ? mwindow->theme->title_font : MEDIUMFONT);
  // Keeps the text at least 10 pixels inside the pixmap, so the title of an edit that begins
  // further left can still be read.
  canvas->draw_text((int)std::max<int64_t>(x + 10, 10),
                    canvas->get_text_ascent(MEDIUMFONT | SHADOW_FONT) + 2,
                    text.c_str(), (int)text.size(), this);
  // The font belongs to the canvas, so it is put back for whatever is drawn next.
  canvas->set_font(MEDIUMFONT);
}

void ResourcePixmap::dump() {
  printf(
      "ResourcePixmap %p edit=%lld edit_x=%lld pixmap_x=%lld "
      "pixmap_w=%lld visible=%d\n",
      (void *)this, (long long)edit, (long long)edit_x, (long long)pixmap_x,
      (long long)pixmap_w, visible);
}
