// Device settings: defaults, their keys in the defaults table, and copies
// that keep their own key index.
#include <gtest/gtest.h>

#include <string>

#include "base/gxhash.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"

namespace {

std::string value(GX_Hash &hash, const char *key) {
  char text[GX_HASH_VALUE_SIZE] = "<absent>";
  hash.get(key, text);
  return text;
}

TEST(DeviceSettings, EmptyTableLeavesTheDefaults) {
  GX_Hash empty;
  PlaybackConfig playback;
  playback.load_defaults(&empty);
  EXPECT_EQ(playback.port, 23456);
  EXPECT_EQ(playback.audio_config->fragment_size, 16384);
  EXPECT_EQ(playback.audio_config->oss_enable[0], 1);
  EXPECT_EQ(playback.audio_config->oss_enable[1], 0);
  EXPECT_STREQ(playback.audio_config->alsa_out_device, "default");
  EXPECT_EQ(playback.video_config->driver, PLAYBACK_X11_XV);
  EXPECT_STREQ(playback.video_config->x11_out_device, "");
  AudioInConfig audio_in;
  audio_in.load_defaults(&empty);
  EXPECT_EQ(audio_in.in_samplerate, 48000);
  EXPECT_STREQ(audio_in.afirewire_in_path, "/dev/dv1394");
  VideoInConfig video_in;
  video_in.load_defaults(&empty);
  EXPECT_EQ(video_in.w, 720);
  EXPECT_EQ(video_in.in_framerate, 29.97f);
  EXPECT_EQ(video_in.dvb_in_port, 400);
}

TEST(DeviceSettings, PlaybackAndMonitorShareOnlyUnindexedKeys) {
  GX_Hash table;
  AudioOutConfig monitor(1);
  PlaybackConfig playback;
  monitor.driver = AUDIO_ESOUND;
  snprintf(monitor.alsa_out_device, DEVICE_TEXT_SIZE, "hw:1");
  playback.audio_config->driver = AUDIO_ALSA;
  snprintf(playback.audio_config->alsa_out_device, DEVICE_TEXT_SIZE, "hw:0");
  snprintf(playback.video_config->x11_out_device, DEVICE_TEXT_SIZE, ":2.0");
  playback.audio_config->audio_offset = 0.125f;
  monitor.save_defaults(&table);
  playback.save_defaults(&table);
  EXPECT_EQ(value(table, "AUDIO_OUT_DRIVER_0"), "4");
  EXPECT_EQ(value(table, "AUDIO_OUT_DRIVER_1"), "2");
  EXPECT_EQ(value(table, "OSS_ENABLE_3_1"), "0");
  EXPECT_EQ(value(table, "ALSA_OUT_DEVICE"), "hw:0") << "saved last";
  EXPECT_EQ(value(table, "X11_OUT_DEVICE"), ":2.0");

  AudioOutConfig monitor_back(1);
  PlaybackConfig playback_back;
  monitor_back.load_defaults(&table);
  playback_back.load_defaults(&table);
  EXPECT_EQ(monitor_back.driver, AUDIO_ESOUND);
  EXPECT_EQ(playback_back.audio_config->driver, AUDIO_ALSA);
  EXPECT_STREQ(monitor_back.alsa_out_device, "hw:0");
  EXPECT_EQ(playback_back.audio_config->audio_offset, 0.125f);
  EXPECT_STREQ(playback_back.video_config->x11_out_device, ":2.0");

  // A copy keeps its own key index.
  AudioOutConfig copy(0);
  copy = monitor;
  EXPECT_EQ(copy.duplex, 0);
  EXPECT_EQ(copy.driver, AUDIO_ESOUND);
  GX_Hash out;
  copy.save_defaults(&out);
  EXPECT_EQ(value(out, "AUDIO_OUT_DRIVER_0"), "2");
  EXPECT_EQ(value(out, "AUDIO_OUT_DRIVER_1"), "<absent>");
}

TEST(DeviceSettings, CaptureRoundTripAndCopies) {
  GX_Hash table;
  AudioInConfig audio;
  VideoInConfig video;
  audio.oss_enable[3] = 1;
  audio.in_channels = 6;
  video.driver = CAPTURE_SCREEN;
  snprintf(video.screencapture_display, DEVICE_TEXT_SIZE, ":5");
  video.in_framerate = 25;
  audio.save_defaults(&table);
  video.save_defaults(&table);
  EXPECT_EQ(value(table, "OSS_ENABLE_3"), "1");
  EXPECT_EQ(value(table, "VIDEO_IN_DRIVER"), "3");
  AudioInConfig audio_back;
  VideoInConfig video_back;
  audio_back.load_defaults(&table);
  video_back.load_defaults(&table);
  EXPECT_EQ(audio_back.oss_enable[3], 1);
  EXPECT_EQ(audio_back.in_channels, 6);
  EXPECT_STREQ(video_back.screencapture_display, ":5");
  EXPECT_EQ(video_back.in_framerate, 25);

  VideoInConfig assigned;
  assigned = video;
  EXPECT_EQ(assigned.driver, CAPTURE_SCREEN);
  AudioInConfig copied;
  copied.copy_from(&audio);
  EXPECT_EQ(copied.in_channels, 6);

  VideoOutConfig out;
  out.brightness = 1;
  VideoOutConfig source;
  source.driver = PLAYBACK_X11;
  out.copy_from(&source);
  EXPECT_EQ(out.driver, PLAYBACK_X11);
  EXPECT_EQ(out.brightness, 1) << "picture values are not copied";
}

}  // namespace
