#include "editor/devices/audioinconfig.h"

#include <string.h>

#include "editor/devices/settingsvisitor.h"

AudioInConfig::AudioInConfig() {
  driver = AUDIO_OSS;
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    oss_enable[i] = i == 0;
    snprintf(oss_in_device[i], DEVICE_TEXT_SIZE, "/dev/dsp");
  }
  oss_in_bits = 16;
  afirewire_in_port = 0;
  afirewire_in_channel = 63;
  snprintf(afirewire_in_path, DEVICE_TEXT_SIZE, "/dev/dv1394");
  esound_in_server[0] = 0;
  esound_in_port = 0;
  snprintf(alsa_in_device, DEVICE_TEXT_SIZE, "default");
  alsa_in_bits = 16;
  in_samplerate = 48000;
  in_channels = 2;
}

template <class Visitor>
static void audio_in_keys(AudioInConfig *c, Visitor &v) {
  v.item("AUDIOINDRIVER", c->driver);
  v.item("AFIREWIRE_IN_PORT", c->afirewire_in_port);
  v.item("AFIREWIRE_IN_CHANNEL", c->afirewire_in_channel);
  v.item("AFIREWIRE_IN_PATH", c->afirewire_in_path);
  for (int i = 0; i < MAX_OSS_DEVICES; i++) {
    v.item(SettingsKey("OSS_ENABLE_%d", i), c->oss_enable[i]);
    v.item(SettingsKey("OSS_IN_DEVICE_%d", i), c->oss_in_device[i]);
  }
  v.item("OSS_IN_BITS", c->oss_in_bits);
  v.item("ESOUND_IN_SERVER", c->esound_in_server);
  v.item("ESOUND_IN_PORT", c->esound_in_port);
  v.item("ALSA_IN_DEVICE", c->alsa_in_device);
  v.item("ALSA_IN_BITS", c->alsa_in_bits);
  v.item("IN_SAMPLERATE", c->in_samplerate);
  v.item("IN_CHANNELS", c->in_channels);
}

int AudioInConfig::is_duplex(AudioInConfig *in, AudioOutConfig *out) {
  return in->driver == out->driver &&
         (in->driver == AUDIO_OSS || in->driver == AUDIO_OSS_ENVY24) &&
         !strcmp(in->oss_in_device[0], out->oss_out_device[0]) &&
         in->oss_in_bits == out->oss_out_bits;
}

AudioInConfig &AudioInConfig::operator=(AudioInConfig &that) {
  copy_from(&that);
  return *this;
}

int AudioInConfig::copy_from(AudioInConfig *src) {
  if (src != this) memcpy((void *)this, (const void *)src, sizeof(*this));
  return 0;
}

int AudioInConfig::load_defaults(GX_Hash *defaults) {
  SettingsLoader loader(defaults);
  audio_in_keys(this, loader);
  return 0;
}

int AudioInConfig::save_defaults(GX_Hash *defaults) {
  SettingsSaver saver(defaults);
  audio_in_keys(this, saver);
  return 0;
}
