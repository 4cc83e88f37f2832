#include "editor/record/recordvideo.h"

#include <string.h>

#include <chrono>

#include "base/condition.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/videodevice.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordaudio.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordmonitor.h"
#include "editor/record/recordthread.h"
#include "movcore/mjpeg.h"

RecordVideo::RecordVideo(Record *record, RecordThread *record_thread)
    : Thread(1, 0, 0),
      record(record),
      record_thread(record_thread),
      buffer_size(1),
      buffer_position(0),
      capture_frame(nullptr),
      frame_buffer(nullptr),
      write_result(0),
      read_result(0),
      clock_sample(0),
      next_sample(0),
      dropped_frames(0),
      last_dropped_frames(0),
      most_dropped_frames(0),
      filled_frames(0),
      delay(0),
      finished(1),
      cancelled(0),
      trigger_lock(new Condition(1, "RecordVideo::trigger_lock")),
      own_frame(nullptr),
      own_row(nullptr),
      own_table(nullptr),
      pace_moves(0),
      reading(0) {}

RecordVideo::~RecordVideo() {
  join();
  delete own_frame;
  delete[] own_row;
  delete[] own_table;
  delete trigger_lock;
}

void RecordVideo::arm_recording() {
  // A pass that ended by itself is joined before the next starts.
  join();
  write_result = read_result = 0;
  store_shared(finished, 0);
  cancelled = 0;
  reading = 0;
  dropped_frames = last_dropped_frames = most_dropped_frames = 0;
  filled_frames = 0;
  buffer_position = 0;
  buffer_size = record_thread->monitor ? 1 : record->video_write_length();
  trigger_lock->lock("RecordVideo::arm_recording");
  Thread::start();
}

void RecordVideo::start_recording() { trigger_lock->unlock(); }

void RecordVideo::stop_recording() {
  store_shared(finished, 1);
  // Counted as a move: a wait that read the flag clear just before sees
  // the count change, or is asleep before the wake-up.
  clock_moved();
  VideoDevice *device = record->video_device;
  if (!device) return;
  device->interrupt_crash();
  // A grab the interrupt ended returns at once. One that goes on is
  // waited for until the device reports it stuck (its keepalive saw no
  // frame for a whole period); then the thread is cancelled where it
  // hangs and the engine's join returns.
  std::unique_lock<std::mutex> guard(read_lock);
  while (reading && !cancelled) {
    if (device->get_failed()) {
      cancelled = 1;
      Thread::end();
      break;
    }
    read_done.wait_for(guard, std::chrono::milliseconds(20));
  }
}

void RecordVideo::finish_cancelled() {
  {
    std::lock_guard<std::mutex> guard(read_lock);
    if (!cancelled) return;
  }
  store_shared(finished, 1);
  cleanup_recording();
}

void RecordVideo::clock_moved() {
  {
    std::lock_guard<std::mutex> guard(pace_lock);
    pace_moves++;
  }
  pace_wake.notify_all();
}

void RecordVideo::wait(int64_t ms, int64_t sample) {
  if (ms <= 0) return;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> guard(pace_lock);
  while (!load_shared(finished)) {
    if (sample >= 0) {
      // The clock is read outside the lock, which the audio capture takes
      // after its own: a move after the reading wakes the wait below.
      int64_t moves = pace_moves;
      guard.unlock();
      int64_t clock = record_thread->sync_position();
      guard.lock();
      // A clock that stopped (the sound ended) no longer paces.
      if (clock < 0 || clock >= sample) return;
      if (moves != pace_moves) continue;
    }
    if (pace_wake.wait_until(guard, deadline) == std::cv_status::timeout)
      return;
  }
}

void RecordVideo::get_capture_frame() {
  Asset *format = record->record_format;
  if (!own_frame) {
    if (record->compressed_capture)
      own_frame = new VFrame;
    else
      own_frame = new VFrame(nullptr, format->width, format->height,
                             record->video_colormodel, -1);
    own_row = new VFrame *[1];
    own_row[0] = own_frame;
    own_table = new VFrame **[1];
    own_table[0] = own_row;
  }
  capture_frame = own_frame;
  frame_buffer = own_table;
}

int RecordVideo::read_buffer() {
  VideoDevice *device = record->video_device;
  record->apply_translation();
  if (!device) {
    read_result = 1;
  } else {
    {
      std::lock_guard<std::mutex> guard(read_lock);
      reading = 1;
    }
    // Only a grab in the device may be cancelled: a driver stuck in the
    // kernel ends nowhere else.
    enable_cancel();
    read_result = device->read_buffer(capture_frame);
    disable_cancel();
    {
      std::lock_guard<std::mutex> guard(read_lock);
      reading = 0;
    }
    read_done.notify_all();
  }
  // Motion JPEG frames carry two fields: the monitor's decoder and the
  // file need the offset of the second.
  if (!read_result && device &&
      !strncmp(record->record_format->vcodec, "mjpa", 4) &&
      device->is_compressed(0, 1) && capture_frame->get_compressed_size() > 0)
    capture_frame->set_field2_offset(mjpeg_get_field2(
        capture_frame->get_data(), capture_frame->get_compressed_size()));
  return read_result;
}

void RecordVideo::write_buffer(int last) {
  write_result = record->file->write_video_buffer(buffer_position);
  buffer_position = 0;
  if (!last && !write_result) frame_buffer = record->file->get_video_buffer();
}

void RecordVideo::cleanup_recording() {
  // The frames grabbed since the last write reach the file; after a
  // failed write nothing more is written, so what is there stays whole.
  if (!record_thread->monitor && record->file && frame_buffer && !write_result)
    write_buffer(1);
  frame_buffer = nullptr;
}

void RecordVideo::run() {
  int monitor = record_thread->monitor;
  write_result = read_result = 0;
  if (monitor)
    get_capture_frame();
  else
    frame_buffer = record->file->get_video_buffer();
  RecordGUI *gui = record->record_window;
  if (gui) gui->update_dropped_frames(0);
  trigger_lock->lock("RecordVideo::run");
  trigger_lock->unlock();

  Batch *batch = record_thread->batch;
  Asset *format = record->record_format;
  double frame_rate = format->frame_rate > 0 ? format->frame_rate : 1;
  double sample_rate = format->sample_rate > 0 ? format->sample_rate : 48000;
  // The window edits the mode and the duration meanwhile.
  record->batch_lock->lock("RecordVideo::run");
  int timed =
      batch->record_mode == RECORD_TIMED || batch->record_mode == RECORD_LOOP;
  // The frames of a timed batch: its duration at the frame rate.
  int64_t frame_limit = (int64_t)(batch->duration * frame_rate + 0.5);
  record->batch_lock->unlock();
  int reached_duration = 0;

  while (!load_shared(finished) && !write_result) {
    // Pacing against the clock.
    dropped_frames = 0;
    next_sample = (int64_t)(batch->pass_frames / frame_rate * sample_rate);
    clock_sample = record_thread->sync_position();
    if (clock_sample < next_sample && clock_sample > 0) {
      delay = (int64_t)((next_sample - clock_sample) / sample_rate * 1000);
      if (delay >= 1 && delay < 2000) wait(delay, next_sample);
      if (last_dropped_frames && gui && !monitor) gui->update_dropped_frames(0);
      last_dropped_frames = 0;
    } else if (clock_sample >= next_sample && clock_sample > 0 && !monitor) {
      dropped_frames =
          (int64_t)((clock_sample - next_sample) / sample_rate * frame_rate);
      if (dropped_frames != last_dropped_frames && gui)
        gui->update_dropped_frames(dropped_frames);
      last_dropped_frames = dropped_frames;
      if (dropped_frames > most_dropped_frames)
        most_dropped_frames = dropped_frames;
    }
    if (load_shared(finished)) break;

    // The grab.
    if (monitor) {
      if (!load_shared(record->monitor_video)) {
        wait(250);
        continue;
      }
      if (record->video_device)
        record->video_device->set_field_order(record->reverse_interlace);
      batch->pass_frames++;
      read_buffer();
    } else {
      capture_frame = frame_buffer[0][buffer_position];
      if (record->video_device)
        record->video_device->set_field_order(record->reverse_interlace);
      read_buffer();
      // A failed grab still counts: the position and the lengths count
      // it, and its slot is filled again by the next grab.
      record->advance_frames(batch, 1);
      if (!read_result) buffer_position++;
      if (gui) gui->update_position(record->display_position(batch));
    }

    if (!load_shared(finished) && !read_result && record->video_monitor &&
        load_shared(record->monitor_video) &&
        (capture_frame->get_compressed_size() > 0 ||
         capture_frame->get_color_model() != GX_COMPRESSED))
      record->video_monitor->update(capture_frame);

    if (monitor) continue;

    // One copy of the frame just grabbed per grab while two or more
    // frames behind closes the gap over the following frames.
    if (record->fill_dropped && !load_shared(finished) && dropped_frames >= 2 &&
        !read_result && (!timed || batch->pass_frames < frame_limit)) {
      if (buffer_position >= buffer_size) write_buffer(0);
      if (!write_result) {
        VFrame *grabbed = capture_frame;
        capture_frame = frame_buffer[0][buffer_position];
        capture_frame->copy_from(grabbed);
        record->advance_frames(batch, 1);
        buffer_position++;
        filled_frames++;
      }
    }
    if (!write_result && buffer_position >= buffer_size) write_buffer(0);

    if (!load_shared(finished)) {
      if (write_result) {
        store_shared(finished, 1);
      } else if (record_thread->context == RECORD_SINGLEFRAME) {
        store_shared(finished, 1);
      } else if (timed && batch->pass_frames >= frame_limit) {
        // The take holds exactly its duration.
        reached_duration = 1;
        store_shared(finished, 1);
      }
    }
  }

  // The audio ends with the video; at a timed end it stops by itself at
  // the same duration, so that it is not cut short by a fragment.
  if (record_thread->record_audio && record_thread->audio_armed &&
      (!reached_duration || write_result))
    record_thread->record_audio->stop_recording();

  if (!monitor && write_result) {
    record_thread->failed = 1;
    record->report_error("No space left on disk.");
  }
  store_shared(finished, 1);
  cleanup_recording();
  if (write_result) record_thread->failed = 1;
}
