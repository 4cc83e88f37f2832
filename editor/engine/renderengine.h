// The playback and render engine. For now only the plug-in database look-up
// that the project uses to ask whether an effect makes output by itself,
// and the main window its attachment points forward plug-in data to (none
// when rendering to a file).
#ifndef EDITOR_ENGINE_RENDERENGINE_H
#define EDITOR_ENGINE_RENDERENGINE_H

#include "base/arraylist.h"

class MWindow;
class PluginServer;

class RenderEngine {
 public:
  RenderEngine(ArrayList<PluginServer *> *plugindb, MWindow *mwindow = nullptr);
  virtual ~RenderEngine();

  // The entry titled TITLE (ignoring case) that works on DATA_TYPE (0
  // audio, 1 video); none when there is none.
  PluginServer *scan_plugindb(const char *title, int data_type);

  ArrayList<PluginServer *> *plugindb;
  MWindow *mwindow;
};

#endif
