/*
 * Holds the view and selection state and moves it between objects, project XML and the defaults
 * file. Copying, saving and loading send different visitors over one shared field list, so a field
 * added there reaches them all. The selection getters work out their answer on each call from the
 * stored selection and the in and out points, and leave the stored values alone.
 */
#include "editor/model/localsession.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/localsessionfields.h"

LocalSession::LocalSession(EDL *edl) {
  this->edl = edl;
  clipboard_length = 0;
  copy_field_text(clip_title, "Program");
  copy_field_text(clip_notes, "Hello world");
  copy_field_text(folder, "Clips");
  loop_playback = 0;
  loop_start = 0;
  loop_end = 0;
  selectionstart = 0;
  selectionend = 0;
  inpoint = -1;
  outpoint = -1;
  preview_start = 0;
  preview_end = 0;
  track_start = 0;
  view_start = 0;
  zoom_sample = 16384;
  zoomy = 0;
  zoom_track = 0;
  red = green = blue = 0;
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    automation_mins[i] = localsession_automation_groups[i].min;
    automation_maxs[i] = localsession_automation_groups[i].max;
  }
}

LocalSession::~LocalSession() {}

// Gives the field list a single entry point for the visitors; the type of V decides whether fields
// are copied, written or read.
template <class V>
static void walk(LocalSession *s, V &v) {
  localsession_fields(s, v);
}

void LocalSession::copy_from(LocalSession *that) {
  copy_fields(this, that, [](auto *s, auto &v) { walk(s, v); });
}

void LocalSession::synchronize_params(LocalSession *that) {
  loop_playback = that->loop_playback;
  loop_start = that->loop_start;
  loop_end = that->loop_end;
  preview_start = that->preview_start;
  preview_end = that->preview_end;
  red = that->red;
  green = that->green;
  blue = that->blue;
}

void LocalSession::save_xml(FileXML *file, double start) {
  XMLTag &tag = file->tag;
  tag.set_title("LOCALSESSION");
  {
    FieldXmlSaver saver(file, LOCALSESSION_ELEMENT, 0, start);
    walk(this, saver);
  }
  file->append_tag();
  tag.set_title("/LOCALSESSION");
  file->append_tag();
  file->append_newline();
  file->append_newline();
}

void LocalSession::load_xml(FileXML *file, uint32_t load_flags) {
  // clipboard_length is not in the field list, so the loader cannot reset it.
  if (load_flags & LOAD_SESSION) clipboard_length = 0;
  FieldXmlLoader loader(file, LOCALSESSION_ELEMENT, 0, load_flags);
  walk(this, loader);
}

void LocalSession::save_defaults(GX_Hash *defaults) {
  FieldSaver saver(defaults);
  walk(this, saver);
}

void LocalSession::load_defaults(GX_Hash *defaults) {
  FieldLoader loader(defaults);
  walk(this, loader);
}

void LocalSession::boundaries() {
  // Zero or a negative zoom becomes 1.
  if (zoom_sample < 1) zoom_sample = 1;
}

void LocalSession::set_selectionstart(double value) { selectionstart = value; }
void LocalSession::set_selectionend(double value) { selectionend = value; }
void LocalSession::set_inpoint(double value) { inpoint = value; }
void LocalSession::set_outpoint(double value) { outpoint = value; }
void LocalSession::unset_inpoint() { inpoint = -1; }
void LocalSession::unset_outpoint() { outpoint = -1; }
double LocalSession::get_inpoint() { return inpoint; }
double LocalSession::get_outpoint() { return outpoint; }
// Time 0 is a valid point; only negative values mean unset.
int LocalSession::inpoint_valid() { return inpoint >= 0; }
int LocalSession::outpoint_valid() { return outpoint >= 0; }

// With the selection at 5 to 5, in point 2 and out point 8, the start is 2 and the end 8. With
// only the out point set, both are 8.
double LocalSession::get_selectionstart(int ignore_points) {
  if (ignore_points || fabs(selectionend - selectionstart) >= 0.001) return selectionstart;
  if (inpoint_valid()) return inpoint;
  if (outpoint_valid()) return outpoint;
  return selectionstart;
}

// Prefers the out point, the reverse of get_selectionstart, so that two set points give a range.
double LocalSession::get_selectionend(int ignore_points) {
  if (ignore_points || fabs(selectionend - selectionstart) >= 0.001) return selectionend;
  if (outpoint_valid()) return outpoint;
  if (inpoint_valid()) return inpoint;
  return selectionend;
}
