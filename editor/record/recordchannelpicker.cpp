/*
 * Connects the generic channel picker to the recording controller: tuning, picture settings and
 * signal state go to Record, scan settings to the main window's defaults. A channel picked by
 * number goes first to Record, then to the recording window's rows and sources, and last to the
 * picker's own list. An edited channel list is saved with the channel file, while a cancelled edit
 * tunes back to the editing batch's channel.
 */
#include "editor/record/recordchannelpicker.h"

#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/record/record.h"
#include "editor/record/recordgui.h"

RecordChannelPicker::RecordChannelPicker(MWindow *mwindow, Record *record,
                                         GX_WindowBase *parent_window,
                                         ChannelDB *channeldb, int x, int y)
    : ChannelPicker(channeldb, x, y, parent_window),
      mwindow(mwindow),
      record(record) {}

void RecordChannelPicker::update_recording_window() {
  // The recording window outlives the monitor and its channel editor.
  RecordGUI *gui = record->record_window;
  // The recording window may not exist, and then there are no rows to refresh.
  if (!gui) return;
  gui->lock_window("RecordChannelPicker::update_recording_window");
  gui->update_batch_sources();
  gui->unlock_window();
}

// On the channel editor's thread, which has already given the picker the
// new list under its window's lock.
int RecordChannelPicker::handle_channel_edit(int result) {
  if (result) {
    // Cancelled: back to the editing batch's channel.
    record->set_channel(record->get_editing_channel());
    update_recording_window();
    mwindow->save_defaults();
    return 0;
  }
  // Batches keep a channel number, not a title, so after an edit the rows and the source list are
  // rebuilt to show the titles now behind those numbers.
  update_recording_window();
  // Saving the batches starts the next run at the first one; this run
  // keeps the batch being edited.
  int editing = record->editing_batch;
  record->save_defaults();
  record->editing_batch = editing;
  // Writes the list under the session's capture configuration, the same one Record::load_channels
  // reads it back with.
  VideoDevice::save_channeldb(record->channeldb,
                              mwindow->edl->session->vconfig_in);
  mwindow->save_defaults();
  return 0;
}

void RecordChannelPicker::load_scan_defaults(Channel *scan_params) {
  scan_params->load_defaults(mwindow->defaults);
}

void RecordChannelPicker::save_scan_defaults(Channel *scan_params) {
  scan_params->save_defaults(mwindow->defaults);
}

Channel *RecordChannelPicker::get_master_channel() {
  return record->master_channel;
}

GX_Theme *RecordChannelPicker::get_theme() { return mwindow->theme; }

Channel *RecordChannelPicker::get_current_channel_struct() {
  return record->get_current_channel_struct();
}

int RecordChannelPicker::get_current_channel_number() {
  return record->get_editing_channel();
}

int RecordChannelPicker::set_channel_number(int number) {
  // Record ignores a number outside the channel list; the refreshes below still run and show the
  // channel that stayed.
  record->set_channel(number);
  // The two window locks are never held together.
  parent_window->unlock_window();
  update_recording_window();
  parent_window->lock_window("RecordChannelPicker::set_channel_number");
  update_channel_list();
  return 0;
}

// Tunes the device alone. The batch keeps its channel number, unlike in set_channel_number.
int RecordChannelPicker::set_channel(Channel *channel) {
  record->set_channel(channel);
  return 0;
}

int RecordChannelPicker::has_signal() { return record->has_signal(); }

ArrayList<Channel *> *RecordChannelPicker::get_video_inputs() {
  return record->get_video_inputs();
}

// The master channel carries the usage that Record::update_channel_usage copies from the open
// device.
Channel *RecordChannelPicker::get_channel_usage() {
  return record->master_channel;
}

// The member pointer picks the field, so one body serves five settings: set_hue(3) stores 3 in
// picture->hue and then sends the whole picture to the device. Without a picture nothing is
// stored.
int RecordChannelPicker::set_value(int PictureConfig::*field, int value) {
  if (!record->picture) return 0;
  record->picture->*field = value;
  record->set_video_picture();
  return 0;
}

int RecordChannelPicker::get_value(int PictureConfig::*field) {
  return record && record->picture ? record->picture->*field : 0;
}

int RecordChannelPicker::set_brightness(int value) {
  return set_value(&PictureConfig::brightness, value);
}
int RecordChannelPicker::set_hue(int value) {
  return set_value(&PictureConfig::hue, value);
}
int RecordChannelPicker::set_color(int value) {
  return set_value(&PictureConfig::color, value);
}
int RecordChannelPicker::set_contrast(int value) {
  return set_value(&PictureConfig::contrast, value);
}
int RecordChannelPicker::set_whiteness(int value) {
  return set_value(&PictureConfig::whiteness, value);
}

// The control is named by its device id here, not by the list index that get_control takes.
int RecordChannelPicker::set_picture(int device_id, int value) {
  if (!record->picture) return 0;
  record->picture->set_item(device_id, value);
  record->set_video_picture();
  return 0;
}

int RecordChannelPicker::get_brightness() {
  return get_value(&PictureConfig::brightness);
}
int RecordChannelPicker::get_hue() { return get_value(&PictureConfig::hue); }
int RecordChannelPicker::get_color() {
  return get_value(&PictureConfig::color);
}
int RecordChannelPicker::get_contrast() {
  return get_value(&PictureConfig::contrast);
}
int RecordChannelPicker::get_whiteness() {
  return get_value(&PictureConfig::whiteness);
}

int RecordChannelPicker::get_controls() {
  return record && record->picture ? record->picture->controls.total : 0;
}

PictureItem *RecordChannelPicker::get_control(int i) {
  // Valid indexes run from 0 to get_controls() - 1: with three controls, index 3 gives null.
  if (!record || !record->picture || i < 0 ||
      i >= record->picture->controls.total)
    return nullptr;
  return record->picture->controls.values[i];
}

PictureConfig *RecordChannelPicker::get_picture_usage() {
  return record->picture;
}
