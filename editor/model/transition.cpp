/*
 * Keeps a transition as a plug-in with a length, and writes and reads it as a TRANSITION block.
 * The assignment and comparison operators funnel into Plugin::copy_from and identical, whichever
 * base type the caller holds. save_xml and load_xml mirror each other, so a tag added to one needs
 * its counterpart in the other.
 */
#include "editor/model/transition.h"

#include <stdio.h>
#include <string.h>

#include "editor/model/edits.h"
#include "editor/model/filexml.h"

Transition::Transition(EDL *edl, Edit *edit, const char *title, long length)
    : Plugin(edl, edit ? edit->edits : nullptr, title), edit(edit) {
  this->length = (int64_t)length;
}

Transition::~Transition() {}

Edit &Transition::operator=(Edit &edit) {
  Plugin::copy_from(&edit);
  return *this;
}

Plugin &Transition::operator=(Plugin &edit) {
  Plugin::copy_from(&edit);
  return *this;
}

Transition &Transition::operator=(Transition &that) {
  copy_from(&that);
  return *this;
}

// The cast is unchecked, so the argument must really be a Transition.
int Transition::operator==(Edit &edit) { return identical((Transition *)&edit); }

int Transition::operator==(Plugin &that) { return identical((Transition *)&that); }

int Transition::operator==(Transition &that) { return identical(&that); }

// The edit pointer is not assigned here: a copy stays with the edit it was built for.
void Transition::copy_from(Transition *that) { Plugin::copy_from(that); }

int Transition::identical(Transition *that) {
  return length == that->length && Plugin::identical(that);
}

KeyFrame *Transition::get_keyframe() { return (KeyFrame *)keyframes->default_keyframe; }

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
  keyframes->copy(0, 0, file, 1, 0);
  file->tag.set_title("/TRANSITION");
  file->append_tag();
  file->append_newline();
}

void Transition::load_xml(FileXML *file) {
  file->tag.get_property("TITLE", title);
  length = file->tag.get_property("LENGTH", length);
  // Lengths from a file stay within what positions can add up to.
  if (length < 0) length = 0;
  if (length > EDITS_MAX_LOADED_UNITS) length = EDITS_MAX_LOADED_UNITS;
  // The file marks just the on state, so without this a transition that was on before loading
  // would stay on.
  on = 0;
  // Ends at the closing tag or when no tag can be read; unknown tags are skipped.
  while (!file->read_tag()) {
    if (file->tag.title_is("/TRANSITION")) break;
    if (file->tag.title_is("ON"))
      on = 1;
    else if (file->tag.title_is("KEYFRAME"))
      keyframes->default_keyframe->load(file);
  }
}

const char *Transition::default_title() { return "Transition"; }

int Transition::reset_parameters() { return 0; }

int Transition::update_display() { return 0; }

void Transition::dump() { printf("       title: %s length: %d\n", title, (int)length); }
