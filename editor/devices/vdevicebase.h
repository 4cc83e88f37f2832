// The base of every video driver. A driver is made, used and deleted by one
// VideoDevice, which picks the class by driver number and forwards its own
// operations here; everything a driver needs it reads from that device.
// The defaults fail the operations that must do something and report
// nothing present for the queries.
#ifndef EDITOR_DEVICES_VDEVICEBASE_H
#define EDITOR_DEVICES_VDEVICEBASE_H

class Asset;
class Channel;
class EDL;
class PictureConfig;
class VFrame;
class VideoDevice;

class VDeviceBase {
 public:
  explicit VDeviceBase(VideoDevice *device);
  virtual ~VDeviceBase();
  VDeviceBase(const VDeviceBase &) = delete;
  VDeviceBase &operator=(const VDeviceBase &) = delete;

  virtual int open_input();
  virtual int close_all();
  virtual int has_signal();
  virtual int read_buffer(VFrame *frame);
  virtual int write_buffer(VFrame *frame, EDL *edl);
  // Leaves *FRAME alone unless the driver hands out a frame of its own.
  virtual int new_output_buffer(VFrame **frame, int colormodel);
  virtual void *get_render_strategies();
  virtual int get_shared_data(unsigned char *data, long size);
  virtual int stop_sharing();
  virtual int interrupt_crash();
  // RGB888 unless a driver's frames come in another model.
  virtual int get_best_colormodel(Asset *asset);
  virtual int set_channel(Channel *channel);
  virtual int set_picture(PictureConfig *picture);
  virtual int open_output();
  virtual int output_visible();
  virtual int start_playback();
  virtual int stop_playback();
  virtual void *get_bitmap();
  virtual void goose_input();
  virtual void fix_asset(Asset *asset);

  VideoDevice *device;
};

#endif
