// The recording controller's channels: the list of the capture driver's
// channel file, the channel carrying the driver's usage, the picture
// settings, and tuning through the open video device.
#include "base/gxhash.h"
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
#include "editor/record/recordgui.h"

void Record::load_channels() {
  if (!channeldb) channeldb = new ChannelDB;
  if (!master_channel) master_channel = new Channel;
  if (!picture) picture = new PictureConfig(mwindow->defaults);
  VideoDevice::load_channeldb(channeldb, mwindow->edl->session->vconfig_in);
  picture->load_defaults();
}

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
  if (!channeldb || !batch || number < 0 || number >= channeldb->size()) return;
  batch->channel = number;
  if (record_window) record_window->update_batch_sources();
  if (vdevice) {
    set_channel(channeldb->get(number));
    set_video_picture();
  }
}

void Record::set_channel(Channel *channel) {
  if (vdevice && channel) vdevice->set_channel(channel);
}

int Record::has_signal() { return vdevice ? vdevice->has_signal() : 0; }

void Record::set_video_picture() {
  if (vdevice && picture) vdevice->set_picture(picture);
}

ArrayList<Channel *> *Record::get_video_inputs() {
  return vdevice ? vdevice->get_inputs() : nullptr;
}

int Record::get_editing_channel() {
  Batch *batch = get_editing_batch();
  return batch ? batch->channel : 0;
}

Channel *Record::get_current_channel_struct() {
  Batch *batch = get_current_batch();
  return batch && channeldb ? channeldb->get(batch->channel) : nullptr;
}

void Record::update_channel_usage() {
  if (!vdevice) return;
  if (master_channel) master_channel->copy_usage(vdevice->channel);
  if (picture) picture->copy_usage(vdevice->picture);
}
