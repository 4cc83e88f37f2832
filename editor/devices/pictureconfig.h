// The picture adjustments of a video capture device and which of them the
// open driver supports. Values run -100 to 100 with 0 neutral; -1 before
// any is set.
#ifndef EDITOR_DEVICES_PICTURECONFIG_H
#define EDITOR_DEVICES_PICTURECONFIG_H

class GX_Hash;

class PictureConfig {
 public:
  explicit PictureConfig(GX_Hash *defaults = nullptr);
  PictureConfig(const PictureConfig &) = delete;
  PictureConfig &operator=(const PictureConfig &) = delete;

  void copy_settings(PictureConfig *picture);
  void copy_usage(PictureConfig *picture);

  int brightness;
  int hue;
  int color;
  int contrast;
  int whiteness;
  int use_brightness;
  int use_contrast;
  int use_color;
  int use_hue;
  int use_whiteness;
  GX_Hash *defaults;
};

#endif
