/*
 * Keeps the project's ordered list of tracks and carries out project-wide edits by walking it and
 * handing the work to the tracks concerned, often just the armed ones, those whose record toggle
 * is set. A track's number is its place in the list, from 0 at the top, and shared effects refer
 * to tracks by that number. Adding, deleting or swapping tracks therefore has to renumber those
 * references through change_modules along with the list itself. Positions mostly arrive in
 * seconds, and each track turns them into its own units. Automation travels as an AUTO_CLIPBOARD
 * element that copy_automation writes and paste_automation reads back.
 */
#include "editor/model/tracks.h"

#include <stdio.h>
#include <string.h>

#include <math.h>

#include <initializer_list>

#include "editor/model/atrack.h"
#include "editor/model/autoconf.h"
#include "editor/model/intautos.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/panautos.h"
#include "base/gxpanmath.h"

Tracks::Tracks(EDL *edl) : edl(edl) {}

Tracks::~Tracks() { delete_all_tracks(); }

Tracks &Tracks::operator=(Tracks &tracks) {
  copy_from(&tracks);
  return *this;
}

// This list is emptied before the source is read, so TRACKS must be a different list. Each track
// is made anew by kind and appended, which keeps the source's order and numbers, and belongs to
// this list's EDL rather than the source's.
void Tracks::copy_from(Tracks *tracks) {
  delete_all_tracks();
  for (Track *current = tracks->first; current; current = current->next) {
    Track *track;
    if (current->data_type == TRACK_VIDEO)
      track = add_video_track(0, nullptr);
    else
      track = add_audio_track(0, nullptr);
    track->copy_from(current);
  }
}

// With a PLACEHOLDER the track goes directly before or after it. Without one, ABOVE puts it at the
// top of a list that has tracks; in an empty list, or without ABOVE, it goes to the bottom.
void Tracks::place(Track *track, int above, Track *placeholder) {
  if (placeholder)
    above ? insert_before(placeholder, track) : insert_after(placeholder, track);
  else if (above && first)
    insert_before(first, track);
  else
    append(track);
  if (track->data_type == TRACK_AUDIO || track->data_type == TRACK_VIDEO)
    type_totals[track->data_type]++;
  // The tracks below the new one are one number further down; a track
  // appended at the bottom (every track of a load) has none below it.
  if (track == last) return;
  int index = number_of(track);
  int i = 0;
  for (Track *current = last; current && current != track; current = current->previous) i++;
  // INDEX tracks lie above the new one and i below it, so this is the new length of the list.
  int count = index + 1 + i;
  // Goes from the highest number down, so that a number just written is not picked up by the next
  // step. With four tracks and the new one at 1, 2 becomes 3 and then 1 becomes 2; the other way
  // round both would end up as 3.
  for (int n = count - 1; n > index; n--) change_modules(n - 1, n, 0);
}

ATrack *Tracks::add_audio_track(int above, Track *placeholder) {
  ATrack *track = new ATrack(edl, this);
  place(track, above, placeholder);
  // The pan keyframe used further down belongs to the automation, which does not exist until
  // create_objects has run.
  track->create_objects();
  track->set_default_title();

  // Each new audio track pans to the next output channel.
  int channels = edl->session->audio_channels;
  // Keeps the modulo below from dividing by zero and the channel index below MAXCHANNELS. With a
  // count outside this range the track keeps the pan it was created with.
  if (channels > 0 && channels <= MAXCHANNELS) {
    // The audio tracks above it: all the others when it is at the bottom.
    int above = 0;
    // The new track has already been counted by place, hence the minus one.
    if (track == last)
      above = total_audio_tracks() - 1;
    else
      for (Track *current = first; current && current != track; current = current->next)
        if (current->data_type == TRACK_AUDIO) above++;
    // Wraps round when there are more audio tracks than channels: in stereo the first track gets
    // channel 0, the second channel 1 and the third channel 0 again.
    int channel = above % channels;
    PanAuto *pan = (PanAuto *)track->automation->autos[AUTOMATION_PAN]->default_keyframe;
    pan->values[channel] = 1.0;
    // The stick position is derived from the channel values, so it is worked out after they are
    // set; otherwise the handle would not match the pan.
    GX_PanMath::calculate_stick_position(channels, edl->session->achannel_positions, pan->values,
                                         1.0, 50, pan->handle_x, pan->handle_y);
  }
  return track;
}

VTrack *Tracks::add_video_track(int above, Track *placeholder) {
  VTrack *track = new VTrack(edl, this);
  place(track, above, placeholder);
  track->create_objects();
  track->set_default_title();
  return track;
}

// Takes the track out of the numbering before deleting it; null is ignored. TRACK must be in this
// list, since its number is looked up there.
void Tracks::delete_track(Track *track) {
  if (!track) return;
  int index = number_of(track);
  // Has to come before the renumbering: afterwards INDEX stands for the next track, and the
  // effects shared from that one would be detached instead.
  detach_shared_effects(index);
  int i = index;
  // Goes upwards, the reverse of place, for the same reason: when track 1 goes, 2 becomes 1 before
  // 3 becomes 2, so no reference is moved twice.
  for (Track *current = track; current; current = current->next, i++) change_modules(i, i - 1, 0);
  delete track;
}

// No renumbering is done, as no track is left to refer to another. The loop relies on a deleted
// track unlinking itself, which is what moves LAST.
void Tracks::delete_all_tracks() {
  while (last) delete last;
}

// Deletes the armed tracks and returns how many there were. The search starts again from the top
// after each deletion, because CURRENT and its next pointer are gone by then.
int Tracks::delete_tracks() {
  int total = 0;
  for (int found = 1; found;) {
    found = 0;
    for (Track *current = first; current; current = current->next) {
      if (!current->record) continue;
      delete_track(current);
      total++;
      found = 1;
      break;
    }
  }
  return total;
}

// PLAY and RECORD are filters: 0 ignores that toggle, 1 counts only tracks that have it on.
static int count_tracks(Tracks *tracks, int type, int play, int record) {
  int result = 0;
  for (Track *current = tracks->first; current; current = current->next)
    if (current->data_type == type && (!play || current->play) && (!record || current->record))
      result++;
  return result;
}

int Tracks::playable_audio_tracks() { return count_tracks(this, TRACK_AUDIO, 1, 0); }
int Tracks::playable_video_tracks() { return count_tracks(this, TRACK_VIDEO, 1, 0); }
int Tracks::recordable_audio_tracks() { return count_tracks(this, TRACK_AUDIO, 0, 1); }
int Tracks::recordable_video_tracks() { return count_tracks(this, TRACK_VIDEO, 0, 1); }

// TYPE -1 takes every kind.
static double longest(Tracks *tracks, int type, int armed) {
  // Starting from 0 means an empty list, or one where no track passes the filters, has length 0.
  double total = 0;
  for (Track *current = tracks->first; current; current = current->next) {
    if (type >= 0 && current->data_type != type) continue;
    if (armed && !current->record) continue;
    double length = current->get_length();
    if (length > total) total = length;
  }
  return total;
}

double Tracks::total_length() { return longest(this, -1, 0); }
double Tracks::total_audio_length() { return longest(this, TRACK_AUDIO, 0); }
double Tracks::total_video_length() { return longest(this, TRACK_VIDEO, 0); }
double Tracks::total_recordable_length() { return longest(this, -1, 1); }

double Tracks::total_playable_length() {
  double total = 0;
  for (Track *current = first; current; current = current->next) {
    if (!current->play) continue;
    double length = current->get_length();
    if (length > total) total = length;
  }
  return total;
}

// For a track that is not in the list, null included, the result is the number of tracks, one past
// the last valid number.
int Tracks::number_of(Track *track) {
  int i = 0;
  for (Track *current = first; current; current = current->next, i++)
    if (current == track) return i;
  return i;
}

// Null when NUMBER is past the last track; load depends on that.
Track *Tracks::number(int number) {
  Track *current = first;
  for (int i = 0; current && i < number; i++) current = current->next;
  return current;
}

void Tracks::change_plugins(SharedLocation &old_location, SharedLocation &new_location,
                            int do_swap) {
  for (Track *current = first; current; current = current->next)
    current->change_plugins(old_location, new_location, do_swap);
}

void Tracks::change_modules(int old_location, int new_location, int do_swap) {
  for (Track *current = first; current; current = current->next)
    current->change_modules(old_location, new_location, do_swap);
}

void Tracks::detach_shared_effects(int module) {
  for (Track *current = first; current; current = current->next)
    current->detach_shared_effects(module);
}

// START and END are seconds, since convert_units is passed as 1. Edits and labels are always
// included, effects only with CLEAR_PLUGINS.
void Tracks::clear(double start, double end, int clear_plugins) {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->clear(start, end, 1, 1, clear_plugins, 1, nullptr);
}

void Tracks::paste_silence(double start, double end, int edit_plugins) {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->paste_silence(start, end, edit_plugins);
}

void Tracks::swap_tracks(Track *a, Track *b) {
  // The numbers are read from the list order, so this comes before the swap. The swap flag
  // exchanges both numbers in one pass; two plain renames, a to b and then b to a, would leave all
  // references on a.
  change_modules(number_of(a), number_of(b), 1);
  swap(a, b);
}

// The top track changes places with the bottom one, and the tracks between them stay where they
// are. Returns 0 when the track is the only one and nothing moved.
int Tracks::move_track_up(Track *track) {
  Track *other = track->previous ? track->previous : last;
  if (!other || other == track) return 0;
  swap_tracks(track, other);
  return 1;
}

// The mirror of move_track_up: the bottom track changes places with the top one.
int Tracks::move_track_down(Track *track) {
  Track *other = track->next ? track->next : first;
  if (!other || other == track) return 0;
  swap_tracks(track, other);
  return 1;
}

// The opening tag records the length and both rates of this project, so that a paste into a
// project with other rates has what it needs to convert the positions. Only armed tracks are
// written.
int Tracks::copy_automation(double selectionstart, double selectionend, FileXML *file,
                            int default_only, int autos_only) {
  file->tag.set_title("AUTO_CLIPBOARD");
  file->tag.set_property("LENGTH", selectionend - selectionstart);
  file->tag.set_property("FRAMERATE", edl->session->frame_rate);
  file->tag.set_property("SAMPLERATE", (int64_t)edl->session->sample_rate);
  file->append_tag();
  file->append_newline();
  file->append_newline();
  for (Track *current = first; current; current = current->next)
    if (current->record)
      current->copy_automation(selectionstart, selectionend, file, default_only, autos_only);
  file->tag.set_title("/AUTO_CLIPBOARD");
  file->append_tag();
  file->append_newline();
  file->terminate_string();
  return 0;
}

// The next armed track of TYPE after CURRENT, from the top when unset.
static Track *next_armed(Tracks *tracks, Track *current, int type) {
  for (current = current ? current->next : tracks->first; current; current = current->next)
    if (current->record && current->data_type == type) return current;
  return nullptr;
}

// Returns 1 when the text holds no AUTO_CLIPBOARD element, else 0. The TRACK elements are dealt
// out by kind: the first audio one goes to the first armed audio track, the second to the next,
// and video runs separately in the same way.
int Tracks::paste_automation(double selectionstart, FileXML *file, int default_only) {
  int found = 0;
  while (!file->read_tag()) {
    if (file->tag.title_is("AUTO_CLIPBOARD")) {
      found = 1;
      break;
    }
  }
  if (!found) return 1;
  double length = file->tag.get_property("LENGTH", (double)0);
  // A clipboard without rates is taken to have this project's own.
  double frame_rate = file->tag.get_property("FRAMERATE", edl->session->frame_rate);
  int64_t sample_rate = file->tag.get_property("SAMPLERATE", (int64_t)edl->session->sample_rate);
  Track *current_audio = nullptr, *current_video = nullptr;
  while (!file->read_tag()) {
    if (file->tag.title_is("/AUTO_CLIPBOARD")) break;
    if (!file->tag.title_is("TRACK")) continue;
    char type[16] = "";
    file->tag.get_property("TYPE", type);
    // A reference, so the line below moves on the marker of the right kind. Any type other than
    // AUDIO counts as video.
    Track *&current = strcmp(type, "AUDIO") ? current_video : current_audio;
    current = next_armed(this, current, strcmp(type, "AUDIO") ? TRACK_VIDEO : TRACK_AUDIO);
    if (current) {
      current->paste_automation(selectionstart, length, frame_rate, sample_rate, file,
                                default_only);
    } else {
      // With no armed track to take it, the element is read through to its closing tag so that the
      // outer loop goes on at the next track.
      while (!file->read_tag())
        if (file->tag.title_is("/TRACK")) break;
    }
  }
  return 0;
}

// Without ALL only armed tracks are copied, and an empty range returns 1 with nothing written.
// With ALL the range is not tested.
int Tracks::copy(double start, double end, int all, FileXML *file, const char *output_path) {
  if (!all && start == end) return 1;
  for (Track *current = first; current; current = current->next)
    if (all || current->record) current->copy(start, end, file, output_path);
  return 0;
}

// The flags decide what the element means. With LOAD_EDITS it makes a new track at the bottom and
// TRACK_OFFSET is left alone; otherwise its settings go to the existing track of that number.
int Tracks::load(FileXML *file, int &track_offset, uint32_t load_flags) {
  if (load_flags & LOAD_EDITS) {
    char type[16] = "AUDIO";
    file->tag.get_property("TYPE", type);
    Track *track;
    if (!strcmp(type, "VIDEO"))
      track = add_video_track(0, nullptr);
    else
      track = add_audio_track(0, nullptr);
    return track->load(file, track_offset, load_flags);
  }
  Track *track = number(track_offset);
  // Advanced even when there is no such track, so that later elements still meet the track with
  // their own number. The load below gets the number from before the step.
  track_offset++;
  if (track) track->load(file, track_offset - 1, load_flags);
  return 0;
}

void Tracks::dump() {
  for (Track *current = first; current; current = current->next) {
    printf("  Track: %p\n", current);
    current->dump();
    printf("\n");
  }
}

// LONGEST_DISTANCE is only ever raised, so the caller has to set it before the call; it ends as
// the greatest distance reported by an armed track.
void Tracks::clear_handle(double start, double end, double &longest_distance, int clear_labels,
                          int clear_plugins) {
  for (Track *current = first; current; current = current->next) {
    if (!current->record) continue;
    double distance = 0;
    current->clear_handle(start, end, clear_labels, clear_plugins, distance);
    if (distance > longest_distance) longest_distance = distance;
  }
}

void Tracks::modify_edithandles(double oldposition, double newposition, int currentend,
                                int handle_mode, int edit_labels, int edit_plugins) {
  for (Track *current = first; current; current = current->next)
    if (current->record)
      current->modify_edithandles(oldposition, newposition, currentend, handle_mode, edit_labels,
                                  edit_plugins);
}

void Tracks::modify_pluginhandles(double oldposition, double newposition, int currentend,
                                  int handle_mode, int edit_labels, Edits *trim_edits) {
  for (Track *current = first; current; current = current->next)
    if (current->record)
      current->modify_pluginhandles(oldposition, newposition, currentend, handle_mode, edit_labels,
                                    trim_edits);
}

// The loaded length becomes the start of the last edit, so that edit itself is not counted. Tracks
// without edits are skipped; unarmed ones are included only when the flag is set.
void Tracks::loaded_lengths_to_tracklengths(int includerecordsources) {
  for (Track *current = first; current; current = current->next)
    if ((includerecordsources || current->record) && current->edits->last)
      current->edits->loaded_length = current->edits->last->startproject;
}

int Tracks::asset_used(Asset *asset) {
  int result = 0;
  for (Track *current = first; current; current = current->next)
    result += current->asset_used(asset);
  return result;
}

// The edit of each armed track of TYPE at the selection start gets the
// transition; with FIRST_TRACK only the first such track.
static void paste_transitions(Tracks *tracks, PluginServer *server, int type, int first_track) {
  for (Track *current = tracks->first; current; current = current->next) {
    if (current->data_type != type || !current->record) continue;
    // Converted for each track, as the same time is a different number of units on tracks of
    // different kinds.
    int64_t position = current->to_units(tracks->edl->local_session->get_selectionstart(0), 0);
    Edit *edit = current->edits->editof(position, PLAY_FORWARD, 0);
    if (edit) tracks->paste_transition(server, edit);
    if (first_track) break;
  }
}

void Tracks::paste_video_transition(PluginServer *server, int first_track) {
  paste_transitions(this, server, TRACK_VIDEO, first_track);
}

void Tracks::paste_audio_transition(PluginServer *server) {
  paste_transitions(this, server, TRACK_AUDIO, 0);
}

// Swaps each armed track with the one above, going from the top. With A unarmed and B and C armed
// below it, B passes A, then C passes A, giving B, C, A.
int Tracks::move_tracks_up() {
  int result = 0;
  for (Track *current = first; current;) {
    // Taken before the swap, which changes the neighbours of CURRENT; following its next pointer
    // afterwards would meet the track it has just passed.
    Track *next = current->next;
    if (current->record && current->previous) {
      swap_tracks(current->previous, current);
      result = 1;
    }
    current = next;
  }
  return result;
}

// Goes from the bottom so that a group of armed tracks moves one place as a whole: A and B armed
// above C become C, A, B.
int Tracks::move_tracks_down() {
  int result = 0;
  for (Track *current = last; current;) {
    Track *previous = current->previous;
    if (current->record && current->next) {
      swap_tracks(current, current->next);
      result = 1;
    }
    current = previous;
  }
  return result;
}

static Track *first_armed(Tracks *tracks, int type) {
  for (Track *current = tracks->first; current; current = current->next)
    if (current->data_type == type && current->record) return current;
  return nullptr;
}

// Appends the tracks that play but are not armed to the ends of the armed tracks of the same kind,
// in turn. With two armed tracks and three sources, the first and third source go to the first
// armed track and the second to the other. Returns 1 if anything was appended.
int Tracks::concatenate_tracks(int edit_plugins) {
  int result = 0;
  for (int type : {TRACK_AUDIO, TRACK_VIDEO}) {
    Track *output_start = first_armed(this, type);
    if (!output_start) continue;
    Track *output = output_start;
    for (Track *input = first; input; input = input->next) {
      if (input->data_type != type || !input->play || input->record) continue;
      // The length is read anew each time, so a second source on the same output lands behind the
      // first.
      output->insert_track(input, output->get_length(), 0, edit_plugins);
      result = 1;
      output = next_armed(this, output, type);
      if (!output) output = output_start;
    }
  }
  return result;
}

// Copies the effect to its new place, then clears the original. A destination track takes
// precedence over a destination set; with neither, nothing is changed.
void Tracks::move_effect(Plugin *plugin, PluginSet *dest_plugin_set, Track *dest_track,
                         int64_t dest_position) {
  // Kept here because the clear near the end may remove the plug-in it is read from.
  Track *source_track = plugin->track;
  Plugin *result = nullptr;
  if (!dest_track && dest_plugin_set) {
    Track *owner = dest_plugin_set->track;
    // Makes room first. If the effect lies in this same set, its own start may move too, which is
    // why the start is read again from PLUGIN below and not saved beforehand.
    dest_plugin_set->shift(dest_position, plugin->length);
    Edit *current = dest_plugin_set->first;
    while (current && current->startproject < dest_position) current = current->next;
    result = (Plugin *)dest_plugin_set->create_edit();
    dest_plugin_set->insert_before(current, result);
    (void)owner;
  } else if (dest_track) {
    // insert_effect takes seconds, while DEST_POSITION and the plug-in's length are in units.
    result = dest_track->insert_effect("", &plugin->shared_location, nullptr, nullptr,
                                       dest_track->from_units(dest_position),
                                       dest_track->from_units(plugin->length), plugin->plugin_type);
  }
  if (!result) return;
  result->copy_from(plugin);
  // The copy still has the start of the original, so it is moved by the difference between the two
  // places.
  result->shift(dest_position - plugin->startproject);
  plugin->plugin_set->clear(plugin->startproject, plugin->end());
  if (source_track) source_track->optimize();
}

// Each armed track from TRACK down takes the first listed edit of its own kind. Behaviour 0
// inserts the edit and closes up behind it, 1 overwrites what lies at the destination.
void Tracks::move_edits(ArrayList<Edit *> *edits, Track *track, double position, int edit_labels,
                        int edit_plugins, int behaviour) {
  for (Track *dest_track = track; dest_track; dest_track = dest_track->next) {
    if (!dest_track->record) continue;
    int index = -1;
    for (int i = 0; i < edits->total && index < 0; i++)
      if (edits->values[i]->track && edits->values[i]->track->data_type == dest_track->data_type)
        index = i;
    if (index < 0) continue;
    Edit *source_edit = edits->values[index];
    // The edit is taken out of the caller's list so that the next track gets another one; the list
    // is used up as the tracks are served.
    for (int i = index; i < edits->total - 1; i++) edits->values[i] = edits->values[i + 1];
    edits->total--;
    Track *source_track = source_edit->track;
    int64_t source_start = source_edit->startproject;
    int64_t source_length = source_edit->length;
    // The source's units also hold for the destination, because the two tracks were matched by
    // kind.
    int64_t position_i = source_track->to_units(position, 0);

    if (behaviour == 0) {
      FileXML temp;
      AutoConf everything;
      everything.set_all(1);
      source_track->automation->copy(source_start, source_start + source_length, &temp, 0, 0);
      temp.terminate_string();
      temp.rewind();
      source_track->automation->clear(source_start, source_start + source_length, &everything, 1);
      int64_t dest_auto = position_i;
      // The keyframes have been cut from the source by now, so on the same track later positions
      // have moved forward. Moving 50 units from 100 to 300 puts the keyframes at 250, where the
      // edit also ends up once its old place is cleared.
      if (dest_track == source_track && position_i > source_start)
        dest_auto = position_i - source_length;
      dest_track->automation->paste_silence(dest_auto, dest_auto + source_length);
      // Each pass hands one tag to the automation. The scale is 1.0 because source and destination
      // use the same units.
      while (!temp.read_tag())
        dest_track->automation->paste(dest_auto, source_length, 1.0, &temp, 0, &everything);

      Edit *dest_edit = dest_track->edits->shift(position_i, source_length);
      Edit *moved = dest_track->edits->create_edit();
      dest_track->edits->insert_before(dest_edit, moved);
      moved->copy_from(source_edit);
      moved->startproject = position_i;
      moved->length = source_length;
      // The start is read again from the edit: on the same track, the shift for an earlier
      // destination has pushed the source further along, and SOURCE_START would be out of date.
      source_track->edits->clear(source_edit->startproject,
                                 source_edit->startproject + source_length);
    } else if (behaviour == 1) {
      // A spare copy is needed because clearing the source range may delete SOURCE_EDIT before its
      // contents reach the destination.
      Edit *temp = dest_track->edits->create_edit();
      temp->copy_from(source_edit);
      source_track->edits->clear(source_start, source_start + source_length);
      // Fills the old place with silence of the same length, so the edits after it keep their
      // positions.
      source_track->edits->paste_silence(source_start, source_start + source_length);
      // Clearing the range and then shifting by the same length replaces what was there without
      // moving the edits behind it.
      dest_track->edits->clear(position_i, position_i + source_length);
      Edit *dest_edit = dest_track->edits->shift(position_i, source_length);
      Edit *moved = dest_track->edits->create_edit();
      dest_track->edits->insert_before(dest_edit, moved);
      moved->copy_from(temp);
      moved->startproject = position_i;
      moved->length = source_length;
      delete temp;
    }
    source_track->optimize();
    dest_track->optimize();
  }
}

void Tracks::copy_default_keyframe(FileXML *file) { copy_automation(0, 0, file, 1, 0); }

void Tracks::paste_default_keyframe(FileXML *file) { paste_automation(0, file, 1); }

void Tracks::clear_default_keyframe() {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->clear_automation(0, 0);
}

void Tracks::clear_automation(double selectionstart, double selectionend) {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->clear_automation(selectionstart, selectionend);
}

void Tracks::straighten_automation(double selectionstart, double selectionend) {
  for (Track *current = first; current; current = current->next)
    if (current->record) current->straighten_automation(selectionstart, selectionend);
}

// The toggle of a track; mute is the value of the keyframe in force at the
// selection start.
static int *toggle_of(Track *track, int type) {
  // Type 5, mute, has no toggle here; total_of and select_all deal with it first. Unknown types
  // give null, which counts as off and is not written.
  switch (type) {
    case 1:
      return &track->play;
    case 2:
      return &track->record;
    case 3:
      return &track->gang;
    case 4:
      return &track->draw;
    case 6:
      return &track->expand_view;
  }
  return nullptr;
}

int Tracks::total_of(int type) {
  int result = 0;
  for (Track *current = first; current; current = current->next) {
    if (type == 5) {
      Autos *mute = current->automation->autos[AUTOMATION_MUTE];
      // The selection start is converted per track because keyframe positions are in the track's
      // units.
      int64_t position = current->to_units(edl->local_session->get_selectionstart(1), 0);
      Auto *hint = nullptr;
      IntAuto *keyframe = (IntAuto *)mute->get_prev_auto(position, PLAY_FORWARD, hint, 1);
      if (keyframe && keyframe->value) result++;
    } else {
      int *toggle = toggle_of(current, type);
      if (toggle && *toggle) result++;
    }
  }
  return result;
}

// Sets the toggle on all tracks, armed or not. For mute it writes to the one keyframe that
// get_auto_for_editing gives for the selection start.
void Tracks::select_all(int type, int value) {
  for (Track *current = first; current; current = current->next) {
    if (type == 5) {
      Autos *mute = current->automation->autos[AUTOMATION_MUTE];
      IntAuto *keyframe =
          (IntAuto *)mute->get_auto_for_editing(edl->local_session->get_selectionstart(1));
      if (keyframe) keyframe->value = value;
    } else {
      int *toggle = toggle_of(current, type);
      if (toggle) *toggle = value;
    }
  }
}

// Cuts the lengths down to whole frames and, when both kinds exist, takes the shorter. At 25
// frames per second, 10.05 s of audio is 251 frames and 10 s of video 250, so the result is 10 s.
// A rate of 0 or less gives 0 and never reaches the division.
double Tracks::total_length_framealigned(double fps) {
  int have_audio = total_audio_tracks() > 0, have_video = total_video_tracks() > 0;
  if (fps <= 0) return 0;
  double audio = floor(fps * total_audio_length());
  double video = floor(fps * total_video_length());
  if (have_audio && have_video) return (audio < video ? audio : video) / fps;
  if (have_audio) return audio / fps;
  if (have_video) return video / fps;
  return 0;
}

// Pairs the video tracks of the two lists in order, passing over audio. A result of 0 means the
// output differs from the very start, as when the numbers of video tracks do not match; otherwise
// each pair may lower the result.
void Tracks::equivalent_output(Tracks *tracks, double *result) {
  if (playable_video_tracks() != tracks->playable_video_tracks()) {
    *result = 0;
    return;
  }
  Track *theirs = tracks->first;
  for (Track *mine = first; mine; mine = mine->next) {
    if (mine->data_type != TRACK_VIDEO) continue;
    while (theirs && theirs->data_type != TRACK_VIDEO) theirs = theirs->next;
    if (!theirs) {
      *result = 0;
      return;
    }
    mine->equivalent_output(theirs, result);
    theirs = theirs->next;
  }
  while (theirs && theirs->data_type != TRACK_VIDEO) theirs = theirs->next;
  if (theirs) *result = 0;
}

void Tracks::translate_camera(float offset_x, float offset_y) {
  for (Track *current = first; current; current = current->next)
    if (current->data_type == TRACK_VIDEO) ((VTrack *)current)->translate(offset_x, offset_y, 1);
}

void Tracks::translate_projector(float offset_x, float offset_y) {
  for (Track *current = first; current; current = current->next)
    if (current->data_type == TRACK_VIDEO) ((VTrack *)current)->translate(offset_x, offset_y, 0);
}

int Tracks::totalpixels() {
  int count = 0;
  for (Track *current = first; current; current = current->next) count++;
  return count * (int)edl->local_session->zoom_track;
}

void Tracks::update_y_pixels(TrackHeights *theme) {
  // Begins above the view by the amount scrolled, and each track starts where the one before ends.
  // Scrolled by 40 with tracks 64 high, the first is at -40 and the second at 24.
  int y = -(int)edl->local_session->track_start;
  for (Track *current = first; current; current = current->next) {
    current->y_pixel = y;
    y += current->vertical_span(theme);
  }
}

void Tracks::change_channels(int oldchannels, int newchannels) {
  for (Track *current = first; current; current = current->next)
    current->change_channels(oldchannels, newchannels);
}

// No kind of track reacts to the pointer over a transition yet.
int Tracks::popup_transition(int cursor_x, int cursor_y) { return 0; }

// Finds, on each armed track from START_TRACK down, the first edit that starts at POSITION, so a
// track adds one edit at most. The old entries are dropped from the list but not deleted.
void Tracks::get_affected_edits(ArrayList<Edit *> *drag_edits, double position,
                                Track *start_track) {
  drag_edits->total = 0;
  for (Track *track = start_track; track; track = track->next) {
    if (!track->record) continue;
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      // Compared through the EDL's tolerance, since a start converted from units to seconds seldom
      // equals POSITION exactly.
      if (edl->equivalent(track->from_units(edit->startproject), position)) {
        drag_edits->append(edit);
        break;
      }
    }
  }
}

void Tracks::get_automation_extents(float *min, float *max, double start, double end,
                                    int autogrouptype) {
  *min = 0;
  *max = 0;
  // Passed along with MIN and MAX from track to track, so the range builds up over all armed
  // tracks. With none armed, both stay 0.
  int coords_undefined = 1;
  for (Track *current = first; current; current = current->next) {
    if (!current->record) continue;
    current->automation->get_extents(min, max, &coords_undefined, current->to_units(start, 0),
                                     current->to_units(end, 1), autogrouptype);
  }
}
