/*
 * Builds the effect menu and carries out its items. The owner calls create_objects() once and then
 * update() with an effect before the menu is used, because the items keep no effect of their own:
 * each reads popup->plugin when it is chosen. Items that alter the effect directly then redraw the
 * main window, restart the background render and sync the engine, while the others hand the work
 * to the main window object.
 */
#include "editor/timeline/pluginpopup.h"

#include <libintl.h>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/mainundo.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"

#define _(text) gettext(text)

PluginPopup::PluginPopup(MWindow *mwindow, MWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0, nullptr, -1),
      mwindow(mwindow),
      gui(gui),
      plugin(nullptr),
      show(nullptr),
      on(nullptr) {}

PluginPopup::~PluginPopup() {}

// Only the "Show" and "On" items are kept by pointer, since update() has to set their checks.
void PluginPopup::create_objects() {
  add_item(new PluginPopupChange(mwindow, this));
  add_item(new PluginPopupDetach(mwindow, this));
  add_item(show = new PluginPopupShow(mwindow, this));
  add_item(on = new PluginPopupOn(mwindow, this));
  add_item(new PluginPopupUp(mwindow, this));
  add_item(new PluginPopupDown(mwindow, this));
}

// Needs a non-null PLUGIN and a menu whose create_objects() has run, as both are used without a
// test.
int PluginPopup::update(Plugin *plugin) {
  on->set_checked(plugin->on);
  show->set_checked(plugin->show);
  this->plugin = plugin;
  return 0;
}

PluginPopupItem::PluginPopupItem(MWindow *mwindow, PluginPopup *popup,
                                 const char *text)
    : GX_MenuItem(text), mwindow(mwindow), popup(popup) {}

PluginPopupChange::PluginPopupChange(MWindow *mwindow, PluginPopup *popup)
    : PluginPopupItem(mwindow, popup, _("Change...")) {}

int PluginPopupChange::handle_event() {
  mwindow->start_plugin_dialog(popup->plugin->track, popup->plugin,
                               _("Vizavuv: Change Effect"));
  return 1;
}

PluginPopupDetach::PluginPopupDetach(MWindow *mwindow, PluginPopup *popup)
    : PluginPopupItem(mwindow, popup, _("Detach")) {}

int PluginPopupDetach::handle_event() {
  Plugin *plugin = popup->plugin;
  // The track is fetched and the effect's window hidden while the effect is still attached; after
  // detach_effect() the plugin pointer is not used again.
  Track *track = plugin->track;
  mwindow->hide_plugin(plugin, 1);
  track->detach_effect(plugin);
  // The effect is gone: the menu must not offer it again.
  popup->plugin = nullptr;
  mwindow->edit_save_backup();
  mwindow->undo->update_undo(_("detach effect"), LOAD_ALL);
  mwindow->gui->update(0, 1, 0, 0, 0, 0, 0);
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_EDL);
  return 1;
}

PluginPopupShow::PluginPopupShow(MWindow *mwindow, PluginPopup *popup)
    : PluginPopupItem(mwindow, popup, _("Show")) {}

int PluginPopupShow::handle_event() {
  mwindow->show_plugin(popup->plugin);
  return 1;
}

PluginPopupOn::PluginPopupOn(MWindow *mwindow, PluginPopup *popup)
    : PluginPopupItem(mwindow, popup, _("On")) {}

int PluginPopupOn::handle_event() {
  // get_checked() still gives the state shown when the menu opened, so its opposite is the new
  // one. The check itself is set from the effect at the next update().
  popup->plugin->on = !get_checked();
  mwindow->gui->update(0, 1, 0, 0, 0, 0, 0);
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_EDL);
  return 1;
}

PluginPopupUp::PluginPopupUp(MWindow *mwindow, PluginPopup *popup)
    : PluginPopupItem(mwindow, popup, _("Move up")) {}

int PluginPopupUp::handle_event() {
  // The effect's whole plugin set is passed, so the row moves and not this one effect.
  mwindow->move_plugins_up(popup->plugin->plugin_set);
  return 1;
}

PluginPopupDown::PluginPopupDown(MWindow *mwindow, PluginPopup *popup)
    : PluginPopupItem(mwindow, popup, _("Move down")) {}

int PluginPopupDown::handle_event() {
  mwindow->move_plugins_down(popup->plugin->plugin_set);
  return 1;
}
