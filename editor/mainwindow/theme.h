// The program's theme: the toolkit theme's named images plus the sizes the
// program's own windows are laid out with. Only the patch-bay row heights
// are kept here so far; the track heights of the timeline are sums of them.
#ifndef EDITOR_MAINWINDOW_THEME_H
#define EDITOR_MAINWINDOW_THEME_H

#include "toolkit/gxtheme.h"

class Theme : public GX_Theme {
 public:
  Theme();
  ~Theme() override;

  // An expanded audio patch: title, switches, fader, meter and pan rows.
  int get_audio_patch_h();
  // An expanded video patch: title, switches, fader and overlay-mode rows.
  int get_video_patch_h();

  // Heights of the patch-bay rows, in pixels.
  int patch_title_h;
  int patch_toggles_h;
  int patch_fader_h;
  int patch_meter_h;
  int patch_pan_h;
  int patch_mode_h;
};

#endif
