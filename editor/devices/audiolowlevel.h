// The interface every audio driver implements for AudioDevice. Samples
// cross it interleaved, signed and little-endian, of the device's bits and
// channels. The base versions do nothing and report failure (1), except
// interrupt_crash (0) and device_position (-1: no position known).
#ifndef EDITOR_DEVICES_AUDIOLOWLEVEL_H
#define EDITOR_DEVICES_AUDIOLOWLEVEL_H

#include <stdint.h>

class AudioDevice;

class AudioLowLevel {
 public:
  AudioLowLevel(AudioDevice *device);
  virtual ~AudioLowLevel();

  // Opens capture from the device's input settings and parameters; sets the
  // device's ibits. 0 on success.
  virtual int open_input();
  // Opens playback from the device's output settings and parameters; sets
  // obits and should set device_buffer. 0 on success.
  virtual int open_output();
  virtual int open_duplex();
  virtual int close_all();
  // Releases a blocked capture read from another thread.
  virtual int interrupt_crash();
  // Samples played so far; negative when the driver cannot tell.
  virtual int64_t device_position();
  // Blocks until SIZE bytes are accepted; negative on error.
  virtual int write_buffer(char *buffer, int size);
  virtual int read_buffer(char *buffer, int size);
  // Waits until everything written has been played.
  virtual int flush_device();
  // Makes a blocked or later write return promptly, from another thread.
  virtual int interrupt_playback();

  AudioDevice *device;
};

#endif
