// A transition played over the start of an edit, blending it with the end
// of the previous one. It is a plug-in owned by the edit, with its own
// length; its parameters live in its default keyframe only.
#ifndef EDITOR_MODEL_TRANSITION_H
#define EDITOR_MODEL_TRANSITION_H

#include <stdint.h>

#include "editor/model/plugin.h"

class EDL;
class Edit;
class FileXML;

#define TRANSITION_TITLE_SIZE PLUGIN_TITLE_SIZE

class Transition : public Plugin {
 public:
  // The edit's list stands in as the plug-in set.
  Transition(EDL *edl, Edit *edit, const char *title, long length);
  ~Transition() override;

  Edit &operator=(Edit &edit) override;
  int operator==(Edit &edit) override;
  Plugin &operator=(Plugin &edit) override;
  int operator==(Plugin &that) override;
  KeyFrame *get_keyframe() override;

  Transition &operator=(Transition &that);
  int operator==(Transition &that);
  void copy_from(Transition *that);
  // Equal length and equal as plug-ins; the type is always empty, so the
  // titles are not compared.
  int identical(Transition *that);
  void save_xml(FileXML *file);
  // The current tag is TRANSITION.
  void load_xml(FileXML *file);
  const char *default_title();
  int reset_parameters();
  int update_display();
  void dump();

  Edit *edit;
};

#endif
