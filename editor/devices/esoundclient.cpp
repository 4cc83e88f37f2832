/*
 * Opens sound server connections and hands them back as plain descriptors, keeping no state
 * between calls. play_stream and record_stream go through stream, which has open_sound connect and
 * authenticate before it sends the stream's header. The order of words is fixed by the protocol,
 * and a step that fails closes the socket and gives -1. A returned descriptor belongs to the
 * caller, who ends it with close_sound.
 */
#include "editor/devices/esoundclient.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "base/fdio.h"

namespace {

int write_all(int fd, const void *data, int size) {
  // A negative size is refused first, because the cast to size_t would turn it into a huge length.
  return size < 0 || fd_write_all(fd, data, (size_t)size);
}

int read_all(int fd, void *data, int size) {
  return size < 0 || fd_read_all(fd, data, (size_t)size);
}

int connect_local(const char *path) {
  sockaddr_un address;
  memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // Tested before the socket exists, so this return has nothing to close.
  if (strlen(path) >= sizeof(address.sun_path)) return -1;
  strcpy(address.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, (sockaddr *)&address, sizeof(address))) {
    close(fd);
    return -1;
  }
  return fd;
}

int connect_tcp(const std::string &host, const std::string &port) {
  addrinfo hints, *found = 0;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (error) {
    fprintf(stderr, "ESoundClient: %s: %s\n", host.c_str(),
            gai_strerror(error));
    return -1;
  }
  int fd = -1;
  for (addrinfo *a = found; a; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (!connect(fd, a->ai_addr, a->ai_addrlen)) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    // Sound goes out in small writes that must not wait for more.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  return fd;
}

}  // namespace

int ESoundClient::write_word(int fd, int32_t value) {
  // Shifting an unsigned copy gives the same bytes on any host: 0x454e444e goes out as 4e 44 4e
  // 45.
  uint32_t v = (uint32_t)value;
  unsigned char bytes[4] = {(unsigned char)v, (unsigned char)(v >> 8),
                            (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
  return write_all(fd, bytes, 4);
}

int ESoundClient::read_word(int fd, int32_t *value) {
  // On failure the caller's value is left untouched, which is why callers set it to 0 beforehand.
  unsigned char bytes[4];
  if (read_all(fd, bytes, 4)) return 1;
  *value = (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 |
                     (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24);
  return 0;
}

int ESoundClient::connect_server(const char *server) {
  std::string text = server ? server : "";
  if (text.empty()) {
    // The default server: its local socket, else the local TCP port.
    int fd = connect_local(ESOUND_DEFAULT_SOCKET);
    if (fd >= 0) return fd;
    return connect_tcp("localhost", std::to_string(ESOUND_DEFAULT_PORT));
  }
  // An explicit path has no TCP fallback, unlike the empty address above.
  if (text[0] == '/') return connect_local(text.c_str());
  std::string host = text, port = std::to_string(ESOUND_DEFAULT_PORT);
  // The last colon splits off the port, so "[::1]:16002" gives "[::1]" and "16002", and the
  // brackets are then removed for the resolver. Without a colon the default port stays, and
  // ":16002" leaves the host empty, which becomes localhost.
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "localhost";
  return connect_tcp(host, port);
}

int ESoundClient::open_sound(const char *server) {
  int fd = connect_server(server);
  if (fd < 0) return -1;
  // Authentication: the request, a key (this client has none to offer, so
  // zeros) and the byte-order word; the server answers 1 to accept.
  unsigned char key[ESOUND_KEY_LENGTH];
  memset(key, 0, sizeof(key));
  // Starts at 0 so that only a 1 read from the server counts as acceptance.
  int32_t accepted = 0;
  if (write_word(fd, ESOUND_PROTO_CONNECT) || write_all(fd, key, sizeof(key)) ||
      write_word(fd, ESOUND_ENDIAN_KEY) || read_word(fd, &accepted) ||
      accepted != 1) {
    close(fd);
    return -1;
  }
  return fd;
}

int ESoundClient::stream(int request, int format, int rate, const char *server,
                         const char *name) {
  int fd = open_sound(server);
  if (fd < 0) return -1;
  char text[ESOUND_NAME_LENGTH];
  // The whole 128-byte field is sent, so it is cleared first to keep leftover stack bytes off the
  // socket. snprintf cuts a longer name to 127 characters and a null name becomes empty.
  memset(text, 0, sizeof(text));
  snprintf(text, sizeof(text), "%s", name ? name : "");
  if (write_word(fd, request) || write_word(fd, format) ||
      write_word(fd, rate) || write_all(fd, text, sizeof(text))) {
    close(fd);
    return -1;
  }
  // No reply to the header is read here; the descriptor is returned as soon as the header has been
  // written.
  return fd;
}

// The format goes out unchanged: neither this nor record_stream adds flags to it, and the two
// differ only in the request number.
int ESoundClient::play_stream(int format, int rate, const char *server,
                              const char *name) {
  return stream(ESOUND_PROTO_STREAM_PLAY, format, rate, server, name);
}

int ESoundClient::record_stream(int format, int rate, const char *server,
                                const char *name) {
  return stream(ESOUND_PROTO_STREAM_REC, format, rate, server, name);
}

// A result of 0 can mean a failed query, a rejected answer or a true zero. The limit is 480000
// samples, so 480000 is returned as it is and 480001 gives 0. The connection stays open in each
// case.
int ESoundClient::get_latency(int control) {
  int32_t latency = 0;
  if (control < 0 || write_word(control, ESOUND_PROTO_LATENCY) ||
      read_word(control, &latency))
    return 0;
  // A hostile or broken answer must not size the device's buffer.
  if (latency < 0 || latency > 10 * 48000) return 0;
  return latency;
}

// Accepts the -1 of a failed open and returns 0 for it, so callers need no test of their own.
int ESoundClient::close_sound(int fd) { return fd >= 0 ? close(fd) : 0; }
