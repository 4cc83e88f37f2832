// What the project model asks of the program's plug-ins when it decides
// whether an effect makes output of its own. The render engine answers
// from the plug-in database it runs with.
#ifndef EDITOR_MODEL_PLUGINTABLE_H
#define EDITOR_MODEL_PLUGINTABLE_H

class PluginTable {
 public:
  virtual ~PluginTable() = default;
  // 1 when the plug-in titled TITLE for DATA_TYPE (0 audio, 1 video) makes
  // output without input; 0 when it does not or when there is no such
  // plug-in.
  virtual int plugin_is_synthesis(const char *title, int data_type) = 0;
};

#endif
