// The render-farm wire format, shared by the master and the nodes: every
// integer big-endian, 8-byte command words, requests of a 1-byte code and a
// 4-byte payload length, strings of a 4-byte length that counts the text and
// its NUL. Lengths read from a peer are checked against the most each place
// can hold before they size anything; reads and writes finish or fail whole,
// and a read gives up after a deadline so a silent peer is noticed.
#ifndef EDITOR_RENDER_RENDERFARMWIRE_H
#define EDITOR_RENDER_RENDERFARMWIRE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>

#include <string>
#include <vector>

class RenderPackage;

#define FARM_COMMAND_TUNER 11
#define FARM_COMMAND_PACKAGES 12

#define FARM_REQUEST_PREFERENCES 1
#define FARM_REQUEST_ASSET 2
#define FARM_REQUEST_EDL 3
#define FARM_REQUEST_PACKAGE 4
#define FARM_REQUEST_PROGRESS 5
#define FARM_REQUEST_SET_RESULT 6
#define FARM_REQUEST_GET_RESULT 7
#define FARM_REQUEST_DONE 8
#define FARM_REQUEST_VIDEO_MAP 9
#define FARM_REQUEST_KEEPALIVE 13

// A peer that says nothing for this long is gone.
#define FARM_TIMEOUT_MS 15000
// A node asks this often while it renders, so its master knows it lives.
#define FARM_KEEPALIVE_MS 5000
// The most a request's payload may be (the longest request has 8 bytes).
#define FARM_MAX_PAYLOAD 64
// The most a string from a master may be, its NUL included: a project's
// text, and the preferences' and the output's texts. Far beyond any real
// job, they bound what one connection can make its process hold.
#define FARM_MAX_STRING (64u << 20)
#define FARM_MAX_SETTINGS_STRING (4u << 20)
// The bytes of a package reply after its length word, path excluded.
#define FARM_PACKAGE_FIXED 29

class FarmWire {
 public:
  // Reads SIZE bytes unless the peer closes, fails or says nothing for
  // TIMEOUT_MS (negative: no deadline); the bytes read. EINTR is retried.
  static size_t read_full(int fd, void *buffer, size_t size, int timeout_ms);
  // Writes all SIZE bytes, over partial writes and EINTR, without SIGPIPE
  // on a closed peer; 0 on success, 1 when the peer is gone.
  static int write_full(int fd, const void *buffer, size_t size);

  static void put32(uint8_t *out, uint32_t value);
  static void put64(uint8_t *out, uint64_t value);
  static uint32_t get32(const uint8_t *in);
  static uint64_t get64(const uint8_t *in);

  // A string on the wire: null TEXT gives length 0.
  static void append_string(std::vector<uint8_t> &out, const char *text);
  static void append32(std::vector<uint8_t> &out, uint32_t value);
  static void append_header(std::vector<uint8_t> &out, int code,
                            uint32_t length);

  // The payload length each request must have; -1 for an unknown code.
  static int request_length(int code);
  // Reads one request: 0 and CODE, PAYLOAD on success; 1 at the end of the
  // stream or a short read; 2 for a length that does not fit its code
  // (ERROR says what was wrong). The payload is never larger than
  // FARM_MAX_PAYLOAD.
  static int read_request(int fd, int timeout_ms, int &code,
                          std::vector<uint8_t> &payload, std::string &error);
  // Reads one string of at most MAX_LENGTH bytes (its NUL included): 0 and
  // TEXT (PRESENT 0 for the empty string of length 0); 1 on a short read;
  // 2 for a length over MAX_LENGTH or a text whose last byte is not NUL or
  // that holds a NUL before it.
  static int read_string(int fd, int timeout_ms, uint32_t max_length,
                         std::string &text, int &present, std::string &error);

  // The reply to a package request: 0 and the bytes, or 1 when a position
  // does not fit the wire's unsigned 32 bits (ERROR says which).
  static int encode_package(const RenderPackage *package,
                            std::vector<uint8_t> &out, std::string &error);
  // A package reply's bytes after its length word: 0 and PACKAGE filled;
  // 1 when LENGTH does not match the layout or the path has no NUL at its
  // place.
  static int decode_package(const uint8_t *data, uint32_t length,
                            RenderPackage *package, std::string &error);
  // 1 when the other end of the local socket FD runs as this user
  // (SO_PEERCRED); 0 with ERROR naming the peer's user otherwise.
  static int peer_is_same_user(int fd, std::string &error);
  // 1 when the peer of the TCP connection FD is on no loopback address, or
  // its socket belongs to this user: the owner of the peer's end in the
  // kernel's table of TCP sockets (/proc/net/tcp, and tcp6 for a socket of
  // both families). 0 with ERROR when it is another user's or is not found.
  static int loopback_peer_is_same_user(int fd, std::string &error);
  // The owner of the socket whose own end is LOCAL and whose other end is
  // REMOTE (IPv4 or IPv6 addresses) in TABLE, the text of /proc/net/tcp
  // (V6 0) or /proc/net/tcp6 (V6 1); -1 when no line matches.
  static long tcp_socket_owner(const std::string &table, int v6,
                               const struct sockaddr_storage &local,
                               const struct sockaddr_storage &remote);
  // Sends each small request or reply at once on a TCP connection: without
  // it a request written right after one that gets no reply (a progress
  // report, a result, then the next package request) waits for the peer's
  // delayed acknowledgement, tens of milliseconds. Nothing for other sockets.
  static void send_at_once(int fd);

  // 16.16 fixed point frames per second, 0 for an unmeasured rate.
  static uint32_t encode_rate(double frames_per_second);
  static double decode_rate(uint32_t value);
};

#endif
