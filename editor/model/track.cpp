/*
 * Holds the behaviour shared by the tracks of an edit list: a chain of edits, an ordered array of
 * plugin sets and one automation object, all on one timeline. Callers mostly pass positions in
 * seconds; to_units turns them into the track's own units, which edits, plugin sets, keyframes and
 * nudge use, and from_units turns them back. Structural changes go to those three parts in step so
 * they stay aligned, and optimize then drops plugin sets left with only silence. Shared plugins
 * refer to others by track number and set index, so reordering or removing a set must also rewrite
 * those references through tracks. copy and load are the matching halves of the saved form.
 */
#include "editor/model/track.h"

#include <stdio.h>
#include <string.h>

#include "base/units.h"
#include "base/vframe.h"
#include "editor/model/asset.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/trackheights.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"

// Leaves edits and automation null. Several methods, such as insert_track, resample and copy_from,
// use both without a check, so they have to be set before those are called. The picture size
// starts as the session's output size when there is a session, otherwise 0 by 0.
Track::Track(EDL *edl, Tracks *tracks)
    : edl(edl), tracks(tracks), edits(nullptr), automation(nullptr), y_pixel(0), expand_view(0),
      draw(1), gang(1), play(1), record(1), nudge(0), data_type(TRACK_AUDIO), track_w(0),
      track_h(0), id(EDL::next_id()) {
  title[0] = 0;
  if (edl && edl->session) {
    track_w = edl->session->output_w;
    track_h = edl->session->output_h;
  }
}

Track::~Track() {
  // The count drops only while the track is still linked into this list. The type check also keeps
  // data_type within the two entries meant here, since it is used as an index.
  if (tracks && owner == tracks && (data_type == TRACK_AUDIO || data_type == TRACK_VIDEO))
    tracks->type_totals[data_type]--;
  delete automation;
  delete edits;
  // The track owns its plugin sets, so each one is deleted along with the edits and automation.
  for (int i = 0; i < plugin_set.total; i++) delete plugin_set.values[i];
}

// From here to get_dimensions are neutral defaults: the save and load hooks do nothing, and a
// plain track counts as playable and directly copyable.
int Track::create_objects() { return 0; }
int Track::load_defaults() { return 0; }
int Track::save_header(FileXML *file) { return 0; }
int Track::save_derived(FileXML *file) { return 0; }
int Track::load_header(FileXML *file, uint32_t load_flags) { return 0; }
int Track::load_derived(FileXML *file, uint32_t load_flags) { return 0; }
// A null result means this kind of track has no plugin sets. Callers that need a new set must test
// for it, and stop or skip the set when they get it.
PluginSet *Track::new_plugins() { return nullptr; }
// Callers pass round as 0 for starts and 1 for ends and lengths, so an override can round them
// differently. This default ignores it and cuts the fraction, so 2.7 becomes 2.
int64_t Track::to_units(double position, int round) { return (int64_t)position; }
double Track::to_doubleunits(double position) { return position; }
double Track::from_units(int64_t position) { return (double)position; }
int Track::is_playable(int64_t position, int direction) { return 1; }
int Track::direct_copy_possible(int64_t start, int direction, int use_nudge) { return 1; }
int Track::identical(int64_t sample1, int64_t sample2) { return 0; }
int Track::change_channels(int oldchannels, int newchannels) { return 0; }
int Track::paste_derived(int64_t start, int64_t end, int64_t total_length, FileXML *file,
                         int &current_channel) {
  return 0;
}
int Track::get_dimensions(double &view_start, double &view_units, double &zoom_units) { return 0; }

// Without heights to ask, a row counts as no height.
static int theme_image_h(TrackHeights *theme, const char *title) {
  return theme ? theme->track_image_h(title) : 0;
}

// Adds one plugin row per set when the track is expanded, and a title row when the session shows
// titles. With a zoom of 64, two sets, plugin rows of 20 and a title row of 15, the height is 64 +
// 40 + 15 = 119.
int Track::vertical_span(TrackHeights *theme) {
  int result = (int)edl->local_session->zoom_track;
  if (expand_view) result += plugin_set.total * theme_image_h(theme, "plugin_bg_data");
  if (edl->session->show_titles) result += theme_image_h(theme, "title_bg_data");
  return result;
}

Track &Track::operator=(Track &track) {
  copy_from(&track);
  return *this;
}

int Track::dump() {
  printf("   Data type %d\n", data_type);
  printf("   Title %s\n", title);
  printf("   Edits:\n");
  for (Edit *current = edits ? edits->first : nullptr; current; current = current->next)
    current->dump();
  if (automation) automation->dump();
  printf("   Plugin Sets: %d\n", plugin_set.total);
  for (int i = 0; i < plugin_set.total; i++) plugin_set.values[i]->dump();
  return 0;
}

// Takes the furthest point reached by edits, plugin sets or automation, in seconds, and never
// returns less than 0.
double Track::get_length() {
  double total = 0;
  if (edits && edits->last) {
    Edit *last = edits->last;
    // The track is measured to where the last edit starts, so that edit's own length does not
    // count. With edits at 0-100 and 100-500 the result is 100 units; a transition of 10 units on
    // the last edit raises it to 111.
    double length = from_units(last->startproject);
    if (last->transition) length += from_units(last->transition->length + 1);
    if (length > total) total = length;
  }
  for (int i = 0; i < plugin_set.total; i++) {
    Edit *last = plugin_set.values[i]->last;
    // Plugin sets follow the same rule: the start of the last entry marks the end of the set's
    // content.
    if (last && from_units(last->startproject) > total) total = from_units(last->startproject);
  }
  if (automation) {
    double length = from_units(automation->get_length());
    if (length > total) total = length;
  }
  return total < 0 ? 0 : total;
}

// Finds the plugin of one set under a position, or null when the index is out of range, the
// direction is neither forward nor reverse, or nothing covers the position. The result may be a
// silent entry, so callers still check its type.
Plugin *Track::get_current_plugin(double position, int plugin_set, int direction, int convert_units,
                                  int use_nudge) {
  if (convert_units) position = to_units(position, 0);
  // Nudge is kept in track units, so it can only be added after the conversion from seconds. A
  // caller that passes convert_units as 0 must already be in units.
  if (use_nudge) position += nudge;
  if (plugin_set < 0 || plugin_set >= this->plugin_set.total) return nullptr;
  PluginSet *set = this->plugin_set.values[plugin_set];
  // Forward play includes a plugin's start and excludes its end; reverse play does the opposite,
  // because it reads the unit before the position. For a plugin at 100-200, position 200 misses
  // going forward and hits in reverse, while position 100 does the reverse of that.
  if (direction == PLAY_FORWARD) {
    for (Edit *current = set->last; current; current = current->previous)
      if (current->startproject <= position && current->end() > position) return (Plugin *)current;
  } else if (direction == PLAY_REVERSE) {
    for (Edit *current = set->first; current; current = current->next)
      if (current->startproject < position && current->end() >= position) return (Plugin *)current;
  }
  return nullptr;
}

// Uses the same boundary rules as get_current_plugin, and also requires the position to lie within
// the transition at the head of the edit. For an edit starting at 100 with a transition of 10,
// forward matches 100 to 109 and reverse matches 101 to 110.
Transition *Track::get_current_transition(double position, int direction, int convert_units,
                                          int use_nudge) {
  if (convert_units) position = to_units(position, 0);
  if (use_nudge) position += nudge;
  if (!edits) return nullptr;
  if (direction == PLAY_FORWARD) {
    for (Edit *current = edits->last; current; current = current->previous)
      if (current->startproject <= position && current->end() > position && current->transition &&
          position < current->startproject + current->transition->length)
        return current->transition;
  } else if (direction == PLAY_REVERSE) {
    for (Edit *current = edits->first; current; current = current->next)
      if (current->startproject < position && current->end() >= position && current->transition &&
          position <= current->startproject + current->transition->length)
        return current->transition;
  }
  return nullptr;
}

int Track::playable_edit(int64_t position, int direction) {
  // In reverse the unit about to be played lies just before the position. Stepping back by one
  // lets a single start-inclusive, end-exclusive test serve both directions.
  if (direction == PLAY_REVERSE) position--;
  for (Edit *current = edits ? edits->first : nullptr; current; current = current->next)
    if (current->startproject <= position && current->end() > position)
      return current->asset || current->transition;
  // A position that no edit covers has nothing to play, the same answer as for an edit with
  // neither asset nor transition.
  return 0;
}

// Expects a position in track units and leaves nudge out of the lookup. A plugin that is switched
// off, or an entry with no plugin type, does not count as used.
int Track::plugin_used(int64_t position, int direction) {
  for (int i = 0; i < plugin_set.total; i++) {
    Plugin *plugin = get_current_plugin((double)position, i, direction, 0, 0);
    if (plugin && plugin->on && plugin->plugin_type != PLUGIN_TYPE_NONE) return 1;
  }
  return 0;
}

// Looks through all sets for a shared track first, since finding one settles the answer without
// asking a plugin. Only then does the second pass query each plugin against the render engine's
// table.
int Track::is_synthesis(PluginTable *renderengine, int64_t position, int direction) {
  for (int i = 0; i < plugin_set.total; i++) {
    Plugin *plugin = get_current_plugin((double)position, i, direction, 0, 0);
    if (plugin && plugin->plugin_type == PLUGIN_TYPE_SHARED_TRACK) return 1;
  }
  for (int i = 0; i < plugin_set.total; i++) {
    Plugin *plugin = get_current_plugin((double)position, i, direction, 0, 0);
    if (plugin && plugin->is_synthesis(renderengine, position, direction)) return 1;
  }
  return 0;
}

// Returns how many edits use the asset, not just whether one does. Assets are matched by pointer,
// so an equal but separate object is not counted.
int Track::asset_used(Asset *asset) {
  int result = 0;
  for (Edit *current = edits ? edits->first : nullptr; current; current = current->next)
    if (current->asset == asset) result++;
  return result;
}

// Collects the assets used between start and end, beginning at the edit under start and stopping
// at the first edit that begins at or after end. If no edit is found at start, nothing is added.
void Track::copy_assets(double start, double end, ArrayList<Asset *> *asset_list) {
  int64_t unit_start = to_units(start, 0);
  int64_t unit_end = to_units(end, 1);
  Edit *current = edits->editof(unit_start, PLAY_FORWARD, 0);
  for (; current && current->startproject < unit_end; current = current->next) {
    if (!current->asset) continue;
    // The check covers the whole list, including entries the caller had before, so one list can be
    // passed through several tracks without repeating an asset.
    int listed = 0;
    for (int i = 0; i < asset_list->total && !listed; i++)
      listed = asset_list->values[i] == current->asset;
    if (!listed) asset_list->append(current->asset);
  }
}

int64_t Track::plugin_change_duration(int64_t input_position, int64_t input_length, int reverse,
                                      int use_nudge) {
  if (use_nudge) input_position += nudge;
  for (int i = 0; i < plugin_set.total; i++) {
    int64_t result =
        plugin_set.values[i]->plugin_change_duration(input_position, input_length, reverse);
    // Each set is asked about the length already narrowed by those before it, so the result is the
    // shortest stretch found and never more than the caller's length. With 100 asked for and sets
    // answering 80 and then 50, it returns 50.
    if (result < input_length) input_length = result;
  }
  return input_length;
}

// Returns 0 without a track list, which looks the same as being the first track.
int Track::number_of() { return tracks ? tracks->number_of(this) : 0; }

// Removes a span from the parts chosen by the flags. The edits parameter is a flag that hides the
// member of the same name, which is why the member is reached through this->edits.
int Track::clear(double start, double end, int edits, int labels, int plugins, int convert_units,
                 Edits *trim_edits) {
  int64_t unit_start, unit_end;
  if (convert_units) {
    unit_start = to_units(start, 0);
    unit_end = to_units(end, 1);
  } else {
    unit_start = (int64_t)start;
    unit_end = (int64_t)end;
  }
  // Keyframes follow the edits flag, so clearing plugins alone leaves the track's automation in
  // place.
  if (edits && automation) automation->clear(unit_start, unit_end, nullptr, 1);
  if (plugins) {
    for (int i = 0; i < plugin_set.total; i++)
      if (!trim_edits || trim_edits == (Edits *)plugin_set.values[i])
        plugin_set.values[i]->clear(unit_start, unit_end);
  }
  if (edits && this->edits) this->edits->clear(unit_start, unit_end);
  return 0;
}

// Opens a gap in the edits and moves keyframes, and on request effects, by the same amount so they
// stay over the same material. Only the edits are optimized here, so silent plugin sets are not
// removed.
void Track::paste_silence(double start, double end, int edit_plugins) {
  int64_t unit_start = to_units(start, 0);
  int64_t unit_end = to_units(end, 1);
  edits->paste_silence(unit_start, unit_end);
  // The values are already in track units, hence the 0 for convert_units; converting again would
  // scale them twice.
  shift_keyframes((double)unit_start, (double)(unit_end - unit_start), 0);
  if (edit_plugins) shift_effects((double)unit_start, (double)(unit_end - unit_start), 0);
  edits->optimize();
}

void Track::shift_keyframes(double position, double length, int convert_units) {
  if (convert_units) {
    position = to_units(position, 0);
    length = to_units(length, 1);
  }
  // Automation takes a start and an end, while shift_effects below passes its sets a start and a
  // length.
  if (automation)
    automation->paste_silence(Units::to_int64(position), Units::to_int64(position + length));
}

void Track::shift_effects(double position, double length, int convert_units) {
  if (convert_units) {
    position = to_units(position, 0);
    length = to_units(length, 1);
  }
  for (int i = 0; i < plugin_set.total; i++)
    plugin_set.values[i]->shift_effects(Units::to_int64(position), Units::to_int64(length));
}

void Track::insert_asset(Asset *asset, double length, double position, int track_number) {
  int64_t unit_length = to_units(length, 1);
  edits->insert_asset(asset, unit_length, to_units(position, 0), track_number);
  // The running total has to grow by the same rounded unit length that was inserted, or the two
  // would drift apart over repeated inserts.
  edits->loaded_length += unit_length;
}

// Lays another track's content into this one at a position in seconds. Edits, plugins and
// automation go in at the same unit position, and optimize runs last because it may remove whole
// plugin sets.
void Track::insert_track(Track *track, double position, int replace_default, int edit_plugins) {
  if (replace_default) copy_settings(track);
  edits->insert_edits(track->edits, to_units(position, 0));
  if (edit_plugins) insert_plugin_set(track, position);
  automation->insert_track(track->automation, to_units(position, 0),
                           to_units(track->get_length(), 1), replace_default);
  optimize();
}

void Track::insert_plugin_set(Track *track, double position) {
  // A source without plugins still pushes this track's effects along by its length, so they stay
  // over the edits that insert_edits moved.
  if (!track->plugin_set.total) {
    shift_effects(position, track->get_length(), 1);
    return;
  }
  for (int i = 0; i < track->plugin_set.total; i++) {
    // Source set i goes into set i here. Missing sets are created as needed, and copying stops if
    // this kind of track cannot make them.
    if (i >= plugin_set.total) {
      PluginSet *set = new_plugins();
      if (!set) return;
      plugin_set.append(set);
    }
    plugin_set.values[i]->insert_edits(track->plugin_set.values[i], to_units(position, 0));
  }
}

// Adds a plugin to the given set, or to a new one when plugin_set is null, and returns null if no
// set can be made or the shared source track is not found. On success it also expands the track so
// the plugin's row is counted in its height.
Plugin *Track::insert_effect(const char *title, SharedLocation *shared_location,
                             KeyFrame *default_keyframe, PluginSet *plugin_set, double start,
                             double length, int plugin_type) {
  if (!plugin_set) {
    plugin_set = new_plugins();
    if (!plugin_set) return nullptr;
    this->plugin_set.append(plugin_set);
  }
  Plugin *plugin;
  if (plugin_type == PLUGIN_TYPE_SHARED_EFFECT) {
    Track *source = tracks ? tracks->number(shared_location->module) : nullptr;
    if (!source || shared_location->module < 0) return nullptr;
    // A shared effect takes its span from the source plugin under the selection start, so both
    // cover the same time. The caller's start and length are used only when no plugin is there.
    Plugin *shared = source->get_current_plugin(edl->local_session->get_selectionstart(0),
                                                shared_location->plugin, PLAY_FORWARD, 1, 0);
    int64_t unit_start = shared ? shared->startproject : to_units(start, 0);
    int64_t unit_length = shared ? shared->length : to_units(length, 1);
    plugin = plugin_set->insert_plugin(title, unit_start, unit_length, plugin_type, shared_location,
                                       default_keyframe, 1);
  } else {
    // A length of about zero means the caller left the span open: the selection is used if it has
    // any width, otherwise the whole track. With no selection on a 10 second track, the effect
    // runs from 0 to 10.
    if (length > -0.001 && length < 0.001) {
      double selection_start = edl->local_session->get_selectionstart(0);
      double selection_end = edl->local_session->get_selectionend(0);
      if (selection_start < selection_end) {
        start = selection_start;
        length = selection_end - selection_start;
      } else {
        start = 0;
        length = get_length();
      }
    }
    int64_t unit_start = to_units(start, 0);
    // The end is converted as a position and the length taken as a difference, so rounding falls
    // on the edges. With the default to_units, start 1.6 and length 1.6 give 1 to 3, a length of
    // 2; converting the length alone would give 1.
    int64_t unit_end = to_units(start + length, 1);
    plugin = plugin_set->insert_plugin(title, unit_start, unit_end - unit_start, plugin_type,
                                       shared_location, default_keyframe, 1);
  }
  expand_view = 1;
  return plugin;
}

// Replaces a plugin with silence of equal length: clearing takes its span out, and pasting silence
// puts the time back so later plugins keep their place.
void Track::detach_plugin(Plugin *plugin) {
  // The set and both positions are read first, because the plugin may no longer exist once its
  // span has been cleared.
  PluginSet *set = plugin->plugin_set;
  int64_t start = plugin->startproject;
  int64_t end = plugin->end();
  set->clear(start, end);
  set->paste_silence(start, end);
  set->optimize();
}

// A set that holds nothing but its closing silence.
static int set_is_empty(PluginSet *set) {
  // A set with no entries at all gives false, so it is not treated as empty and stays in the
  // track.
  return set->first && set->first == set->last && set->first->silence();
}

// Searches the sets for the plugin by pointer, so one that belongs to another track is ignored.
void Track::detach_effect(Plugin *plugin) {
  for (int i = 0; i < plugin_set.total; i++) {
    PluginSet *set = plugin_set.values[i];
    for (Edit *current = set->first; current; current = current->next) {
      if (current != plugin) continue;
      detach_plugin(plugin);
      if (set_is_empty(set)) remove_pluginset(set);
      // Leaving at once matters: the detach has rebuilt the chain being walked, and the set itself
      // may have been removed.
      return;
    }
  }
}

// Detaches the plugins that point at the given track number, both shared effects and shared
// tracks, and then drops sets that hold nothing else.
void Track::detach_shared_effects(int module) {
  for (int i = 0; i < plugin_set.total; i++) {
    PluginSet *set = plugin_set.values[i];
    for (Edit *current = set->first; current;) {
      Plugin *plugin = (Plugin *)current;
      if ((plugin->plugin_type == PLUGIN_TYPE_SHARED_EFFECT ||
           plugin->plugin_type == PLUGIN_TYPE_SHARED_TRACK) &&
          plugin->shared_location.module == module) {
        detach_plugin(plugin);
        // The set was rebuilt; scan what remains from its start.
        current = set->first;
        continue;
      }
      current = current->next;
    }
    if (set_is_empty(set)) {
      remove_pluginset(set);
      // Removal moves the next set into this index, so the counter steps back to avoid skipping
      // it.
      i--;
    }
  }
}

void Track::remove_pluginset(PluginSet *plugin_set) {
  int index = -1;
  for (int i = 0; i < this->plugin_set.total; i++)
    if (this->plugin_set.values[i] == plugin_set) index = i;
  // A set that is not in this track is ignored, with no references touched.
  if (index < 0) return;
  int old_total = this->plugin_set.total;
  this->plugin_set.remove_object_number(index);
  int number = number_of();
  // Sets after the removed one moved down by one, so references follow in ascending order. After
  // removing set 1 of 4, references to 2 become 1, then 3 become 2. In descending order, the old 3
  // would become 2 and then be moved again to 1.
  for (int i = index + 1; i < old_total; i++) {
    SharedLocation old_location(number, i), new_location(number, i - 1);
    if (tracks) tracks->change_plugins(old_location, new_location, 0);
  }
}

// Exchanges the set with the one before it. The search starts at 1, so the first set, or one not
// in this track, is left as it is.
void Track::move_plugins_up(PluginSet *plugin_set) {
  for (int i = 1; i < this->plugin_set.total; i++) {
    if (this->plugin_set.values[i] != plugin_set) continue;
    this->plugin_set.values[i] = this->plugin_set.values[i - 1];
    this->plugin_set.values[i - 1] = plugin_set;
    SharedLocation old_location(number_of(), i), new_location(number_of(), i - 1);
    // Two sets trade places, so the references must trade too: for a set moving from 2 to 1,
    // references to 2 become 1 and those to 1 become 2.
    if (tracks) tracks->change_plugins(old_location, new_location, 1);
    return;
  }
}

void Track::move_plugins_down(PluginSet *plugin_set) {
  // Stopping one short of the end makes the last set a no-op and keeps the access to i + 1 in
  // range.
  for (int i = 0; i < this->plugin_set.total - 1; i++) {
    if (this->plugin_set.values[i] != plugin_set) continue;
    this->plugin_set.values[i] = this->plugin_set.values[i + 1];
    this->plugin_set.values[i + 1] = plugin_set;
    SharedLocation old_location(number_of(), i), new_location(number_of(), i + 1);
    if (tracks) tracks->change_plugins(old_location, new_location, 1);
    return;
  }
}

// Redirects this track's shared effects from one plugin location to another, and with do_swap also
// the other way. It works on references only and moves no plugin.
void Track::change_plugins(SharedLocation &old_location, SharedLocation &new_location,
                           int do_swap) {
  for (int i = 0; i < plugin_set.total; i++) {
    for (Edit *current = plugin_set.values[i]->first; current; current = current->next) {
      Plugin *plugin = (Plugin *)current;
      if (plugin->plugin_type != PLUGIN_TYPE_SHARED_EFFECT) continue;
      if (plugin->shared_location == old_location)
        plugin->shared_location = new_location;
      else if (do_swap && plugin->shared_location == new_location)
        plugin->shared_location = old_location;
    }
  }
}

// The counterpart of change_plugins for track numbers. It covers shared tracks as well as shared
// effects, and leaves the plugin index of each location alone.
void Track::change_modules(int old_location, int new_location, int do_swap) {
  for (int i = 0; i < plugin_set.total; i++) {
    for (Edit *current = plugin_set.values[i]->first; current; current = current->next) {
      Plugin *plugin = (Plugin *)current;
      if (plugin->plugin_type != PLUGIN_TYPE_SHARED_EFFECT &&
          plugin->plugin_type != PLUGIN_TYPE_SHARED_TRACK)
        continue;
      if (plugin->shared_location.module == old_location)
        plugin->shared_location.module = new_location;
      else if (do_swap && plugin->shared_location.module == new_location)
        plugin->shared_location.module = old_location;
    }
  }
}

// The edits stay in the chain with no asset, so what follows keeps its position in time.
void Track::remove_asset(Asset *asset) {
  for (Edit *current = edits->first; current; current = current->next)
    if (current->asset == asset) current->asset = nullptr;
  optimize();
}

// Besides tidying each chain, this removes plugin sets that hold only silence. That renumbers the
// later sets, so set indexes and pointers held from before the call may be stale.
void Track::optimize() {
  edits->optimize();
  for (int i = 0; i < plugin_set.total; i++) {
    PluginSet *set = plugin_set.values[i];
    set->optimize();
    if (set_is_empty(set)) {
      remove_pluginset(set);
      // The following set now sits at this index and must be looked at next.
      i--;
    }
  }
}

void Track::resample(double old_rate, double new_rate) {
  edits->resample(old_rate, new_rate);
  automation->resample(old_rate, new_rate);
  for (int i = 0; i < plugin_set.total; i++) plugin_set.values[i]->resample(old_rate, new_rate);
  // Nudge is counted in units, so it scales with the rate to stay the same length of time. Going
  // from 48000 to 96000 turns a nudge of 100 into 200; a fraction is cut off.
  nudge = (int64_t)(new_rate * nudge / old_rate);
}

// Clears keyframes between two times in seconds, leaving it to the session's automation settings
// which kinds are affected. Plugin keyframes are cleared only when those settings include plugins.
int Track::clear_automation(double selectionstart, double selectionend) {
  int64_t start = to_units(selectionstart, 0);
  int64_t end = to_units(selectionend, 1);
  automation->clear(start, end, edl->session->auto_conf, 0);
  if (edl->session->auto_conf->plugins)
    for (int i = 0; i < plugin_set.total; i++) plugin_set.values[i]->clear_keyframes(start, end);
  return 0;
}

// Writes only the keyframes of the span, inside a TRACK element that paste_automation can read
// back up to its closing tag.
int Track::copy_automation(double selectionstart, double selectionend, FileXML *file,
                           int default_only, int autos_only) {
  int64_t start = to_units(selectionstart, 0);
  int64_t end = to_units(selectionend, 1);
  file->tag.set_title("TRACK");
  // Must come before append_tag, while properties can still be added to the pending TRACK tag.
  save_header(file);
  file->append_tag();
  file->append_newline();
  automation->copy(start, end, file, default_only, autos_only);
  if (edl->session->auto_conf->plugins) {
    file->tag.set_title("PLUGINSETS");
    file->append_tag();
    file->append_newline();
    for (int i = 0; i < plugin_set.total; i++)
      plugin_set.values[i]->copy_keyframes(start, end, file, default_only, autos_only);
    file->tag.set_title("/PLUGINSETS");
    file->append_tag();
    file->append_newline();
  }
  file->tag.set_title("/TRACK");
  file->append_tag();
  for (int i = 0; i < 4; i++) file->append_newline();
  return 0;
}

// Reads tags up to the closing TRACK tag, so the caller should already have consumed the opening
// one. Running out of input also ends the loop.
int Track::paste_automation(double selectionstart, double total_length, double frame_rate,
                            int64_t sample_rate, FileXML *file, int default_only) {
  double scale;
  // A source rate of zero or less leaves the scale at 1 and avoids a division by zero.
  if (data_type == TRACK_VIDEO)
    scale = frame_rate > 0 ? edl->session->frame_rate / frame_rate : 1;
  else
    scale = sample_rate > 0 ? (double)(edl->session->sample_rate / sample_rate) : 1;
  int64_t length = to_units(total_length * scale, 1);
  int64_t start = to_units(selectionstart, 0);
  while (!file->read_tag()) {
    if (file->tag.title_is("/TRACK")) break;
    // Automation gets the first try at each tag, and a nonzero result means it has dealt with it.
    // Only what it declines is checked for plugin keyframes.
    if (automation->paste(start, length, scale, file, default_only, nullptr)) continue;
    if (file->tag.title_is("PLUGINSETS"))
      PluginSet::paste_keyframes(start, length, file, default_only, this);
  }
  return 0;
}

// Replaces this track's settings, edits, plugins and automation with copies. Its id, data type and
// links to the edit list stay its own, and both tracks need edits and automation in place.
void Track::copy_from(Track *track) {
  copy_settings(track);
  edits->copy_from(track->edits);
  for (int i = 0; i < plugin_set.total; i++) delete plugin_set.values[i];
  // The total is reset because the array still holds pointers to the sets just deleted; the copies
  // are then appended from index 0.
  plugin_set.total = 0;
  for (int i = 0; i < track->plugin_set.total; i++) {
    PluginSet *set = new_plugins();
    if (!set) break;
    set->copy_from(track->plugin_set.values[i]);
    plugin_set.append(set);
  }
  automation->copy_from(track->automation);
  track_w = track->track_w;
  track_h = track->track_h;
}

// Copies display and playback settings, nudge, size and title, but no timeline content, so
// insert_track can use it on its own.
void Track::copy_settings(Track *track) {
  expand_view = track->expand_view;
  draw = track->draw;
  gang = track->gang;
  record = track->record;
  nudge = track->nudge;
  play = track->play;
  track_w = track->track_w;
  track_h = track->track_h;
  strcpy(title, track->title);
}

// Unlike copy_from, this keeps the existing edits and sets and updates their parameters pair by
// pair. Where one track has more edits or sets than the other, the extras are left as they are;
// automation is copied whole.
void Track::synchronize_params(Track *track) {
  Edit *mine = edits->first;
  for (Edit *theirs = track->edits->first; mine && theirs; mine = mine->next, theirs = theirs->next)
    mine->synchronize_params(theirs);
  for (int i = 0; i < plugin_set.total && i < track->plugin_set.total; i++)
    plugin_set.values[i]->synchronize_params(track->plugin_set.values[i]);
  automation->copy_from(track->automation);
  nudge = track->nudge;
}

// Writes the part of the track between two times in seconds as a TRACK element, with settings as
// properties and title, edits, automation and plugin sets as its content.
int Track::copy(double start, double end, FileXML *file, const char *output_path) {
  int64_t unit_start = to_units(start, 0);
  int64_t unit_end = to_units(end, 1);
  file->tag.set_title("TRACK");
  file->tag.set_property("RECORD", (int32_t)record);
  file->tag.set_property("NUDGE", nudge);
  file->tag.set_property("PLAY", (int32_t)play);
  file->tag.set_property("GANG", (int32_t)gang);
  file->tag.set_property("DRAW", (int32_t)draw);
  file->tag.set_property("EXPAND", (int32_t)expand_view);
  file->tag.set_property("TRACK_W", (int32_t)track_w);
  file->tag.set_property("TRACK_H", (int32_t)track_h);
  // save_header runs before the tag is written so that it can add properties, while save_derived
  // runs after it and so writes inside the element.
  save_header(file);
  file->append_tag();
  file->append_newline();
  save_derived(file);
  file->tag.set_title("TITLE");
  file->append_tag();
  file->encode_text(title);
  file->tag.set_title("/TITLE");
  file->append_tag();
  file->append_newline();
  edits->copy(unit_start, unit_end, file, output_path);
  automation->copy(unit_start, unit_end, file, 0, 0);
  for (int i = 0; i < plugin_set.total; i++) plugin_set.values[i]->copy(unit_start, unit_end, file);
  file->tag.set_title("/TRACK");
  file->append_tag();
  for (int i = 0; i < 4; i++) file->append_newline();
  return 0;
}

// Expects the opening TRACK tag to be the current one. Each property falls back to the value
// already held, so one that is absent changes nothing.
int Track::load(FileXML *file, int track_offset, uint32_t load_flags) {
  record = file->tag.get_property("RECORD", (int32_t)record);
  play = file->tag.get_property("PLAY", (int32_t)play);
  gang = file->tag.get_property("GANG", (int32_t)gang);
  draw = file->tag.get_property("DRAW", (int32_t)draw);
  nudge = file->tag.get_property("NUDGE", nudge);
  // An out-of-range nudge is dropped to 0, not pulled to the limit, since it is later added to
  // positions throughout the track.
  if (nudge < -EDITS_MAX_LOADED_UNITS || nudge > EDITS_MAX_LOADED_UNITS) nudge = 0;
  expand_view = file->tag.get_property("EXPAND", (int32_t)expand_view);
  track_w = file->tag.get_property("TRACK_W", (int32_t)track_w);
  track_h = file->tag.get_property("TRACK_H", (int32_t)track_h);
  load_header(file, load_flags);

  int current_plugin = 0;
  while (!file->read_tag()) {
    if (file->tag.title_is("/TRACK")) break;
    // The text is cut to fit the title buffer, and going through %s keeps percent signs in a title
    // from being taken as formats.
    if (file->tag.title_is("TITLE")) {
      // The title was written with entities; read it back decoded.
      snprintf(title, sizeof(title), "%s", file->read_text());
      continue;
    }
    // Automation is loaded when at least one load flag is set; with none, its tags fall through to
    // the checks below.
    if (load_flags && automation->load(file)) continue;
    if (file->tag.title_is("EDITS")) {
      if (load_flags & LOAD_EDITS) edits->load(file, track_offset);
    } else if (file->tag.title_is("PLUGINSET")) {
      // Loading edits appends a new set for each element. Loading plugins alone fills the existing
      // sets in order instead, and elements beyond the last set are not loaded.
      if (load_flags & LOAD_EDITS) {
        PluginSet *set = new_plugins();
        if (!set) continue;
        plugin_set.append(set);
        set->load(file, load_flags);
      } else if (load_flags & LOAD_PLUGINS) {
        if (current_plugin < plugin_set.total)
          plugin_set.values[current_plugin++]->load(file, load_flags);
      }
    } else {
      // Tags not recognised above are offered to the derived track, which is how what save_derived
      // wrote gets read back.
      load_derived(file, load_flags);
    }
  }
  return 0;
}

int Track::straighten_automation(double selectionstart, double selectionend) {
  automation->straighten(to_units(selectionstart, 0), to_units(selectionend, 1),
                         edl->session->auto_conf);
  return 0;
}

int Track::modify_edithandles(double oldposition, double newposition, int currentend,
                              int handle_mode, int edit_labels, int edit_plugins) {
  edits->modify_handles(oldposition, newposition, currentend, handle_mode, 1, edit_labels,
                        edit_plugins, nullptr);
  return 0;
}

int Track::modify_pluginhandles(double oldposition, double newposition, int currentend,
                                int handle_mode, int edit_labels, Edits *trim_edits) {
  for (int i = 0; i < plugin_set.total; i++) {
    // With trim_edits given, only that one set has its handles moved; without it, all sets are
    // adjusted.
    if (trim_edits && trim_edits != (Edits *)plugin_set.values[i]) continue;
    plugin_set.values[i]->modify_handles(oldposition, newposition, currentend, handle_mode, 0,
                                         edit_labels, 1, trim_edits);
  }
  return 0;
}

int Track::clear_handle(double start, double end, int clear_labels, int clear_plugins,
                        double &distance) {
  edits->clear_handle(start, end, clear_plugins, distance);
  return 0;
}

// Tells how many units can be handled from a position before content starts or stops, never more
// than input_length. Content means a transition when test_transitions is set, otherwise an asset.
// In reverse, input_position is itself the first unit counted.
int64_t Track::edit_change_duration(int64_t input_position, int64_t input_length, int reverse,
                                    int test_transitions, int use_nudge) {
  auto filled = [test_transitions](Edit *edit) {
    return test_transitions ? edit->transition != nullptr : edit->asset != nullptr;
  };
  if (use_nudge) input_position += nudge;
  int64_t result = input_length;
  if (!reverse) {
    Edit *edit = nullptr;
    // Picks the last edit starting at or before the position, which is null only when the position
    // precedes them all.
    for (Edit *current = edits->last; current && !edit; current = current->previous)
      if (current->startproject <= input_position) edit = current;
    if (!edit) {
      // Before the first edit (a nudge moves a position below 0): the
      // content changes where the first filled edit starts, which may lie
      // past a leading silence.
      for (Edit *current = edits->first; current; current = current->next) {
        if (current->startproject >= input_position + input_length) break;
        if (filled(current)) {
          // From position -30, with the first filled edit at 100, this gives 130 units.
          result = current->startproject - input_position;
          break;
        }
      }
    } else if (input_position >= edit->end()) {
      // Past the end of the edits nothing further can change, so the full length stands.
      result = input_length;
    } else if (filled(edit)) {
      result = edit->end() - input_position;
    } else {
      // From an empty edit, the stretch runs on through further empty ones to the next filled
      // edit. At 40 with content from 100, a length of 100 gives 60; a length of 50 ends at 90, so
      // the search stops and 50 stands.
      for (Edit *current = edit->next; current; current = current->next) {
        if (current->startproject >= input_position + input_length) break;
        if (filled(current)) {
          result = current->startproject - input_position;
          break;
        }
      }
    }
  } else {
    Edit *edit = nullptr;
    // The mirror of the forward search: the first edit ending after the position, null when the
    // position lies past them all.
    for (Edit *current = edits->first; current && !edit; current = current->next)
      if (current->end() > input_position) edit = current;
    if (!edit) {
      // Past the end of all edits: where the last filled edit ends, which
      // may lie before a trailing silence.
      for (Edit *current = edits->last; current; current = current->previous) {
        if (current->end() <= input_position - input_length) break;
        if (filled(current)) {
          result = input_position + 1 - current->end();
          break;
        }
      }
    } else if (input_position < edit->startproject) {
      result = input_length;
    } else if (filled(edit)) {
      // The extra 1 counts the unit at the position itself. In an edit starting at 100, position
      // 150 gives 51 units, 150 down to 100.
      result = input_position - edit->startproject + 1;
    } else {
      for (Edit *current = edit->previous; current; current = current->previous) {
        if (current->end() <= input_position - input_length) break;
        if (filled(current)) {
          // At 250 in a silence that follows content ending at 200, this gives 51 units, 250 down
          // to 200; the next unit, 199, is the first with content.
          result = input_position - current->end() + 1;
          break;
        }
      }
    }
  }
  // The filled branches measure to the edge of the edit however far it is, so the result is capped
  // here.
  return result > input_length ? input_length : result;
}

// Lowers *result to the earliest time, in seconds, at which the two tracks would differ. A
// negative *result means no difference so far, so one value can be carried through several tracks.
void Track::equivalent_output(Track *track, double *result) {
  // A difference in these settings affects the whole track, so the answer is time 0.
  if (data_type != track->data_type || track_w != track->track_w || track_h != track->track_h ||
      play != track->play || nudge != track->nudge)
    *result = 0;
  // Collects the earliest difference in track units, with -1 standing for none yet.
  int64_t position = -1;
  auto lower = [&position](int64_t value) {
    if (position < 0 || value < position) position = value;
  };
  automation->equivalent_output(track->automation, &position);
  edits->equivalent_output(track->edits, &position);
  int total =
      plugin_set.total > track->plugin_set.total ? plugin_set.total : track->plugin_set.total;
  for (int i = 0; i < total; i++) {
    if (i < plugin_set.total && i < track->plugin_set.total) {
      plugin_set.values[i]->equivalent_output(track->plugin_set.values[i], &position);
    } else {
      // A set that only one track has counts as a difference from where its first entry starts.
      PluginSet *only = i < plugin_set.total ? plugin_set.values[i] : track->plugin_set.values[i];
      if (only->first) lower(only->first->startproject);
    }
  }
  // If the number of sets differs but the extra ones have no entries to give a position, the
  // tracks are treated as different from the start.
  if (plugin_set.total != track->plugin_set.total && position < 0) position = 0;
  if (position >= 0) {
    double seconds = from_units(position);
    // With a difference at 3 seconds, a *result of -1 or 5 becomes 3, while 2 stays.
    if (*result < 0 || seconds < *result) *result = seconds;
  }
}

// Leaves w and h untouched when no edit with an asset covers the position, so the caller should
// set them beforehand.
void Track::get_source_dimensions(double position, int &w, int &h) {
  int64_t units = to_units(position, 0);
  for (Edit *current = edits->first; current; current = current->next) {
    if (current->startproject <= units && current->end() > units && current->asset) {
      w = current->asset->width;
      h = current->asset->height;
      return;
    }
  }
}

int Track::horizontal_span() {
  // A zoom of zero would divide by zero below, so the width is reported as 0.
  if (!edl->local_session->zoom_sample) return 0;
  // The length in samples divided by samples per pixel, rounded to the nearest pixel: 10 seconds
  // at 48000 with a zoom of 4800 gives 100.
  return (int)(get_length() * edl->session->sample_rate / edl->local_session->zoom_sample + 0.5);
}
