// The device front's capture path on a driver that serves prepared bytes
// fragment by fragment and can be held after a number of reads.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "base/sema.h"
#include "base/timer.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/audiolowlevel.h"
#include "editor/devices/videoinconfig.h"

namespace {

class ScriptedInput : public AudioLowLevel {
 public:
  ScriptedInput(AudioDevice *device, int bits)
      : AudioLowLevel(device), bits(bits) {}
  int open_input() override {
    device->ibits = bits;
    return 0;
  }
  int close_all() override { return 0; }
  // Hands out DATA in order, then silence. After PACE_AFTER reads each read
  // takes a while, as a sound card's would; after HOLD_AFTER reads a read
  // waits until released.
  int read_buffer(char *buffer, int size) override {
    if (hold_after >= 0 && reads >= hold_after) {
      holding = 1;
      release.lock("ScriptedInput::read_buffer");
      holding = 0;
    }
    if (pace_after >= 0 && reads >= pace_after) usleep(2000);
    if (make_fragment) {
      make_fragment(reads, buffer, size);
    } else {
      memset(buffer, 0, size);
      if (offset < data.size()) {
        size_t part = std::min(data.size() - offset, (size_t)size);
        memcpy(buffer, data.data() + offset, part);
        offset += part;
      }
    }
    reads++;
    return 0;
  }
  int interrupt_crash() override {
    hold_after = -1;
    release.unlock();
    return 0;
  }

  int bits;
  std::string data;
  size_t offset = 0;
  void (*make_fragment)(int number, char *buffer, int size) = nullptr;
  std::atomic<int> reads{0};
  std::atomic<int> hold_after{-1};
  int pace_after = -1;
  std::atomic<int> holding{0};
  Sema release{0, "ScriptedInput::release"};
};

std::string le(std::initializer_list<int> values, int bytes) {
  std::string text;
  for (int v : values) {
    for (int b = 0; b < bytes; b++) text += (char)((uint32_t)v >> (8 * b));
  }
  return text;
}

struct CaptureRig {
  CaptureRig(int bits, int fragment, int channels = 2) {
    driver = new ScriptedInput(&device, bits);
    device.lowlevel_in = driver;
    device.open_input(&config, &video, 48000, fragment, channels, 0);
  }
  ~CaptureRig() {
    device.interrupt_crash();
    device.close_all();
  }
  AudioDevice device;
  AudioInConfig config;
  VideoInConfig video;
  ScriptedInput *driver;
};

struct Conversion {
  int bits;
  std::string bytes;  // two channels, interleaved
  std::vector<double> left, right;
  int over_left, over_right;
};

TEST(AudioCapture, SamplesBecomeDoublesWithPeaksAndOverFlags) {
  const Conversion cases[] = {
      {8,
       le({-128, 64, 127, -1, 0, 0}, 1),
       {-1.0, 1.0, 0.0},
       {64 / 127.0, -1 / 127.0, 0.0},
       0,
       0},
      {16,
       le({32767, 0, -32768, 0, 16384, 0}, 2),
       {1.0, -1.0, 16384 / 32767.0},
       {0, 0, 0},
       0,
       0},
      // Two clipped samples and then one in range: the count starts over.
      {16,
       le({32767, 0, 32767, 0, 12, 0}, 2),
       {1.0, 1.0, 12 / 32767.0},
       {0, 0, 0},
       0,
       0},
      // Three in a row mark this channel and, the count running on, the
      // next one too.
      {16,
       le({-32767, 0, 32767, 5, -32768, 0}, 2),
       {-1.0, 1.0, -1.0},
       {0, 5 / 32767.0, 0},
       1,
       1},
      // Clipped runs in the second channel only mark the second.
      {16,
       le({0, 32767, 0, 32767, 0, 32767}, 2),
       {0, 0, 0},
       {1.0, 1.0, 1.0},
       0,
       1},
      {24,
       le({-8388608, 1, 8388607, -4194304, 0, 0}, 3),
       {-1.0, 1.0, 0.0},
       {1 / 8388607.0, -4194304 / 8388607.0, 0.0},
       0,
       0},
      {32,
       le({(int)0x80000000, 1073741824, 0x7fffffff, 0, -1, 0}, 4),
       {-1.0, 1.0, -1 / 2147483647.0},
       {1073741824 / 2147483647.0, 0, 0},
       0,
       0},
  };
  for (const Conversion &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bits << " bits, " << testing::PrintToString(c.left));
    CaptureRig rig(c.bits, 3);
    rig.driver->data = c.bytes;
    rig.driver->pace_after = 1;
    rig.device.start_recording();
    std::vector<double> left(3), right(3);
    double *channels[] = {left.data(), right.data()};
    int over[2] = {-1, -1};
    double max[2] = {-1, -1};
    rig.device.read_buffer(channels, 3, over, max, 0);
    double peak[2] = {0, 0};
    for (int j = 0; j < 3; j++) {
      EXPECT_DOUBLE_EQ(left[j], c.left[j]) << j;
      EXPECT_DOUBLE_EQ(right[j], c.right[j]) << j;
      peak[0] = std::max(peak[0], std::abs(c.left[j]));
      peak[1] = std::max(peak[1], std::abs(c.right[j]));
    }
    EXPECT_DOUBLE_EQ(max[0], peak[0]);
    EXPECT_DOUBLE_EQ(max[1], peak[1]);
    EXPECT_EQ(over[0], c.over_left);
    EXPECT_EQ(over[1], c.over_right);
  }
}

// Sample k of the stream holds k (mono, 16 bits), so any lost, doubled or
// reordered sample shows.
void ramp(int number, char *buffer, int size) {
  int frames = size / 2;
  for (int i = 0; i < frames; i++) {
    int value = (number * frames + i) % 30000;
    buffer[2 * i] = (char)value;
    buffer[2 * i + 1] = (char)(value >> 8);
  }
}

TEST(AudioCapture, RequestsOfAnySizeFollowTheStreamInOrder) {
  CaptureRig rig(16, 256, 1);
  rig.driver->make_fragment = ramp;
  rig.driver->pace_after = 64;
  rig.device.start_recording();
  int64_t next = 0;
  // Larger than a fragment, then smaller, then straddling the rest of a
  // swapped buffer.
  for (int request : {1000, 100, 37, 2000, 5, 700}) {
    std::vector<double> samples(request + 3, -9);
    double *channels[] = {samples.data()};
    int over[1];
    double max[1];
    rig.device.read_buffer(channels, request, over, max, 3);
    EXPECT_EQ(samples[2], -9);
    for (int j = 0; j < request; j++) {
      ASSERT_EQ((int)std::lround(samples[3 + j] * 32767), (next + j) % 30000)
          << "request " << request << " sample " << j;
    }
    next += request;
  }
  EXPECT_EQ(rig.device.samples_read, next);
}

// A reader far behind the thread drains each handed-over buffer in many
// small requests while the thread fills the other, over several swaps:
// every buffer goes back to the thread emptied and is filled from its
// start again, so the stream still arrives whole and in order.
TEST(AudioCapture, ReaderFarBehindTheThreadGetsTheStreamInOrder) {
  CaptureRig rig(16, 256, 1);
  rig.driver->make_fragment = ramp;
  // 1.5 MiB arrive at once, less than a buffer holds: nothing overflows.
  rig.driver->pace_after = 3072;
  testing::internal::CaptureStdout();
  rig.device.start_recording();
  const int64_t total = 3072 * 256 + 2000;
  std::vector<double> samples(777);
  double *channels[] = {samples.data()};
  int over[1];
  double max[1];
  int swaps = 0, last_index = rig.device.thread_index;
  for (int64_t next = 0; next < total; next += 777) {
    rig.device.read_buffer(channels, 777, over, max, 0);
    if (rig.device.thread_index != last_index)
      swaps++, last_index = rig.device.thread_index;
    for (int j = 0; j < 777; j++) {
      ASSERT_EQ((int)std::lround(samples[j] * 32767), (next + j) % 30000)
          << "sample " << next + j << " after " << swaps << " swaps";
    }
  }
  EXPECT_GE(swaps, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(AudioCapture, FullBufferKeepsOverwritingItsNewestFragment) {
  // Stereo, 16 bits: 4096-byte fragments, 1024 of them fill a buffer.
  CaptureRig rig(16, 1024);
  rig.driver->make_fragment = [](int number, char *buffer, int size) {
    for (int i = 0; i < size; i += 2) {
      buffer[i] = (char)number;
      buffer[i + 1] = (char)(number >> 8);
    }
  };
  rig.driver->hold_after = 1030;
  testing::internal::CaptureStdout();
  rig.device.start_recording();
  Timer waited;
  while (!rig.driver->holding && waited.get_difference() < 10000) usleep(1000);
  ASSERT_EQ(rig.driver->reads, 1030);
  std::string messages = testing::internal::GetCapturedStdout();

  // The read held now has room made for it at the end.
  EXPECT_EQ(rig.device.buffer_bytes[0], AUDIO_INPUT_BUFFER_SIZE - 4096);
  EXPECT_EQ(rig.device.buffer_bytes[1], 0);
  int count = 0;
  for (size_t at = 0;
       (at = messages.find("AudioDevice::run_input: buffer overflow\n", at)) !=
       std::string::npos;
       at++) {
    count++;
  }
  EXPECT_EQ(count, 7) << "every read past the first 1024";
  auto fragment_marker = [&](int slot) {
    const unsigned char *data =
        (const unsigned char *)rig.device.in_buffer[0] + slot * 4096;
    return data[0] | data[1] << 8;
  };
  EXPECT_EQ(fragment_marker(0), 0);
  EXPECT_EQ(fragment_marker(1022), 1022);
  EXPECT_EQ(fragment_marker(1023), 1029)
      << "each read past the first 1024 replaced the newest fragment";
}

TEST(AudioCapture, ClockIsSamplesRequestedPlusTimeSince) {
  CaptureRig rig(16, 1024);
  rig.driver->pace_after = 2;
  rig.device.start_recording();
  std::vector<double> left(1024), right(1024);
  double *channels[] = {left.data(), right.data()};
  int over[2];
  double max[2];
  Timer elapsed;
  rig.device.read_buffer(channels, 1024, over, max, 0);
  usleep(20000);
  int64_t position = rig.device.current_position();
  EXPECT_GE(position, 1024 + 48000 / 50);
  EXPECT_LE(position, 1024 + elapsed.get_scaled_difference(48000));
}

// The thread's buffer can never hold the whole of a request larger than a
// buffer: it is handed over once full.
TEST(AudioCapture, RequestLargerThanABufferIsMet) {
  CaptureRig rig(16, 4096, 1);
  rig.driver->make_fragment = ramp;
  rig.driver->pace_after = 300;
  testing::internal::CaptureStdout();
  rig.device.start_recording();
  const int request = 2200000;
  std::vector<double> samples(request, -9);
  double *channels[] = {samples.data()};
  int over[1];
  double max[1];
  rig.device.read_buffer(channels, request, over, max, 0);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_EQ(messages, "");
  for (int j = 0; j < request; j++) {
    ASSERT_EQ((int)std::lround(samples[j] * 32767), j % 30000) << j;
  }
}

// A fragment larger than a capture buffer ends the capture thread at once;
// a reader waiting for data is released when recording stops.
TEST(AudioCapture, StoppingReleasesAWaitingReader) {
  testing::internal::CaptureStdout();
  CaptureRig rig(16, 2 * 1024 * 1024);
  rig.device.start_recording();
  std::atomic<int> returned{0};
  std::thread reader([&] {
    std::vector<double> left(64), right(64);
    double *channels[] = {left.data(), right.data()};
    int over[2];
    double max[2];
    rig.device.read_buffer(channels, 64, over, max, 0);
    returned = 1;
  });
  usleep(50000);
  EXPECT_EQ(returned, 0);
  rig.device.close_all();
  reader.join();
  EXPECT_EQ(returned, 1);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_NE(
      messages.find(
          "AudioDevice::run_input: a fragment of 2097152 samples does not fit"),
      std::string::npos)
      << messages;
}

TEST(AudioCapture, DriverReadErrorsAreReportedAndSkipped) {
  struct FailingInput : ScriptedInput {
    using ScriptedInput::ScriptedInput;
    int read_buffer(char *buffer, int size) override {
      int number = reads;
      ScriptedInput::read_buffer(buffer, size);
      return number == 0 ? -1 : 0;
    }
  };
  AudioDevice device;
  FailingInput *driver = new FailingInput(&device, 16);
  driver->make_fragment = ramp;
  driver->pace_after = 2;
  device.lowlevel_in = driver;
  AudioInConfig config;
  VideoInConfig video;
  device.open_input(&config, &video, 48000, 64, 1, 0);
  testing::internal::CaptureStderr();
  device.start_recording();
  std::vector<double> samples(64);
  double *channels[] = {samples.data()};
  int over[1];
  double max[1];
  device.read_buffer(channels, 64, over, max, 0);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("AudioDevice::run_input"), std::string::npos) << errors;
  EXPECT_EQ(std::lround(samples[0] * 32767), 64)
      << "the failed fragment was not kept";
  device.close_all();
}

}  // namespace
