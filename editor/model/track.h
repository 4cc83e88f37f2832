// One lane of the project. For now the part that edit lists and automation
// lists call back into: the unit conversion, the nudge, and clearing and
// shifting the whole track. The derived track kinds make the edits and the
// automation and convert seconds to their own units.
#ifndef EDITOR_MODEL_TRACK_H
#define EDITOR_MODEL_TRACK_H

#include <stdint.h>

#include "base/linklist.h"

class Automation;
class EDL;
class Edits;
class Tracks;

#define TRACK_AUDIO 0
#define TRACK_VIDEO 1

class Track : public ListItem<Track> {
 public:
  Track(EDL *edl, Tracks *tracks);
  // Deletes the edits and the automation.
  ~Track() override;

  // Seconds to units; the base truncates the value itself.
  virtual int64_t to_units(double position, int round);
  virtual double to_doubleunits(double position);
  virtual double from_units(int64_t position);
  virtual int dump();

  // With CONVERT_UNITS the range is seconds, else units. The automation
  // follows the cleared edits; labels belong to the project.
  int clear(double start, double end, int edits, int labels, int plugins, int convert_units,
            Edits *trim_edits);
  // Moves the keyframes from POSITION on by LENGTH.
  void shift_keyframes(double position, double length, int convert_units);
  // Moves the effects from POSITION on by LENGTH.
  void shift_effects(double position, double length, int convert_units);

  EDL *edl;
  Tracks *tracks;
  Edits *edits;
  Automation *automation;
  int64_t nudge;
  int data_type;
};

#endif
