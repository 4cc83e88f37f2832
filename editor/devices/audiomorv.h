// The internal stub driver: opens, plays and captures nothing, and knows no
// position, so the device's software clock runs.
#ifndef EDITOR_DEVICES_AUDIOMORV_H
#define EDITOR_DEVICES_AUDIOMORV_H

#include "editor/devices/audiolowlevel.h"

class AudioMorv : public AudioLowLevel {
 public:
  AudioMorv(AudioDevice *device);

  int open_input() override;
  int open_output() override;
  int close_all() override;
  int64_t device_position() override;
  int write_buffer(char *buffer, int size) override;
  int read_buffer(char *buffer, int size) override;
  int flush_device() override;
  int interrupt_playback() override;
};

#endif
