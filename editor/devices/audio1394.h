// The audio driver for DV over IEEE 1394: it plays into and records from
// the DV transports, always as 16-bit stereo. Its transports may be
// borrowed by the video driver of a device linked to the same audio
// device, since one DV stream carries both picture and sound.
#ifndef EDITOR_DEVICES_AUDIO1394_H
#define EDITOR_DEVICES_AUDIO1394_H

#include "editor/devices/audiolowlevel.h"

class Device1394Input;
class Device1394Output;
class IEC61883Input;
class IEC61883Output;

class Audio1394 : public AudioLowLevel {
 public:
  explicit Audio1394(AudioDevice *device);
  ~Audio1394() override;

  int open_input() override;
  int open_output() override;
  int close_all() override;
  int64_t device_position() override;
  int write_buffer(char *data, int bytes) override;
  int read_buffer(char *data, int bytes) override;
  int flush_device() override;
  int interrupt_playback() override;

  Device1394Input *input_thread;
  Device1394Output *output_thread;
  IEC61883Input *input_iec;
  IEC61883Output *output_iec;
  int bytes_per_sample;
};

#endif
