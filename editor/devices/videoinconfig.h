// The user's video capture device: driver, device paths, the network DVB
// tuner, IEEE 1394 parameters and the capture frame size and rate.
#ifndef EDITOR_DEVICES_VIDEOINCONFIG_H
#define EDITOR_DEVICES_VIDEOINCONFIG_H

#include "editor/devices/playbackconfig.h"

#define CAPTURE_V4L 0
#define CAPTURE_V4L2 1
#define CAPTURE_V4L2JPEG 2
#define CAPTURE_SCREEN 3
#define CAPTURE_LML 4
#define CAPTURE_DV1394 5
#define CAPTURE_BUZ 6
#define CAPTURE_IEC61883 7
#define CAPTURE_DVB 8

class VideoInConfig {
 public:
  VideoInConfig();

  VideoInConfig &operator=(VideoInConfig &that);
  int copy_from(VideoInConfig *src);
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);
  // The device text of the selected driver; the Video4Linux path for the
  // drivers that have none of their own.
  char *get_path();

  int driver;
  char v4l_in_device[DEVICE_TEXT_SIZE];
  char v4l2_in_device[DEVICE_TEXT_SIZE];
  char v4l2jpeg_in_device[DEVICE_TEXT_SIZE];
  char lml_in_device[DEVICE_TEXT_SIZE];
  char buz_in_device[DEVICE_TEXT_SIZE];
  char screencapture_display[DEVICE_TEXT_SIZE];
  char dvb_in_host[DEVICE_TEXT_SIZE];
  int dvb_in_port;
  int dvb_in_number;
  int vfirewire_in_port;
  int vfirewire_in_channel;
  char vfirewire_in_path[DEVICE_TEXT_SIZE];
  int capture_length;
  int w;
  int h;
  float in_framerate;
};

#endif
