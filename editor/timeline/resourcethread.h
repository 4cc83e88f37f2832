// The background reader of the timeline's media: waveform columns and
// thumbnails that the edit pictures could not draw from the caches are
// queued here, read through the controller's file caches, stored in the
// wave and frame caches for the next redraw and drawn into the picture that
// asked. Every full redraw of the canvas stops the thread with its queue
// emptied and starts it again afterwards, so it only works for what is on
// screen.
#ifndef EDITOR_TIMELINE_RESOURCETHREAD_H
#define EDITOR_TIMELINE_RESOURCETHREAD_H

#include <stdint.h>

#include <atomic>

#include "base/arraylist.h"
#include "base/thread.h"

class Asset;
class Condition;
class MWindow;
class Mutex;
class ResourcePixmap;
class Timer;
class VFrame;

// Samples read from a file at a time and kept for the following columns.
#define RESOURCE_AUDIO_BUFFER 65536

class ResourceThreadItem {
 public:
  ResourceThreadItem(ResourcePixmap *pixmap, Asset *asset, int data_type,
                     int operation_count);
  virtual ~ResourceThreadItem();
  ResourceThreadItem(const ResourceThreadItem &) = delete;
  ResourceThreadItem &operator=(const ResourceThreadItem &) = delete;

  ResourcePixmap *pixmap;
  // Kept alive while the item waits: one user is added.
  Asset *asset;
  int data_type;
  int operation_count;
  int last;
};

class AResourceThreadItem : public ResourceThreadItem {
 public:
  AResourceThreadItem(ResourcePixmap *pixmap, Asset *asset, int x,
                      int channel, int64_t start, int64_t end,
                      int operation_count);
  int x;
  int channel;
  int64_t start;
  int64_t end;
};

class VResourceThreadItem : public ResourceThreadItem {
 public:
  VResourceThreadItem(ResourcePixmap *pixmap, int x, int y, int picon_w,
                      int picon_h, double frame_rate, int64_t position,
                      int layer, Asset *asset, int operation_count);
  int x;
  int y;
  int picon_w;
  int picon_h;
  double frame_rate;
  int64_t position;
  int layer;
};

class ResourceThread : public Thread {
 public:
  ResourceThread(MWindow *mwindow);
  // Ends the thread and joins it.
  ~ResourceThread() override;

  // Starts the thread.
  void create_objects();
  void add_wave(ResourcePixmap *pixmap, Asset *asset, int x, int channel,
                int64_t start, int64_t end);
  void add_picon(ResourcePixmap *pixmap, int x, int y, int picon_w,
                 int picon_h, double frame_rate, int64_t position, int layer,
                 Asset *asset);
  // Stops drawing; with RESET the queue is emptied. Items already taken
  // finish their read but draw nothing.
  void stop_draw(int reset);
  void start_draw();
  void run() override;

  // The extremes of [START, END) of one channel, read through the audio
  // file cache and the kept block; samples past the file's end count as 0.
  // 1 when the file could not be had.
  int read_wave(Asset *asset, int channel, int64_t start, int64_t end,
                double &high, double &low);
  void do_audio(AResourceThreadItem *item);
  void do_video(VResourceThreadItem *item);
  // Items queued or in hand.
  int total_items();

  MWindow *mwindow;
  Condition *draw_lock;
  Mutex *item_lock;
  ArrayList<ResourceThreadItem *> items;
  std::atomic<int> interrupted;
  std::atomic<int> operation_count;
  VFrame *asset_frame;
  VFrame *picon_frame;
  double *audio_buffer;
  int buffer_channel;
  int buffer_asset_id;
  int64_t buffer_start;
  int buffer_samples;
  Timer *timer;
  int prev_x;
  double prev_high;
  double prev_low;

 private:
  std::atomic<int> done;
  // 1 while an item taken from the queue is processed.
  int processing;
};

#endif
