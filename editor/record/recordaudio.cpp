#include "editor/record/recordaudio.h"

#include <algorithm>
#include <vector>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/timer.h"
#include "editor/devices/audiodevice.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordmonitor.h"
#include "editor/record/recordthread.h"
#include "editor/record/recordvideo.h"

RecordAudio::RecordAudio(Record *record, RecordThread *record_thread)
    : Thread(1, 0, 0),
      record(record),
      record_thread(record_thread),
      batch(nullptr),
      finished(1),
      buffer_size(0),
      fragment_size(0),
      buffer_position(0),
      channels(0),
      input(nullptr),
      timer_lock(new Mutex("RecordAudio::timer_lock")),
      timer(new Timer),
      fragment_counted(0),
      software_position(1),
      clock_rate(48000),
      trigger_lock(new Condition(1, "RecordAudio::trigger_lock")),
      write_result(0),
      read_result(0),
      clipped(0) {}

RecordAudio::~RecordAudio() {
  delete timer_lock;
  delete timer;
  delete trigger_lock;
}

void RecordAudio::arm_recording() {
  store_shared(finished, 0);
  buffer_position = 0;
  record->get_audio_write_length(buffer_size, fragment_size);
  channels = record->record_format->channels;
  // What the clock reads is set under its lock: the video thread may ask
  // the clock while the pass is armed.
  timer_lock->lock("RecordAudio::arm_recording");
  batch = record_thread->batch;
  fragment_counted = 0;
  software_position = record->mwindow->edl->session->record_software_position;
  clock_rate = record->record_format->sample_rate > 0
                   ? record->record_format->sample_rate
                   : 48000;
  timer_lock->unlock();
  trigger_lock->lock("RecordAudio::arm_recording");
  Thread::start();
}

void RecordAudio::start_recording() { trigger_lock->unlock(); }

void RecordAudio::stop_recording() {
  store_shared(finished, 1);
  if (record->audio_device) record->audio_device->interrupt_crash();
}

int64_t RecordAudio::sync_position() {
  if (load_shared(finished)) return -1;
  timer_lock->lock("RecordAudio::sync_position");
  if (!batch) {
    timer_lock->unlock();
    return -1;
  }
  int64_t result = batch->pass_samples;
  // Between fragments the clock runs on with the time since the last one,
  // so the video is paced against a clock that does not jump a fragment at
  // a time. The device's own position counts from its opening, which for
  // batches recorded back to back is not the pass's start: the samples
  // read serve then. Until the pass's first fragment has come there is no
  // clock: the time since the pass was armed is no sound, and an input
  // that hands over what it holds all at once would leave a frame paced by
  // that time late against the samples that then come.
  if (software_position && fragment_counted)
    result += timer->get_scaled_difference((long)clock_rate);
  timer_lock->unlock();
  return result;
}

void RecordAudio::write_buffer(int last) {
  write_result = record->file->write_audio_buffer(buffer_position);
  // With video the video capture reports write failures.
  if (record->record_format->video_data) write_result = 0;
  buffer_position = 0;
  if (!last && !write_result) input = record->file->get_audio_buffer();
}

void RecordAudio::run() {
  int monitor = record_thread->monitor;
  write_result = read_result = 0;
  std::vector<double> max_storage(channels > 0 ? channels : 1);
  std::vector<int> over_storage(channels > 0 ? channels : 1);
  double *max = max_storage.data();
  int *over = over_storage.data();
  // The monitor engine reads into arrays of its own, each fragment over
  // the last; the record engine straight into the file's buffer.
  std::vector<std::vector<double>> own(monitor ? std::max(channels, 1) : 0);
  std::vector<double *> own_input;
  for (auto &channel : own) {
    channel.resize(fragment_size > 0 ? fragment_size : 1);
    own_input.push_back(channel.data());
  }
  input = monitor ? own_input.data() : record->file->get_audio_buffer();
  RecordGUI *gui = record->record_window;
  if (gui && !monitor) gui->update_clipped_samples(0);
  trigger_lock->lock("RecordAudio::run");
  trigger_lock->unlock();
  double rate = record->record_format->sample_rate;
  int has_video = record->record_format->video_data;
  timer_lock->lock("RecordAudio::run start");
  timer->update();
  timer_lock->unlock();

  while (!load_shared(finished) && !write_result) {
    read_result = record->audio_device->read_buffer(
        input, fragment_size, over, max, monitor ? 0 : buffer_position);
    // An interrupted read brings nothing.
    if (load_shared(finished)) break;
    // A timed batch keeps just the samples of its duration.
    int64_t take = fragment_size;
    // The window edits the mode and the duration meanwhile.
    record->batch_lock->lock("RecordAudio::run mode");
    int timed = !monitor && (batch->record_mode == RECORD_TIMED ||
                             batch->record_mode == RECORD_LOOP);
    int64_t limit = (int64_t)(batch->duration * rate + 0.5);
    record->batch_lock->unlock();
    if (timed && batch->current_sample + take >= limit) {
      take = limit > batch->current_sample ? limit - batch->current_sample : 0;
      store_shared(finished, 1);
    }
    timer_lock->lock("RecordAudio::run");
    if (!monitor) {
      batch->current_sample += take;
      if (batch->current_sample > batch->total_samples)
        batch->total_samples = batch->current_sample;
    }
    batch->pass_samples += take;
    fragment_counted = 1;
    timer->update();
    timer_lock->unlock();
    // The video may be waiting for the clock to reach its next frame.
    record_thread->record_video->clock_moved();

    int clip = 0;
    for (int c = 0; c < channels; c++) clip |= over[c];
    if (load_shared(record->monitor_audio) && !read_result &&
        record->video_monitor)
      record->video_monitor->update_meters(max, over, channels);
    if (monitor) continue;

    buffer_position += take;
    if (buffer_position + fragment_size > buffer_size) write_buffer(0);
    if (clip) clipped++;
    if (gui) {
      if (!has_video) gui->update_position(batch->current_sample / rate);
      if (clip) gui->update_clipped_samples(clipped);
    }
  }
  if (!monitor) {
    if (!write_result) write_buffer(1);
    // With video the video capture reports a full disk.
    if (write_result && !has_video) {
      record_thread->failed = 1;
      record->report_error("No space left on disk.");
    }
  }
  if (record->video_monitor) record->video_monitor->reset_meters();
  input = nullptr;
  timer_lock->lock("RecordAudio::run end");
  store_shared(finished, 1);
  batch = nullptr;
  timer_lock->unlock();
  // The clock stopped: a video waiting for it goes on.
  record_thread->record_video->clock_moved();
}
