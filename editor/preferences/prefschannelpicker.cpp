/*
 * Connects the general channel picker to the playback output settings, so that choosing a channel
 * or a picture value writes straight into prefs->out_config. The current channel is kept as a
 * number, and the channel itself is looked up in channeldb each time it is needed. Scan settings
 * are loaded from and stored in the main window's settings table.
 */
#include "editor/preferences/prefschannelpicker.h"

#include "base/gxhash.h"
#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/playbackconfig.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/preferences/preferencesthread.h"
#include "editor/preferences/vdeviceprefs.h"

PrefsChannelPicker::PrefsChannelPicker(MWindow *mwindow, VDevicePrefs *prefs, ChannelDB *channeldb,
                                       int x, int y)
    : ChannelPicker(channeldb, x, y, prefs->dialog), mwindow(mwindow), prefs(prefs) {
  // The Buz card's two inputs, in the card's order.
  for (const char *name : {"Composite", "S-Video"}) {
    Channel *input = input_sources.append(new Channel);
    snprintf(input->device_name, sizeof(input->device_name), "%s", name);
  }
}

// The picker owns the Channel objects it made for the inputs, so they are deleted with it.
PrefsChannelPicker::~PrefsChannelPicker() { input_sources.remove_all_objects(); }

// The edit's result is ignored; the settings are saved whatever it was.
int PrefsChannelPicker::handle_channel_edit(int) {
  mwindow->save_defaults();
  return 0;
}

void PrefsChannelPicker::load_scan_defaults(Channel *scan_params) {
  scan_params->load_defaults(mwindow->defaults);
}

void PrefsChannelPicker::save_scan_defaults(Channel *scan_params) {
  scan_params->save_defaults(mwindow->defaults);
}

GX_Theme *PrefsChannelPicker::get_theme() { return mwindow->theme; }

Channel *PrefsChannelPicker::get_current_channel_struct() {
  return channeldb->get(prefs->out_config->buz_out_channel);
}

int PrefsChannelPicker::get_current_channel_number() { return prefs->out_config->buz_out_channel; }

// Limits the number to the list before storing it: with 5 channels, 7 becomes 4 and -2 becomes 0.
// With an empty list, 0 or more becomes -1 and stays so, because the second test needs at least
// one channel.
int PrefsChannelPicker::set_channel_number(int number) {
  int total = channeldb->size();
  if (number > total - 1) number = total - 1;
  if (number < 0 && total) number = 0;
  prefs->out_config->buz_out_channel = number;
  set_channel(get_current_channel_struct());
  return 0;
}

// Only the shown title changes here; the number is stored by set_channel_number(). A null channel
// or a text box that doesn't exist yet is skipped.
int PrefsChannelPicker::set_channel(Channel *channel) {
  if (channel && channel_text) channel_text->update(channel->title);
  return 0;
}

// The caller gets the picker's own list and must not delete it or its entries.
ArrayList<Channel *> *PrefsChannelPicker::get_video_inputs() { return &input_sources; }

// The comma expression stores the value and then returns 0; the setters below work the same way.
int PrefsChannelPicker::set_brightness(int value) {
  return prefs->out_config->brightness = value, 0;
}
int PrefsChannelPicker::set_hue(int value) { return prefs->out_config->hue = value, 0; }
int PrefsChannelPicker::set_color(int value) { return prefs->out_config->color = value, 0; }
int PrefsChannelPicker::set_contrast(int value) { return prefs->out_config->contrast = value, 0; }
int PrefsChannelPicker::set_whiteness(int value) { return prefs->out_config->whiteness = value, 0; }
int PrefsChannelPicker::get_brightness() { return prefs->out_config->brightness; }
int PrefsChannelPicker::get_hue() { return prefs->out_config->hue; }
int PrefsChannelPicker::get_color() { return prefs->out_config->color; }
int PrefsChannelPicker::get_contrast() { return prefs->out_config->contrast; }
int PrefsChannelPicker::get_whiteness() { return prefs->out_config->whiteness; }
