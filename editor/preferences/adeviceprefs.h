// The audio driver form of the Playback and Recording pages: a menu of
// drivers and, beside it, the fields of the chosen driver, written straight
// into the working settings record the page hands in.
#ifndef EDITOR_PREFERENCES_ADEVICEPREFS_H
#define EDITOR_PREFERENCES_ADEVICEPREFS_H

#include <vector>

#include "base/arraylist.h"
#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"

class ADevicePrefs;
class AudioInConfig;
class AudioOutConfig;
class BitsPopup;
class GX_ListBoxItem;
class GX_WindowBase;
class PreferencesDialog;
class PreferencesWindow;

#define ADEVICE_PLAYBACK 0
#define ADEVICE_RECORD 1

class ADriverMenu : public GX_PopupMenu {
 public:
  ADriverMenu(int x, int y, ADevicePrefs *device_prefs, int do_input, int *output);
  void create_objects();
  // The label of driver NUMBER; empty for one without a label.
  static const char *adriver_to_string(int number);

  ADevicePrefs *device_prefs;
  int do_input;
  int *output;
};

class ADriverItem : public GX_MenuItem {
 public:
  ADriverItem(ADriverMenu *popup, const char *text, int driver);
  int handle_event() override;

  ADriverMenu *popup;
  int driver;
};

// The ALSA device: a name typed or chosen from the listed devices.
class ALSADevice : public GX_PopupTextBox {
 public:
  ALSADevice(GX_WindowBase *parent, ArrayList<GX_ListBoxItem *> *devices, char *output, int x,
             int y);
  int handle_event() override;

  char *output;
};

class ADevicePrefs {
 public:
  ADevicePrefs(int x, int y, PreferencesWindow *pwindow, PreferencesDialog *dialog,
               AudioOutConfig *out_config, AudioInConfig *in_config, int mode);
  ~ADevicePrefs();

  // Shows the fields of the driver stored in the settings; the menu is made
  // the first time.
  void initialize(int creation);
  static int get_h(int recording);
  void delete_objects();
  // The ALSA PCM names for playback (MODE 0) or capture, as the ALSA
  // configuration lists them.
  static void list_alsa_names(ArrayList<char *> *names, int mode);

  PreferencesWindow *pwindow;
  PreferencesDialog *dialog;
  AudioOutConfig *out_config;
  AudioInConfig *in_config;
  int mode;
  int x, y;
  int driver = -1;
  ADriverMenu *menu = nullptr;
  // The shown fields' titles and boxes, deleted with the fields.
  std::vector<GX_WindowBase *> widgets;
  BitsPopup *bits = nullptr;
  ALSADevice *alsa_device = nullptr;
  ArrayList<GX_ListBoxItem *> alsa_names;

 private:
  int *driver_field();
  // Adds a title at FIELD_X and a widget 20 pixels under it; returns the
  // widget.
  GX_WindowBase *add_field(const char *title, GX_WindowBase *widget);
  void add_text(const char *title, char *field, int w);
  void add_int(const char *title, int *field);
  void create_oss();
  void create_esound();
  void create_alsa();
  void create_firewire(int with_path, int with_syt);
  int field_x = 0;
};

#endif
