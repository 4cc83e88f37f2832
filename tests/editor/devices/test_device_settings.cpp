// Device settings: defaults, their keys in the defaults table, and copies
// that keep their own key index.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"
#include "tests/support/testsupport.h"

namespace {

std::string value(GX_Hash &hash, const char *key) {
  // The buffer starts with a marker that get leaves in place when the key is missing, so a test
  // can tell an absent key from an empty value.
  char text[GX_HASH_VALUE_SIZE] = "<absent>";
  hash.get(key, text);
  return text;
}

TEST(DeviceSettings, EmptyTableLeavesTheDefaults) {
  GX_Hash empty;
  PlaybackConfig playback;
  // Each load passes the field's present value as the fallback, as far as these checks show: with
  // no key in the table, the values set by the constructors remain.
  playback.load_defaults(&empty);
  EXPECT_EQ(playback.port, 23456);
  EXPECT_EQ(playback.audio_config->fragment_size, 16384);
  EXPECT_EQ(playback.audio_config->oss_enable[0], 1);
  // Only the first OSS device starts enabled.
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
  // Exact comparison works because the default has not passed through text or arithmetic.
  EXPECT_EQ(video_in.in_framerate, 29.97f);
  EXPECT_EQ(video_in.dvb_in_port, 400);
}

TEST(DeviceSettings, PlaybackAndMonitorShareOnlyUnindexedKeys) {
  GX_Hash table;
  // The argument is the index put into the keys of this object. The audio settings inside
  // PlaybackConfig use index 0, so both can live in one table.
  AudioOutConfig monitor(1);
  PlaybackConfig playback;
  monitor.driver = AUDIO_ESOUND;
  snprintf(monitor.alsa_out_device, DEVICE_TEXT_SIZE, "hw:1");
  playback.audio_config->driver = AUDIO_ALSA;
  snprintf(playback.audio_config->alsa_out_device, DEVICE_TEXT_SIZE, "hw:0");
  snprintf(playback.video_config->x11_out_device, DEVICE_TEXT_SIZE, ":2.0");
  playback.audio_config->audio_offset = 0.125f;
  // The order matters. Fields whose keys carry no index are written by both objects, and the later
  // save wins, so playback's hw:0 replaces the monitor's hw:1.
  monitor.save_defaults(&table);
  playback.save_defaults(&table);
  // Drivers are stored as numbers under a key ending in the index, so each object keeps its own.
  EXPECT_EQ(value(table, "AUDIO_OUT_DRIVER_0"), "4");
  EXPECT_EQ(value(table, "AUDIO_OUT_DRIVER_1"), "2");
  // Two numbers follow the name here, first the OSS device and then the key index: device 3 of the
  // monitor.
  EXPECT_EQ(value(table, "OSS_ENABLE_3_1"), "0");
  EXPECT_EQ(value(table, "ALSA_OUT_DEVICE"), "hw:0") << "saved last";
  EXPECT_EQ(value(table, "X11_OUT_DEVICE"), ":2.0");

  AudioOutConfig monitor_back(1);
  PlaybackConfig playback_back;
  monitor_back.load_defaults(&table);
  playback_back.load_defaults(&table);
  EXPECT_EQ(monitor_back.driver, AUDIO_ESOUND);
  EXPECT_EQ(playback_back.audio_config->driver, AUDIO_ALSA);
  // The monitor saved hw:1 but reads back hw:0, since this key is shared.
  EXPECT_STREQ(monitor_back.alsa_out_device, "hw:0");
  // 0.125 is exact in binary and short in decimal, so it survives the trip through text without
  // rounding.
  EXPECT_EQ(playback_back.audio_config->audio_offset, 0.125f);
  EXPECT_STREQ(playback_back.video_config->x11_out_device, ":2.0");

  // A copy keeps its own key index.
  AudioOutConfig copy(0);
  copy = monitor;
  // The duplex field holds the key index. Assignment leaves it at 0 although the source has 1, so
  // the copy saves under its own keys and cannot overwrite those of its source.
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
  // The input side uses OSS_ENABLE_3 with no second number, so it does not collide with the output
  // keys such as OSS_ENABLE_3_1 in the same table.
  audio.oss_enable[3] = 1;
  audio.in_channels = 6;
  video.driver = CAPTURE_SCREEN;
  snprintf(video.screencapture_display, DEVICE_TEXT_SIZE, ":5");
  video.in_framerate = 25;
  audio.save_defaults(&table);
  video.save_defaults(&table);
  EXPECT_EQ(value(table, "OSS_ENABLE_3"), "1");
  // The table holds the number of the driver, not its name. Renumbering the capture drivers would
  // make saved settings select a different one.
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
  // Assignment and copy_from are both checked because callers may use either.
  assigned = video;
  EXPECT_EQ(assigned.driver, CAPTURE_SCREEN);
  AudioInConfig copied;
  copied.copy_from(&audio);
  EXPECT_EQ(copied.in_channels, 6);

  VideoOutConfig out;
  // A value set only in the target shows whether the copy overwrites it.
  out.brightness = 1;
  VideoOutConfig source;
  source.driver = PLAYBACK_X11;
  out.copy_from(&source);
  EXPECT_EQ(out.driver, PLAYBACK_X11);
  EXPECT_EQ(out.brightness, 1) << "picture values are not copied";
}

void set_text(char *field, const char *text) {
  // The size is assumed, not passed, so the field must be an array of DEVICE_TEXT_SIZE bytes.
  // Longer text is cut, and a percent sign in it stays plain text.
  snprintf(field, DEVICE_TEXT_SIZE, "%s", text);
}

TEST(DeviceSettings, AudioOutputComparisonCountsWhatPlaybackUses) {
  struct Change {
    const char *what;
    // Applied to only one of two otherwise matching objects, so the outcome depends on this change
    // alone.
    std::function<void(AudioOutConfig &)> change;
    // True marks a field the comparison is meant to ignore.
    bool equal;
  };
  // Of the OSS devices only the path of device 0 is shown to count: enabling device 2 or renaming
  // device 3 leaves the objects equal. The offset is compared with a tolerance that lies between
  // 0.0005 and 0.002, in both directions, so a comparison without the absolute value would fail
  // the -0.002 case or its mirror image.
  const Change changes[] = {
      {"nothing", [](AudioOutConfig &) {}, true},
      {"oss_enable[2]", [](AudioOutConfig &c) { c.oss_enable[2] = 1; }, true},
      {"oss_out_device[3]",
       [](AudioOutConfig &c) { set_text(c.oss_out_device[3], "/dev/dsp3"); },
       true},
      {"audio_offset by 0.0005",
       [](AudioOutConfig &c) { c.audio_offset += 0.0005f; }, true},
      {"audio_offset by 0.002",
       [](AudioOutConfig &c) { c.audio_offset += 0.002f; }, false},
      {"audio_offset by -0.002",
       [](AudioOutConfig &c) { c.audio_offset -= 0.002f; }, false},
      {"fragment_size", [](AudioOutConfig &c) { c.fragment_size = 2048; },
       false},
      {"driver", [](AudioOutConfig &c) { c.driver = AUDIO_ALSA; }, false},
      {"oss_out_device[0]",
       [](AudioOutConfig &c) { set_text(c.oss_out_device[0], "/dev/dsp1"); },
       false},
      {"oss_out_bits", [](AudioOutConfig &c) { c.oss_out_bits = 8; }, false},
      {"esound_out_server",
       [](AudioOutConfig &c) { set_text(c.esound_out_server, "host"); }, false},
      {"esound_out_port", [](AudioOutConfig &c) { c.esound_out_port = 1; },
       false},
      {"alsa_out_device",
       [](AudioOutConfig &c) { set_text(c.alsa_out_device, "hw:1"); }, false},
      {"alsa_out_bits", [](AudioOutConfig &c) { c.alsa_out_bits = 24; }, false},
      {"alsa_interrupt_workaround",
       [](AudioOutConfig &c) { c.alsa_interrupt_workaround = 1; }, false},
      {"afirewire_out_channel",
       [](AudioOutConfig &c) { c.afirewire_out_channel = 1; }, false},
      {"afirewire_out_port",
       [](AudioOutConfig &c) { c.afirewire_out_port = 1; }, false},
      {"afirewire_out_path",
       [](AudioOutConfig &c) { set_text(c.afirewire_out_path, "/dev/x"); },
       false},
      {"afirewire_out_syt", [](AudioOutConfig &c) { c.afirewire_out_syt = 1; },
       false},
      {"adv1394_out_channel",
       [](AudioOutConfig &c) { c.adv1394_out_channel = 1; }, false},
      {"adv1394_out_port", [](AudioOutConfig &c) { c.adv1394_out_port = 1; },
       false},
      {"adv1394_out_path",
       [](AudioOutConfig &c) { set_text(c.adv1394_out_path, "/dev/x"); },
       false},
      {"adv1394_out_syt", [](AudioOutConfig &c) { c.adv1394_out_syt = 1; },
       false},
  };
  for (const Change &c : changes) {
    // The two objects have different key indexes on purpose. The unchanged case must still be
    // equal, which shows that the index takes no part.
    AudioOutConfig a(0), b(1);
    // A common starting offset keeps the small additions in the table above measurable from the
    // same point.
    a.audio_offset = b.audio_offset = 0.25f;
    c.change(b);
    EXPECT_EQ(a == b, c.equal) << c.what;
    EXPECT_EQ(a != b, !c.equal) << c.what;
    // Swapping the sides checks that the result does not depend on which object is on the left.
    EXPECT_EQ(b == a, c.equal) << c.what;
    // A copy compares equal to its source, whatever its key index.
    AudioOutConfig copy(1);
    copy = b;
    EXPECT_TRUE(copy == b) << c.what;
  }
}

TEST(DeviceSettings, VideoOutputComparisonCountsEveryField) {
  // No expected result is stored, since here any listed change must make the objects differ,
  // picture values included.
  struct Change {
    const char *what;
    std::function<void(VideoOutConfig &)> change;
  };
  const Change changes[] = {
      {"driver", [](VideoOutConfig &c) { c.driver = PLAYBACK_X11; }},
      {"lml_out_device",
       [](VideoOutConfig &c) { set_text(c.lml_out_device, "/dev/x"); }},
      {"buz_out_device",
       [](VideoOutConfig &c) { set_text(c.buz_out_device, "/dev/x"); }},
      {"buz_out_channel", [](VideoOutConfig &c) { c.buz_out_channel = 2; }},
      {"buz_swap_fields", [](VideoOutConfig &c) { c.buz_swap_fields = 1; }},
      {"x11_out_device",
       [](VideoOutConfig &c) { set_text(c.x11_out_device, ":1"); }},
      {"x11_use_fields", [](VideoOutConfig &c) { c.x11_use_fields = 1; }},
      {"brightness", [](VideoOutConfig &c) { c.brightness = 1; }},
      {"hue", [](VideoOutConfig &c) { c.hue = 1; }},
      {"color", [](VideoOutConfig &c) { c.color = 1; }},
      {"contrast", [](VideoOutConfig &c) { c.contrast = 1; }},
      {"whiteness", [](VideoOutConfig &c) { c.whiteness = 1; }},
      {"vfirewire_out_channel",
       [](VideoOutConfig &c) { c.vfirewire_out_channel = 1; }},
      {"vfirewire_out_port",
       [](VideoOutConfig &c) { c.vfirewire_out_port = 1; }},
      {"vfirewire_out_path",
       [](VideoOutConfig &c) { set_text(c.vfirewire_out_path, "/dev/x"); }},
      {"vfirewire_out_syt", [](VideoOutConfig &c) { c.vfirewire_out_syt = 1; }},
      {"vdv1394_out_channel",
       [](VideoOutConfig &c) { c.vdv1394_out_channel = 1; }},
      {"vdv1394_out_port", [](VideoOutConfig &c) { c.vdv1394_out_port = 1; }},
      {"vdv1394_out_path",
       [](VideoOutConfig &c) { set_text(c.vdv1394_out_path, "/dev/x"); }},
      {"vdv1394_out_syt", [](VideoOutConfig &c) { c.vdv1394_out_syt = 1; }},
  };
  VideoOutConfig a, same;
  // Equality of two untouched objects is checked first. Without it, an operator that always
  // answered unequal would pass the whole loop.
  EXPECT_TRUE(a == same);
  EXPECT_FALSE(a != same);
  for (const Change &c : changes) {
    // A fresh object for each case keeps earlier changes from hiding a field that is not compared.
    VideoOutConfig b;
    c.change(b);
    EXPECT_FALSE(a == b) << c.what;
    EXPECT_TRUE(a != b) << c.what;
  }

  // A copy takes everything but the picture values, so it equals its source
  // when those already match.
  VideoOutConfig source;
  source.driver = PLAYBACK_X11_GL;
  set_text(source.x11_out_device, ":3");
  VideoOutConfig copy;
  copy = source;
  EXPECT_TRUE(copy == source);
  // Assignment leaves hue behind while the comparison counts it, so a copy taken after this change
  // is unequal to its source. Code that copies and then compares to detect changes has to handle
  // the picture values itself.
  source.hue = 7;
  copy = source;
  EXPECT_TRUE(copy != source);
}

TEST(DeviceSettings, DevicePathOfTheSelectedDriver) {
  VideoOutConfig out;
  // Each field gets a different text, so the returned string tells which field was read.
  set_text(out.x11_out_device, "x11");
  set_text(out.vfirewire_out_path, "firewire");
  set_text(out.vdv1394_out_path, "dv1394");
  set_text(out.buz_out_device, "buz");
  set_text(out.lml_out_device, "lml");
  // Both X11 and X11_XV read the X11 display field. The number 99 shows what an unmatched driver
  // gives: the buz field, never null.
  const std::pair<int, const char *> out_cases[] = {
      {PLAYBACK_X11, "x11"},
      {PLAYBACK_X11_XV, "x11"},
      {PLAYBACK_1394, "firewire"},
      {PLAYBACK_DV1394, "dv1394"},
      {PLAYBACK_BUZ, "buz"},
      {PLAYBACK_LML, "buz"},
      {PLAYBACK_X11_GL, "buz"},
      {PLAYBACK_IEC61883, "buz"},
      {99, "buz"},
  };
  for (const auto &c : out_cases) {
    // The same object is used for all the cases, because the path is chosen from the driver at the
    // time of the call.
    out.driver = c.first;
    EXPECT_STREQ(out.get_path(), c.second) << c.first;
  }

  VideoInConfig in;
  set_text(in.v4l_in_device, "v4l");
  set_text(in.v4l2_in_device, "v4l2");
  set_text(in.v4l2jpeg_in_device, "v4l2jpeg");
  set_text(in.buz_in_device, "buz");
  set_text(in.lml_in_device, "lml");
  // For DVB the path is a host name rather than a device file, so a caller cannot assume that the
  // result can be opened as a file.
  set_text(in.dvb_in_host, "tuner.local");
  const std::pair<int, const char *> in_cases[] = {
      {CAPTURE_V4L, "v4l"},           {CAPTURE_V4L2, "v4l2"},
      {CAPTURE_V4L2JPEG, "v4l2jpeg"}, {CAPTURE_BUZ, "buz"},
      {CAPTURE_DVB, "tuner.local"},   {CAPTURE_LML, "v4l"},
      {CAPTURE_SCREEN, "v4l"},        {CAPTURE_DV1394, "v4l"},
      {CAPTURE_IEC61883, "v4l"},      {9, "v4l"},
  };
  for (const auto &c : in_cases) {
    in.driver = c.first;
    EXPECT_STREQ(in.get_path(), c.second) << c.first;
  }
}

// Duplex needs the same driver on both sides, one of the two OSS drivers, the same path for device
// 0 and the same sample size. Each failing case breaks one of these.
TEST(DeviceSettings, DuplexOnlyForOneOssDeviceAtOneSize) {
  struct Case {
    int in_driver, out_driver;
    const char *in_path, *out_path;
    int in_bits, out_bits;
    int duplex;
  };
  // The mixed case of AUDIO_OSS and AUDIO_OSS_ENVY24 fails although each is accepted when paired
  // with itself, so the drivers must be equal and not just both OSS. The last case has matching
  // paths and sizes, and only the driver rules it out.
  const Case cases[] = {
      {AUDIO_OSS, AUDIO_OSS, "/dev/dsp", "/dev/dsp", 16, 16, 1},
      {AUDIO_OSS_ENVY24, AUDIO_OSS_ENVY24, "/dev/dsp", "/dev/dsp", 24, 24, 1},
      {AUDIO_OSS, AUDIO_OSS, "/dev/dsp", "/dev/dsp", 16, 8, 0},
      {AUDIO_OSS, AUDIO_OSS, "/dev/dsp", "/dev/dsp1", 16, 16, 0},
      {AUDIO_OSS, AUDIO_OSS_ENVY24, "/dev/dsp", "/dev/dsp", 16, 16, 0},
      {AUDIO_ALSA, AUDIO_ALSA, "/dev/dsp", "/dev/dsp", 16, 16, 0},
  };
  for (const Case &c : cases) {
    AudioInConfig in;
    AudioOutConfig out(0);
    in.driver = c.in_driver;
    out.driver = c.out_driver;
    // Only device 0 is filled in for each side, as the other OSS devices are not part of what this
    // test varies.
    set_text(in.oss_in_device[0], c.in_path);
    set_text(out.oss_out_device[0], c.out_path);
    in.oss_in_bits = c.in_bits;
    out.oss_out_bits = c.out_bits;
    // Static, taking both sides by pointer, since neither object knows of the other.
    EXPECT_EQ(AudioInConfig::is_duplex(&in, &out), c.duplex)
        << c.in_driver << " " << c.out_driver << " " << c.out_path << " "
        << c.out_bits;
  }
  // ALSA device names play no part.
  AudioInConfig in;
  AudioOutConfig out(0);
  // The device names are left untouched on both sides, and the answer is still no because of the
  // driver.
  in.driver = out.driver = AUDIO_ALSA;
  EXPECT_FALSE(AudioInConfig::is_duplex(&in, &out));
}

// Every keyed field of every device class, changed from its default, comes
// back from the defaults file; reloaded objects save the same table again.
TEST(DeviceSettings, EveryFieldRoundTripsThroughTheDefaultsFile) {
  PlaybackConfig playback;
  AudioOutConfig monitor(1);
  AudioInConfig audio_in;
  VideoInConfig video_in;

  set_text(playback.hostname, "render.example");
  playback.port = 400;
  // A pointer into playback, not a copy, so the changes below are what playback saves.
  AudioOutConfig *a = playback.audio_config;
  a->fragment_size = 2048;
  // More digits than the file keeps, so that rounding in storage is exercised.
  a->audio_offset = 0.123456789f;
  a->driver = AUDIO_ALSA;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    // The playback flags run 0, 1, 0, 1 and the capture flags further down 1, 0, 1, 0, while the
    // monitor has all set. Keys mixed up between the three would give a wrong pattern. The
    // playback pattern also reverses the defaults of devices 0 and 1.
    a->oss_enable[i] = i % 2;
    snprintf(a->oss_out_device[i], DEVICE_TEXT_SIZE, "/dev/dsp%d", i);
    monitor.oss_enable[i] = 1;
    snprintf(monitor.oss_out_device[i], DEVICE_TEXT_SIZE, "/dev/monitor%d", i);
    audio_in.oss_enable[i] = (i + 1) % 2;
    snprintf(audio_in.oss_in_device[i], DEVICE_TEXT_SIZE, "/dev/in%d", i);
  }
  a->oss_out_bits = 24;
  set_text(a->esound_out_server, "sound.example");
  a->esound_out_port = 16001;
  set_text(a->alsa_out_device, "plughw:1,0");
  a->alsa_out_bits = 32;
  a->alsa_interrupt_workaround = 1;
  a->afirewire_out_channel = 1;
  a->afirewire_out_port = 2;
  set_text(a->afirewire_out_path, "/dev/fw");
  a->afirewire_out_syt = 3;
  a->adv1394_out_channel = 4;
  a->adv1394_out_port = 5;
  set_text(a->adv1394_out_path, "/dev/dv");
  a->adv1394_out_syt = 6;
  // The monitor's ALSA fields are left at their defaults on purpose. Its alsa_out_device can then
  // come back as plughw:1,0 only through the key it shares with playback.
  monitor.driver = AUDIO_ESOUND;
  monitor.oss_out_bits = 8;
  set_text(monitor.esound_out_server, "monitor.example");
  monitor.esound_out_port = 7;
  VideoOutConfig *v = playback.video_config;
  v->driver = PLAYBACK_X11_GL;
  set_text(v->lml_out_device, "/dev/lml");
  set_text(v->buz_out_device, "/dev/buz");
  v->buz_out_channel = 3;
  v->buz_swap_fields = 1;
  set_text(v->x11_out_device, ":4.0");
  v->x11_use_fields = 1;
  v->vfirewire_out_channel = 8;
  v->vfirewire_out_port = 9;
  set_text(v->vfirewire_out_path, "/dev/vfw");
  v->vfirewire_out_syt = 10;
  v->vdv1394_out_channel = 11;
  v->vdv1394_out_port = 12;
  set_text(v->vdv1394_out_path, "/dev/vdv");
  v->vdv1394_out_syt = 13;

  audio_in.driver = AUDIO_ALSA;
  audio_in.oss_in_bits = 8;
  audio_in.afirewire_in_port = 1;
  audio_in.afirewire_in_channel = 2;
  set_text(audio_in.afirewire_in_path, "/dev/afw");
  set_text(audio_in.esound_in_server, "esd.example");
  audio_in.esound_in_port = 3;
  set_text(audio_in.alsa_in_device, "hw:2,1");
  audio_in.alsa_in_bits = 24;
  audio_in.in_samplerate = 96000;
  audio_in.in_channels = 8;

  // DVB makes get_path return dvb_in_host, so the check after loading covers the driver and the
  // host together.
  video_in.driver = CAPTURE_DVB;
  set_text(video_in.v4l_in_device, "/dev/video1");
  set_text(video_in.v4l2_in_device, "/dev/video2");
  set_text(video_in.v4l2jpeg_in_device, "/dev/video3");
  set_text(video_in.lml_in_device, "/dev/lml1");
  set_text(video_in.buz_in_device, "/dev/buz1");
  set_text(video_in.screencapture_display, ":9");
  set_text(video_in.dvb_in_host, "tuner.example");
  video_in.dvb_in_port = 401;
  video_in.dvb_in_number = 2;
  video_in.vfirewire_in_port = 3;
  video_in.vfirewire_in_channel = 4;
  set_text(video_in.vfirewire_in_path, "/dev/vfw1");
  video_in.capture_length = 6;
  video_in.w = 1920;
  video_in.h = 1080;
  // This number needs only four digits, fewer than the file keeps, so it can be compared exactly
  // later on.
  video_in.in_framerate = 59.94f;

  vztest::TempDir dir;
  std::string path = dir.file("defaults");
  // Giving the table a path lets save write it to disk, where a second table can load it
  // independently.
  GX_Hash saved(path.c_str());
  // The monitor is saved before playback, so keys without an index end up with playback's values.
  // The later checks rely on this.
  monitor.save_defaults(&saved);
  playback.save_defaults(&saved);
  audio_in.save_defaults(&saved);
  video_in.save_defaults(&saved);
  // Nothing after this would mean anything without the file, so a failed save ends the test.
  ASSERT_EQ(saved.save(), 0);

  GX_Hash file(path.c_str());
  file.load();
  EXPECT_TRUE(file.equivalent(&saved));
  // The number of keys is compared as well, to catch a key that one table has and the other lacks.
  EXPECT_EQ(file.total, saved.total);
  PlaybackConfig playback_back;
  // The index must be 1 again, or the monitor would read the keys that playback saved.
  AudioOutConfig monitor_back(1);
  AudioInConfig audio_in_back;
  VideoInConfig video_in_back;
  monitor_back.load_defaults(&file);
  playback_back.load_defaults(&file);
  audio_in_back.load_defaults(&file);
  video_in_back.load_defaults(&file);

  // This comparison allows a small difference in audio_offset, which is why the offset is checked
  // more tightly on its own.
  EXPECT_TRUE(*playback_back.audio_config == *playback.audio_config);
  EXPECT_TRUE(*playback_back.video_config == *playback.video_config);
  // Floats are stored with seven significant digits.
  EXPECT_FLOAT_EQ(playback_back.audio_config->audio_offset, 0.123456789f);
  EXPECT_EQ(video_in_back.in_framerate, 59.94f);
  EXPECT_STREQ(playback_back.hostname, "render.example");
  EXPECT_EQ(monitor_back.driver, AUDIO_ESOUND);
  EXPECT_STREQ(monitor_back.oss_out_device[5], "/dev/monitor5");
  EXPECT_STREQ(monitor_back.alsa_out_device, "plughw:1,0")
      << "shared key, saved last";
  // Capture device 2 is off by default and on in the pattern, since (2 + 1) % 2 is 1, so this
  // value must have come from the file.
  EXPECT_EQ(audio_in_back.oss_enable[2], 1);
  EXPECT_STREQ(audio_in_back.oss_in_device[7], "/dev/in7");
  EXPECT_STREQ(video_in_back.get_path(), "tuner.example");

  GX_Hash again;
  // Saving what was loaded must change nothing, so the offset, once rounded to seven digits, has
  // to print as the same text again.
  monitor_back.save_defaults(&again);
  playback_back.save_defaults(&again);
  audio_in_back.save_defaults(&again);
  video_in_back.save_defaults(&again);
  EXPECT_TRUE(again.equivalent(&saved));
  EXPECT_EQ(again.total, saved.total);

  // Copies save the same table as their sources.
  PlaybackConfig playback_copy;
  // Assignment does not carry the key index, so the copy has to be built with 1 to save under the
  // monitor's keys.
  AudioOutConfig monitor_copy(1);
  AudioInConfig audio_in_copy;
  VideoInConfig video_in_copy;
  // The assignment has to bring across the nested audio and video settings along with the host
  // name and port, as all of them reach the table compared below.
  playback_copy = playback;
  monitor_copy = monitor;
  audio_in_copy = audio_in;
  video_in_copy = video_in;
  GX_Hash copies;
  // The order of the first saves is repeated here because it decides the result. The monitor copy
  // still holds the default ALSA device, and saved last it would replace playback's plughw:1,0, so
  // the tables would differ.
  monitor_copy.save_defaults(&copies);
  playback_copy.save_defaults(&copies);
  audio_in_copy.save_defaults(&copies);
  video_in_copy.save_defaults(&copies);
  EXPECT_TRUE(copies.equivalent(&saved));
  EXPECT_EQ(copies.total, saved.total);
}

}  // namespace
