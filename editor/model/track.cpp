#include "editor/model/track.h"

#include <stdio.h>

#include "base/units.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"

Track::Track(EDL *edl, Tracks *tracks)
    : edl(edl), tracks(tracks), edits(nullptr), automation(nullptr), nudge(0),
      data_type(TRACK_AUDIO) {}

Track::~Track() {
  delete edits;
  delete automation;
}

int64_t Track::to_units(double position, int round) { return (int64_t)position; }

double Track::to_doubleunits(double position) { return position; }

double Track::from_units(int64_t position) { return (double)position; }

int Track::dump() {
  printf("   Data type %d\n", data_type);
  printf("   Edits:\n");
  for (Edit *current = edits ? edits->first : nullptr; current; current = current->next)
    current->dump();
  if (automation) automation->dump();
  return 0;
}

int Track::clear(double start, double end, int edits, int labels, int plugins,
                 int convert_units, Edits *trim_edits) {
  int64_t unit_start, unit_end;
  if (convert_units) {
    unit_start = to_units(start, 0);
    unit_end = to_units(end, 1);
  } else {
    unit_start = (int64_t)start;
    unit_end = (int64_t)end;
  }
  if (edits && automation) automation->clear(unit_start, unit_end, nullptr, 1);
  if (edits && this->edits) this->edits->clear(unit_start, unit_end);
  return 0;
}

void Track::shift_keyframes(double position, double length, int convert_units) {
  if (convert_units) {
    position = to_units(position, 0);
    length = to_units(length, 1);
  }
  if (automation)
    automation->paste_silence(Units::to_int64(position), Units::to_int64(position + length));
}

// Effects live in plug-in sets, which this track does not hold yet.
void Track::shift_effects(double position, double length, int convert_units) {}
