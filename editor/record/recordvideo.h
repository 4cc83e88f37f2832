// The video capture thread of one recording engine. One pass paces itself
// against the recording clock (the audio capture, or the engine's timer
// without audio), grabs frames from the capture device straight into the
// output file's write-behind buffers (record engine) or into a frame of
// its own (monitor engine), hands each good frame to the video-in
// monitor, counts and shows the frames it is behind, writes copies of the
// last frame for dropped frames when asked to, and ends a timed batch at
// its duration, a single-frame take after its frame, and any take on a
// failed write.
#ifndef EDITOR_RECORD_RECORDVIDEO_H
#define EDITOR_RECORD_RECORDVIDEO_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>

#include "base/thread.h"

class Condition;
class Record;
class RecordThread;
class VFrame;

class RecordVideo : public Thread {
 public:
  RecordVideo(Record *record, RecordThread *record_thread);
  ~RecordVideo() override;
  RecordVideo(const RecordVideo &) = delete;
  RecordVideo &operator=(const RecordVideo &) = delete;

  // Starts the thread, which waits for start_recording.
  void arm_recording();
  void start_recording();
  // From other threads: a blocked grab and a wait for the clock return,
  // and the pass ends. A grab that the interrupt does not end, once the
  // device reports it stuck, is cancelled with its thread; the engine then
  // writes what was grabbed (finish_cancelled).
  void stop_recording();
  void run() override;
  // The engine, after joining a pass whose thread was cancelled in a grab:
  // the frames grabbed before it go to the file.
  void finish_cancelled();
  // The audio capture, after each fragment and at its end: a wait for the
  // clock looks at the clock again.
  void clock_moved();

  Record *record;
  RecordThread *record_thread;
  // Frames per file write: 1 for the monitor engine.
  int buffer_size;
  int64_t buffer_position;
  VFrame *capture_frame;
  VFrame ***frame_buffer;
  int write_result, read_result;
  int64_t clock_sample, next_sample;
  int64_t dropped_frames, last_dropped_frames;
  // The most frames the pass was behind the clock.
  int64_t most_dropped_frames;
  // Copies of grabbed frames written for dropped frames in this pass.
  int64_t filled_frames;
  int64_t delay;
  int finished;
  // The pass's thread was cancelled in a stuck grab.
  int cancelled;
  Condition *trigger_lock;

 private:
  // The monitor engine's own frame, made on its first pass.
  void get_capture_frame();
  int read_buffer();
  void write_buffer(int last);
  void cleanup_recording();
  // Sleeps MS milliseconds unless a stop comes first, or, for a SAMPLE of
  // 0 or more, the clock reaches SAMPLE first: a clock that runs faster
  // than the wall clock (sound read from a backlog) is followed at its own
  // pace.
  void wait(int64_t ms, int64_t sample = -1);

  VFrame *own_frame;
  VFrame **own_row;
  VFrame ***own_table;
  // Lets a stop, and the clock moving, cut a wait short: pace_moves
  // counts the clock's moves.
  std::mutex pace_lock;
  std::condition_variable pace_wake;
  int64_t pace_moves;
  // A grab is in progress in the device; a stop waits on read_done for it
  // to end.
  std::mutex read_lock;
  std::condition_variable read_done;
  int reading;
};

#endif
