// A network tuner's replies come from another machine: whatever bytes a
// peer sends, the DVB input must stay in bounds, never deliver more than it
// asked for, and drop the connection on a reply it cannot take. The same
// bytes, read as a client's commands, must not make the tuner service
// size memory by a count the peer names.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "editor/devices/devicedvbinput.h"
#include "editor/devices/tunerprotocol.h"
#include "editor/devices/tunerserver.h"

// The peer's bytes: they fit in a socket pair's buffer for inputs this long.
static const size_t kMaxInput = 4096;
// Replies the peer takes before it stops reading. Each reply word is a
// message of its own, and a few hundred of them fill the socket's buffer:
// unread, the side under test would wait out its send timeout (a second)
// before it drops the connection. Past this many bytes the peer shuts its
// reading side, so a reply that cannot go out fails at once, as it does
// when a peer goes away.
static const size_t kMaxReplies = 1 << 16;

// Reads the replies arriving at FD, at most kMaxReplies bytes, until the
// other side closes or reading is shut down here.
static void take_replies(int fd) {
  char buffer[4096];
  size_t total = 0;
  ssize_t n;
  while (total < kMaxReplies && (n = read(fd, buffer, sizeof(buffer))) > 0) total += (size_t)n;
  shutdown(fd, SHUT_RD);
}

static int connected_pair(int pair[2], const uint8_t *data, size_t size) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair)) return 1;
  if (size && write(pair[1], data, size) != (ssize_t)size) {
    close(pair[0]);
    close(pair[1]);
    return 1;
  }
  shutdown(pair[1], SHUT_WR);
  return 0;
}

static void as_replies(const uint8_t *data, size_t size) {
  int pair[2];
  if (connected_pair(pair, data, size)) return;
  std::thread peer(take_replies, pair[1]);
  DeviceDVBInput input(nullptr, nullptr);
  input.read_timeout = 1;
  input.set_socket(pair[0]);
  int error = 0;
  // The availability word, the open's answer, then data replies.
  if (!input.read_int64(&error) && !error && !input.tune()) {
    unsigned char block[1000];
    const int sizes[] = {1, 188, 7, 1000, 64};
    for (int i = 0; i < 64 && input.socket >= 0; i++) {
      int size = sizes[i % 5];
      memset(block, 0xee, sizeof(block));
      int got = input.read_stream(block, size);
      if (got > size) abort();
      // Nothing past what was asked for is touched.
      for (int j = size; j < (int)sizeof(block); j++)
        if (block[j] != 0xee) abort();
    }
  }
  input.close();
  shutdown(pair[1], SHUT_RD);
  peer.join();
  close(pair[1]);
}

static void as_commands(const uint8_t *data, size_t size) {
  int pair[2];
  if (connected_pair(pair, data, size)) return;
  std::thread peer(take_replies, pair[1]);
  DVBTune tuner;
  tuner.empty_wait_ms = 0;
  tuner.read_timeout = 1;
  unsigned char held[300];
  memset(held, 0x47, sizeof(held));
  tuner.append_stream(held, sizeof(held));
  tuner.main_loop(pair[0]);
  if (tuner.data_buffer_size > TUNER_MAX_READ) abort();
  close(pair[0]);
  shutdown(pair[1], SHUT_RD);
  peer.join();
  close(pair[1]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxInput) size = kMaxInput;
  as_replies(data, size);
  as_commands(data, size);
  return 0;
}
