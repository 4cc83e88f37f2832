// The tuner service of a render-farm node: a command loop over protocol
// words on one connection, with DVBTune as its device side. Only peers on
// this machine or named in the allowed list are served.
#ifndef EDITOR_DEVICES_TUNERSERVER_H
#define EDITOR_DEVICES_TUNERSERVER_H

#include <sys/socket.h>

#include <string>
#include <vector>

class Mutex;

class TunerServer {
 public:
  TunerServer();
  virtual ~TunerServer();
  TunerServer(const TunerServer &) = delete;
  TunerServer &operator=(const TunerServer &) = delete;

  // 0 when the tuner opened.
  virtual int open_tuner();
  virtual int close_tuner();
  virtual int get_signal_strength(int *current_power, int *current_lock);
  // Up to SIZE stream bytes into DATA; the count given.
  virtual int read_data(unsigned char *data, int size);

  // Serves the client on FD until it ends the service or the connection
  // fails; returns close_tuner's result. A busy tuner or a peer that is not
  // allowed is answered 1 and left at once.
  int main_loop(int fd);
  // What a node does with a connection whose first word asks for the
  // tuner service: serves it with a fresh DVBTune. 1 when the first word
  // is another request (left unread past that word) or did not arrive.
  static int serve_request(int fd, const std::vector<std::string> &allowed);
  // True for a local socket, a loopback address or an address in ALLOWED.
  static bool peer_allowed(int fd, const std::vector<std::string> &allowed);
  // The same for a peer's address.
  static bool address_allowed(const struct sockaddr_storage &address,
                              const std::vector<std::string> &allowed);

  int get_channel() { return channel; }
  int get_table() { return table; }
  int get_audio_pid() { return audio_pid; }
  int get_video_pid() { return video_pid; }
  int get_device_number() { return device_number; }

  // Numeric addresses of remote peers that may use the tuner.
  std::vector<std::string> allowed_peers;
  // Clear when the caller has already checked the peer against its own
  // list.
  int check_peer;
  // Seconds a read on the connection may wait: a client silent for longer
  // loses the service.
  int read_timeout;
  int busy;
  int channel;
  int table;
  int audio_pid;
  int video_pid;
  int device_number;
  // The read command's reply as it goes out: the count word, then room
  // for data_buffer_size stream bytes.
  unsigned char *data_buffer;
  int data_buffer_size;
};

// The device side. Opening the tuner card is not supported here, so every
// open fails and no stream flows; the buffer that a stream reader would
// fill is kept for the read command.
class DVBTune : public TunerServer {
 public:
  DVBTune();
  ~DVBTune() override;

  int open_tuner() override;
  int close_tuner() override;
  int get_signal_strength(int *current_power, int *current_lock) override;
  int read_data(unsigned char *data, int size) override;
  // Appends stream bytes read from the card; dropped while more than
  // 256 MiB wait to be read.
  void append_stream(const unsigned char *data, int size);

  int frontend_fd, audio_fd, video_fd;
  int stream_fd;
  Mutex *buffer_lock;
  unsigned char *buffer;
  int buffer_len;
  int buffer_allocated;
  int tuned;
  // Milliseconds read_data waits when too little is held.
  int empty_wait_ms;
};

#endif
