#include "editor/record/batch.h"

#include <ctype.h>
#include <libintl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "base/gxhash.h"
#include "editor/devices/audiodevice.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/record/record.h"

#define _(text) gettext(text)

void RecordLabels::toggle_label(double position) {
  lock.lock("RecordLabels::toggle_label");
  auto it = std::lower_bound(positions.begin(), positions.end(), position);
  if (it != positions.end() && *it - position < 0.001)
    positions.erase(it);
  else
    positions.insert(it, position);
  lock.unlock();
}

double RecordLabels::get_prev_label(double position) {
  lock.lock("RecordLabels::get_prev_label");
  auto it = std::upper_bound(positions.begin(), positions.end(), position);
  double result = it == positions.begin() ? -1 : *(it - 1);
  lock.unlock();
  return result;
}

double RecordLabels::get_next_label(double position) {
  lock.lock("RecordLabels::get_next_label");
  auto it = std::upper_bound(positions.begin(), positions.end(), position);
  double result = it == positions.end() ? -1 : *it;
  lock.unlock();
  return result;
}

void RecordLabels::clear() {
  lock.lock("RecordLabels::clear");
  positions.clear();
  lock.unlock();
}

std::vector<double> RecordLabels::get_positions() {
  lock.lock("RecordLabels::get_positions");
  std::vector<double> result = positions;
  lock.unlock();
  return result;
}

Batch::Batch(MWindow *mwindow, Record *record)
    : mwindow(mwindow),
      record(record),
      current_asset(0),
      recorded(0),
      channel(0),
      start_type(0),
      enabled(1),
      start_time(0),
      start_day(0),
      duration(0),
      total_samples(0),
      total_frames(0),
      current_sample(0),
      current_frame(0),
      pass_samples(0),
      pass_frames(0),
      record_mode(RECORD_UNTIMED) {
  news[0] = 0;
  path[0] = 0;
}

Batch::~Batch() {
  for (int i = 0; i < assets.total; i++)
    Garbage::delete_object(assets.values[i]);
}

void Batch::copy_from(Batch *src) {
  enabled = src->enabled;
  duration = src->duration;
  start_time = src->start_time;
  channel = src->channel;
  start_type = src->start_type;
  start_day = src->start_day;
  record_mode = src->record_mode;
}

static_assert(sizeof(((Asset *)nullptr)->path) == 2048,
              "a batch keeps a path as an asset does");

Asset *Batch::get_current_asset() {
  if (!assets.total) {
    Asset *asset = new Asset;
    if (record && record->record_format)
      asset->copy_format(record->record_format, 1);
    memcpy(asset->path, path, strlen(path) + 1);
    assets.values[assets.total++] = asset;
  }
  return current_asset < assets.total ? assets.values[current_asset] : nullptr;
}

char *Batch::get_path() { return assets.total ? assets.values[0]->path : path; }

// Appends COUNT bytes of TEXT to OUT at LENGTH, as far as SIZE bytes with
// the terminator allow; the new length. OUT stays terminated.
static int append_bounded(char *out, int size, int length, const char *text,
                          size_t count) {
  if (length >= size - 1) return length;
  size_t room = (size_t)(size - 1 - length);
  if (count > room) count = room;
  memcpy(out + length, text, count);
  length += (int)count;
  out[length] = 0;
  return length;
}

// TEXT into NEWS, cut to fit as snprintf would: a batch's news is set for
// every batch each time the batches are made.
static void set_news(char (&news)[2048], const char *text) {
  news[0] = 0;
  append_bounded(news, sizeof(news), 0, text, strlen(text));
}

void Batch::default_path(const char *path, int number, char *out, int size) {
  if (size <= 0) return;
  int len = strlen(path);
  // The number replaces the path's last digit, so take12.mov gives
  // take13.mov for the third batch; digits in the folders stay alone.
  int start = len, end = len;
  for (int i = len - 1; i >= 0; i--)
    if (isdigit((unsigned char)path[i])) {
      start = i;
      end = i + 1;
      break;
    }
  // The same text as snprintf "%.*s%d%s" gives, cut to SIZE the same way.
  char number_text[GX_HASH_NUMBER_SIZE];
  const char *digits = GX_Hash::number_text(number_text, number);
  out[0] = 0;
  int length = append_bounded(out, size, 0, path, start);
  length = append_bounded(out, size, length, digits, strlen(digits));
  append_bounded(out, size, length, path + end, len - end);
}

void Batch::create_default_path(int number) {
  default_path(record->record_format->path, number, get_path(), sizeof(path));
}

void Batch::calculate_news() {
  // The current batch and the path are read under the batch lock, the file
  // is looked for outside it. The caller holds the window's lock, under
  // which the window reads the news.
  char copy[sizeof(path)];
  record->batch_lock->lock("Batch::calculate_news");
  int current = record->get_current_batch_locked() == this;
  snprintf(copy, sizeof(copy), "%s", get_path());
  record->batch_lock->unlock();
  if (current && load_shared(record->file)) {
    set_news(news, _("Open"));
  } else if (access(copy, R_OK) == 0) {
    set_news(news, _("File exists"));
  } else {
    set_news(news, _("OK"));
  }
}

void Batch::start_over() {
  labels.clear();
  total_samples = total_frames = 0;
  current_sample = current_frame = 0;
  calculate_news();
}

void Batch::toggle_label(double position) { labels.toggle_label(position); }

const char *Batch::mode_to_text(int mode) {
  switch (mode) {
    case RECORD_UNTIMED:
      return _("Untimed");
    case RECORD_TIMED:
      return _("Timed");
  }
  return _("Unknown");
}

int Batch::text_to_mode(const char *text) {
  return !strcasecmp(text, _("Timed")) ? RECORD_TIMED : RECORD_UNTIMED;
}

void Batch::fix_ranges() {
  if (start_day < 0 || start_day > 7) start_day = 0;
  if (record_mode < RECORD_UNTIMED || record_mode > RECORD_LOOP)
    record_mode = RECORD_UNTIMED;
  if (!std::isfinite(start_time) || start_time < 0 || start_time >= 86400)
    start_time = 0;
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  if (channel < 0) channel = 0;
  enabled = enabled ? 1 : 0;
}
