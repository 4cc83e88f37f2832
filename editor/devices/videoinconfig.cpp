/*
 * Holds the video capture settings as one flat object. The constructor fills in defaults, and a
 * single key list then drives both loading and saving, so load_defaults and save_defaults differ
 * only in the visitor they pass to it. Copying goes through copy_from, which duplicates the
 * object's bytes.
 */
#include "editor/devices/videoinconfig.h"

#include <string.h>

#include "editor/devices/settingsvisitor.h"

VideoInConfig::VideoInConfig() {
  driver = CAPTURE_V4L;
  snprintf(v4l_in_device, DEVICE_TEXT_SIZE, "/dev/video0");
  snprintf(v4l2_in_device, DEVICE_TEXT_SIZE, "/dev/video0");
  snprintf(v4l2jpeg_in_device, DEVICE_TEXT_SIZE, "/dev/video0");
  snprintf(lml_in_device, DEVICE_TEXT_SIZE, "/dev/mvideo/stream");
  snprintf(buz_in_device, DEVICE_TEXT_SIZE, "/dev/video0");
  screencapture_display[0] = 0;
  dvb_in_host[0] = 0;
  dvb_in_port = 400;
  dvb_in_number = 0;
  vfirewire_in_port = 0;
  vfirewire_in_channel = 63;
  snprintf(vfirewire_in_path, DEVICE_TEXT_SIZE, "/dev/dv1394");
  capture_length = 2;
  w = 720;
  h = 480;
  in_framerate = 29.97f;
}

// The visitor sets the direction: the same list restores fields through SettingsLoader and stores
// them through SettingsSaver. A field left out here is still copied by copy_from but is neither
// loaded nor saved.
template <class Visitor>
static void video_in_keys(VideoInConfig *c, Visitor &v) {
  v.item("VIDEO_IN_DRIVER", c->driver);
  v.item("V4L_IN_DEVICE", c->v4l_in_device);
  v.item("V4L2_IN_DEVICE", c->v4l2_in_device);
  v.item("V4L2JPEG_IN_DEVICE", c->v4l2jpeg_in_device);
  v.item("LML_IN_DEVICE", c->lml_in_device);
  v.item("BUZ_IN_DEVICE", c->buz_in_device);
  v.item("SCREENCAPTURE_DISPLAY", c->screencapture_display);
  v.item("DVB_IN_HOST", c->dvb_in_host);
  v.item("DVB_IN_PORT", c->dvb_in_port);
  v.item("DVB_IN_NUMBER", c->dvb_in_number);
  v.item("VFIREWIRE_IN_PORT", c->vfirewire_in_port);
  v.item("VFIREWIRE_IN_CHANNEL", c->vfirewire_in_channel);
  v.item("VFIREWIRE_IN_PATH", c->vfirewire_in_path);
  v.item("VIDEO_CAPTURE_LENGTH", c->capture_length);
  v.item("RECORD_W", c->w);
  v.item("RECORD_H", c->h);
  v.item("IN_FRAMERATE", c->in_framerate);
}

char *VideoInConfig::get_path() {
  // The result points into this object, so a later load or copy changes the text behind it. For
  // CAPTURE_DVB it is a host, not a device path.
  switch (driver) {
    case CAPTURE_V4L2:
      return v4l2_in_device;
    case CAPTURE_V4L2JPEG:
      return v4l2jpeg_in_device;
    case CAPTURE_BUZ:
      return buz_in_device;
    case CAPTURE_DVB:
      return dvb_in_host;
  }
  return v4l_in_device;
}

VideoInConfig &VideoInConfig::operator=(VideoInConfig &that) {
  copy_from(&that);
  return *this;
}

int VideoInConfig::copy_from(VideoInConfig *src) {
  // The byte copy holds only while the members are plain numbers and character arrays; an owning
  // pointer or a string object here would end up shared by two objects. Copying onto itself is
  // skipped because memcpy needs separate ranges.
  if (src != this) memcpy((void *)this, (const void *)src, sizeof(*this));
  return 0;
}

int VideoInConfig::load_defaults(GX_Hash *defaults) {
  SettingsLoader loader(defaults);
  video_in_keys(this, loader);
  return 0;
}

int VideoInConfig::save_defaults(GX_Hash *defaults) {
  SettingsSaver saver(defaults);
  video_in_keys(this, saver);
  return 0;
}
