// DV playback to an IEEE 1394 deck or camera. DVOutputQueue keeps what
// every DV sender shares: a ring of compressed frames written by the video
// playback driver (pictures are encoded to DV on the way in), a queue of
// interleaved samples written by the audio playback driver, and the audio
// clock. The sender takes one frame at a time, encodes one frame's share of
// the queued audio into it and sends it; until video arrives it sends a
// blank frame of the output's system, and when the writer is late it sends
// the last frame again.
//
// Device1394Output sends through a kernel device: into the dv1394 frame
// ring, which packs frames itself, or as CIP packets it packs itself into
// video1394 transmit buffers.
#ifndef EDITOR_DEVICES_DEVICE1394OUTPUT_H
#define EDITOR_DEVICES_DEVICE1394OUTPUT_H

#include <stdint.h>

#include <atomic>

#include "base/thread.h"
#include "editor/devices/bus1394.h"
#include "movcore/dv.h"

class AudioDevice;
class Condition;
class Device1394File;
class Mutex;
class VFrame;
class VideoDevice;

// Most sample frames the audio queue holds.
#define OUTPUT_SAMPLES 262144

class DVOutputQueue {
 public:
  DVOutputQueue(const char *class_name, VideoDevice *video_device,
                AudioDevice *audio_device);
  virtual ~DVOutputQueue();
  DVOutputQueue(const DVOutputQueue &) = delete;
  DVOutputQueue &operator=(const DVOutputQueue &) = delete;

  // Queues one frame; waits up to half a second for a free slot, then
  // drops it. Nothing is queued before a successful open or after an
  // interrupt.
  void write_frame(VFrame *frame);
  void write_samples(char *data, int samples);
  virtual int get_audio_position() = 0;
  // Writers return at once from now on.
  void interrupt();
  void flush() {}

  int increment_counter(int counter);
  int decrement_counter(int counter);

  // The owner's picture height decides PAL; an audio owner sends NTSC.
  void set_format(int length, int channels, int bits, int samplerate, int syt);
  void allocate();
  // With buffer_lock held: the frame to send now (a slot or the blank) and
  // its size, 0 when there is none; when enough audio is queued, one
  // frame's share is encoded into it, taken off the queue and counted in
  // ENCODED.
  unsigned char *next_frame(int *size, int *encoded);
  // With buffer_lock held, after the current frame went out.
  void frame_sent();
  int is_open() { return open_ok; }

  unsigned char **buffer;
  int *buffer_size;
  int *buffer_valid;
  int total_buffers;
  int current_inbuffer;
  int current_outbuffer;
  unsigned char *audio_buffer;
  int audio_samples;
  dv_t *encoder;
  Mutex *buffer_lock;
  Mutex *position_lock;
  Condition *start_lock;
  Condition *video_lock;
  Condition *audio_lock;
  // Set from other threads than the ones that read them.
  std::atomic<int> done;
  std::atomic<int> interrupted;
  int have_video;
  int is_pal;
  int samples_written;
  VFrame *temp_frame;
  VFrame *convert_frame;
  // A still DV frame of the output's system, sent until video arrives.
  unsigned char *blank_frame;
  int blank_size;
  int channels, bits, samplerate, syt;
  VideoDevice *video_device;
  AudioDevice *audio_device;
  int open_ok;

 private:
  char class_name[32];
  char location[6][64];
  char titles[5][64];
};

class Device1394Output : public DVOutputQueue, public Thread {
 public:
  explicit Device1394Output(VideoDevice *device);
  explicit Device1394Output(AudioDevice *device);
  ~Device1394Output() override;

  // 0, or 1 when the device can't be opened. PORT is not used.
  int open(const char *path, int port, int channel, int length, int channels,
           int bits, int samplerate, int syt);
  void run() override;
  int get_audio_position() override;
  // Packs one DV frame into CIP packets of one video1394 buffer, writing
  // their sizes into packet_sizes, ended by 0.
  void encrypt(unsigned char *output, unsigned char *data, int data_size);
  // dv1394 for the DV 1394 audio and video drivers, video1394 otherwise.
  int get_dv1394();
  // Whether a kernel release text takes the current video1394 codes.
  static int uses_new_codes(const char *release);
  void set_ioctls();

  Device1394File *file;
  int channel;
  DV1394Status status;
  Video1394Talk talk;
  Video1394Queue queue;
  int packet_sizes[VIDEO1394_PACKETS + 1];
  unsigned char *output_buffer;
  int unqueued_buffers;
  int cip_n, cip_d, cip_counter;
  unsigned char f50_60;
  unsigned char continuity_counter;
  int *position_presented;
  unsigned long talk_channel_code, untalk_channel_code, queue_buffer_code,
      wait_buffer_code;
};

#endif
