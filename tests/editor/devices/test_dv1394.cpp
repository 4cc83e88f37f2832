// DV over IEEE 1394 on the in-process bus: CIP packing, frames of DV made
// by ffmpeg through every receiver and sender, the 32 kHz audio stretch
// against sox, the 1394 drivers sharing one transport, and the faults of
// bad lengths, oversized frames and missing transports.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/audio1394.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/device1394input.h"
#include "editor/devices/device1394output.h"
#include "editor/devices/iec61883.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/vdevice1394.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "movcore/dv.h"
#include "tests/editor/devices/standin1394.h"
#include "tests/support/testsupport.h"

namespace {

const int kChannel = 63;

struct System {
  const char *name;
  int pal;
  int height;
  int frame_size;
};
const System kPAL = {"PAL", 1, 576, DV1394_PAL_FRAME};
const System kNTSC = {"NTSC", 0, 480, DV1394_NTSC_FRAME};

class DV1394 : public ::testing::Test {
 protected:
  // FRAMES frames of DV made by ffmpeg, with a stereo tone of FREQUENCY at
  // RATE; the file stays in the fixture's folder as NAME.
  std::vector<uint8_t> make_dv(const System &system, int frames,
                               int rate = 48000, int frequency = 440,
                               const std::string &name = "source.dv") {
    std::string size = system.pal ? "720x576" : "720x480";
    std::string fps = system.pal ? "25" : "30000/1001";
    std::string pix = system.pal ? "yuv420p" : "yuv411p";
    std::string path = dir.file(name);
    // Sound runs past the last picture so that every frame gets its share.
    double period = system.pal ? 1.0 / 25 : 1001.0 / 30000;
    char durations[64];
    snprintf(durations, sizeof(durations), "%.6f", (frames - 0.5) * period);
    std::string picture_time = durations;
    snprintf(durations, sizeof(durations), "%.6f", (frames + 2) * period);
    std::string sound_time = durations;
    std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc=size=" +
        size + ":rate=" + fps + ":duration=" + picture_time +
        " -f lavfi -i sine=frequency=" + std::to_string(frequency) +
        ":sample_rate=" + std::to_string(rate) + ":duration=" + sound_time +
        " -c:v dvvideo -pix_fmt " + pix + " -c:a pcm_s16le -ac 2 -ar " +
        std::to_string(rate) + " -f dv " + vztest::shell_quote(path);
    std::vector<uint8_t> data;
    if (vztest::run_command(cmd) != 0 || !vztest::read_file(path, data))
      return {};
    // The muxer may end on a frame still waiting for audio.
    data.resize(data.size() / system.frame_size * system.frame_size);
    return data;
  }
  std::vector<uint8_t> frame_of(const std::vector<uint8_t> &data,
                                const System &system, int i) {
    return std::vector<uint8_t>(
        data.begin() + (long)i * system.frame_size,
        data.begin() + (long)(i + 1) * system.frame_size);
  }
  // ffmpeg's decode of a DV file, one hash per picture.
  std::string ffmpeg_pictures(const std::string &path) {
    std::string out;
    vztest::run_command("ffmpeg -nostdin -hide_banner -loglevel error -i " +
                            vztest::shell_quote(path) +
                            " -map 0:v -f framemd5 - | grep -v '^#'",
                        &out);
    return out;
  }
  // libdv's decode of one frame into packed 4:2:2.
  std::vector<uint8_t> libdv_picture(const std::vector<uint8_t> &frame,
                                     const System &system) {
    std::vector<uint8_t> picture((size_t)720 * 2 * system.height);
    std::vector<unsigned char *> rows(system.height);
    for (int y = 0; y < system.height; y++)
      rows[y] = picture.data() + (size_t)y * 720 * 2;
    dv_t *dv = dv_new();
    dv_read_video(dv, rows.data(), (unsigned char *)frame.data(),
                  (int)frame.size(), GX_YUV422);
    dv_delete(dv);
    return picture;
  }
  void compressed(VFrame &frame, const std::vector<uint8_t> &data) {
    frame.allocate_compressed_data(data.size());
    memcpy(frame.get_data(), data.data(), data.size());
    frame.set_compressed_size(data.size());
  }
  // Reads frames from RING until COUNT distinct ones arrived in a row;
  // repeats of the last frame sent while the writer was late are skipped.
  std::vector<std::vector<uint8_t>> receive_distinct(DVInputRing *ring,
                                                     int count) {
    std::vector<std::vector<uint8_t>> frames;
    VFrame frame;
    for (int tries = 0; tries < 400 && (int)frames.size() < count; tries++) {
      if (ring->read_video(&frame)) continue;
      std::vector<uint8_t> got(frame.get_data(),
                               frame.get_data() + frame.get_compressed_size());
      if (frames.empty() || got != frames.back()) frames.push_back(got);
    }
    return frames;
  }

  StandIn1394 bus;
  vztest::TempDir dir;
};

// A sender's video1394 packing, four frames in a row: the empty packets
// fall where the rate of each system puts them and the counters carry on
// from frame to frame.
TEST_F(DV1394, CIPPacketsFollowEachSystemsPattern) {
  struct Case {
    const System *system;
    int first_empty, second_empty;  // 1-based packet numbers in the stream
    int packets_low, packets_high;  // packets of one frame
    int data_packets;
    unsigned char fdf;
  } cases[] = {
      {&kPAL, 17, 34, 318, 319, 300, 0x80},
      {&kNTSC, 16, 33, 265, 266, 250, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system->name);
    VideoDevice device;
    Device1394Output output(&device);
    output.is_pal = c.system->pal;
    std::vector<uint8_t> frame(c.system->frame_size);
    std::vector<unsigned char> memory(VIDEO1394_BUFFER_SIZE);
    std::vector<StandInCIPPacket> stream;
    int data_counter = 0;
    for (int f = 0; f < 4; f++) {
      for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint8_t)(i * 7 + f);
      output.encrypt(memory.data(), frame.data(), (int)frame.size());
      int packets = 0, data = 0;
      std::vector<uint8_t> payloads;
      for (; output.packet_sizes[packets]; packets++) {
        unsigned char *packet = memory.data() + VIDEO1394_PACKET_SIZE * packets;
        StandInCIPPacket p;
        p.size = output.packet_sizes[packets];
        memcpy(p.header, packet, 8);
        stream.push_back(p);
        const unsigned char fixed[] = {0x01, 0x78,  0x00, p.header[3],
                                       0x80, c.fdf, 0xFF, 0xFF};
        ASSERT_EQ(0, memcmp(p.header, fixed, 8)) << "packet " << packets;
        ASSERT_TRUE(p.size == 488 || p.size == 8) << p.size;
        if (p.size == 488) {
          // The data block counter counts data packets, wrapping at 256.
          EXPECT_EQ((data_counter++) & 0xFF, p.header[3]);
          payloads.insert(payloads.end(), packet + 8, packet + 488);
          data++;
        } else {
          EXPECT_EQ(data_counter & 0xFF, p.header[3])
              << "an empty packet carries the next count";
        }
      }
      EXPECT_GE(packets, c.packets_low);
      EXPECT_LE(packets, c.packets_high);
      EXPECT_EQ(c.data_packets, data);
      EXPECT_EQ(488, output.packet_sizes[packets - 1])
          << "a frame ends with data";
      EXPECT_TRUE(payloads == frame) << "the payloads are the frame in order";
    }
    int empties[2] = {0, 0}, found = 0;
    for (size_t i = 0; i < stream.size() && found < 2; i++)
      if (stream[i].size == 8) empties[found++] = (int)i + 1;
    EXPECT_EQ(c.first_empty, empties[0]);
    EXPECT_EQ(c.second_empty, empties[1]);
    // Past the first frame the pattern goes on, not starting afresh.
    int run = 0, longest = 0;
    for (const StandInCIPPacket &p : stream) {
      run = p.size == 8 ? 0 : run + 1;
      if (run > longest) longest = run;
    }
    EXPECT_LE(longest, 16);
  }
}

TEST(DV1394Codes, KernelReleasesChooseTheVideo1394Codes) {
  const struct {
    const char *release;
    int new_codes;
  } cases[] = {
      {"2.6.12", 1},         {"2.4.23", 1}, {"2.4.22", 0},
      {"2.2.19", 0},         {"6", 1},      {"2.6", 1},
      {"6.1.0-13-amd64", 1}, {"3.2.0", 1},  {"2.5.1", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.new_codes, Device1394Output::uses_new_codes(c.release))
        << c.release;
}

TEST(DV1394Stretch, ThirtyTwoKilohertzSamplesAreSpreadToFortyEight) {
  uint32_t samples[9] = {10, 11, 12, 13, 14, 15};
  ASSERT_EQ(9, DVInputRing::stretch_32k(samples, 6));
  const uint32_t expected[9] = {10, 10, 11, 11, 12, 13, 13, 14, 15};
  for (int i = 0; i < 9; i++) EXPECT_EQ(expected[i], samples[i]) << i;
  std::vector<uint32_t> frame(1602);
  for (int i = 0; i < 1068; i++) frame[i] = 1000 + i;
  EXPECT_EQ(1602, DVInputRing::stretch_32k(frame.data(), 1068));
  EXPECT_EQ(1000u, frame[0]);
  EXPECT_EQ(1000u, frame[1]);
  EXPECT_EQ(1000u + 1067, frame[1601]);
}

// Packets cut from ffmpeg's DV come back together as the same frames in
// both receivers, for both systems, and decode as the source does.
TEST_F(DV1394, PacketsOfFfmpegDVReassembleIntoTheSourceFrames) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  for (const System *system : {&kPAL, &kNTSC}) {
    std::vector<uint8_t> source = make_dv(*system, 4);
    ASSERT_EQ((size_t)4 * system->frame_size, source.size()) << system->name;
    for (int iec = 0; iec < 2; iec++) {
      SCOPED_TRACE(std::string(system->name) + (iec ? " iec61883" : " dv1394"));
      std::unique_ptr<DVInputRing> ring;
      if (iec) {
        auto input = new IEC61883Input;
        ring.reset(input);
        ASSERT_EQ(
            0, input->open(0, kChannel, 8, 2, 48000, 16, 720, system->height));
      } else {
        auto input = new Device1394Input;
        ring.reset(input);
        ASSERT_EQ(0, input->open("/dev/dv1394", 0, kChannel, 8, 2, 48000, 16,
                                 720, system->height));
      }
      EXPECT_EQ(system->frame_size, ring->frame_size);
      bus.feed(kChannel, source.data(), (long)source.size(),
               system->frame_size);
      std::vector<uint8_t> received;
      VFrame frame;
      for (int i = 0; i < 4; i++) {
        ASSERT_EQ(0, ring->read_video(&frame)) << "frame " << i;
        ASSERT_EQ(system->frame_size, frame.get_compressed_size());
        std::vector<uint8_t> got(frame.get_data(),
                                 frame.get_data() + system->frame_size);
        EXPECT_TRUE(got == frame_of(source, *system, i)) << "frame " << i;
        EXPECT_TRUE(libdv_picture(got, *system) ==
                    libdv_picture(frame_of(source, *system, i), *system))
            << "frame " << i;
        received.insert(received.end(), got.begin(), got.end());
      }
      std::string path = dir.file("received.dv");
      ASSERT_TRUE(vztest::write_file(path, received.data(), received.size()));
      std::string decoded = ffmpeg_pictures(path);
      EXPECT_FALSE(decoded.empty());
      EXPECT_EQ(ffmpeg_pictures(dir.file("source.dv")), decoded);
      // Each frame's audio went onto the queue.
      int samples = 0;
      std::vector<int16_t> scratch(4 * 2048);
      dv_t *dv = dv_new();
      for (int i = 0; i < 4; i++)
        samples += dv_read_audio(dv, scratch.data(),
                                 source.data() + (long)i * system->frame_size,
                                 system->frame_size, 2, 16);
      dv_delete(dv);
      EXPECT_GT(samples, 4 * 1590);
      ring->buffer_lock->lock("test");
      EXPECT_EQ(samples, ring->audio_samples);
      ring->buffer_lock->unlock();
    }
  }
}

// What each sender puts on the bus comes out of a receiver as the frames
// written, for every sending path and both systems.
TEST_F(DV1394, SentFramesArriveAsWritten) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  const struct {
    const char *name;
    int driver;
  } paths[] = {
      {"video1394", PLAYBACK_1394},
      {"dv1394", PLAYBACK_DV1394},
      {"iec61883", PLAYBACK_IEC61883},
  };
  for (const System *system : {&kPAL, &kNTSC}) {
    std::vector<uint8_t> source = make_dv(*system, 4);
    ASSERT_EQ((size_t)4 * system->frame_size, source.size());
    for (const auto &path : paths) {
      SCOPED_TRACE(std::string(system->name) + " " + path.name);
      IEC61883Input receiver;
      ASSERT_EQ(
          0, receiver.open(0, kChannel, 64, 2, 48000, 16, 720, system->height));
      VideoDevice device;
      device.out_config->driver = path.driver;
      device.output_h = system->height;
      std::unique_ptr<DVOutputQueue> output;
      if (path.driver == PLAYBACK_IEC61883) {
        auto iec = new IEC61883Output(&device);
        output.reset(iec);
        ASSERT_EQ(0, iec->open(0, kChannel, 8, 2, 16, 48000, 30000));
      } else {
        auto kernel = new Device1394Output(&device);
        output.reset(kernel);
        ASSERT_EQ(
            0, kernel->open(path.driver == PLAYBACK_DV1394 ? "/dev/dv1394"
                                                           : "/dev/video1394",
                            0, kChannel, 8, 2, 16, 48000, 30000));
      }
      VFrame frame;
      for (int i = 0; i < 4; i++) {
        compressed(frame, frame_of(source, *system, i));
        output->write_frame(&frame);
      }
      std::vector<std::vector<uint8_t>> got = receive_distinct(&receiver, 4);
      ASSERT_EQ(4u, got.size());
      for (int i = 0; i < 4; i++)
        EXPECT_TRUE(got[i] == frame_of(source, *system, i)) << i;
      output.reset();
    }
  }
  // The video1394 buffers held whole frames of packets.
  std::lock_guard<std::mutex> hold(bus.packet_lock);
  ASSERT_FALSE(bus.sent_buffer_packets.empty());
  for (int count : bus.sent_buffer_packets)
    EXPECT_TRUE((count >= 318 && count <= 319) ||
                (count >= 265 && count <= 266))
        << count;
}

// 32 kHz sound captured from DV comes out at 48 kHz and follows sox's own
// conversion of the same samples.
TEST_F(DV1394, ThirtyTwoKilohertzAudioFollowsSoxsConversion) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("sox");
  const int frames = 10;
  // A slow tone: repeating samples stays close to a band-limited
  // conversion only well below the audio band's top.
  std::vector<uint8_t> source = make_dv(kPAL, frames, 32000, 10);
  ASSERT_EQ((size_t)frames * kPAL.frame_size, source.size());
  std::string wav32 = dir.file("a32.wav"), wav48 = dir.file("a48.wav");
  ASSERT_EQ(0, vztest::run_command(
                   "ffmpeg -nostdin -hide_banner -loglevel error -i " +
                   vztest::shell_quote(dir.file("source.dv")) +
                   " -map 0:a -c:a pcm_s16le -f s16le " +
                   vztest::shell_quote(wav32)));
  ASSERT_EQ(
      0, vztest::run_command("sox -t raw -r 32000 -e signed -b 16 -c 2 " +
                             vztest::shell_quote(wav32) + " -t raw -r 48000 " +
                             vztest::shell_quote(wav48)));
  std::vector<uint8_t> reference_bytes;
  ASSERT_TRUE(vztest::read_file(wav48, reference_bytes));
  const int16_t *reference = (const int16_t *)reference_bytes.data();
  long reference_frames = (long)reference_bytes.size() / 4;

  Device1394Input input;
  ASSERT_EQ(0,
            input.open("/dev/dv1394", 0, kChannel, 16, 2, 48000, 16, 720, 576));
  bus.feed(kChannel, source.data(), (long)source.size(), kPAL.frame_size);
  const int samples = frames * 1280 * 3 / 2;
  std::vector<int16_t> captured(samples * 2);
  ASSERT_EQ(0, input.read_audio((char *)captured.data(), samples));
  input.buffer_lock->lock("test");
  EXPECT_EQ(0, input.audio_samples) << "exactly 1.5 times the 32 kHz samples";
  input.buffer_lock->unlock();

  // The signal-to-difference ratio, at the best alignment of a few samples.
  double best = -1000;
  long end = std::min<long>(samples, reference_frames) - 200;
  for (int lag = -3; lag <= 3; lag++) {
    double signal = 0, noise = 0;
    for (long i = 200; i < end; i++)
      for (int c = 0; c < 2; c++) {
        double r = reference[i * 2 + c], o = captured[(i + lag) * 2 + c];
        signal += r * r;
        noise += (o - r) * (o - r);
      }
    ASSERT_GT(signal, 0);
    double ratio = noise > 0 ? 10 * log10(signal / noise) : 200;
    if (ratio > best) best = ratio;
  }
  EXPECT_GE(best, 60.0);
}

// The capture ring when nobody reads the video: frames past the ring are
// dropped without stopping reception, and their sound is still queued up
// to its limit.
TEST_F(DV1394, AStoppedVideoReaderLosesFramesButNotSound) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  std::vector<uint8_t> source = make_dv(kPAL, 3);
  ASSERT_EQ((size_t)3 * kPAL.frame_size, source.size());
  Device1394Input input;
  ASSERT_EQ(0,
            input.open("/dev/dv1394", 0, kChannel, 2, 2, 48000, 16, 720, 576));
  auto queued = [&] {
    input.buffer_lock->lock("test");
    int samples = input.audio_samples;
    input.buffer_lock->unlock();
    return samples;
  };
  // One frame at a time, as a camera sends them.
  for (int i = 0; i < 3; i++) {
    bus.feed(kChannel, source.data() + (long)i * kPAL.frame_size,
             kPAL.frame_size, kPAL.frame_size);
    ASSERT_TRUE(vztest::wait_until([&] { return queued() == (i + 1) * 1920; }))
        << i;
  }
  VFrame frame;
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(0, input.read_video(&frame));
    EXPECT_EQ(0, memcmp(frame.get_data(), frame_of(source, kPAL, i).data(),
                        kPAL.frame_size));
  }
  EXPECT_EQ(1, input.read_video(&frame))
      << "the third frame found the ring full";

  // Sound stops being queued at its limit and nothing runs over.
  for (int i = 0; i < 80 && queued() < DV_INPUT_AUDIO_LIMIT; i++) {
    int before = queued();
    bus.feed(kChannel, source.data(), kPAL.frame_size, kPAL.frame_size);
    ASSERT_TRUE(vztest::wait_until([&] { return queued() > before; })) << i;
  }
  EXPECT_GE(queued(), DV_INPUT_AUDIO_LIMIT);
  bus.feed(kChannel, source.data(), kPAL.frame_size, kPAL.frame_size);
  bus.feed(kChannel, source.data(), kPAL.frame_size, kPAL.frame_size);
  input.buffer_lock->lock("test");
  EXPECT_LT(input.audio_samples, DV_INPUT_AUDIO_LIMIT + 1920);
  input.buffer_lock->unlock();
  std::vector<char> sound(2048 * 4);
  EXPECT_EQ(0, input.read_audio(sound.data(), 2048));
}

// Transports that can't reach the bus.
TEST_F(DV1394, MissingDevicesAndHandles) {
  bus.handles_available = 0;
  {
    Device1394Input input;
    EXPECT_EQ(
        0, input.open("/nowhere/dv", 0, kChannel, 2, 2, 48000, 16, 720, 480));
    VFrame frame;
    EXPECT_EQ(1, input.read_video(&frame));
    std::vector<char> sound(4 * 100, 7);
    EXPECT_EQ(1, input.read_audio(sound.data(), 100));
    EXPECT_EQ(7, sound[0]) << "a timed-out read leaves the buffer alone";
  }
  VideoDevice device;
  device.out_config->driver = PLAYBACK_1394;
  {
    Device1394Output output(&device);
    EXPECT_EQ(1,
              output.open("/nowhere/video", 0, kChannel, 2, 2, 16, 48000, 3));
  }
  {
    IEC61883Input input;
    EXPECT_EQ(1, input.open(0, kChannel, 2, 2, 48000, 16, 720, 480));
  }
  // The drivers don't play into a transport that reached nothing: the
  // audio device reports it and the engine goes on without sound.
  bus.devices_available = 0;
  for (int driver : {AUDIO_1394, AUDIO_DV1394, AUDIO_IEC61883}) {
    AudioOutConfig config(0);
    config.driver = driver;
    AudioDevice audio;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, audio.open_output(&config, 48000, 4096, 2, 0)) << driver;
    testing::internal::GetCapturedStderr();
    EXPECT_STRNE("", audio.get_open_error()) << driver;
    audio.close_all();
  }
  for (int driver : {PLAYBACK_1394, PLAYBACK_DV1394, PLAYBACK_IEC61883}) {
    VideoOutConfig config;
    config.driver = driver;
    VideoDevice video;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, video.open_output(&config, 25, 720, 480, nullptr, 0))
        << driver;
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(video.get_output_base()) << driver;
  }
  bus.devices_available = 1;
  {
    IEC61883Output output(&device);
    EXPECT_EQ(0, output.open(0, kChannel, 2, 2, 16, 48000, 3));
    VFrame frame;
    std::vector<uint8_t> bytes(DV1394_NTSC_FRAME, 0);
    compressed(frame, bytes);
    output.write_frame(&frame);
    EXPECT_EQ(0, output.buffer_valid[0])
        << "nothing is queued for a bus that isn't there";
  }
}

// The receive callback takes its length from the bus: a frame longer than
// a slot is refused instead of running over it.
TEST_F(DV1394, AReceivedFrameLongerThanASlotIsRefused) {
  IEC61883Input input;
  ASSERT_EQ(0, input.open(0, kChannel, 2, 2, 48000, 16, 720, 576));
  std::vector<unsigned char> big(DV1394_PAL_FRAME + 56000, 0x1F);
  EXPECT_EQ(0, input.write_frame(big.data(), (int)big.size(), 1));
  EXPECT_EQ(0, input.buffer_valid[0]);
  EXPECT_EQ(0, input.write_frame(big.data(), -5, 1));
  // An incomplete frame of a proper size is still kept.
  EXPECT_EQ(0, input.write_frame(big.data(), DV1394_PAL_FRAME, 0));
  EXPECT_EQ(1, input.buffer_valid[0]);
}

// Once the ring has gone round, a frame cut short on the bus (its last
// packets lost) is handed out with nothing of the frame its slot held the
// round before: the part that never came is zeros.
TEST_F(DV1394, AFrameCutShortAfterTheRingWrapsHoldsNothingOfTheOneBefore) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  std::vector<uint8_t> source = make_dv(kPAL, 4);
  ASSERT_EQ((size_t)4 * kPAL.frame_size, source.size());
  IEC61883Input input;
  ASSERT_EQ(0, input.open(0, kChannel, 2, 2, 48000, 16, 720, 576));
  VFrame frame;
  auto next = [&] {
    EXPECT_EQ(0, input.read_video(&frame));
    return std::vector<uint8_t>(frame.get_data(),
                                frame.get_data() + frame.get_compressed_size());
  };
  // Two whole frames fill both slots and are read.
  bus.feed(kChannel, source.data(), 2L * kPAL.frame_size, kPAL.frame_size);
  ASSERT_EQ(next(), frame_of(source, kPAL, 0));
  ASSERT_EQ(next(), frame_of(source, kPAL, 1));
  // Frame 2 loses its second half: frame 3's first packet ends it. It goes
  // into slot 0, which held frame 0.
  const long half = kPAL.frame_size / DV1394_PAYLOAD / 2 * DV1394_PAYLOAD;
  bus.feed(kChannel, source.data() + 2L * kPAL.frame_size, half, half);
  bus.feed(kChannel, source.data() + 3L * kPAL.frame_size, kPAL.frame_size,
           kPAL.frame_size);
  std::vector<uint8_t> cut = next();
  std::vector<uint8_t> want(source.begin() + 2L * kPAL.frame_size,
                            source.begin() + 2L * kPAL.frame_size + half);
  want.resize(kPAL.frame_size, 0);
  EXPECT_TRUE(cut == want) << "frame 2 followed by what came of it";
  EXPECT_EQ(next(), frame_of(source, kPAL, 3));
}

// A sender's slot keeps the size of the first frame written into it; a
// larger frame later gets room instead of running over the end.
TEST_F(DV1394, AFrameLargerThanItsSlotGetsRoom) {
  VideoDevice device;
  device.out_config->driver = PLAYBACK_1394;
  device.output_h = 480;
  Device1394Output output(&device);
  ASSERT_EQ(0, output.open("/dev/video1394", 0, kChannel, 1, 2, 16, 48000, 3));
  VFrame frame;
  compressed(frame, std::vector<uint8_t>(DV1394_NTSC_FRAME, 1));
  output.write_frame(&frame);
  auto slot_free = [&] {
    output.buffer_lock->lock("test");
    int valid = output.buffer_valid[0];
    output.buffer_lock->unlock();
    return !valid;
  };
  ASSERT_TRUE(vztest::wait_until(slot_free));
  std::vector<uint8_t> larger(DV1394_PAL_FRAME, 2);
  compressed(frame, larger);
  output.write_frame(&frame);
  output.buffer_lock->lock("test");
  EXPECT_EQ(DV1394_PAL_FRAME, output.buffer_size[0]);
  EXPECT_EQ(0, memcmp(output.buffer[0], larger.data(), larger.size()));
  output.buffer_lock->unlock();
}

// Before any picture arrives a PAL output sends PAL frames, with the sound
// written so far in them.
TEST_F(DV1394, APALOutputSendsPALFramesBeforeItsFirstPicture) {
  IEC61883Input receiver;
  ASSERT_EQ(0, receiver.open(0, kChannel, 64, 2, 48000, 16, 720, 576));
  VideoDevice device;
  device.out_config->driver = PLAYBACK_IEC61883;
  device.output_h = 576;
  IEC61883Output output(&device);
  ASSERT_EQ(0, output.open(0, kChannel, 4, 2, 16, 48000, 3));
  std::vector<int16_t> sound(2 * 9600);
  for (size_t i = 0; i < sound.size(); i++)
    sound[i] = (int16_t)(i * 13 % 20000 - 10000);
  output.write_samples((char *)sound.data(), 9600);
  VFrame frame;
  ASSERT_EQ(0, receiver.read_video(&frame));
  EXPECT_EQ(DV1394_PAL_FRAME, frame.get_compressed_size());
  EXPECT_TRUE(frame.get_data()[3] & 0x80) << "the header block says 625/50";
  std::vector<int16_t> heard(2 * 1920);
  ASSERT_EQ(0, receiver.read_audio((char *)heard.data(), 1920));
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), sound.begin()));
}

TEST_F(DV1394, WritersRespectTheQueueLimitAndAnInterrupt) {
  VideoDevice device;
  device.out_config->driver = PLAYBACK_1394;
  std::vector<char> sound((size_t)(OUTPUT_SAMPLES + 1) * 4);
  {
    Device1394Output output(&device);
    ASSERT_EQ(0,
              output.open("/dev/video1394", 0, kChannel, 2, 2, 16, 48000, 3));
    output.write_samples(sound.data(), OUTPUT_SAMPLES + 1);
    EXPECT_EQ(0, output.audio_samples)
        << "more than the queue holds is refused";
  }
  {
    Device1394Output output(&device);
    ASSERT_EQ(0,
              output.open("/dev/video1394", 0, kChannel, 2, 2, 16, 48000, 3));
    output.write_samples(sound.data(), OUTPUT_SAMPLES);
    auto queued = [&] {
      output.buffer_lock->lock("test");
      int samples = output.audio_samples;
      output.buffer_lock->unlock();
      return samples;
    };
    EXPECT_GE(queued() + output.get_audio_position(), OUTPUT_SAMPLES);
    output.interrupt();
    int before = queued();
    output.write_samples(sound.data(), 100);
    VFrame frame;
    compressed(frame, std::vector<uint8_t>(DV1394_NTSC_FRAME, 0));
    output.write_frame(&frame);
    EXPECT_LE(queued(), before);
    output.buffer_lock->lock("test");
    EXPECT_EQ(0, output.have_video) << "nothing is taken after an interrupt";
    output.buffer_lock->unlock();
  }
}

// Recording DV with the 1394 audio and video drivers: the audio driver
// opens the one receiver and the video driver reads from it too; it stays
// for the audio driver when the video device closes.
TEST_F(DV1394, CaptureDriversShareTheAudioDriversReceiver) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  std::vector<uint8_t> source = make_dv(kPAL, 4);
  ASSERT_EQ((size_t)4 * kPAL.frame_size, source.size());
  AudioInConfig audio_in;
  audio_in.driver = AUDIO_DV1394;
  VideoInConfig video_in;
  video_in.driver = CAPTURE_DV1394;
  video_in.h = 576;
  AudioDevice audio;
  ASSERT_EQ(0, audio.open_input(&audio_in, &video_in, 48000, 1920, 2, 0));
  Audio1394 *audio_driver = dynamic_cast<Audio1394 *>(audio.lowlevel_in);
  ASSERT_TRUE(audio_driver && audio_driver->input_thread);
  auto video = std::make_unique<VideoDevice>();
  video->set_adevice(&audio);
  ASSERT_EQ(0, video->open_input(&video_in, 0, 0, 1, 25));
  VDevice1394 *video_driver = dynamic_cast<VDevice1394 *>(video->input_base);
  ASSERT_TRUE(video_driver);
  EXPECT_EQ(audio_driver->input_thread, video_driver->input_thread);
  EXPECT_EQ(1, bus.devices_opened);

  bus.feed(kChannel, source.data(), 2L * kPAL.frame_size, kPAL.frame_size);
  VFrame frame;
  ASSERT_EQ(0, video->read_buffer(&frame));
  ASSERT_EQ(kPAL.frame_size, frame.get_compressed_size());
  EXPECT_EQ(0, memcmp(frame.get_data(), source.data(), kPAL.frame_size));
  std::vector<char> sound(1920 * 4);
  EXPECT_EQ(0, audio_driver->read_buffer(sound.data(), (int)sound.size()));
  video->close_all();
  video.reset();

  bus.feed(kChannel, source.data() + 2L * kPAL.frame_size, 2L * kPAL.frame_size,
           kPAL.frame_size);
  ASSERT_TRUE(vztest::wait_until([&] {
    DVInputRing *ring = audio_driver->input_thread;
    ring->buffer_lock->lock("test");
    int samples = ring->audio_samples;
    ring->buffer_lock->unlock();
    return samples >= 3 * 1920;
  })) << "the receiver kept running for the audio device";
  audio.close_all();
}

// Playing with audio driver 5 and video driver 13: the output the audio
// driver made carries both, and as an audio-made output it sends NTSC.
TEST_F(DV1394, PlaybackDriversShareTheAudioDriversOutput) {
  IEC61883Input receiver;
  ASSERT_EQ(0, receiver.open(0, kChannel, 64, 2, 48000, 16, 720, 480));
  AudioOutConfig audio_out(0);
  audio_out.driver = AUDIO_1394;
  AudioDevice audio;
  ASSERT_EQ(0, audio.open_output(&audio_out, 48000, 4096, 2, 0));
  Audio1394 *audio_driver = dynamic_cast<Audio1394 *>(audio.lowlevel_out);
  ASSERT_TRUE(audio_driver && audio_driver->output_thread);
  VideoOutConfig video_out;
  video_out.driver = PLAYBACK_1394;
  VideoDevice video;
  video.set_adevice(&audio);
  ASSERT_EQ(0, video.open_output(&video_out, 25, 720, 576, nullptr, 0));
  VDevice1394 *video_driver = dynamic_cast<VDevice1394 *>(video.output_base);
  ASSERT_TRUE(video_driver);
  EXPECT_EQ(audio_driver->output_thread, video_driver->output_thread);
  EXPECT_EQ(1, bus.devices_opened);

  // 7680 bytes are 1920 sample frames of 16-bit stereo.
  std::vector<char> sound(7680, 0);
  audio_driver->write_buffer(sound.data(), 7680);
  Device1394Output *output = audio_driver->output_thread;
  output->buffer_lock->lock("test");
  EXPECT_EQ(1920, output->audio_samples);
  output->buffer_lock->unlock();

  VFrame *picture = nullptr;
  ASSERT_EQ(0, video.new_output_buffer(&picture, GX_RGB888));
  ASSERT_TRUE(picture);
  VFrame *again = nullptr;
  video.new_output_buffer(&again, GX_RGB888);
  EXPECT_EQ(picture, again) << "the same frame for the same model";
  memset(picture->get_data(), 0xC0,
         (size_t)picture->get_w() * picture->get_h() * 3);
  video.write_buffer(picture, nullptr);
  VFrame frame;
  int pictures = 0;
  for (int i = 0; i < 400 && !pictures; i++) {
    if (receiver.read_video(&frame)) continue;
    EXPECT_EQ(DV1394_NTSC_FRAME, frame.get_compressed_size());
    // A frame of the written light picture, not the grey blank.
    std::vector<uint8_t> bytes(frame.get_data(),
                               frame.get_data() + DV1394_NTSC_FRAME);
    std::vector<uint8_t> decoded = libdv_picture(bytes, kNTSC);
    if (decoded[720 * 2 * 240 + 720] > 0xA0) pictures++;
  }
  EXPECT_EQ(1, pictures);
  video.close_all();
  audio.interrupt_playback();
  audio.close_all();
}

// A video driver whose audio device has not opened its 1394 driver has
// nothing to play into or read from; it says so instead of crashing.
TEST_F(DV1394, BorrowedTransportsThatAreMissingAreChecked) {
  AudioDevice audio;
  audio.out_settings->driver = AUDIO_1394;
  audio.in_settings->driver = AUDIO_DV1394;
  VideoDevice video;
  video.set_adevice(&audio);
  VideoOutConfig video_out;
  video_out.driver = PLAYBACK_1394;
  ASSERT_EQ(0, video.open_output(&video_out, 25, 720, 480, nullptr, 0));
  VFrame *picture = nullptr;
  video.new_output_buffer(&picture, GX_RGB888);
  ASSERT_TRUE(picture);
  EXPECT_EQ(0, video.write_buffer(picture, nullptr));
  VDevice1394 driver(&video);
  VideoInConfig video_in;
  video_in.driver = CAPTURE_DV1394;
  video.in_config->copy_from(&video_in);
  EXPECT_EQ(0, driver.open_input());
  VFrame frame;
  EXPECT_EQ(1, driver.read_buffer(&frame));
  EXPECT_EQ(0, driver.write_buffer(&frame, nullptr));
  EXPECT_EQ(0, bus.devices_opened);
  video.close_all();
}

}  // namespace

namespace {

// The dv1394 driver takes a transmit delay of 2 or 3 frames; the audio
// clock of a dv1394 output stays that many frames' worth of samples
// behind what was encoded.
TEST_F(DV1394, Dv1394OutputsKeepASytOfTwoOrThree) {
  const struct {
    int driver, syt, kept;
  } cases[] = {
      {PLAYBACK_DV1394, 30000, 3},
      {PLAYBACK_DV1394, 2, 2},
      {PLAYBACK_DV1394, 3, 3},
      {PLAYBACK_1394, 30000, 30000},
  };
  for (const auto &c : cases) {
    VideoDevice device;
    device.out_config->driver = c.driver;
    device.output_h = 480;
    Device1394Output output(&device);
    const char *path =
        c.driver == PLAYBACK_DV1394 ? "/dev/dv1394" : "/dev/video1394";
    ASSERT_EQ(0, output.open(path, 0, kChannel, 4, 2, 16, 48000, c.syt));
    EXPECT_EQ(c.kept, output.syt) << c.driver << " " << c.syt;
    if (c.driver != PLAYBACK_DV1394) continue;
    std::vector<int16_t> sound(2 * 48000, 0);
    output.write_samples((char *)sound.data(), 48000);
    // Sample frames taken off the queue and encoded so far.
    auto taken = [&] {
      output.buffer_lock->lock("test");
      int samples = 48000 - output.audio_samples;
      output.buffer_lock->unlock();
      return samples;
    };
    ASSERT_TRUE(vztest::wait_until([&] { return taken() > 24000; }));
    // The clock runs the transmit delay behind what was encoded.
    int position = output.get_audio_position();
    EXPECT_LE(position, taken() - c.kept * 2048);
    ASSERT_TRUE(
        vztest::wait_until([&] { return output.get_audio_position() > 0; }));
  }
}

}  // namespace
