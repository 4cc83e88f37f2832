// The network tuner: the exchange between the DVB input and a tuner
// service on the loopback, byte for byte; the service's guards against
// peers it does not know and counts it was not built for; and the
// transport stream a stand-in tuner serves, read back by libpgst.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "editor/devices/devicedvbinput.h"
#include "editor/devices/tunerprotocol.h"
#include "editor/devices/tunerserver.h"
#include "editor/devices/videoinconfig.h"
#include "editor/render/renderfarmclient.h"
#include "base/gxhash.h"
#include "mpegstream/libpgst.h"
#include "tests/support/testsupport.h"

namespace {

// A loopback TCP listener that hands its first connection to SERVE.
class Listener {
 public:
  explicit Listener(std::function<void(int)> serve) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, (sockaddr *)&address, sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(fd, (sockaddr *)&address, &length);
    port = ntohs(address.sin_port);
    listen(fd, 4);
    thread = std::thread([this, serve] {
      int client = accept(fd, 0, 0);
      if (client < 0) return;
      serve(client);
      close(client);
    });
  }
  ~Listener() {
    shutdown(fd, SHUT_RDWR);
    if (thread.joinable()) thread.join();
    close(fd);
  }
  int fd, port;
  std::thread thread;
};

std::string hex(const std::string &bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    snprintf(two, sizeof(two), "%02x", c);
    out += two;
  }
  return out;
}

std::string unhex(const std::string &text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back((char)strtol(text.substr(i, 2).c_str(), 0, 16));
  return out;
}

std::string read_exactly(int fd, size_t size) {
  std::string out;
  char buffer[256];
  while (out.size() < size) {
    ssize_t got = read(fd, buffer, std::min(sizeof(buffer), size - out.size()));
    if (got <= 0) break;
    out.append(buffer, got);
  }
  return out;
}

// The client's side of the exchange, as it must cross the connection: the
// service request, the channel, table, audio and video words with their
// values, then the open command.
const char *kClientWords =
    "000000000000000b"
    "0000000000000005"
    "0000000000000000"
    "0000000000000008"
    "0000000000000000"
    "0000000000000006"
    "0000000000000000"
    "0000000000000007"
    "0000000000000000"
    "0000000000000003";

VideoInConfig tuner_at(int port, const char *host = "127.0.0.1") {
  VideoInConfig config;
  snprintf(config.dvb_in_host, DEVICE_TEXT_SIZE, "%s", host);
  config.dvb_in_port = port;
  return config;
}

// The client against a script that answers as the tuner service of this
// system does: taken (0), then the open fails (1).
TEST(DVBTuner, ExchangeEndsInOpenFailed) {
  std::string received;
  Listener script([&](int client) {
    received = read_exactly(client, 8);
    EXPECT_EQ(write(client, unhex("0000000000000000").data(), 8), 8);
    received += read_exactly(client, 72);
    EXPECT_EQ(write(client, unhex("0000000000000001").data(), 8), 8);
  });
  VideoInConfig config = tuner_at(script.port);
  DeviceDVBInput input(nullptr, &config);
  input.retry_delay_ms = 0;
  testing::internal::CaptureStdout();
  unsigned char data[188];
  EXPECT_EQ(input.read_stream(data, sizeof(data)), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(hex(received), kClientWords);
  EXPECT_EQ(printed,
            "DeviceDVBInput::try_tuner 1\n"
            "DeviceDVBInput::try_tuner 10\n"
            "DeviceDVBInput::try_tuner 20\n"
            "DeviceDVBInput::reopen_tuner: open failed\n");
  EXPECT_EQ(input.socket, -1);
}

// The same exchange with this system's own tuner service, whose tuner
// never opens.
TEST(DVBTuner, ServiceAnswersOpenFailed) {
  std::string server_output;
  Listener node([&](int client) {
    EXPECT_EQ(TunerServer::serve_request(client, {}), 0);
  });
  VideoInConfig config = tuner_at(node.port);
  DeviceDVBInput input(nullptr, &config);
  input.retry_delay_ms = 0;
  testing::internal::CaptureStdout();
  unsigned char data[188];
  EXPECT_EQ(input.read_stream(data, sizeof(data)), 0);
  node.thread.join();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("TunerServerThread::run audio_pid=0x0 video_pid=0x0 "
                         "table=0 channel=0\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("DeviceDVBInput::reopen_tuner: open failed\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("TunerServerThread::run: connection closed\n"),
            std::string::npos)
      << printed;
}

// What the service sends is its replies and nothing between them: taken,
// the open's failure, the signal query's three words, and an empty data
// reply, then the end of the connection.
TEST(DVBTuner, ServiceSendsOnlyReplies) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::string commands =
      unhex(std::string(kClientWords) + "0000000000000001" +
            "0000000000000002" + "0000000000000010" + "0000000000000004");
  ASSERT_EQ(write(pair[1], commands.data(), commands.size()),
            (ssize_t)commands.size());
  testing::internal::CaptureStdout();
  std::thread node([&] {
    EXPECT_EQ(TunerServer::serve_request(pair[0], {}), 0);
    close(pair[0]);
  });
  std::string replies;
  char buffer[256];
  ssize_t got;
  while ((got = read(pair[1], buffer, sizeof(buffer))) > 0)
    replies.append(buffer, got);
  node.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(hex(replies),
            "0000000000000000"
            "0000000000000001"
            "0000000000000000"
            "0000000000000000"
            "0000000000000000"
            "0000000000000000");
  close(pair[1]);
}

// A render-farm node hands a connection that asks for the tuner to the
// tuner service.
TEST(DVBTuner, RenderFarmNodeServesTheTuner) {
  GX_Hash defaults;
  RenderFarmClient node(0, nullptr, 0, "/nonexistent/rc");
  node.load_defaults(&defaults);
  node.max_connections = 1;
  testing::internal::CaptureStdout();
  std::thread loop([&] { node.main_loop(); });
  // The node publishes its port once it listens.
  for (int i = 0; i < 1000 && !node.bound_port; i++) usleep(10000);
  ASSERT_NE(node.bound_port, 0);
  VideoInConfig config = tuner_at(node.bound_port);
  DeviceDVBInput input(nullptr, &config);
  input.retry_delay_ms = 0;
  EXPECT_EQ(input.reopen_tuner(), 1);
  // The node's serving process is a fork of this one and holds a copy of
  // this end, so the service is ended by its command, not by a close.
  EXPECT_EQ(input.write_int64(TUNER_CLOSE), 0);
  loop.join();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("TunerServerThread::run audio_pid=0x0"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("DeviceDVBInput::reopen_tuner: open failed\n"),
            std::string::npos)
      << printed;
}

// A host with nothing listening: three tries, then the tuner is not
// available.
TEST(DVBTuner, NoTunerAfterThreeTries) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, (sockaddr *)&address, sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(probe, (sockaddr *)&address, &length);
  close(probe);
  VideoInConfig config = tuner_at(ntohs(address.sin_port));
  DeviceDVBInput input(nullptr, &config);
  input.retry_delay_ms = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(input.reopen_tuner(), 1);
  std::string printed = testing::internal::GetCapturedStdout();
  size_t tries = 0;
  for (size_t at = 0;
       (at = printed.find("try_tuner 10\n", at)) != std::string::npos; at++)
    tries++;
  EXPECT_EQ(tries, 3u) << printed;
  EXPECT_NE(
      printed.find(
          "DeviceDVBInput::reopen_tuner: tuner '127.0.0.1' not available\n"),
      std::string::npos)
      << printed;
}

// A tuner that answers nothing does not hang the client: its read gives
// up at the time-out and the connection is dropped.
TEST(DVBTuner, SilentTunerTimesOut) {
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  {
    Listener silent([&](int) {
      char c;
      EXPECT_EQ(read(release[0], &c, 1), 1);
    });
    VideoInConfig config = tuner_at(silent.port);
    DeviceDVBInput input(nullptr, &config);
    input.read_timeout = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(input.try_tuner(), 1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("available=0 error=1"), std::string::npos)
        << printed;
    EXPECT_EQ(write(release[1], "x", 1), 1);
  }
  // The pipe is closed once the listener's thread, which reads it, is joined.
  close(release[0]);
  close(release[1]);
}

sockaddr_storage address_of(const char *text) {
  sockaddr_storage storage;
  memset(&storage, 0, sizeof(storage));
  if (strchr(text, ':')) {
    sockaddr_in6 *a = (sockaddr_in6 *)&storage;
    a->sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &a->sin6_addr);
  } else {
    sockaddr_in *a = (sockaddr_in *)&storage;
    a->sin_family = AF_INET;
    inet_pton(AF_INET, text, &a->sin_addr);
  }
  return storage;
}

// Only peers on this machine or in the configured list may take the tuner.
TEST(DVBTuner, PeersThatMayUseTheTuner) {
  struct {
    const char *address;
    std::vector<std::string> allowed;
    bool result;
  } cases[] = {
      {"127.0.0.1", {}, true},
      {"127.3.4.5", {}, true},
      {"::1", {}, true},
      {"::ffff:127.0.0.1", {}, true},
      {"192.0.2.7", {}, false},
      {"192.0.2.7", {"192.0.2.8"}, false},
      {"192.0.2.7", {"192.0.2.8", "192.0.2.7"}, true},
      {"::ffff:192.0.2.7", {"192.0.2.7"}, true},
      {"2001:db8::1", {}, false},
      {"2001:db8::1", {"2001:db8::1"}, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TunerServer::address_allowed(address_of(c.address), c.allowed),
              c.result)
        << c.address;
  sockaddr_storage local;
  memset(&local, 0, sizeof(local));
  local.ss_family = AF_UNIX;
  EXPECT_TRUE(TunerServer::address_allowed(local, {}));

  // A peer that is not allowed is told the tuner is not available.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  DVBTune tuner;
  tuner.busy = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(tuner.main_loop(pair[0]), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(hex(read_exactly(pair[1], 8)), "0000000000000001");
  close(pair[0]);
  close(pair[1]);
}

// A tuner that opens and serves stream bytes held in its buffer.
class StandInTuner : public DVBTune {
 public:
  int open_tuner() override {
    tuned = 1;
    return 0;
  }
};

std::string word(int64_t value) {
  unsigned char bytes[8];
  tuner_encode(value, bytes);
  return std::string((const char *)bytes, 8);
}

// The read command's count is the peer's: the service never grows its
// buffer past one read's worth, and a negative count reads nothing. The
// signal query answers while tuned, and words with upper bits set are
// ignored.
TEST(DVBTuner, ReadCountsAreCapped) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  StandInTuner tuner;
  tuner.empty_wait_ms = 0;
  std::string held(2 * TUNER_MAX_READ, 'x');
  tuner.append_stream((const unsigned char *)held.data(), (int)held.size());
  std::thread server([&] { tuner.main_loop(pair[0]); });
  std::string commands = word(0x100000001LL) + word(TUNER_OPEN) +
                         word(TUNER_SIGNAL) + word(TUNER_READ) +
                         word(0x7fffffff) + word(TUNER_READ) + word(-5) +
                         word(TUNER_CLOSE);
  testing::internal::CaptureStdout();
  ASSERT_EQ(write(pair[1], commands.data(), commands.size()),
            (ssize_t)commands.size());
  EXPECT_EQ(hex(read_exactly(pair[1], 8)), "0000000000000000");  // taken
  EXPECT_EQ(hex(read_exactly(pair[1], 8)), "0000000000000000");  // opened
  EXPECT_EQ(hex(read_exactly(pair[1], 24)),
            "0000000000000000000000000000000a0000000000000001");  // signal
  EXPECT_EQ(hex(read_exactly(pair[1], 8)), "0000000000100000");  // capped count
  EXPECT_EQ(read_exactly(pair[1], TUNER_MAX_READ),
            std::string(TUNER_MAX_READ, 'x'));
  EXPECT_EQ(hex(read_exactly(pair[1], 8)), "0000000000000000");  // nothing
  server.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(tuner.data_buffer_size, TUNER_MAX_READ);
  EXPECT_EQ(tuner.busy, 0);
  close(pair[0]);
  close(pair[1]);
}

// Everything SERVE sends on its end of a fresh socket pair, read back one
// byte at a time, while PEER_SENDS arrives at that end one byte at a time,
// after which the peer shuts its writing side: a side that takes or gives
// the bytes in any pieces sees and sends the same stream.
std::string sent_byte_by_byte(const std::string &peer_sends,
                              std::function<void(int)> serve) {
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::thread feeder([&] {
    for (char c : peer_sends) {
      // The next byte goes once the side has taken every byte before it,
      // so that each of its reads gets a single byte.
      int queued = 1;
      for (int i = 0; i < 100000 && queued > 0; i++) {
        if (ioctl(pair[0], FIONREAD, &queued)) break;
        if (queued > 0) usleep(100);
      }
      EXPECT_EQ(write(pair[1], &c, 1), 1);
    }
    shutdown(pair[1], SHUT_WR);
  });
  std::thread side([&] {
    serve(pair[0]);
    close(pair[0]);
  });
  std::string out;
  char c;
  while (read(pair[1], &c, 1) == 1) out.push_back(c);
  side.join();
  feeder.join();
  close(pair[1]);
  return out;
}

// Replies of several words and data replies go out whole, and commands
// are read as many as have arrived; the bytes either way are those of the
// words one after another.
TEST(DVBTuner, RepliesAndCommandsInSingleBytes) {
  struct {
    const char *name;
    std::string commands;
    const char *replies;
  } cases[] = {
      {"open and signal",
       word(TUNER_OPEN) + word(TUNER_SIGNAL) + word(TUNER_CLOSE),
       "0000000000000000"
       "0000000000000000"
       "0000000000000000000000000000000a0000000000000001"},
      {"data replies",
       word(TUNER_READ) + word(3) + word(TUNER_READ) + word(0) +
           word(TUNER_READ) + word(2),
       "0000000000000000"
       "0000000000000003616263"
       "0000000000000000"
       "00000000000000026465"},
      {"more than is held",
       word(TUNER_READ) + word(6) + word(TUNER_READ) + word(5),
       "0000000000000000"
       "0000000000000000"
       "00000000000000056162636465"},
  };
  testing::internal::CaptureStdout();
  for (const auto &c : cases) {
    std::string replies = sent_byte_by_byte(c.commands, [](int fd) {
      StandInTuner tuner;
      tuner.empty_wait_ms = 0;
      tuner.append_stream((const unsigned char *)"abcde", 5);
      tuner.main_loop(fd);
    });
    EXPECT_EQ(hex(replies), c.replies) << c.name;
  }
  testing::internal::GetCapturedStdout();

  // The DVB input's channel and open command, then its read command.
  int tuned = -1, got = -1;
  unsigned char data[8] = {0};
  std::string commands =
      sent_byte_by_byte(word(0) + word(2) + "hi", [&](int fd) {
        DeviceDVBInput input(nullptr, nullptr);
        input.set_socket(dup(fd));
        tuned = input.tune();
        got = input.read_stream(data, 2);
      });
  EXPECT_EQ(tuned, 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::string((const char *)data), "hi");
  EXPECT_EQ(hex(commands), std::string(kClientWords).substr(16) +
                               "0000000000000002"
                               "0000000000000002");
}

// A peer that no longer reads ends the connection at the first write
// that fails: the service reads no further command, and the DVB input
// drops its socket.
TEST(DVBTuner, PeerThatStoppedReadingEndsTheConnection) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::string commands = word(TUNER_SIGNAL) + word(TUNER_SIGNAL);
  ASSERT_EQ(write(pair[1], commands.data(), commands.size()),
            (ssize_t)commands.size());
  shutdown(pair[1], SHUT_RD);
  DVBTune tuner;
  testing::internal::CaptureStdout();
  EXPECT_EQ(tuner.main_loop(pair[0]), 0);
  EXPECT_EQ(tuner.busy, 0);
  // Both commands are still waiting.
  EXPECT_EQ(read_exactly(pair[0], 16), commands);

  DeviceDVBInput input(nullptr, nullptr);
  input.set_socket(pair[0]);
  unsigned char data[188];
  EXPECT_EQ(input.read_stream(data, sizeof(data)), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(input.socket, -1);
  close(pair[1]);
}

// A reply that claims more bytes than were asked for ends the connection
// instead of overrunning the caller's buffer.
TEST(DVBTuner, OversizedReplyDropsTheConnection) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::string reply = word(189) + std::string(189, 'y');
  ASSERT_EQ(write(pair[1], reply.data(), reply.size()), (ssize_t)reply.size());
  DeviceDVBInput input(nullptr, nullptr);
  input.set_socket(pair[0]);
  unsigned char data[188];
  testing::internal::CaptureStdout();
  EXPECT_EQ(input.read_stream(data, sizeof(data)), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(input.socket, -1);
  EXPECT_EQ(hex(read_exactly(pair[1], 16)), "000000000000000200000000000000bc");
  close(pair[1]);
}

// The DVB input delivers the transport stream a stand-in tuner serves,
// and libpgst reads it as the movie it was made from.
TEST(DVBTuner, InputDeliversTheTransportStream) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string made = dir.file("made.ts"), got_path = dir.file("got.mpg");
  ASSERT_EQ(vztest::run_command(
                "ffmpeg -nostdin -y -v error -f lavfi -i "
                "testsrc=size=64x48:rate=25 -f lavfi -i sine=r=48000 -t 0.4 "
                "-c:v mpeg2video -c:a mp2 -f mpegts " +
                vztest::shell_quote(made)),
            0);
  std::string stream;
  ASSERT_TRUE(vztest::read_file(made, stream));
  ASSERT_EQ(stream.size() % 188, 0u);

  Listener node([&](int client) {
    int64_t request = 0;
    ASSERT_EQ(tuner_read_word(client, &request), 0);
    ASSERT_EQ(request, TUNER_SERVICE_REQUEST);
    StandInTuner tuner;
    tuner.empty_wait_ms = 1;
    tuner.append_stream((const unsigned char *)stream.data(),
                        (int)stream.size());
    tuner.main_loop(client);
  });
  VideoInConfig config = tuner_at(node.port);
  DeviceDVBInput input(nullptr, &config);
  input.retry_delay_ms = 0;
  testing::internal::CaptureStdout();
  std::string received;
  unsigned char packets[188 * 7];
  for (int calls = 0; received.size() < stream.size() && calls < 100000;
       calls++) {
    int size = (int)std::min(sizeof(packets), stream.size() - received.size());
    int got = input.read_stream(packets, size);
    ASSERT_GE(got, 0);
    received.append((const char *)packets, got);
  }
  input.write_int64(TUNER_CLOSE);
  node.thread.join();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(received.size(), stream.size());
  EXPECT_TRUE(received == stream);

  ASSERT_TRUE(vztest::write_file(got_path, received));
  EXPECT_EQ(pgst_check_sig(got_path.c_str()), 1);
  int error = 0;
  pgst_t *file = pgst_open(got_path.c_str(), &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(pgst_has_video(file), 1);
  EXPECT_EQ(pgst_video_width(file, 0), 64);
  EXPECT_EQ(pgst_video_height(file, 0), 48);
  EXPECT_EQ(pgst_has_audio(file), 1);
  EXPECT_EQ(pgst_sample_rate(file, 0), 48000);
  pgst_close(file);
}

}  // namespace
