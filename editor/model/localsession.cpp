#include "editor/model/localsession.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"

// The automation groups: their key stems and the range shown at first.
static const struct {
  const char *min_key;
  const char *max_key;
  float min;
  float max;
} automation_groups[AUTOGROUPTYPE_COUNT] = {
    {"AUTOGROUPTYPE_AUDIO_FADE_MIN", "AUTOGROUPTYPE_AUDIO_FADE_MAX", -80, 6},
    {"AUTOGROUPTYPE_VIDEO_FADE_MIN", "AUTOGROUPTYPE_VIDEO_FADE_MAX", 0, 100},
    {"AUTOGROUPTYPE_ZOOM_MIN", "AUTOGROUPTYPE_ZOOM_MAX", 0.001f, 4},
    {"AUTOGROUPTYPE_X_MIN", "AUTOGROUPTYPE_X_MAX", -100, 100},
    {"AUTOGROUPTYPE_Y_MIN", "AUTOGROUPTYPE_Y_MAX", -100, 100},
    {"AUTOGROUPTYPE_INT255_MIN", "AUTOGROUPTYPE_INT255_MAX", 0, 255},
};

static void copy_text(char *field, const char *text) {
  if (field == text) return;
  size_t length = strnlen(text, LOCALSESSION_TEXT_SIZE - 1);
  memmove(field, text, length);
  field[length] = 0;
}

LocalSession::LocalSession(EDL *edl) {
  this->edl = edl;
  clipboard_length = 0;
  copy_text(clip_title, "Program");
  copy_text(clip_notes, "Hello world");
  copy_text(folder, "Clips");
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
    automation_mins[i] = automation_groups[i].min;
    automation_maxs[i] = automation_groups[i].max;
  }
}

LocalSession::~LocalSession() {}

void LocalSession::copy_from(LocalSession *that) {
  if (that == this) return;
  copy_text(clip_title, that->clip_title);
  copy_text(clip_notes, that->clip_notes);
  copy_text(folder, that->folder);
  loop_playback = that->loop_playback;
  loop_start = that->loop_start;
  loop_end = that->loop_end;
  selectionstart = that->selectionstart;
  selectionend = that->selectionend;
  inpoint = that->inpoint;
  outpoint = that->outpoint;
  preview_start = that->preview_start;
  preview_end = that->preview_end;
  track_start = that->track_start;
  view_start = that->view_start;
  zoom_sample = that->zoom_sample;
  zoomy = that->zoomy;
  zoom_track = that->zoom_track;
  red = that->red;
  green = that->green;
  blue = that->blue;
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    automation_mins[i] = that->automation_mins[i];
    automation_maxs[i] = that->automation_maxs[i];
  }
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
  tag.set_property("IN_POINT", inpoint - start);
  tag.set_property("LOOP_PLAYBACK", loop_playback);
  tag.set_property("LOOP_START", loop_start - start);
  tag.set_property("LOOP_END", loop_end - start);
  tag.set_property("OUT_POINT", outpoint - start);
  tag.set_property("SELECTION_START", selectionstart - start);
  tag.set_property("SELECTION_END", selectionend - start);
  tag.set_property("CLIP_TITLE", clip_title);
  tag.set_property("CLIP_NOTES", clip_notes);
  tag.set_property("FOLDER", folder);
  tag.set_property("TRACK_START", track_start);
  tag.set_property("VIEW_START", view_start);
  tag.set_property("ZOOM_SAMPLE", zoom_sample);
  tag.set_property("ZOOMY", zoomy);
  tag.set_property("ZOOM_TRACK", zoom_track);
  double preview = preview_start - start;
  tag.set_property("PREVIEW_START", preview < 0 ? 0.0 : preview);
  preview = preview_end - start;
  tag.set_property("PREVIEW_END", preview < 0 ? 0.0 : preview);
  tag.set_property("RED", red);
  tag.set_property("GREEN", green);
  tag.set_property("BLUE", blue);
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    if (Automation::autogrouptypes_fixedrange[i]) continue;
    tag.set_property(automation_groups[i].min_key, automation_mins[i]);
    tag.set_property(automation_groups[i].max_key, automation_maxs[i]);
  }
  file->append_tag();
  tag.set_title("/LOCALSESSION");
  file->append_tag();
  file->append_newline();
  file->append_newline();
}

void LocalSession::load_xml(FileXML *file, uint32_t load_flags) {
  XMLTag &tag = file->tag;
  if (load_flags & LOAD_SESSION) {
    clipboard_length = 0;
    tag.get_property("CLIP_TITLE", clip_title);
    tag.get_property("CLIP_NOTES", clip_notes);
    tag.get_property("FOLDER", folder);
    loop_playback = tag.get_property("LOOP_PLAYBACK", (int32_t)0);
    loop_start = tag.get_property("LOOP_START", 0.0);
    loop_end = tag.get_property("LOOP_END", 0.0);
    selectionstart = tag.get_property("SELECTION_START", 0.0);
    selectionend = tag.get_property("SELECTION_END", 0.0);
    track_start = tag.get_property("TRACK_START", track_start);
    view_start = tag.get_property("VIEW_START", view_start);
    zoom_sample = tag.get_property("ZOOM_SAMPLE", zoom_sample);
    zoomy = tag.get_property("ZOOMY", zoomy);
    zoom_track = tag.get_property("ZOOM_TRACK", zoom_track);
    preview_start = tag.get_property("PREVIEW_START", preview_start);
    preview_end = tag.get_property("PREVIEW_END", preview_end);
    red = tag.get_property("RED", red);
    green = tag.get_property("GREEN", green);
    blue = tag.get_property("BLUE", blue);
    for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
      if (Automation::autogrouptypes_fixedrange[i]) continue;
      automation_mins[i] = tag.get_property(automation_groups[i].min_key, automation_mins[i]);
      automation_maxs[i] = tag.get_property(automation_groups[i].max_key, automation_maxs[i]);
    }
  }
  if (load_flags & (LOAD_LABELS | LOAD_SESSION)) {
    selectionstart = tag.get_property("SELECTION_START", 0.0);
    selectionend = tag.get_property("SELECTION_END", 0.0);
  }
  if (load_flags & LOAD_LABELS) {
    inpoint = tag.get_property("IN_POINT", -1.0);
    outpoint = tag.get_property("OUT_POINT", -1.0);
  }
}

void LocalSession::save_defaults(GX_Hash *defaults) {
  defaults->update("LOOP_PLAYBACK", loop_playback);
  defaults->update("LOOP_START", loop_start);
  defaults->update("LOOP_END", loop_end);
  defaults->update("SELECTIONSTART", selectionstart);
  defaults->update("SELECTIONEND", selectionend);
  defaults->update("TRACK_START", (long long)track_start);
  defaults->update("VIEW_START", (long long)view_start);
  defaults->update("ZOOM_SAMPLE", (long long)zoom_sample);
  defaults->update("ZOOMY", (long long)zoomy);
  defaults->update("ZOOM_TRACK", (long long)zoom_track);
  defaults->update("RED", red);
  defaults->update("GREEN", green);
  defaults->update("BLUE", blue);
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    if (Automation::autogrouptypes_fixedrange[i]) continue;
    defaults->update(automation_groups[i].min_key, automation_mins[i]);
    defaults->update(automation_groups[i].max_key, automation_maxs[i]);
  }
}

void LocalSession::load_defaults(GX_Hash *defaults) {
  loop_playback = defaults->get("LOOP_PLAYBACK", 0);
  loop_start = defaults->get("LOOP_START", (double)0);
  loop_end = defaults->get("LOOP_END", (double)0);
  selectionstart = defaults->get("SELECTIONSTART", selectionstart);
  selectionend = defaults->get("SELECTIONEND", selectionend);
  zoom_sample = defaults->get("ZOOM_SAMPLE", (long long)16384);
  zoomy = defaults->get("ZOOMY", (long long)64);
  zoom_track = defaults->get("ZOOM_TRACK", (long long)64);
  red = defaults->get("RED", (float)0);
  green = defaults->get("GREEN", (float)0);
  blue = defaults->get("BLUE", (float)0);
  for (int i = 0; i < AUTOGROUPTYPE_COUNT; i++) {
    if (Automation::autogrouptypes_fixedrange[i]) continue;
    automation_mins[i] = defaults->get(automation_groups[i].min_key, automation_mins[i]);
    automation_maxs[i] = defaults->get(automation_groups[i].max_key, automation_maxs[i]);
  }
}

void LocalSession::boundaries() {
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
int LocalSession::inpoint_valid() { return inpoint >= 0; }
int LocalSession::outpoint_valid() { return outpoint >= 0; }

double LocalSession::get_selectionstart(int ignore_points) {
  if (ignore_points || fabs(selectionend - selectionstart) >= 0.001) return selectionstart;
  if (inpoint_valid()) return inpoint;
  if (outpoint_valid()) return outpoint;
  return selectionstart;
}

double LocalSession::get_selectionend(int ignore_points) {
  if (ignore_points || fabs(selectionend - selectionstart) >= 0.001) return selectionend;
  if (outpoint_valid()) return outpoint;
  if (inpoint_valid()) return inpoint;
  return selectionend;
}
