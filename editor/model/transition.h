// A transition played over the start of an edit. For now the part that the
// edit lists use: title, length, on flag and its TRANSITION element; the
// plug-in parameters come with the plug-in classes.
#ifndef EDITOR_MODEL_TRANSITION_H
#define EDITOR_MODEL_TRANSITION_H

#include <stdint.h>

class EDL;
class Edit;
class FileXML;

#define TRANSITION_TITLE_SIZE 2048

class Transition {
 public:
  Transition(EDL *edl, Edit *edit, const char *title, long length);
  virtual ~Transition();

  Transition &operator=(Transition &that);
  int operator==(Transition &that);
  void copy_from(Transition *that);
  // Equal length and on flag; titles are not compared.
  int identical(Transition *that);
  void save_xml(FileXML *file);
  // The current tag is TRANSITION.
  void load_xml(FileXML *file);
  void dump();

  EDL *edl;
  Edit *edit;
  char title[TRANSITION_TITLE_SIZE];
  int64_t length;
  int on;
};

#endif
