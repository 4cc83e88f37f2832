// Which automation kinds the timeline shows, one flag per automation slot
// plus transitions and plug-ins. Pasting and value ranges follow it.
#ifndef EDITOR_MODEL_AUTOCONF_H
#define EDITOR_MODEL_AUTOCONF_H

#include "editor/model/automation.h"

class FileXML;
class GX_Hash;

class AutoConf {
 public:
  AutoConf();

  AutoConf &operator=(AutoConf &that);
  void copy_from(AutoConf *src);
  void set_all(int value);
  // Missing keys take the defaults, not the current flags.
  void load_xml(FileXML *file);
  void save_xml(FileXML *file);
  void load_defaults(GX_Hash *defaults);
  void save_defaults(GX_Hash *defaults);

  int autos[AUTOMATION_TOTAL];
  int transitions;
  int plugins;
};

#endif
