// The one object through which the editor plays and records audio. Its
// thread runs either the output loop, which hands a ring of two converted
// buffers to the output driver and keeps the audio clock that playback
// follows, or the capture loop, which fills two large buffers from the input
// driver for the recorder to pull doubles from. Drivers are AudioLowLevel
// objects made by driver number.
#ifndef EDITOR_DEVICES_AUDIODEVICE_H
#define EDITOR_DEVICES_AUDIODEVICE_H

#include <stdint.h>

#include "base/thread.h"

class AudioInConfig;
class AudioLowLevel;
class AudioOutConfig;
class Condition;
class DeviceHost;
class Mutex;
class Sema;
class Timer;
class VideoDevice;
class VideoInConfig;

// The flags and counters one thread changes while others poll them.
template <class T>
inline T load_shared(const T &value) {
  return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}
template <class T>
inline void store_shared(T &field, T value) {
  __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}

// Bytes of each of the two capture buffers.
#define AUDIO_INPUT_BUFFER_SIZE 0x400000

class AudioDevice : public Thread {
 public:
  AudioDevice(DeviceHost *controller = 0);
  ~AudioDevice() override;

  // The driver for a number; a driver already in SLOT stays. Numbers
  // without a driver in this build leave SLOT empty.
  int create_lowlevel(AudioLowLevel *&slot, int driver);
  // The driver's open result: 0 on success, 1 also when no driver exists
  // for the settings' number.
  int open_output(AudioOutConfig *config, int rate, int samples, int channels,
                  int realtime);
  // Why the last open_output failed, in words for the user; empty after a
  // successful open.
  const char *get_open_error() const { return open_error; }
  void set_open_error(const char *text);
  // The input driver's open result: 0 on success, 1 also when no driver
  // exists for the settings' number.
  int open_input(AudioInConfig *config, VideoInConfig *video, int rate,
                 int samples, int channels, int realtime);
  // Stops capture, closes and deletes the drivers and returns the device to
  // the closed state. The output thread is waited for by its owner first.
  int close_all();
  void run() override;

  // Output path.
  // One fragment of SAMPLES doubles per channel; blocks while the output
  // thread still plays the buffer it goes into. Nothing is queued once
  // playback was interrupted.
  int write_buffer(double **output, int samples);
  // Marks the end of playback after the last fragment.
  int set_last_buffer();
  void start_playback();
  int wait_for_startup();
  // Joins the output thread: the last buffer was played and the driver
  // flushed, or playback was interrupted.
  int wait_for_completion();
  // From a control thread: releases the producer and the output thread.
  int interrupt_playback();
  // The audio clock in samples at the output rate, or the capture position
  // when only the input is open.
  int64_t current_position();
  int reset_output();

  // Capture path.
  void start_recording();
  // SAMPLES samples per channel from INPUT_OFFSET on, with each channel's
  // peak magnitude and over-range flag. Blocks until they were captured or
  // recording stopped.
  int read_buffer(double **input, int samples, int *over, double *max,
                  int input_offset);
  int read_fragments(double **input, int samples, int *over, double *max,
                     int input_offset);
  int interrupt_crash();

  int get_obits();
  int get_ochannels();
  int get_orate();
  int get_orealtime();
  AudioLowLevel *get_lowlevel_out();
  int get_ibits();
  int get_ichannels();
  int get_irate();
  int get_irealtime();
  AudioLowLevel *get_lowlevel_in();
  int get_interrupted();
  int get_device_buffer();
  int set_vdevice(VideoDevice *vdevice);
  int set_software_positioning(int value);
  int set_play_dither(int value);

  // Converts one buffer; 1 when playback was interrupted.
  int arm_buffer(int buffer_num, double **output, int samples);
  void run_output();
  void run_input();

  int irate, ibits, ichannels, ifragment, irealtime;
  int orate, obits, ochannels, ofragment, orealtime;
  int input_open, output_open;
  VideoDevice *vdevice;

  char *out_buffer[2];
  int buffer_bytes[2];
  int is_last[2];
  Sema *play_lock[2];
  Sema *arm_lock[2];
  int arm_index;

  char *in_buffer[2];
  // The offset of each capture buffer's first unread byte: the reader
  // consumes from the front without moving what is left, and the buffer
  // starts over at offset 0 once it is empty.
  int in_start[2];
  Mutex *buffer_lock;
  // Held by a reader for the whole of read_buffer.
  Mutex *reader_lock;
  Condition *polling_lock;
  int reader_waiting;

  int thread_index;
  int write_result;

  Mutex *timer_lock;
  Timer *out_timer;
  Timer *in_timer;
  // Sample counters are 64-bit: 32 bits overflow after half a day at 48 kHz.
  int64_t samples_sent;
  int64_t last_sent;
  int device_buffer;
  int64_t highest_position;
  int64_t samples_read;
  int software_positioning;

  int playing, capturing, interrupted, play_dither;
  Condition *startup_lock;

  int driver_number;
  char open_error[1024];
  AudioLowLevel *lowlevel_in;
  AudioLowLevel *lowlevel_out;

  AudioOutConfig *out_settings;
  AudioInConfig *in_settings;
  VideoInConfig *video_settings;
  DeviceHost *controller;
};

// The display label of an audio driver number; empty for numbers without one.
const char *audio_driver_label(int driver);

#endif
