#include "editor/model/atrack.h"

#include <stdio.h>

#include "base/units.h"
#include "editor/model/aedits.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/pluginset.h"
#include "editor/model/tracks.h"
#include "editor/model/vedits.h"

static int64_t convert(double units, int round) {
  return round ? Units::round(units) : Units::to_int64(units);
}

// The number of tracks of TYPE in the list the new track is in.
static int count_of_type(Track *track, int type) {
  int count = 0;
  if (!track->tracks) return 1;
  for (Track *current = track->tracks->first; current; current = current->next)
    if (current->data_type == type) count++;
  return count;
}

ATrack::ATrack(EDL *edl, Tracks *tracks) : Track(edl, tracks) { data_type = TRACK_AUDIO; }

ATrack::~ATrack() {}

int ATrack::create_objects() {
  automation = new AAutomation(edl, this);
  automation->create_objects();
  edits = new AEdits(edl, this);
  return 0;
}

int ATrack::save_header(FileXML *file) {
  file->tag.set_property("TYPE", "AUDIO");
  return 0;
}

int ATrack::save_derived(FileXML *file) {
  file->append_newline();
  return 0;
}

PluginSet *ATrack::new_plugins() { return new APluginSet(edl, this); }

int64_t ATrack::to_units(double position, int round) {
  return convert(position * edl->session->sample_rate, round);
}

double ATrack::to_doubleunits(double position) { return position * edl->session->sample_rate; }

double ATrack::from_units(int64_t position) {
  return (double)position / edl->session->sample_rate;
}

void ATrack::set_default_title() {
  snprintf(title, sizeof(title), "Audio %d", count_of_type(this, TRACK_AUDIO));
}

int64_t ATrack::length() { return edits->length(); }

VTrack::VTrack(EDL *edl, Tracks *tracks) : Track(edl, tracks) {
  data_type = TRACK_VIDEO;
  draw = 1;
}

VTrack::~VTrack() {}

int VTrack::create_objects() {
  automation = new VAutomation(edl, this);
  automation->create_objects();
  edits = new VEdits(edl, this);
  return 0;
}

int VTrack::save_header(FileXML *file) {
  file->tag.set_property("TYPE", "VIDEO");
  return 0;
}

PluginSet *VTrack::new_plugins() { return new VPluginSet(edl, this); }

int64_t VTrack::to_units(double position, int round) {
  return convert(position * edl->session->frame_rate, round);
}

double VTrack::to_doubleunits(double position) { return position * edl->session->frame_rate; }

double VTrack::from_units(int64_t position) {
  return (double)position / edl->session->frame_rate;
}

void VTrack::set_default_title() {
  snprintf(title, sizeof(title), "Video %d", count_of_type(this, TRACK_VIDEO));
}
