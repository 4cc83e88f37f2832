// Edits of video tracks: units are frames and CHANNEL is the video layer
// read from the asset.
#ifndef EDITOR_MODEL_VEDITS_H
#define EDITOR_MODEL_VEDITS_H

#include "editor/model/edits.h"

class FileSource;
class VFrame;

class VEdit : public Edit {
 public:
  VEdit(EDL *edl, Edits *edits);
  VEdit(EDL *edl, Track *track);
  ~VEdit() override;

  int load_properties_derived(FileXML *xml) override;
  int copy_properties_derived(FileXML *xml, int64_t length_in_selection) override;
  // The source's length in project frames.
  int64_t get_source_end(int64_t default_) override;
  int dump_derived() override;

  // Reads the frame shown at project POSITION through the file cache; 0 on
  // success. The caller has chosen this edit for the position.
  int read_frame(VFrame *video_out, int64_t position, int direction, FileSource *cache,
                 int use_nudge, int use_cache, int use_asynchronous);
};

class VEdits : public Edits {
 public:
  VEdits(EDL *edl, Track *track);
  ~VEdits() override;

  Edit *create_edit() override;
  Edit *append_new_edit() override;
  Edit *insert_edit_after(Edit *previous_edit) override;
};

#endif
