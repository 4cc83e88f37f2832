/*
 * Loops over send, write and read until the whole size has moved, trying send first so that
 * MSG_NOSIGNAL can suppress SIGPIPE on sockets.
 */
#include "base/fdio.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

int fd_write_all(int fd, const void *data, size_t size) {
  const char *in = (const char *)data;
  size_t done = 0;
  while (done < size) {
    ssize_t put = send(fd, in + done, size - done, MSG_NOSIGNAL);
    // Not a socket (a pipe or a file): a plain write.
    if (put < 0 && errno == ENOTSOCK) put = write(fd, in + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return 1;
    done += (size_t)put;
  }
  return 0;
}

int fd_read_all(int fd, void *data, size_t size) {
  char *out = (char *)data;
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, out + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the input ended early; bytes already read stay in DATA, but their count is not
    // reported.
    if (got <= 0) return 1;
    done += (size_t)got;
  }
  return 0;
}
