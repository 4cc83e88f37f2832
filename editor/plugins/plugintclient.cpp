/*
 * Marks a plug-in as a theme and answers null as its default theme.
 */
#include "editor/plugins/plugintclient.h"

PluginTClient::PluginTClient(PluginServer *server) : PluginClient(server) {}

PluginTClient::~PluginTClient() {}

int PluginTClient::is_theme() { return 1; }

Theme *PluginTClient::new_theme() { return nullptr; }
