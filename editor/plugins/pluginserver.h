// The plug-in database's entry for one plug-in file. For now the part the
// project reads: the title, whether it makes output without input, and which
// kinds of track it works on.
#ifndef EDITOR_PLUGINS_PLUGINSERVER_H
#define EDITOR_PLUGINS_PLUGINSERVER_H

#define PLUGINSERVER_TITLE_SIZE 1024

class PluginServer {
 public:
  PluginServer(const char *title = "", int audio = 0, int video = 0, int synthesis = 0);
  virtual ~PluginServer();

  char title[PLUGINSERVER_TITLE_SIZE];
  int audio;
  int video;
  int synthesis;
  int transition;
};

#endif
