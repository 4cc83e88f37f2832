// The OSS driver: the requests it makes of a device and the bytes it moves,
// on stand-in devices (pipes whose requests a test records), and through
// the OSS emulation of the ALSA library into the ALSA file device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/soundcard.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/audiooss.h"
#include "editor/devices/playbackconfig.h"
#include "tests/support/testsupport.h"

namespace {

struct Request {
  int fd;
  unsigned long request;
  int value;
};

// The driver on stand-in devices: the requests are recorded and answered
// as a card would, or fail where a test says so.
class StandInOSS : public AudioOSS {
 public:
  using AudioOSS::AudioOSS;
  std::vector<Request> requests;
  int accepted_rate = 0;
  int space = 8192;
  int played_bytes = 0;
  bool fail_getoptr = false;

 protected:
  int oss_ioctl(int fd, unsigned long request, void *arg) override {
    int value = 0;
    switch (request) {
      case SNDCTL_DSP_SETFRAGMENT:
      case SNDCTL_DSP_SETFMT:
      case SNDCTL_DSP_CHANNELS:
        value = *(int *)arg;
        break;
      case SNDCTL_DSP_SPEED:
        value = *(int *)arg;
        if (accepted_rate) *(int *)arg = accepted_rate;
        break;
      case SNDCTL_DSP_GETOSPACE:
      case SNDCTL_DSP_GETISPACE:
        ((audio_buf_info *)arg)->bytes = space;
        break;
      case SNDCTL_DSP_GETOPTR:
        if (fail_getoptr) return -1;
        ((count_info *)arg)->bytes = played_bytes;
        break;
    }
    requests.push_back({fd, request, value});
    return 0;
  }
};

// A named pipe per device slot with a thread on the other end that either
// collects what the driver writes or feeds what the driver reads.
class Pipes {
 public:
  explicit Pipes(int count) {
    for (int i = 0; i < count; i++) {
      paths.push_back(dir.file("dsp" + std::to_string(i)));
      EXPECT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
    }
    received.resize(count);
  }
  ~Pipes() {
    for (std::thread &t : threads) t.join();
  }
  // Collects everything written to slot I until the writer closes.
  void collect(int i) {
    threads.emplace_back([this, i] {
      int fd = open(paths[i].c_str(), O_RDONLY);
      char buffer[4096];
      ssize_t got;
      while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        received[i].append(buffer, got);
      close(fd);
    });
  }
  // Writes BYTES into slot I for the driver to read.
  void feed(int i, std::string bytes) {
    threads.emplace_back([this, i, bytes] {
      int fd = open(paths[i].c_str(), O_WRONLY);
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
      close(fd);
    });
  }
  vztest::TempDir dir;
  std::vector<std::string> paths;
  std::vector<std::string> received;
  std::vector<std::thread> threads;
};

// Interleaved 16-bit frames whose every sample tells its frame and channel.
std::string frames(int count, int channels) {
  std::string bytes;
  for (int f = 0; f < count; f++)
    for (int c = 0; c < channels; c++) {
      int16_t v = (int16_t)(f * 16 + c);
      bytes.append((const char *)&v, 2);
    }
  return bytes;
}

// Frames FIRST .. FIRST+COUNT-1 of every frame of BYTES.
std::string channels_of(const std::string &bytes, int channels, int first,
                        int count) {
  std::string out;
  for (size_t at = 0; at + channels * 2 <= bytes.size(); at += channels * 2)
    out.append(bytes, at + first * 2, count * 2);
  return out;
}

void set_output(AudioDevice &device, const std::vector<std::string> &paths,
                int bits, int channels, int fragment = 4096, int rate = 48000) {
  for (int i = 0; i < MAX_OSS_DEVICES; i++)
    device.out_settings->oss_enable[i] = 0;
  for (size_t i = 0; i < paths.size(); i++) {
    device.out_settings->oss_enable[i] = 1;
    snprintf(device.out_settings->oss_out_device[i], DEVICE_TEXT_SIZE, "%s",
             paths[i].c_str());
  }
  device.out_settings->oss_out_bits = bits;
  device.output_open = 1;
  device.ochannels = channels;
  device.ofragment = fragment;
  device.orate = rate;
}

// One device: the opening requests in their order with the values asked
// for, the rate the card took, the buffer it reported, the bytes played
// unchanged, and the position from the played byte count.
TEST(AudioOSS, OpensPlaysAndTellsThePosition) {
  Pipes pipes(1);
  pipes.collect(0);
  AudioDevice device;
  set_output(device, pipes.paths, 16, 2);
  StandInOSS oss(&device);
  oss.accepted_rate = 44100;
  oss.space = 12288;
  ASSERT_EQ(oss.open_output(), 0);
  EXPECT_EQ(device.obits, 16);
  EXPECT_EQ(device.orate, 44100);
  EXPECT_EQ(device.device_buffer, 12288);
  ASSERT_EQ(oss.requests.size(), 5u);
  const Request expected[] = {{0, SNDCTL_DSP_SETFRAGMENT, 0x4000e},
                              {0, SNDCTL_DSP_SETFMT, AFMT_S16_LE},
                              {0, SNDCTL_DSP_CHANNELS, 2},
                              {0, SNDCTL_DSP_SPEED, 48000},
                              {0, SNDCTL_DSP_GETOSPACE, 0}};
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(oss.requests[i].fd, oss.fd_out[0]);
    EXPECT_EQ(oss.requests[i].request, expected[i].request);
    EXPECT_EQ(oss.requests[i].value, expected[i].value);
  }

  std::string played = frames(1000, 2);
  oss.write_buffer(&played[0], (int)played.size());
  oss.write_buffer(&played[0], (int)played.size());

  oss.played_bytes = 4000;
  EXPECT_EQ(oss.device_position(), 1000);
  // The card's count past what it can hold is not believed.
  oss.played_bytes = 2100000001;
  EXPECT_EQ(oss.device_position(), 0);
  // A failed query says "no position", so the clock runs on its estimate.
  oss.fail_getoptr = true;
  EXPECT_EQ(oss.device_position(), -1);

  oss.requests.clear();
  oss.flush_device();
  oss.close_all();
  ASSERT_EQ(oss.requests.size(), 2u);
  EXPECT_EQ(oss.requests[0].request, SNDCTL_DSP_SYNC);
  EXPECT_EQ(oss.requests[1].request, SNDCTL_DSP_RESET);
  EXPECT_EQ(oss.fd_out[0], 0);
  pipes.threads.back().join();
  pipes.threads.pop_back();
  EXPECT_EQ(pipes.received[0], played + played);
}

// The fragment and format requests follow the sample size and the driver
// number; 24 bits run the devices at 32.
TEST(AudioOSS, FragmentAndFormatRequests) {
  EXPECT_EQ(AudioOSS::sizetofrag(4096, 2, 16), 0x4000e);
  EXPECT_EQ(AudioOSS::sizetofrag(1, 1, 8), 0x40001);
  EXPECT_EQ(AudioOSS::sizetofrag(4097, 2, 16), 0x4000f);
  struct {
    int driver, bits, channels, fragment;
    int fragment_request, format, device_bits;
  } cases[] = {
      {AUDIO_OSS, 16, 2, 4096, 0x4000e, AFMT_S16_LE, 16},
      {AUDIO_OSS, 8, 1, 1, 0x40001, AFMT_S8, 8},
      {AUDIO_OSS, 24, 2, 1024, 0x4000d, 0x00001000, 32},
      {AUDIO_OSS, 32, 2, 1024, 0x4000d, 0x00001000, 32},
      {AUDIO_OSS_ENVY24, 16, 2, 4096, 0x7fff000f, AFMT_S16_LE, 16},
      {AUDIO_OSS_ENVY24, 16, 8, 64, 0x7fff000f, AFMT_S16_LE, 16},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.driver) + " " + std::to_string(c.bits));
    Pipes pipes(1);
    pipes.collect(0);
    AudioDevice device;
    device.driver_number = c.driver;
    set_output(device, pipes.paths, c.bits, c.channels, c.fragment);
    StandInOSS oss(&device);
    ASSERT_EQ(oss.open_output(), 0);
    EXPECT_EQ(device.obits, c.device_bits);
    ASSERT_GE(oss.requests.size(), 3u);
    EXPECT_EQ(oss.requests[0].value, c.fragment_request);
    EXPECT_EQ(oss.requests[1].value, c.format);
    EXPECT_EQ(oss.requests[2].value, c.channels);
    oss.close_all();
  }
}

// Several devices share the device front's channels evenly, each copy
// inside the frame: playback splits every frame over them, capture joins
// them back in order.
TEST(AudioOSS, SeveralDevicesSplitTheChannels) {
  {
    Pipes pipes(2);
    pipes.collect(0);
    pipes.collect(1);
    AudioDevice device;
    set_output(device, pipes.paths, 16, 4);
    StandInOSS oss(&device);
    ASSERT_EQ(oss.open_output(), 0);
    EXPECT_EQ(oss.requests[2].value, 2);
    std::string played = frames(333, 4);
    oss.write_buffer(&played[0], (int)played.size());
    oss.close_all();
    for (std::thread &t : pipes.threads) t.join();
    pipes.threads.clear();
    EXPECT_EQ(pipes.received[0], channels_of(played, 4, 0, 2));
    EXPECT_EQ(pipes.received[1], channels_of(played, 4, 2, 2));
  }
  {
    // Three devices over four channels: one, one and the two left over.
    Pipes pipes(3);
    std::string captured = frames(100, 4);
    pipes.feed(0, channels_of(captured, 4, 0, 1));
    pipes.feed(1, channels_of(captured, 4, 1, 1));
    pipes.feed(2, channels_of(captured, 4, 2, 2));
    AudioDevice device;
    AudioInConfig *in = device.in_settings;
    for (int i = 0; i < MAX_OSS_DEVICES; i++) in->oss_enable[i] = i < 3;
    for (int i = 0; i < 3; i++)
      snprintf(in->oss_in_device[i], DEVICE_TEXT_SIZE, "%s",
               pipes.paths[i].c_str());
    in->oss_in_bits = 16;
    device.input_open = 1;
    device.ichannels = 4;
    device.ifragment = 100;
    device.irate = 48000;
    StandInOSS oss(&device);
    ASSERT_EQ(oss.open_input(), 0);
    std::string buffer(captured.size(), 0);
    oss.read_buffer(&buffer[0], (int)buffer.size());
    EXPECT_EQ(buffer, captured);
    oss.close_all();
  }
}

// Opens report whether anything opened: a path that cannot be opened is
// reported and skipped, and only when no device opened does the open fail.
TEST(AudioOSS, OpenFailsOnlyWhenNothingOpened) {
  Pipes pipes(1);
  pipes.collect(0);
  std::string missing = pipes.dir.file("no-such-dsp");
  struct {
    std::vector<std::string> paths;
    int result;
  } cases[] = {
      {{missing}, 1},
      {{missing, pipes.paths[0]}, 0},
      {{}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.paths.size());
    AudioDevice device;
    set_output(device, c.paths, 16, 2);
    StandInOSS oss(&device);
    testing::internal::CaptureStderr();
    EXPECT_EQ(oss.open_output(), c.result);
    std::string errors = testing::internal::GetCapturedStderr();
    if (!c.paths.empty() && c.paths[0] == missing) {
      EXPECT_NE(errors.find("AudioOSS::open_output"), std::string::npos)
          << errors;
    }
    if (c.result) {
      EXPECT_NE(std::string(device.get_open_error()), "");
    } else {
      EXPECT_EQ(oss.fd_out[0], -1);
      EXPECT_GT(oss.fd_out[1], 0);
    }
    oss.close_all();
  }
  AudioDevice device;
  set_output(device, {missing}, 16, 2);
  device.in_settings->oss_enable[0] = 1;
  snprintf(device.in_settings->oss_in_device[0], DEVICE_TEXT_SIZE, "%s",
           missing.c_str());
  device.ichannels = 2;
  StandInOSS oss(&device);
  testing::internal::CaptureStderr();
  EXPECT_EQ(oss.open_input(), 1);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("AudioOSS::open_input " + missing +
                        ": No such file or directory"),
            std::string::npos)
      << errors;
}

// The played samples: a stereo tone with a different pitch on each side.
std::string tone_bytes(int frames) {
  std::string bytes;
  for (int f = 0; f < frames; f++) {
    int16_t l = (int16_t)lrint(12000 * sin(2 * M_PI * 440 * f / 48000.0));
    int16_t r = (int16_t)lrint(-9000 * sin(2 * M_PI * 660 * f / 48000.0));
    bytes.append((const char *)&l, 2);
    bytes.append((const char *)&r, 2);
  }
  return bytes;
}

const int kToneFrames = 24000;

// Run by the next test in a process of its own, under the OSS emulation:
// plays the tone on "/dev/dsp" through the driver.
TEST(AudioOSSEmulated, Play) {
  if (!getenv("VZ_OSS_EMULATED"))
    GTEST_SKIP() << "runs inside AudioOSSEmulated.ReachesTheFile";
  AudioDevice device;
  set_output(device, {"/dev/dsp"}, 16, 2, 1024);
  AudioOSS oss(&device);
  ASSERT_EQ(oss.open_output(), 0);
  EXPECT_EQ(device.orate, 48000);
  std::string bytes = tone_bytes(kToneFrames);
  int fragment = 1024 * 4;
  for (size_t at = 0; at < bytes.size(); at += fragment)
    oss.write_buffer(&bytes[at],
                     (int)std::min((size_t)fragment, bytes.size() - at));
  oss.flush_device();
  EXPECT_GE(oss.device_position(), 0);
  oss.close_all();
}

// Playback through the driver on the OSS emulation of the ALSA library
// reaches the ALSA file device with the samples played.
TEST(AudioOSSEmulated, ReachesTheFile) {
  if (getenv("VZ_OSS_EMULATED")) GTEST_SKIP();
  VZ_REQUIRE_PROGRAM("aoss");
  VZ_REQUIRE_PROGRAM("sox");
  std::string library;
  ASSERT_EQ(
      vztest::run_command("dpkg -L alsa-oss | grep '/libaoss.so$'", &library),
      0);
  while (!library.empty() && library.back() == '\n') library.pop_back();
  vztest::TempDir dir;
  std::string played = dir.file("played.wav"), config = dir.file("asound.conf");
  vztest::write_file(config,
                     "</usr/share/alsa/alsa.conf>\n"
                     "pcm.dsp0 { type file slave.pcm \"null\" file \"" +
                         played + "\" format \"wav\" }\n");
  // The wrapper script preloads the emulation only where the kernel has
  // sound cards; without them the same preload is made here.
  std::string wrapper = access("/proc/asound", F_OK) == 0
                            ? "aoss"
                            : "env LD_PRELOAD=" + vztest::shell_quote(library);
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  std::string output;
  // The child's own path: the test program itself.
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  std::string command =
      "VZ_OSS_EMULATED=1 ALSA_CONFIG_PATH=" + vztest::shell_quote(config) +
      " ASAN_OPTIONS=" +
      vztest::shell_quote(asan + ":verify_asan_link_order=0:detect_leaks=0") +
      " " + wrapper + " " + vztest::shell_quote(self) +
      " --gtest_filter=AudioOSSEmulated.Play 2>&1";
  ASSERT_EQ(vztest::run_command(command, &output), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;

  std::string info;
  ASSERT_EQ(vztest::run_command("soxi " + vztest::shell_quote(played) + " 2>&1",
                                &info),
            0)
      << info;
  EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
  EXPECT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info;
  std::string raw = dir.file("played.raw");
  ASSERT_EQ(vztest::run_command("sox " + vztest::shell_quote(played) +
                                " -t raw -e signed -b 16 -L " +
                                vztest::shell_quote(raw)),
            0);
  std::string got, expected = tone_bytes(kToneFrames);
  ASSERT_TRUE(vztest::read_file(raw, got));
  ASSERT_EQ(got.size(), expected.size());
  int worst = 0;
  for (size_t i = 0; i + 1 < got.size(); i += 2) {
    int16_t a, b;
    memcpy(&a, &got[i], 2);
    memcpy(&b, &expected[i], 2);
    worst = std::max(worst, std::abs(a - b));
  }
  EXPECT_LE(worst, 1);
}

}  // namespace
