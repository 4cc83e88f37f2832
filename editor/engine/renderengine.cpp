#include "editor/engine/renderengine.h"

#include <strings.h>

#include "editor/plugins/pluginserver.h"

RenderEngine::RenderEngine(ArrayList<PluginServer *> *plugindb, MWindow *mwindow)
    : plugindb(plugindb), mwindow(mwindow) {}

RenderEngine::~RenderEngine() {}

PluginServer *RenderEngine::scan_plugindb(const char *title, int data_type) {
  if (!plugindb || !title) return nullptr;
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (!server->title || strcasecmp(server->title, title)) continue;
    if ((data_type == 0 && server->audio) || (data_type == 1 && server->video)) return server;
  }
  return nullptr;
}
