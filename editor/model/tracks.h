// The project's tracks, top to bottom. A track's index is its number, which
// shared plug-ins store, so adding, deleting and moving tracks renumbers
// those references.
#ifndef EDITOR_MODEL_TRACKS_H
#define EDITOR_MODEL_TRACKS_H

#include <stdint.h>

#include "base/linklist.h"
#include "editor/model/track.h"

class ATrack;
class PluginServer;
class VTrack;

class Tracks : public List<Track> {
 public:
  Tracks(EDL *edl);
  ~Tracks() override;

  Tracks &operator=(Tracks &tracks);
  void copy_from(Tracks *tracks);

  // With ABOVE set the track goes before PLACEHOLDER (or at the top),
  // else after it (or at the bottom).
  ATrack *add_audio_track(int above, Track *placeholder);
  VTrack *add_video_track(int above, Track *placeholder);
  void delete_track(Track *track);
  void delete_all_tracks();
  int delete_tracks();

  // Kept as tracks are placed and deleted, so a load of many tracks does
  // not walk the list for each one.
  int total_audio_tracks() { return type_totals[TRACK_AUDIO]; }
  int total_video_tracks() { return type_totals[TRACK_VIDEO]; }
  int playable_audio_tracks();
  int playable_video_tracks();
  int recordable_audio_tracks();
  int recordable_video_tracks();
  double total_length();
  double total_audio_length();
  double total_video_length();
  double total_recordable_length();
  // The longest track whose play switch is on: where playback ends.
  double total_playable_length();

  // Toggles: 1 play, 2 record, 3 gang, 4 draw, 5 mute, 6 expand.
  int total_of(int type);
  void select_all(int type, int value);
  double total_length_framealigned(double fps);
  // Lowers RESULT to where the video of the two lists renders apart.
  void equivalent_output(Tracks *tracks, double *result);
  void translate_camera(float offset_x, float offset_y);
  void translate_projector(float offset_x, float offset_y);
  int totalpixels();
  // Places each track below the one above it, the first scrolled up by the
  // view's track start.
  void update_y_pixels(TrackHeights *theme);
  void change_channels(int oldchannels, int newchannels);
  int popup_transition(int cursor_x, int cursor_y);
  // The edits of the armed tracks from START_TRACK down that start at
  // POSITION seconds.
  void get_affected_edits(ArrayList<Edit *> *drag_edits, double position, Track *start_track);
  void get_automation_extents(float *min, float *max, double start, double end, int autogrouptype);
  int number_of(Track *track);
  Track *number(int number);

  void change_plugins(SharedLocation &old_location, SharedLocation &new_location, int do_swap);
  void change_modules(int old_location, int new_location, int do_swap);
  void detach_shared_effects(int module);

  // Armed tracks.
  void clear(double start, double end, int clear_plugins);
  void paste_silence(double start, double end, int edit_plugins);
  void clear_handle(double start, double end, double &longest_distance, int clear_labels,
                    int clear_plugins);
  void modify_edithandles(double oldposition, double newposition, int currentend, int handle_mode,
                          int edit_labels, int edit_plugins);
  void modify_pluginhandles(double oldposition, double newposition, int currentend, int handle_mode,
                            int edit_labels, Edits *trim_edits);
  void loaded_lengths_to_tracklengths(int includerecordsources);
  int asset_used(Asset *asset);
  // Defined beside the plug-in server (editor/plugins/pastetransition.cpp).
  void paste_transition(PluginServer *server, Edit *dest_edit);
  void paste_video_transition(PluginServer *server, int first_track = 0);
  void paste_audio_transition(PluginServer *server);
  int move_tracks_up();
  int move_tracks_down();
  int concatenate_tracks(int edit_plugins);
  void move_effect(Plugin *plugin, PluginSet *dest_plugin_set, Track *dest_track,
                   int64_t dest_position);
  void move_edits(ArrayList<Edit *> *edits, Track *track, double position, int edit_labels,
                  int edit_plugins, int behaviour);
  void copy_default_keyframe(FileXML *file);
  void paste_default_keyframe(FileXML *file);
  void clear_default_keyframe();
  void clear_automation(double selectionstart, double selectionend);
  void straighten_automation(double selectionstart, double selectionend);
  int move_track_up(Track *track);
  int move_track_down(Track *track);
  int copy_automation(double selectionstart, double selectionend, FileXML *file, int default_only,
                      int autos_only);
  int paste_automation(double selectionstart, FileXML *file, int default_only);

  // 1 when there is nothing to write.
  int copy(double start, double end, int all, FileXML *file, const char *output_path);
  // One TRACK tag; TRACK_OFFSET counts the tracks loaded into existing ones.
  int load(FileXML *file, int &track_offset, uint32_t load_flags);
  void dump();

  EDL *edl;

 private:
  void place(Track *track, int above, Track *placeholder);
  void swap_tracks(Track *a, Track *b);

 private:
  friend class Track;  // a deleted track lowers its kind's total
  int type_totals[2] = {0, 0};
};

#endif
