/*
 * Gives the playback settings their starting values and loads, saves, copies and compares them.
 * For audio and video alike, one template function lists the stored keys, and a loader or saver
 * walks that list; a second list, walked once over each object, decides equality. The constructors
 * have to set usable values first, because loading passes the current field as the default for a
 * missing key. PlaybackConfig owns one audio and one video object and passes loads, saves and
 * copies on to them.
 */
#include "editor/devices/playbackconfig.h"

#include <string.h>

#include "editor/devices/settingsvisitor.h"

// OUT must be an array of DEVICE_TEXT_SIZE bytes, since that size is assumed here rather than
// passed. Longer text is cut to 2047 characters and still terminated.
static void set_text(char *out, const char *text) {
  snprintf(out, DEVICE_TEXT_SIZE, "%s", text);
}

AudioOutConfig::AudioOutConfig(int duplex) : duplex(duplex) {
  fragment_size = 16384;
  audio_offset = 0;
  driver = AUDIO_OSS;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    // The first OSS device starts enabled and the other seven disabled, though they share the same
    // path.
    oss_enable[i] = i == 0;
    set_text(oss_out_device[i], "/dev/dsp");
  }
  oss_out_bits = 16;
  esound_out_server[0] = 0;
  esound_out_port = 0;
  set_text(alsa_out_device, "default");
  alsa_out_bits = 16;
  alsa_interrupt_workaround = 0;
  afirewire_out_channel = 63;
  afirewire_out_port = 0;
  set_text(afirewire_out_path, "/dev/video1394");
  afirewire_out_syt = 30000;
  adv1394_out_channel = 63;
  adv1394_out_port = 0;
  set_text(adv1394_out_path, "/dev/dv1394");
  adv1394_out_syt = 30000;
}

// Keys with the key index are separate for playback and the monitor; the
// others are one setting shared by both.
template <class Visitor>
static void audio_out_keys(AudioOutConfig *c, Visitor &v) {
  // The shared keys hold one value for both objects, so when playback and monitor save to the same
  // table, the one saved last decides them.
  v.item("FRAGMENT_SIZE", c->fragment_size);
  v.item("AUDIO_OFFSET", c->audio_offset);
  v.item(SettingsKey("AUDIO_OUT_DRIVER_%d", c->duplex), c->driver);
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    // The device number comes before the key index: device 2 of the monitor is stored as
    // OSS_ENABLE_2_1. The SettingsKey temporary lives until the end of the statement, so a visitor
    // must not keep the pointer to its text.
    v.item(SettingsKey("OSS_ENABLE_%d_%d", i, c->duplex), c->oss_enable[i]);
    v.item(SettingsKey("OSS_OUT_DEVICE_%d_%d", i, c->duplex),
           c->oss_out_device[i]);
  }
  v.item(SettingsKey("OSS_OUT_BITS_%d", c->duplex), c->oss_out_bits);
  v.item("ALSA_OUT_DEVICE", c->alsa_out_device);
  v.item("ALSA_OUT_BITS", c->alsa_out_bits);
  v.item("ALSA_INTERRUPT_WORKAROUND", c->alsa_interrupt_workaround);
  v.item(SettingsKey("ESOUND_OUT_SERVER_%d", c->duplex), c->esound_out_server);
  v.item(SettingsKey("ESOUND_OUT_PORT_%d", c->duplex), c->esound_out_port);
  v.item("AFIREWIRE_OUT_CHANNEL", c->afirewire_out_channel);
  v.item("AFIREWIRE_OUT_PORT", c->afirewire_out_port);
  v.item("AFIREWIRE_OUT_PATH", c->afirewire_out_path);
  v.item("AFIREWIRE_OUT_SYT", c->afirewire_out_syt);
  v.item("ADV1394_OUT_CHANNEL", c->adv1394_out_channel);
  v.item("ADV1394_OUT_PORT", c->adv1394_out_port);
  v.item("ADV1394_OUT_PATH", c->adv1394_out_path);
  v.item("ADV1394_OUT_SYT", c->adv1394_out_syt);
}

// The fields that decide whether playback must start over with new
// settings: the OSS enable flags, the OSS paths past the first and the key
// index take no part.
template <class Visitor>
static void audio_out_compared(AudioOutConfig *c, Visitor &v) {
  v.item("fragment_size", c->fragment_size);
  v.item("driver", c->driver);
  // Offsets of 0.1 and 0.1005 match, 0.1 and 0.102 do not. The third argument exists in
  // SettingsComparer alone, so this list can't be walked by the loader or saver.
  v.item("audio_offset", c->audio_offset, 0.001);
  v.item("oss_out_device", c->oss_out_device[0]);
  v.item("oss_out_bits", c->oss_out_bits);
  v.item("esound_out_server", c->esound_out_server);
  v.item("esound_out_port", c->esound_out_port);
  v.item("alsa_out_device", c->alsa_out_device);
  v.item("alsa_out_bits", c->alsa_out_bits);
  v.item("alsa_interrupt_workaround", c->alsa_interrupt_workaround);
  v.item("afirewire_out_channel", c->afirewire_out_channel);
  v.item("afirewire_out_port", c->afirewire_out_port);
  v.item("afirewire_out_path", c->afirewire_out_path);
  v.item("afirewire_out_syt", c->afirewire_out_syt);
  v.item("adv1394_out_channel", c->adv1394_out_channel);
  v.item("adv1394_out_port", c->adv1394_out_port);
  v.item("adv1394_out_path", c->adv1394_out_path);
  v.item("adv1394_out_syt", c->adv1394_out_syt);
}

// The same list is walked over both objects and values are matched by position, not by the names
// given to item(). A new field that should restart playback has to be added to audio_out_compared.
int AudioOutConfig::operator==(AudioOutConfig &that) {
  return settings_equal(this, &that, audio_out_compared<SettingsComparer>);
}

int AudioOutConfig::operator!=(AudioOutConfig &that) {
  return !(*this == that);
}

AudioOutConfig &AudioOutConfig::operator=(AudioOutConfig &that) {
  copy_from(&that);
  return *this;
}

// A byte copy works because the fields are plain numbers and character arrays; a pointer or
// std::string member would need its own handling. Copy construction doesn't come through here, so
// it takes over duplex as well.
int AudioOutConfig::copy_from(AudioOutConfig *src) {
  // memcpy must not be given overlapping blocks, so copying an object to itself stops here.
  if (src == this) return 0;
  int own_duplex = duplex;
  memcpy((void *)this, (const void *)src, sizeof(*this));
  // With the source's index kept, a monitor object copied from playback would save its settings
  // under the playback keys.
  duplex = own_duplex;
  return 0;
}

int AudioOutConfig::load_defaults(GX_Hash *defaults) {
  SettingsLoader loader(defaults);
  audio_out_keys(this, loader);
  return 0;
}

int AudioOutConfig::save_defaults(GX_Hash *defaults) {
  SettingsSaver saver(defaults);
  audio_out_keys(this, saver);
  return 0;
}

VideoOutConfig::VideoOutConfig() {
  driver = PLAYBACK_X11_XV;
  set_text(lml_out_device, "/dev/mvideo/stream");
  set_text(buz_out_device, "/dev/video0");
  buz_out_channel = 0;
  buz_swap_fields = 0;
  x11_out_device[0] = 0;
  x11_use_fields = 0;
  brightness = hue = color = contrast = whiteness = 32768;
  vfirewire_out_channel = 63;
  vfirewire_out_port = 0;
  set_text(vfirewire_out_path, "/dev/video1394");
  vfirewire_out_syt = 30000;
  vdv1394_out_channel = 63;
  vdv1394_out_port = 0;
  set_text(vdv1394_out_path, "/dev/dv1394");
  vdv1394_out_syt = 30000;
}

// These keys carry no index, so there is one stored set of video settings. The picture values
// aren't listed, and load_defaults therefore leaves them as they were.
template <class Visitor>
static void video_out_keys(VideoOutConfig *c, Visitor &v) {
  v.item("VIDEO_OUT_DRIVER", c->driver);
  v.item("LML_OUT_DEVICE", c->lml_out_device);
  v.item("BUZ_OUT_DEVICE", c->buz_out_device);
  v.item("BUZ_OUT_CHANNEL", c->buz_out_channel);
  v.item("BUZ_SWAP_FIELDS", c->buz_swap_fields);
  v.item("X11_OUT_DEVICE", c->x11_out_device);
  v.item("X11_USE_FIELDS", c->x11_use_fields);
  v.item("VFIREWIRE_OUT_CHANNEL", c->vfirewire_out_channel);
  v.item("VFIREWIRE_OUT_PORT", c->vfirewire_out_port);
  v.item("VFIREWIRE_OUT_PATH", c->vfirewire_out_path);
  v.item("VFIREWIRE_OUT_SYT", c->vfirewire_out_syt);
  v.item("VDV1394_OUT_CHANNEL", c->vdv1394_out_channel);
  v.item("VDV1394_OUT_PORT", c->vdv1394_out_port);
  v.item("VDV1394_OUT_PATH", c->vdv1394_out_path);
  v.item("VDV1394_OUT_SYT", c->vdv1394_out_syt);
}

// Every keyed field and the picture values, which are not stored.
template <class Visitor>
static void video_out_compared(VideoOutConfig *c, Visitor &v) {
  // Sharing the key list means that a newly stored setting is compared without further change.
  video_out_keys(c, v);
  v.item("brightness", c->brightness);
  v.item("hue", c->hue);
  v.item("color", c->color);
  v.item("contrast", c->contrast);
  v.item("whiteness", c->whiteness);
}

int VideoOutConfig::operator==(VideoOutConfig &that) {
  return settings_equal(this, &that, video_out_compared<SettingsComparer>);
}

int VideoOutConfig::operator!=(VideoOutConfig &that) {
  return !(*this == that);
}

// The result points into this object: it goes away with the object, and writing through it changes
// the setting.
char *VideoOutConfig::get_path() {
  switch (driver) {
    case PLAYBACK_X11:
    case PLAYBACK_X11_XV:
      return x11_out_device;
    case PLAYBACK_1394:
      return vfirewire_out_path;
    case PLAYBACK_DV1394:
      return vdv1394_out_path;
  }
  return buz_out_device;
}

VideoOutConfig &VideoOutConfig::operator=(VideoOutConfig &that) {
  copy_from(&that);
  return *this;
}

// The picture values are set aside and put back around the byte copy. Since operator== does
// compare them, two objects can still be unequal right after one was assigned to the other.
int VideoOutConfig::copy_from(VideoOutConfig *src) {
  if (src == this) return 0;
  int picture[] = {brightness, hue, color, contrast, whiteness};
  memcpy((void *)this, (const void *)src, sizeof(*this));
  brightness = picture[0];
  hue = picture[1];
  color = picture[2];
  contrast = picture[3];
  whiteness = picture[4];
  return 0;
}

int VideoOutConfig::load_defaults(GX_Hash *defaults) {
  SettingsLoader loader(defaults);
  video_out_keys(this, loader);
  return 0;
}

int VideoOutConfig::save_defaults(GX_Hash *defaults) {
  SettingsSaver saver(defaults);
  video_out_keys(this, saver);
  return 0;
}

PlaybackConfig::PlaybackConfig() {
  set_text(hostname, "localhost");
  port = 23456;
  // Index 0 selects the playback keys, such as AUDIO_OUT_DRIVER_0.
  audio_config = new AudioOutConfig(0);
  video_config = new VideoOutConfig;
}

PlaybackConfig::~PlaybackConfig() {
  delete audio_config;
  delete video_config;
}

PlaybackConfig &PlaybackConfig::operator=(PlaybackConfig &that) {
  copy_from(&that);
  return *this;
}

// Copies into the two objects already owned instead of replacing them, so pointers to audio_config
// and video_config stay valid and nothing is shared with the source.
int PlaybackConfig::copy_from(PlaybackConfig *src) {
  audio_config->copy_from(src->audio_config);
  video_config->copy_from(src->video_config);
  set_text(hostname, src->hostname);
  port = src->port;
  return 0;
}

int PlaybackConfig::load_defaults(GX_Hash *defaults) {
  // The text is read straight into hostname, and a missing key leaves the value set before.
  defaults->get("PLAYBACK_HOSTNAME", hostname);
  port = defaults->get("PLAYBACK_PORT", port);
  audio_config->load_defaults(defaults);
  video_config->load_defaults(defaults);
  return 0;
}

int PlaybackConfig::save_defaults(GX_Hash *defaults) {
  defaults->update("PLAYBACK_HOSTNAME", hostname);
  defaults->update("PLAYBACK_PORT", port);
  audio_config->save_defaults(defaults);
  video_config->save_defaults(defaults);
  return 0;
}
