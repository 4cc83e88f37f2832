// The device front's output ring, clock and driver creation, on a driver
// that records what it is given and answers as each test scripts it.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/sema.h"
#include "base/timer.h"
#include "editor/devices/audio1394.h"
#include "editor/devices/audioalsa.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audiodvb.h"
#include "editor/devices/audioesound.h"
#include "editor/devices/audiolowlevel.h"
#include "editor/devices/audiomorv.h"
#include "editor/devices/audiooss.h"
#include "editor/devices/playbackconfig.h"

namespace {

// Plays fragments through a real AudioDevice into this driver, which keeps a copy of each one, so
// the tests can check sizes, samples, flushes and the clock. A test's write fills a buffer of the
// device's ring, the device's thread hands it to write_buffer here, and current_position is worked
// out from those handovers or from the scripted position. Most tests end a run with
// set_last_buffer and then wait_for_completion. The recording vectors have no lock, so they are
// read after the thread is done; while it still runs, tests look at the atomic counters.
class ScriptedOutput : public AudioLowLevel {
 public:
  // DEVICE_BUFFER is in bytes, and 0 means the driver holds nothing back. A POSITION of -1 stands
  // for a driver that cannot tell its position.
  ScriptedOutput(AudioDevice *device, int device_buffer = 0,
                 int64_t position = -1)
      : AudioLowLevel(device), buffer(device_buffer), position(position) {}

  // Whatever sample size the device had, it ends up at 16 bits here, so a frame takes two bytes
  // per channel in all the sizes below.
  int open_output() override {
    device->obits = 16;
    device->device_buffer = buffer;
    return 0;
  }
  int close_all() override { return 0; }
  int64_t device_position() override { return position; }
  int write_buffer(char *data, int size) override {
    // Counted before the possible block, so a test can tell that the thread is inside the driver;
    // writes_done follows once it is past it.
    writes_started++;
    sizes.push_back(size);
    writes.push_back(std::string(data, size));
    // Holds the device's thread here until interrupt_playback unlocks the semaphore, as a card
    // with a full buffer would.
    if (block_writes) release.lock("ScriptedOutput::write_buffer");
    writes_done++;
    // failing_write counts from zero and this write is already recorded, hence the size less one:
    // 0 fails the first write, and the default -1 matches none.
    int result = failing_write == (int)writes.size() - 1 ? -1 : 0;
    return result;
  }
  int flush_device() override {
    flushes++;
    return 0;
  }
  int interrupt_playback() override {
    interrupts++;
    release.unlock();
    return 0;
  }

  int buffer;
  int64_t position;
  std::vector<int> sizes;
  std::vector<std::string> writes;
  std::atomic<int> writes_started{0};
  std::atomic<int> writes_done{0};
  int failing_write = -1;
  int block_writes = 0;
  Sema release{0, "ScriptedOutput::release"};
  int flushes = 0;
  int interrupts = 0;
};

// A device opened on a scripted driver: 16 bits, the given channels.
struct OutputRig {
  // The scripted driver is put in the slot before the open, so that the device plays through it
  // instead of one it creates. The rate is fixed at 48000, which the sample arithmetic in the
  // tests relies on.
  OutputRig(int channels = 2, int device_buffer = 0, int64_t position = -1,
            float offset = 0) {
    driver = new ScriptedOutput(&device, device_buffer, position);
    device.lowlevel_out = driver;
    config.audio_offset = offset;
    EXPECT_EQ(device.open_output(&config, 48000, 1024, channels, 0), 0);
    this->channels = channels;
  }
  // Runs while the device and config members still exist. A test may have closed the device
  // already, so a second close_all has to be harmless.
  ~OutputRig() { device.close_all(); }

  // Fills every channel with the same constant VALUE. The sample vectors die on return, so the
  // device must have converted them by the time its write_buffer comes back.
  void write(int samples, double value = 0.25) {
    std::vector<std::vector<double>> data(channels,
                                          std::vector<double>(samples, value));
    std::vector<double *> pointers;
    for (auto &channel : data) pointers.push_back(channel.data());
    device.write_buffer(pointers.data(), samples);
  }

  AudioDevice device;
  AudioOutConfig config{0};
  ScriptedOutput *driver;
  int channels;
};

// A stereo 16-bit sample frame is 4 bytes, so fragments of 1024, 512 and 2048 reach the driver as
// 4096, 2048 and 8192 bytes. The ring has two buffers, so the third write comes round to buffer 0
// again, where the pointer shows whether it was reallocated.
TEST(AudioOutput, BuffersGrowOnlyForLargerFragments) {
  OutputRig rig;
  rig.device.start_playback();
  rig.write(1024);
  rig.write(1024);
  char *first = rig.device.out_buffer[0];
  rig.write(512);
  EXPECT_EQ(rig.device.out_buffer[0], first)
      << "the smaller fragment reuses the buffer";
  rig.write(2048);
  rig.device.set_last_buffer();
  rig.device.wait_for_completion();
  EXPECT_EQ(rig.driver->sizes, (std::vector<int>{4096, 4096, 2048, 8192}));
  EXPECT_EQ(rig.driver->flushes, 1);
  EXPECT_EQ(rig.device.samples_sent, 1024 + 1024 + 512 + 2048);
}

// One clock setup and the position it should give. The offset is in seconds: 0.5 takes 24000
// samples off at 48 kHz. A driver_position of -1 means the driver has none to offer.
struct ClockCase {
  int software;
  int device_buffer;
  int64_t driver_position;
  float offset;
  // The clock after three fragments of 1024, less the time since the last
  // handover.
  int64_t expected;
  // 1 where the clock adds the real time since the last handover, 0 where it repeats the driver's
  // fixed position.
  int advances;
};

// Three fragments make 3072 samples sent; the last one has only just been handed over, so the
// estimate starts from 2048. Samples held in the driver and the offset are then taken off. The
// last case shows that software positioning ignores a position the driver does offer.
TEST(AudioOutput, ClockFromTheDriverOrFromSamplesSent) {
  const ClockCase cases[] = {
      {1, 0, -1, 0, 2048, 1},
      // 8192 bytes of 16-bit stereo held in the driver are 2048 samples.
      {1, 8192, -1, 0, 0, 1},
      {1, 8192, -1, 0.5f, -24000, 1},
      // The driver knows nothing: the estimate runs.
      {0, 0, -1, 0.25f, 2048 - 12000, 1},
      // The driver's position wins, less the offset only.
      {0, 8192, 5000, 0.5f, 5000 - 24000, 0},
      {1, 0, 5000, 0, 2048, 1},
  };
  for (const ClockCase &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.software << " " << c.device_buffer << " "
                 << c.driver_position << " " << c.offset);
    OutputRig rig(2, c.device_buffer, c.driver_position, c.offset);
    rig.device.set_software_positioning(c.software);
    // Started before playback and read after the position, so it spans more time than the clock
    // can have added since the last handover and gives a firm upper bound.
    Timer elapsed;
    rig.device.start_playback();
    for (int i = 0; i < 3; i++) rig.write(1024);
    rig.device.set_last_buffer();
    rig.device.wait_for_completion();
    // 20 ms is 960 samples, the 48000 / 50 demanded below of a running clock.
    usleep(20000);
    int64_t position = rig.device.current_position();
    int64_t bound = elapsed.get_scaled_difference(48000);
    EXPECT_GE(position, c.expected);
    EXPECT_LE(position, c.expected + (c.advances ? bound : 0));
    if (c.advances) {
      EXPECT_GE(position, c.expected + 48000 / 50)
          << "real time since the handover";
    }
  }
}

// Right after a late handover the raw estimate drops back by the time the
// previous buffer waited: the clock holds instead.
TEST(AudioOutput, SoftwareClockNeverRunsBackwards) {
  // Each round sends two fragments of 48 samples, 1 ms each, then idles 10 ms. After the first
  // round the raw estimate climbs from 48 to about 528; the second round brings the samples sent
  // to 192 and restarts the timer, so it falls to about 144. The clock must stay at 528 or more.
  OutputRig rig;
  rig.device.set_software_positioning(1);
  rig.device.start_playback();
  int64_t last = rig.device.current_position();
  int held = 0;
  for (int i = 0; i < 6; i++) {
    rig.write(48);
    rig.write(48);
    while (rig.driver->writes_done < 2 * (i + 1)) usleep(100);
    // The estimate as it would be without the hold, compared with the last position the clock
    // gave. Unless it falls below that at least once, the test has not met the case it is for.
    int64_t raw = rig.device.samples_sent - rig.device.last_sent +
                  rig.device.out_timer->get_scaled_difference(48000);
    int64_t position = rig.device.current_position();
    EXPECT_GE(position, last);
    if (raw < last) held++;
    last = position;
    usleep(10000);
    position = rig.device.current_position();
    EXPECT_GE(position, last);
    last = position;
  }
  EXPECT_GT(held, 0) << "the estimate dropped back at least once";
  rig.device.set_last_buffer();
  rig.device.wait_for_completion();
}

// Samples sent outgrow 32 bits after about twelve hours at 48 kHz.
TEST(AudioOutput, SampleCountsAreSixtyFourBit) {
  OutputRig rig(1);
  rig.device.set_software_positioning(1);
  // 1000 short of 2^31, so the first fragment already crosses the 32-bit limit. The cast comes
  // before the shift because 1 << 31 does not fit an int.
  const int64_t start = ((int64_t)1 << 31) - 1000;
  rig.device.samples_sent = start;
  rig.device.start_playback();
  for (int i = 0; i < 3; i++) rig.write(1024);
  rig.device.set_last_buffer();
  rig.device.wait_for_completion();
  EXPECT_EQ(rig.device.samples_sent, start + 3072);
  int64_t position = rig.device.current_position();
  EXPECT_GE(position, start + 2048);
  EXPECT_LT(position, start + 2048 + 48000);
  EXPECT_EQ(rig.device.highest_position, position);
}

TEST(AudioOutput, InterruptReleasesTheProducerAndTheThread) {
  OutputRig rig;
  // The first write now hangs in the driver, which keeps its ring buffer taken.
  rig.driver->block_writes = 1;
  rig.device.start_playback();
  rig.device.wait_for_startup();
  rig.write(256);
  rig.write(256);
  // Both buffers are taken: the third fragment waits for the first to come
  // back from the blocked driver.
  std::atomic<int> producer_done{0};
  std::thread producer([&] {
    rig.write(256);
    producer_done = 1;
  });
  usleep(50000);
  EXPECT_EQ(producer_done, 0);
  // Has to come before the join: the producer is stuck waiting for a buffer and would never
  // finish.
  rig.device.interrupt_playback();
  producer.join();
  rig.device.wait_for_completion();
  EXPECT_EQ(rig.driver->interrupts, 1);
  EXPECT_EQ(rig.driver->flushes, 0) << "an interrupted run is not flushed";
  // The second fragment was queued but is dropped by the interrupt.
  EXPECT_EQ(rig.driver->writes.size(), 1u);
  EXPECT_TRUE(rig.device.get_interrupted());
  EXPECT_EQ(rig.device.write_buffer(nullptr, 256), 0)
      << "returns at once, queuing nothing";
}

// Closing while the thread still plays stops it first.
TEST(AudioOutput, CloseWithoutWaitingStopsTheThread) {
  OutputRig rig;
  rig.driver->block_writes = 1;
  rig.device.start_playback();
  rig.device.wait_for_startup();
  rig.write(256);
  rig.write(256);
  while (!rig.driver->writes_started) usleep(1000);
  // The blocked write is released only by the driver's interrupt_playback, so close_all has to
  // interrupt the driver before it waits for the thread, and free the buffers after that.
  rig.device.close_all();
  EXPECT_EQ(rig.device.out_buffer[0], nullptr);
  EXPECT_FALSE(rig.device.running());
}

// A failed driver write is reported and paused on; the rest still plays.
TEST(AudioOutput, WriteErrorIsReportedAndPlaybackGoesOn) {
  OutputRig rig(1);
  rig.driver->failing_write = 0;
  testing::internal::CaptureStderr();
  rig.device.start_playback();
  for (int i = 0; i < 3; i++) rig.write(64, 0.5 + i * 0.1);
  rig.device.set_last_buffer();
  rig.device.wait_for_completion();
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("AudioDevice::write_buffer"), std::string::npos)
      << errors;
  ASSERT_EQ(rig.driver->writes.size(), 3u);
  // The third fragment is 0.7, which is 22936 as a 16-bit sample. Its high byte, 89, is second in
  // little-endian order; comparing that byte alone leaves room for rounding in the low one.
  EXPECT_EQ((uint8_t)rig.driver->writes[2][1], (int)(0.7 * 32767) >> 8);
  EXPECT_EQ(rig.driver->flushes, 1);
}

// Each number gets its driver; numbers whose driver is not in this build
// say so, and the open then fails.
TEST(AudioDevices, DriversByNumber) {
  struct {
    int number;
    const char *kind;
    const char *message;
  } cases[] = {
      {AUDIO_ALSA, "alsa", ""},
      {AUDIO_MORV, "morv", ""},
      {AUDIO_OSS, "oss", ""},
      {AUDIO_OSS_ENVY24, "oss", ""},
      {AUDIO_ESOUND, "esound", ""},
      {AUDIO_1394, "1394", ""},
      {AUDIO_DV1394, "1394", ""},
      {AUDIO_IEC61883, "1394", ""},
      {AUDIO_DVB, "dvb", ""},
      {AUDIO_NAS, "", ""},
      {42, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.number);
    AudioDevice device;
    AudioLowLevel *slot = nullptr;
    testing::internal::CaptureStdout();
    device.create_lowlevel(slot, c.number);
    std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_EQ(device.driver_number, c.number);
    // A dynamic_cast of a null slot gives null, so for the numbers with an empty kind these checks
    // together prove that no driver was made.
    EXPECT_EQ(dynamic_cast<AudioALSA *>(slot) != nullptr,
              !strcmp(c.kind, "alsa"));
    EXPECT_EQ(dynamic_cast<AudioMorv *>(slot) != nullptr,
              !strcmp(c.kind, "morv"));
    EXPECT_EQ(dynamic_cast<AudioOSS *>(slot) != nullptr,
              !strcmp(c.kind, "oss"));
    EXPECT_EQ(dynamic_cast<AudioESound *>(slot) != nullptr,
              !strcmp(c.kind, "esound"));
    EXPECT_EQ(dynamic_cast<AudioDVB *>(slot) != nullptr,
              !strcmp(c.kind, "dvb"));
    EXPECT_EQ(dynamic_cast<Audio1394 *>(slot) != nullptr,
              !strcmp(c.kind, "1394"));
    if (*c.message) {
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    } else {
      EXPECT_EQ(messages, "");
    }
    delete slot;

    if (!slot && *c.message) {
      AudioOutConfig config(0);
      config.driver = c.number;
      testing::internal::CaptureStdout();
      EXPECT_EQ(device.open_output(&config, 48000, 1024, 2, 0), 1);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(device.get_lowlevel_out(), nullptr);
      device.close_all();
      EXPECT_EQ(device.get_orate(), 0) << "closed again";
    }
  }

  // A driver already in the slot stays.
  AudioDevice device;
  AudioLowLevel *slot = new AudioMorv(&device);
  AudioLowLevel *kept = slot;
  device.create_lowlevel(slot, AUDIO_ALSA);
  EXPECT_EQ(slot, kept);
  delete slot;
  EXPECT_STREQ(audio_driver_label(AUDIO_IEC61883), "IEC 61883");
  EXPECT_STREQ(audio_driver_label(99), "");
}

TEST(AudioDevices, SettingsAreCopiedAndSidesReportOnlyWhileOpen) {
  AudioDevice device;
  AudioOutConfig monitor(1);
  monitor.driver = AUDIO_MORV;
  monitor.fragment_size = 4096;
  EXPECT_EQ(device.open_output(&monitor, 44100, 512, 6, 1), 0);
  EXPECT_EQ(device.out_settings->duplex, 0)
      << "the device's copy keeps its own key index";
  EXPECT_EQ(device.out_settings->fragment_size, 4096);
  EXPECT_EQ(device.get_orate(), 44100);
  EXPECT_EQ(device.get_ochannels(), 6);
  EXPECT_EQ(device.get_orealtime(), 1);
  EXPECT_NE(device.get_lowlevel_out(), nullptr);
  EXPECT_EQ(device.get_irate(), 0);
  EXPECT_EQ(device.get_lowlevel_in(), nullptr);
  device.close_all();
  EXPECT_EQ(device.get_orate(), 0);
  EXPECT_EQ(device.get_ochannels(), 0);
  // Looks at the field itself, since the getter could answer null merely because the side is
  // closed.
  EXPECT_EQ(device.lowlevel_out, nullptr);
  EXPECT_EQ(device.current_position(), 0);
}

}  // namespace
