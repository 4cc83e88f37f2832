/*
 * Holds picture adjustments and moves them between objects and the defaults table. The five
 * standard values have fixed keys, while a driver's own controls sit in a list and derive their
 * keys from their names. Loading fills in controls that are already listed, so a driver has to add
 * its controls with new_item before load_defaults can restore them. The list owns its items; the
 * defaults table is borrowed and may be null, in which case loading and saving print a message and
 * change nothing.
 */
#include "editor/devices/pictureconfig.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"

PictureItem::PictureItem() {
  name[0] = 0;
  device_id = min = max = step = default_ = type = value = 0;
}

void PictureItem::copy_from(PictureItem *src) {
  memcpy(name, src->name, sizeof(name));
  name[sizeof(name) - 1] = 0;
  device_id = src->device_id;
  min = src->min;
  max = src->max;
  step = src->step;
  default_ = src->default_;
  type = src->type;
  value = src->value;
}

// The name "Gamma" gives "VIDEO_GAMMA_VALUE". The fixed text and the terminator take 13 bytes, so
// a full name of 2047 characters needs 2060 of the 2064 bytes required. Names that differ only in
// case share one key.
char *PictureItem::get_default_string(char *string) {
  sprintf(string, "VIDEO_%s_VALUE", name);
  for (char *p = string; *p; p++) *p = toupper((unsigned char)*p);
  return string;
}

PictureConfig::PictureConfig(GX_Hash *defaults)
    : controls(), defaults(defaults) {
  brightness = hue = color = contrast = whiteness = -1;
  use_brightness = use_contrast = use_color = use_hue = use_whiteness = 0;
}

PictureConfig::~PictureConfig() { controls.remove_all_objects(); }

void PictureConfig::load_defaults() {
  if (!defaults) {
    printf("PictureConfig::load_defaults: no defaults pointer.\n");
    return;
  }
  brightness = defaults->get("VIDEO_BRIGHTNESS", 0);
  hue = defaults->get("VIDEO_HUE", 0);
  color = defaults->get("VIDEO_COLOR", 0);
  contrast = defaults->get("VIDEO_CONTRAST", 0);
  whiteness = defaults->get("VIDEO_WHITENESS", 0);
  char key[PICTURE_TEXT_SIZE + 16];
  for (int i = 0; i < controls.total; i++) {
    PictureItem *item = controls.values[i];
    // The current value is passed as the default, unlike the 0 used for the standard values above.
    item->value = defaults->get(item->get_default_string(key), item->value);
  }
}

void PictureConfig::save_defaults() {
  if (!defaults) {
    printf("PictureConfig::save_defaults: no defaults pointer.\n");
    return;
  }
  defaults->update("VIDEO_BRIGHTNESS", brightness);
  defaults->update("VIDEO_HUE", hue);
  defaults->update("VIDEO_COLOR", color);
  defaults->update("VIDEO_CONTRAST", contrast);
  defaults->update("VIDEO_WHITENESS", whiteness);
  char key[PICTURE_TEXT_SIZE + 16];
  for (int i = 0; i < controls.total; i++) {
    PictureItem *item = controls.values[i];
    defaults->update(item->get_default_string(key), item->value);
  }
}

// Controls are matched by device_id: a match is overwritten whole, name and range included, and a
// missing one is appended. Controls that the source lacks stay as they are.
void PictureConfig::copy_settings(PictureConfig *src) {
  brightness = src->brightness;
  hue = src->hue;
  color = src->color;
  contrast = src->contrast;
  whiteness = src->whiteness;
  for (int i = 0; i < src->controls.total; i++) {
    PictureItem *from = src->controls.values[i];
    PictureItem *to = nullptr;
    for (int j = 0; j < controls.total && !to; j++)
      if (controls.values[j]->device_id == from->device_id)
        to = controls.values[j];
    if (!to) to = controls.append(new PictureItem);
    to->copy_from(from);
  }
}

// Unlike copy_settings, this leaves a control that is already here untouched; just the missing
// ones are copied, with their values.
void PictureConfig::copy_usage(PictureConfig *src) {
  use_brightness = src->use_brightness;
  use_contrast = src->use_contrast;
  use_color = src->use_color;
  use_hue = src->use_hue;
  use_whiteness = src->use_whiteness;
  for (int i = 0; i < src->controls.total; i++) {
    PictureItem *from = src->controls.values[i];
    int have = 0;
    for (int j = 0; j < controls.total && !have; j++)
      have = controls.values[j]->device_id == from->device_id;
    if (!have) controls.append(new PictureItem)->copy_from(from);
  }
}

// Returns the existing item when the name is known, so repeated calls don't add duplicates. A new
// item has zero in its numeric fields, device_id included, until the caller fills them. The list
// keeps ownership.
PictureItem *PictureConfig::new_item(const char *name) {
  for (int i = 0; i < controls.total; i++)
    if (!strcmp(controls.values[i]->name, name)) return controls.values[i];
  PictureItem *item = controls.append(new PictureItem);
  snprintf(item->name, sizeof(item->name), "%s", name);
  return item;
}

PictureItem *PictureConfig::get_item(const char *name, int id) {
  for (int i = 0; i < controls.total; i++) {
    PictureItem *item = controls.values[i];
    if (!strcmp(item->name, name) && item->device_id == id) return item;
  }
  return nullptr;
}

// Changes the first control with this id and ignores an unknown id. The value isn't clamped to min
// and max.
void PictureConfig::set_item(int device_id, int value) {
  for (int i = 0; i < controls.total; i++) {
    if (controls.values[i]->device_id == device_id) {
      controls.values[i]->value = value;
      return;
    }
  }
}

void PictureConfig::dump() {
  printf("    VIDEO_BRIGHTNESS=%d\n", brightness);
  printf("    VIDEO_HUE=%d\n", hue);
  printf("    VIDEO_COLOR=%d\n", color);
  printf("    VIDEO_CONTRAST=%d\n", contrast);
  printf("    VIDEO_WHITENESS=%d\n", whiteness);
  char key[PICTURE_TEXT_SIZE + 16];
  for (int i = 0; i < controls.total; i++)
    printf("    %s=%d\n", controls.values[i]->get_default_string(key),
           controls.values[i]->value);
}
