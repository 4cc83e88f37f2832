/*
 * Fetches a transport stream from a tuner node over one socket. read_stream drives the exchange:
 * without a socket, or with reopen set, it connects and tunes through reopen_tuner, try_tuner and
 * tune; otherwise it sends a read command, takes a count word and then that many bytes. A failure
 * there closes the socket, which makes the next read_stream connect again. input_lock covers the
 * shared pointer and its user count, not the socket traffic.
 */
#include "editor/devices/devicedvbinput.h"

#include <netdb.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "base/mutex.h"
#include "editor/devices/tunerprotocol.h"
#include "editor/devices/videoinconfig.h"

namespace {

Mutex &input_lock() {
  static Mutex lock("MWindow::dvb_input_lock");
  return lock;
}
DeviceDVBInput *shared_input = 0;

// The connection to a node: a local socket path or a TCP host; -1 after a
// message when none could be made.
int connect_node(const char *host, int port) {
  if (host[0] == '/') {
    sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The >= leaves room for the ending zero: with Linux's 108-byte sun_path the longest path
    // taken has 107 characters.
    if (strlen(host) >= sizeof(address.sun_path)) {
      printf("DeviceDVBInput: socket path too long: %s\n", host);
      return -1;
    }
    strcpy(address.sun_path, host);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, (sockaddr *)&address, sizeof(address))) {
      perror("DeviceDVBInput: connect");
      ::close(fd);
      return -1;
    }
    return fd;
  }
  addrinfo hints, *found = 0;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  std::string service = std::to_string(port);
  int error = getaddrinfo(host, service.c_str(), &hints, &found);
  if (error) {
    printf("DeviceDVBInput: %s: %s\n", host, gai_strerror(error));
    return -1;
  }
  int fd = -1;
  for (addrinfo *a = found; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (!connect(fd, a->ai_addr, a->ai_addrlen)) break;
    ::close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) printf("DeviceDVBInput: %s:%d: connection refused\n", host, port);
  return fd;
}

}  // namespace

DeviceDVBInput::DeviceDVBInput(DeviceHost *mwindow, VideoInConfig *config) {
  this->mwindow = mwindow;
  // The settings are kept: the device that made the shared input may go
  // before its other users.
  this->config = new VideoInConfig;
  if (config) this->config->copy_from(config);
  socket = -1;
  reopen = 0;
  entry = freqtable = audio_pid = video_pid = 0;
  retry_delay_ms = 1000;
  read_timeout = TUNER_READ_TIMEOUT;
  users = 0;
}

DeviceDVBInput::~DeviceDVBInput() {
  close();
  delete config;
}

DeviceDVBInput *DeviceDVBInput::get_input_thread(DeviceHost *mwindow,
                                                 VideoInConfig *config) {
  input_lock().lock("DeviceDVBInput::get_input_thread");
  // A later caller's config is ignored while the shared input exists.
  if (!shared_input) shared_input = new DeviceDVBInput(mwindow, config);
  shared_input->users++;
  DeviceDVBInput *result = shared_input;
  input_lock().unlock();
  return result;
}

void DeviceDVBInput::put_input_thread(DeviceHost *) {
  input_lock().lock("DeviceDVBInput::put_input_thread");
  // After two gets, the first put leaves users at 1 and the second deletes. Deleting under the
  // lock keeps a concurrent get from picking up the dying object.
  if (shared_input && --shared_input->users <= 0) {
    delete shared_input;
    shared_input = 0;
  }
  input_lock().unlock();
}

void DeviceDVBInput::set_socket(int fd) {
  close();
  socket = fd;
  if (socket >= 0) tuner_set_timeout(socket, read_timeout);
}

int DeviceDVBInput::read_tuner(unsigned char *data, int size) {
  int done = 0;
  while (done < size && socket >= 0) {
    // An 8-byte word may arrive as 3 bytes and then 5, hence the loop. End of stream, error and
    // time-out all close the socket, so the tail of a half-read reply is not taken for the next
    // one.
    ssize_t result = ::read(socket, data + done, size - done);
    if (result <= 0) {
      printf("NetTune::read_tuner connection closed\n");
      close();
      break;
    }
    done += result;
  }
  return done;
}

int64_t DeviceDVBInput::read_int64(int *error) {
  unsigned char bytes[8];
  int failed = read_tuner(bytes, 8) != 8;
  if (error) *error = failed;
  // The 1 counts as a refusal where 0 means success, but read_stream could take it for a one-byte
  // count, so it has to test error.
  return failed ? 1 : tuner_decode(bytes);
}

int DeviceDVBInput::write_int64(int64_t value) {
  return write_words(&value, 1);
}

int DeviceDVBInput::write_words(const int64_t *values, int count) {
  if (socket < 0) return 1;
  return tuner_write_words(socket, values, count);
}

int DeviceDVBInput::try_tuner() {
  printf("DeviceDVBInput::try_tuner 1\n");
  int fd = connect_node(config->dvb_in_host, config->dvb_in_port);
  printf("DeviceDVBInput::try_tuner 10\n");
  if (fd < 0) return 1;
  set_socket(fd);
  if (write_int64(TUNER_SERVICE_REQUEST)) {
    close();
    return 1;
  }
  printf("DeviceDVBInput::try_tuner 20\n");
  int error = 0;
  int64_t available = read_int64(&error);
  if (!available && !error) return 0;
  printf("DeviceDVBInput::try_tuner available=%d error=%d\n", available == 0,
         error);
  close();
  return 1;
}

int DeviceDVBInput::tune() {
  const int64_t words[] = {TUNER_CHANNEL,   entry,           TUNER_TABLE,
                           freqtable,       TUNER_AUDIO_PID, audio_pid,
                           TUNER_VIDEO_PID, video_pid,       TUNER_OPEN};
  if (write_words(words, sizeof(words) / sizeof(words[0]))) return 1;
  int error = 0;
  int64_t result = read_int64(&error);
  if (result || error) {
    printf("DeviceDVBInput::reopen_tuner: open failed\n");
    return 1;
  }
  return 0;
}

// A refusal by tune is not retried here and leaves the socket open for read_stream to close. The
// pause follows each failed try, the third included, so the default 1000 ms adds three seconds
// before giving up.
int DeviceDVBInput::reopen_tuner() {
  close();
  int connected = 0;
  for (int attempt = 0; attempt < 3 && !connected; attempt++) {
    if (!try_tuner()) {
      connected = 1;
    } else if (retry_delay_ms > 0) {
      usleep(retry_delay_ms * 1000);
    }
  }
  if (!connected) {
    printf("DeviceDVBInput::reopen_tuner: tuner '%s' not available\n",
           config->dvb_in_host);
    return 1;
  }
  return tune();
}

int DeviceDVBInput::read_stream(unsigned char *data, int size) {
  // The call that reconnects returns 0 whether or not it worked; reopen is cleared only on
  // success, so a failed attempt is repeated by the next call.
  if (socket < 0 || reopen) {
    if (reopen_tuner()) {
      close();
    } else {
      reopen = 0;
    }
    return 0;
  }
  if (size <= 0) return 0;
  if (size > TUNER_MAX_READ) size = TUNER_MAX_READ;
  const int64_t command[] = {TUNER_READ, size};
  if (write_words(command, 2)) {
    close();
    return -1;
  }
  int error = 0;
  // The count is checked at 64 bits before it is narrowed to int: with size at 100, replies of 0
  // to 100 pass, while -1 and 101 end the connection.
  int64_t count = read_int64(&error);
  // The server answers at most what was asked for; anything else is not
  // this protocol and the connection is dropped.
  if (error || count < 0 || count > size) {
    if (!error)
      printf("DeviceDVBInput::read_stream: bad reply count %lld\n",
             (long long)count);
    close();
    return -1;
  }
  // On a shortfall read_tuner has already closed the socket; the bytes that did arrive are in data
  // but go unreported.
  if (read_tuner(data, (int)count) != count) return -1;
  return (int)count;
}

void DeviceDVBInput::close() {
  if (socket >= 0) ::close(socket);
  // The -1 makes a repeated close harmless, since the old number may by then belong to another
  // descriptor.
  socket = -1;
}
