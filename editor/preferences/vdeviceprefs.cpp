/*
 * Builds the row of settings for one video driver beside a driver menu and rebuilds it when a
 * driver is picked. Picking an item stores the driver number in the settings record; initialize()
 * then drops the old fields, reads the number back and adds the fields that driver needs. The
 * fields hold raw pointers into the records and write through them from callbacks, so the records
 * must outlive the fields. field_x is the shared cursor, set right of the menu and moved
 * rightwards as fields are added.
 */
#include "editor/preferences/vdeviceprefs.h"

#include <libintl.h>
#include <stdio.h>

#include "editor/devices/playbackconfig.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/videoinconfig.h"
#include "editor/filegui/formattools.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/preferences/preferencesthread.h"
#include "editor/preferences/prefschannelpicker.h"
#include "editor/preferences/prefswidgets.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

struct Label {
  int number;
  const char *text;
};
// Searched by number, so the order is free. It also names drivers that neither menu list offers,
// such as CAPTURE_V4L2, so a stored setting of that kind still shows its name on the menu.
const Label vdriver_labels[] = {
    {CAPTURE_V4L, "Video4Linux"},
    {CAPTURE_V4L2, "Video4Linux2"},
    {CAPTURE_V4L2JPEG, "Video4Linux2 JPEG"},
    {CAPTURE_SCREEN, "Screencapture"},
    {CAPTURE_LML, "LML 33"},
    {CAPTURE_DV1394, "DV 1394"},
    {CAPTURE_BUZ, "Buz"},
    {CAPTURE_IEC61883, "IEC 61883"},
    {CAPTURE_DVB, "DVB"},
    {PLAYBACK_X11, "X11"},
    {PLAYBACK_BUZ, "Buz"},
    {PLAYBACK_LML, "LML 33"},
    {PLAYBACK_1394, "RAW 1394"},
    {PLAYBACK_X11_XV, "X11-XV"},
    {PLAYBACK_DV1394, "DV 1394"},
    {PLAYBACK_IEC61883, "IEC 61883"},
    {PLAYBACK_X11_GL, "X11-OpenGL"},
};
const int record_drivers[] = {CAPTURE_V4L,    CAPTURE_SCREEN,   CAPTURE_BUZ,
                              CAPTURE_DV1394, CAPTURE_IEC61883, CAPTURE_DVB};
const int playback_drivers[] = {PLAYBACK_X11,  PLAYBACK_X11_XV, PLAYBACK_X11_GL,  PLAYBACK_BUZ,
                                PLAYBACK_1394, PLAYBACK_DV1394, PLAYBACK_IEC61883};

}  // namespace

VDriverMenu::VDriverMenu(int x, int y, VDevicePrefs *device_prefs, int do_input, int *output)
    : GX_PopupMenu(x, y, 200, driver_label(*output), 1),
      device_prefs(device_prefs),
      do_input(do_input),
      output(output) {
  string[0] = 0;
}

const char *VDriverMenu::driver_label(int number) {
  for (const Label &l : vdriver_labels)
    if (l.number == number) return l.text;
  return "";
}

char *VDriverMenu::driver_to_string(int number) {
  snprintf(string, sizeof(string), "%s", driver_label(number));
  return string;
}

void VDriverMenu::create_objects() {
  const int *list = do_input ? record_drivers : playback_drivers;
  int count =
      do_input ? sizeof(record_drivers) / sizeof(int) : sizeof(playback_drivers) / sizeof(int);
  for (int i = 0; i < count; i++) add_item(new VDriverItem(this, driver_label(list[i]), list[i]));
}

VDriverItem::VDriverItem(VDriverMenu *popup, const char *text, int driver)
    : GX_MenuItem(text), popup(popup), driver(driver) {}

int VDriverItem::handle_event() {
  popup->set_text(get_text());
  *popup->output = driver;
  // The driver is stored first because initialize() reads it back from the record.
  // delete_objects() leaves the menu alone, so the item running this handler survives the rebuild.
  popup->device_prefs->initialize(0);
  return 1;
}

VDevicePrefs::VDevicePrefs(int x, int y, PreferencesWindow *pwindow, PreferencesDialog *dialog,
                           VideoOutConfig *out_config, VideoInConfig *in_config, int mode)
    : pwindow(pwindow),
      dialog(dialog),
      out_config(out_config),
      in_config(in_config),
      mode(mode),
      x(x),
      y(y) {}

VDevicePrefs::~VDevicePrefs() {
  // The picker closes its editor in here, so the channel table below is not saved while that
  // editor is still open.
  delete_objects();
  delete menu;
  if (pwindow && pwindow->mwindow && pwindow->mwindow->channeldb_buz)
    pwindow->mwindow->channeldb_buz->save("channeldb_buz");
}

// Runs under the preferences window's lock: from the driver menu, from a
// change of page, and from the window's own deletion.
void VDevicePrefs::delete_objects() {
  if (channel_picker) {
    // A channel editor that ended with OK updates the picker under this
    // window's lock before it lets close_threads return, so the lock is let
    // go while the editor closes.
    dialog->unlock_window();
    channel_picker->close_threads();
    dialog->lock_window("VDevicePrefs::delete_objects");
  }
  delete channel_picker;
  // The null pointer and the emptied lists let this run again with nothing left to delete;
  // initialize() calls it even before the first fields exist.
  channel_picker = nullptr;
  for (GX_TumbleTextBox *t : tumblers) delete t;
  tumblers.clear();
  for (GX_WindowBase *widget : widgets) delete widget;
  widgets.clear();
  driver = -1;
}

void VDevicePrefs::initialize(int creation) {
  delete_objects();
  int *field = mode == VDEVICE_PLAYBACK ? &out_config->driver : &in_config->driver;
  // Made once and kept across driver changes; only the fields to its right are replaced.
  if (!menu) {
    dialog->add_subwindow(menu = new VDriverMenu(x, y + 10, this, mode == VDEVICE_RECORD, field));
    menu->create_objects();
  }
  driver = *field;
  field_x = x + menu->get_w() + 5;
  // One switch serves both modes, as the capture and playback drivers handled here have distinct
  // numbers. A driver without a case, such as PLAYBACK_LML, gets the menu and no fields.
  switch (driver) {
    case CAPTURE_V4L:
      create_path(in_config->v4l_in_device);
      break;
    case CAPTURE_V4L2:
      create_path(in_config->v4l2_in_device);
      break;
    case CAPTURE_V4L2JPEG:
      create_path(in_config->v4l2jpeg_in_device);
      break;
    case CAPTURE_SCREEN:
      add_text(_("Display:"), in_config->screencapture_display);
      break;
    case CAPTURE_LML:
      create_path(in_config->lml_in_device);
      break;
    case CAPTURE_BUZ:
      create_path(in_config->buz_in_device);
      break;
    case PLAYBACK_BUZ: {
      create_path(out_config->buz_out_device);
      // add_field() appends the caption first and the box last, so back() is the path box. That
      // box is made 200 wide: with box_x at 300 it ends at 500 and the check box starts at 510.
      int box_x = widgets.back()->get_x();
      PrefsCheckBox *swap =
          new PrefsCheckBox(box_x + 210, y + 20, &out_config->buz_swap_fields, _("Swap fields"));
      dialog->add_subwindow(swap);
      widgets.push_back(swap);
      GX_Title *title = new GX_Title(box_x, y + 50, _("Output channel:"), MEDIUMFONT);
      dialog->add_subwindow(title);
      widgets.push_back(title);
      MWindow *mwindow = pwindow ? pwindow->mwindow : nullptr;
      if (mwindow && mwindow->channeldb_buz) {
        channel_picker =
            new PrefsChannelPicker(mwindow, this, mwindow->channeldb_buz, box_x, y + 70);
        channel_picker->create_objects();
      }
      break;
    }
    case CAPTURE_DVB: {
      add_text(_("Host:"), in_config->dvb_in_host);
      add_tumbler(_("Port:"), &in_config->dvb_in_port, 1, 65536);
      add_tumbler(_("Adaptor:"), &in_config->dvb_in_number, 0, 16);
      break;
    }
    case PLAYBACK_X11:
    case PLAYBACK_X11_XV:
    case PLAYBACK_X11_GL:
      add_text(_("Display for compositor:"), out_config->x11_out_device);
      break;
    case PLAYBACK_1394:
      create_firewire(1, 1, out_config->vfirewire_out_path, &out_config->vfirewire_out_port,
                      &out_config->vfirewire_out_channel, &out_config->vfirewire_out_syt);
      break;
    case PLAYBACK_DV1394:
      create_firewire(1, 1, out_config->vdv1394_out_path, &out_config->vdv1394_out_port,
                      &out_config->vdv1394_out_channel, &out_config->vdv1394_out_syt);
      break;
    // Shares its port and channel with PLAYBACK_1394, so a number entered for one driver shows up
    // for the other. The two FireWire capture drivers below share theirs in the same way.
    case PLAYBACK_IEC61883:
      create_firewire(0, 0, nullptr, &out_config->vfirewire_out_port,
                      &out_config->vfirewire_out_channel, nullptr);
      break;
    case CAPTURE_DV1394:
      create_firewire(1, 0, in_config->vfirewire_in_path, &in_config->vfirewire_in_port,
                      &in_config->vfirewire_in_channel, nullptr);
      break;
    case CAPTURE_IEC61883:
      create_firewire(0, 0, nullptr, &in_config->vfirewire_in_port,
                      &in_config->vfirewire_in_channel, nullptr);
      break;
  }
  if (mode == VDEVICE_RECORD && !creation && format_tools) format_tools->update_driver(driver);
}

// Puts the caption at y and moves the cursor by the widget's width plus SPACING; the caption's
// width does not count. A widget 200 wide at field_x 100 leaves the cursor at 305 with the default
// spacing of 5. The caller has already placed the widget at the old field_x. With a null widget
// only the caption is added and the cursor stays.
GX_WindowBase *VDevicePrefs::add_field(const char *title, GX_WindowBase *widget, int spacing) {
  GX_Title *caption = new GX_Title(field_x, y, title, MEDIUMFONT);
  dialog->add_subwindow(caption);
  widgets.push_back(caption);
  if (widget) {
    dialog->add_subwindow(widget);
    widgets.push_back(widget);
    field_x += widget->get_w() + spacing;
  }
  return widget;
}

// FIELD must have room for DEVICE_TEXT_SIZE bytes, the size given to the copy. The callback
// captures the pointer, not the text, so edits go straight into the record.
void VDevicePrefs::add_text(const char *title, char *field) {
  add_field(title, new PrefsTextBox(field_x, y + 20, 200, field, [field](const char *text) {
              prefs_copy_text(field, text, DEVICE_TEXT_SIZE);
              return 1;
            }));
}

void VDevicePrefs::add_int(const char *title, int *field) {
  add_field(title,
            new PrefsTextBox(field_x, y + 20, 60, (int64_t)*field, [field](const char *text) {
              *field = (int)prefs_text_int(text);
              return 1;
            }));
}

void VDevicePrefs::add_tumbler(const char *title, int *field, int min, int max) {
  // The null widget leaves field_x alone, so the box lands under its caption. The cursor moves
  // only after the box is made, by 10 past its width instead of the usual 5.
  add_field(title, nullptr);
  PrefsTumbleBox *box = new PrefsTumbleBox(dialog, (int64_t)*field, (int64_t)min, (int64_t)max,
                                           field_x, y + 20, 60, [field](const char *text) {
                                             *field = (int)prefs_text_int(text);
                                             return 1;
                                           });
  box->create_objects();
  tumblers.push_back(box);
  field_x += box->get_w() + 10;
}

void VDevicePrefs::create_path(char *field) {
  // Relies on initialize() having set driver before the call. field_x is not advanced on this
  // path, which works because the box is this driver's only field.
  if (driver == CAPTURE_LML) {
    // This one box stands right of its title's end.
    GX_Title *caption = new GX_Title(field_x, y, _("Device path:"), MEDIUMFONT);
    dialog->add_subwindow(caption);
    widgets.push_back(caption);
    PrefsTextBox *box = new PrefsTextBox(field_x + caption->get_w() + 10, y + 20, 200, field,
                                         [field](const char *text) {
                                           prefs_copy_text(field, text, DEVICE_TEXT_SIZE);
                                           return 1;
                                         });
    dialog->add_subwindow(box);
    widgets.push_back(box);
    return;
  }
  add_text(_("Device path:"), field);
}

// Where a flag is 0 its pointer is not used, so callers pass null there. Playback DV 1394 (1, 1)
// gets path, port, channel and offset; capture DV 1394 (1, 0) stops at the channel; IEC 61883 (0,
// 0) has port and channel alone.
void VDevicePrefs::create_firewire(int with_path, int with_syt, char *path, int *port, int *channel,
                                   int *syt) {
  if (with_path) add_text(_("Device Path:"), path);
  add_int(_("Port:"), port);
  add_int(_("Channel:"), channel);
  if (with_syt) add_int(_("Syt Offset:"), syt);
}
