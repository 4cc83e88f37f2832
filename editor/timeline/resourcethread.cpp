/*
 * Reads waveform columns and thumbnails on a background thread and draws them into the pictures
 * that asked for them. add_wave and add_picon append items under item_lock, each stamped with the
 * operation_count of the moment; start_draw then wakes run, which takes items from the front until
 * the queue is empty or interrupted is set. An item is looked up in a cache first and read from
 * its file otherwise, and fresh results go to the cache before they are drawn. Drawing is done
 * under the main window's lock, once a check shows that the item is still current.
 */
#include "editor/timeline/resourcethread.h"

#include <float.h>
#include <string.h>

#include <algorithm>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/timer.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/cicache.h"
#include "editor/engine/framecache.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/timeline/resourcepixmap.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/wavecache.h"

// Adds one user to the asset, which the destructor takes back, so the asset outlives the item's
// wait in the queue.
ResourceThreadItem::ResourceThreadItem(ResourcePixmap *pixmap, Asset *asset,
                                       int data_type, int operation_count)
    : pixmap(pixmap),
      asset(asset),
      data_type(data_type),
      operation_count(operation_count),
      last(0) {
  if (asset) asset->add_user();
}

ResourceThreadItem::~ResourceThreadItem() {
  if (asset) asset->remove_user();
}

AResourceThreadItem::AResourceThreadItem(ResourcePixmap *pixmap, Asset *asset,
                                         int x, int channel, int64_t start,
                                         int64_t end, int operation_count)
    : ResourceThreadItem(pixmap, asset, TRACK_AUDIO, operation_count),
      x(x),
      channel(channel),
      start(start),
      end(end) {}

VResourceThreadItem::VResourceThreadItem(ResourcePixmap *pixmap, int x, int y,
                                         int picon_w, int picon_h,
                                         double frame_rate, int64_t position,
                                         int layer, Asset *asset,
                                         int operation_count)
    : ResourceThreadItem(pixmap, asset, TRACK_VIDEO, operation_count),
      x(x),
      y(y),
      picon_w(picon_w),
      picon_h(picon_h),
      frame_rate(frame_rate),
      position(position),
      layer(layer) {}

// interrupted starts at 1, so run takes no item before the first start_draw.
ResourceThread::ResourceThread(MWindow *mwindow)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      draw_lock(new Condition(0, "ResourceThread::draw_lock", 0)),
      item_lock(new Mutex("ResourceThread::item_lock")),
      interrupted(1),
      operation_count(0),
      asset_frame(nullptr),
      picon_frame(nullptr),
      audio_buffer(nullptr),
      buffer_channel(-1),
      buffer_asset_id(-1),
      buffer_start(0),
      buffer_samples(0),
      timer(new Timer),
      prev_x(-1),
      prev_high(0),
      prev_low(0),
      done(0),
      processing(0) {}

ResourceThread::~ResourceThread() {
  if (running()) {
    // done is set before draw_lock is released: run wakes, sees it in both loop tests and returns.
    // An item in hand is finished first, so join can last as long as one file read. Buffers and
    // locks are freed after that, since run uses them until it ends.
    done = 1;
    interrupted = 1;
    draw_lock->unlock();
    join();
  }
  item_lock->lock("ResourceThread::~ResourceThread");
  items.remove_all_objects();
  item_lock->unlock();
  delete draw_lock;
  delete item_lock;
  delete asset_frame;
  delete picon_frame;
  delete[] audio_buffer;
  delete timer;
}

void ResourceThread::create_objects() { start(); }

void ResourceThread::add_wave(ResourcePixmap *pixmap, Asset *asset, int x,
                              int channel, int64_t start, int64_t end) {
  // operation_count is read inside item_lock, where stop_draw also raises it, so an item belongs
  // either to the time before a stop or to the time after it.
  item_lock->lock("ResourceThread::item_lock");
  items.append(new AResourceThreadItem(pixmap, asset, x, channel, start, end,
                                       operation_count));
  item_lock->unlock();
}

void ResourceThread::add_picon(ResourcePixmap *pixmap, int x, int y,
                               int picon_w, int picon_h, double frame_rate,
                               int64_t position, int layer, Asset *asset) {
  item_lock->lock("ResourceThread::item_lock");
  items.append(new VResourceThreadItem(pixmap, x, y, picon_w, picon_h,
                                       frame_rate, position, layer, asset,
                                       operation_count));
  item_lock->unlock();
}

int ResourceThread::total_items() {
  item_lock->lock("ResourceThread::total_items");
  int result = items.total + processing;
  item_lock->unlock();
  return result;
}

void ResourceThread::stop_draw(int reset) {
  // A second stop with no start in between returns at once and leaves the queue and the count as
  // they were.
  if (interrupted) return;
  interrupted = 1;
  item_lock->lock("ResourceThread::stop_draw");
  if (reset) items.remove_all_objects();
  // Items stamped with an earlier count fail the comparison in do_audio and do_video. This catches
  // a read that lasts through a stop and the next start, when interrupted is 0 again: stamped 4
  // and compared with 5, it is not drawn.
  operation_count++;
  item_lock->unlock();
  prev_x = -1;
  prev_high = 0;
  prev_low = 0;
}

void ResourceThread::start_draw() {
  interrupted = 0;
  item_lock->lock("ResourceThread::start_draw");
  // Marks the last audio item in the queue so that its column refreshes the window. Without the
  // mark, columns drawn soon after the previous timed refresh would stay unseen until some other
  // redraw.
  for (int i = items.total - 1; i >= 0; i--) {
    if (items.values[i]->data_type == TRACK_AUDIO) {
      items.values[i]->last = 1;
      break;
    }
  }
  item_lock->unlock();
  timer->update();
  draw_lock->unlock();
}

void ResourceThread::run() {
  while (!done) {
    // Waits here between batches. What a stop without reset left in the queue is taken up after
    // the next start.
    draw_lock->lock("ResourceThread::run");
    while (!interrupted && !done) {
      item_lock->lock("ResourceThread::run");
      if (!items.total) {
        item_lock->unlock();
        break;
      }
      ResourceThreadItem *item = items.values[0];
      // The other items move down one place, so they are handled in the order they were queued;
      // do_audio needs neighbouring columns to come in turn to join them.
      for (int i = 1; i < items.total; i++) items.values[i - 1] = items.values[i];
      items.total--;
      processing = 1;
      // The file read runs without item_lock, so add_wave, add_picon and stop_draw do not wait for
      // it.
      item_lock->unlock();
      if (item->data_type == TRACK_AUDIO)
        do_audio((AResourceThreadItem *)item);
      else
        do_video((VResourceThreadItem *)item);
      delete item;
      item_lock->lock("ResourceThread::run");
      processing = 0;
      item_lock->unlock();
    }
  }
}

int ResourceThread::read_wave(Asset *asset, int channel, int64_t start,
                              int64_t end, double &high, double &low) {
  // An empty range still reads one sample: START 100 and END 100 are read as 100 to 101.
  int64_t stop = end == start ? start + 1 : end;
  high = -DBL_MAX;
  low = DBL_MAX;
  int64_t p = start;
  while (p < stop) {
    // The kept block serves later columns while channel, asset and position match. A range may
    // cross its end: with samples 0 to 65535 kept, the range 65000 to 66000 takes 536 samples from
    // the block, and the loop then reads a new one at 65536 for the other 464.
    if (!(audio_buffer && buffer_channel == channel &&
          buffer_asset_id == asset->id && p >= buffer_start &&
          p < buffer_start + buffer_samples)) {
      File *file = mwindow->audio_cache
                       ? mwindow->audio_cache->check_out(asset, mwindow->edl)
                       : nullptr;
      if (!file) return 1;
      if (!audio_buffer) audio_buffer = new double[RESOURCE_AUDIO_BUFFER];
      file->set_channel(channel);
      file->set_audio_position(p, asset->sample_rate);
      int64_t length = file->get_audio_length(asset->sample_rate);
      // Past the end of the file there is nothing to read: the rest of the
      // range is silence.
      int64_t count = std::min<int64_t>(RESOURCE_AUDIO_BUFFER, length - p);
      if (count <= 0 ||
          file->read_samples(audio_buffer, count, asset->sample_rate)) {
        // The block is marked as holding nothing, since a failed read may have overwritten it.
        // Zero is folded into the extremes, so a range wholly past the end gives 0 and 0, and the
        // call still returns 0 because the column can be drawn.
        buffer_samples = 0;
        buffer_asset_id = -1;
        mwindow->audio_cache->check_in(asset);
        high = std::max(high, 0.0);
        low = std::min(low, 0.0);
        break;
      }
      buffer_channel = channel;
      buffer_start = p;
      buffer_samples = (int)count;
      buffer_asset_id = asset->id;
      mwindow->audio_cache->check_in(asset);
    }
    int64_t last = std::min(stop, buffer_start + buffer_samples);
    for (; p < last; p++) {
      double value = audio_buffer[p - buffer_start];
      if (value > high) high = value;
      if (value < low) low = value;
    }
  }
  return 0;
}

void ResourceThread::do_audio(AResourceThreadItem *item) {
  double high = 0, low = 0;
  WaveCacheItem *cached =
      mwindow->wave_cache
          ? mwindow->wave_cache->get_wave(item->asset->id, item->channel,
                                          item->start, item->end)
          : nullptr;
  if (cached) {
    high = cached->high;
    low = cached->low;
    mwindow->wave_cache->unlock();
  } else {
    if (read_wave(item->asset, item->channel, item->start, item->end, high,
                  low))
      return;
    // Stored before the test for a stop: a read that comes too late to be drawn still serves the
    // next redraw.
    if (mwindow->wave_cache)
      mwindow->wave_cache->put_wave(item->asset, item->channel, item->start,
                                    item->end, high, low);
  }
  if (interrupted || !mwindow->gui) return;
  mwindow->gui->lock_window("ResourceThread::do_audio");
  TrackCanvas *canvas = mwindow->gui->canvas;
  // interrupted is tested again because a stop can come while this waits for the window.
  // has_pixmap is asked before item->pixmap is used, as the picture may have been deleted since
  // the item was queued.
  if (!interrupted && item->operation_count == operation_count && canvas &&
      canvas->has_pixmap(item->pixmap)) {
    // Stretches a column to touch its left neighbour, so that a steep wave shows no gap. After a
    // column from 0.1 to 0.3, one from 0.5 to 0.7 is drawn from 0.3 to 0.7.
    if (item->x == prev_x + 1) {
      high = std::max(high, prev_low);
      low = std::min(low, prev_high);
    }
    prev_high = high;
    prev_low = low;
    prev_x = item->x;
    item->pixmap->draw_wave(item->x, high, low);
    if (timer->get_difference() > 250 || item->last) {
      mwindow->gui->update(0, 3, 0, 0, 0, 0, 0);
      timer->update();
    }
  }
  mwindow->gui->unlock_window();
}

void ResourceThread::do_video(VResourceThreadItem *item) {
  Asset *asset = item->asset;
  if (!asset_frame || asset_frame->get_w() != asset->width ||
      asset_frame->get_h() != asset->height) {
    delete asset_frame;
    asset_frame =
        new VFrame(nullptr, asset->width, asset->height, GX_RGB888, -1);
  }
  if (!picon_frame || picon_frame->get_w() != item->picon_w ||
      picon_frame->get_h() != item->picon_h) {
    delete picon_frame;
    picon_frame =
        new VFrame(nullptr, item->picon_w, item->picon_h, GX_RGB888, -1);
  }
  VFrame *cached =
      mwindow->frame_cache
          ? mwindow->frame_cache->get_frame_ptr(
                item->position, item->layer, item->frame_rate, GX_RGB888,
                item->picon_w, item->picon_h, asset->id)
          : nullptr;
  if (cached) {
    // Copied before the unlock, because the frame belongs to the cache and may go once others can
    // reach it.
    picon_frame->copy_from(cached);
    mwindow->frame_cache->unlock();
  } else {
    File *file = mwindow->video_cache
                     ? mwindow->video_cache->check_out(asset, mwindow->edl)
                     : nullptr;
    if (!file) return;
    file->set_layer(item->layer);
    file->set_video_position(item->position, item->frame_rate);
    int failed = file->read_frame(asset_frame);
    // Checked in before the result is looked at, so the file goes back after a failed read too.
    mwindow->video_cache->check_in(asset);
    if (failed) return;
    VFrame *picon =
        new VFrame(nullptr, item->picon_w, item->picon_h, GX_RGB888, -1);
    cmodel_transfer(picon->get_rows(), asset_frame->get_rows(), 0, 0, 0, 0, 0,
                    0, 0, 0, asset_frame->get_w(), asset_frame->get_h(), 0, 0,
                    picon->get_w(), picon->get_h(), GX_RGB888, GX_RGB888, 0,
                    asset_frame->get_w(), picon->get_w());
    // Drawing uses this copy, so picon itself can be handed over: put_frame gets it when there is
    // a cache, and otherwise it is deleted here.
    picon_frame->copy_from(picon);
    if (mwindow->frame_cache)
      mwindow->frame_cache->put_frame(picon, item->position, item->layer,
                                      mwindow->edl->session->frame_rate, 0,
                                      asset);
    else
      delete picon;
  }
  if (interrupted || !mwindow->gui) return;
  mwindow->gui->lock_window("ResourceThread::do_video");
  TrackCanvas *canvas = mwindow->gui->canvas;
  if (!interrupted && item->operation_count == operation_count && canvas &&
      canvas->has_pixmap(item->pixmap)) {
    item->pixmap->draw_vframe(picon_frame, item->x, item->y, item->picon_w,
                              item->picon_h, 0, 0);
    mwindow->gui->update(0, 3, 0, 0, 0, 0, 0);
  }
  mwindow->gui->unlock_window();
}
