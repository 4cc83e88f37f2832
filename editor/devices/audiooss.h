// Plays and captures through Open Sound System devices ("/dev/dsp" style
// paths driven by SNDCTL_DSP_* requests). Up to eight devices run at once,
// each with its own I/O thread, so that a blocking read or write on one does
// not hold up the others. With several enabled devices the device front's
// channels are split evenly over them, so every copy stays inside the frame.
#ifndef EDITOR_DEVICES_AUDIOOSS_H
#define EDITOR_DEVICES_AUDIOOSS_H

#include "base/thread.h"
#include "editor/devices/audiolowlevel.h"
#include "editor/devices/playbackconfig.h"

class AudioOSS;
class Condition;

// Performs one read or one write at a time for its device slot.
class OSSThread : public Thread {
 public:
  OSSThread(AudioOSS *oss);
  ~OSSThread() override;

  void run() override;
  void write_data(int fd, unsigned char *data, int bytes);
  void read_data(int fd, unsigned char *data, int bytes);
  void wait_write();
  void wait_read();

  Condition *input_lock;
  Condition *output_lock;
  Condition *read_lock;
  Condition *write_lock;
  int read_request;
  int write_request;
  int done;
  int fd;
  unsigned char *data;
  int bytes;
  AudioOSS *oss;
};

class AudioOSS : public AudioLowLevel {
 public:
  AudioOSS(AudioDevice *device);
  ~AudioOSS() override;

  // 0 when at least one enabled device opened, 1 when none did. A failed
  // request is reported and leaves the device open.
  int open_input() override;
  int open_output() override;
  int open_duplex() override;
  int close_all() override;
  // Samples played by the first device; -1 when it cannot tell, so that
  // the device front keeps its own estimate.
  int64_t device_position() override;
  int write_buffer(char *buffer, int size) override;
  int read_buffer(char *buffer, int size) override;
  int flush_device() override;
  int interrupt_playback() override;

  // The SNDCTL_DSP_SETFRAGMENT value for SAMPLES frames: four fragments of
  // the smallest power of two that holds them.
  static int sizetofrag(int samples, int channels, int bits);
  // The AFMT_* format for a sample size.
  static int format_for_bits(int bits);
  // The sample size the devices carry for a configured size (24 -> 32).
  static int device_bits(int bits);
  int set_cloexec_flag(int fd, int flag);

  int fd_in[MAX_OSS_DEVICES];
  int fd_out[MAX_OSS_DEVICES];
  OSSThread *threads[MAX_OSS_DEVICES];
  unsigned char *data[MAX_OSS_DEVICES];
  int data_bytes[MAX_OSS_DEVICES];
  // The slot's first channel and channel count within the device front's
  // frame.
  int first_channel[MAX_OSS_DEVICES];
  int slot_channels[MAX_OSS_DEVICES];

 protected:
  // The device calls, separate so that a test can stand in for a device.
  virtual int oss_ioctl(int fd, unsigned long request, void *arg);

 private:
  // Opens every enabled slot of one direction; the number opened.
  int open_slots(int playback);
  // Splits CHANNELS over the enabled slots; the number of slots given any.
  int plan_channels(const int *enable, int channels);
  void grow_buffer(int slot, int size);
};

#endif
