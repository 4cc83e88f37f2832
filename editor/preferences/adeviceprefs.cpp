/*
 * Builds the audio driver form inside a preferences page and writes edits directly into the
 * playback or recording settings, as mode selects. Choosing a driver in the menu stores its number
 * and calls initialize, which deletes the shown fields and creates those of the stored driver. The
 * menu itself survives this, since the call comes from one of its items. Fields are laid out from
 * left to right through field_x, so the order in which they are created is their order on the
 * page.
 */
#include "editor/preferences/adeviceprefs.h"

#include <alsa/asoundlib.h>
#include <libintl.h>
#include <string.h>

#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/filegui/bitspopup.h"
#include "editor/preferences/preferencesthread.h"
#include "editor/preferences/prefswidgets.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

// Indexed by driver number, so the order must follow the values of the AUDIO_ constants, not the
// order of the menus below.
const char *const adriver_labels[] = {"OSS",      "OSS Envy24", "ESound",    "NAS", "ALSA",
                                      "RAW 1394", "DV 1394",    "IEC 61883", "DVB"};
const int playback_drivers[] = {AUDIO_OSS,  AUDIO_OSS_ENVY24, AUDIO_ALSA,     AUDIO_ESOUND,
                                AUDIO_1394, AUDIO_DV1394,     AUDIO_IEC61883, AUDIO_DVB};
// Capture offers neither AUDIO_ESOUND nor AUDIO_1394.
const int record_drivers[] = {AUDIO_OSS,    AUDIO_OSS_ENVY24, AUDIO_ALSA,
                              AUDIO_DV1394, AUDIO_IEC61883,   AUDIO_DVB};

}  // namespace

// The menu opens with the stored driver's label and keeps the pointer to the setting, so the
// settings record must outlive it.
ADriverMenu::ADriverMenu(int x, int y, ADevicePrefs *device_prefs, int do_input, int *output)
    : GX_PopupMenu(x, y, 125, adriver_to_string(*output), 1),
      device_prefs(device_prefs),
      do_input(do_input),
      output(output) {}

const char *ADriverMenu::adriver_to_string(int number) {
  // Guards the table against a stored number that has no label.
  if (number < 0 || number >= (int)(sizeof(adriver_labels) / sizeof(*adriver_labels))) return "";
  return adriver_labels[number];
}

void ADriverMenu::create_objects() {
  const int *list = do_input ? record_drivers : playback_drivers;
  int count =
      do_input ? sizeof(record_drivers) / sizeof(int) : sizeof(playback_drivers) / sizeof(int);
  for (int i = 0; i < count; i++)
    add_item(new ADriverItem(this, adriver_to_string(list[i]), list[i]));
}

ADriverItem::ADriverItem(ADriverMenu *popup, const char *text, int driver)
    : GX_MenuItem(text), popup(popup), driver(driver) {}

int ADriverItem::handle_event() {
  popup->set_text(get_text());
  *popup->output = driver;
  // Must come after the driver is stored, because initialize reads the setting again to decide
  // which fields to show.
  popup->device_prefs->initialize(0);
  return 1;
}

ALSADevice::ALSADevice(GX_WindowBase *parent, ArrayList<GX_ListBoxItem *> *devices, char *output,
                       int x, int y)
    : GX_PopupTextBox(parent, devices, output, x, y, 200, 200), output(output) {}

int ALSADevice::handle_event() {
  // The copy is bounded by the size of the device text in the settings.
  prefs_copy_text(output, get_text(), DEVICE_TEXT_SIZE);
  return 1;
}

ADevicePrefs::ADevicePrefs(int x, int y, PreferencesWindow *pwindow, PreferencesDialog *dialog,
                           AudioOutConfig *out_config, AudioInConfig *in_config, int mode)
    : pwindow(pwindow),
      dialog(dialog),
      out_config(out_config),
      in_config(in_config),
      mode(mode),
      x(x),
      y(y) {}

ADevicePrefs::~ADevicePrefs() {
  delete_objects();
  delete menu;
}

// Playback needs the greater height for the check box that create_alsa puts under the fields.
int ADevicePrefs::get_h(int recording) { return recording ? 50 : 80; }

// Returns the address in the settings and not the value, so the menu can write through it and
// initialize can read it back.
int *ADevicePrefs::driver_field() {
  return mode == ADEVICE_PLAYBACK ? &out_config->driver : &in_config->driver;
}

// Appends copies made with new[], which the caller owns and must release with delete[]. When ALSA
// gives no list, names is left as it was.
void ADevicePrefs::list_alsa_names(ArrayList<char *> *names, int mode) {
  void **hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return;
  // A device without a direction serves both.
  const char *other = mode == ADEVICE_PLAYBACK ? "Input" : "Output";
  for (void **hint = hints; *hint; hint++) {
    char *name = snd_device_name_get_hint(*hint, "NAME");
    char *io = snd_device_name_get_hint(*hint, "IOID");
    // For playback, entries marked "Input" are skipped, while those marked "Output" or not marked
    // at all are kept.
    if (name && (!io || strcmp(io, other))) {
      // ALSA's strings come from malloc and must be given to free, so the list gets its own copy
      // that can be deleted as an array.
      char *copy = new char[strlen(name) + 1];
      strcpy(copy, name);
      names->append(copy);
    }
    free(name);
    free(io);
  }
  snd_device_name_free_hint(hints);
}

// Leaves the menu alone and may be called repeatedly, as the pointers are cleared and the lists
// emptied.
void ADevicePrefs::delete_objects() {
  delete bits;
  bits = nullptr;
  // The device box was given a pointer to alsa_names, so it goes before the names are removed.
  delete alsa_device;
  alsa_device = nullptr;
  for (GX_WindowBase *widget : widgets) delete widget;
  widgets.clear();
  alsa_names.remove_all_objects();
  driver = -1;
}

void ADevicePrefs::initialize(int creation) {
  delete_objects();
  int *field = driver_field();
  if (!menu) {
    dialog->add_subwindow(menu = new ADriverMenu(x, y + 10, this, mode == ADEVICE_RECORD, field));
    menu->create_objects();
  }
  driver = *field;
  // Starts the row again just right of the menu; the fields added below move it on.
  field_x = x + menu->get_w() + 5;
  // A driver without a case, such as AUDIO_DVB, shows the menu alone.
  switch (driver) {
    case AUDIO_OSS:
    case AUDIO_OSS_ENVY24:
      create_oss();
      break;
    case AUDIO_ESOUND:
      create_esound();
      break;
    case AUDIO_ALSA:
      create_alsa();
      break;
    case AUDIO_1394:
      // The syt offset is offered for playback only.
      create_firewire(1, mode == ADEVICE_PLAYBACK);
      break;
    case AUDIO_DV1394:
      create_firewire(1, mode == ADEVICE_PLAYBACK);
      break;
    case AUDIO_IEC61883:
      // This driver gets just a port and a channel.
      create_firewire(0, 0);
      break;
  }
}

// The caller builds the widget at the current field_x, so the title lines up above it. A widget
// 150 wide at 200 then moves field_x to 355. With a null widget only the title is added and
// field_x stays, which lets the caller place a composite box there itself.
GX_WindowBase *ADevicePrefs::add_field(const char *title, GX_WindowBase *widget) {
  GX_Title *caption = new GX_Title(field_x, y, title, MEDIUMFONT);
  dialog->add_subwindow(caption);
  widgets.push_back(caption);
  if (widget) {
    dialog->add_subwindow(widget);
    widgets.push_back(widget);
    field_x += widget->get_w() + 5;
  }
  return widget;
}

// The callback holds the raw pointer to the setting, so the record must exist for as long as the
// box does.
void ADevicePrefs::add_text(const char *title, char *field, int w) {
  add_field(title, new PrefsTextBox(field_x, y + 20, w, field, [field](const char *text) {
              prefs_copy_text(field, text, DEVICE_TEXT_SIZE);
              return 1;
            }));
}

void ADevicePrefs::add_int(const char *title, int *field) {
  add_field(title,
            new PrefsTextBox(field_x, y + 20, 80, (int64_t)*field, [field](const char *text) {
              *field = (int)prefs_text_int(text);
              return 1;
            }));
}

void ADevicePrefs::create_oss() {
  int playback = mode == ADEVICE_PLAYBACK;
  // Only the first of the OSS devices can be edited here.
  add_text(_("Device path:"),
           playback ? out_config->oss_out_device[0] : in_config->oss_in_device[0], 150);
  add_field(_("Bits:"), nullptr);
  // Kept in its own member and not in widgets, because delete_objects deletes it separately.
  bits =
      new BitsPopup(dialog, field_x, y + 20,
                    playback ? &out_config->oss_out_bits : &in_config->oss_in_bits, 0, 0, 0, 0, 1);
  bits->create_objects();
}

void ADevicePrefs::create_esound() {
  int playback = mode == ADEVICE_PLAYBACK;
  add_text(_("Server:"), playback ? out_config->esound_out_server : in_config->esound_in_server,
           150);
  add_int(_("Port:"), playback ? &out_config->esound_out_port : &in_config->esound_in_port);
}

void ADevicePrefs::create_alsa() {
  int playback = mode == ADEVICE_PLAYBACK;
  char *device = playback ? out_config->alsa_out_device : in_config->alsa_in_device;
  add_field(_("Device:"), nullptr);
  ArrayList<char *> names;
  // The names were allocated with new[], so the list has to delete them as arrays.
  names.array_delete = 1;
  list_alsa_names(&names, mode);
  for (int i = 0; i < names.total; i++) alsa_names.append(new GX_ListBoxItem(names.values[i]));
  names.remove_all_objects();
  alsa_device = new ALSADevice(dialog, &alsa_names, device, field_x, y + 20);
  alsa_device->create_objects();
  // The device box did not go through add_field, so the row is moved on by hand before the next
  // title.
  field_x += alsa_device->get_w() + 5;
  add_field(_("Bits:"), nullptr);
  bits = new BitsPopup(dialog, field_x, y + 20,
                       playback ? &out_config->alsa_out_bits : &in_config->alsa_in_bits, 0, 0, 0, 0,
                       1);
  bits->create_objects();
  if (playback) {
    PrefsCheckBox *box =
        new PrefsCheckBox(alsa_device->get_x(), y + bits->get_h() + 25,
                          &out_config->alsa_interrupt_workaround, _("Stop playback locks up."));
    dialog->add_subwindow(box);
    widgets.push_back(box);
  }
}

void ADevicePrefs::create_firewire(int with_path, int with_syt) {
  int playback = mode == ADEVICE_PLAYBACK;
  // Relies on initialize having set driver already. Only DV 1394 playback has settings of its own;
  // the other playback drivers shown here share the afirewire_out fields, and capture uses the
  // afirewire_in fields whatever the driver.
  int dv = driver == AUDIO_DV1394 && playback;
  if (with_path)
    add_text(_("Device Path:"),
             !playback ? in_config->afirewire_in_path
             : dv      ? out_config->adv1394_out_path
                       : out_config->afirewire_out_path,
             150);
  add_int(_("Port:"), !playback ? &in_config->afirewire_in_port
                      : dv      ? &out_config->adv1394_out_port
                                : &out_config->afirewire_out_port);
  add_int(_("Channel:"), !playback ? &in_config->afirewire_in_channel
                         : dv      ? &out_config->adv1394_out_channel
                                   : &out_config->afirewire_out_channel);
  // Both choices are playback settings, so with_syt must stay zero for capture, as the calls in
  // initialize ensure.
  if (with_syt)
    add_int(_("Syt Offset:"), dv ? &out_config->adv1394_out_syt : &out_config->afirewire_out_syt);
}
