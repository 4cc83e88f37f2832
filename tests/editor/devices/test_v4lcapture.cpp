// Video4Linux capture through the video device front, against the stand-in
// card: the inputs it lists, the palette chosen for the destination's model,
// blue-first pixels handed out red first, the ring asked for frame by frame,
// tuning words, picture controls, the signal, and a card whose ring query
// fails, whose mapping fails or whose frame waits stall.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <thread>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/channel.h"
#include "editor/devices/chantables.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/standincard.h"
#include "editor/devices/vdevicev4l.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "tests/support/testsupport.h"

namespace {

class V4LCapture : public testing::Test {
 protected:
  void SetUp() override {
    card.install();
    config.driver = CAPTURE_V4L;
    strcpy(config.v4l_in_device, "/dev/video7");
    config.w = 64;
    config.h = 48;
    config.capture_length = 2;
  }
  void TearDown() override {
    device.close_all();
    EXPECT_EQ(card.open_ports(), 0) << "the driver left the card open";
  }

  // Opens capture and sets the card up for frames of the asset's model.
  int open(int format, int use_alpha = 0) {
    device.open_input(&config, 0, 0, 1, 25);
    Asset *asset = new Asset("/tmp/take");
    asset->format = format;
    asset->png_use_alpha = use_alpha;
    int model = device.get_best_colormodel(asset);
    Garbage::delete_object(asset);
    return model;
  }
  VDeviceV4L *driver() { return (VDeviceV4L *)device.input_base; }

  StandinCard card;
  VideoInConfig config;
  VideoDevice device;
};

TEST_F(V4LCapture, OpeningListsAtMostTwentyInputsAndClosesTheCardAgain) {
  struct Case {
    int inputs, listed;
  } cases[] = {{3, 3}, {20, 20}, {25, 20}, {0, 0}};
  for (const Case &c : cases) {
    card.input_names.clear();
    for (int i = 0; i < c.inputs; i++)
      card.input_names.push_back("Input " + std::to_string(i));
    VideoDevice device;
    device.open_input(&config, 0, 0, 1, 25);
    EXPECT_TRUE(device.capture_open);
    ASSERT_EQ(device.get_inputs()->total, c.listed) << c.inputs;
    if (c.listed)
      EXPECT_STREQ(device.get_inputs()->values[c.listed - 1]->device_name,
                   ("Input " + std::to_string(c.listed - 1)).c_str());
    EXPECT_EQ(card.open_ports(), 0);
    EXPECT_EQ(card.last_path(), "/dev/video7");
    // Every setting the card takes is offered to the channel and picture
    // windows.
    Channel *channel = device.channel;
    EXPECT_TRUE(channel->use_freq && channel->use_fine && channel->use_norm &&
                channel->use_input && channel->has_scanning);
    PictureConfig *picture = device.picture;
    EXPECT_TRUE(picture->use_brightness && picture->use_contrast &&
                picture->use_color && picture->use_hue &&
                picture->use_whiteness);
    device.close_all();
    EXPECT_EQ(device.get_inputs()->total, 0);
  }
}

TEST_F(V4LCapture, ACardThatCannotBeOpenedLeavesCaptureClosed) {
  card.fail_open = 1;
  device.open_input(&config, 0, 0, 1, 25);
  EXPECT_FALSE(device.capture_open);
  VFrame frame(nullptr, 64, 48, GX_RGB888, -1);
  memset(frame.get_data(), 7, frame.get_data_size());
  EXPECT_EQ(device.read_buffer(&frame), 0);
  EXPECT_EQ(frame.get_data()[0], 7);
}

TEST_F(V4LCapture, BlueFirstPixelsArriveRedFirstFrameAfterFrame) {
  // A window larger than the card's is cut to the card's, and the capture
  // settings learn the size it took.
  config.w = 1000;
  config.h = 48;
  card.max_w = 80;
  ASSERT_EQ(open(FILE_JPEG), GX_RGB888);
  EXPECT_EQ(device.in_config->w, 80);
  EXPECT_EQ(card.window().width, 80u);
  EXPECT_EQ(card.pictures_set().back().palette, TVPALETTE_RGB24);
  VFrame frame(nullptr, 80, 48, GX_RGB888, -1);
  for (int number = 0; number < 6; number++) {
    ASSERT_EQ(device.read_buffer(&frame), 0);
    for (int y : {0, 17, 47})
      for (int x : {0, 33, 79}) {
        unsigned char *pixel = frame.get_rows()[y] + 3 * x;
        ASSERT_EQ(pixel[0], y) << number << " " << x << "," << y;
        ASSERT_EQ(pixel[1], x) << number;
        ASSERT_EQ(pixel[2], number) << "frame " << number << " out of order";
      }
  }
}

TEST_F(V4LCapture, TheDestinationsModelChoosesThePaletteAndTheCopy) {
  struct Case {
    int format, use_alpha, model, palette;
  } cases[] = {{FILE_JPEG, 0, GX_RGB888, TVPALETTE_RGB24},
               {FILE_PNG, 1, GX_RGBA8888, TVPALETTE_RGB24},
               {FILE_OGG, 0, GX_YUV420P, TVPALETTE_YUV420P}};
  for (const Case &c : cases) {
    VideoDevice device;
    device.open_input(&config, 0, 0, 1, 25);
    Asset *asset = new Asset("/tmp/take");
    asset->format = c.format;
    asset->png_use_alpha = c.use_alpha;
    ASSERT_EQ(device.get_best_colormodel(asset), c.model);
    Garbage::delete_object(asset);
    EXPECT_EQ(card.pictures_set().back().palette, c.palette) << c.model;
    VFrame frame(nullptr, 64, 48, c.model, -1);
    device.read_buffer(&frame);
    device.read_buffer(&frame);
    int number = card.serial() - 1;
    if (c.model == GX_YUV420P) {
      EXPECT_EQ(frame.get_y()[64 * 48 - 1], number);
      EXPECT_EQ(frame.get_u()[0], 100);
      EXPECT_EQ(frame.get_v()[32 * 24 - 1], 200);
    } else {
      // The card's 24-bit pixels fill four-byte frames converted, red
      // first, opaque.
      unsigned char *pixel =
          frame.get_rows()[20] + 10 * (c.model == GX_RGB888 ? 3 : 4);
      EXPECT_EQ(pixel[0], 20);
      EXPECT_EQ(pixel[1], 10);
      EXPECT_EQ(pixel[2], number);
      if (c.model == GX_RGBA8888) EXPECT_EQ(pixel[3], 255);
    }
    device.close_all();
  }
  // The rest of the palette choice.
  struct Palette {
    int model, palette;
  } palettes[] = {{GX_YUV422P, 13},
                  {GX_YUV411P, 14},
                  {GX_YUV422, 7},
                  {GX_YUV888, 4},
                  {GX_RGB_FLOAT, 4}};
  for (const Palette &p : palettes)
    EXPECT_EQ(VDeviceV4L::translate_colormodel(p.model), p.palette) << p.model;
}

TEST_F(V4LCapture, TheRingIsAskedForFrameByFrameUpToTheCaptureLength) {
  struct Case {
    int capture_length, ring_frames;
    std::vector<int> waits;
  } cases[] = {{2, 4, {0, 1, 0, 1, 0}},
               {8, 4, {0, 1, 2, 3, 0}},
               {1, 4, {0, 0, 0}},
               {0, 4, {0, 0}}};
  for (const Case &c : cases) {
    StandinCard card;
    card.install();
    card.ring_frames = c.ring_frames;
    config.capture_length = c.capture_length;
    VideoDevice device;
    device.open_input(&config, 0, 0, 1, 25);
    Asset *asset = new Asset("/tmp/take");
    asset->format = FILE_JPEG;
    device.get_best_colormodel(asset);
    Garbage::delete_object(asset);
    VFrame frame(nullptr, 64, 48, GX_RGB888, -1);
    for (size_t i = 0; i < c.waits.size(); i++)
      ASSERT_EQ(device.read_buffer(&frame), 0);
    EXPECT_EQ(card.syncs(), c.waits) << c.capture_length;
    // Every frame waited for was asked for first, and asked for again
    // right after it was read.
    std::vector<TVCaptureBlock> captures = card.captures();
    int started = std::min(std::max(c.capture_length, 1), c.ring_frames);
    ASSERT_EQ(captures.size(), started + c.waits.size());
    for (size_t i = 0; i < c.waits.size(); i++)
      EXPECT_EQ((int)captures[started + i].frame, c.waits[i]);
    EXPECT_EQ(captures[0].width, 64u);
    EXPECT_EQ(captures[0].height, 48u);
    EXPECT_EQ(captures[0].format, (uint32_t)TVPALETTE_RGB24);
    device.close_all();
  }
}

TEST_F(V4LCapture, ChannelsAreTunedFromTheFrequencyTables) {
  open(FILE_JPEG);
  struct Case {
    int input, freqtable, entry, fine_tune, norm;
    int sent_norm;
    int frequency;  // -1: none sent
  } cases[] = {
      // NTSC broadcast channel 2 is 55250 kHz: 884 sixteenths of a MHz.
      {0, 0, 0, 10, NTSC, TVMODE_NTSC, 894},
      {0, 0, 0, -5, PAL, TVMODE_PAL, 879},
      // The last entries of the European and the cable tables; a norm
      // no card knows is sent as PAL.
      {0, 5, 103, 0, SECAM, TVMODE_SECAM, 13684},
      {0, 1, 132, 0, 7, TVMODE_PAL, 804},
      // An input without a tuner takes no frequency.
      {1, 0, 4, 0, PAL, TVMODE_PAL, -1},
      // An entry past its table's end is not tuned.
      {0, 0, 82, 0, NTSC, TVMODE_NTSC, -1},
  };
  for (const Case &c : cases) {
    Channel channel;
    channel.input = c.input;
    channel.freqtable = c.freqtable;
    channel.entry = c.entry;
    channel.fine_tune = c.fine_tune;
    channel.norm = c.norm;
    uint32_t before = card.frequency();
    device.set_channel(&channel);
    TVChannelBlock sent = card.channels_set().back();
    EXPECT_EQ(sent.channel, c.input);
    EXPECT_EQ(sent.norm, c.sent_norm);
    if (c.frequency < 0) {
      EXPECT_EQ(card.frequency(), before);
    } else {
      EXPECT_EQ(card.frequency(), (uint32_t)c.frequency) << c.entry;
      EXPECT_EQ(card.tuner().mode, c.sent_norm);
    }
    // The device keeps its own copy of what was asked.
    EXPECT_EQ(device.channel->entry, c.entry);
  }
}

TEST_F(V4LCapture, PictureValuesBecomeTheCardsControls) {
  open(FILE_JPEG);
  // Set-up applies unset values: each control 32440.
  TVPictureBlock first = card.pictures_set().front();
  EXPECT_EQ(first.brightness, 32440);
  EXPECT_EQ(first.whiteness, 32440);
  struct Case {
    int value, control;
  } cases[] = {{50, 49151}, {-100, 1}, {0, 32768}, {100, 65535}, {1000, 65535}};
  for (const Case &c : cases) {
    PictureConfig picture(nullptr);
    picture.brightness = c.value;
    picture.hue = c.value;
    picture.color = 0;
    picture.contrast = c.value;
    picture.whiteness = -100;
    device.set_picture(&picture);
    TVPictureBlock sent = card.pictures_set().back();
    EXPECT_EQ(sent.brightness, c.control) << c.value;
    EXPECT_EQ(sent.hue, c.control);
    EXPECT_EQ(sent.colour, 32768);
    EXPECT_EQ(sent.contrast, c.control);
    EXPECT_EQ(sent.whiteness, 1);
    EXPECT_EQ(sent.depth, 3);
    EXPECT_EQ(sent.palette, TVPALETTE_RGB24);
    EXPECT_EQ(device.picture->brightness, c.value);
  }
  // Set-up also unmuted the card at full volume.
  TVAudioBlock audio = card.audio();
  EXPECT_FALSE(audio.flags & TVAUDIO_MUTE);
  EXPECT_EQ(audio.volume, 65535);
}

TEST_F(V4LCapture, TheSignalIsHeardOnlyWhereAStationIs) {
  card.signal_frequency[0] = 894;
  card.signal_frequency[1] = 2804;
  open(FILE_JPEG);
  struct Case {
    int entry, fine_tune, signal;
  } cases[] = {{0, 10, 1}, {0, 0, 0}, {5, 0, 1},
               {4, 0, 0},  {5, 1, 1}, {5, 3, 0}};
  for (const Case &c : cases) {
    Channel channel;
    channel.entry = c.entry;
    channel.fine_tune = c.fine_tune;
    device.set_channel(&channel);
    EXPECT_EQ(device.has_signal(), c.signal) << c.entry << " " << c.fine_tune;
  }
  // An input without a tuner hears nothing.
  Channel composite;
  composite.input = 1;
  composite.entry = 5;
  device.set_channel(&composite);
  EXPECT_EQ(device.has_signal(), 0);
}

TEST_F(V4LCapture, ARingTheCardDoesNotDescribeIsNotReadFrom) {
  struct Case {
    const char *what;
    int fail_query, ring_frames;
  } cases[] = {{"failed ring query", 1, 4}, {"ring of no frames", 0, 0}};
  for (const Case &c : cases) {
    StandinCard card;
    card.install();
    if (c.fail_query) card.failing.insert(TVREQ_GMBUF);
    card.ring_frames = c.ring_frames;
    VideoDevice device;
    device.open_input(&config, 0, 0, 1, 25);
    Asset *asset = new Asset("/tmp/take");
    asset->format = FILE_JPEG;
    device.get_best_colormodel(asset);
    Garbage::delete_object(asset);
    VFrame frame(nullptr, 64, 48, GX_RGB888, -1);
    memset(frame.get_data(), 7, frame.get_data_size());
    // Refused: no size to read by, so nothing is read and the frame is
    // left as it was.
    EXPECT_EQ(device.read_buffer(&frame), 1) << c.what;
    EXPECT_EQ(frame.get_data()[0], 7) << c.what;
    EXPECT_TRUE(card.syncs().empty()) << c.what;
    EXPECT_EQ(card.serial(), 0) << c.what;
    VDeviceV4L *v4l = (VDeviceV4L *)device.input_base;
    EXPECT_EQ(v4l->capture_params.size, 0);
    EXPECT_EQ(v4l->capture_params.frames, 0);
    device.close_all();
  }
}

TEST_F(V4LCapture, WithoutAMappingWholeFramesAreRead) {
  card.fail_map = 1;
  open(FILE_JPEG);
  EXPECT_FALSE(driver()->shared_memory);
  VFrame frame(nullptr, 64, 48, GX_RGB888, -1);
  for (int number = 0; number < 3; number++) {
    ASSERT_EQ(device.read_buffer(&frame), 0);
    unsigned char *pixel = frame.get_rows()[30] + 3 * 40;
    EXPECT_EQ(pixel[0], 30);
    EXPECT_EQ(pixel[1], 40);
    EXPECT_EQ(pixel[2], number);
  }
  EXPECT_TRUE(card.syncs().empty());
}

TEST_F(V4LCapture, AStalledCardIsSeenByTheKeepaliveAndAFailedWaitIsNoFrame) {
  device.keepalive_period = 20;
  open(FILE_JPEG);
  VFrame frame(nullptr, 64, 48, GX_RGB888, -1);
  ASSERT_EQ(device.read_buffer(&frame), 0);
  card.set_stall(1);
  std::thread reader([&] { device.read_buffer(&frame); });
  ASSERT_TRUE(card.wait_stalled(5000));
  EXPECT_TRUE(vztest::wait_until([&] { return device.get_failed() == 1; }));
  card.set_stall(0);
  reader.join();
  EXPECT_TRUE(vztest::wait_until([&] { return device.get_failed() == 0; }));
  EXPECT_EQ(frame.get_rows()[0][2], 1);

  // A frame the card reports unfilled is not handed out, but is asked for
  // again.
  card.failing.insert(TVREQ_SYNC);
  memset(frame.get_data(), 7, frame.get_data_size());
  EXPECT_EQ(device.read_buffer(&frame), 1);
  EXPECT_EQ(frame.get_data()[0], 7);
  card.failing.clear();
  size_t asked = card.captures().size();
  ASSERT_EQ(device.read_buffer(&frame), 0);
  EXPECT_EQ(card.captures().size(), asked + 1);
}

}  // namespace
