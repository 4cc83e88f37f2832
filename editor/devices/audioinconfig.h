// The user's audio capture device: driver, per-driver parameters and the
// capture rate and channel count.
#ifndef EDITOR_DEVICES_AUDIOINCONFIG_H
#define EDITOR_DEVICES_AUDIOINCONFIG_H

#include "editor/devices/playbackconfig.h"

class AudioInConfig {
 public:
  AudioInConfig();

  AudioInConfig &operator=(AudioInConfig &that);
  int copy_from(AudioInConfig *src);
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);
  // True when capture and playback would open the same OSS device with the
  // same sample size.
  static int is_duplex(AudioInConfig *in, AudioOutConfig *out);

  int driver;
  int oss_enable[MAX_OSS_DEVICES];
  char oss_in_device[MAX_OSS_DEVICES][DEVICE_TEXT_SIZE];
  int oss_in_bits;
  int afirewire_in_port;
  int afirewire_in_channel;
  char afirewire_in_path[DEVICE_TEXT_SIZE];
  char esound_in_server[DEVICE_TEXT_SIZE];
  int esound_in_port;
  char alsa_in_device[DEVICE_TEXT_SIZE];
  int alsa_in_bits;
  int in_samplerate;
  int in_channels;
};

#endif
