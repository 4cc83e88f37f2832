// One lane of the project: its edits, its automation, its rows of effects,
// its toggles, nudge, size and title. The derived track kinds make the edits
// and the automation, convert seconds to their own units and add their type
// word to the XML.
#ifndef EDITOR_MODEL_TRACK_H
#define EDITOR_MODEL_TRACK_H

#include <stdint.h>

#include "base/arraylist.h"
#include "base/linklist.h"

class Asset;
class Automation;
class EDL;
class Edit;
class Edits;
class FileXML;
class KeyFrame;
class Plugin;
class PluginSet;
class PluginTable;
class SharedLocation;
class TrackHeights;
class Tracks;
class Transition;

#define TRACK_AUDIO 0
#define TRACK_VIDEO 1

#define TRACK_TITLE_SIZE 2048

class Track : public ListItem<Track> {
 public:
  Track(EDL *edl, Tracks *tracks);
  // Deletes the automation, the edits and every plug-in set.
  ~Track() override;

  virtual int load_defaults();
  virtual int save_header(FileXML *file);
  virtual int save_derived(FileXML *file);
  virtual int load_header(FileXML *file, uint32_t load_flags);
  virtual int load_derived(FileXML *file, uint32_t load_flags);
  virtual void copy_from(Track *track);
  // A new, empty plug-in set of this track's kind.
  virtual PluginSet *new_plugins();
  virtual void synchronize_params(Track *track);
  // Height in pixels on the timeline.
  virtual int vertical_span(TrackHeights *theme);
  // Seconds to units; the base truncates the value itself.
  virtual int64_t to_units(double position, int round);
  virtual double to_doubleunits(double position);
  virtual double from_units(int64_t position);
  // Whether two positions in units count as the same place.
  virtual int identical(int64_t sample1, int64_t sample2);
  virtual int is_playable(int64_t position, int direction);
  virtual int direct_copy_possible(int64_t start, int direction, int use_nudge);
  virtual void copy_settings(Track *track);
  virtual int change_channels(int oldchannels, int newchannels);
  virtual int dump();
  // A tag of the track's own kind met while pasting; 1 when taken.
  virtual int paste_derived(int64_t start, int64_t end, int64_t total_length, FileXML *file,
                            int &current_channel);
  // The timeline view in track units: where it starts and the units of a
  // pixel.
  virtual int get_dimensions(double &view_start, double &view_units, double &zoom_units);

  // Creates the edits and the automation.
  virtual int create_objects();

  // The length in seconds, the closing silence not counted.
  double get_length();
  Plugin *get_current_plugin(double position, int plugin_set, int direction, int convert_units,
                             int use_nudge);
  Transition *get_current_transition(double position, int direction, int convert_units,
                                     int use_nudge);
  int playable_edit(int64_t position, int direction);
  int plugin_used(int64_t position, int direction);
  int is_synthesis(PluginTable *renderengine, int64_t position, int direction);
  int asset_used(Asset *asset);
  void copy_assets(double start, double end, ArrayList<Asset *> *asset_list);
  int64_t plugin_change_duration(int64_t input_position, int64_t input_length, int reverse,
                                 int use_nudge);
  int number_of();
  // Units from POSITION the render can go before the track's content
  // changes, at most INPUT_LENGTH.
  int64_t edit_change_duration(int64_t input_position, int64_t input_length, int reverse,
                               int test_transitions, int use_nudge);
  // Lowers RESULT (seconds, below 0 unset) to where the tracks render apart.
  void equivalent_output(Track *track, double *result);
  void get_source_dimensions(double position, int &w, int &h);
  int horizontal_span();

  // With CONVERT_UNITS the range is seconds, else units. The automation
  // follows the cleared edits; labels belong to the project.
  int clear(double start, double end, int edits, int labels, int plugins, int convert_units,
            Edits *trim_edits);
  void paste_silence(double start, double end, int edit_plugins);
  // Moves the keyframes from POSITION on by LENGTH.
  void shift_keyframes(double position, double length, int convert_units);
  // Moves the effects from POSITION on by LENGTH.
  void shift_effects(double position, double length, int convert_units);
  void insert_asset(Asset *asset, double length, double position, int track_number);
  void insert_track(Track *track, double position, int replace_default, int edit_plugins);
  void insert_plugin_set(Track *track, double position);
  Plugin *insert_effect(const char *title, SharedLocation *shared_location,
                        KeyFrame *default_keyframe, PluginSet *plugin_set, double start,
                        double length, int plugin_type);
  void detach_effect(Plugin *plugin);
  void detach_shared_effects(int module);
  void remove_pluginset(PluginSet *plugin_set);
  void move_plugins_up(PluginSet *plugin_set);
  void move_plugins_down(PluginSet *plugin_set);
  void change_plugins(SharedLocation &old_location, SharedLocation &new_location, int do_swap);
  void change_modules(int old_location, int new_location, int do_swap);
  void remove_asset(Asset *asset);
  void optimize();
  void resample(double old_rate, double new_rate);
  int clear_automation(double selectionstart, double selectionend);
  int straighten_automation(double selectionstart, double selectionend);
  int modify_edithandles(double oldposition, double newposition, int currentend, int handle_mode,
                         int edit_labels, int edit_plugins);
  int modify_pluginhandles(double oldposition, double newposition, int currentend, int handle_mode,
                           int edit_labels, Edits *trim_edits);
  int clear_handle(double start, double end, int clear_labels, int clear_plugins, double &distance);
  int copy_automation(double selectionstart, double selectionend, FileXML *file, int default_only,
                      int autos_only);
  // FRAME_RATE and SAMPLE_RATE are the clipboard's.
  int paste_automation(double selectionstart, double total_length, double frame_rate,
                       int64_t sample_rate, FileXML *file, int default_only);

  // The TRACK element clipped to [START, END] seconds.
  int copy(double start, double end, FileXML *file, const char *output_path);
  // The current tag is TRACK.
  int load(FileXML *file, int track_offset, uint32_t load_flags);

  Track &operator=(Track &track);

  EDL *edl;
  Tracks *tracks;
  Edits *edits;
  ArrayList<PluginSet *> plugin_set;
  Automation *automation;
  int y_pixel;
  int expand_view;
  int draw;
  int gang;
  char title[TRACK_TITLE_SIZE];
  int play;
  int record;
  int64_t nudge;
  int data_type;
  int track_w;
  int track_h;
  int id;

 private:
  void detach_plugin(Plugin *plugin);
};

#endif
