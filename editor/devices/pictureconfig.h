// The picture adjustments of a capture device: five standard values,
// which of them the open driver supports, and controls a driver defines
// by name. Values are kept in the per-user defaults.
#ifndef EDITOR_DEVICES_PICTURECONFIG_H
#define EDITOR_DEVICES_PICTURECONFIG_H

#include "base/arraylist.h"

class GX_Hash;

#define PICTURE_TEXT_SIZE 2048

class PictureItem {
 public:
  PictureItem();
  void copy_from(PictureItem *src);
  // "VIDEO_<NAME>_VALUE" in upper case, written into STRING (at least
  // PICTURE_TEXT_SIZE + 16 bytes).
  char *get_default_string(char *string);

  char name[PICTURE_TEXT_SIZE];
  int device_id;
  int min;
  int max;
  int step;
  int default_;
  int type;
  int value;
};

class PictureConfig {
 public:
  explicit PictureConfig(GX_Hash *defaults);
  ~PictureConfig();
  PictureConfig(const PictureConfig &) = delete;
  PictureConfig &operator=(const PictureConfig &) = delete;

  void load_defaults();
  void save_defaults();
  void copy_settings(PictureConfig *src);
  void copy_usage(PictureConfig *src);
  PictureItem *new_item(const char *name);
  PictureItem *get_item(const char *name, int id);
  void set_item(int device_id, int value);
  void dump();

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

  ArrayList<PictureItem *> controls;
  GX_Hash *defaults;
};

#endif
