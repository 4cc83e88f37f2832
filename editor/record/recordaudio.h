// The audio capture thread of the record engine. One pass reads fixed
// fragments from the capture device straight into the output file's
// write-behind buffer, counts the samples of the current batch (the clock
// of an audio recording), counts fragments that clipped, ends a timed batch
// at its duration and reports a failed write.
#ifndef EDITOR_RECORD_RECORDAUDIO_H
#define EDITOR_RECORD_RECORDAUDIO_H

#include <stdint.h>

#include "base/thread.h"

class Batch;
class Condition;
class Mutex;
class Record;
class RecordThread;
class Timer;

class RecordAudio : public Thread {
 public:
  RecordAudio(Record *record, RecordThread *record_thread);
  ~RecordAudio() override;
  RecordAudio(const RecordAudio &) = delete;
  RecordAudio &operator=(const RecordAudio &) = delete;

  // Starts the thread, which waits for start_recording.
  void arm_recording();
  void start_recording();
  // From other threads: the pass ends after the read in progress.
  void stop_recording();
  // The capture clock in samples of the current pass, -1 once finished:
  // with software positioning, the samples read plus the time since the
  // last fragment came. Until the pass's first fragment has come there is
  // no clock yet: 0.
  int64_t sync_position();
  void run() override;

  Record *record;
  RecordThread *record_thread;
  // The engine's batch for the pass, counted into under timer_lock; null
  // once the pass ended, so the clock never reads a batch let go of.
  Batch *batch;
  int finished;
  int buffer_size, fragment_size;
  int64_t buffer_position;
  int channels;
  double **input;
  Mutex *timer_lock;
  // Restarted as each fragment is counted, under timer_lock.
  Timer *timer;
  // A fragment of the pass has been counted, under timer_lock.
  int fragment_counted;
  // RECORD_SOFTWARE_POSITION and the sample rate, as the pass was armed.
  int software_position;
  double clock_rate;
  Condition *trigger_lock;
  int write_result, read_result;
  // Fragments that clipped in this run.
  int64_t clipped;

 private:
  void write_buffer(int last);
};

#endif
