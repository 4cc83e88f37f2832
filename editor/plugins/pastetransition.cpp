// An edit of the project's tracks takes a transition by the title of its
// plug-in server. This sits beside the server so that the project model
// needs nothing of the plug-in host.
#include "editor/model/edits.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"

void Tracks::paste_transition(PluginServer *server, Edit *dest_edit) {
  dest_edit->insert_transition(server->title);
}
