// A track's patch in the patch bay: the title box, the six switches and
// the nudge field, laid out top-down inside the track's row. The audio and
// video patches derive from it and add their faders, pan, meter and mode.
#ifndef EDITOR_TIMELINE_PATCHGUI_H
#define EDITOR_TIMELINE_PATCHGUI_H

#include <stdint.h>

#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"

// Undo load mask of a track's switches, title, nudge and automation,
// without its edits or effect rows.
#ifndef LOAD_TRACK_STATE
#define LOAD_TRACK_STATE 0x4
#endif

// Room for a nudge printed in either format.
#define PATCH_NUDGE_TEXT 64

class Auto;
class IntAuto;
class MWindow;
class PatchBay;
class PatchGUI;
class Track;

// The keyframe of automation slot AUTOIDX in effect at the cursor: the
// frame-aligned selection start in the track's units, or the list's
// default keyframe when none lies at or before it.
Auto *patch_keyframe_at_cursor(MWindow *mwindow, Track *track, int autoidx);
// The keyframe for editing at the cursor, and whether it existed before.
Auto *patch_keyframe_for_editing(MWindow *mwindow, Track *track, int autoidx,
                                 int *existed);

class TitlePatch;
class PlayPatch;
class RecordPatch;
class GangPatch;
class DrawPatch;
class MutePatch;
class ExpandPatch;
class NudgePatch;

class PatchGUI {
 public:
  PatchGUI(MWindow *mwindow, PatchBay *patchbay, Track *track, int x, int y);
  virtual ~PatchGUI();

  virtual int create_objects();
  virtual int reposition(int x, int y);
  virtual int update(int x, int y);

  // A press on switch KIND that gave it VALUE; SETTING is the track's
  // field (for mute, the keyframe's value).
  void toggle_behavior(int kind, int value, GX_Toggle *toggle, int *setting);
  // TEXT typed in the session's nudge format, in the track's units.
  int64_t calculate_nudge(const char *text);
  // The track's nudge in the session's format. With CHANGED, *CHANGED
  // tells whether it differs by value from the nudge field's text.
  char *calculate_nudge_text(int *changed);

  MWindow *mwindow;
  PatchBay *patchbay;
  Track *track;
  int track_id;
  int data_type;
  int x, y;
  TitlePatch *title;
  PlayPatch *play;
  RecordPatch *record;
  GangPatch *gang;
  DrawPatch *draw;
  MutePatch *mute;
  ExpandPatch *expand;
  NudgePatch *nudge;
  char string_return[PATCH_NUDGE_TEXT];

 private:
  void place_switches();
};

// The switches share one press and release: show pressed, flip, tell the
// patch; the release ends the patch bay's drag.
class PatchSwitch : public GX_Toggle {
 public:
  PatchSwitch(MWindow *mwindow, PatchGUI *patch, int kind, int x, int y,
              int value, const char *images, const char *tooltip);
  int button_press_event() override;
  int button_release_event() override;
  // The track setting this switch shows; for mute, the keyframe's value
  // after taking the keyframe for editing.
  virtual int *setting();
  // The value this switch shows now.
  virtual int current();
  // After toggle_behavior.
  virtual void after_press() {}

  MWindow *mwindow;
  PatchGUI *patch;
  int kind;
};

class PlayPatch : public PatchSwitch {
 public:
  PlayPatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
};

class RecordPatch : public PatchSwitch {
 public:
  RecordPatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
};

class GangPatch : public PatchSwitch {
 public:
  GangPatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
};

class DrawPatch : public PatchSwitch {
 public:
  DrawPatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
};

class MutePatch : public PatchSwitch {
 public:
  MutePatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
  int *setting() override;
  int current() override;
  void after_press() override;
  static IntAuto *get_keyframe(MWindow *mwindow, PatchGUI *patch);
  static IntAuto *get_keyframe(MWindow *mwindow, Track *track);
};

class ExpandPatch : public PatchSwitch {
 public:
  ExpandPatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
  void after_press() override;
};

class TitlePatch : public GX_TextBox {
 public:
  TitlePatch(MWindow *mwindow, PatchGUI *patch, int x, int y);
  int handle_event() override;
  MWindow *mwindow;
  PatchGUI *patch;
};

class NudgePatch : public GX_TextBox {
 public:
  NudgePatch(MWindow *mwindow, PatchGUI *patch, int x, int y, int w);
  int handle_event() override;
  int button_press_event() override;
  void set_value(int64_t value);
  // One wheel step in the track's units.
  int64_t calculate_increment();
  void update();

  MWindow *mwindow;
  PatchGUI *patch;
};

#endif
