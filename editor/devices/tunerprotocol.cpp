/*
 * Moves protocol words over a descriptor by encoding them into byte buffers and handing these to
 * fd_write_all and fd_read_all, whose nonzero results come back to callers as 1.
 */
#include "editor/devices/tunerprotocol.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/fdio.h"

int tuner_write_all(int fd, const void *data, int size) {
  // A negative size is refused before the cast, which would otherwise turn it into a huge size_t.
  return size < 0 || fd_write_all(fd, data, (size_t)size);
}

int tuner_read_all(int fd, void *data, int size) {
  return size < 0 || fd_read_all(fd, data, (size_t)size);
}

int tuner_write_word(int fd, int64_t value) {
  return tuner_write_words(fd, &value, 1);
}

int tuner_write_words(int fd, const int64_t *values, int count) {
  unsigned char bytes[16 * 8];
  for (int done = 0; done < count;) {
    // At most 16 words fit in the buffer, so 20 words go out as writes of 128 and 32 bytes.
    int words = count - done < 16 ? count - done : 16;
    for (int i = 0; i < words; i++)
      tuner_encode(values[done + i], bytes + 8 * i);
    if (tuner_write_all(fd, bytes, 8 * words)) return 1;
    done += words;
  }
  return 0;
}

int tuner_read_word(int fd, int64_t *value) {
  unsigned char bytes[8];
  if (tuner_read_all(fd, bytes, 8)) return 1;
  *value = tuner_decode(bytes);
  return 0;
}

void tuner_set_timeout(int fd, int seconds) {
  timeval limit;
  limit.tv_sec = seconds;
  limit.tv_usec = 0;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}
