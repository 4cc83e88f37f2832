// The track canvas's menu of an effect: change, detach, show, switch on or
// off, and move its effect row.
#ifndef EDITOR_TIMELINE_PLUGINPOPUP_H
#define EDITOR_TIMELINE_PLUGINPOPUP_H

#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"

class MWindow;
class MWindowGUI;
class Plugin;
class PluginPopup;
class PluginPopupOn;
class PluginPopupShow;

// One menu object can serve many effects in turn: update() points it at one, and the items act on
// that one until the next update().
class PluginPopup : public GX_PopupMenu {
 public:
  PluginPopup(MWindow *mwindow, MWindowGUI *gui);
  ~PluginPopup() override;

  void create_objects();
  // Holds PLUGIN and checks "On" and "Show" from it.
  int update(Plugin *plugin);

  MWindow *mwindow;
  MWindowGUI *gui;
  // Null until the first update() and again after a detach. The menu only refers to the effect and
  // does not delete it.
  Plugin *plugin;
  // This and the next pointer are null until create_objects() adds the items.
  PluginPopupShow *show;
  PluginPopupOn *on;
};

// Gives the items a way back to their menu, so that they find the effect at the moment of the
// click and not when they were made.
class PluginPopupItem : public GX_MenuItem {
 public:
  PluginPopupItem(MWindow *mwindow, PluginPopup *popup, const char *text);
  MWindow *mwindow;
  PluginPopup *popup;
};

class PluginPopupChange : public PluginPopupItem {
 public:
  PluginPopupChange(MWindow *mwindow, PluginPopup *popup);
  int handle_event() override;
};

// Clears the menu's plugin once the effect is detached, so update() must run before another item
// is used.
class PluginPopupDetach : public PluginPopupItem {
 public:
  PluginPopupDetach(MWindow *mwindow, PluginPopup *popup);
  int handle_event() override;
};

class PluginPopupShow : public PluginPopupItem {
 public:
  PluginPopupShow(MWindow *mwindow, PluginPopup *popup);
  int handle_event() override;
};

class PluginPopupOn : public PluginPopupItem {
 public:
  PluginPopupOn(MWindow *mwindow, PluginPopup *popup);
  int handle_event() override;
};

class PluginPopupUp : public PluginPopupItem {
 public:
  PluginPopupUp(MWindow *mwindow, PluginPopup *popup);
  int handle_event() override;
};

class PluginPopupDown : public PluginPopupItem {
 public:
  PluginPopupDown(MWindow *mwindow, PluginPopup *popup);
  int handle_event() override;
};

#endif
