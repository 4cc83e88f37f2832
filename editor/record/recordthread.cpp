#include "editor/record/recordthread.h"

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/videodevice.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/record/batch.h"
#include "editor/record/drivesync.h"
#include "editor/record/record.h"
#include "editor/record/recordaudio.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordvideo.h"

RecordThread::RecordThread(Record *record, int monitor)
    : Thread(1, 0, 0),
      record(record),
      monitor(monitor),
      batch(nullptr),
      record_audio(new RecordAudio(record, this)),
      record_video(new RecordVideo(record, this)),
      audio_armed(0),
      video_armed(0),
      context(RECORD_INTERACTIVE),
      engine_done(1),
      resume(0),
      failed(0),
      passes(0),
      state_lock(new Mutex("RecordThread::state_lock")),
      wait_lock(new Condition(0, "RecordThread::wait_lock")),
      timer_lock(new Mutex("RecordThread::timer_lock")),
      last_time(0),
      last_day(0),
      drive_sync(nullptr) {}

RecordThread::~RecordThread() {
  stop_recording(0);
  delete record_audio;
  delete record_video;
  delete state_lock;
  delete wait_lock;
  delete timer_lock;
}

void RecordThread::start_recording(int context) {
  // A run that ended by itself is joined first.
  join();
  this->context = context;
  store_shared(engine_done, 0);
  failed = 0;
  store_shared(passes, 0);
  resume = !monitor;
  wait_lock->reset();
  record->get_current_time(last_time, last_day);
  Thread::start();
}

void RecordThread::stop_recording(int resume) {
  state_lock->lock("RecordThread::stop_recording");
  store_shared(engine_done, 1);
  this->resume = resume;
  record_video->stop_recording();
  record_audio->stop_recording();
  wait_lock->unlock();
  state_lock->unlock();
  join();
}

int64_t RecordThread::sync_position() {
  if (load_shared(audio_armed)) return record_audio->sync_position();
  timer_lock->lock("RecordThread::sync_position");
  int64_t ms = record_timer.get_difference();
  timer_lock->unlock();
  return (int64_t)(ms / 1000.0 * record->record_format->sample_rate + 0.5);
}

void RecordThread::hold_batch() {
  record->batch_lock->lock("RecordThread::hold_batch");
  batch = record->get_current_batch_locked();
  record->batch_lock->unlock();
}

void RecordThread::release_batch() {
  record->batch_lock->lock("RecordThread::release_batch");
  batch = nullptr;
  record->batch_lock->unlock();
}

int RecordThread::holds(Batch *candidate) {
  record->batch_lock->lock("RecordThread::holds");
  int result = candidate && batch == candidate;
  record->batch_lock->unlock();
  return result;
}

int RecordThread::wait_for_start() {
  // A batch that holds material goes on at once.
  if (record->display_position(batch) > 0) return 1;
  while (!load_shared(engine_done)) {
    double now;
    int day;
    record->get_current_time(now, day);
    // The window edits the start meanwhile.
    record->batch_lock->lock("RecordThread::wait_for_start");
    int start_day = batch->start_day;
    double start_time = batch->start_time;
    record->batch_lock->unlock();
    if (start_day == 7) day = 7;
    if (day == start_day && last_time <= start_time && start_time <= now)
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

void RecordThread::arm_pass() {
  Asset *format = record->record_format;
  if (!batch) {
    store_shared(audio_armed, 0);
    store_shared(video_armed, 0);
    return;
  }
  batch->pass_samples = 0;
  batch->pass_frames = 0;
  timer_lock->lock("RecordThread::arm_pass");
  record_timer.update();
  timer_lock->unlock();
  int audio = format->audio_data && context != RECORD_SINGLEFRAME &&
              record->audio_device;
  int video = format->video_data && record->video_device;
  store_shared(audio_armed, audio);
  store_shared(video_armed, video);
  if (audio) record_audio->arm_recording();
  if (video) record_video->arm_recording();
}

void RecordThread::run_pass() {
  if (audio_armed) record_audio->start_recording();
  if (video_armed) record_video->start_recording();
  if (audio_armed) record_audio->join();
  if (video_armed) {
    record_video->join();
    record_video->finish_cancelled();
  }
  store_shared(audio_armed, 0);
  store_shared(video_armed, 0);
}

void RecordThread::run_monitor() {
  while (!load_shared(engine_done)) {
    state_lock->lock("RecordThread::run_monitor");
    if (load_shared(engine_done)) {
      state_lock->unlock();
      break;
    }
    hold_batch();
    arm_pass();
    int armed = audio_armed || video_armed;
    state_lock->unlock();
    // Without an input there is nothing to watch.
    if (!armed) break;
    run_pass();
    store_shared(passes, passes + 1);
  }
  release_batch();
}

void RecordThread::run() {
  if (monitor) {
    run_monitor();
    return;
  }
  Asset *format = record->record_format;
  EDLSession *session = record->mwindow->edl->session;
  // An interactive start records the current batch at once; batch starts
  // wait for each batch's time.
  int wait = context == RECORD_BATCHES;
  while (!load_shared(engine_done)) {
    // Each pass counts into the batch current as it begins; deleting that
    // batch stops the engine before the batch goes.
    hold_batch();
    if (!batch) break;
    if (wait && !wait_for_start()) break;
    wait = 1;
    state_lock->lock("RecordThread::run");
    if (load_shared(engine_done)) {
      state_lock->unlock();
      break;
    }
    if (!record->audio_device && !record->video_device &&
        record->open_input_devices(context)) {
      state_lock->unlock();
      failed = 1;
      break;
    }
    if (!record->file) {
      // A batch without a path has nowhere to go: the user is told so, not
      // only that some file did not open.
      char path[2048];
      record->copy_path(batch, path, sizeof(path));
      int no_path = !path[0];
      if (no_path || record->open_output_file()) {
        state_lock->unlock();
        failed = 1;
        record->report_error(
            no_path
                ? "The batch's path is empty: there is no file to record to."
                : "Could not open the file to record to.");
        break;
      }
      // A take started by hand goes on to the batches after it at their
      // start times.
      if (context == RECORD_INTERACTIVE) context = RECORD_BATCHES;
      if (format->audio_data && context != RECORD_SINGLEFRAME) {
        int buffer_size, fragment_size;
        record->get_audio_write_length(buffer_size, fragment_size);
        record->file->start_audio_thread(buffer_size, 2);
      }
      if (format->video_data)
        record->file->start_video_thread(record->video_write_length(),
                                         record->video_colormodel, 2,
                                         record->compressed_capture);
    }
    if (session->record_sync_drives) {
      drive_sync = new DriveSync(record->sync_drives);
      drive_sync->start();
    }
    batch->recorded = 1;
    arm_pass();
    state_lock->unlock();
    run_pass();
    delete drive_sync;
    drive_sync = nullptr;
    // The take's lengths so far, for the batch list and the paste.
    Asset *asset = batch->get_current_asset();
    asset->audio_length = batch->total_samples;
    asset->video_length = batch->total_frames;
    store_shared(passes, passes + 1);
    if (failed || load_shared(engine_done)) break;
    record->batch_lock->lock("RecordThread::run 4");
    int loop = batch->record_mode == RECORD_LOOP;
    record->batch_lock->unlock();
    if (loop) {
      record->rewind_file();
      wait = 0;
      continue;
    }
    int next = context == RECORD_SINGLEFRAME ? -1 : record->get_next_batch();
    if (next < 0) break;
    record->activate_batch(next, 0);
    // The next batch opens the devices anew, on its own channel.
    state_lock->lock("RecordThread::run 3");
    record->close_input_devices(0);
    state_lock->unlock();
  }
  // Whatever ended the passes, the file is closed so that it stays
  // readable.
  // A stop interrupts the devices under the state lock: they go under it.
  state_lock->lock("RecordThread::run 2");
  record->close_input_devices(0);
  state_lock->unlock();
  record->close_output_file();
  release_batch();
  record->engine_finished(resume);
}
