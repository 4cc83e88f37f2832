// One entry of the recording batch list: the file it records into, when it
// starts, how long it runs and in which mode, the counters of what was
// recorded and the labels dropped while recording. RecordLabels keeps those
// labels in ascending order.
#ifndef EDITOR_RECORD_BATCH_H
#define EDITOR_RECORD_BATCH_H

#include <stdint.h>

#include <vector>

#include "base/arraylist.h"
#include "base/mutex.h"

class Asset;
class MWindow;
class Record;

#define RECORD_UNTIMED 0
#define RECORD_TIMED 1
#define RECORD_LOOP 2

// The window thread toggles and clears labels while the status thread reads
// them for the previous-label display, so every member takes the lock;
// positions itself is only for a single thread (tests).
class RecordLabels {
 public:
  RecordLabels() : lock("RecordLabels::lock") {}
  // Removes a label less than 1 ms from POSITION at or after it, otherwise
  // inserts one there.
  void toggle_label(double position);
  // The last label at or before POSITION, the first strictly after it;
  // -1 when there is none.
  double get_prev_label(double position);
  double get_next_label(double position);
  void clear();
  // A copy of the labels in ascending order.
  std::vector<double> get_positions();
  std::vector<double> positions;

 private:
  Mutex lock;
};

class Batch {
 public:
  Batch(MWindow *mwindow, Record *record);
  ~Batch();
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;

  // Settings only: not the path, counters or labels.
  void copy_from(Batch *src);
  // The file the batch records into. It is made at the first call, with
  // the recorder's format and the path kept so far: the batches read from
  // the defaults are saved again and mostly dropped before any is shown,
  // and a thousand of them then make no asset each.
  Asset *get_current_asset();
  // The batch's recording path, to read or write: the asset's once it is
  // made. Makes no asset.
  char *get_path();
  // The recording path with NUMBER, the batch's count, written over its
  // first group of digits: take1.mov gives take2.mov for the second batch.
  void create_default_path(int number);
  static void default_path(const char *path, int number, char *out, int size);
  void calculate_news();
  // Brings values read from a file into their ranges: a day 0-7, a known
  // mode, a time of day and a duration that are real, not negative
  // numbers, a channel that is no negative index.
  void fix_ranges();
  void start_over();
  void toggle_label(double position);
  static const char *mode_to_text(int mode);
  static int text_to_mode(const char *text);

  MWindow *mwindow;
  Record *record;
  // The files the batch records into: none until get_current_asset makes
  // its one. The list is kept in the batch, not allocated apart.
  struct Assets {
    Asset *values[1] = {nullptr};
    int total = 0;
  } assets;
  int current_asset;
  int recorded;
  int channel;
  int start_type;
  int enabled;
  double start_time;
  int start_day;
  double duration;
  RecordLabels labels;
  // 64-bit: 32 bits run out after half a day at 48 kHz.
  int64_t total_samples, total_frames;
  int64_t current_sample, current_frame;
  int64_t pass_samples, pass_frames;
  int record_mode;
  char news[2048];

 private:
  // The path until the asset is made (the size of an asset's path).
  char path[2048];
};

#endif
