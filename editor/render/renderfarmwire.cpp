/*
 * Turns the farm's messages into bytes and back, moves them over sockets, and checks which user
 * owns the other end of a connection. The message readers rest on read_full, and a length word is
 * compared with its limit before a buffer is sized from it. The encoders build byte vectors that a
 * caller then sends. Nothing is kept between calls except the stream's own position, so after a
 * read that returns nonzero the stream may stand in the middle of a message and must not be read
 * further.
 */
#include "editor/render/renderfarmwire.h"

#include <errno.h>
#include <math.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

#include "base/fdio.h"
#include "editor/render/packagingengine.h"
#include "editor/render/render.h"

// The monotonic clock keeps deadlines right when the system's time of day is changed during a
// wait.
static int64_t now_ms() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// One deadline covers the whole read, not each piece: with 15000 ms and some bytes arriving after
// 14 s, the rest has 1 s left. A count below size means close, failure or timeout, and the bytes
// already read are gone from the stream.
size_t FarmWire::read_full(int fd, void *buffer, size_t size, int timeout_ms) {
  uint8_t *out = (uint8_t *)buffer;
  size_t done = 0;
  int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : 0;
  while (done < size) {
    if (timeout_ms >= 0) {
      // Worked out anew each round, so neither a signal nor a partial read starts the time over.
      int64_t left = deadline - now_ms();
      if (left <= 0) break;
      struct pollfd wait = {fd, POLLIN, 0};
      int ready = poll(&wait, 1, (int)left);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
    }
    // Without a deadline this call does the blocking; with one, poll has just reported data or a
    // hangup.
    ssize_t got = read(fd, out + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += (size_t)got;
  }
  return done;
}

int FarmWire::peer_is_same_user(int fd, std::string &error) {
  struct ucred peer = {};
  socklen_t length = sizeof(peer);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) ||
      length != sizeof(peer)) {
    error = std::string("no peer credentials: ") + strerror(errno);
    return 0;
  }
  // The effective user is compared, the one whose rights this process acts with.
  if (peer.uid != geteuid()) {
    error = "the peer runs as user " + std::to_string(peer.uid);
    return 0;
  }
  return 1;
}

// The words of ADDRESS as a line of the kernel's TCP table shows them: one
// (V6 0) or four (V6 1) 32-bit words in the order of the address's bytes,
// each printed as a number of this machine. An IPv4 address in the IPv6
// table is the mapped one; an IPv6 address fits the IPv4 table only mapped.
static bool table_words(const struct sockaddr_storage &address, int v6,
                        uint32_t words[4], unsigned &port) {
  uint8_t bytes[16] = {};
  if (address.ss_family == AF_INET) {
    const struct sockaddr_in &in = (const struct sockaddr_in &)address;
    bytes[10] = bytes[11] = 0xff;
    memcpy(bytes + 12, &in.sin_addr, 4);
    port = ntohs(in.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const struct sockaddr_in6 &in = (const struct sockaddr_in6 &)address;
    memcpy(bytes, &in.sin6_addr, 16);
    port = ntohs(in.sin6_port);
  } else {
    return false;
  }
  if (v6) {
    memcpy(words, bytes, 16);
    return true;
  }
  static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (memcmp(bytes, mapped, 12)) return false;
  memcpy(words, bytes + 12, 4);
  return true;
}

// One end of a table line, "WORDS:PORT" in hexadecimal.
static bool parse_end(const char *text, int v6, uint32_t words[4],
                      unsigned &port) {
  int count = v6 ? 4 : 1;
  for (int i = 0; i < count; i++) {
    char word[9];
    // At most 32 bytes are copied in all, within the caller's 64-byte buffers even when the text
    // is shorter; a short word then fails the end check below.
    memcpy(word, text + 8 * i, 8);
    word[8] = 0;
    char *end = nullptr;
    words[i] = (uint32_t)strtoul(word, &end, 16);
    if (!text[8 * i] || end != word + 8) return false;
  }
  const char *colon = text + 8 * count;
  if (*colon != ':') return false;
  char *end = nullptr;
  unsigned long value = strtoul(colon + 1, &end, 16);
  // Refuses an empty port, trailing characters and numbers above 16 bits. "0100007F:1F90" passes
  // and gives port 8080.
  if (end == colon + 1 || *end || value > 65535) return false;
  port = (unsigned)value;
  return true;
}

long FarmWire::tcp_socket_owner(const std::string &table, int v6,
                                const struct sockaddr_storage &local,
                                const struct sockaddr_storage &remote) {
  uint32_t want_local[4], want_remote[4];
  unsigned local_port, remote_port;
  if (!table_words(local, v6, want_local, local_port) ||
      !table_words(remote, v6, want_remote, remote_port))
    return -1;
  const size_t words = v6 ? 16 : 4;
  // Starting at the first newline skips the table's heading. From here on, at is the newline
  // before the line to be read next.
  size_t at = table.find('\n');
  while (at != std::string::npos && at < table.size()) {
    size_t end = table.find('\n', at + 1);
    std::string line = table.substr(
        at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    // Advanced before any continue below, or a skipped line would be read again forever.
    at = end;
    char local_text[64], remote_text[64], state[8];
    long uid = -1;
    // The fields are slot, own end, other end, state, queues, timer, retransmits and user; the
    // starred ones are skipped. A line with fewer fields, such as the empty one after the last
    // newline, does not give 4 and is passed over.
    if (sscanf(line.c_str(), "%*s %63s %63s %7s %*s %*s %*s %ld", local_text,
               remote_text, state, &uid) != 4)
      continue;
    uint32_t got_local[4], got_remote[4];
    unsigned got_local_port, got_remote_port;
    // A socket in TIME_WAIT has no owner any more.
    if (!strcmp(state, "06") ||
        !parse_end(local_text, v6, got_local, got_local_port) ||
        !parse_end(remote_text, v6, got_remote, got_remote_port))
      continue;
    if (got_local_port == local_port && got_remote_port == remote_port &&
        !memcmp(got_local, want_local, words) &&
        !memcmp(got_remote, want_remote, words))
      return uid;
  }
  return -1;
}

static bool is_loopback(const struct sockaddr_storage &address) {
  uint32_t word[4];
  unsigned port;
  // An IPv4 address, or an IPv6 one that maps one, in 127.0.0.0/8.
  if (table_words(address, 0, word, port)) {
    // The word holds the address in its own byte order, so its first byte in memory is the first
    // octet on any machine.
    uint8_t first;
    memcpy(&first, word, 1);
    return first == 127;
  }
  return address.ss_family == AF_INET6 &&
         IN6_IS_ADDR_LOOPBACK(
             &((const struct sockaddr_in6 &)address).sin6_addr);
}

// Read in pieces until the end, since files under /proc do not tell their size beforehand. A table
// that cannot be opened gives an empty text, in which no owner is found.
static std::string read_table(const char *path) {
  std::string text;
  FILE *in = fopen(path, "re");
  if (!in) return text;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), in)) > 0)
    text.append(buffer, got);
  fclose(in);
  return text;
}

int FarmWire::loopback_peer_is_same_user(int fd, std::string &error) {
  struct sockaddr_storage peer = {}, own = {};
  socklen_t peer_length = sizeof(peer), own_length = sizeof(own);
  if (getpeername(fd, (struct sockaddr *)&peer, &peer_length) ||
      getsockname(fd, (struct sockaddr *)&own, &own_length)) {
    error = std::string("no peer address: ") + strerror(errno);
    return 0;
  }
  // A peer on another machine has no line in this kernel's table, so the lookup is limited to
  // loopback addresses.
  if (!is_loopback(peer)) return 1;
  // The peer's socket is the one whose own end is the peer's address.
  long owner = tcp_socket_owner(read_table("/proc/net/tcp"), 0, peer, own);
  // An IPv4 peer may hold a socket of both families, which is listed in this table with a mapped
  // address. A peer on ::1 can be found here alone, as it has no IPv4 form.
  if (owner < 0)
    owner = tcp_socket_owner(read_table("/proc/net/tcp6"), 1, peer, own);
  if (owner < 0) {
    error = "its socket is not in the kernel's table";
    return 0;
  }
  if ((uid_t)owner != geteuid()) {
    error = "its socket belongs to user " + std::to_string(owner);
    return 0;
  }
  return 1;
}

void FarmWire::send_at_once(int fd) {
  struct sockaddr_storage address = {};
  socklen_t length = sizeof(address);
  if (getsockname(fd, (struct sockaddr *)&address, &length) ||
      (address.ss_family != AF_INET && address.ss_family != AF_INET6))
    return;
  // The result is not checked: without the option messages still arrive, just later.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

int FarmWire::write_full(int fd, const void *buffer, size_t size) {
  return fd_write_all(fd, buffer, size);
}

// Shifting the value instead of copying its memory gives the same bytes on any machine: 0x01020304
// goes out as 01 02 03 04.
void FarmWire::put32(uint8_t *out, uint32_t value) {
  for (int i = 0; i < 4; i++) out[i] = (uint8_t)(value >> (24 - 8 * i));
}

void FarmWire::put64(uint8_t *out, uint64_t value) {
  for (int i = 0; i < 8; i++) out[i] = (uint8_t)(value >> (56 - 8 * i));
}

// The casts come before the shifts because a byte of 0x80 or more, promoted to int, would not fit
// when shifted by 24.
uint32_t FarmWire::get32(const uint8_t *in) {
  return ((uint32_t)in[0] << 24) | ((uint32_t)in[1] << 16) |
         ((uint32_t)in[2] << 8) | in[3];
}

uint64_t FarmWire::get64(const uint8_t *in) {
  return ((uint64_t)get32(in) << 32) | get32(in + 4);
}

void FarmWire::append32(std::vector<uint8_t> &out, uint32_t value) {
  uint8_t word[4];
  put32(word, value);
  out.insert(out.end(), word, word + 4);
}

// Null and "" stay distinct on the wire: null is the length 0 alone, "" is length 1 and a NUL.
// "ab" goes out as 00 00 00 03 61 62 00.
void FarmWire::append_string(std::vector<uint8_t> &out, const char *text) {
  if (!text) {
    append32(out, 0);
    return;
  }
  size_t length = strlen(text) + 1;
  append32(out, (uint32_t)length);
  out.insert(out.end(), (const uint8_t *)text, (const uint8_t *)text + length);
}

void FarmWire::append_header(std::vector<uint8_t> &out, int code,
                             uint32_t length) {
  out.push_back((uint8_t)code);
  append32(out, length);
}

// read_request checks lengths against this table, so a new request code needs its entry here;
// without one, any length up to FARM_MAX_PAYLOAD is let through.
int FarmWire::request_length(int code) {
  switch (code) {
    case FARM_REQUEST_PREFERENCES:
    case FARM_REQUEST_ASSET:
    case FARM_REQUEST_EDL:
    case FARM_REQUEST_GET_RESULT:
    case FARM_REQUEST_DONE:
    case FARM_REQUEST_KEEPALIVE:
      return 0;
    case FARM_REQUEST_PACKAGE:
    case FARM_REQUEST_PROGRESS:
      return 4;
    case FARM_REQUEST_SET_RESULT:
      return 1;
    case FARM_REQUEST_VIDEO_MAP:
      return 8;
  }
  return -1;
}

int FarmWire::read_request(int fd, int timeout_ms, int &code,
                           std::vector<uint8_t> &payload, std::string &error) {
  uint8_t header[5];
  size_t got = read_full(fd, header, sizeof(header), timeout_ms);
  if (got != sizeof(header)) {
    error = got ? "short request header" : "connection closed";
    return 1;
  }
  code = header[0];
  uint32_t length = get32(header + 1);
  // An unknown code gives -1 and is still returned with 0 and its payload, which leaves the stream
  // at the next request and the decision to the caller.
  int wanted = request_length(code);
  // An unknown request is skipped, but only a payload that fits is read.
  if (length > FARM_MAX_PAYLOAD ||
      (wanted >= 0 && length != (uint32_t)wanted)) {
    char text[96];
    snprintf(text, sizeof(text), "request %02x with a payload of %u bytes",
             code, length);
    error = text;
    // The payload was not read, so the next request cannot be found in this stream.
    return 2;
  }
  payload.resize(length);
  if (length && read_full(fd, payload.data(), length, timeout_ms) != length) {
    error = "short request payload";
    return 1;
  }
  return 0;
}

int FarmWire::read_string(int fd, int timeout_ms, uint32_t max_length,
                          std::string &text, int &present, std::string &error) {
  text.clear();
  present = 0;
  uint8_t word[4];
  if (read_full(fd, word, 4, timeout_ms) != 4) {
    error = "short string length";
    return 1;
  }
  uint32_t length = get32(word);
  if (!length) return 0;
  if (length > max_length) {
    char message[96];
    snprintf(message, sizeof(message), "string of %u bytes, more than %u",
             length, max_length);
    error = message;
    return 2;
  }
  // The buffer grows with the bytes that arrive, so a peer that claims a
  // long string and sends a few bytes costs no more than it sent.
  static const uint32_t kChunk = 1 << 16;
  std::string bytes;
  while (bytes.size() < length) {
    size_t done = bytes.size();
    // A length of 150000 is read as 65536, 65536 and 18928 bytes. Each piece has its own timeout,
    // so a long text may take longer in total than timeout_ms.
    size_t want = std::min<size_t>(kChunk, length - done);
    bytes.resize(done + want);
    if (read_full(fd, &bytes[done], want, timeout_ms) != want) {
      error = "short string";
      return 1;
    }
  }
  // The length is at least 1 here, so length - 1 cannot wrap. A NUL further in would make the text
  // end early for code that takes it as a C string.
  if (bytes[length - 1] || memchr(bytes.data(), 0, length - 1)) {
    error = "string without its NUL at the stated length";
    return 2;
  }
  bytes.resize(length - 1);
  text.swap(bytes);
  present = 1;
  return 0;
}

int FarmWire::encode_package(const RenderPackage *package,
                             std::vector<uint8_t> &out, std::string &error) {
  const int64_t positions[] = {package->audio_start, package->audio_end,
                               package->video_start, package->video_end};
  // Checked before out is touched, so a refused package leaves the caller's bytes as they were.
  for (int64_t position : positions) {
    if (position < 0 || position > (int64_t)UINT32_MAX) {
      error = "position " + std::to_string(position) + " of package " +
              package->path + " cannot be sent to a node";
      return 1;
    }
  }
  size_t n = strnlen(package->path, RENDER_PATH_SIZE - 1);
  out.clear();
  // The fixed 29 bytes are the path's NUL and seven 4-byte words. A path of 10 characters gives a
  // length of 39, and 43 bytes with the length word itself.
  append32(out, (uint32_t)(n + FARM_PACKAGE_FIXED));
  out.insert(out.end(), (const uint8_t *)package->path,
             (const uint8_t *)package->path + n);
  out.push_back(0);
  for (int64_t position : positions) append32(out, (uint32_t)position);
  append32(out, (uint32_t)package->use_brender);
  append32(out, (uint32_t)package->audio_do);
  append32(out, (uint32_t)package->video_do);
  return 0;
}

int FarmWire::decode_package(const uint8_t *data, uint32_t length,
                             RenderPackage *package, std::string &error) {
  // The lower bound keeps the unsigned subtraction below from wrapping; the upper one makes the
  // path and its NUL fit the package's field.
  if (length < FARM_PACKAGE_FIXED ||
      length > FARM_PACKAGE_FIXED + RENDER_PATH_SIZE - 1) {
    error = "package reply of a wrong length";
    return 1;
  }
  uint32_t n = length - FARM_PACKAGE_FIXED;
  if (data[n] || memchr(data, 0, n)) {
    error = "package path without its NUL at the stated length";
    return 1;
  }
  memcpy(package->path, data, n + 1);
  // The words follow the order in which encode_package writes them; a change to one needs the same
  // change in the other.
  const uint8_t *numbers = data + n + 1;
  package->audio_start = get32(numbers);
  package->audio_end = get32(numbers + 4);
  package->video_start = get32(numbers + 8);
  package->video_end = get32(numbers + 12);
  package->use_brender = (int)get32(numbers + 16);
  package->audio_do = (int)get32(numbers + 20);
  package->video_do = (int)get32(numbers + 24);
  // An empty range, with start equal to end, is accepted. The package is already filled by now, so
  // its contents mean nothing after a return of 1.
  if (package->audio_end < package->audio_start ||
      package->video_end < package->video_start) {
    error = "package ends before it starts";
    return 1;
  }
  return 0;
}

uint32_t FarmWire::encode_rate(double frames_per_second) {
  if (!isfinite(frames_per_second) || fabs(frames_per_second) < 0.001) return 0;
  double fixed = frames_per_second * 65536;
  // A double outside the range of 32 bits has no defined conversion, so such rates are sent as 0.
  // 29.97 becomes 1964113, which decode_rate turns into about 29.96999.
  if (fixed <= 0 || fixed >= 4294967296.0) return 0;
  return (uint32_t)fixed;
}

double FarmWire::decode_rate(uint32_t value) { return value / 65536.0; }
