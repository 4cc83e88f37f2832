/*
 * Supplies the video side of the edit list: edits that read frames from an asset, and a list that
 * creates them. read_frame borrows the asset's file from the cache, sets layer and position,
 * reads, and hands it back. Appending and inserting both build through create_edit, so new edits
 * are of the video kind.
 */
#include "editor/model/vedits.h"

#include <stdio.h>

#include "editor/fileio/file.h"
#include "editor/fileio/filesource.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/track.h"

VEdit::VEdit(EDL *edl, Edits *edits) : Edit(edl, edits) {}

VEdit::VEdit(EDL *edl, Track *track) : Edit(edl, track) {}

VEdit::~VEdit() {}

int VEdit::load_properties_derived(FileXML *xml) {
  channel = xml->tag.get_property("CHANNEL", (int32_t)0);
  return 0;
}

int VEdit::copy_properties_derived(FileXML *xml, int64_t length_in_selection) { return 0; }

int64_t VEdit::get_source_end(int64_t default_) {
  if (!asset) return default_;
  // A still image lasts as long as its edit is made.
  if (asset->frame_rate <= 0 || asset->video_length < 0 || !edl || !edl->session) return default_;
  // Frames become seconds, then project frames, rounded to nearest: 100 source frames at 30 a
  // second in a project at 25 give 83.3, so 83.
  return (int64_t)((double)asset->video_length / asset->frame_rate * edl->session->frame_rate +
                   0.5);
}

int VEdit::dump_derived() {
  printf("\tVEdit::dump_derived\n");
  printf("\t\tstartproject %ld\n", (long)(int32_t)startproject);
  printf("\t\tlength %ld\n", (long)(int32_t)length);
  return 0;
}

int VEdit::read_frame(VFrame *video_out, int64_t position, int direction, FileSource *cache,
                      int use_nudge, int use_cache, int use_asynchronous) {
  File *file = cache->check_out(asset, edl, 1);
  if (use_nudge && track) position += track->nudge;
  // Without a file there is nothing to check in; past this point check_in must be reached.
  if (!file) return 1;

  // Played backwards, the frame shown is the one before the position.
  if (direction) position--;
  if (use_asynchronous)
    file->start_video_decode_thread();
  else
    file->stop_video_thread();
  file->set_layer(channel, 0);
  // Project to source: position 130 in an edit starting at 100 with startsource 20 reads frame 50.
  file->set_video_position(position + startsource - startproject, (float)edl->session->frame_rate,
                           0);
  int result;
  if (use_cache) {
    file->set_cache_frames(use_cache);
    result = file->read_frame(video_out, 0);
    // The file goes back to the cache, so caching is switched off again for its next user.
    file->set_cache_frames(0);
  } else {
    result = file->read_frame(video_out, 0);
  }
  cache->check_in(asset);
  return result;
}

VEdits::VEdits(EDL *edl, Track *track) : Edits(edl, track, new VEdit(edl, (Track *)nullptr)) {}

VEdits::~VEdits() {}

Edit *VEdits::create_edit() { return new VEdit(edl, this); }

Edit *VEdits::append_new_edit() { return append(create_edit()); }

Edit *VEdits::insert_edit_after(Edit *previous_edit) {
  return insert_after(previous_edit, create_edit());
}
