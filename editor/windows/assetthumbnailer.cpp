/*
 * Turns the first frame of a video asset into a small RGB picture on a worker thread. request puts
 * a private copy of the asset in a queue; run takes one request at a time, has make decode and
 * scale it, and adds the result to the done list, failed or not, before calling wake. take_done
 * then empties that list for the caller. One mutex guards the queue, the done list, busy and quit,
 * and it is not held while a file is decoded.
 */
#include "editor/windows/assetthumbnailer.h"

#include <string.h>

#include <algorithm>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"

AssetThumbnailer::AssetThumbnailer(Preferences *preferences, std::function<void()> wake)
    : preferences(preferences), wake(std::move(wake)) {
  // Started in the body, when the mutex, the queue and the flags that run uses already exist.
  thread = std::thread([this] { run(); });
}

AssetThumbnailer::~AssetThumbnailer() {
  {
    std::lock_guard<std::mutex> hold(lock);
    quit = true;
    changed.notify_all();
  }
  // A decode under way is finished first. run then sees quit and leaves the remaining requests,
  // whose asset copies are deleted below.
  thread.join();
  for (Request &r : queue) Garbage::delete_object(r.asset);
}

int AssetThumbnailer::thumbnail_w(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  // The 64-bit product can't overflow. 1920 x 1080 gives 96000 / 1080 = 88 columns.
  int64_t result = (int64_t)w * THUMBNAIL_H / h;
  // A sliver of a picture still shows one column; an absurd aspect is
  // bounded so the pixmap stays a sane size.
  if (result < 1) result = 1;
  if (result > 16 * THUMBNAIL_H) result = 16 * THUMBNAIL_H;
  return (int)result;
}

void AssetThumbnailer::scale_area(VFrame *src, VFrame *dst) {
  int sw = src->get_w(), sh = src->get_h(), dw = dst->get_w(), dh = dst->get_h();
  unsigned char **in = src->get_rows(), **out = dst->get_rows();
  // Output pixel x covers source [x * sw / dw, (x + 1) * sw / dw); the
  // weights of the partly covered source pixels are the covered parts.
  std::vector<double> row(dw * 3);
  for (int y = 0; y < dh; y++) {
    double y0 = (double)y * sh / dh, y1 = (double)(y + 1) * sh / dh;
    std::fill(row.begin(), row.end(), 0.0);
    for (int sy = (int)y0; sy < sh && sy < y1; sy++) {
      double wy = std::min(y1, (double)sy + 1) - std::max(y0, (double)sy);
      if (wy <= 0) continue;
      unsigned char *line = in[sy];
      for (int x = 0; x < dw; x++) {
        double x0 = (double)x * sw / dw, x1 = (double)(x + 1) * sw / dw;
        double r = 0, g = 0, b = 0;
        for (int sx = (int)x0; sx < sw && sx < x1; sx++) {
          // Shrinking 3 columns to 2, output 0 covers [0, 1.5): source 0 weighs 1, source 1 weighs
          // 0.5, and the sum is later divided by the covered area.
          double wx = std::min(x1, (double)sx + 1) - std::max(x0, (double)sx);
          if (wx <= 0) continue;
          r += wx * line[sx * 3];
          g += wx * line[sx * 3 + 1];
          b += wx * line[sx * 3 + 2];
        }
        row[x * 3] += wy * r;
        row[x * 3 + 1] += wy * g;
        row[x * 3 + 2] += wy * b;
      }
    }
    double area = ((double)sw / dw) * ((double)sh / dh);
    for (int i = 0; i < dw * 3; i++) {
      // Adding 0.5 makes the cast to an integer round to the nearest value.
      double v = row[i] / area + 0.5;
      out[y][i] = v < 0 ? 0 : v > 255 ? 255 : (unsigned char)v;
    }
  }
}

bool AssetThumbnailer::make(Preferences *preferences, Asset *asset, double frame_rate,
                            AssetThumbnail &result) {
  // Set first, so that each early return leaves a failed result; it is cleared only after the
  // pixels are copied.
  result.failed = true;
  result.w = thumbnail_w(asset->width, asset->height);
  result.h = THUMBNAIL_H;
  if (!result.w) return false;
  File file;
  file.set_processors(1);
  if (file.open_file(preferences, asset, 1, 0, 0, 0) != FILE_OK) return false;
  // The probe may have corrected the size the project had.
  int w = asset->width, h = asset->height;
  result.w = thumbnail_w(w, h);
  if (!result.w) {
    file.close_file();
    return false;
  }
  file.set_layer(0);
  file.set_video_position(0, frame_rate > 0 ? frame_rate : asset->frame_rate);
  VFrame frame(nullptr, w, h, GX_RGB888, -1);
  // The frame is checked: a failed read must not show what the buffer
  // held before.
  if (file.read_frame(&frame)) {
    file.close_file();
    return false;
  }
  file.close_file();
  VFrame small(nullptr, result.w, result.h, GX_RGB888, -1);
  scale_area(&frame, &small);
  result.rgb.resize((size_t)result.w * result.h * 3);
  // Rows are copied one by one into a packed buffer without padding, the layout
  // AssetPicon::set_thumbnail reads.
  for (int y = 0; y < result.h; y++)
    memcpy(&result.rgb[(size_t)y * result.w * 3], small.get_rows()[y], result.w * 3);
  result.failed = false;
  return true;
}

void AssetThumbnailer::request(int item_id, Asset *asset, double frame_rate) {
  Asset *copy = new Asset;
  copy->copy_from(asset, 0);
  std::lock_guard<std::mutex> hold(lock);
  queue.push_back({item_id, copy, frame_rate});
  changed.notify_all();
}

std::vector<AssetThumbnail> AssetThumbnailer::take_done() {
  std::lock_guard<std::mutex> hold(lock);
  std::vector<AssetThumbnail> result;
  result.swap(done);
  return result;
}

int AssetThumbnailer::pending() {
  std::lock_guard<std::mutex> hold(lock);
  // busy counts the request that run has popped but not finished.
  return (int)queue.size() + busy;
}

void AssetThumbnailer::run() {
  std::unique_lock<std::mutex> hold(lock);
  while (true) {
    changed.wait(hold, [this] { return quit || !queue.empty(); });
    if (quit) return;
    Request r = queue.front();
    queue.pop_front();
    // Set under the same hold as the pop, so pending never misses the request in between.
    busy = 1;
    hold.unlock();
    AssetThumbnail result;
    result.item_id = r.item_id;
    make(preferences, r.asset, r.frame_rate, result);
    Garbage::delete_object(r.asset);
    hold.lock();
    done.push_back(std::move(result));
    busy = 0;
    // wake is called without the lock, so the callback may itself call take_done or pending.
    hold.unlock();
    if (wake) wake();
    hold.lock();
  }
}
