/*
 * Plays and records 16-bit stereo through an ESound server. Opening a side first makes a control
 * connection and then a separate stream to the same server. The samples go over the stream's
 * descriptor with plain socket calls, while the output's control connection is used to ask for the
 * latency. A handle of 0 means closed.
 */
#include "editor/devices/audioesound.h"

#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/esoundclient.h"

#define ESOUND_CLIENT_NAME "Vizavuv"

AudioESound::AudioESound(AudioDevice *device) : AudioLowLevel(device) {
  control_in = control_out = 0;
  stream_in = stream_out = 0;
  server_text[0] = 0;
}

AudioESound::~AudioESound() { close_all(); }

// Writes into server_text, which the next call overwrites, and returns it: "studio" and 16001 give
// "studio:16001". Without a server name or a positive port the text is empty, which stands for the
// default server.
char *AudioESound::translate_device_string(const char *server, int port) {
  if (port > 0 && server && server[0]) {
    snprintf(server_text, sizeof(server_text), "%s:%d", server, port);
  } else {
    server_text[0] = 0;
  }
  return server_text;
}

// 24 bits share the 16-bit flag, and a size without a flag comes back unchanged. Both opens ask
// for 16.
int AudioESound::get_bit_flag(int bits) {
  switch (bits) {
    case 8:
      return ESOUND_BITS8;
    case 16:
    case 24:
      return ESOUND_BITS16;
  }
  return bits;
}

int AudioESound::get_channels_flag(int channels) {
  return channels == 1 ? ESOUND_MONO : ESOUND_STEREO;
}

int AudioESound::open_input() {
  // Replaces the channel count that AudioDevice::open_input stored, so that the device's fields
  // describe what the stream carries.
  device->ichannels = 2;
  device->ibits = 16;
  AudioInConfig *config = device->in_settings;
  translate_device_string(config->esound_in_server, config->esound_in_port);
  control_in = ESoundClient::open_sound(server_text);
  if (control_in <= 0) {
    fprintf(stderr, "AudioESound::open_input: open failed\n");
    control_in = 0;
    return 1;
  }
  int format =
      get_bit_flag(16) | get_channels_flag(2) | ESOUND_STREAM | ESOUND_RECORD;
  stream_in = ESoundClient::record_stream(format, device->irate, server_text,
                                          ESOUND_CLIENT_NAME);
  return 0;
}

int AudioESound::open_output() {
  device->ochannels = 2;
  device->obits = 16;
  AudioOutConfig *config = device->out_settings;
  translate_device_string(config->esound_out_server, config->esound_out_port);
  control_out = ESoundClient::open_sound(server_text);
  if (control_out <= 0) {
    fprintf(stderr, "AudioESound::open_output: open failed\n");
    control_out = 0;
    device->set_open_error(
        server_text[0] ? "The ESound server couldn't be reached."
                       : "The default ESound server couldn't be reached.");
    return 1;
  }
  int format =
      get_bit_flag(16) | get_channels_flag(2) | ESOUND_STREAM | ESOUND_PLAY;
  stream_out = ESoundClient::play_stream(format, device->orate, server_text,
                                         ESOUND_CLIENT_NAME);
  // The latency is taken as a frame count: 1000 frames of 2 channels and 2 bytes make 4000 bytes.
  device->device_buffer = ESoundClient::get_latency(control_out) *
                          device->ochannels * (device->obits / 8);
  return 0;
}

int AudioESound::open_duplex() { return 0; }

int AudioESound::close_all() {
  int result = 0;
  // The result is that of the last handle closed. Zeroing the handles afterwards lets the
  // destructor call this again without closing a descriptor twice.
  if (stream_in > 0) result = ESoundClient::close_sound(stream_in);
  if (control_in > 0) result = ESoundClient::close_sound(control_in);
  if (stream_out > 0) result = ESoundClient::close_sound(stream_out);
  if (control_out > 0) result = ESoundClient::close_sound(control_out);
  stream_in = stream_out = control_in = control_out = 0;
  return result;
}

// There is no position to give, as this driver keeps no count of what was played.
int64_t AudioESound::device_position() { return -1; }

int AudioESound::write_buffer(char *buffer, int size) {
  if (stream_out <= 0) return 0;
  // A server that went away gives an error, not the signal that ends the
  // program.
  return send(stream_out, buffer, size, MSG_NOSIGNAL);
}

int AudioESound::read_buffer(char *buffer, int size) {
  if (stream_in <= 0) return 1;
  return read(stream_in, buffer, size);
}

int AudioESound::flush_device() { return 0; }

int AudioESound::interrupt_playback() { return 0; }
