// Capture of uncompressed frames from a TV card or camera through the
// kernel's first video capture interface: the card fills a ring of frames
// mapped into memory, each one asked for again as soon as it was read, so
// the ring stays full. It lists the card's inputs, tunes channels from the
// frequency tables, sets the picture controls and hands out frames in the
// model the destination file prefers.
#ifndef EDITOR_DEVICES_VDEVICEV4L_H
#define EDITOR_DEVICES_VDEVICEV4L_H

#include "editor/devices/tvcardrequests.h"
#include "editor/devices/vdevicebase.h"

class CapturePort;

class VDeviceV4L : public VDeviceBase {
 public:
  explicit VDeviceV4L(VideoDevice *device);
  ~VDeviceV4L() override;

  int open_input() override;
  int close_all() override;
  int read_buffer(VFrame *frame) override;
  int get_best_colormodel(Asset *asset) override;
  int set_channel(Channel *channel) override;
  int set_picture(PictureConfig *picture) override;
  // Whether the tuner of the selected input hears a station.
  int has_signal() override;
  int set_mute(int mute);

  int v4l_init();
  int v4l1_get_inputs();
  int v4l1_set_channel(Channel *channel);
  int v4l1_set_picture(PictureConfig *picture);
  int v4l1_set_mute(int mute);
  int v4l1_start_capture();
  int capture_frame(int number);
  int wait_v4l_frame();
  int read_v4l_frame(VFrame *frame);
  int frame_to_vframe(VFrame *frame, unsigned char *data);
  int next_frame(int number);
  int unmap_v4l_shmem();
  int close_v4l();

  // The card's palette for a colour model.
  static int translate_colormodel(int colormodel);
  static int v4l1_get_norm(int norm);
  // A picture value of -100..100 as the card's 16-bit control.
  static int picture_value(int value);
  // The card's frequency word of a channel: 1/16 MHz plus the fine tune;
  // -1 for an entry no table has.
  static int tuning_word(Channel *channel);

  CapturePort *input_fd;
  int device_colormodel;
  int colormodel;
  TVWindowBlock window_params;
  TVPictureBlock picture_params;
  TVRingBlock capture_params;
  unsigned char *capture_buffer;
  int capture_frame_number;
  int shared_memory;
  int initialization_complete;
  int got_first_frame;
  // The input last selected, whose tuner has_signal asks.
  int current_input;

 private:
  int request(unsigned long code, void *arg);
  // Frames the ring is used with.
  int ring_length();
};

#endif
