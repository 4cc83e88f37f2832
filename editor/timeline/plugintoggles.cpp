/*
 * Lets an effect bar's two switches be reused for another effect: update() moves a switch, shows
 * the new effect's state and marks it in use. A click goes the other way, from the switch's value
 * to the effect, and gives up the window lock while the main window object does its work.
 */
#include "editor/timeline/plugintoggles.h"

#include "base/vframe.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/plugin.h"

namespace {

int first_image_w(MWindow *mwindow, const char *name) {
  VFrame **images = mwindow->theme->get_image_set(name);
  // A missing image set counts as width 0.
  return images && images[0] ? images[0]->get_w() : 0;
}

}  // namespace

PluginShow::PluginShow(MWindow *mwindow, int x, int y, Plugin *plugin)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("plugin_show"),
                plugin->show, "", 0, MEDIUMFONT),
      mwindow(mwindow),
      plugin(plugin),
      in_use(1) {}

int PluginShow::calculate_w(MWindow *mwindow) {
  return first_image_w(mwindow, "plugin_show");
}

void PluginShow::update(int x, int y, Plugin *plugin) {
  set_value(plugin->show, 0);
  reposition_window(x, y);
  this->plugin = plugin;
  in_use = 1;
}

int PluginShow::handle_event() {
  unlock_window();
  // The toggle already holds its new value here, so 1 means the user asked for the window to open.
  if (get_value())
    mwindow->show_plugin(plugin);
  else
    mwindow->hide_plugin(plugin, 1);
  lock_window("PluginShow::handle_event");
  return 1;
}

PluginOn::PluginOn(MWindow *mwindow, int x, int y, Plugin *plugin)
    : GX_Toggle(x, y, mwindow->theme->get_image_set("plugin_on"), plugin->on,
                "", 0, MEDIUMFONT),
      mwindow(mwindow),
      plugin(plugin),
      in_use(1) {}

int PluginOn::calculate_w(MWindow *mwindow) {
  return first_image_w(mwindow, "plugin_on");
}

void PluginOn::update(int x, int y, Plugin *plugin) {
  set_value(plugin->on, 0);
  reposition_window(x, y);
  this->plugin = plugin;
  in_use = 1;
}

int PluginOn::handle_event() {
  // Stored before the restart and the sync, so that both find the effect's new state.
  plugin->on = get_value();
  unlock_window();
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_EDL);
  lock_window("PluginOn::handle_event");
  return 1;
}
