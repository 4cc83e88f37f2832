// LADSPA libraries: the server binds one descriptor of the library and
// makes the built-in adapter client for it.
#include "editor/plugins/pluginaclientlad.h"
#include "editor/plugins/pluginserver.h"

PluginClient *PluginServer::new_lad_client() {
  return new PluginAClientLAD(this);
}
