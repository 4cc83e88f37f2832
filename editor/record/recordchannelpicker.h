// The video-in monitor's channel picker: the recording channel list, the
// channel of the batch being edited, the capture device and the recording
// picture settings. Its choices reach the recording window's batch list;
// the two windows' locks are never held together.
#ifndef EDITOR_RECORD_RECORDCHANNELPICKER_H
#define EDITOR_RECORD_RECORDCHANNELPICKER_H

#include "editor/devices/channelpicker.h"

class MWindow;
class Record;

class RecordChannelPicker : public ChannelPicker {
 public:
  RecordChannelPicker(MWindow *mwindow, Record *record,
                      GX_WindowBase *parent_window, ChannelDB *channeldb, int x,
                      int y);

  int handle_channel_edit(int result) override;
  void load_scan_defaults(Channel *scan_params) override;
  void save_scan_defaults(Channel *scan_params) override;
  Channel *get_master_channel() override;
  int use_select() override { return 1; }
  // From the picker's own widgets, with its window's lock held.
  GX_Theme *get_theme() override;
  Channel *get_current_channel_struct() override;
  int get_current_channel_number() override;
  int set_channel_number(int number) override;
  int set_channel(Channel *channel) override;
  int has_signal() override;
  ArrayList<Channel *> *get_video_inputs() override;
  Channel *get_channel_usage() override;
  int set_brightness(int value) override;
  int set_hue(int value) override;
  int set_color(int value) override;
  int set_contrast(int value) override;
  int set_whiteness(int value) override;
  int set_picture(int device_id, int value) override;
  int get_brightness() override;
  int get_hue() override;
  int get_color() override;
  int get_contrast() override;
  int get_whiteness() override;
  int get_controls() override;
  PictureItem *get_control(int i) override;
  PictureConfig *get_picture_usage() override;

  MWindow *mwindow;
  Record *record;

 private:
  // The recording window's sources and batch rows after a channel change;
  // the caller holds no window lock.
  void update_recording_window();
  int set_value(int PictureConfig::*field, int value);
  int get_value(int PictureConfig::*field);
};

#endif
