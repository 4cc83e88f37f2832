// The column left of the track canvas: one patch per track, level with its
// row. The patch bay keeps the patches in step with the tracks, carries a
// drag across the switches of many tracks, passes ganged fader and nudge
// changes on, and feeds the audio patches' meters while playing.
#ifndef EDITOR_TIMELINE_PATCHBAY_H
#define EDITOR_TIMELINE_PATCHBAY_H

#include <stdint.h>

#include "base/arraylist.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxsubwindow.h"

// The switches of a patch, numbered as the track list counts and sets
// them (Tracks::total_of, Tracks::select_all).
#define PATCH_PLAY 1
#define PATCH_RECORD 2
#define PATCH_GANG 3
#define PATCH_DRAW 4
#define PATCH_MUTE 5
#define PATCH_EXPAND 6

// The overlay modes that have an icon.
#define PATCHBAY_MODES 7

class GX_Pixmap;
class GX_Toggle;
class MWindow;
class MWindowGUI;
class NudgePopup;
class PatchGUI;
class Track;

class PatchBay : public GX_SubWindow {
 public:
  PatchBay(MWindow *mwindow, MWindowGUI *gui);
  ~PatchBay() override;

  int create_objects();
  // Makes, refreshes and deletes patches so there is one per track.
  int update();
  // After the main window was resized.
  void resize_event();
  int resize_event(int w, int h) override;
  int button_press_event() override;
  int cursor_motion_event() override;
  // The track whose row holds the pointer while it is over the patch bay.
  Track *is_over_track();
  // Adds CHANGE to the fade of the other ganged, armed tracks of DATA_TYPE.
  void synchronize_faders(float change, int data_type, Track *skip);
  // Copies NUDGE to the other ganged, armed tracks of SKIP's kind.
  void synchronize_nudge(long long nudge, Track *skip);
  // The icon of overlay MODE; a number outside the modes gets Normal's.
  GX_Pixmap *mode_to_icon(int mode);
  int update_meters(ArrayList<double> *levels);
  void stop_meters();
  void reset_meters();
  void change_meter_format(int mode, int min, int max);

  // The patch showing TRACK, or null.
  PatchGUI *patch_of(Track *track);

  MWindow *mwindow;
  MWindowGUI *gui;
  ArrayList<PatchGUI *> patches;
  GX_Pixmap *mode_icons[PATCHBAY_MODES];
  NudgePopup *nudge_popup;
  // The switch kind a drag across tracks sets, 0 when none runs.
  int drag_operation;
  int new_status;
  // The switch whose release ends the drag.
  GX_Toggle *drag_toggle;
};

class NudgePopupSeconds;
class NudgePopupNative;

// Chooses the unit every nudge field shows.
class NudgePopup : public GX_PopupMenu {
 public:
  NudgePopup(MWindow *mwindow, PatchBay *patchbay);
  ~NudgePopup() override;

  void create_objects();
  void activate_menu(PatchGUI *patch);

  MWindow *mwindow;
  PatchBay *patchbay;
  NudgePopupSeconds *seconds;
  NudgePopupNative *native;
};

class NudgePopupSeconds : public GX_MenuItem {
 public:
  NudgePopupSeconds(NudgePopup *popup);
  int handle_event() override;
  NudgePopup *popup;
};

class NudgePopupNative : public GX_MenuItem {
 public:
  NudgePopupNative(NudgePopup *popup);
  int handle_event() override;
  NudgePopup *popup;
};

#endif
