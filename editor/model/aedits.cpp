/*
 * Supplies the audio variants of the edit and edit list classes: the channel attribute, the source
 * length in project samples, and the creation of AEdit objects wherever the base list needs a new
 * edit.
 */
#include "editor/model/aedits.h"

#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"

AEdit::AEdit(EDL *edl, Edits *edits) : Edit(edl, edits) {}

AEdit::AEdit(EDL *edl, Track *track) : Edit(edl, track) {}

AEdit::~AEdit() {}

int AEdit::load_properties_derived(FileXML *xml) {
  channel = xml->tag.get_property("CHANNEL", (int32_t)0);
  return 0;
}

int AEdit::copy_properties_derived(FileXML *xml, int64_t length_in_selection) { return 0; }

// Converts through seconds and rounds to the nearest sample: 96000 samples at 48000 Hz in a 44100
// Hz project give 88200. Without an asset, a sample rate or a session, default_ is returned.
int64_t AEdit::get_source_end(int64_t default_) {
  if (!asset) return default_;
  if (asset->sample_rate <= 0 || !edl || !edl->session) return default_;
  return (int64_t)((double)asset->audio_length / asset->sample_rate * edl->session->sample_rate +
                   0.5);
}

int AEdit::dump_derived() { return 0; }

// The cast selects the Track constructor, as a bare nullptr would fit both overloads.
AEdits::AEdits(EDL *edl, Track *track) : Edits(edl, track, new AEdit(edl, (Track *)nullptr)) {}

AEdits::~AEdits() {}

Edit *AEdits::create_edit() { return new AEdit(edl, this); }

Edit *AEdits::append_new_edit() { return append(create_edit()); }

Edit *AEdits::insert_edit_after(Edit *previous_edit) {
  return insert_after(previous_edit, create_edit());
}

int AEdits::clone_derived(Edit *new_edit, Edit *old_edit) { return 0; }
