// The program around the capture and playback devices: the controller. A
// video device keeps its picture adjustments in the host's settings, and
// the deck panel draws its buttons from the host's theme. The controller is
// the program's host; devices without one use their own defaults.
#ifndef EDITOR_DEVICES_DEVICEHOST_H
#define EDITOR_DEVICES_DEVICEHOST_H

class GX_Hash;
class GX_Theme;

class DeviceHost {
 public:
  virtual ~DeviceHost() = default;
  // The settings the picture adjustments are loaded from and saved to.
  virtual GX_Hash *device_defaults() = 0;
  // The theme the deck panel's buttons take their images from.
  virtual GX_Theme *device_theme() = 0;
};

#endif
