// Edits of audio tracks: units are samples and CHANNEL is the audio channel
// read from the asset.
#ifndef EDITOR_MODEL_AEDITS_H
#define EDITOR_MODEL_AEDITS_H

#include "editor/model/edits.h"

class AEdits;

class AEdit : public Edit {
 public:
  AEdit(EDL *edl, Edits *edits);
  AEdit(EDL *edl, Track *track);
  ~AEdit() override;

  int load_properties_derived(FileXML *xml) override;
  int copy_properties_derived(FileXML *xml, int64_t length_in_selection) override;
  // The source's length in project samples.
  int64_t get_source_end(int64_t default_) override;
  int dump_derived() override;
};

class AEdits : public Edits {
 public:
  AEdits(EDL *edl, Track *track);
  ~AEdits() override;

  Edit *create_edit() override;
  Edit *append_new_edit() override;
  Edit *insert_edit_after(Edit *previous_edit) override;
  int clone_derived(Edit *new_edit, Edit *old_edit) override;
};

#endif
