/*
 * Holds a track's material as a list of edits, each a stretch of an asset or of silence, placed by
 * startproject and length in track units. Most changes open a place with split_edit or
 * insert_new_edit, fill it, and then move the startproject of the later edits themselves, since
 * positions are stored and not derived. optimize puts the list back in order: sorted, gaps filled,
 * empty edits dropped, continuing neighbours merged and a long silence at the end. Several changes
 * leave that call to their caller. The factory methods here return null, so a derived list must
 * supply the edits, and callers give up when they get none.
 */
#include "editor/model/edits.h"

#include <stdio.h>
#include <string.h>

#include "base/blockpool.h"
#include "base/filesystem.h"
#include "base/units.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/transition.h"

// The asset list of the top project, which every edit's asset belongs to.
static Assets *project_assets(EDL *edl) {
  while (edl && edl->parent_edl) edl = edl->parent_edl;
  // Without a project the result is null: copy_from then keeps the source's asset pointer, while
  // load_edit leaves the edit silent.
  return edl ? edl->assets : nullptr;
}

// The kept blocks of edits: up to 256 MiB, the edits of a project of
// about 100,000. Never destroyed, since edits may still be deleted by
// other objects' destructors as the program ends.
static BlockPool &edit_blocks() {
  static BlockPool *pool = new BlockPool(size_t(256) << 20);
  return *pool;
}

// Derived edits inherit these operators, so SIZE may be larger than an Edit, and the pool must get
// a block back with the size it was taken with.
void *Edit::operator new(size_t size) { return edit_blocks().take(size); }

void Edit::operator delete(void *block, size_t size) { edit_blocks().give(block, size); }

void Edit::release_kept_blocks() { edit_blocks().release(); }

static void copy_title(char *out, const char *text) { snprintf(out, EDIT_TITLE_SIZE, "%s", text); }

// The length of a new transition: the session's default, in track units.
static int64_t default_transition_units(EDL *edl, Track *track) {
  // An edit without a project, session or track gets a transition of length 0.
  if (!edl || !edl->session || !track) return 0;
  return track->to_units(edl->session->default_transition_length, 1);
}

Edit::Edit(EDL *edl, Edits *edits)
    : startsource(0), startproject(0), length(0), channel(0), id(EDL::next_id()),
      transition(nullptr), edl(edl), edits(edits), track(edits ? edits->track : nullptr),
      asset(nullptr) {
  user_title[0] = 0;
}

Edit::Edit(EDL *edl, Track *track)
    : startsource(0), startproject(0), length(0), channel(0), id(EDL::next_id()),
      transition(nullptr), edl(edl), edits(track ? track->edits : nullptr), track(track),
      asset(nullptr) {
  user_title[0] = 0;
}

// An edit owns its transition but not its asset. A transition handed to another edit must
// therefore be cleared here first, or it would be deleted with this one.
Edit::~Edit() { delete transition; }

// Copies the content but not the id, so a copy keeps the one its constructor drew. The asset is
// looked up in this edit's own project, which lets edits be copied between projects.
void Edit::copy_from(Edit *edit) {
  Assets *assets = project_assets(edl);
  if (edit->asset)
    asset = assets ? assets->update(edit->asset) : edit->asset;
  else
    asset = nullptr;
  startsource = edit->startsource;
  startproject = edit->startproject;
  length = edit->length;
  copy_title(user_title, edit->user_title);
  channel = edit->channel;
  // The transition is built as a separate object because both edits delete their own.
  if (edit->transition) {
    if (!transition)
      transition =
          new Transition(edl, this, edit->transition->title, (long)edit->transition->length);
    *transition = *edit->transition;
  }
}

// Assets and transitions are compared by address. Since copy_from makes a new transition, an edit
// that has one is not identical to its copy; equivalent_output compares the contents instead.
int Edit::identical(Edit &edit) {
  return asset == edit.asset && transition == edit.transition && startsource == edit.startsource &&
         startproject == edit.startproject && length == edit.length && channel == edit.channel;
}

Edit &Edit::operator=(Edit &edit) {
  copy_from(&edit);
  return *this;
}

int Edit::operator==(Edit &edit) { return identical(edit); }

void Edit::synchronize_params(Edit *edit) { copy_from(edit); }

// A negative *RESULT means no difference found yet. From -1, the values 80, 50 and 70 leave 80, 50
// and 50.
static void lower_result(int64_t *result, int64_t value) {
  if (*result < 0 || *result > value) *result = value;
}

void Edit::equivalent_output(Edit *edit, int64_t *result) {
  int64_t end1 = end(), end2 = edit->end();
  if (end1 != end2) lower_result(result, end1 < end2 ? end1 : end2);

  // The negations compare only whether both have an asset and a transition, so the two tests below
  // can use both pointers once SAME holds.
  int same = !asset == !edit->asset && !transition == !edit->transition &&
             startproject == edit->startproject && startsource == edit->startsource;
  if (same && transition) same = transition->identical(edit->transition);
  if (same && asset) same = asset->equivalent(*edit->asset, 1, 1);
  if (!same) lower_result(result, startproject);
}

void Edit::shift_keyframes(int64_t position) {}

void Edit::resample(double old_rate, double new_rate) {}

int Edit::shift(int64_t difference) {
  startproject += difference;
  return 0;
}

int Edit::silence() { return asset == nullptr; }

int Edit::load_properties_derived(FileXML *xml) { return 0; }

int Edit::copy_properties_derived(FileXML *xml, int64_t length_in_selection) { return 0; }

// The base knows no source end and hands back the caller's default, so the caller decides what
// that means: 0 reads as no limit when an edit grows at its end, 1 as a limit at source position
// 0.
int64_t Edit::get_source_end(int64_t default_) { return default_; }

int Edit::dump_derived() { return 0; }

Transition *Edit::insert_transition(const char *title) {
  transition = new Transition(edl, this, title, (long)default_transition_units(edl, track));
  return transition;
}

void Edit::detach_transition() {
  delete transition;
  // The pointer is cleared because the destructor deletes it again.
  transition = nullptr;
}

// Writes the part of the edit inside START..END and returns 1 when they meet; without FILE it only
// makes that test. Touching counts as meeting, so an edit ending exactly at START is written with
// length 0. No project position is written, since loading rebuilds it from the lengths.
int Edit::copy(int64_t start, int64_t end, FileXML *file, const char *output_path) {
  int64_t endproject = startproject + length;
  int overlaps = (startproject >= start && startproject <= end) ||
                 (endproject >= start && endproject <= end) ||
                 (startproject <= start && endproject >= end);
  if (!overlaps) return 0;
  if (!file) return 1;

  int64_t startproject_out = startproject;
  int64_t startsource_out = startsource;
  int64_t length_out = length;
  // An edit at 100..200 with source start 10, copied for 150..180, first becomes source 60, length
  // 50 at 150, and then its length is cut to 30.
  if (startproject_out < start) {
    startsource_out += start - startproject_out;
    length_out -= start - startproject_out;
    startproject_out = start;
  }
  if (startproject_out + length_out > end) length_out = end - startproject_out;

  file->tag.set_title("EDIT");
  file->tag.set_property("STARTSOURCE", startsource_out);
  file->tag.set_property("CHANNEL", (int32_t)channel);
  file->tag.set_property("LENGTH", length_out);
  if (user_title[0]) file->tag.set_property("USER_TITLE", user_title);
  // Derived properties belong to the EDIT tag, so they are added before the tag is appended.
  copy_properties_derived(file, length_out);
  file->append_tag();

  if (asset) {
    FileSystem fs;
    char asset_directory[ASSET_TEXT_SIZE] = "";
    char output_directory[ASSET_TEXT_SIZE] = "";
    char source[ASSET_TEXT_SIZE];
    fs.extract_dir(asset_directory, asset->path);
    if (output_path && output_path[0]) fs.extract_dir(output_directory, output_path);
    // An asset in the same directory as the output is written by name alone, so the two can be
    // moved together; load_edit puts the directory back.
    if (output_path && output_path[0] && !strcmp(asset_directory, output_directory))
      fs.extract_name(source, asset->path, 0);
    else
      snprintf(source, sizeof(source), "%s", asset->path);
    file->tag.set_title("FILE");
    file->tag.set_property("SRC", source);
    file->append_tag();
    file->tag.set_title("/FILE");
    file->append_tag();
  }

  if (transition) transition->save_xml(file);

  file->tag.set_title("/EDIT");
  file->append_tag();
  file->append_newline();
  return 1;
}

// Positions and lengths read from a file are kept within a range whose sums
// over any list that fits in memory cannot overflow.
static int64_t loaded_units(int64_t value) {
  // A negative number in a file is taken as 0.
  if (value < 0) return 0;
  return value > EDITS_MAX_LOADED_UNITS ? EDITS_MAX_LOADED_UNITS : value;
}

int Edit::load_properties(FileXML *file, int64_t &project_currentposition) {
  startsource = loaded_units(file->tag.get_property("STARTSOURCE", (int64_t)0));
  length = loaded_units(file->tag.get_property("LENGTH", (int64_t)0));
  user_title[0] = 0;
  file->tag.get_property("USER_TITLE", user_title);
  // The position is the sum of the lengths loaded so far, kept by the caller, so loaded edits
  // follow each other without gaps.
  startproject = project_currentposition;
  load_properties_derived(file);
  return 0;
}

double Edit::frame_w() {
  // The length of one track unit in samples, divided by the zoom. A unit of 1/25 at a rate of
  // 48000 is 1920 samples, which gives 4 at a zoom_sample of 480.
  return track->from_units(1) * edl->session->sample_rate / edl->local_session->zoom_sample;
}

double Edit::picon_h() { return (double)edl->local_session->zoom_track; }

double Edit::picon_w() {
  // Silence, or an asset without a height, has no picture to scale, and the test also keeps the
  // division below from dividing by 0.
  if (!asset || asset->height <= 0) return 0;
  return picon_h() * asset->width / asset->height;
}

int64_t Edit::frames_per_picon() {
  double width = frame_w();
  if (width <= 0) return 0;
  // A picture 178 wide over units 4 wide covers 44 of them. The result is 0 when a single unit is
  // wider than the picture, so it must not be used as a step or divisor unchecked.
  return (int64_t)(Units::round(picon_w()) / width);
}

int Edit::dump() {
  printf("     EDIT %p\n", this);
  printf("      asset %p %s\n", asset, asset ? asset->path : "");
  printf("      channel %d\n", channel);
  if (transition) {
    printf("      TRANSITION %p\n", transition);
    transition->dump();
  }
  printf("      startsource %lld startproject %lld length %lld\n", (long long)startsource,
         (long long)startproject, (long long)length);
  dump_derived();
  return 0;
}

// A new list starts with one edit from 0 of the closing length, so FIRST_EDIT must not be null.
Edits::Edits(EDL *edl, Track *track, Edit *first_edit) : edl(edl), track(track), loaded_length(0) {
  first_edit->edits = this;
  first_edit->track = track;
  first_edit->startproject = 0;
  first_edit->length = EDITS_CLOSING_LENGTH;
  append(first_edit);
}

Edits::~Edits() {}

void Edits::copy_from(Edits *edits) {
  while (last) delete last;
  for (Edit *source = edits->first; source; source = source->next) {
    Edit *edit = create_edit();
    if (!edit) break;
    append(edit);
    edit->copy_from(source);
  }
  loaded_length = edits->loaded_length;
}

Edits &Edits::operator=(Edits &edits) {
  copy_from(&edits);
  return *this;
}

Edit *Edits::create_edit() { return nullptr; }

Edit *Edits::append_new_edit() { return nullptr; }

// split_edit passes null when no edit covers position 0, so an override must accept that.
Edit *Edits::insert_edit_after(Edit *previous_edit) { return nullptr; }

int Edits::load_edit_properties(FileXML *file) { return 0; }

int Edits::clone_derived(Edit *new_edit, Edit *old_edit) { return 0; }

// Goes through the track and not straight to clear, so that labels and plug-ins can be cut over
// the same range as the flags ask.
void Edits::clear_recursive(int64_t start, int64_t end, int edit_edits, int edit_labels,
                            int edit_plugins, Edits *trim_edits) {
  track->clear((double)start, (double)end, edit_edits, edit_labels, edit_plugins, 0, trim_edits);
}

void Edits::shift_keyframes_recursive(int64_t position, int64_t length) {
  track->shift_keyframes((double)position, (double)length, 0);
}

void Edits::shift_effects_recursive(int64_t position, int64_t length) {
  track->shift_effects((double)position, (double)length, 0);
}

// Playing forward, an edit holds its start but not its end; in reverse it holds its end but not
// its start. At 100, between 0..100 and 100..200, forward finds the second and reverse the first.
// An edit with no length is not found either way.
Edit *Edits::editof(int64_t position, int direction, int use_nudge) {
  if (use_nudge && track) position += track->nudge;
  if (direction == PLAY_FORWARD) {
    for (Edit *current = last; current; current = current->previous) {
      if (current->startproject <= position && current->end() > position) return current;
    }
  } else if (direction == PLAY_REVERSE) {
    for (Edit *current = first; current; current = current->next) {
      if (current->startproject < position && current->end() >= position) return current;
    }
  }
  return nullptr;
}

Edit *Edits::get_playable_edit(int64_t position, int use_nudge) {
  if (use_nudge && track) position += track->nudge;
  for (Edit *current = first; current; current = current->next) {
    // The first edit that covers the position decides: if it is silent the result is null, just as
    // when nothing covers it.
    if (current->startproject <= position && current->end() > position)
      return current->asset ? current : nullptr;
  }
  return nullptr;
}

int64_t Edits::length() { return last ? last->end() : 0; }

// Makes an edit begin at POSITION and returns it, or null on failure. Inside an edit it cuts that
// one in two; at the end of the list it adds an edit with no length; beyond the end it first fills
// the distance with a new edit. Later edits do not move.
Edit *Edits::split_edit(int64_t position) {
  Edit *edit = editof(position, PLAY_FORWARD, 0);
  Edit *new_edit = nullptr;

  if (!edit && position != 0) {
    int64_t list_end = last ? last->end() : 0;
    if (last && position == list_end) {
      edit = last;
      new_edit = insert_edit_after(last);
      if (!new_edit) return nullptr;
    } else if (position < list_end) {
      printf("ERROR!\n");
      printf("Trying to insert edit at position, but failed: %lli\n", (long long)position);
      printf("Dump is here:\n");
      if (track) track->dump();
      return nullptr;
    } else {
      edit = append_new_edit();
      if (!edit) return nullptr;
      edit->startproject = list_end;
      edit->length = position - list_end;
    }
  }

  // Only position 0 arrives here without an edit, as in an empty list.
  if (!edit) {
    new_edit = insert_edit_after(nullptr);
    if (!new_edit) return nullptr;
    new_edit->length = 0;
    new_edit->startproject = position;
    return new_edit;
  }

  if (!new_edit) new_edit = insert_edit_after(edit);
  if (!new_edit) return nullptr;
  new_edit->copy_from(edit);
  // Cutting 0..100 with source start 10 at 30 gives a second part of length 70 from source 40 and
  // a first part of length 30. The second length comes from the first part's old end, so it is
  // worked out before that part is shortened.
  new_edit->length = edit->end() - position;
  new_edit->startsource += position - edit->startproject;
  edit->length = position - edit->startproject;

  // The transition plays at the start of the first part only.
  if (edit->length && edit->transition && new_edit->transition) {
    delete new_edit->transition;
    new_edit->transition = nullptr;
  }
  // A transition cannot outlast its part, so both are cut to what is left.
  if (edit->transition && edit->transition->length > edit->length)
    edit->transition->length = edit->length;
  if (new_edit->transition && new_edit->transition->length > new_edit->length)
    new_edit->transition->length = new_edit->length;

  new_edit->startproject = position;
  return new_edit;
}

// Returns an edit at POSITION for the caller to fill. An edit with no length from the split is
// reused; otherwise a new one goes in front of it. The caller sets the length and moves the later
// edits.
Edit *Edits::insert_new_edit(int64_t position) {
  Edit *edit = split_edit(position);
  if (!edit) return nullptr;
  if (edit->length > 0) {
    Edit *fresh = create_edit();
    if (!fresh) return nullptr;
    insert_before(edit, fresh);
    edit = fresh;
  }
  edit->startproject = position;
  return edit;
}

Edit *Edits::create_and_insert_edit(int64_t start, int64_t end) {
  Edit *edit = insert_new_edit(start);
  if (!edit) return nullptr;
  edit->length = end - start;
  for (Edit *current = edit->next; current; current = current->next)
    current->startproject += edit->length;
  return edit;
}

void Edits::paste_silence(int64_t start, int64_t end) {
  Edit *edit = editof(start, PLAY_FORWARD, 0);
  if (!edit) return;
  // Silence at the start simply grows, which avoids a cut that optimize would merge again.
  if (edit->silence()) {
    edit->length += end - start;
  } else {
    edit = insert_new_edit(start);
    if (!edit) return;
    edit->length = end - start;
  }
  for (Edit *current = edit->next; current; current = current->next)
    current->startproject += end - start;
}

void Edits::insert_asset(Asset *asset, int64_t length, int64_t position, int track_number) {
  Edit *edit = insert_new_edit(position);
  if (!edit) return;
  // The asset is stored as given, without the look-up that insert_edits makes, so it should
  // already belong to this project's list.
  edit->asset = asset;
  edit->startsource = 0;
  edit->length = length;
  if (asset->audio_data && asset->channels > 0)
    edit->channel = track_number % asset->channels;
  else if (asset->video_data && asset->layers > 0)
    edit->channel = track_number % asset->layers;
  for (Edit *current = edit->next; current; current = current->next)
    current->startproject += length;
}

void Edits::insert_edits(Edits *source_edits, int64_t position) {
  int64_t clipboard_end = position;
  if (source_edits->edl && source_edits->edl->local_session && track)
    clipboard_end += track->to_units(source_edits->edl->local_session->clipboard_length, 1);

  Assets *assets = project_assets(edl);
  int64_t total_length = 0;
  Edit *dest_edit = nullptr;
  for (Edit *source = source_edits->first; source; source = source->next) {
    Asset *dest_asset = source->asset && assets ? assets->update(source->asset) : source->asset;
    // Source edits go in by their own start plus POSITION. This works because the loop below has
    // already pushed the old material behind the previous piece.
    Edit *edit = insert_new_edit(position + source->startproject);
    if (!edit) continue;
    dest_edit = edit;
    dest_edit->copy_from(source);
    dest_edit->asset = dest_asset;
    // copy_from brought over the source's own position, so the right one is set again.
    dest_edit->startproject = position + source->startproject;
    dest_edit->shift_keyframes(position);

    // A loaded clipboard ends where its material ended, not with the
    // closing silence.
    if (source_edits->loaded_length &&
        total_length + dest_edit->length > source_edits->loaded_length)
      dest_edit->length = source_edits->loaded_length - total_length;
    // The sum uses the trimmed length. With a loaded length of 100 and a first edit of 60, a long
    // second one is cut to 40, and whatever follows gets 0.
    total_length += dest_edit->length;

    for (Edit *later = dest_edit->next; later; later = later->next) {
      later->startproject += dest_edit->length;
      later->shift_keyframes(dest_edit->length);
    }
  }
  // A clipboard longer than its edits still takes up its full length, so the rest is filled with
  // silence.
  if (dest_edit && dest_edit->end() < clipboard_end) paste_silence(dest_edit->end(), clipboard_end);
}

void Edits::clear(int64_t start, int64_t end) {
  if (start == end) return;
  Edit *edit1 = editof(start, PLAY_FORWARD, 0);
  Edit *edit2 = editof(end, PLAY_FORWARD, 0);
  // An END at or past the end of the list is covered by no edit, so the cut is limited to the last
  // edit's end.
  if (!edit2) {
    if (!edit1) return;
    end = last->end();
    edit2 = last;
  }
  if (!edit1) return;

  if (edit1 == edit2) {
    // Within one edit, the split makes the second part begin at START and its front is then cut
    // off. Clearing 20..50 from 0..100 with source 0 leaves 0..20 and a part of length 50 from
    // source 50, still at 20.
    Edit *second = split_edit(start);
    if (second) {
      second->length -= end - start;
      second->startsource += end - start;
      for (Edit *current = second->next; current; current = current->next)
        current->startproject -= end - start;
    }
  } else {
    // Over several edits the first loses its tail, the last its front, and those between are
    // deleted. Clearing 80..130 from 0..100 and 100..200 leaves lengths 80 and 70, the second
    // moving from 130 to 80.
    edit1->length = start - edit1->startproject;
    edit2->length -= end - edit2->startproject;
    edit2->startsource += end - edit2->startproject;
    // The two lines above measure from the old start, so it is moved only now.
    edit2->startproject = end;
    while (edit1->next != edit2) delete edit1->next;
    for (Edit *current = edit2; current; current = current->next)
      current->startproject -= end - start;
  }
  optimize();
}

Edit *Edits::shift(int64_t position, int64_t difference) {
  // The split keeps material before POSITION in place when an edit spans it. A positive DIFFERENCE
  // leaves a gap, which stays until optimize fills it.
  Edit *result = split_edit(position);
  for (Edit *current = first; current; current = current->next) {
    if (current->startproject >= position) current->shift(difference);
  }
  return result;
}

// The transition passes to the next edit unless that one has its own, so dropping an empty edit
// does not lose it. The pointer is cleared before the delete, which would otherwise destroy it.
void Edits::remove_empty_edit(Edit *edit) {
  if (edit->transition && edit->next && !edit->next->transition) {
    edit->next->transition = edit->transition;
    edit->transition->edit = edit->next;
    edit->transition = nullptr;
  }
  delete edit;
}

int Edits::optimize() {
  // Sort by start; equal starts keep their order.
  for (int swapped = 1; swapped;) {
    swapped = 0;
    for (Edit *current = first; current && current->next;) {
      Edit *next = current->next;
      if (next->startproject < current->startproject) {
        // remove_pointer only takes the edit out of the list, so the same object can go back in
        // one place earlier. CURRENT stays and meets its new neighbour, and passes repeat until
        // none swaps.
        remove_pointer(next);
        insert_before(current, next);
        swapped = 1;
      } else {
        current = next;
      }
    }
  }

  // Fill gaps with silence; overlaps are left alone.
  for (Edit *current = last; current; current = current->previous) {
    Edit *previous = current->previous;
    // Before the first edit the gap is measured from 0, so a list that starts later gets silence
    // in front.
    int64_t gap_start = previous ? previous->end() : 0;
    if (current->startproject > gap_start) {
      Edit *gap = create_edit();
      if (!gap) break;
      gap->startproject = gap_start;
      gap->length = current->startproject - gap_start;
      insert_before(current, gap);
    }
  }

  // Empty edits go and neighbours that continue each other merge, then the
  // closing silence. Each pass runs once along the list: a pair before the
  // point a pass has reached stays unmergeable, since a merge changes only
  // the first edit's length. A merge that leaves an empty edit (lengths read
  // as negative) starts the passes again, so that edit goes before any
  // further merge. An empty edit that was last until the silence was
  // appended is no longer last, so the passes run once more.
  for (;;) {
    for (int again = 1; again;) {
      again = 0;
      for (Edit *current = first; current && current != last;) {
        Edit *next = current->next;
        if (current->length == 0) remove_empty_edit(current);
        current = next;
      }
      for (Edit *current = first; current && current->next && !again;) {
        Edit *next = current->next;
        // Silences merge whatever their source. Others must share the asset and channel and run on
        // in the source: source 0 with length 40 continues at 40, not at 41.
        int mergeable = (current->silence() && next->silence()) ||
                        (current->asset == next->asset &&
                         next->startsource == current->startsource + current->length &&
                         current->channel == next->channel);
        if (!mergeable) {
          current = next;
          continue;
        }
        // CURRENT stays after a merge, so a run of several continuing edits folds into one.
        current->length += next->length;
        delete next;
        again = current->length == 0 && current != last;
      }
    }

    if (last && last->silence()) {
      last->length = EDITS_CLOSING_LENGTH;
      break;
    }
    Edit *closing = create_edit();
    if (!closing) break;
    closing->startproject = last ? last->end() : 0;
    closing->length = EDITS_CLOSING_LENGTH;
    // Read before the append, which makes another edit the last.
    int empty_before = last && last->length == 0;
    append(closing);
    if (!empty_before) break;
  }
  return 0;
}

void Edits::resample(double old_rate, double new_rate) {
  Edit *previous = nullptr;
  for (Edit *current = first; current; current = current->next) {
    current->startproject = Units::to_int64(new_rate * current->startproject / old_rate);
    current->startsource = Units::to_int64(new_rate * current->startsource / old_rate);
    // Lengths come from the converted starts, so rounding opens no gap or overlap. At half the
    // rate, starts 0, 5 and 10 become 0, 2 or 3, and 5, and the two lengths still add up to 5.
    if (previous) previous->length = current->startproject - previous->startproject;
    if (current->transition)
      current->transition->length =
          Units::to_int64(new_rate * current->transition->length / old_rate);
    current->resample(old_rate, new_rate);
    previous = current;
  }
  // The last edit has no following start to measure from, so its length is scaled directly.
  if (last) last->length = Units::to_int64(new_rate * last->length / old_rate);
  // The length the list was loaded with is in the same units: a clipboard
  // brought to another rate must end where its material now ends.
  loaded_length = Units::to_int64(new_rate * loaded_length / old_rate);
}

void Edits::equivalent_output(Edits *edits, int64_t *result) {
  // Edits of no length play nothing: a project that lost one in an edit
  // plays the same up to where it was really changed.
  auto playing = [](Edit *edit) {
    while (edit && edit->length <= 0 && edit->next) edit = edit->next;
    // An empty edit at the very end is still returned, since there is nothing after it to skip to.
    return edit;
  };
  Edit *mine = playing(first), *theirs = playing(edits->first);
  for (; mine && theirs; mine = playing(mine->next), theirs = playing(theirs->next))
    mine->equivalent_output(theirs, result);
  // When one list has edits left, they differ from where the first of these starts, or from the
  // other list's end if that comes sooner.
  if (mine || theirs) {
    Edit *left_over = mine ? mine : theirs;
    int64_t shorter_end = mine ? edits->length() : length();
    lower_result(result,
                 left_over->startproject < shorter_end ? left_over->startproject : shorter_end);
  }
}

int Edits::copy(int64_t start, int64_t end, FileXML *file, const char *output_path) {
  file->tag.set_title("EDITS");
  file->append_tag();
  file->append_newline();
  for (Edit *current = first; current; current = current->next)
    current->copy(start, end, file, output_path);
  file->tag.set_title("/EDITS");
  file->append_tag();
  file->append_newline();
  return 0;
}

int Edits::save(FileXML *file, const char *output_path) {
  // The length includes the closing silence, so that is written too.
  return copy(0, length(), file, output_path);
}

int Edits::load(FileXML *file, int track_offset) {
  while (last) delete last;
  int64_t position = 0;
  while (!file->read_tag()) {
    if (file->tag.title_is("/EDITS")) break;
    if (file->tag.title_is("EDIT")) load_edit(file, position);
  }
  // Taken before optimize, which adds or stretches the closing silence and would hide where the
  // loaded material ended. insert_edits trims a paste to this value.
  loaded_length = last ? last->end() : 0;
  optimize();
  return 0;
}

int Edits::load_edit(FileXML *file, int64_t &project_currentposition) {
  Edit *edit = append_new_edit();
  if (!edit) return 1;
  // The properties sit on the EDIT tag just read, so they are taken before read_tag replaces it
  // with the next one.
  edit->load_properties(file, project_currentposition);

  while (!file->read_tag()) {
    if (file->tag.title_is("/EDIT")) break;
    if (file->tag.title_is("FILE")) {
      char source[ASSET_TEXT_SIZE];
      // Set beforehand so that a FILE tag without SRC reads as silence.
      snprintf(source, sizeof(source), "SILENCE");
      file->tag.get_property("SRC", source);
      if (!strcmp(source, "SILENCE")) {
        edit->asset = nullptr;
        continue;
      }
      // A bare name lies beside the file the XML was read from.
      char path[ASSET_TEXT_SIZE];
      snprintf(path, sizeof(path), "%s", source);
      if (!strchr(source, '/') && file->filename[0]) {
        FileSystem fs;
        char directory[ASSET_TEXT_SIZE] = "";
        fs.extract_dir(directory, file->filename);
        // If the names cannot be joined, the bare name is used as the path.
        if (fs.join_names(path, directory, source)) snprintf(path, sizeof(path), "%s", source);
      }
      Assets *assets = project_assets(edl);
      edit->asset = assets ? assets->get_asset(path) : nullptr;
    } else if (file->tag.title_is("TRANSITION")) {
      // A second TRANSITION element replaces the first, which has to be freed here.
      delete edit->transition;
      edit->transition = new Transition(edl, edit, "", (long)default_transition_units(edl, track));
      edit->transition->load_xml(file);
    } else if (file->tag.title_is("SILENCE")) {
      edit->asset = nullptr;
    }
  }
  // The next edit starts where this one ends.
  project_currentposition += edit->length;
  return 0;
}
