#include "editor/model/transition.h"

#include <stdio.h>
#include <string.h>

#include "editor/model/filexml.h"

Transition::Transition(EDL *edl, Edit *edit, const char *title, long length)
    : edl(edl), edit(edit), length(length), on(1) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
}

Transition::~Transition() {}

Transition &Transition::operator=(Transition &that) {
  copy_from(&that);
  return *this;
}

int Transition::operator==(Transition &that) { return identical(&that); }

void Transition::copy_from(Transition *that) {
  strcpy(title, that->title);
  length = that->length;
  on = that->on;
}

int Transition::identical(Transition *that) { return length == that->length && on == that->on; }

void Transition::save_xml(FileXML *file) {
  file->append_newline();
  file->tag.set_title("TRANSITION");
  file->tag.set_property("TITLE", title);
  file->tag.set_property("LENGTH", length);
  file->append_tag();
  if (on) {
    file->tag.set_title("ON");
    file->append_tag();
    file->tag.set_title("/ON");
    file->append_tag();
  }
  file->tag.set_title("/TRANSITION");
  file->append_tag();
  file->append_newline();
}

void Transition::load_xml(FileXML *file) {
  file->tag.get_property("TITLE", title);
  length = file->tag.get_property("LENGTH", length);
  on = 0;
  while (!file->read_tag()) {
    if (file->tag.title_is("/TRANSITION")) break;
    if (file->tag.title_is("ON")) on = 1;
  }
}

void Transition::dump() { printf("       title: %s length: %d\n", title, (int)length); }
