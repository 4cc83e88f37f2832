// The class theme plug-ins derive from: the plug-in's new_theme makes the
// program's theme, which the main window takes over for the run.
#ifndef EDITOR_PLUGINS_PLUGINTCLIENT_H
#define EDITOR_PLUGINS_PLUGINTCLIENT_H

#include "editor/plugins/pluginclient.h"

class PluginTClient : public PluginClient {
 public:
  PluginTClient(PluginServer *server);
  ~PluginTClient() override;

  int is_theme() override;
  Theme *new_theme() override;
};

#endif
