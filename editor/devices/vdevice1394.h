// The video driver for DV over IEEE 1394, for capture and playback. When
// the audio device linked to the video device records or plays through a
// 1394 audio driver, this driver uses that driver's transport instead of
// opening the bus a second time, and leaves it to the audio driver.
#ifndef EDITOR_DEVICES_VDEVICE1394_H
#define EDITOR_DEVICES_VDEVICE1394_H

#include "editor/devices/vdevicebase.h"

class Device1394Input;
class Device1394Output;
class IEC61883Input;
class IEC61883Output;

class VDevice1394 : public VDeviceBase {
 public:
  explicit VDevice1394(VideoDevice *device);
  ~VDevice1394() override;

  int open_input() override;
  int close_all() override;
  // 1 when there is no transport to read from.
  int read_buffer(VFrame *frame) override;
  // Frames go nowhere when there is no transport.
  int write_buffer(VFrame *frame, EDL *edl) override;
  int new_output_buffer(VFrame **frame, int colormodel) override;
  int open_output() override;

  Device1394Input *input_thread;
  Device1394Output *output_thread;
  IEC61883Input *input_iec;
  IEC61883Output *output_iec;
  VFrame *user_frame;
  // The transports taken from the audio driver, which stay its own.
  int borrowed_input, borrowed_output;
};

#endif
