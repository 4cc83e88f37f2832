// A video track's patch: below the title and switches, the fade fader,
// and the overlay-mode menu beside the nudge field.
#ifndef EDITOR_TIMELINE_VPATCHGUI_H
#define EDITOR_TIMELINE_VPATCHGUI_H

#include "editor/timeline/patchgui.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxslider.h"

class FloatAuto;
class IntAuto;
class VFadePatch;
class VModePatch;
class VTrack;

// The nudge pointer used with these widgets is inherited. Sizes of the rows come from the theme,
// so a track's height decides which widgets exist.
class VPatchGUI : public PatchGUI {
 public:
  VPatchGUI(MWindow *mwindow, PatchBay *patchbay, VTrack *track, int x, int y);
  ~VPatchGUI() override;

  int create_objects() override;
  int reposition(int x, int y) override;
  int update(int x, int y) override;

  // The same object as the base's track, kept under its derived type.
  VTrack *vtrack;
  // Null while the track is too low for the fader's row; test it before use.
  VFadePatch *fade;
  // Null while the track is too low for both rows.
  VModePatch *mode;
};

class VFadePatch : public GX_ISlider {
 public:
  VFadePatch(MWindow *mwindow, VPatchGUI *patch, int x, int y, int w);
  int handle_event() override;
  // Stores the slider's value and returns new minus old.
  float update_edl();
  static FloatAuto *get_keyframe(MWindow *mwindow, VPatchGUI *patch);

  MWindow *mwindow;
  VPatchGUI *patch;
};

class VModePatch : public GX_PopupMenu {
 public:
  VModePatch(MWindow *mwindow, VPatchGUI *patch, int x, int y);
  int handle_event() override;
  void create_objects();
  void update(int mode);
  static IntAuto *get_keyframe(MWindow *mwindow, VPatchGUI *patch);
  static const char *mode_to_text(int mode);

  MWindow *mwindow;
  VPatchGUI *patch;
  // The mode read at construction or chosen since. VPatchGUI::update refreshes the display without
  // changing it.
  int mode;
};

class VModePatchItem : public GX_MenuItem {
 public:
  VModePatchItem(VModePatch *popup, const char *text, int mode);
  int handle_event() override;

  VModePatch *popup;
  int mode;
};

#endif
