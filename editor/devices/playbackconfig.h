// The user's playback devices: the audio output driver with its per-driver
// parameters, the video output driver with its, and the playback host. The
// settings are plain values loaded from and saved to the defaults table.
#ifndef EDITOR_DEVICES_PLAYBACKCONFIG_H
#define EDITOR_DEVICES_PLAYBACKCONFIG_H

class GX_Hash;

#define DEVICE_TEXT_SIZE 2048
#define MAX_OSS_DEVICES 8

// Audio driver numbers.
#define AUDIO_OSS 0
#define AUDIO_OSS_ENVY24 1
#define AUDIO_ESOUND 2
#define AUDIO_NAS 3
#define AUDIO_ALSA 4
#define AUDIO_1394 5
#define AUDIO_DV1394 6
#define AUDIO_IEC61883 7
#define AUDIO_DVB 8
#define AUDIO_MORV 9

// Video playback driver numbers.
#define PLAYBACK_X11 10
#define PLAYBACK_BUZ 11
#define PLAYBACK_LML 12
#define PLAYBACK_1394 13
#define PLAYBACK_X11_XV 14
#define PLAYBACK_DV1394 15
#define PLAYBACK_IEC61883 16
#define PLAYBACK_X11_GL 17

class AudioOutConfig {
 public:
  // DUPLEX is the key index: 0 for playback, 1 for the recording monitor.
  AudioOutConfig(int duplex);

  AudioOutConfig &operator=(AudioOutConfig &that);
  // Equal when playback would run the same: the offsets within a
  // thousandth of a second, only the first OSS path counted.
  int operator==(AudioOutConfig &that);
  int operator!=(AudioOutConfig &that);
  // Every field but the key index, which stays the object's own.
  int copy_from(AudioOutConfig *src);
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);

  int fragment_size;
  float audio_offset;
  int duplex;
  int driver;
  int oss_enable[MAX_OSS_DEVICES];
  char oss_out_device[MAX_OSS_DEVICES][DEVICE_TEXT_SIZE];
  int oss_out_bits;
  char esound_out_server[DEVICE_TEXT_SIZE];
  int esound_out_port;
  char alsa_out_device[DEVICE_TEXT_SIZE];
  int alsa_out_bits;
  int alsa_interrupt_workaround;
  int afirewire_out_channel;
  int afirewire_out_port;
  char afirewire_out_path[DEVICE_TEXT_SIZE];
  int afirewire_out_syt;
  int adv1394_out_channel;
  int adv1394_out_port;
  char adv1394_out_path[DEVICE_TEXT_SIZE];
  int adv1394_out_syt;
};

class VideoOutConfig {
 public:
  VideoOutConfig();

  VideoOutConfig &operator=(VideoOutConfig &that);
  // Every field, the picture values included.
  int operator==(VideoOutConfig &that);
  int operator!=(VideoOutConfig &that);
  // The device text of the selected driver.
  char *get_path();
  // Every field but the picture values.
  int copy_from(VideoOutConfig *src);
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);

  int driver;
  char lml_out_device[DEVICE_TEXT_SIZE];
  char buz_out_device[DEVICE_TEXT_SIZE];
  int buz_out_channel;
  int buz_swap_fields;
  // The X display of the compositor; empty for the default display.
  char x11_out_device[DEVICE_TEXT_SIZE];
  int x11_use_fields;
  int brightness, hue, color, contrast, whiteness;
  int vfirewire_out_channel;
  int vfirewire_out_port;
  char vfirewire_out_path[DEVICE_TEXT_SIZE];
  int vfirewire_out_syt;
  int vdv1394_out_channel;
  int vdv1394_out_port;
  char vdv1394_out_path[DEVICE_TEXT_SIZE];
  int vdv1394_out_syt;
};

class PlaybackConfig {
 public:
  PlaybackConfig();
  ~PlaybackConfig();
  PlaybackConfig(const PlaybackConfig &) = delete;

  PlaybackConfig &operator=(PlaybackConfig &that);
  int copy_from(PlaybackConfig *src);
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);

  char hostname[DEVICE_TEXT_SIZE];
  int port;
  AudioOutConfig *audio_config;
  VideoOutConfig *video_config;
};

#endif
