// The ESound driver against a stand-in server on the loopback: what it
// sends to connect and to open its streams, the buffer it takes from the
// server's latency, and the sound it moves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/devices/audiodevice.h"
#include "editor/devices/audioesound.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/esoundclient.h"
#include "editor/devices/playbackconfig.h"

namespace {

int32_t read_le(int fd, bool *ok) {
  unsigned char b[4];
  size_t done = 0;
  while (done < 4) {
    ssize_t got = read(fd, b + done, 4 - done);
    if (got <= 0) {
      *ok = false;
      return 0;
    }
    done += got;
  }
  return (int32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24);
}

void write_le(int fd, int32_t v) {
  unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8),
                        (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
  EXPECT_EQ(write(fd, b, 4), 4);
}

// What the server saw on one connection.
struct Connection {
  int32_t connect_request = -1, endian = 0;
  std::string key;
  int32_t request = -1, format = 0, rate = 0;
  std::string name;
  std::string data;
};

// Serves a fixed number of connections the way an ESound server does:
// accepts every key, answers the latency query and takes or sends stream
// data until the client hangs up.
class StandInServer {
 public:
  StandInServer(int connections, int32_t latency, std::string record_data = "")
      : latency(latency), record_data(record_data) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, (sockaddr *)&address, sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(fd, (sockaddr *)&address, &length);
    port = ntohs(address.sin_port);
    listen(fd, 8);
    thread = std::thread([this, connections] {
      std::vector<std::thread> served;
      for (int i = 0; i < connections; i++) {
        int client = accept(fd, 0, 0);
        if (client < 0) break;
        served.emplace_back([this, client] { serve(client); });
      }
      for (std::thread &t : served) t.join();
    });
  }
  ~StandInServer() {
    if (thread.joinable()) thread.join();
    close(fd);
  }
  void serve(int client) {
    Connection c;
    bool ok = true;
    c.connect_request = read_le(client, &ok);
    char key[ESOUND_KEY_LENGTH];
    ok = ok && read(client, key, sizeof(key)) == (ssize_t)sizeof(key);
    c.key.assign(key, sizeof(key));
    c.endian = read_le(client, &ok);
    if (ok) write_le(client, 1);
    c.request = read_le(client, &ok);
    if (ok && c.request == ESOUND_PROTO_LATENCY) {
      write_le(client, latency);
    } else if (ok) {
      c.format = read_le(client, &ok);
      c.rate = read_le(client, &ok);
      char name[ESOUND_NAME_LENGTH];
      size_t done = 0;
      while (ok && done < sizeof(name)) {
        ssize_t got = read(client, name + done, sizeof(name) - done);
        if (got <= 0) ok = false;
        done += got > 0 ? got : 0;
      }
      c.name = std::string(name, strnlen(name, sizeof(name)));
      if (c.request == ESOUND_PROTO_STREAM_REC && ok)
        EXPECT_EQ(write(client, record_data.data(), record_data.size()),
                  (ssize_t)record_data.size());
    }
    char buffer[4096];
    ssize_t got;
    while ((got = read(client, buffer, sizeof(buffer))) > 0)
      c.data.append(buffer, got);
    close(client);
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(c);
  }
  // The connection that made REQUEST.
  Connection find(int32_t request) {
    std::lock_guard<std::mutex> hold(lock);
    for (const Connection &c : seen)
      if (c.request == request) return c;
    return Connection();
  }

  int fd, port;
  int32_t latency;
  std::string record_data;
  std::thread thread;
  std::mutex lock;
  std::vector<Connection> seen;
};

TEST(AudioESound, ServerText) {
  AudioDevice device;
  AudioESound esound(&device);
  struct {
    const char *server;
    int port;
    const char *text;
  } cases[] = {
      {"studio", 0, ""},
      {"studio", 16001, "studio:16001"},
      {"", 16001, ""},
      {"10.1.2.3", -5, ""},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(esound.translate_device_string(c.server, c.port), c.text)
        << c.server;
  EXPECT_EQ(AudioESound::get_bit_flag(8), ESOUND_BITS8);
  EXPECT_EQ(AudioESound::get_bit_flag(24), ESOUND_BITS16);
  EXPECT_EQ(AudioESound::get_bit_flag(12), 12);
  EXPECT_EQ(AudioESound::get_channels_flag(1), ESOUND_MONO);
  EXPECT_EQ(AudioESound::get_channels_flag(6), ESOUND_STEREO);
}

// Playback: the driver reaches the server named "host:port", asks for a
// 16-bit stereo play stream at the device's rate under the program's
// name, and the samples it writes arrive unchanged.
TEST(AudioESound, PlaysToTheNamedServer) {
  StandInServer server(2, 4096);
  AudioDevice device;
  AudioOutConfig *config = device.out_settings;
  snprintf(config->esound_out_server, DEVICE_TEXT_SIZE, "127.0.0.1");
  config->esound_out_port = server.port;
  device.output_open = 1;
  device.orate = 44100;
  device.ochannels = 6;
  device.obits = 24;
  AudioESound esound(&device);
  ASSERT_EQ(esound.open_output(), 0);
  EXPECT_EQ(std::string(esound.server_text),
            "127.0.0.1:" + std::to_string(server.port));
  EXPECT_EQ(device.ochannels, 2);
  EXPECT_EQ(device.obits, 16);
  EXPECT_EQ(device.device_buffer, 16384);
  EXPECT_EQ(esound.device_position(), -1);
  std::string samples;
  for (int i = 0; i < 10000; i++) samples.push_back((char)(i * 7));
  EXPECT_EQ(esound.write_buffer(&samples[0], (int)samples.size()),
            (int)samples.size());
  esound.close_all();
  server.thread.join();

  Connection stream = server.find(ESOUND_PROTO_STREAM_PLAY);
  EXPECT_EQ(stream.connect_request, ESOUND_PROTO_CONNECT);
  EXPECT_EQ(stream.endian, ESOUND_ENDIAN_KEY);
  EXPECT_EQ(stream.format, 0x1021);
  EXPECT_EQ(stream.rate, 44100);
  EXPECT_EQ(stream.name, "Vizavuv");
  EXPECT_EQ(stream.data, samples);
  EXPECT_EQ(server.find(ESOUND_PROTO_LATENCY).endian, ESOUND_ENDIAN_KEY);
}

// Capture uses the capture settings' server, which need not be the
// playback one, and hands over what the server sends.
TEST(AudioESound, RecordsFromTheCaptureServer) {
  std::string sound = "left right left right";
  StandInServer server(2, 0, sound);
  AudioDevice device;
  snprintf(device.out_settings->esound_out_server, DEVICE_TEXT_SIZE,
           "unused.invalid");
  device.out_settings->esound_out_port = 1;
  snprintf(device.in_settings->esound_in_server, DEVICE_TEXT_SIZE, "127.0.0.1");
  device.in_settings->esound_in_port = server.port;
  device.input_open = 1;
  device.irate = 22050;
  AudioESound esound(&device);
  ASSERT_EQ(esound.open_input(), 0);
  EXPECT_EQ(device.ichannels, 2);
  EXPECT_EQ(device.ibits, 16);
  std::string got(sound.size(), 0);
  size_t done = 0;
  while (done < got.size()) {
    int n = esound.read_buffer(&got[done], (int)(got.size() - done));
    ASSERT_GT(n, 0);
    done += n;
  }
  EXPECT_EQ(got, sound);
  esound.close_all();
  server.thread.join();
  Connection stream = server.find(ESOUND_PROTO_STREAM_REC);
  EXPECT_EQ(stream.format, 0x2021);
  EXPECT_EQ(stream.rate, 22050);
  EXPECT_EQ(stream.name, "Vizavuv");
}

// A server that is not there: the open says so and fails; the driver then
// writes nothing and reads report 1.
TEST(AudioESound, NoServer) {
  // A port that was just free.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, (sockaddr *)&address, sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(probe, (sockaddr *)&address, &length);
  close(probe);

  AudioDevice device;
  snprintf(device.out_settings->esound_out_server, DEVICE_TEXT_SIZE,
           "127.0.0.1");
  device.out_settings->esound_out_port = ntohs(address.sin_port);
  device.output_open = 1;
  AudioESound esound(&device);
  testing::internal::CaptureStderr();
  EXPECT_EQ(esound.open_output(), 1);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("AudioESound::open_output: open failed\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(std::string(device.get_open_error()), "");
  char buffer[16] = {};
  EXPECT_EQ(esound.write_buffer(buffer, 16), 0);
  EXPECT_EQ(esound.read_buffer(buffer, 16), 1);
}

}  // namespace
