// Plays and captures through an ESound server: a control connection plus
// one play or record stream per direction, always 16-bit stereo. The server
// has no position query, so the device front keeps its own clock.
#ifndef EDITOR_DEVICES_AUDIOESOUND_H
#define EDITOR_DEVICES_AUDIOESOUND_H

#include "editor/devices/audiolowlevel.h"
#include "editor/devices/playbackconfig.h"

class AudioESound : public AudioLowLevel {
 public:
  AudioESound(AudioDevice *device);
  ~AudioESound() override;

  int open_input() override;
  int open_output() override;
  int open_duplex() override;
  int close_all() override;
  int64_t device_position() override;
  int write_buffer(char *buffer, int size) override;
  int read_buffer(char *buffer, int size) override;
  int flush_device() override;
  int interrupt_playback() override;

  // "server:port" when both are given, else empty (the default server).
  char *translate_device_string(const char *server, int port);
  static int get_bit_flag(int bits);
  static int get_channels_flag(int channels);

  int control_in, control_out;
  int stream_in, stream_out;
  char server_text[DEVICE_TEXT_SIZE];
};

#endif
