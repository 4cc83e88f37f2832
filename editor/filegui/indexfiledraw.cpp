// An edit's waveform drawn from the open index into its picture on the
// track canvas: each column joins the high and low values of the index
// entries it covers, and meets its neighbour so the outline is unbroken.
#include <string.h>

#include <algorithm>
#include <vector>

#include "editor/filegui/indexfiledraw.h"

#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/trackcanvas.h"

// The extremes of one channel's index entries [first, first + count), read
// from the index file or, while the index is being built, from the entries
// in memory.
static int read_index_range(IndexFile &index, Asset *asset, int channel, int64_t first,
                            int64_t count, std::vector<float> &high_low) {
  high_low.resize((size_t)count * 2);
  if (asset->index_status == INDEX_STATUS_BUILDING) {
    if (!asset->index_buffer || channel >= asset->index_channels) return 0;
    int64_t entries = asset->index_sizes[channel] / 2;
    if (first >= entries) return 0;
    count = std::min(count, entries - first);
    memcpy(high_low.data(), asset->index_buffer + asset->index_offsets[channel] + first * 2,
           (size_t)count * 2 * sizeof(float));
    return (int)count;
  }
  return (int)index.read_entries(channel, first, count, high_low.data());
}

int draw_index(IndexFile &index, ResourcePixmap *pixmap, Edit *edit, int x, int w) {
  Asset *asset = edit->asset;
  MWindow *mwindow = pixmap->mwindow;
  TrackCanvas *canvas = pixmap->canvas;
  const int64_t pixmap_x = pixmap->pixmap_x, edit_x = pixmap->edit_x;
  EDL *edl = mwindow->edl;
  double rate = (double)asset->sample_rate / edl->session->sample_rate;
  int64_t zoom = edl->local_session->zoom_sample;
  int64_t first_source = (int64_t)(((x + pixmap_x - edit_x) * zoom + edit->startsource) * rate);
  int64_t last_source = (int64_t)(((x + w + pixmap_x - edit_x) * zoom + edit->startsource) * rate);
  int64_t first_entry = first_source / asset->index_zoom;
  int64_t entries = last_source / asset->index_zoom + 1 - first_entry;
  std::vector<float> high_low;
  int got = read_index_range(index, asset, edit->channel, first_entry, entries, high_low);
  canvas->set_color(mwindow->theme ? mwindow->theme->audio_color : 0);
  int have_prev = 0, prev_high = 0, prev_low = 0;
  for (int c = x; c < x + w; c++) {
    int64_t d = c + pixmap_x - edit_x;
    int64_t start = (int64_t)((d * zoom + edit->startsource) * rate);
    int64_t end = (int64_t)(((d + 1) * zoom + edit->startsource) * rate);
    int64_t e1 = start / asset->index_zoom - first_entry;
    int64_t e2 = std::max(end / asset->index_zoom, start / asset->index_zoom + 1) - first_entry;
    if (e1 < 0 || e1 >= got) {
      have_prev = 0;
      continue;
    }
    e2 = std::min<int64_t>(e2, got);
    float high = high_low[e1 * 2], low = high_low[e1 * 2 + 1];
    for (int64_t e = e1 + 1; e < e2; e++) {
      high = std::max(high, high_low[e * 2]);
      low = std::min(low, high_low[e * 2 + 1]);
    }
    int y_high = pixmap->wave_y(high), y_low = pixmap->wave_y(low);
    if (have_prev)
      canvas->draw_line(c, std::min(y_high, prev_low), c, std::max(y_low, prev_high), pixmap);
    else
      canvas->draw_line(c, y_high, c, y_low, pixmap);
    have_prev = 1;
    prev_high = y_high;
    prev_low = y_low;
  }
  return 0;
}
