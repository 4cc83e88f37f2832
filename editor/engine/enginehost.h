// The program around the playback and render engines: the controller. An
// engine copies its preferences and plug-in database from it, asks it about
// the windows of plug-ins, hands it the frames of the background render
// and tells it the frame rate playback reached. The controller is the
// program's host; engines without one (a file render, a render-farm node)
// do none of this.
#ifndef EDITOR_ENGINE_ENGINEHOST_H
#define EDITOR_ENGINE_ENGINEHOST_H

#include "base/arraylist.h"

class Asset;
class Plugin;
class PluginServer;
class Preferences;

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // The preferences playback starts from; null when there are none yet.
  virtual Preferences *engine_preferences() = 0;
  // The plug-in database playback looks effects up in.
  virtual ArrayList<PluginServer *> *engine_plugindb() = 0;
  // Whether PLUGIN's window is open.
  virtual int plugin_gui_open(Plugin *plugin) = 0;
  // Hands data rendered by PLUGIN's client to its open window.
  virtual void render_plugin_gui(void *data, Plugin *plugin) = 0;
  virtual void render_plugin_gui(void *data, int size, Plugin *plugin) = 0;
  // Points ASSET at the background renderer's frames, when it runs.
  virtual void brender_frames(Asset *asset) = 0;
  // The frame rate playback reached, for the project's session to show.
  virtual void set_actual_frame_rate(float framerate) = 0;
};

#endif
