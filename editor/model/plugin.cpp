/*
 * Models one effect on a track: what it is, where it sits, its switches and its parameter
 * keyframes. A plugin either runs its own effect, named by title, or refers through a
 * SharedLocation to another track or to a plugin on another track, and lookups resolve that
 * reference by number whenever they need it. Parameters are text held in KeyFrame objects, in a
 * KeyFrames list that the plugin creates in its constructors and deletes with itself. Keyframe
 * positions are on the project timeline, so moving a plugin must move them too. Saving clips the
 * plugin to the selected range, and loading rebuilds the keyframe list from the tags.
 */
#include "editor/model/plugin.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "base/arraylist.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/localsession.h"
#include "editor/model/pluginset.h"
#include "editor/model/plugintable.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

// Track and set numbers come from files: anything outside an int is none.
static int location_number(int64_t value) {
  // Checking before the cast keeps a large number from turning into some other valid index:
  // 3000000000 becomes -1, not a wrapped value.
  if (value < 0 || value > INT_MAX) return -1;
  return (int)value;
}

SharedLocation::SharedLocation() : module(-1), plugin(-1) {}

SharedLocation::SharedLocation(int module, int plugin) : module(module), plugin(plugin) {}

int SharedLocation::operator==(const SharedLocation &that) const {
  return module == that.module && plugin == that.plugin;
}

SharedLocation &SharedLocation::operator=(const SharedLocation &that) {
  module = that.module;
  plugin = that.plugin;
  return *this;
}

// Tells the two kinds of sharing apart by the plugin number alone; a location that names no plugin
// means the whole track.
int SharedLocation::get_type() {
  return plugin < 0 ? PLUGIN_TYPE_SHARED_TRACK : PLUGIN_TYPE_SHARED_EFFECT;
}

void SharedLocation::load(FileXML *file) {
  // A missing attribute reads as -1, which matches save leaving negative numbers out, so an unset
  // location comes back unset.
  module = location_number(file->tag.get_property("SHARED_MODULE", (int64_t)-1));
  plugin = location_number(file->tag.get_property("SHARED_PLUGIN", (int64_t)-1));
}

void SharedLocation::save(FileXML *file) {
  file->tag.set_title("SHARED_LOCATION");
  if (module >= 0) file->tag.set_property("SHARED_MODULE", (int64_t)module);
  if (plugin >= 0) file->tag.set_property("SHARED_PLUGIN", (int64_t)plugin);
  file->append_tag();
  file->tag.set_title("/SHARED_LOCATION");
  file->append_tag();
  file->append_newline();
}

// Track numbers count from 0 along the linked list. A negative number, or one past the last track,
// gives null, and callers must test for that.
static Track *track_numbered(EDL *edl, int number) {
  if (!edl || !edl->tracks || number < 0) return nullptr;
  int index = 0;
  for (Track *current = edl->tracks->first; current; current = current->next, index++)
    if (index == number) return current;
  return nullptr;
}

// Writes "track: plugin" for a shared effect and the track title alone for a shared track, with
// "None" for whatever can't be found. For other types the string is left untouched.
void SharedLocation::calculate_title(char *string, size_t size, EDL *edl, double position,
                                     int convert_units, int plugin_type, int use_nudge) {
  // With a size of 0 there is no room even for the terminator.
  if (!size) return;
  if (plugin_type == PLUGIN_TYPE_SHARED_EFFECT) {
    const char *track_title = "None";
    const char *plugin_title = "None";
    Track *track = track_numbered(edl, module);
    if (track) {
      track_title = track->title;
      // The plugin number picks the plugin set on that track, and the position picks the plugin
      // within it, so the title can change along the timeline.
      Plugin *shared = plugin >= 0 ? track->get_current_plugin(position, plugin, PLAY_FORWARD,
                                                               convert_units, use_nudge)
                                   : nullptr;
      if (shared) plugin_title = shared->title;
    }
    snprintf(string, size, "%s: %s", track_title, plugin_title);
  } else if (plugin_type == PLUGIN_TYPE_SHARED_TRACK) {
    Track *track = track_numbered(edl, module);
    snprintf(string, size, "%s", track ? track->title : "None");
  }
}

// Only the first byte is set, which is enough to make the parameters an empty string.
KeyFrame::KeyFrame() : Auto() { data[0] = 0; }

KeyFrame::KeyFrame(EDL *edl, Autos *autos) : Auto(edl, autos) { data[0] = 0; }

KeyFrame::~KeyFrame() {}

int KeyFrame::operator==(Auto &that) { return identical((KeyFrame *)&that); }

int KeyFrame::identical(KeyFrame *that) { return !strcasecmp(data, that->data); }

void KeyFrame::copy_from(Auto *that) {
  Auto::copy_from(that);
  // Copies the entire buffer, terminator included, so both keyframes must be KeyFrame objects; the
  // cast isn't checked.
  memcpy(data, ((KeyFrame *)that)->data, sizeof(data));
}

// Writes the parameters as text between the tags, with the position relative to start. The DEFAULT
// mark is added only when the list's own default is saved as part of a full copy.
void KeyFrame::copy(int64_t start, int64_t end, FileXML *file, int default_only) {
  file->tag.set_title("KEYFRAME");
  if (default_only) {
    file->tag.set_property("POSITION", (int64_t)0);
  } else {
    file->tag.set_property("POSITION", position - start);
    if (autos && autos->default_keyframe == this) file->tag.set_property("DEFAULT", (int32_t)1);
  }
  file->append_tag();
  file->append_text(data);
  file->tag.set_title("/KEYFRAME");
  file->append_tag();
  file->append_newline();
}

// Reads only the text, limited to the size of the buffer. The position isn't touched, so whoever
// loads a keyframe into the list has to set it.
void KeyFrame::load(FileXML *file) { file->read_text_until("/KEYFRAME", data, sizeof(data)); }

void KeyFrame::dump() {
  printf("     position: %lld\n", (long long)position);
  printf("     data: %s\n", data);
}

KeyFrames::KeyFrames(EDL *edl, Track *track) : Autos(edl, track) {}

KeyFrames::~KeyFrames() {}

Auto *KeyFrames::new_auto() { return new KeyFrame(edl, this); }

void KeyFrames::dump() {
  printf("    DEFAULT_KEYFRAME\n");
  ((KeyFrame *)default_keyframe)->dump();
  int count = 0;
  for (Auto *current = first; current; current = current->next) count++;
  printf("    KEYFRAMES total=%d\n", count);
  for (Auto *current = first; current; current = current->next) ((KeyFrame *)current)->dump();
}

PluginAutos::PluginAutos(EDL *edl, Track *track) : Autos(edl, track) {}

PluginAutos::~PluginAutos() {}

Plugin::Plugin(EDL *edl, PluginSet *plugin_set, const char *title)
    : Edit(edl, (Edits *)plugin_set), plugin_type(PLUGIN_TYPE_NONE), in(1), out(1), show(0), on(1),
      plugin_set(plugin_set), keyframes(nullptr) {
  // A null title becomes an empty one, and snprintf cuts a long title to the buffer and always
  // terminates it, which the strcpy calls below depend on.
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
  create_keyframes();
}

Plugin::Plugin(EDL *edl, Track *track, const char *title)
    : Edit(edl, track), plugin_type(PLUGIN_TYPE_NONE), in(1), out(1), show(0), on(1),
      plugin_set(nullptr), keyframes(nullptr) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
  create_keyframes();
}

Plugin::Plugin(EDL *edl, Edits *edits, const char *title)
    : Edit(edl, edits), plugin_type(PLUGIN_TYPE_NONE), in(1), out(1), show(0), on(1),
      plugin_set(nullptr), keyframes(nullptr) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
  create_keyframes();
}

// Runs after the Edit base is built, because the list needs edl and track. The other methods use
// keyframes without a null test, so each constructor has to call this.
void Plugin::create_keyframes() {
  keyframes = new KeyFrames(edl, track);
  keyframes->create_objects();
}

Plugin::~Plugin() { delete keyframes; }

// The argument must really be a Plugin. Timing, type, switches, shared location, title and
// keyframes are taken over; the plugin keeps its own plugin_set and its own keyframe list object.
void Plugin::copy_from(Edit *edit) {
  Plugin *plugin = (Plugin *)edit;
  startsource = edit->startsource;
  startproject = edit->startproject;
  length = edit->length;
  plugin_type = plugin->plugin_type;
  in = plugin->in;
  out = plugin->out;
  show = plugin->show;
  on = plugin->on;
  shared_location = plugin->shared_location;
  strcpy(title, plugin->title);
  keyframes->copy_from(plugin->keyframes);
}

Edit &Plugin::operator=(Edit &edit) {
  copy_from(&edit);
  return *this;
}

Plugin &Plugin::operator=(Plugin &edit) {
  copy_from(&edit);
  return *this;
}

int Plugin::operator==(Edit &edit) { return identical((Plugin *)&edit); }

int Plugin::operator==(Plugin &that) { return identical(&that); }

// Compares only what matters for the type: track and plugin number for a shared effect, track
// number for a shared track, title for an effect of its own. Position, length and the keyframes
// other than the default are not considered.
int Plugin::identical(Plugin *that) {
  if (plugin_type != that->plugin_type) return 0;
  if (plugin_type == PLUGIN_TYPE_SHARED_EFFECT &&
      (shared_location.module != that->shared_location.module ||
       shared_location.plugin != that->shared_location.plugin))
    return 0;
  if (plugin_type == PLUGIN_TYPE_SHARED_TRACK &&
      shared_location.module != that->shared_location.module)
    return 0;
  if (plugin_type == PLUGIN_TYPE_EFFECT && strcmp(title, that->title)) return 0;
  if (on != that->on) return 0;
  return ((KeyFrame *)keyframes->default_keyframe)
      ->identical((KeyFrame *)that->keyframes->default_keyframe);
}

// Takes the settings of another plugin but keeps this one's place, length, type and shared
// location, unlike copy_from.
void Plugin::synchronize_params(Edit *edit) {
  Plugin *plugin = (Plugin *)edit;
  in = plugin->in;
  out = plugin->out;
  show = plugin->show;
  on = plugin->on;
  strcpy(title, plugin->title);
  keyframes->copy_from(plugin->keyframes);
}

void Plugin::copy_keyframes(Plugin *plugin) { keyframes->copy_from(plugin->keyframes); }

// Compares by track number, set number and start instead of by pointer, so plugins in two
// different EDLs can match. Without a set and a track on both sides the answer is 0.
int Plugin::identical_location(Plugin *that) {
  if (!plugin_set || !that->plugin_set || !track || !that->track) return 0;
  return track->number_of() == that->track->number_of() &&
         plugin_set->get_number() == that->plugin_set->get_number() &&
         startproject == that->startproject;
}

// Moves the keyframes in the list; the default keyframe is left where it is.
void Plugin::shift_keyframes(int64_t position) {
  for (Auto *current = keyframes->first; current; current = current->next)
    current->position += position;
}

// Both steps are needed: the base moves the edit itself, and the keyframes hold project positions
// that would otherwise stay behind.
int Plugin::shift(int64_t difference) {
  Edit::shift(difference);
  shift_keyframes(difference);
  return 0;
}

void Plugin::resample(double old_rate, double new_rate) { keyframes->resample(old_rate, new_rate); }

int Plugin::silence() { return plugin_type == PLUGIN_TYPE_NONE; }

void Plugin::clear_keyframes(int64_t start, int64_t end) { keyframes->clear(start, end, 0); }

void Plugin::copy_keyframes(int64_t start, int64_t end, FileXML *file, int default_only,
                            int autos_only) {
  keyframes->copy(start, end, file, default_only, autos_only);
}

// A negative position stands for the selection start.
static int64_t keyframe_position(Plugin *plugin, int64_t position) {
  // A negative position is returned as it came when there is no session or track to convert with.
  if (position >= 0 || !plugin->edl || !plugin->edl->local_session || !plugin->track)
    return position;
  return plugin->track->to_units(plugin->edl->local_session->get_selectionstart(1), 0);
}

// Forward playback accepts a keyframe exactly at the position, reverse does not. With keyframes at
// 0 and 100, position 100 gives the one at 100 forward and the one at 0 in reverse.
KeyFrame *Plugin::get_prev_keyframe(int64_t position, int direction) {
  position = keyframe_position(this, position);
  for (Auto *current = keyframes->last; current; current = current->previous) {
    if ((direction == PLAY_FORWARD && current->position <= position) ||
        (direction == PLAY_REVERSE && current->position < position))
      return (KeyFrame *)current;
  }
  // Before the first keyframe the first one applies, so the default is used only when the list is
  // empty.
  return (KeyFrame *)(keyframes->first ? keyframes->first : keyframes->default_keyframe);
}

// Mirrors get_prev_keyframe with the comparisons swapped: a keyframe exactly at the position
// counts as next in reverse only. Past the end it returns the last one.
KeyFrame *Plugin::get_next_keyframe(int64_t position, int direction) {
  position = keyframe_position(this, position);
  for (Auto *current = keyframes->first; current; current = current->next) {
    if ((direction == PLAY_FORWARD && current->position > position) ||
        (direction == PLAY_REVERSE && current->position >= position))
      return (KeyFrame *)current;
  }
  return (KeyFrame *)(keyframes->last ? keyframes->last : keyframes->default_keyframe);
}

// Returns the keyframe that a parameter change at the selection start should go into. With
// automatic keyframes off that is the one already in force; with them on, one is inserted unless
// the list has one exactly there.
KeyFrame *Plugin::get_keyframe() {
  int64_t position = keyframe_position(this, -1);
  KeyFrame *current = get_prev_keyframe(position, PLAY_FORWARD);
  if (!edl || !edl->session || !edl->session->auto_keyframes) return current;
  // The default never counts as a match, even at the same position, so a change made with
  // automatic keyframes on doesn't alter it.
  if (current != keyframes->default_keyframe && current->position == position) return current;
  return (KeyFrame *)keyframes->insert_auto(position);
}

Track *Plugin::get_shared_track() { return track_numbered(edl, shared_location.module); }

// Gives the address another plugin should store to share this one. An effect of its own reports
// its track and set number; a plugin that is itself shared passes on its target, so the new one
// points there directly.
void Plugin::get_shared_location(SharedLocation *result) {
  if (plugin_type == PLUGIN_TYPE_EFFECT && plugin_set && track) {
    result->module = track->number_of();
    result->plugin = plugin_set->get_number();
  } else {
    *result = shared_location;
  }
}

void Plugin::change_plugin(const char *title, SharedLocation *shared_location, int plugin_type) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
  // A null location keeps the old one, while title and type are always replaced.
  if (shared_location) this->shared_location = *shared_location;
  this->plugin_type = plugin_type;
}

void Plugin::calculate_title(char *string, size_t size, int use_nudge) {
  // Checked here too, because the snprintf below writes the title without going through the shared
  // location.
  if (!size) return;
  if (plugin_type == PLUGIN_TYPE_NONE || plugin_type == PLUGIN_TYPE_EFFECT)
    snprintf(string, size, "%s", title);
  else
    shared_location.calculate_title(string, size, edl, (double)startproject, 0, plugin_type,
                                    use_nudge);
}

void Plugin::paste(FileXML *file) { length = file->tag.get_property("LENGTH", (int64_t)0); }

// Follows shared effects to the plugin that does the work, then asks the plugin table about its
// title. A shared track hands the question to that track, and anything that can't be resolved
// counts as no synthesis.
int Plugin::is_synthesis(PluginTable *renderengine, int64_t position, int direction) {
  if (!track) {
    printf("Plugin::is_synthesis track not defined\n");
    return 0;
  }
  Plugin *current = this;
  // A chain of shared effects that comes back to itself is no synthesis.
  for (int hops = 0; current->plugin_type == PLUGIN_TYPE_SHARED_EFFECT; hops++) {
    Track *shared = current->get_shared_track();
    if (!shared || hops > 1000) return 0;
    // The set number comes from the link just followed, and the position stays the same at each
    // step. The next plugin may itself be shared, hence the loop.
    current = shared->get_current_plugin((double)position, current->shared_location.plugin,
                                         direction, 0, 0);
    if (!current) return 0;
  }
  if (current->plugin_type == PLUGIN_TYPE_SHARED_TRACK) {
    Track *shared = current->get_shared_track();
    // A plugin sharing its own track would ask that track about itself again without end.
    if (!shared || shared == track) return 0;
    return shared->is_synthesis(renderengine, position, direction);
  }
  if (current->plugin_type != PLUGIN_TYPE_EFFECT) return 0;
  if (!renderengine) return 0;
  return renderengine->plugin_is_synthesis(current->title, track->data_type);
}

// Lowers result to the earliest position recorded for a difference between the two plugins. A
// negative result means none so far, so the first value found replaces it and later ones only if
// they are smaller.
void Plugin::equivalent_output(Edit *edit, int64_t *result) {
  Plugin *that = (Plugin *)edit;
  auto lower = [result](int64_t value) {
    if (*result < 0 || *result > value) *result = value;
  };
  // A different end alone affects output only from there: a plugin covering 100 to 500 against one
  // covering 100 to 400 records 500, while a changed title records 100.
  if (startproject + length != that->startproject + that->length) lower(startproject + length);
  if (startproject != that->startproject || plugin_type != that->plugin_type || on != that->on ||
      !(shared_location == that->shared_location) || strcmp(title, that->title))
    lower(startproject);
  keyframes->equivalent_output(that->keyframes, startproject, result);
}

// Reads up to the closing tag or the end of input. Switches are cleared first because a tag can
// only turn one on, and old keyframes are deleted so that the list holds just those from the file.
void Plugin::load(FileXML *file) {
  in = out = show = on = 0;
  while (keyframes->last) delete keyframes->last;
  int first_keyframe = 1;
  while (!file->read_tag()) {
    if (file->tag.title_is("/PLUGIN")) break;
    if (file->tag.title_is("SHARED_LOCATION")) {
      shared_location.load(file);
    } else if (file->tag.title_is("IN")) {
      in = 1;
    } else if (file->tag.title_is("OUT")) {
      out = 1;
    } else if (file->tag.title_is("ON")) {
      on = 1;
    } else if (file->tag.title_is("KEYFRAME")) {
      // The first keyframe goes into the existing default object, not into the list, whatever
      // position its tag gives.
      if (first_keyframe) {
        keyframes->default_keyframe->load(file);
        first_keyframe = 0;
        continue;
      }
      // Must be taken from the tag here, since KeyFrame::load reads only the text.
      int64_t position = file->tag.get_property("POSITION", (int64_t)0);
      // Keyframes from a file must come in order and within reach, else the
      // searches that assume a sorted list go wrong; others are dropped.
      if (position < -EDITS_MAX_LOADED_UNITS || position > EDITS_MAX_LOADED_UNITS ||
          (keyframes->last && position < keyframes->last->position)) {
        // A dropped keyframe still has to be read up to its closing tag, so that the loop goes on
        // after its text. With 200 as the last position, 150 is dropped but a second 200 is kept.
        KeyFrame ignored(edl, keyframes);
        ignored.load(file);
        continue;
      }
      Auto *keyframe = keyframes->append(keyframes->new_auto());
      keyframe->position = position;
      keyframe->load(file);
    }
  }
}

// Writes the part of the plugin inside start to end, and nothing when they don't meet. Touching is
// enough: a plugin that ends exactly at start is written with length 0.
void Plugin::copy(int64_t start, int64_t end, FileXML *file) {
  int64_t endproject = startproject + length;
  if (!((startproject >= start && startproject <= end) ||
        (endproject >= start && endproject <= end) || (startproject <= start && endproject >= end)))
    return;
  int64_t start_in_selection = startproject;
  int64_t length_in_selection = length;
  // Cuts the front before the back, since the second cut relies on the moved start. A plugin from
  // 100 to 300 with a selection of 150 to 250 first becomes 150 with length 150, then length 100.
  if (start_in_selection < start) {
    length_in_selection -= start - start_in_selection;
    start_in_selection = start;
  }
  if (start_in_selection + length_in_selection > end)
    length_in_selection = end - start_in_selection;

  file->tag.set_title("PLUGIN");
  file->tag.set_property("LENGTH", length_in_selection);
  file->tag.set_property("TYPE", (int32_t)plugin_type);
  file->tag.set_property("TITLE", title);
  file->append_tag();
  file->append_newline();
  if (plugin_type == PLUGIN_TYPE_SHARED_EFFECT || plugin_type == PLUGIN_TYPE_SHARED_TRACK)
    shared_location.save(file);
  static const struct {
    // The pointers to members let one loop write the switches. A set one becomes an empty tag pair
    // and a clear one writes nothing.
    int Plugin::*flag;
    const char *open;
    const char *close;
  } flags[] = {{&Plugin::in, "IN", "/IN"},
               {&Plugin::out, "OUT", "/OUT"},
               {&Plugin::show, "SHOW", "/SHOW"},
               {&Plugin::on, "ON", "/ON"}};
  for (auto &f : flags) {
    if (!(this->*f.flag)) continue;
    file->tag.set_title(f.open);
    file->append_tag();
    file->tag.set_title(f.close);
    file->append_tag();
  }
  file->append_newline();
  // Gets the full selection, not the clipped range, so keyframe positions are saved relative to
  // the selection start.
  keyframes->copy(start, end, file, 0, 0);
  file->tag.set_title("/PLUGIN");
  file->append_tag();
  file->append_newline();
}

void Plugin::dump() {
  // The track and plugin numbers printed are those of the shared location, not the plugin's own
  // place.
  printf("    PLUGIN: type=%d title=\"%s\" on=%d track=%d plugin=%d\n", plugin_type, title, on,
         shared_location.module, shared_location.plugin);
  printf("    startproject %lld length %lld\n", (long long)startproject, (long long)length);
  keyframes->dump();
}

// Starts with an empty title and no type; change_plugin can fill in both later.
APlugin::APlugin(EDL *edl, PluginSet *plugin_set) : Plugin(edl, plugin_set, "") {}

APlugin::~APlugin() {}

VPlugin::VPlugin(EDL *edl, PluginSet *plugin_set) : Plugin(edl, plugin_set, "") {}

VPlugin::~VPlugin() {}
