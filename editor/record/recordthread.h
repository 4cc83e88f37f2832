// A recording engine. The record engine works in passes: each pass opens
// the current batch's file, runs the audio and video capture to their end
// and then decides what comes next: rewinding the file (loop mode), moving
// on to the next enabled batch after waiting for its start day and time,
// or ending. The monitor engine captures without writing, one pass until
// it is paused or stopped, so that the meters and the video-in monitor
// stay live while nothing is recorded.
#ifndef EDITOR_RECORD_RECORDTHREAD_H
#define EDITOR_RECORD_RECORDTHREAD_H

#include <stdint.h>

#include "base/thread.h"
#include "base/timer.h"

class Batch;
class Condition;
class DriveSync;
class Mutex;
class Record;
class RecordAudio;
class RecordVideo;

class RecordThread : public Thread {
 public:
  explicit RecordThread(Record *record, int monitor = 0);
  ~RecordThread() override;
  RecordThread(const RecordThread &) = delete;
  RecordThread &operator=(const RecordThread &) = delete;

  void start_recording(int context);
  // Ends the passes and joins the thread. RESUME is kept for the end.
  void stop_recording(int resume);
  // The capture clock in samples: the audio capture's position, or the
  // time since the pass began without audio.
  int64_t sync_position();
  void run() override;
  // 1 when the batch's start time came; 0 when the engine was stopped.
  int wait_for_start();
  // Whether the engine counts into BATCH now; under the controller's batch
  // lock, so that a batch taken out of the list is known to be held or
  // never to be taken again.
  int holds(Batch *candidate);

  Record *record;
  int monitor;
  // The batch the engine counts into: the controller's current batch when
  // the engine took it, null while it holds none. The capture threads use
  // this one, never the list, which the window changes meanwhile.
  Batch *batch;
  RecordAudio *record_audio;
  RecordVideo *record_video;
  // Which capture threads the current pass runs.
  int audio_armed, video_armed;
  int context;
  int engine_done;
  int resume;
  // The pass ended on a write failure or a file that did not open.
  int failed;
  // Passes that ended since the engine started.
  int passes;
  Mutex *state_lock;
  // Lets a stop cut the timed wait short.
  Condition *wait_lock;
  // The clock of a pass without audio.
  Timer record_timer;
  Mutex *timer_lock;
  double last_time;
  int last_day;
  // Flushes the drives while a pass records, when the settings ask.
  DriveSync *drive_sync;

 private:
  // Takes and lets go of the current batch under the controller's batch
  // lock.
  void hold_batch();
  void release_batch();
  void run_monitor();
  // Arms the capture threads the format and the open devices call for;
  // the caller holds the state lock.
  void arm_pass();
  void run_pass();
};

#endif
