// Dragging the start or end of an edit on the timeline, in each handle mode.
#include "editor/model/automation.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/track.h"

// Cuts a growth D so that EDIT's source does not run past its end; a source
// end of 0 or less means no limit.
static int64_t limit_to_source(Edit *edit, int64_t d, int64_t default_end) {
  // The growth returned is cut at both ends. With startsource 10, length 50 and a source end of
  // 100, a D of 60 becomes 40; an edit already past its source end has a negative rest, which
  // becomes 0.
  int64_t source_end = edit->get_source_end(default_end);
  if (source_end > 0 && edit->startsource + edit->length + d > source_end)
    d = source_end - edit->startsource - edit->length;
  return d > 0 ? d : 0;
}

// Moves the first edit boundary that matches OLDPOSITION, an end or a start as CURRENTEND says,
// through one of the four shift methods of Edit. Those can leave an edit with no length in the
// list and rely on the optimize call here to drop it.
int Edits::modify_handles(double oldposition, double newposition, int currentend, int edit_mode,
                          int edit_edits, int edit_labels, int edit_plugins, Edits *trim_edits) {
  int64_t old_units = track->to_units(oldposition, 0);
  int64_t new_units = track->to_units(newposition, 0);
  for (Edit *current = first; current; current = current->next) {
    int64_t boundary = currentend ? current->end() : current->startproject;
    if (!edl->equivalent(track->from_units(boundary), oldposition)) continue;
    if (currentend) {
      if (new_units <= old_units)
        current->shift_end_in(edit_mode, new_units, old_units, edit_edits, edit_labels,
                              edit_plugins, trim_edits);
      else
        current->shift_end_out(edit_mode, new_units, old_units, edit_edits, edit_labels,
                               edit_plugins, trim_edits);
    } else {
      if (new_units >= old_units)
        current->shift_start_in(edit_mode, new_units, old_units, edit_edits, edit_labels,
                                edit_plugins, trim_edits);
      else
        current->shift_start_out(edit_mode, new_units, old_units, edit_edits, edit_labels,
                                 edit_plugins, trim_edits);
    }
    break;
  }
  optimize();
  return 0;
}

int Edit::shift_start_in(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                         int edit_labels, int edit_plugins, Edits *trim_edits) {
  int64_t d = newposition - oldposition;
  switch (edit_mode) {
    case DRAG_ALL_FOLLOWING: {
      int64_t clear_end = newposition < end() ? newposition : end();
      edits->clear_recursive(oldposition, clear_end, edit_edits, edit_labels, edit_plugins,
                             trim_edits);
      break;
    }
    case DRAG_ONE_EDIT: {
      Edit *before = previous;
      // Some edit must grow into the space this one gives up, so when there is none before it, a
      // new one is put at the same start.
      if (!before) {
        before = edits->create_edit();
        if (!before) break;
        before->startproject = startproject;
        edits->insert_before(this, before);
      }
      // The edit before is the one that grows, so its source limits the drag, not the source of
      // this edit.
      d = limit_to_source(before, d, 0);
      if (d < length) {
        startproject += d;
        startsource += d;
        length -= d;
        before->length += d;
      } else {
        // The edit vanishes into the one before; later edits keep their
        // places.
        int64_t whole = length;
        // Take an edit before at 0..10, this one at 10..15 and a drag from 10 to 20: the one
        // before grows to 15, this one moves to 15..20 and the following one to 20. Clearing
        // 15..20 then brings the following one back to 15.
        before->length += whole;
        for (Edit *current = this; current; current = current->next) current->startproject += whole;
        // startproject was raised by the loop above, so adding the length once more gives this
        // edit's end.
        edits->clear_recursive(oldposition + whole, startproject + whole, edit_edits, edit_labels,
                               edit_plugins, trim_edits);
      }
      break;
    }
    case DRAG_SOURCE_ONLY:
      startsource += limit_to_source(this, d, 0);
      break;
  }
  return 0;
}

int Edit::shift_end_in(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                       int edit_labels, int edit_plugins, Edits *trim_edits) {
  int64_t d = oldposition - newposition;
  switch (edit_mode) {
    case DRAG_ALL_FOLLOWING: {
      // The cut stops at this edit's start, so an end dragged past it does not reach into earlier
      // edits.
      int64_t clear_start = newposition > startproject ? newposition : startproject;
      edits->clear_recursive(clear_start, oldposition, edit_edits, edit_labels, edit_plugins,
                             trim_edits);
      break;
    }
    case DRAG_ONE_EDIT:
      if (next) {
        // The next edit cannot start before its source.
        if (next->asset && d > next->startsource) d = next->startsource;
        if (d < length) {
          length -= d;
          next->startproject -= d;
          next->startsource -= d;
          next->length += d;
        } else {
          // The next edit takes over this one's whole place, moving back equally in the project
          // and in its source. These lines read length, so it is set to 0 last.
          next->startproject -= length;
          next->startsource -= length;
          next->length += length;
          length = 0;
        }
      } else {
        if (d < length)
          length -= d;
        else
          edits->clear_recursive(startproject, oldposition, edit_edits, edit_labels, edit_plugins,
                                 trim_edits);
      }
      break;
    case DRAG_SOURCE_ONLY:
      // The default of 1 makes an edit that reports no source end of its own count as limited too.
      // With startsource 3 a drag of 5 is cut to 3, so the source start stops at 0.
      if (get_source_end(1) > 0 && d > startsource) d = startsource > 0 ? startsource : 0;
      startsource -= d;
      break;
  }
  return 0;
}

int Edit::shift_end_out(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                        int edit_labels, int edit_plugins, Edits *trim_edits) {
  int64_t d = limit_to_source(this, newposition - oldposition, 0);
  switch (edit_mode) {
    case DRAG_ALL_FOLLOWING:
      // The edit grows in place, so what follows the old end moves right by the limited D, which
      // can be less than the drag.
      length += d;
      if (edit_plugins) edits->shift_effects_recursive(oldposition, d);
      edits->shift_keyframes_recursive(oldposition, d);
      for (Edit *current = next; current; current = current->next) current->startproject += d;
      break;
    case DRAG_ONE_EDIT:
      if (next) {
        if (next->length > d) {
          length += d;
          next->startproject += d;
          next->startsource += d;
          next->length -= d;
        } else {
          // The swallowed edit ends up empty at the new end, so no gap
          // opens behind it.
          length += next->length;
          next->startproject += next->length;
          next->startsource += next->length;
          next->length = 0;
        }
      } else {
        length += d;
      }
      break;
    case DRAG_SOURCE_ONLY:
      startsource += d;
      break;
  }
  return 0;
}

int Edit::shift_start_out(int edit_mode, int64_t newposition, int64_t oldposition, int edit_edits,
                          int edit_labels, int edit_plugins, Edits *trim_edits) {
  int64_t d = oldposition - newposition;
  // The edit cannot start before its source.
  if (asset && get_source_end(1) > 0 && d > startsource) d = startsource > 0 ? startsource : 0;
  switch (edit_mode) {
    case DRAG_ALL_FOLLOWING:
      // The edit keeps its place and gains earlier material. At 100 with source start 30 and
      // length 50, a drag to 80 gives source start 10 and length 70, and later edits move right by
      // 20.
      startsource -= d;
      length += d;
      edits->shift_keyframes_recursive(startproject, d);
      if (edit_plugins) edits->shift_effects_recursive(startproject, d);
      for (Edit *current = next; current; current = current->next) current->startproject += d;
      break;
    case DRAG_ONE_EDIT:
      if (previous) {
        if (previous->length > d) {
          startproject -= d;
          startsource -= d;
          length += d;
          previous->length -= d;
        } else {
          // The previous edit is swallowed whole and the rest of the drag is ignored. Its length
          // is read into WHOLE first because it ends as 0.
          int64_t whole = previous->length;
          startproject -= whole;
          startsource -= whole;
          length += whole;
          previous->length = 0;
        }
      }
      break;
    case DRAG_SOURCE_ONLY:
      startsource -= d;
      break;
  }
  // An edit without an asset skips the limit at the top, so its source start can go below 0 here.
  if (startsource < 0) startsource = 0;
  return 0;
}

// Heals a cut between two neighbours of equivalent assets that meet at START. If the first has
// source 0 and length 40 and the second begins at source 60, the first grows to 60 and the rest
// moves right by 20. DISTANCE gets that growth as a project position, or stays 0 when no pair
// matches.
int Edits::clear_handle(double start, double end, int edit_plugins, double &distance) {
  distance = 0;
  for (Edit *current = first; current && current->next; current = current->next) {
    Edit *next = current->next;
    if (!current->asset || !next->asset) continue;
    if (!current->asset->equivalent(*next->asset, 0, 0)) continue;
    if (!edl->equivalent(track->from_units(next->startproject), start)) continue;

    // The first piece grows back to where the second one's source begins.
    int64_t growth = next->startsource - current->startsource - current->length;
    current->length = next->startsource - current->startsource;
    if (track->automation)
      track->automation->paste_silence(next->startproject, next->startproject + growth);
    if (edit_plugins) track->shift_effects((double)next->startproject, (double)growth, 0);
    // Keyframes and effects are shifted from the second piece's old start, so this loop, which
    // moves that start, has to come after them.
    for (Edit *later = next; later; later = later->next) later->startproject += growth;
    distance = track->from_units(growth);
    break;
  }
  optimize();
  return 0;
}
