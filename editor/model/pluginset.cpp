/*
 * Keeps one row of effects as an ordered, gap-free edit list and moves it through editing, the
 * clipboard and project files. Most edits leave the list loose, with gaps, empty stretches or
 * split effects; optimize then restores the form the rest relies on and ends the row with a fresh
 * closing plug-in. Keyframes lie inside each plug-in but at timeline positions, so operations that
 * insert or cut time treat them beside the edits. load rebuilds the row from PLUGIN tags and ends
 * with optimize, while paste_keyframes works across the sets of a track and picks its target by
 * the keyframe text.
 */
#include "editor/model/pluginset.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "base/arraylist.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"

// The base class needs its closing plug-in before this set exists, so that plug-in is made with a
// null set, and its set and track are filled in here.
PluginSet::PluginSet(EDL *edl, Track *track)
    : Edits(edl, track, new Plugin(edl, (PluginSet *)nullptr, "")), record(1) {
  Plugin *closing = (Plugin *)first;
  closing->plugin_set = this;
  closing->keyframes->track = track;
}

// Deleting an edit also unlinks it, which moves last back and ends the loop.
PluginSet::~PluginSet() {
  while (last) delete last;
}

Edit *PluginSet::create_edit() { return new Plugin(edl, this, ""); }

Edit *PluginSet::insert_edit_after(Edit *previous_edit) {
  return insert_after(previous_edit, create_edit());
}

Plugin *PluginSet::create_plugin() { return nullptr; }

PluginSet &PluginSet::operator=(PluginSet &plugins) {
  copy_from(&plugins);
  return *this;
}

// Replaces the row with a deep copy. THAT must be a different set, because this list is emptied
// before the source is read.
void PluginSet::copy_from(PluginSet *that) {
  while (last) delete last;
  for (Edit *source = that->first; source; source = source->next) {
    Edit *plugin = append(create_edit());
    plugin->copy_from(source);
  }
  record = that->record;
}

// Pairs plug-ins by their place in the list, not by title or time, and stops at the end of the
// shorter row.
void PluginSet::synchronize_params(PluginSet *plugin_set) {
  Edit *mine = first;
  for (Edit *theirs = plugin_set->first; mine && theirs; mine = mine->next, theirs = theirs->next)
    mine->synchronize_params(theirs);
}

// Returns null when no edit could be made. A null title, location or keyframe leaves the value the
// new plug-in was built with.
Plugin *PluginSet::insert_plugin(const char *title, int64_t unit_position, int64_t unit_length,
                                 int plugin_type, SharedLocation *shared_location,
                                 KeyFrame *default_keyframe, int do_optimize) {
  Plugin *plugin = (Plugin *)create_and_insert_edit(unit_position, unit_position + unit_length);
  if (!plugin) return nullptr;
  if (title) snprintf(plugin->title, sizeof(plugin->title), "%s", title);
  if (shared_location) plugin->shared_location = *shared_location;
  plugin->plugin_type = plugin_type;
  if (default_keyframe) *plugin->keyframes->default_keyframe = *default_keyframe;
  // Set after the copy, so that the position of the source keyframe does not carry over.
  plugin->keyframes->default_keyframe->position = unit_position;
  if (do_optimize) optimize();
  return plugin;
}

Plugin *PluginSet::get_first_plugin() {
  for (Edit *current = first; current; current = current->next)
    if (((Plugin *)current)->plugin_type != PLUGIN_TYPE_NONE) return (Plugin *)current;
  return nullptr;
}

// Finds the row's index by identity. A result of 0 means the first row, but also a set with no
// track or one its track does not list.
int PluginSet::get_number() {
  if (!track) return 0;
  for (int i = 0; i < track->plugin_set.total; i++)
    if (track->plugin_set.values[i] == this) return i;
  return 0;
}

// Tells how far a render can run before a plug-in starts or ends. Forward from 100 over 50 units,
// a plug-in at 120 gives 20; in reverse from 200 over 50, a boundary at 170 gives 30. Boundaries
// exactly at either end of the range do not count. The first hit is the nearest because the list
// is in time order.
int64_t PluginSet::plugin_change_duration(int64_t input_position, int64_t input_length,
                                          int reverse) {
  if (!reverse) {
    for (Edit *current = first; current; current = current->next) {
      int64_t bounds[2] = {current->startproject, current->end()};
      for (int64_t boundary : bounds)
        if (boundary > input_position && boundary < input_position + input_length)
          return boundary - input_position;
    }
  } else {
    for (Edit *current = last; current; current = current->previous) {
      int64_t bounds[2] = {current->end(), current->startproject};
      for (int64_t boundary : bounds)
        if (boundary < input_position && boundary > input_position - input_length)
          return input_position - boundary;
    }
  }
  return input_length;
}

// Every plug-in cuts the same timeline range from its keyframes before the edits themselves are
// cut and may change or go.
void PluginSet::clear(int64_t start, int64_t end) {
  for (Edit *current = first; current; current = current->next)
    ((Plugin *)current)->keyframes->clear(start, end, 1);
  Edits::clear(start, end);
}

void PluginSet::clear_recursive(int64_t start, int64_t end) { clear(start, end); }

void PluginSet::shift_keyframes_recursive(int64_t position, int64_t length) {}

void PluginSet::shift_effects_recursive(int64_t position, int64_t length) {}

// A plug-in starting at or after START moves, and one that reaches START grows. With START 100 and
// 20 units, a plug-in over 50 to 100 becomes 50 to 120 and its neighbour at 100 moves to 120, so
// no gap opens between them.
void PluginSet::shift_effects(int64_t start, int64_t length) {
  for (Edit *current = first; current; current = current->next) {
    Plugin *plugin = (Plugin *)current;
    if (plugin->startproject >= start)
      plugin->startproject += length;
    else if (plugin->end() >= start)
      plugin->length += length;
    Auto *default_keyframe = plugin->keyframes->default_keyframe;
    if (default_keyframe->position >= start) default_keyframe->position += length;
    plugin->keyframes->paste_silence(start, start + length);
  }
}

void PluginSet::clear_keyframes(int64_t start, int64_t end) {
  for (Edit *current = first; current; current = current->next)
    ((Plugin *)current)->clear_keyframes(start, end);
}

void PluginSet::copy(int64_t start, int64_t end, FileXML *file) {
  file->tag.set_title("PLUGINSET");
  file->tag.set_property("RECORD", (int32_t)record);
  file->append_tag();
  file->append_newline();
  for (Edit *current = first; current; current = current->next)
    ((Plugin *)current)->copy(start, end, file);
  file->tag.set_title("/PLUGINSET");
  file->append_tag();
  file->append_newline();
}

void PluginSet::save(FileXML *file) { copy(0, length(), file); }

// The tag pair is written even when no plug-in adds a keyframe. paste_keyframes starts a new
// search for a target at each PLUGINSET tag, so the pairs keep the rows apart.
void PluginSet::copy_keyframes(int64_t start, int64_t end, FileXML *file, int default_only,
                               int autos_only) {
  file->tag.set_title("PLUGINSET");
  file->append_tag();
  file->append_newline();
  for (Edit *current = first; current; current = current->next)
    ((Plugin *)current)->copy_keyframes(start, end, file, default_only, autos_only);
  file->tag.set_title("/PLUGINSET");
  file->append_tag();
  file->append_newline();
}

// The text up to and including the first blank: the effect's own word that
// begins every parameter text it writes.
static void keyframe_key(const char *text, char *key, size_t size) {
  // The blank stays in the key so that one word cannot match a longer one: "BLUR 3" gives "BLUR ",
  // which does not begin "BLURRY 2". A text without a blank is its own key.
  const char *blank = strchr(text, ' ');
  size_t count = blank ? (size_t)(blank - text + 1) : strlen(text);
  if (count >= size) count = size - 1;
  memcpy(key, text, count);
  key[count] = 0;
}

// Each copied PLUGINSET block goes to one set of TRACK. The first usable keyframe text of the
// block chooses it, and the keyframes that follow go to the same set without another search.
void PluginSet::paste_keyframes(int64_t start, int64_t length, FileXML *file, int default_only,
                                Track *track) {
  std::vector<PluginSet *> candidates(track->plugin_set.values,
                                      track->plugin_set.values + track->plugin_set.total);

  PluginSet *target_set = nullptr;
  Plugin *target_plugin = nullptr;
  // Both buffers have the size of a keyframe's data, since the whole array is copied from them
  // below.
  std::vector<char> default_buffer(KEYFRAME_DATA_SIZE, 0), text_buffer(KEYFRAME_DATA_SIZE, 0);
  char *default_text = default_buffer.data();
  char *text = text_buffer.data();
  int have_default = 0;

  while (!file->read_tag()) {
    if (file->tag.title_is("/PLUGINSETS")) break;
    if (file->tag.title_is("PLUGINSET")) {
      target_set = nullptr;
      target_plugin = nullptr;
      continue;
    }
    if (!file->tag.title_is("KEYFRAME")) continue;

    int64_t offset = file->tag.get_property("POSITION", (int64_t)0);
    // An offset out of bounds counts as 0, which puts the keyframe at START and keeps the sum from
    // overflowing.
    if (offset < -EDITS_MAX_LOADED_UNITS || offset > EDITS_MAX_LOADED_UNITS) offset = 0;
    int64_t position = start + offset;
    int is_default = file->tag.get_property("DEFAULT", (int32_t)0);
    const char *key_text;
    if (is_default) {
      file->read_text_until("/KEYFRAME", default_text, KEYFRAME_DATA_SIZE);
      // Defaults after the target is known belong to the other copied
      // plug-ins of the row, mostly empty ones; they leave the target alone.
      if (target_plugin) continue;
      have_default = 1;
      // With DEFAULT_ONLY the default text itself picks the target. Otherwise it waits in the
      // buffer until an ordinary keyframe has found one.
      if (!default_only) continue;
      key_text = default_text;
    } else {
      file->read_text_until("/KEYFRAME", text, KEYFRAME_DATA_SIZE);
      key_text = text;
    }

    // An empty text cannot choose, because an empty key would match every plug-in.
    if (!target_set && key_text[0]) {
      char key[KEYFRAME_DATA_SIZE];
      keyframe_key(key_text, key, sizeof(key));
      Plugin *fallback = nullptr;
      for (size_t i = 0; i < candidates.size() && !target_plugin; i++) {
        PluginSet *set = candidates[i];
        // Searches each set backwards for the latest plug-in that starts by POSITION and whose
        // default text begins with the key. One that reaches POSITION wins at once; one that ended
        // earlier is only a fallback. At 300, a match over 250 to 400 beats one over 0 to 200 in
        // another set.
        for (Edit *current = set->last; current; current = current->previous) {
          if (current->startproject > position) continue;
          Plugin *plugin = (Plugin *)current;
          const char *data = ((KeyFrame *)plugin->keyframes->default_keyframe)->data;
          if (strncmp(data, key, strlen(key))) continue;
          if (plugin->end() >= position) {
            target_plugin = plugin;
          } else {
            fallback = plugin;
          }
          break;
        }
      }
      if (!target_plugin) target_plugin = fallback;
      if (target_plugin) {
        target_set = target_plugin->plugin_set;
        // A used set leaves the candidates, so a second copied row with the same effect lands on
        // another row.
        candidates.erase(std::remove(candidates.begin(), candidates.end(), target_set),
                         candidates.end());
      }
    }
    if (!target_set) continue;

    if (have_default) {
      KeyFrame *keyframe = (KeyFrame *)target_plugin->keyframes->default_keyframe;
      memcpy(keyframe->data, default_text, sizeof(keyframe->data));
      keyframe->position = position;
      have_default = 0;
    }
    if (!is_default && !default_only) {
      // The keyframe goes to the last plug-in of the set that starts by POSITION, which need not
      // be the one that was matched.
      for (Edit *current = target_set->last; current; current = current->previous) {
        if (current->startproject > position) continue;
        KeyFrame *keyframe = (KeyFrame *)((Plugin *)current)->keyframes->insert_auto(position);
        memcpy(keyframe->data, text, sizeof(keyframe->data));
        break;
      }
    }
  }
}

// Loaded lengths are bounded so that the running start cannot overflow.
static int64_t loaded_units(int64_t value) {
  if (value < 0) return 0;
  if (value > EDITS_MAX_LOADED_UNITS) return EDITS_MAX_LOADED_UNITS;
  return value;
}

// With LOAD_EDITS, plug-ins are added end to end: lengths 100 and 50 start at 0 and 100. With only
// LOAD_PLUGINS, the existing plug-ins are read over in order and surplus tags are passed by.
void PluginSet::load(FileXML *file, uint32_t load_flags) {
  record = file->tag.get_property("RECORD", (int32_t)record);
  int64_t startproject = 0;
  Edit *cursor = first;
  while (!file->read_tag()) {
    if (file->tag.title_is("/PLUGINSET")) break;
    if (!file->tag.title_is("PLUGIN")) continue;
    int64_t length = loaded_units(file->tag.get_property("LENGTH", (int64_t)0));
    loaded_length += length;
    if (loaded_length > EDITS_MAX_LOADED_UNITS) loaded_length = EDITS_MAX_LOADED_UNITS;
    int type = file->tag.get_property("TYPE", (int32_t)PLUGIN_TYPE_EFFECT);
    // A type outside the known range becomes an empty plug-in, while a missing one counts as an
    // effect.
    if (type < PLUGIN_TYPE_NONE || type > PLUGIN_TYPE_SHARED_TRACK) type = PLUGIN_TYPE_NONE;
    char title[PLUGIN_TITLE_SIZE] = "";
    file->tag.get_property("TITLE", title);
    SharedLocation location;
    location.load(file);

    if (load_flags & LOAD_EDITS) {
      // A plug-in that would pass the bound gets length 0, and optimize then drops it.
      if (startproject + length > EDITS_MAX_LOADED_UNITS) length = 0;
      // Optimizing waits until all tags are read, since a merge could delete the plug-in before
      // its own load runs.
      Plugin *plugin = insert_plugin(title, startproject, length, type, &location, nullptr, 0);
      if (plugin) plugin->load(file);
      startproject += length;
    } else if (load_flags & LOAD_PLUGINS) {
      if (cursor) {
        ((Plugin *)cursor)->load(file);
        cursor = cursor->next;
      }
    }
  }
  optimize();
}

// Trims keyframes, fills gaps, drops and merges plug-ins, then renews the closing one. It can
// delete plug-ins, so pointers held across a call may no longer be valid.
int PluginSet::optimize() {
  // Keyframes stay within their plug-in; the default one sits at 0.
  for (Edit *current = first; current; current = current->next) {
    Plugin *plugin = (Plugin *)current;
    plugin->keyframes->default_keyframe->position = 0;
    for (Auto *keyframe = plugin->keyframes->first; keyframe;) {
      Auto *next = keyframe->next;
      if (keyframe->position < plugin->startproject || keyframe->position > plugin->end())
        delete keyframe;
      keyframe = next;
    }
  }

  // Gaps become empty plug-ins.
  for (Edit *current = last; current; current = current->previous) {
    Edit *previous = current->previous;
    int64_t gap_start = previous ? previous->end() : 0;
    if (current->startproject > gap_start) {
      Edit *gap = create_edit();
      gap->startproject = gap_start;
      gap->length = current->startproject - gap_start;
      insert_before(current, gap);
    }
  }

  // Empty plug-ins go, then neighbours that continue each other merge.
  for (int changed = 1; changed;) {
    changed = 0;
    for (Edit *current = first; current; current = current->next) {
      if (current->length == 0) {
        delete current;
        changed = 1;
        break;
      }
    }
    if (changed) continue;
    for (Edit *current = first; current && current->next; current = current->next) {
      Plugin *plugin = (Plugin *)current;
      Plugin *next = (Plugin *)current->next;
      if (!next->identical(plugin)) continue;
      plugin->length += next->length;
      // The later plug-in's keyframes are copied behind the earlier one's, which keeps them in
      // time order, before their owner is deleted.
      for (Auto *keyframe = next->keyframes->first; keyframe; keyframe = keyframe->next) {
        Auto *copy = plugin->keyframes->append(plugin->keyframes->new_auto());
        copy->copy_from(keyframe);
      }
      delete next;
      changed = 1;
      break;
    }
  }

  // The closing space holds nothing of its own: whatever flags, title or
  // keyframes an empty plug-in at the end carried, it becomes a fresh one,
  // as a file that saved it (at length 0) reads it back.
  int64_t closing_start = last ? last->end() : 0;
  if (last && ((Plugin *)last)->plugin_type == PLUGIN_TYPE_NONE) {
    // The new closing plug-in starts where the old one did and gets the fixed length, so merged
    // lengths do not pile up from call to call.
    closing_start = last->startproject;
    delete last;
  }
  Edit *closing = create_edit();
  closing->startproject = closing_start;
  closing->length = EDITS_CLOSING_LENGTH;
  append(closing);
  return 0;
}

void PluginSet::dump() {
  printf("   PLUGIN_SET:\n");
  for (Edit *current = first; current; current = current->next) ((Plugin *)current)->dump();
}

APluginSet::APluginSet(EDL *edl, Track *track) : PluginSet(edl, track) {}

APluginSet::~APluginSet() {}

// The plug-in refers to this set but is not put in its list. create_edit is not overridden, so
// edits made through it stay plain plug-ins.
Plugin *APluginSet::create_plugin() { return new APlugin(edl, this); }

VPluginSet::VPluginSet(EDL *edl, Track *track) : PluginSet(edl, track) {}

VPluginSet::~VPluginSet() {}

Plugin *VPluginSet::create_plugin() { return new VPlugin(edl, this); }
