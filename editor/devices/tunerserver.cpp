/*
 * Answers a client's command words in a loop and feeds its read commands from a locked byte
 * buffer. serve_request consumes the opening word and runs main_loop on a fresh DVBTune; main_loop
 * checks the peer, then turns commands into virtual calls or stored settings until a transfer
 * fails or the client closes. append_stream adds bytes at the buffer's end and read_data takes
 * them from its front, both under buffer_lock. Every exit from the command loop passes through
 * close_tuner, which frees that buffer and resets the descriptors.
 */
#include "editor/devices/tunerserver.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "base/mutex.h"
#include "editor/devices/tunerprotocol.h"

namespace {

// Stream bytes held for the client past which the card's reads are
// dropped.
const int kMaxHeld = 268435456;

// The words a client sends on its connection, read as many at a time as
// have arrived rather than with a system call each. The service has the
// connection to itself until it ends, so the bytes read ahead are never
// another reader's.
class CommandReader {
 public:
  explicit CommandReader(int fd) : fd(fd) {}
  // 0 when a whole word arrived; a read gives up at the socket's
  // time-out, as a word read on its own does.
  int read_word(int64_t *value) {
    while (end - start < 8) {
      // Fewer than 8 bytes are left here, so moving them to the front leaves room for the rest of
      // the word. With 10 bytes read, the first call returns a word and the next moves 2 bytes
      // down before reading on.
      if (start) {
        memmove(bytes, bytes + start, end - start);
        end -= start;
        start = 0;
      }
      ssize_t got = read(fd, bytes + end, sizeof(bytes) - end);
      if (got < 0 && errno == EINTR) continue;
      // Zero means the peer closed the connection; a partly received word is then given up.
      if (got <= 0) return 1;
      end += (int)got;
    }
    *value = tuner_decode(bytes + start);
    start += 8;
    return 0;
  }

 private:
  int fd;
  unsigned char bytes[4096];
  int start = 0, end = 0;
};

}  // namespace

TunerServer::TunerServer() {
  busy = 0;
  channel = table = audio_pid = video_pid = device_number = 0;
  data_buffer = 0;
  data_buffer_size = 0;
  read_timeout = TUNER_READ_TIMEOUT;
  check_peer = 1;
}

TunerServer::~TunerServer() { delete[] data_buffer; }

int TunerServer::open_tuner() { return 1; }
int TunerServer::close_tuner() { return 1; }
int TunerServer::get_signal_strength(int *, int *) { return 1; }
int TunerServer::read_data(unsigned char *, int) { return 0; }

int TunerServer::serve_request(int fd,
                               const std::vector<std::string> &allowed) {
  int64_t request = 0;
  tuner_set_timeout(fd, TUNER_READ_TIMEOUT);
  // This takes exactly 8 bytes from the socket, so commands sent right behind the request are
  // still there for the reader that main_loop creates.
  if (tuner_read_word(fd, &request) || request != TUNER_SERVICE_REQUEST)
    return 1;
  DVBTune tuner;
  tuner.allowed_peers = allowed;
  tuner.main_loop(fd);
  return 0;
}

bool TunerServer::peer_allowed(int fd,
                               const std::vector<std::string> &allowed) {
  sockaddr_storage address;
  socklen_t length = sizeof(address);
  memset(&address, 0, sizeof(address));
  if (getpeername(fd, (sockaddr *)&address, &length)) {
    // A socket pair has no peer name and is this process's own.
    sockaddr_storage self;
    socklen_t self_length = sizeof(self);
    return !getsockname(fd, (sockaddr *)&self, &self_length) &&
           self.ss_family == AF_UNIX;
  }
  return address_allowed(address, allowed);
}

bool TunerServer::address_allowed(const sockaddr_storage &address,
                                  const std::vector<std::string> &allowed) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_UNIX) return true;
  // The IPv4 loopback test covers the whole block whose first octet is 127, not just one address.
  if (address.ss_family == AF_INET) {
    in_addr a = ((const sockaddr_in *)&address)->sin_addr;
    if ((ntohl(a.s_addr) >> 24) == 127) return true;
    inet_ntop(AF_INET, &a, text, sizeof(text));
  } else if (address.ss_family == AF_INET6) {
    in6_addr a = ((const sockaddr_in6 *)&address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    // An IPv4 peer on an IPv6 socket carries its address in the last four bytes. Writing those in
    // dotted form lets one list entry match the peer over either family.
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      if (a.s6_addr[12] == 127) return true;
      in_addr v4;
      memcpy(&v4, &a.s6_addr[12], 4);
      inet_ntop(AF_INET, &v4, text, sizeof(text));
    } else {
      inet_ntop(AF_INET6, &a, text, sizeof(text));
    }
  } else {
    return false;
  }
  // The match is on text, so an entry has to be spelled as inet_ntop writes it; a host name or a
  // longer spelling of an IPv6 address does not match.
  return std::find(allowed.begin(), allowed.end(), std::string(text)) !=
         allowed.end();
}

int TunerServer::main_loop(int fd) {
  // A refused connection leaves before busy is set and without close_tuner, so a session already
  // running keeps its state.
  if (busy || (check_peer && !peer_allowed(fd, allowed_peers))) {
    tuner_write_word(fd, 1);
    return 1;
  }
  // Nothing but replies goes out on this connection, and a client that
  // stays silent does not hold the tuner.
  tuner_set_timeout(fd, read_timeout);
  // The 0 tells the client it was accepted. If it can't be sent, the loop is skipped but the tuner
  // is still closed below.
  int done = tuner_write_word(fd, 0);
  busy = 1;
  CommandReader commands(fd);
  while (!done) {
    int64_t word = 0;
    if (commands.read_word(&word)) break;
    // A word with any upper bit set, which includes every negative one, is no command and is
    // skipped without a reply.
    if (word >> 32) continue;
    int64_t value = 0;
    switch ((int)word) {
      case TUNER_SIGNAL: {
        int power = 0, lock = 0;
        int result = get_signal_strength(&power, &lock);
        const int64_t reply[] = {result, power, lock};
        done = tuner_write_words(fd, reply, 3);
        break;
      }
      case TUNER_READ: {
        if (commands.read_word(&value)) {
          done = 1;
          break;
        }
        // The count is the peer's: it never sizes more than one read's
        // worth of memory.
        int size = (int)(int32_t)value;
        if (size < 0) size = 0;
        if (size > TUNER_MAX_READ) size = TUNER_MAX_READ;
        // The buffer grows but doesn't shrink during the session. data_buffer_size leaves out the
        // 8 bytes in front that hold the count word.
        if (!data_buffer || data_buffer_size < size) {
          delete[] data_buffer;
          data_buffer = new unsigned char[8 + size];
          data_buffer_size = size;
        }
        int got = size ? read_data(data_buffer + 8, size) : 0;
        // A count outside the request is sent as 0, which keeps the write below within the buffer.
        if (got < 0 || got > size) got = 0;
        // The count and its bytes go out in one write.
        tuner_encode(got, data_buffer);
        done = tuner_write_all(fd, data_buffer, 8 + got);
        break;
      }
      case TUNER_OPEN:
        printf(
            "TunerServerThread::run audio_pid=0x%x video_pid=0x%x table=%d "
            "channel=%d\n",
            audio_pid, video_pid, table, channel);
        done = tuner_write_word(fd, open_tuner());
        break;
      case TUNER_CLOSE:
        done = 1;
        break;
      case TUNER_CHANNEL:
      case TUNER_AUDIO_PID:
      case TUNER_VIDEO_PID:
      case TUNER_TABLE: {
        if (commands.read_word(&value)) {
          done = 1;
          break;
        }
        // These settings are stored without a reply, unlike the signal, read and open commands.
        int v = (int)(int32_t)value;
        if (word == TUNER_CHANNEL) channel = v;
        if (word == TUNER_AUDIO_PID) audio_pid = v;
        if (word == TUNER_VIDEO_PID) video_pid = v;
        if (word == TUNER_TABLE) table = v;
        break;
      }
    }
  }
  printf("TunerServerThread::run: connection closed\n");
  int result = close_tuner();
  busy = 0;
  return result;
}

DVBTune::DVBTune() {
  frontend_fd = audio_fd = video_fd = stream_fd = -1;
  buffer_lock = new Mutex("DVBTune::buffer_lock");
  buffer = 0;
  buffer_len = buffer_allocated = 0;
  tuned = 0;
  empty_wait_ms = 100;
}

DVBTune::~DVBTune() {
  // The stream buffer comes from malloc in append_stream, hence free here, while the base class
  // releases its reply buffer with delete[].
  free(buffer);
  delete buffer_lock;
}

int DVBTune::open_tuner() { return 1; }

int DVBTune::close_tuner() {
  buffer_lock->lock("DVBTune::close_tuner");
  free(buffer);
  buffer = 0;
  buffer_len = buffer_allocated = 0;
  buffer_lock->unlock();
  for (int *fd : {&frontend_fd, &audio_fd, &video_fd, &stream_fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  tuned = 0;
  return 0;
}

int DVBTune::get_signal_strength(int *current_power, int *current_lock) {
  *current_power = tuned ? 10 : 0;
  *current_lock = tuned ? 1 : 0;
  return 0;
}

int DVBTune::read_data(unsigned char *data, int size) {
  buffer_lock->lock("DVBTune::read_data");
  // A request is met in full or not at all: with 1000 bytes held, asking for 1316 returns 0 and
  // leaves the 1000 in place.
  if (size <= 0 || buffer_len < size) {
    buffer_lock->unlock();
    // The lock is released before this pause so append_stream can add data meanwhile; the pause
    // slows a client that keeps asking.
    if (empty_wait_ms > 0) usleep(empty_wait_ms * 1000);
    return 0;
  }
  memcpy(data, buffer, size);
  memmove(buffer, buffer + size, buffer_len - size);
  buffer_len -= size;
  buffer_lock->unlock();
  return size;
}

void DVBTune::append_stream(const unsigned char *data, int size) {
  if (size <= 0) return;
  buffer_lock->lock("DVBTune::append_stream");
  // The limit is tested before the new bytes are added, so one append may carry the buffer past
  // it.
  if (buffer_len > kMaxHeld) {
    buffer_lock->unlock();
    return;
  }
  // Reading lowers buffer_len but not buffer_allocated, so space freed by reads is used again
  // before a larger block is needed.
  if (!buffer || buffer_allocated < buffer_len + size) {
    unsigned char *grown = (unsigned char *)malloc(buffer_len + size);
    if (buffer_len) memcpy(grown, buffer, buffer_len);
    free(buffer);
    buffer = grown;
    buffer_allocated = buffer_len + size;
  }
  memcpy(buffer + buffer_len, data, size);
  buffer_len += size;
  buffer_lock->unlock();
}
