/*
 * Holds a share in the tuner input for as long as capture is open: open_input takes it once
 * however often it is called, close_all gives it back once, and the destructor goes through
 * close_all too.
 */
#include "editor/devices/vdevicedvb.h"

#include "editor/devices/devicedvbinput.h"
#include "editor/devices/videodevice.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"

VDeviceDVB::VDeviceDVB(VideoDevice *device) : VDeviceBase(device) {
  input_thread = nullptr;
}

VDeviceDVB::~VDeviceDVB() { close_all(); }

int VDeviceDVB::open_input() {
  if (!input_thread)
    input_thread =
        DeviceDVBInput::get_input_thread(device->mwindow, device->in_config);
  return 0;
}

int VDeviceDVB::close_all() {
  if (input_thread) {
    DeviceDVBInput::put_input_thread(device->mwindow);
    input_thread = nullptr;
  }
  return 0;
}

int VDeviceDVB::read_buffer(VFrame *) { return 0; }

void VDeviceDVB::fix_asset(Asset *asset) { asset->format = FILE_MPEG; }
