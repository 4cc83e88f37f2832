// The playback and render engine. For now only the plug-in database look-up
// that the project uses to ask whether an effect makes output by itself.
#ifndef EDITOR_ENGINE_RENDERENGINE_H
#define EDITOR_ENGINE_RENDERENGINE_H

#include "base/arraylist.h"

class PluginServer;

class RenderEngine {
 public:
  RenderEngine(ArrayList<PluginServer *> *plugindb);
  virtual ~RenderEngine();

  // The entry titled TITLE (ignoring case) that works on DATA_TYPE (0
  // audio, 1 video); none when there is none.
  PluginServer *scan_plugindb(const char *title, int data_type);

  ArrayList<PluginServer *> *plugindb;
};

#endif
