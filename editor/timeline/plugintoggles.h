// The two small switches on every effect bar of the track canvas: show
// the effect's window, and switch the effect on or off.
#ifndef EDITOR_TIMELINE_PLUGINTOGGLES_H
#define EDITOR_TIMELINE_PLUGINTOGGLES_H

#include "toolkit/gxtoggle.h"

class MWindow;
class Plugin;

class PluginShow : public GX_Toggle {
 public:
  PluginShow(MWindow *mwindow, int x, int y, Plugin *plugin);
  // The width the canvas reserves on the bar before making the toggle.
  static int calculate_w(MWindow *mwindow);
  void update(int x, int y, Plugin *plugin);
  int handle_event() override;

  MWindow *mwindow;
  Plugin *plugin;
  // Set on making and on every update; the canvas clears it to find
  // toggles of effects it no longer draws.
  int in_use;
};

class PluginOn : public GX_Toggle {
 public:
  PluginOn(MWindow *mwindow, int x, int y, Plugin *plugin);
  static int calculate_w(MWindow *mwindow);
  void update(int x, int y, Plugin *plugin);
  int handle_event() override;

  MWindow *mwindow;
  Plugin *plugin;
  int in_use;
};

#endif
