#include "editor/record/recordthread.h"

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/devices/audiodevice.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordaudio.h"
#include "editor/record/recordgui.h"

RecordThread::RecordThread(Record *record)
    : Thread(1, 0, 0),
      record(record),
      record_audio(new RecordAudio(record, this)),
      context(RECORD_INTERACTIVE),
      engine_done(1),
      resume(0),
      failed(0),
      passes(0),
      state_lock(new Mutex("RecordThread::state_lock")),
      wait_lock(new Condition(0, "RecordThread::wait_lock")),
      last_time(0),
      last_day(0) {}

RecordThread::~RecordThread() {
  stop_recording(0);
  delete record_audio;
  delete state_lock;
  delete wait_lock;
}

void RecordThread::start_recording(int context) {
  // A run that ended by itself is joined first.
  join();
  this->context = context;
  store_shared(engine_done, 0);
  failed = 0;
  store_shared(passes, 0);
  resume = 1;
  wait_lock->reset();
  record->get_current_time(last_time, last_day);
  Thread::start();
}

void RecordThread::stop_recording(int resume) {
  state_lock->lock("RecordThread::stop_recording");
  store_shared(engine_done, 1);
  this->resume = resume;
  record_audio->stop_recording();
  wait_lock->unlock();
  state_lock->unlock();
  join();
}

int RecordThread::wait_for_start() {
  Batch *batch = record->get_current_batch();
  // A batch that holds material goes on at once.
  if (batch->current_sample > 0) return 1;
  while (!load_shared(engine_done)) {
    double now;
    int day;
    record->get_current_time(now, day);
    if (batch->start_day == 7) day = 7;
    if (day == batch->start_day && last_time <= batch->start_time &&
        batch->start_time <= now)
      return 1;
    // Past midnight the day starts anew.
    if (now < last_time)
      last_time = 0;
    else
      last_time = now;
    last_day = day;
    if (!wait_lock->timed_lock(500000, "RecordThread::wait_for_start")) break;
    if (load_shared(engine_done)) break;
    if (record->record_window) {
      record->record_window->lock_window("RecordThread::wait_for_start");
      record->record_window->flash_batch();
      record->record_window->unlock_window();
    }
  }
  return 0;
}

void RecordThread::run() {
  // An interactive start records the current batch at once; batch starts
  // wait for each batch's time.
  int wait = context == RECORD_BATCHES;
  while (!load_shared(engine_done)) {
    if (wait && !wait_for_start()) break;
    wait = 1;
    Batch *batch = record->get_current_batch();
    state_lock->lock("RecordThread::run");
    if (load_shared(engine_done)) {
      state_lock->unlock();
      break;
    }
    if (!record->file) {
      if (record->open_output_file()) {
        state_lock->unlock();
        failed = 1;
        record->report_error("Could not open the file to record to.");
        break;
      }
      int buffer_size, fragment_size;
      record->get_audio_write_length(buffer_size, fragment_size);
      record->file->start_audio_thread(buffer_size, 2);
    }
    batch->recorded = 1;
    batch->pass_samples = 0;
    record_audio->arm_recording();
    state_lock->unlock();
    record_audio->start_recording();
    record_audio->join();
    store_shared(passes, passes + 1);
    if (failed || load_shared(engine_done)) break;
    if (batch->record_mode == RECORD_LOOP) {
      record->rewind_file();
      wait = 0;
      continue;
    }
    int next = context == RECORD_BATCHES ? record->get_next_batch() : -1;
    if (next < 0) break;
    record->activate_batch(next, 0);
  }
  // Whatever ended the passes, the file is closed so that it stays
  // readable.
  // A stop interrupts the device under the state lock: it goes under it.
  state_lock->lock("RecordThread::run 2");
  record->close_input_devices();
  state_lock->unlock();
  record->close_output_file();
  record->engine_finished();
}
