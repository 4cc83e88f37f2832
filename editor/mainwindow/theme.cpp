#include "editor/mainwindow/theme.h"

Theme::Theme() {
  patch_title_h = 23;
  patch_toggles_h = 22;
  patch_fader_h = 22;
  patch_meter_h = 17;
  patch_pan_h = 32;
  patch_mode_h = 30;
}

Theme::~Theme() {}

int Theme::get_audio_patch_h() {
  return patch_title_h + patch_toggles_h + patch_fader_h + patch_meter_h + patch_pan_h;
}

int Theme::get_video_patch_h() {
  return patch_title_h + patch_toggles_h + patch_fader_h + patch_mode_h;
}
