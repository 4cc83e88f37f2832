// The output channel picker of the Buz playback driver on the playback
// page: the main controller's output channel list and the output channel
// number of the playback video settings. It reports no channel or picture
// usage, so its editor edits titles and inputs only.
#ifndef EDITOR_PREFERENCES_PREFSCHANNELPICKER_H
#define EDITOR_PREFERENCES_PREFSCHANNELPICKER_H

#include "editor/devices/channelpicker.h"

class MWindow;
class VDevicePrefs;

class PrefsChannelPicker : public ChannelPicker {
 public:
  PrefsChannelPicker(MWindow *mwindow, VDevicePrefs *prefs, ChannelDB *channeldb, int x, int y);
  ~PrefsChannelPicker() override;

  int handle_channel_edit(int result) override;
  void load_scan_defaults(Channel *scan_params) override;
  void save_scan_defaults(Channel *scan_params) override;
  GX_Theme *get_theme() override;
  Channel *get_current_channel_struct() override;
  int get_current_channel_number() override;
  int set_channel_number(int number) override;
  int set_channel(Channel *channel) override;
  ArrayList<Channel *> *get_video_inputs() override;
  int set_brightness(int value) override;
  int set_hue(int value) override;
  int set_color(int value) override;
  int set_contrast(int value) override;
  int set_whiteness(int value) override;
  int get_brightness() override;
  int get_hue() override;
  int get_color() override;
  int get_contrast() override;
  int get_whiteness() override;

  ArrayList<Channel *> input_sources;
  MWindow *mwindow;
  VDevicePrefs *prefs;
};

#endif
