// The client side of the ESound server's socket protocol, as much of it as
// the ESound driver uses: the authenticated connection, the play and record
// streams and the latency query. Numbers cross the socket as 32-bit
// little-endian words; a server address is "host:port", "/path" for a local
// socket, or empty for the default server.
#ifndef EDITOR_DEVICES_ESOUNDCLIENT_H
#define EDITOR_DEVICES_ESOUNDCLIENT_H

#include <stdint.h>

// Stream format flags.
#define ESOUND_BITS8 0x0000
#define ESOUND_BITS16 0x0001
#define ESOUND_MONO 0x0010
#define ESOUND_STEREO 0x0020
#define ESOUND_STREAM 0x0000
#define ESOUND_PLAY 0x1000
#define ESOUND_RECORD 0x2000

// The server's request numbers.
#define ESOUND_PROTO_CONNECT 0
#define ESOUND_PROTO_STREAM_PLAY 3
#define ESOUND_PROTO_STREAM_REC 4
#define ESOUND_PROTO_LATENCY 23

#define ESOUND_KEY_LENGTH 16
#define ESOUND_NAME_LENGTH 128
#define ESOUND_DEFAULT_PORT 16001
#define ESOUND_DEFAULT_SOCKET "/tmp/.esd/socket"
// The word a client sends after its key so the server knows its byte order.
#define ESOUND_ENDIAN_KEY 0x454e444e

class ESoundClient {
 public:
  // A connection that the server accepted, or -1 (a message says why).
  static int open_sound(const char *server);
  // A connection carrying one stream of FORMAT at RATE, or -1.
  static int play_stream(int format, int rate, const char *server,
                         const char *name);
  static int record_stream(int format, int rate, const char *server,
                           const char *name);
  // The server's latency in samples; 0 when it did not answer.
  static int get_latency(int control);
  static int close_sound(int fd);

  static int write_word(int fd, int32_t value);
  // 0 when the whole word arrived.
  static int read_word(int fd, int32_t *value);

 private:
  // Connects to the server's socket; -1 on failure.
  static int connect_server(const char *server);
  static int stream(int request, int format, int rate, const char *server,
                    const char *name);
};

#endif
