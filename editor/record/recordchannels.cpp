// The recording controller's channels: the list of the capture driver's
// channel file, the channel carrying the driver's usage, the picture
// settings, and tuning through the open video device.
#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/record/batch.h"
#include "editor/record/record.h"
#include "editor/record/recordchannelpicker.h"
#include "editor/record/recordmonitor.h"

// The three objects are made once and keep their addresses over repeated calls, while the channel
// file and the picture defaults are read again each time.
void Record::load_channels() {
  if (!channeldb) channeldb = new ChannelDB;
  if (!master_channel) master_channel = new Channel;
  if (!picture) picture = new PictureConfig(mwindow->defaults);
  VideoDevice::load_channeldb(channeldb, mwindow->edl->session->vconfig_in);
  picture->load_defaults();
}

// The pointers are cleared so that the null checks in the other methods hold and load_channels can
// make new objects.
void Record::delete_channels() {
  delete channeldb;
  channeldb = nullptr;
  delete master_channel;
  master_channel = nullptr;
  delete picture;
  picture = nullptr;
}

void Record::set_channel(int number) {
  Batch *batch = get_editing_batch();
  // With four channels the numbers 0 to 3 pass; for others neither the batch nor the device
  // changes.
  if (!channeldb || !batch || number < 0 || number >= channeldb->size()) return;
  batch_lock->lock("Record::set_channel");
  batch->channel = number;
  // Released before the calls below take the device lock, so the two locks do not nest here.
  batch_lock->unlock();
  set_channel(channeldb->get(number));
  set_video_picture();
}

// The device calls below run on the window's thread while an engine may
// close the device: each holds the device lock.
void Record::set_channel(Channel *channel) {
  device_lock->lock("Record::set_channel");
  if (video_device && channel) video_device->set_channel(channel);
  device_lock->unlock();
}

int Record::has_signal() {
  device_lock->lock("Record::has_signal");
  int result = video_device ? video_device->has_signal() : 0;
  device_lock->unlock();
  return result;
}

void Record::set_video_picture() {
  device_lock->lock("Record::set_video_picture");
  if (video_device && picture) video_device->set_picture(picture);
  device_lock->unlock();
}

ArrayList<Channel *> *Record::get_video_inputs() {
  device_lock->lock("Record::get_video_inputs");
  ArrayList<Channel *> *result =
      video_device ? video_device->get_inputs() : nullptr;
  device_lock->unlock();
  return result;
}

// Without an editing batch this answers 0, which is also the first channel's number.
int Record::get_editing_channel() {
  Batch *batch = get_editing_batch();
  return batch ? batch->channel : 0;
}

Channel *Record::get_current_channel_struct() {
  // The engines' call, while the window picks channels.
  batch_lock->lock("Record::get_current_channel_struct");
  // The batch lock is already held, hence the _locked call. No batch becomes -1, which ends as a
  // null channel.
  Batch *batch = get_current_batch_locked();
  int channel = batch ? batch->channel : -1;
  batch_lock->unlock();
  return channel >= 0 && channeldb ? channeldb->get(channel) : nullptr;
}

// Copies what the open device reports into Record's own objects, where it stays readable after the
// device is closed. With no device open the earlier copies stand.
void Record::update_channel_usage() {
  device_lock->lock("Record::update_channel_usage");
  if (video_device) {
    if (master_channel) master_channel->copy_usage(video_device->channel);
    if (picture) picture->copy_usage(video_device->picture);
  }
  device_lock->unlock();
}

void Record::update_channel_picker() {
  // The monitor may have no window, or a window without a picker. This method locks that window
  // itself, so a caller holding the recording window's lock releases it first, as RecordSource
  // does.
  RecordMonitorGUI *window = video_monitor ? video_monitor->window : nullptr;
  if (!window || !window->channel_picker) return;
  window->lock_window("Record::update_channel_picker");
  window->channel_picker->update_channel_list();
  window->unlock_window();
}
