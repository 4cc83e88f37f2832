#include "editor/plugins/pluginserver.h"

#include <stdio.h>

PluginServer::PluginServer(const char *title, int audio, int video, int synthesis)
    : audio(audio), video(video), synthesis(synthesis), transition(0) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
}

PluginServer::~PluginServer() {}
