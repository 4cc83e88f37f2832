// The Buz motion-JPEG driver through the video device front, against the
// stand-in card fed with two-field JPEG frames ffmpeg makes in the run
// (each field a JPEG of its own, as the card stores them): capture in order,
// the field exchange checked by djpeg's decode, the card parameters, the
// reopening on channel and picture changes, frames the card buffer cannot
// hold, a card that gives no frame, a slow reader, a channel change while a
// read waits, the kernel port's interruptible frame wait, and playback
// wrapping around the ten output buffers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/arraylist.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/captureport.h"
#include "editor/devices/channel.h"
#include "editor/devices/chantables.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/standincard.h"
#include "editor/devices/vdevicebuz.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "tests/support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two fields a frame: a test pattern over colour bars, three frames.
struct Fields {
  Bytes top, bottom, frame;
};
std::vector<Fields> *fields;
vztest::TempDir *folder;

std::string decode(const Bytes &jpeg) {
  std::string in = folder->file("in.jpg"), out;
  vztest::write_file(in, jpeg.data(), jpeg.size());
  if (vztest::run_command("djpeg -pnm " + vztest::shell_quote(in), &out))
    return "";
  return out;
}

class BuzDevice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!vztest::have_program("ffmpeg") || !vztest::have_program("djpeg"))
      return;
    folder = new vztest::TempDir;
    fields = new std::vector<Fields>(3);
    const char *sources[] = {"testsrc", "smptebars"};
    const char *names[] = {"top", "bottom"};
    for (int f = 0; f < 2; f++)
      ASSERT_EQ(0,
                vztest::run_command(
                    "ffmpeg -v error -f lavfi -i " + std::string(sources[f]) +
                    "=size=64x24:rate=25 -frames:v 3 -f image2 " +
                    folder->file(std::string(names[f]) + "%d.jpg")));
    for (int i = 0; i < 3; i++) {
      Fields &frame = (*fields)[i];
      ASSERT_TRUE(vztest::read_file(
          folder->file("top" + std::to_string(i + 1) + ".jpg"), frame.top));
      ASSERT_TRUE(vztest::read_file(
          folder->file("bottom" + std::to_string(i + 1) + ".jpg"),
          frame.bottom));
      frame.frame = frame.top;
      frame.frame.insert(frame.frame.end(), frame.bottom.begin(),
                         frame.bottom.end());
    }
  }
  static void TearDownTestSuite() {
    delete fields;
    fields = nullptr;
    delete folder;
    folder = nullptr;
  }

  void SetUp() override {
    if (!fields) GTEST_SKIP() << "no ffmpeg or djpeg";
    card.install();
    // A frame every 2 ms, so a card nobody reads from does not spin.
    card.delay_ms = 2;
    for (Fields &f : *fields) card.jpeg_frames.push_back(f.frame);
    in.driver = CAPTURE_BUZ;
    strcpy(in.buz_in_device, "/dev/buz-in");
    in.w = 720;
    in.h = 480;
    in.capture_length = 2;
    out.driver = PLAYBACK_BUZ;
    strcpy(out.buz_out_device, "/dev/buz-out");
  }
  void TearDown() override {
    device.close_all();
    EXPECT_EQ(card.open_ports(), 0) << "the driver left the card open";
  }

  void open_capture(int frame_timeout = 5000000) {
    device.set_quality(77);
    device.open_input(&in, 0, 0, 1, 25);
    ASSERT_TRUE(device.capture_open);
    buz()->frame_timeout = frame_timeout;
    buz()->retry_pause = 1;
  }
  VDeviceBUZ *buz() { return (VDeviceBUZ *)device.input_base; }
  // The card fills frames only when the test lets it: with frames coming
  // at their own pace, a reader slowed by the machine's load would find
  // the ring full and miss some.
  void pace_card() { card.set_stall(1); }
  // The next frame the paced card fills, as the reader gets it.
  Bytes next_frame() {
    card.release_frames(1);
    Bytes frame;
    EXPECT_TRUE(vztest::wait_until([&] { return !(frame = read()).empty(); }));
    return frame;
  }
  Bytes read() {
    VFrame frame;
    frame.set_compressed_size(0);
    device.read_buffer(&frame);
    return Bytes(frame.get_data(),
                 frame.get_data() + frame.get_compressed_size());
  }

  StandinCard card;
  VideoInConfig in;
  VideoOutConfig out;
  VideoDevice device;
};

TEST_F(BuzDevice, CaptureHandsOutTheCardsFramesInOrderWithTheFieldSize) {
  open_capture();
  // Opening sets the usage only; the card opens at the first read.
  EXPECT_EQ(card.opens(), 0);
  EXPECT_TRUE(device.channel->use_norm && device.channel->use_input);
  EXPECT_FALSE(device.channel->use_freq);
  EXPECT_TRUE(device.picture->use_brightness && device.picture->use_whiteness);
  // Five frames go twice round the ring of two.
  pace_card();
  for (int i = 0; i < 5; i++)
    ASSERT_EQ(next_frame(), (*fields)[i % 3].frame) << "frame " << i;
  EXPECT_EQ(card.last_path(), "/dev/buz-in");
  JPEGParamsBlock params = card.params();
  EXPECT_EQ(params.img_width, 720);
  EXPECT_EQ(params.img_height, 240);
  EXPECT_EQ(params.field_per_buff, 2);
  EXPECT_EQ(params.decimation, 0);
  EXPECT_EQ(params.horizontal_decimation, 1);
  EXPECT_EQ(params.quality, 77);
  EXPECT_EQ(params.app_length, 0);
  // The card's two inputs.
  ASSERT_EQ(device.get_inputs()->total, 2);
  EXPECT_STREQ(device.get_inputs()->values[0]->device_name, "Composite");
  EXPECT_STREQ(device.get_inputs()->values[1]->device_name, "S-Video");
}

TEST_F(BuzDevice, WithTheFieldOrderSetTheSecondFieldComesFirst) {
  device.set_field_order(1);
  open_capture();
  pace_card();
  for (int i = 0; i < 3; i++) {
    const Fields &f = (*fields)[i];
    Bytes got = next_frame();
    Bytes swapped = f.bottom;
    swapped.insert(swapped.end(), f.top.begin(), f.top.end());
    ASSERT_EQ(got, swapped) << "frame " << i;
    // djpeg decodes the first field it finds: now the colour bars.
    std::string picture = decode(got);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture, decode(f.bottom));
    EXPECT_NE(picture, decode(f.top));
  }
}

TEST_F(BuzDevice, ChannelAndPictureChangesReopenTheCard) {
  open_capture();
  ASSERT_EQ(read(), (*fields)[0].frame);
  struct Case {
    int input, norm, sent;
  } cases[] = {{1, PAL, TVMODE_PAL},
               {0, SECAM, TVMODE_SECAM},
               {0, NTSC, TVMODE_NTSC},
               {1, 9, TVMODE_NTSC}};
  int opens = card.opens();
  for (const Case &c : cases) {
    Channel channel;
    channel.input = c.input;
    channel.norm = c.norm;
    size_t before = card.channels_set().size();
    device.set_channel(&channel);
    std::vector<TVChannelBlock> sent = card.channels_set();
    // Sent twice.
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent.back().channel, c.input);
    EXPECT_EQ(sent.back().norm, c.sent) << c.norm;
    EXPECT_EQ(card.opens(), ++opens);
  }
  PictureConfig picture(nullptr);
  picture.brightness = 50;
  picture.hue = -100;
  picture.color = 0;
  picture.contrast = 100;
  picture.whiteness = -1;
  device.set_picture(&picture);
  EXPECT_EQ(card.opens(), ++opens);
  TVPictureBlock sent = card.pictures_set().back();
  EXPECT_EQ(sent.brightness, 49151);
  EXPECT_EQ(sent.hue, 1);
  EXPECT_EQ(sent.colour, 32768);
  EXPECT_EQ(sent.contrast, 65535);
  EXPECT_EQ(sent.whiteness, 32440);
  // Every opening appends the two inputs again.
  EXPECT_EQ(device.get_inputs()->total, 2 * (1 + 4 + 1));
  // Frames still come after the reopenings.
  EXPECT_FALSE(read().empty());
}

TEST_F(BuzDevice, AFrameLongerThanTheCardBufferIsDroppedAndTheBufferGivenBack) {
  card.reported_length = JPEGCARD_BUFFER_SIZE + 1;
  open_capture(100000);
  // Nothing is copied past the card's buffer: no frame at all.
  EXPECT_TRUE(read().empty());
  ASSERT_TRUE(vztest::wait_until([&] { return card.serial() >= 3; }));
  int given = 0;
  for (unsigned long code : card.requests()) given += code == JPEGREQ_QBUF_CAPT;
  // Two at the opening, then one for each sync.
  EXPECT_GE(given, 2 + 2);
  card.set_reported_length(0);
  EXPECT_TRUE(vztest::wait_until([&] { return !read().empty(); }));
}

TEST_F(BuzDevice, NoFrameInTimeGivesNoFrameAndTheNextFrameIsNotSkipped) {
  card.set_stall(1);
  open_capture(20000);
  VFrame frame;
  frame.allocate_compressed_data(16);
  frame.set_compressed_size(3);
  EXPECT_EQ(device.read_buffer(&frame), 0);
  EXPECT_EQ(frame.get_compressed_size(), 3)
      << "a frame was handed out on a time-out";
  EXPECT_TRUE(read().empty());
  ASSERT_TRUE(buz()->input_thread);
  EXPECT_EQ(buz()->input_thread->current_outbuffer, 0);
  EXPECT_EQ(buz()->input_thread->current_inbuffer, 0);
  // The first frame the card gives is the first handed out, and the ones
  // after it follow.
  EXPECT_EQ(next_frame(), (*fields)[0].frame);
  EXPECT_EQ(next_frame(), (*fields)[1].frame);
  EXPECT_EQ(next_frame(), (*fields)[2].frame);
}

TEST_F(BuzDevice, ASlowReaderMissesFramesWhileTheRingIsFull) {
  open_capture();
  pace_card();
  // The first read opens the card; then the card fills six frames while
  // nothing is read, and the capture thread has dealt with them all.
  ASSERT_EQ(next_frame(), (*fields)[0].frame);
  card.release_frames(6);
  ASSERT_TRUE(card.wait_stalled(5000));
  ASSERT_EQ(card.serial(), 7);
  // The ring of two kept the two frames after the one read; the rest went.
  EXPECT_EQ(read(), (*fields)[1].frame);
  EXPECT_EQ(read(), (*fields)[2].frame);
  // The frame after the missed ones is the next the card fills.
  EXPECT_EQ(next_frame(), (*fields)[7 % 3].frame);
  int given = 0;
  std::vector<unsigned long> requests = card.requests();
  for (unsigned long code : requests) given += code == JPEGREQ_QBUF_CAPT;
  int syncs = 0;
  for (unsigned long code : requests) syncs += code == JPEGREQ_SYNC;
  // Every buffer the card filled went back to it.
  EXPECT_GE(given, 2 + syncs - 1);
}

TEST_F(BuzDevice, ACardThatCannotBeOpenedIsTriedAgainAtEachRead) {
  card.fail_open = 1;
  open_capture();
  EXPECT_TRUE(read().empty());
  EXPECT_TRUE(read().empty());
  EXPECT_EQ(card.opens(), 2);
  card.fail_open = 0;
  EXPECT_EQ(read(), (*fields)[0].frame);
}

// A read waiting for a frame holds no lock that a channel change needs: the
// card is reopened while the read still waits, and the read then gets the
// reopened card's first frame.
TEST_F(BuzDevice, AChannelChangeIsNotHeldUpByAReadWaitingForAFrame) {
  // Long enough that a read still waiting when the change is done has
  // not run out of time.
  open_capture(120000000);
  pace_card();
  std::atomic<int> read_done{0};
  Bytes got;
  std::thread reader([&] {
    got = read();
    read_done = 1;
  });
  // The read has opened the card and the capture thread waits on it.
  ASSERT_TRUE(card.wait_stalled(5000));
  int opens = card.opens();
  Channel channel;
  channel.input = 1;
  channel.norm = PAL;
  device.set_channel(&channel);
  EXPECT_EQ(card.opens(), opens + 1);
  EXPECT_FALSE(read_done) << "the channel change waited for the read";
  card.release_frames(1);
  reader.join();
  EXPECT_EQ(got, (*fields)[0].frame);
}

// The kernel port's frame wait ends at an interrupt instead of needing
// its thread cancelled: here on a pipe, where no frame ever comes.
TEST(BuzKernelPort, AnInterruptEndsTheFrameWaitAndTheLaterOnes) {
  vztest::TempDir dir;
  std::string path = dir.file("card");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::unique_ptr<CapturePort> port(CapturePorts::open(path.c_str(), O_RDWR));
  ASSERT_TRUE(port);
  std::atomic<pid_t> waiter{0};
  int result = 0, error = 0;
  std::thread thread([&] {
    waiter = (pid_t)syscall(SYS_gettid);
    JPEGSyncBlock sync;
    result = port->request(JPEGREQ_SYNC, &sync);
    error = errno;
  });
  // Blocked in its wait (poll or ppoll) before the interrupt.
  ASSERT_TRUE(vztest::wait_until([&] {
    std::string text;
    if (!waiter ||
        !vztest::read_file(
            "/proc/self/task/" + std::to_string(waiter) + "/syscall", text))
      return false;
    int number = atoi(text.c_str());
    return number == SYS_poll || number == SYS_ppoll;
  }));
  port->interrupt();
  thread.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, EINTR);
  JPEGSyncBlock sync;
  EXPECT_EQ(port->request(JPEGREQ_SYNC, &sync), -1);
  EXPECT_EQ(errno, EINTR);
}

class BuzPlayback : public BuzDevice {
 protected:
  void open_playback(int w = 64, int h = 48) {
    device.set_quality(90);
    ASSERT_EQ(device.open_output(&out, 25, w, h, nullptr, 0), 0);
  }
  // The JPEG data of a played buffer: up to its last end-of-image marker.
  static Bytes jpeg_of(const Bytes &buffer, size_t size) {
    return Bytes(buffer.begin(), buffer.begin() + size);
  }
};

TEST_F(BuzPlayback, FramesWrapAroundTheTenOutputBuffers) {
  open_playback();
  EXPECT_EQ(card.opens(), 0);
  std::vector<int> expected;
  for (int i = 0; i < 25; i++) {
    VFrame frame;
    const Bytes &jpeg = (*fields)[i % 3].frame;
    frame.allocate_compressed_data(jpeg.size());
    memcpy(frame.get_data(), jpeg.data(), jpeg.size());
    frame.set_compressed_size(jpeg.size());
    ASSERT_EQ(device.write_buffer(&frame, nullptr), 0);
    expected.push_back(i % 10);
  }
  EXPECT_EQ(card.played(), expected);
  VDeviceBUZ *buz = (VDeviceBUZ *)device.get_output_base();
  EXPECT_EQ(buz->total_loops, 2);
  EXPECT_EQ(buz->output_number, 5);
  std::vector<Bytes> played = card.played_data();
  for (int i = 0; i < 25; i++)
    ASSERT_EQ(jpeg_of(played[i], (*fields)[i % 3].frame.size()),
              (*fields)[i % 3].frame)
        << i;
  EXPECT_EQ(card.last_path(), "/dev/buz-out");
  JPEGParamsBlock params = card.params();
  EXPECT_EQ(params.img_width, 64);
  EXPECT_EQ(params.img_height, 24);
  EXPECT_EQ(params.decimation, 1);
  EXPECT_EQ(params.field_per_buff, 2);
}

TEST_F(BuzPlayback, SwappedFieldsArePlayedSecondFieldFirst) {
  out.buz_swap_fields = 1;
  open_playback();
  const Fields &f = (*fields)[1];
  VFrame frame;
  frame.allocate_compressed_data(f.frame.size());
  memcpy(frame.get_data(), f.frame.data(), f.frame.size());
  frame.set_compressed_size(f.frame.size());
  device.write_buffer(&frame, nullptr);
  Bytes played = jpeg_of(card.played_data().at(0), f.frame.size());
  EXPECT_EQ(decode(played), decode(f.bottom));
  Bytes expected = f.bottom;
  expected.insert(expected.end(), f.top.begin(), f.top.end());
  EXPECT_EQ(played, expected);
}

TEST_F(BuzPlayback, UncompressedFramesAreCompressedIntoTwoFields) {
  open_playback();
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_RGB888);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->get_w(), 64);
  EXPECT_EQ(frame->get_h(), 48);
  // The same model keeps the frame; compressed gives an empty one.
  VFrame *again = nullptr;
  device.new_output_buffer(&again, GX_RGB888);
  EXPECT_EQ(again, frame);
  VFrame *compressed = nullptr;
  device.new_output_buffer(&compressed, GX_COMPRESSED);
  ASSERT_TRUE(compressed);
  EXPECT_EQ(compressed->get_color_model(), GX_COMPRESSED);
  EXPECT_EQ(compressed->get_compressed_size(), 0);
  device.new_output_buffer(&frame, GX_RGB888);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) {
      unsigned char *pixel = frame->get_rows()[y] + 3 * x;
      pixel[0] = 200;
      pixel[1] = 40;
      pixel[2] = 90;
    }
  ASSERT_EQ(device.write_buffer(frame, nullptr), 0);
  ASSERT_EQ(card.played().size(), 1u);
  std::string picture = decode(card.played_data()[0]);
  // One field: 64 x 24 of the frame's colour.
  std::string header = "P6\n64 24\n255\n";
  ASSERT_EQ(picture.compare(0, header.size(), header), 0)
      << picture.substr(0, 16);
  ASSERT_EQ(picture.size(), header.size() + 64 * 24 * 3);
  const unsigned char *pixel = (const unsigned char *)picture.data() +
                               header.size() + 3 * (12 * 64 + 30);
  EXPECT_NEAR(pixel[0], 200, 6);
  EXPECT_NEAR(pixel[1], 40, 6);
  EXPECT_NEAR(pixel[2], 90, 6);
  ArrayList<int> *strategies =
      (ArrayList<int> *)device.get_output_base()->get_render_strategies();
  ASSERT_EQ(strategies->total, 1);
  EXPECT_EQ(strategies->values[0], 5);
}

TEST_F(BuzPlayback, AFrameLargerThanTheCardBufferIsNotPlayed) {
  open_playback();
  VFrame big;
  big.allocate_compressed_data(JPEGCARD_BUFFER_SIZE + 100);
  memset(big.get_data(), 0xab, JPEGCARD_BUFFER_SIZE + 100);
  big.set_compressed_size(JPEGCARD_BUFFER_SIZE + 100);
  EXPECT_EQ(device.write_buffer(&big, nullptr), 0);
  EXPECT_TRUE(card.played().empty());
  VDeviceBUZ *buz = (VDeviceBUZ *)device.get_output_base();
  EXPECT_EQ(buz->output_number, 0);
  // The next frame that fits takes the first buffer.
  const Bytes &jpeg = (*fields)[0].frame;
  VFrame frame;
  frame.allocate_compressed_data(jpeg.size());
  memcpy(frame.get_data(), jpeg.data(), jpeg.size());
  frame.set_compressed_size(jpeg.size());
  device.write_buffer(&frame, nullptr);
  EXPECT_EQ(card.played(), std::vector<int>{0});
}

TEST_F(BuzPlayback, AnOutputChannelReopensTheCardWithItsInputAndNorm) {
  open_playback();
  struct Case {
    int input, norm, sent;
  } cases[] = {{1, PAL, TVMODE_PAL},
               {0, SECAM, TVMODE_SECAM},
               {1, NTSC, TVMODE_NTSC},
               {0, 9, TVMODE_PAL}};
  for (const Case &c : cases) {
    Channel channel;
    channel.input = c.input;
    channel.norm = c.norm;
    size_t before = card.channels_set().size();
    device.set_channel(&channel);
    std::vector<TVChannelBlock> sent = card.channels_set();
    // Once on this side.
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().channel, c.input);
    EXPECT_EQ(sent.back().norm, c.sent) << c.norm;
  }
  // Reopened: the buffers start again from the first.
  const Bytes &jpeg = (*fields)[0].frame;
  VFrame frame;
  frame.allocate_compressed_data(jpeg.size());
  memcpy(frame.get_data(), jpeg.data(), jpeg.size());
  frame.set_compressed_size(jpeg.size());
  device.write_buffer(&frame, nullptr);
  device.write_buffer(&frame, nullptr);
  Channel again;
  device.set_channel(&again);
  device.write_buffer(&frame, nullptr);
  EXPECT_EQ(card.played(), (std::vector<int>{0, 1, 0}));
}

TEST_F(BuzPlayback, ACardThatCannotBeOpenedPlaysNothing) {
  card.fail_open = 1;
  open_playback();
  VFrame *frame = nullptr;
  device.new_output_buffer(&frame, GX_RGB888);
  EXPECT_EQ(device.write_buffer(frame, nullptr), 0);
  EXPECT_EQ(device.write_buffer(frame, nullptr), 0);
  EXPECT_EQ(card.opens(), 2);
  EXPECT_TRUE(card.played().empty());
}

}  // namespace
