// The audio side of DVB capture: attaches to the shared network tuner input
// while capture is open. The sound arrives inside the transport stream, so
// the driver itself reads no samples.
#ifndef EDITOR_DEVICES_AUDIODVB_H
#define EDITOR_DEVICES_AUDIODVB_H

#include "editor/devices/audiolowlevel.h"

class DeviceDVBInput;

class AudioDVB : public AudioLowLevel {
 public:
  AudioDVB(AudioDevice *device);
  ~AudioDVB() override;

  int open_input() override;
  int close_all() override;

  DeviceDVBInput *input_thread;
};

#endif
