// The view and selection state of one project or clip: selection, in and
// out points, loop and preview ranges, timeline scroll and zoom, the clip's
// title, notes and folder, the picked colour and the automation ranges
// shown. Times are seconds; a point below 0 is unset.
#ifndef EDITOR_MODEL_LOCALSESSION_H
#define EDITOR_MODEL_LOCALSESSION_H

#include <stdint.h>

#include "editor/model/automation.h"

class EDL;
class FileXML;
class GX_Hash;

#define LOCALSESSION_TEXT_SIZE 2048

class LocalSession {
 public:
  LocalSession(EDL *edl);
  ~LocalSession();

  void copy_from(LocalSession *that);
  // Takes only what playback needs of another copy: loop, preview, colour.
  void synchronize_params(LocalSession *that);
  // START is subtracted from every time, so a clipboard copy carries times
  // relative to its own start.
  void save_xml(FileXML *file, double start);
  void load_xml(FileXML *file, uint32_t load_flags);
  void save_defaults(GX_Hash *defaults);
  void load_defaults(GX_Hash *defaults);
  void boundaries();

  void set_selectionstart(double value);
  void set_selectionend(double value);
  void set_inpoint(double value);
  void set_outpoint(double value);
  void unset_inpoint();
  void unset_outpoint();
  // A selection shorter than a millisecond gives way to the in and out
  // points unless IGNORE_POINTS is set.
  double get_selectionstart(int ignore_points = 0);
  double get_selectionend(int ignore_points = 0);
  double get_inpoint();
  double get_outpoint();
  int inpoint_valid();
  int outpoint_valid();

  EDL *edl;
  double clipboard_length;
  char clip_title[LOCALSESSION_TEXT_SIZE];
  char clip_notes[LOCALSESSION_TEXT_SIZE];
  char folder[LOCALSESSION_TEXT_SIZE];
  int loop_playback;
  double loop_start;
  double loop_end;
  double selectionstart;
  double selectionend;
  double inpoint;
  double outpoint;
  double preview_start;
  double preview_end;
  int64_t track_start;
  int64_t view_start;
  int64_t zoom_sample;
  int64_t zoomy;
  int64_t zoom_track;
  float red;
  float green;
  float blue;
  float automation_mins[AUTOGROUPTYPE_COUNT];
  float automation_maxs[AUTOGROUPTYPE_COUNT];
};

#endif
