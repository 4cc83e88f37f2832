// DV to and from an IEEE 1394 device through a user-space bus handle
// instead of the kernel's frame devices. The receiver and sender keep the
// rings, queues and clocks of the kernel transports; the handle calls back
// into them, on their own thread, for each whole frame received and each
// packet payload to send.
#ifndef EDITOR_DEVICES_IEC61883_H
#define EDITOR_DEVICES_IEC61883_H

#include <atomic>

#include "base/thread.h"
#include "editor/devices/device1394input.h"
#include "editor/devices/device1394output.h"

class Raw1394Handle;

class IEC61883Input : public DVInputRing, public Thread {
 public:
  IEC61883Input();
  ~IEC61883Input() override;

  // 1 when no handle, receiver or reception could be had, else 0.
  int open(int port, int channel, int length, int channels, int samplerate,
           int bits, int w, int h);
  void run() override;
  // The receive callback: one whole frame, COMPLETE 0 when parts of it were
  // lost (it is kept anyway). A frame larger than a slot is refused.
  int write_frame(unsigned char *data, int length, int complete);
  static int write_frame_wrap(unsigned char *data, int length, int complete,
                              void *input);

  Raw1394Handle *handle;
  int receiving;
  std::atomic<int> done;
  int port, channel;
};

class IEC61883Output : public DVOutputQueue, public Thread {
 public:
  explicit IEC61883Output(VideoDevice *device);
  explicit IEC61883Output(AudioDevice *device);
  ~IEC61883Output() override;

  // Returns 0 also when the bus could not be set up; writes are then
  // refused.
  int open(int port, int channel, int length, int channels, int bits,
           int samplerate, int syt);
  void run() override;
  int get_audio_position() override;
  // The transmit callback: the next 480 bytes of the frame being sent.
  int read_frame(unsigned char *data, int blocks, unsigned int dropped);
  static int read_frame_wrap(unsigned char *data, int blocks,
                             unsigned int dropped, void *output);

  Raw1394Handle *handle;
  int sending;
  unsigned char *current_frame;
  int frame_bytes;
  int frame_offset;
};

#endif
