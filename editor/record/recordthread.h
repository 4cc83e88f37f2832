// The record engine. It works in passes: each pass opens the current
// batch's file, runs the audio capture to its end and then decides what
// comes next: rewinding the file (loop mode), moving on to the next enabled
// batch after waiting for its start day and time, or ending.
#ifndef EDITOR_RECORD_RECORDTHREAD_H
#define EDITOR_RECORD_RECORDTHREAD_H

#include "base/thread.h"

class Condition;
class Mutex;
class Record;
class RecordAudio;

class RecordThread : public Thread {
 public:
  explicit RecordThread(Record *record);
  ~RecordThread() override;
  RecordThread(const RecordThread &) = delete;
  RecordThread &operator=(const RecordThread &) = delete;

  void start_recording(int context);
  // Ends the passes and joins the thread. RESUME is kept for the end.
  void stop_recording(int resume);
  void run() override;
  // 1 when the batch's start time came; 0 when the engine was stopped.
  int wait_for_start();

  Record *record;
  RecordAudio *record_audio;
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
  double last_time;
  int last_day;
};

#endif
