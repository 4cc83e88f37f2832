#include "editor/devices/pictureconfig.h"

PictureConfig::PictureConfig(GX_Hash *defaults) : defaults(defaults) {
  brightness = hue = color = contrast = whiteness = -1;
  use_brightness = use_contrast = use_color = use_hue = use_whiteness = 0;
}

void PictureConfig::copy_settings(PictureConfig *picture) {
  brightness = picture->brightness;
  hue = picture->hue;
  color = picture->color;
  contrast = picture->contrast;
  whiteness = picture->whiteness;
}

void PictureConfig::copy_usage(PictureConfig *picture) {
  use_brightness = picture->use_brightness;
  use_contrast = picture->use_contrast;
  use_color = picture->use_color;
  use_hue = picture->use_hue;
  use_whiteness = picture->use_whiteness;
}
