// The recording's batches are kept in the defaults file, which the user
// can edit: any text must give between one and the most batches allowed,
// each with a day, mode, time and duration the recorder and its window can
// take, and the batches saved must read back to the same list.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"

namespace {

void check(Record &record) {
  if (record.batches.total < 1 || record.batches.total > RECORD_MAX_BATCHES) abort();
  for (int i = 0; i < record.batches.total; i++) {
    Batch *batch = record.batches.values[i];
    if (batch->start_day < 0 || batch->start_day > 7) abort();
    if (batch->record_mode < RECORD_UNTIMED || batch->record_mode > RECORD_LOOP) abort();
    if (!isfinite(batch->start_time) || batch->start_time < 0 || batch->start_time >= 86400)
      abort();
    if (!isfinite(batch->duration) || batch->duration < 0) abort();
    if (batch->channel < 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static MWindow *mwindow = nullptr;
  if (!mwindow) {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
    mwindow = new MWindow;
    mwindow->edl = new EDL;
    mwindow->edl->create_objects();
    mwindow->preferences = new Preferences;
  }
  std::string text((const char *)data, size);
  GX_Hash defaults;
  defaults.load_string(&text[0]);
  mwindow->defaults = &defaults;
  Record record(mwindow, nullptr);
  record.load_defaults();
  check(record);
  // The batches make their assets when first asked: the first and the last
  // do here, with the path they were given, and tell their news.
  for (int i : {0, record.batches.total - 1}) {
    Batch *batch = record.batches.values[i];
    std::string path = batch->get_path();
    Asset *asset = batch->get_current_asset();
    if (!asset || path != asset->path || batch->get_path() != asset->path) abort();
    if (asset->sample_rate != record.record_format->sample_rate) abort();
    batch->calculate_news();
  }

  // What is saved reads back to the same batches.
  GX_Hash saved;
  mwindow->defaults = &saved;
  record.save_defaults();
  Record again(mwindow, nullptr);
  again.load_defaults();
  check(again);
  if (again.batches.total != record.batches.total) abort();
  for (int i = 0; i < record.batches.total; i++) {
    Batch *a = record.batches.values[i], *b = again.batches.values[i];
    if (a->start_day != b->start_day || a->record_mode != b->record_mode ||
        a->channel != b->channel || a->enabled != b->enabled)
      abort();
  }
  // A batch added, as the window's button adds one, has its asset at once
  // and is the one edited.
  Batch *added = again.new_batch();
  if (again.batches.total != record.batches.total + 1 || !added->assets.total ||
      again.get_editing_batch() != added)
    abort();
  mwindow->defaults = nullptr;
  return 0;
}
