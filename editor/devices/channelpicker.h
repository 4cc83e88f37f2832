// The row of widgets with which a window chooses a TV channel: a combo box
// of the channel titles, up and down arrows and a button that opens the
// channel editor. What the current channel is, what choosing one does and
// where changes go are answered by the window's own picker class; the
// editor reaches the device only through these operations.
#ifndef EDITOR_DEVICES_CHANNELPICKER_H
#define EDITOR_DEVICES_CHANNELPICKER_H

#include "base/arraylist.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxtumble.h"

class Channel;
class ChannelButton;
class ChannelDB;
class ChannelEditThread;
class ChannelPicker;
class ChannelText;
class ChannelTumbler;
class GX_ListBoxItem;
class GX_Theme;
class GX_WindowBase;
class PictureConfig;
class PictureItem;

class ChannelPicker {
 public:
  ChannelPicker(ChannelDB *channeldb, int x, int y,
                GX_WindowBase *parent_window);
  virtual ~ChannelPicker();
  ChannelPicker(const ChannelPicker &) = delete;
  ChannelPicker &operator=(const ChannelPicker &) = delete;

  // The editor closed: RESULT 0 for OK, 1 for Cancel.
  virtual int handle_channel_edit(int result) { return 0; }
  virtual void load_scan_defaults(Channel *scan_params) {}
  virtual void save_scan_defaults(Channel *scan_params) {}
  // The channel that carries the open driver's usage, if any.
  virtual Channel *get_master_channel() { return nullptr; }
  // Whether the editor offers "Select".
  virtual int use_select() { return 0; }
  virtual GX_Theme *get_theme() { return nullptr; }
  virtual Channel *get_current_channel_struct() { return nullptr; }
  virtual int get_current_channel_number() { return 0; }
  virtual int set_channel_number(int number) { return 0; }
  // Tunes to CHANNEL without choosing it.
  virtual int set_channel(Channel *channel) { return 0; }
  virtual int has_signal() { return 0; }
  virtual ArrayList<Channel *> *get_video_inputs() { return nullptr; }
  virtual Channel *get_channel_usage() { return nullptr; }
  virtual int set_brightness(int value) { return 0; }
  virtual int set_hue(int value) { return 0; }
  virtual int set_color(int value) { return 0; }
  virtual int set_contrast(int value) { return 0; }
  virtual int set_whiteness(int value) { return 0; }
  virtual int set_picture(int device_id, int value) { return 0; }
  virtual int get_brightness() { return 0; }
  virtual int get_hue() { return 0; }
  virtual int get_color() { return 0; }
  virtual int get_contrast() { return 0; }
  virtual int get_whiteness() { return 0; }
  virtual int get_controls() { return 0; }
  virtual PictureItem *get_control(int i) { return nullptr; }
  virtual PictureConfig *get_picture_usage() { return nullptr; }

  int create_objects();
  void update_channel_list();
  const char *current_channel_name();
  int channel_up();
  int channel_down();
  void reposition();
  // Closes the editor's windows and waits until it has ended.
  void close_threads();
  GX_WindowBase *get_subwindow() { return parent_window; }
  // The name of the channel's table entry, or of entry 0 past the table's
  // end; "" for a table that does not exist.
  static const char *get_source_name(Channel *channel);

  int x, y;
  Channel *current_channel;
  ChannelDB *channeldb;
  GX_WindowBase *parent_window;
  ChannelText *channel_text;
  ChannelButton *channel_button;
  ChannelTumbler *channel_tumbler;
  ArrayList<GX_ListBoxItem *> channel_listitems;

 private:
  void build_items();
};

class ChannelText : public GX_PopupTextBox {
 public:
  ChannelText(ChannelPicker *picker, int x, int y);
  int handle_event() override;
  ChannelPicker *picker;
};

class ChannelTumbler : public GX_Tumbler {
 public:
  ChannelTumbler(ChannelPicker *picker, int x, int y);
  int handle_up_event() override;
  int handle_down_event() override;
  int keypress_event() override;
  ChannelPicker *picker;
};

class ChannelButton : public GX_Button {
 public:
  ChannelButton(ChannelPicker *picker, int x, int y);
  ~ChannelButton() override;
  int handle_event() override;
  ChannelPicker *picker;
  ChannelEditThread *thread;
};

#endif
