// The track canvas's menu of a keyframe, of an effect or of an automation
// list: delete it, or copy the automation of the selection.
#ifndef EDITOR_TIMELINE_KEYFRAMEPOPUP_H
#define EDITOR_TIMELINE_KEYFRAMEPOPUP_H

#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"

class Auto;
class Automation;
class Autos;
class KeyFrame;
class KeyframePopup;
class MWindow;
class MWindowGUI;
class Plugin;

class KeyframePopup : public GX_PopupMenu {
 public:
  KeyframePopup(MWindow *mwindow, MWindowGUI *gui);
  ~KeyframePopup() override;

  void create_objects();
  // An effect's keyframe.
  int update(Plugin *plugin, KeyFrame *keyframe);
  // An automation keyframe; the cursor moves onto it.
  int update(Automation *automation, Autos *autos, Auto *auto_keyframe);

  MWindow *mwindow;
  MWindowGUI *gui;
  Plugin *keyframe_plugin;
  Automation *keyframe_automation;
  Autos *keyframe_autos;
  Auto *keyframe_auto;
};

class KeyframePopupDelete : public GX_MenuItem {
 public:
  KeyframePopupDelete(MWindow *mwindow, KeyframePopup *popup);
  int handle_event() override;
  MWindow *mwindow;
  KeyframePopup *popup;
};

class KeyframePopupCopy : public GX_MenuItem {
 public:
  KeyframePopupCopy(MWindow *mwindow, KeyframePopup *popup);
  int handle_event() override;
  MWindow *mwindow;
  KeyframePopup *popup;
};

#endif
