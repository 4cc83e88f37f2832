// The picture side of DVB capture: attaches to the shared network tuner
// input while capture is open. Frames come inside the transport stream,
// which is kept as an MPEG file, so the driver hands out none itself.
#ifndef EDITOR_DEVICES_VDEVICEDVB_H
#define EDITOR_DEVICES_VDEVICEDVB_H

#include "editor/devices/vdevicebase.h"

class DeviceDVBInput;

class VDeviceDVB : public VDeviceBase {
 public:
  explicit VDeviceDVB(VideoDevice *device);
  ~VDeviceDVB() override;

  int open_input() override;
  int close_all() override;
  int read_buffer(VFrame *frame) override;
  void fix_asset(Asset *asset) override;

  DeviceDVBInput *input_thread;
};

#endif
