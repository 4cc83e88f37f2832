// The client of a network tuner: one connection to a render-farm node that
// holds the tuner card, shared by the DVB capture drivers. It asks for the
// tuner service, sends the channel to tune and reads the transport stream
// in data replies. Every read on the connection gives up after a time-out,
// and a reply whose count does not fit the request ends the connection.
#ifndef EDITOR_DEVICES_DEVICEDVBINPUT_H
#define EDITOR_DEVICES_DEVICEDVBINPUT_H

#include <stdint.h>

class DeviceHost;
class VideoInConfig;

class DeviceDVBInput {
 public:
  // CONFIG gives the tuner's host (a "/" path for a local socket) and port.
  DeviceDVBInput(DeviceHost *mwindow, VideoInConfig *config);
  ~DeviceDVBInput();
  DeviceDVBInput(const DeviceDVBInput &) = delete;
  DeviceDVBInput &operator=(const DeviceDVBInput &) = delete;

  // The shared input of the process, made from CONFIG by its first user;
  // each get is paired with a put, and the last put deletes it.
  static DeviceDVBInput *get_input_thread(DeviceHost *mwindow,
                                          VideoInConfig *config);
  static void put_input_thread(DeviceHost *mwindow);

  // The value of the next word; 1 with *ERROR set when none arrived.
  int64_t read_int64(int *error);
  // 0 when the whole word was sent.
  int write_int64(int64_t value);
  // The same for COUNT words, sent together.
  int write_words(const int64_t *values, int count);
  // Reads until SIZE bytes arrived; a closed or silent connection is
  // closed. The bytes read.
  int read_tuner(unsigned char *data, int size);
  // Connects and asks for the tuner service; 0 when the tuner took us.
  int try_tuner();
  // Connects (three tries) and tunes the channel; 0 when the tuner opened.
  int reopen_tuner();
  // Sends the channel and the open command on the open connection and
  // reads the answer; 0 when the tuner opened.
  int tune();
  // Up to SIZE transport-stream bytes; 0 while none are ready or while
  // (re)connecting, -1 when the connection failed.
  int read_stream(unsigned char *data, int size);
  void close();

  // For tests and the fuzzer: an already connected socket to the service.
  void set_socket(int fd);

  // A copy of the capture settings the input was made with.
  VideoInConfig *config;
  int socket;
  int reopen;
  DeviceHost *mwindow;
  // The channel sent to the tuner.
  int entry, freqtable, audio_pid, video_pid;
  // Pause after a failed connection, in milliseconds.
  int retry_delay_ms;
  // Seconds a read may wait.
  int read_timeout;
  int users;
};

#endif
