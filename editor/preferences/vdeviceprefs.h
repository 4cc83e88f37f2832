// The video driver form of the Playback and Recording pages: a menu of
// drivers and the fields of the chosen one, written straight into the
// working settings record. On the Recording page a new capture driver also
// fits the recording format block to what the driver delivers.
#ifndef EDITOR_PREFERENCES_VDEVICEPREFS_H
#define EDITOR_PREFERENCES_VDEVICEPREFS_H

#include <vector>

#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"

class FormatTools;
class GX_WindowBase;
class PreferencesDialog;
class PrefsChannelPicker;
class PreferencesWindow;
class VDevicePrefs;
class VideoInConfig;
class VideoOutConfig;

#define VDEVICE_PLAYBACK 0
#define VDEVICE_RECORD 1

class VDriverMenu : public GX_PopupMenu {
 public:
  VDriverMenu(int x, int y, VDevicePrefs *device_prefs, int do_input, int *output);
  void create_objects();
  // Copies the label of driver NUMBER into the menu's text buffer and
  // returns it; empty for a number without a label.
  char *driver_to_string(int number);
  static const char *driver_label(int number);

  VDevicePrefs *device_prefs;
  int do_input;
  int *output;
  char string[64];
};

class VDriverItem : public GX_MenuItem {
 public:
  VDriverItem(VDriverMenu *popup, const char *text, int driver);
  int handle_event() override;

  VDriverMenu *popup;
  int driver;
};

class VDevicePrefs {
 public:
  VDevicePrefs(int x, int y, PreferencesWindow *pwindow, PreferencesDialog *dialog,
               VideoOutConfig *out_config, VideoInConfig *in_config, int mode);
  ~VDevicePrefs();

  // CREATION is 1 while the page is built; a later call in recording mode
  // tells the format block the new driver.
  void initialize(int creation);
  void delete_objects();

  PreferencesWindow *pwindow;
  PreferencesDialog *dialog;
  VideoOutConfig *out_config;
  VideoInConfig *in_config;
  int mode;
  int x, y;
  int driver = -1;
  VDriverMenu *menu = nullptr;
  // The recording format block that follows the capture driver.
  FormatTools *format_tools = nullptr;
  std::vector<GX_WindowBase *> widgets;
  // The arrow boxes are not windows themselves.
  std::vector<class GX_TumbleTextBox *> tumblers;
  // The Buz output channel; deleted before the widgets.
  PrefsChannelPicker *channel_picker = nullptr;

 private:
  GX_WindowBase *add_field(const char *title, GX_WindowBase *widget, int spacing = 5);
  void add_text(const char *title, char *field);
  void add_int(const char *title, int *field);
  void add_tumbler(const char *title, int *field, int min, int max);
  void create_path(char *field);
  void create_firewire(int with_path, int with_syt, char *path, int *port, int *channel, int *syt);
  int field_x = 0;
};

#endif
