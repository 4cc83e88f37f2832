// The words of the network tuner protocol: every number on the connection is
// a signed 64-bit big-endian word. A command is a word whose upper 32 bits
// are zero; parameters use their lower 32 bits. A data reply is a count word
// followed by that many raw bytes.
#ifndef EDITOR_DEVICES_TUNERPROTOCOL_H
#define EDITOR_DEVICES_TUNERPROTOCOL_H

#include <stdint.h>

// The request a client sends first to be handed to the tuner service.
#define TUNER_SERVICE_REQUEST 11

// Commands, client to server.
#define TUNER_SIGNAL 1
#define TUNER_READ 2
#define TUNER_OPEN 3
#define TUNER_CLOSE 4
#define TUNER_CHANNEL 5
#define TUNER_AUDIO_PID 6
#define TUNER_VIDEO_PID 7
#define TUNER_TABLE 8

// The most stream bytes one read command returns: a larger count is
// served as this many.
#define TUNER_MAX_READ 0x100000

// Seconds a read on a tuner connection may wait for its bytes.
#define TUNER_READ_TIMEOUT 15

inline void tuner_encode(int64_t value, unsigned char *bytes) {
  uint64_t v = (uint64_t)value;
  for (int i = 7; i >= 0; i--) {
    bytes[i] = (unsigned char)v;
    v >>= 8;
  }
}

inline int64_t tuner_decode(const unsigned char *bytes) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v = v << 8 | bytes[i];
  return (int64_t)v;
}

// Whole transfers on a socket; 0 when every byte moved. Reads stop at the
// socket's time-out.
int tuner_write_all(int fd, const void *data, int size);
int tuner_read_all(int fd, void *data, int size);
int tuner_write_word(int fd, int64_t value);
// COUNT words in as few writes as possible: a command with its parameters
// or a reply of several words goes out whole.
int tuner_write_words(int fd, const int64_t *values, int count);
// 0 when a whole word arrived.
int tuner_read_word(int fd, int64_t *value);
// Makes reads and writes on FD give up after SECONDS.
void tuner_set_timeout(int fd, int seconds);

#endif
