// The patch bay and the track canvas's popup menus in the main window:
// made once with the window, refreshed by its general update and moved
// with its layout. All are child windows the toolkit deletes.
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/timeline/editpopup.h"
#include "editor/timeline/keyframepopup.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/pluginpopup.h"
#include "editor/timeline/transitionpopup.h"

void MWindowGUI::create_patchbay() {
  if (!mwindow->theme || !mwindow->edl || patchbay) return;
  add_subwindow(patchbay = new PatchBay(mwindow, this));
  patchbay->create_objects();
  add_subwindow(edit_menu = new EditPopup(mwindow, this));
  edit_menu->create_objects();
  add_subwindow(plugin_menu = new PluginPopup(mwindow, this));
  plugin_menu->create_objects();
  add_subwindow(keyframe_menu = new KeyframePopup(mwindow, this));
  keyframe_menu->create_objects();
  add_subwindow(transition_menu = new TransitionPopup(mwindow, this));
  transition_menu->create_objects();
  patchbay->update();
}

void MWindowGUI::update_patchbay() {
  if (patchbay) patchbay->update();
}

void MWindowGUI::resize_patchbay() {
  if (patchbay) patchbay->resize_event();
}
