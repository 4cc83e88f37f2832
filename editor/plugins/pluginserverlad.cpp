// LADSPA libraries: the server binds one descriptor of the library and
// makes the built-in adapter client for it.
#include <stdio.h>

#include "editor/plugins/pluginserver.h"

// No adapter yet: the library's descriptors are enumerated, but none of
// them opens, so the scan drops the library after saying why.
PluginClient *PluginServer::new_lad_client() {
  fprintf(
      stderr,
      "PluginServer::open_plugin: LADSPA plug-ins are not supported yet: %s\n",
      path ? path : "");
  return nullptr;
}
