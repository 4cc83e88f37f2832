// A network tuner's replies come from another machine: whatever bytes a
// peer sends, the DVB input must stay in bounds, never deliver more than it
// asked for, and drop the connection on a reply it cannot take. The same
// bytes, read as a client's commands, must not make the tuner service
// size memory by a count the peer names.
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "editor/devices/devicedvbinput.h"
#include "editor/devices/tunerprotocol.h"
#include "editor/devices/tunerserver.h"

// The peer's bytes: they fit in a socket pair's buffer for inputs this long.
static const size_t kMaxInput = 4096;
// The peer never reads: what the side under test sends stays queued at
// the peer's end until the pair is closed. An input this long holds at
// most 512 commands and the service answers each with at most one write
// (a signal query's 24 bytes, or a data reply's count with some of the
// 300 bytes its tuner holds), so at most 513 messages, about 13 KB, are
// queued. A small queued message costs its sender about 768 bytes of send
// buffer: the buffer asked for holds them all even where the system
// allows only its default maximum (212,992 bytes, granted doubled). The
// DVB input sends at most 65 messages an input.
static const int kSendBuffer = 1 << 20;

// A socket pair whose peer end PAIR[1] has already sent DATA and shut its
// writing side; PAIR[0] is for the side under test. Its writes never
// block: should the buffer ever be full, a write fails at once, as it
// does when a peer goes away, rather than waiting out the send time-out.
static int connected_pair(int pair[2], const uint8_t *data, size_t size) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair)) return 1;
  int buffer = kSendBuffer;
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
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
  close(pair[1]);
}

static void as_commands(const uint8_t *data, size_t size) {
  int pair[2];
  if (connected_pair(pair, data, size)) return;
  DVBTune tuner;
  tuner.empty_wait_ms = 0;
  tuner.read_timeout = 1;
  unsigned char held[300];
  memset(held, 0x47, sizeof(held));
  tuner.append_stream(held, sizeof(held));
  tuner.main_loop(pair[0]);
  if (tuner.data_buffer_size > TUNER_MAX_READ) abort();
  close(pair[0]);
  close(pair[1]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxInput) size = kMaxInput;
  as_replies(data, size);
  as_commands(data, size);
  return 0;
}
