/*
 * Owns a track's keyframe lists and passes each operation on to the filled slots, skipping empty
 * ones. The constructor leaves the slots null; create_objects must run before values are read, as
 * the camera, projector and direct copy code uses its slots unchecked. For files, copy wraps each
 * list in an element named by its slot, and load and paste find the slot again from that name. An
 * AutoConf limits some edits to the shown kinds, while length, resampling and silence cover hidden
 * ones too.
 */
#include "editor/model/automation.h"

#include <math.h>
#include <stdio.h>

#include "editor/model/autoconf.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/maskautos.h"
#include "editor/model/panautos.h"
#include "editor/model/track.h"

// Indexed by slot and written to files as element names, so a renamed or moved entry makes load
// miss or misplace the lists of existing files.
const char *const Automation::xml_titles[AUTOMATION_TOTAL] = {
    "MUTEAUTOS",   "CAMERA_X",  "CAMERA_Y", "CAMERA_Z",  "PROJECTOR_X", "PROJECTOR_Y",
    "PROJECTOR_Z", "FADEAUTOS", "PANAUTOS", "MODEAUTOS", "MASKAUTOS",
};

const int Automation::autogrouptypes_fixedrange[AUTOGROUPTYPE_COUNT] = {0, 0, 0, 0, 0, 1};

Automation::Automation(EDL *edl, Track *track) : edl(edl), track(track) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) autos[i] = nullptr;
}

Automation::~Automation() {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) delete autos[i];
}

// Pan, mode and mask have no group and give -1. Fade depends on the track's type; a null track
// counts as audio.
int Automation::autogrouptype(int autoidx, Track *track) {
  switch (autoidx) {
    case AUTOMATION_MUTE:
      return AUTOGROUPTYPE_INT255;
    case AUTOMATION_CAMERA_X:
    case AUTOMATION_PROJECTOR_X:
      return AUTOGROUPTYPE_X;
    case AUTOMATION_CAMERA_Y:
    case AUTOMATION_PROJECTOR_Y:
      return AUTOGROUPTYPE_Y;
    case AUTOMATION_CAMERA_Z:
    case AUTOMATION_PROJECTOR_Z:
      return AUTOGROUPTYPE_ZOOM;
    case AUTOMATION_FADE:
      return track && track->data_type == TRACK_VIDEO ? AUTOGROUPTYPE_VIDEO_FADE
                                                      : AUTOGROUPTYPE_AUDIO_FADE;
  }
  return -1;
}

// The set owns the list from here on. Slot and group are set after create_objects, so they replace
// whatever that call left in these fields.
void Automation::fill_slot(int slot, Autos *list) {
  autos[slot] = list;
  list->create_objects();
  list->automation_slot = slot;
  list->autogrouptype = autogrouptype(slot, track);
}

int Automation::create_objects() {
  fill_slot(AUTOMATION_MUTE, new IntAutos(edl, track, 0));
  return 0;
}

Automation &Automation::operator=(Automation &that) {
  copy_from(&that);
  return *this;
}

// Copies keyframes into the existing lists; owner, track and slots stay. A slot must be filled on
// both sides, so between an audio and a video track only mute and fade are copied.
void Automation::copy_from(Automation *automation) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && automation->autos[i]) autos[i]->copy_from(automation->autos[i]);
  }
}

// The caller has already read the opening tag. The list then reads on through its closing tag, and
// 1 tells the caller that the element is used up.
int Automation::load(FileXML *file) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && file->tag.title_is(xml_titles[i])) {
      autos[i]->load(file);
      return 1;
    }
  }
  return 0;
}

void Automation::copy(int64_t start, int64_t end, FileXML *file, int default_only, int autos_only) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (!autos[i]) continue;
    file->tag.set_title(xml_titles[i]);
    file->append_tag();
    file->append_newline();
    autos[i]->copy(start, end, file, default_only, autos_only);
    // Autos::load and Autos::paste end at a closing tag other than /AUTO, so this tag is what
    // keeps one list from reading into the next.
    char closing[64];
    snprintf(closing, sizeof(closing), "/%s", xml_titles[i]);
    file->tag.set_title(closing);
    file->append_tag();
    file->append_newline();
  }
}

int Automation::paste(int64_t start, int64_t length, double scale, FileXML *file, int default_only,
                      AutoConf *autoconf) {
  // A null AutoConf means the session's flags here, but every kind in clear and straighten. For a
  // hidden kind the result is 0 and the element's contents remain unread.
  if (!autoconf) autoconf = edl->session->auto_conf;
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (file->tag.title_is(xml_titles[i]) && autos[i] && autoconf->autos[i]) {
      autos[i]->paste(start, length, scale, file, default_only);
      return 1;
    }
  }
  return 0;
}

void Automation::clear(int64_t start, int64_t end, AutoConf *autoconf, int shift_autos) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && (!autoconf || autoconf->autos[i])) autos[i]->clear(start, end, shift_autos);
  }
}

void Automation::straighten(int64_t start, int64_t end, AutoConf *autoconf) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && (!autoconf || autoconf->autos[i])) autos[i]->straighten(start, end);
  }
}

// Ignores the show flags so that hidden keyframes stay in step with the media: silence from 40 to
// 60 moves a keyframe at 100 to 120.
void Automation::paste_silence(int64_t start, int64_t end) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i]) autos[i]->paste_silence(start, end);
  }
}

void Automation::insert_track(Automation *automation, int64_t start_unit, int64_t length_units,
                              int replace_default) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && automation->autos[i])
      autos[i]->insert_track(automation->autos[i], start_unit, length_units, replace_default);
  }
}

// Keeps keyframes at the same time in seconds: going from 48000 to 44100, position 480 becomes
// 441.
void Automation::resample(double old_rate, double new_rate) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i]) autos[i]->resample(old_rate, new_rate);
  }
}

int64_t Automation::get_length() {
  int64_t length = 0;
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && autos[i]->get_length() > length) length = autos[i]->get_length();
  }
  return length;
}

// All lists share the result and only ever lower it, a negative value counting as unset.
// Differences found at 300 and 120 therefore leave 120.
void Automation::equivalent_output(Automation *automation, int64_t *result) {
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && automation->autos[i])
      autos[i]->equivalent_output(automation->autos[i], 0, result);
  }
}

void Automation::get_extents(float *min, float *max, int *coords_undefined, int64_t unitstart,
                             int64_t unitend, int autogrouptype) {
  AutoConf *conf = edl->session->auto_conf;
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (autos[i] && conf->autos[i] && autos[i]->autogrouptype == autogrouptype)
      autos[i]->get_extents(min, max, coords_undefined, unitstart, unitend);
  }
}

int Automation::direct_copy_possible(int64_t start, int direction) { return 1; }

int Automation::direct_copy_possible_derived(int64_t start, int direction) { return 1; }

// Leaves x, y and z untouched, so a caller that may hold a set without a projector must initialise
// them. The same goes for get_camera.
void Automation::get_projector(float *x, float *y, float *z, int64_t position, int direction) {}

void Automation::get_camera(float *x, float *y, float *z, int64_t position, int direction) {}

void Automation::dump() {
  printf("   Automation: %p\n", this);
  for (int i = 0; i < AUTOMATION_TOTAL; i++) {
    if (!autos[i]) continue;
    printf("    %s %p\n", xml_titles[i], autos[i]);
    autos[i]->dump();
  }
}

AAutomation::AAutomation(EDL *edl, Track *track) : Automation(edl, track) {}

AAutomation::~AAutomation() {}

int AAutomation::create_objects() {
  Automation::create_objects();
  fill_slot(AUTOMATION_FADE, new FloatAutos(edl, track, 0.0f));
  fill_slot(AUTOMATION_PAN, new PanAutos(edl, track));
  return 0;
}

VAutomation::VAutomation(EDL *edl, Track *track) : Automation(edl, track) {}

VAutomation::~VAutomation() {}

// The neutral numbers passed here, fade 100, zoom 1 and offsets 0, are the ones
// direct_copy_possible tests for.
int VAutomation::create_objects() {
  Automation::create_objects();
  fill_slot(AUTOMATION_FADE, new FloatAutos(edl, track, 100.0f));
  fill_slot(AUTOMATION_MODE, new IntAutos(edl, track, 0));
  fill_slot(AUTOMATION_MASK, new MaskAutos(edl, track));
  fill_slot(AUTOMATION_CAMERA_X, new FloatAutos(edl, track, 0.0f));
  fill_slot(AUTOMATION_CAMERA_Y, new FloatAutos(edl, track, 0.0f));
  fill_slot(AUTOMATION_PROJECTOR_X, new FloatAutos(edl, track, 0.0f));
  fill_slot(AUTOMATION_PROJECTOR_Y, new FloatAutos(edl, track, 0.0f));
  fill_slot(AUTOMATION_CAMERA_Z, new FloatAutos(edl, track, 1.0f));
  fill_slot(AUTOMATION_PROJECTOR_Z, new FloatAutos(edl, track, 1.0f));
  return 0;
}

static float value_at(Autos *autos, int64_t position, int direction) {
  // Starts without neighbours on each call, so no keyframe pointer outlives an edit of the list.
  FloatAuto *previous = nullptr, *next = nullptr;
  return ((FloatAutos *)autos)->get_value(position, direction, previous, next);
}

void VAutomation::get_camera(float *x, float *y, float *z, int64_t position, int direction) {
  *x = value_at(autos[AUTOMATION_CAMERA_X], position, direction);
  *y = value_at(autos[AUTOMATION_CAMERA_Y], position, direction);
  *z = value_at(autos[AUTOMATION_CAMERA_Z], position, direction);
}

void VAutomation::get_projector(float *x, float *y, float *z, int64_t position, int direction) {
  *x = value_at(autos[AUTOMATION_PROJECTOR_X], position, direction);
  *y = value_at(autos[AUTOMATION_PROJECTOR_Y], position, direction);
  *z = value_at(autos[AUTOMATION_PROJECTOR_Z], position, direction);
}

// A frame can be taken from its source untouched when it is fully opaque,
// playing, not moved or scaled, and not masked.
int VAutomation::direct_copy_possible(int64_t start, int direction) {
  if (!Automation::direct_copy_possible(start, direction)) return 0;

  double constant;
  if (!((FloatAutos *)autos[AUTOMATION_FADE])
           ->automation_is_constant(start, 1, direction, constant))
    return 0;
  // The tolerance absorbs rounding: 99.9995 still counts as opaque, 99.99 does not.
  if (fabs(constant - 100) >= 0.001) return 0;

  // One frame in the direction of play: from 50 the range ends at 51 forward and at 49 in reverse.
  // The constant is asked for only once the range is known to have one, and a value above 0 means
  // muted.
  int64_t mute_end = direction == PLAY_FORWARD ? start + 1 : start - 1;
  Autos *mute = autos[AUTOMATION_MUTE];
  if (!mute->automation_is_constant(start, mute_end)) return 0;
  if (mute->get_automation_constant(start, mute_end) > 0) return 0;

  static const struct {
    int slot;
    float identity;
  } still[] = {
      {AUTOMATION_PROJECTOR_Z, 1}, {AUTOMATION_PROJECTOR_X, 0}, {AUTOMATION_PROJECTOR_Y, 0},
      {AUTOMATION_CAMERA_Z, 1},    {AUTOMATION_CAMERA_X, 0},    {AUTOMATION_CAMERA_Y, 0},
  };
  // A single value off its identity by 0.001 or more, such as a zoom of 1.01, rules out the copy.
  for (auto &check : still) {
    if (fabsf(value_at(autos[check.slot], start, direction) - check.identity) >= 0.001f) return 0;
  }

  if (((MaskAutos *)autos[AUTOMATION_MASK])->mask_exists(start, direction)) return 0;
  return 1;
}
