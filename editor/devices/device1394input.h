// DV capture from an IEEE 1394 camera or deck. DVInputRing keeps what every
// DV receiver shares: a ring of whole compressed frames for the video
// capture driver and a queue of the frames' audio, as interleaved 16-bit
// stereo, for the audio capture driver; both drivers may read one receiver
// at once. Device1394Input fills it from the dv1394 kernel device's frame
// ring on a thread of its own.
#ifndef EDITOR_DEVICES_DEVICE1394INPUT_H
#define EDITOR_DEVICES_DEVICE1394INPUT_H

#include <stdint.h>

#include <atomic>

#include "base/thread.h"
#include "editor/devices/bus1394.h"
#include "movcore/dv.h"

class Condition;
class Device1394File;
class Mutex;
class VFrame;

// Audio sample frames the queue stops taking at, and its room per channel.
#define DV_INPUT_AUDIO_LIMIT 129024
#define DV_INPUT_AUDIO_ROOM 262144

class DVInputRing {
 public:
  DVInputRing(const char *class_name);
  virtual ~DVInputRing();
  DVInputRing(const DVInputRing &) = delete;
  DVInputRing &operator=(const DVInputRing &) = delete;

  // The next received frame as compressed data: 0, or 1 when half a second
  // passed without one.
  int read_video(VFrame *frame);
  // SAMPLES queued sample frames into BUFFER: 0, or 1 when they didn't come
  // in twice their playing time (at least half a second); the buffer is
  // then left alone.
  int read_audio(char *buffer, int samples);

  int increment_counter(int counter);
  int decrement_counter(int counter);
  // Samples of a 32 kHz frame spread to 48 kHz in place: N sample frames of
  // 4 bytes become N * 3 / 2; returns that count.
  static int stretch_32k(uint32_t *samples, int n);

  // Keeps the arguments and works out the frame size from the height.
  void set_format(int length, int channels, int samplerate, int bits, int w,
                  int h);
  // The ring slots, audio queue and decoder.
  void allocate();
  // One received frame, with buffer_lock held: its video into the next free
  // slot (a full ring drops it; a frame shorter than frame_size is followed
  // by zeros) and its audio onto the queue (a full queue drops it). 1 when
  // the video was kept.
  int store_frame(unsigned char *data, long length);

  unsigned char **buffer;
  int *buffer_valid;
  int frame_size;
  int total_buffers;
  int current_inbuffer;
  int current_outbuffer;
  dv_t *decoder;
  unsigned char *audio_buffer;
  long audio_room;
  int audio_samples;
  Mutex *buffer_lock;
  Condition *video_lock;
  Condition *audio_lock;
  int channels, samplerate, bits, w, h, length;
  int is_pal;

 private:
  char location[6][64];
  char titles[3][64];
};

class Device1394Input : public DVInputRing, public Thread {
 public:
  Device1394Input();
  ~Device1394Input() override;

  // Opens the device and starts reception. Returns 0 also when the device
  // can't be opened: reads then time out.
  int open(const char *path, int port, int channel, int length, int channels,
           int samplerate, int bits, int w, int h);
  void run() override;

  // Set by the destructor, read by the receive thread.
  std::atomic<int> done;
  Device1394File *file;
  int channel;
  unsigned char *input_buffer;
  DV1394Status status;
};

#endif
