// The ALSA driver on the library's own software PCMs: a test configuration
// defines a file PCM that writes what is played and reads a file for
// capture, selected by name in the settings as a user would.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/arraylist.h"
#include "base/timer.h"
#include "editor/devices/audioalsa.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"
#include "tests/support/testsupport.h"

namespace {

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

std::string le(std::initializer_list<int> values, int bytes) {
  std::string text;
  for (int v : values) {
    for (int b = 0; b < bytes; b++) text += (char)((uint32_t)v >> (8 * b));
  }
  return text;
}

// One folder and one configuration per test program: the library reads its
// configuration once per process.
class AlsaSetup {
 public:
  AlsaSetup() {
    played = dir.file("played.raw");
    captured = dir.file("captured.raw");
    std::string conf =
        "</usr/share/alsa/alsa.conf>\n"
        "pcm.vz_play { type file slave.pcm \"null\" file \"" +
        played +
        "\" format \"raw\" }\n"
        "pcm.vz_capture { type file slave.pcm \"null\" file \"/dev/null\" "
        "infile \"" +
        captured + "\" format \"raw\" }\n";
    std::string path = dir.file("asound.conf");
    vztest::write_file(path, conf);
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  }
  vztest::TempDir dir;
  std::string played;
  std::string captured;
};

AlsaSetup &alsa_setup() {
  static AlsaSetup setup;
  return setup;
}

class AlsaDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    setup = &alsa_setup();
    remove(setup->played.c_str());
    out.driver = AUDIO_ALSA;
    snprintf(out.alsa_out_device, DEVICE_TEXT_SIZE, "vz_play");
    in.driver = AUDIO_ALSA;
    snprintf(in.alsa_in_device, DEVICE_TEXT_SIZE, "vz_capture");
  }

  std::string played() {
    std::string data;
    vztest::read_file(setup->played, data);
    return data;
  }

  // Plays every fragment (one vector per channel) and waits for the end.
  void play(AudioDevice &device,
            const std::vector<std::vector<std::vector<double>>> &fragments) {
    for (const auto &fragment : fragments) {
      std::vector<double *> channels;
      for (const auto &channel : fragment) {
        channels.push_back((double *)channel.data());
      }
      ASSERT_EQ(device.write_buffer(channels.data(), (int)fragment[0].size()),
                0);
    }
    device.set_last_buffer();
    device.wait_for_completion();
  }

  AlsaSetup *setup;
  AudioOutConfig out{0};
  AudioInConfig in;
  VideoInConfig video;
};

struct PlayCase {
  int bits;
  std::vector<double> left, right;
  const char *bytes;
};

TEST_F(AlsaDevice, PlayedBytesFollowTheConversionAndClipping) {
  const double nan = 0.0 / 0.0;
  const PlayCase cases[] = {
      {16,
       {1.0, -1.0, 1.5},
       {-2.0, 0.5, 0.0},
       "ff 7f 01 80 01 80 ff 3f ff 7f 00 00"},
      {16, {-0.25, nan}, {1e-9, -1e-9}, "01 e0 00 00 00 00 00 00"},
      {8, {1.0, -1.0, 0.5}, {-3.0, 0.25, -0.5}, "7f 81 81 1f 3f c1"},
      {24, {-1.5, 0.5}, {1.0, -0.5}, "01 00 80 ff ff 7f ff ff 3f 01 00 c0"},
      {32,
       {2.0, -1.0},
       {0.5, 0.0},
       "ff ff ff 7f ff ff ff 3f 01 00 00 80 00 00 00 00"},
      // Sizes the library has no format for play as the next size it has.
      {12, {1.0}, {-0.5}, "ff 7f 01 c0"},
      {20, {1.0}, {-0.5}, "ff ff 7f 01 00 c0"},
  };
  for (const PlayCase &c : cases) {
    SCOPED_TRACE(c.bits);
    remove(setup->played.c_str());
    out.alsa_out_bits = c.bits;
    AudioDevice device;
    ASSERT_EQ(device.open_output(&out, 48000, (int)c.left.size(), 2, 0), 0);
    device.start_playback();
    play(device, {{c.left, c.right}});
    device.close_all();
    EXPECT_EQ(hex(played()), c.bytes);
  }
}

// Dither widens the sample by 8 bits, subtracts rand() % 255 and divides by
// 256; the random numbers come from the producer's thread in sample order.
TEST_F(AlsaDevice, DitherAt8And16Bits) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    remove(setup->played.c_str());
    out.alsa_out_bits = bits;
    int limit = bits == 8 ? 32767 : 8388607;
    std::vector<double> samples;
    for (int i = 0; i < 64; i++) {
      samples.push_back((i * 256 + 100) / (double)limit);
    }
    samples.push_back(1.0);
    samples.push_back(-1.0);
    samples.push_back(-4.0);

    srand(17);
    std::vector<int> expected;
    for (double sample : samples) {
      int wide = sample > 1.0    ? limit
                 : sample < -1.0 ? -limit
                                 : (int)(sample * limit);
      expected.push_back((wide - rand() % 255) / 256);
    }

    AudioDevice device;
    ASSERT_EQ(device.open_output(&out, 48000, (int)samples.size(), 1, 0), 0);
    device.set_play_dither(1);
    device.start_playback();
    srand(17);
    play(device, {{samples}});
    device.close_all();

    std::string data = played();
    ASSERT_EQ(data.size(), samples.size() * bits / 8);
    int changed = 0;
    for (size_t i = 0; i < samples.size(); i++) {
      int value =
          bits == 8
              ? (int8_t)data[i]
              : (int16_t)((uint8_t)data[2 * i] | (uint8_t)data[2 * i + 1] << 8);
      EXPECT_EQ(value, expected[i]) << "sample " << i;
      EXPECT_GE(value, bits == 8 ? -128 : -32768);
      EXPECT_LE(value, bits == 8 ? 127 : 32767);
      if (i < 64 && value != (int)i) changed++;
    }
    EXPECT_GT(changed, 10) << "dither moves some samples down";
    EXPECT_LT(changed, 54);
  }
}

// Fragments of different sizes reach the file in order; the clock is the
// driver's frame count plus the time since its last write.
TEST_F(AlsaDevice, ClockAdvancesWithPlayedSamples) {
  std::vector<std::vector<std::vector<double>>> fragments;
  std::string expected;
  for (int size : {4800, 2400, 4800}) {
    std::vector<double> channel(size);
    for (int i = 0; i < size; i++) {
      int value = (int)(fragments.size() * 1000 + i % 1000);
      channel[i] = value / 32767.0 + 1e-9;
      expected += (char)(value & 0xff);
      expected += (char)(value >> 8);
    }
    fragments.push_back({channel});
  }

  AudioDevice device;
  ASSERT_EQ(device.open_output(&out, 48000, 4800, 1, 0), 0);
  Timer elapsed;
  EXPECT_LT(device.current_position(), 48000 / 10) << "nothing played yet";
  device.start_playback();
  device.wait_for_startup();
  play(device, fragments);
  int64_t position = device.current_position();
  int64_t bound = elapsed.get_scaled_difference(48000);
  EXPECT_GE(position, 12000);
  EXPECT_LE(position, 12000 + bound);
  EXPECT_EQ(device.samples_sent, 12000);
  EXPECT_EQ(device.last_sent, 4800);

  // The software estimate leaves out the last buffer and the driver's
  // one-fragment buffer.
  device.set_software_positioning(1);
  position = device.current_position();
  bound = elapsed.get_scaled_difference(48000);
  EXPECT_GE(position, 12000 - 4800 - 4800);
  EXPECT_LE(position, 12000 - 4800 - 4800 + bound);
  device.close_all();
  EXPECT_EQ(played(), expected);
}

// Fails chosen write calls the way an underrun does.
class UnderrunALSA : public AudioALSA {
 public:
  UnderrunALSA(AudioDevice *device, std::vector<int> failing)
      : AudioALSA(device), failing(failing) {}
  snd_pcm_sframes_t pcm_write(const void *buffer,
                              snd_pcm_uframes_t frames) override {
    int call = calls++;
    for (int fail : failing) {
      if (fail == call) return -EPIPE;
    }
    return AudioALSA::pcm_write(buffer, frames);
  }
  std::vector<int> failing;
  int calls = 0;
};

struct UnderrunCase {
  std::vector<int> failing_calls;
  // Which of the five buffers the file holds: the file PCM starts its file
  // anew whenever the stream is opened again.
  std::vector<int> buffers_in_file;
  int messages;
};

TEST_F(AlsaDevice, UnderrunReopensTheStreamAndRetriesOnce) {
  const UnderrunCase cases[] = {
      {{}, {0, 1, 2, 3, 4}, 0},
      {{2}, {2, 3, 4}, 1},
      // Two failures in a row drop the buffer; the next goes to the
      // stream opened again.
      {{2, 3}, {3, 4}, 2},
      {{0, 1}, {1, 2, 3, 4}, 2},
  };
  for (const UnderrunCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.failing_calls));
    remove(setup->played.c_str());
    AudioDevice device;
    UnderrunALSA *driver = new UnderrunALSA(&device, c.failing_calls);
    device.lowlevel_out = driver;
    ASSERT_EQ(device.open_output(&out, 48000, 256, 1, 0), 0);
    device.start_playback();
    std::vector<std::vector<std::vector<double>>> fragments;
    std::string expected;
    for (int b = 0; b < 5; b++) {
      fragments.push_back(
          {std::vector<double>(256, (b + 1) * 1000 / 32767.0 + 1e-9)});
    }
    for (int b : c.buffers_in_file) {
      for (int i = 0; i < 256; i++) {
        expected += (char)(((b + 1) * 1000) & 0xff);
        expected += (char)(((b + 1) * 1000) >> 8);
      }
    }
    testing::internal::CaptureStdout();
    play(device, fragments);
    std::string messages = testing::internal::GetCapturedStdout();
    int count = 0;
    for (size_t at = 0;
         (at = messages.find("AudioALSA::write_buffer underrun at sample ",
                             at)) != std::string::npos;
         at++) {
      count++;
    }
    EXPECT_EQ(count, c.messages) << messages;
    EXPECT_TRUE(device.write_result == 0);
    device.close_all();
    EXPECT_EQ(played().size(), expected.size());
    EXPECT_TRUE(played() == expected);
  }
}

// Stopping drops what the stream holds, unless the settings say that
// locks the card up; either way no later write goes through.
TEST_F(AlsaDevice, InterruptDropsTheStreamUnlessWorkedAround) {
  for (int workaround : {0, 1}) {
    SCOPED_TRACE(workaround);
    out.alsa_interrupt_workaround = workaround;
    AudioDevice device;
    ASSERT_EQ(device.open_output(&out, 48000, 256, 1, 0), 0);
    AudioALSA *driver = (AudioALSA *)device.get_lowlevel_out();
    std::vector<char> silence(512);
    driver->write_buffer(silence.data(), 512);
    EXPECT_EQ(driver->frames_written, 256);
    EXPECT_EQ(snd_pcm_state(driver->pcm_out), SND_PCM_STATE_RUNNING);
    driver->interrupt_playback();
    EXPECT_EQ(snd_pcm_state(driver->pcm_out) == SND_PCM_STATE_SETUP,
              !workaround);
    driver->write_buffer(silence.data(), 512);
    EXPECT_EQ(driver->frames_written, 256);
    device.close_all();
  }
}

// Fails chosen read calls the way an overrun does.
class OverrunALSA : public AudioALSA {
 public:
  using AudioALSA::AudioALSA;
  snd_pcm_sframes_t pcm_read(void *buffer, snd_pcm_uframes_t frames) override {
    if (calls++ == 0) return -EPIPE;
    return AudioALSA::pcm_read(buffer, frames);
  }
  int calls = 0;
};

// The failed fragment is not read again; the stream opened anew reads its
// file from the start.
TEST_F(AlsaDevice, OverrunReopensTheCaptureStream) {
  ASSERT_TRUE(
      vztest::write_file(setup->captured, le({1000, 2000, 3000, 4000}, 2)));
  AudioDevice device;
  device.lowlevel_in = new OverrunALSA(&device);
  device.open_input(&in, &video, 48000, 4, 1, 0);
  testing::internal::CaptureStdout();
  device.start_recording();
  std::vector<double> samples(8, 9.0);
  double *channels[] = {samples.data()};
  int over[1];
  double max[1];
  device.read_buffer(channels, 8, over, max, 0);
  device.close_all();
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("AudioALSA::read_buffer overrun at sample "),
            std::string::npos);
  std::vector<double> expected = {0,
                                  0,
                                  0,
                                  0,
                                  1000 / 32767.0,
                                  2000 / 32767.0,
                                  3000 / 32767.0,
                                  4000 / 32767.0};
  for (int j = 0; j < 8; j++) EXPECT_DOUBLE_EQ(samples[j], expected[j]) << j;
}

struct CaptureCase {
  int bits;
  std::string bytes;  // two channels, interleaved
  std::vector<double> left, right;
  int over_left, over_right;
};

TEST_F(AlsaDevice, CaptureFromAFileGivesDoublesPeaksAndOverFlags) {
  const CaptureCase cases[] = {
      {16,
       le({32767, 0, -32768, 100, 16384, -200, 0, 300}, 2),
       {1.0, -1.0, 16384 / 32767.0, 0.0},
       {0.0, 100 / 32767.0, -200 / 32767.0, 300 / 32767.0},
       0,
       0},
      // Three clipped samples in a row; the mark carries on to the next
      // channel of the same call.
      {16,
       le({32767, 1, 32767, 2, -32767, 3, 5, 4}, 2),
       {1.0, 1.0, -1.0, 5 / 32767.0},
       {1 / 32767.0, 2 / 32767.0, 3 / 32767.0, 4 / 32767.0},
       1,
       1},
      {24,
       le({-8388608, 4194304, 8388607, -1, 0, 0, 1, 0}, 3),
       {-1.0, 1.0, 0.0, 1 / 8388607.0},
       {4194304 / 8388607.0, -1 / 8388607.0, 0.0, 0.0},
       0,
       0},
  };
  for (const CaptureCase &c : cases) {
    SCOPED_TRACE(c.bits);
    // The file PCM reads the file once it is exhausted as silence.
    ASSERT_TRUE(vztest::write_file(setup->captured, c.bytes));
    in.alsa_in_bits = c.bits;
    AudioDevice device;
    ASSERT_EQ(device.open_input(&in, &video, 48000, 4096, 2, 0), 0);
    ASSERT_NE(device.get_lowlevel_in(), nullptr);
    ASSERT_NE(((AudioALSA *)device.get_lowlevel_in())->pcm_in, nullptr);
    EXPECT_EQ(device.get_ibits(), c.bits);
    // The software PCM delivers as fast as it is read, so the capture
    // buffer overflows while the test runs; its messages are kept out of
    // the log.
    testing::internal::CaptureStdout();
    device.start_recording();
    std::vector<double> left(6, 9.0), right(6, 9.0);
    double *channels[] = {left.data(), right.data()};
    int over[2] = {-1, -1};
    double max[2] = {-1, -1};
    device.read_buffer(channels, 4, over, max, 2);
    device.close_all();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(left[0], 9.0) << "nothing before the offset";
    for (int j = 0; j < 4; j++) {
      EXPECT_DOUBLE_EQ(left[2 + j], c.left[j]) << j;
      EXPECT_DOUBLE_EQ(right[2 + j], c.right[j]) << j;
    }
    double peak_left = 0, peak_right = 0;
    for (int j = 0; j < 4; j++) {
      peak_left = std::max(peak_left, std::abs(c.left[j]));
      peak_right = std::max(peak_right, std::abs(c.right[j]));
    }
    EXPECT_DOUBLE_EQ(max[0], peak_left);
    EXPECT_DOUBLE_EQ(max[1], peak_right);
    EXPECT_EQ(over[0], c.over_left);
    EXPECT_EQ(over[1], c.over_right);
  }
}

// Playback keeps two fragments in the stream, capture ten seconds; both
// wake the writer or reader once per fragment (asked for in whole
// microseconds: 85333 of them are 4095 frames at 48 kHz).
TEST_F(AlsaDevice, StreamParametersFollowTheFragment) {
  AudioDevice device;
  ASSERT_EQ(device.open_output(&out, 48000, 4096, 2, 0), 0);
  EXPECT_EQ(device.get_device_buffer(), 16384);
  EXPECT_EQ(device.get_obits(), 16);
  snd_pcm_t *pcm = ((AudioALSA *)device.get_lowlevel_out())->pcm_out;
  ASSERT_NE(pcm, nullptr);
  snd_pcm_uframes_t buffer = 0, period = 0;
  ASSERT_EQ(snd_pcm_get_params(pcm, &buffer, &period), 0);
  EXPECT_EQ(period, 4095u);
  EXPECT_EQ(buffer, 8192u);
  device.close_all();

  vztest::write_file(setup->captured, std::string(16, 0));
  AudioDevice capture;
  capture.open_input(&in, &video, 48000, 4096, 2, 0);
  pcm = ((AudioALSA *)capture.get_lowlevel_in())->pcm_in;
  ASSERT_NE(pcm, nullptr);
  ASSERT_EQ(snd_pcm_get_params(pcm, &buffer, &period), 0);
  EXPECT_EQ(period, 4095u);
  EXPECT_EQ(buffer, 480000u);
  capture.close_all();
}

TEST_F(AlsaDevice, UnknownDeviceFailsToOpenWithItsName) {
  snprintf(out.alsa_out_device, DEVICE_TEXT_SIZE, "vz_missing");
  AudioDevice device;
  testing::internal::CaptureStdout();
  EXPECT_EQ(device.open_output(&out, 48000, 1024, 2, 0), 1);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("AudioALSA::open_output vz_missing: "),
            std::string::npos)
      << messages;
  EXPECT_EQ(((AudioALSA *)device.get_lowlevel_out())->pcm_out, nullptr);
  device.close_all();

  snprintf(in.alsa_in_device, DEVICE_TEXT_SIZE, "vz_missing");
  testing::internal::CaptureStdout();
  // The recorder must know there is nothing to capture from.
  EXPECT_EQ(device.open_input(&in, &video, 48000, 1024, 2, 0), 1)
      << "the driver's failure is the device's";
  messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(messages.find("AudioALSA::open_input: "), std::string::npos)
      << messages;
  device.close_all();
}

std::vector<std::string> listing(int alsa_names, int mode) {
  ArrayList<char *> devices;
  AudioALSA::list_devices(&devices, alsa_names, mode);
  std::vector<std::string> names(devices.values,
                                 devices.values + devices.total);
  devices.remove_all_objects();
  return names;
}

// This machine has no sound card.
TEST_F(AlsaDevice, WithoutCardsOnlyDefaultIsListed) {
  for (int alsa_names : {0, 1}) {
    for (int mode : {0, 1}) {
      EXPECT_EQ(listing(alsa_names, mode), std::vector<std::string>{"default"});
    }
  }
  AudioDevice device;
  AudioALSA driver(&device);
  char name[DEVICE_TEXT_SIZE];
  driver.translate_name(name, "vz_play");
  EXPECT_STREQ(name, "default");
  driver.open_name(name, "vz_play");
  EXPECT_STREQ(name, "vz_play");
}

// A descriptive name from the settings page opens its card's device; a name
// typed by the user opens as it is.
TEST(AlsaNames, ListedNamesTranslateToTheirDevice) {
  ArrayList<char *> descriptive, alsa_names;
  const char *shown[] = {"default", "HDA Intel #0", "HDA Intel #3",
                         "USB Audio #0"};
  const char *names[] = {"default", "plughw:0,0", "plughw:0,3", "plughw:1,0"};
  for (int i = 0; i < 4; i++) {
    descriptive.append((char *)shown[i]);
    alsa_names.append((char *)names[i]);
  }
  struct {
    const char *input, *translated, *opened;
  } cases[] = {
      {"default", "default", "default"},
      {"hda intel #3", "plughw:0,3", "plughw:0,3"},
      {"USB Audio #0", "plughw:1,0", "plughw:1,0"},
      {"hw:2,0", "default", "hw:2,0"},
      {"HDA Intel #7", "default", "HDA Intel #7"},
      {"", "default", "default"},
  };
  for (const auto &c : cases) {
    char output[DEVICE_TEXT_SIZE];
    AudioALSA::lookup_name(output, c.input, &descriptive, &alsa_names,
                           "default");
    EXPECT_STREQ(output, c.translated) << c.input;
    AudioALSA::lookup_name(output, c.input, &descriptive, &alsa_names, 0);
    EXPECT_STREQ(output, c.opened) << c.input;
  }
}

}  // namespace
