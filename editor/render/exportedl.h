// Export of one track of a project as an edit decision list in the CMX 3600
// text format: one event line an edit, two for a dissolve that needs its
// own outgoing line.
#ifndef EDITOR_RENDER_EXPORTEDL_H
#define EDITOR_RENDER_EXPORTEDL_H

#include "editor/model/edl.h"

class Edit;
class GX_Hash;
class MWindow;
class Track;

// The only output format written.
#define EDLTYPE_CMX3600 1

#define EXPORTEDL_PATH_SIZE 2048
// Room for one timecode or reel text.
#define EXPORTEDL_TEXT_SIZE 64

// The export settings and the writer.
class ExportEDLAsset {
 public:
  ExportEDLAsset(MWindow *mwindow, EDL *edl);

  // The three export keys ("EDLEXPORT_PATH", "EDLEXPORT_TYPE",
  // "EDLEXPORT_TRACKNUMBER"), each defaulting to its current value.
  void load_defaults(GX_Hash *defaults);
  void save_defaults(GX_Hash *defaults);

  // Writes the file at path; 0 on success. A track that is not in the
  // project, a project without a frame rate, an output that cannot be
  // created and a failed write are reported and return 1.
  int export_it();

  // Source in, source out, record in, record out and the reel of one edit,
  // each text at least EXPORTEDL_TEXT_SIZE bytes.
  void edit_to_timecodes(Edit *edit, char *sourceinpoint, char *sourceoutpoint,
                         char *destinpoint, char *destoutpoint,
                         char *reel_name);

  // A time in seconds as HH:MM:SS:FF at the frame rate, without drop-frame
  // correction.
  static void double_to_CMX3600(double seconds, double frame_rate, char *str);

  // The track that track_number names, or null.
  Track *get_track();

  EDL *edl;
  MWindow *mwindow;
  char path[EXPORTEDL_PATH_SIZE];
  int edl_type;
  // 0-based index in the project's track list; -1 when none is chosen.
  int track_number;
};

#endif
