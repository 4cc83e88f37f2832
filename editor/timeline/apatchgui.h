// An audio track's patch: below the title and switches, the fade fader,
// the level meter, and the pan control beside the nudge field.
#ifndef EDITOR_TIMELINE_APATCHGUI_H
#define EDITOR_TIMELINE_APATCHGUI_H

#include "editor/timeline/patchgui.h"
#include "toolkit/gxmeter.h"
#include "toolkit/gxpan.h"
#include "toolkit/gxslider.h"

class AFadePatch;
class AMeterPatch;
class APanPatch;
class ATrack;
class FloatAuto;
class PanAuto;

class APatchGUI : public PatchGUI {
 public:
  APatchGUI(MWindow *mwindow, PatchBay *patchbay, ATrack *track, int x, int y);
  ~APatchGUI() override;

  int create_objects() override;
  int reposition(int x, int y) override;
  int update(int x, int y) override;

  ATrack *atrack;
  AFadePatch *fade;
  AMeterPatch *meter;
  APanPatch *pan;
};

class AFadePatch : public GX_FSlider {
 public:
  AFadePatch(MWindow *mwindow, APatchGUI *patch, int x, int y, int w);
  int handle_event() override;
  // Writes the fader's value into a keyframe at the cursor; the change.
  float update_edl();
  static FloatAuto *get_keyframe(MWindow *mwindow, APatchGUI *patch);

  MWindow *mwindow;
  APatchGUI *patch;
};

class APanPatch : public GX_Pan {
 public:
  APanPatch(MWindow *mwindow, APatchGUI *patch, int x, int y);
  int handle_event() override;
  static PanAuto *get_keyframe(MWindow *mwindow, APatchGUI *patch);

  MWindow *mwindow;
  APatchGUI *patch;
};

class AMeterPatch : public GX_Meter {
 public:
  AMeterPatch(MWindow *mwindow, APatchGUI *patch, int x, int y);
  int button_press_event() override;

  MWindow *mwindow;
  APatchGUI *patch;
};

#endif
