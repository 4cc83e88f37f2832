// The project. For now the load mask, the process-wide object ids that every
// project object, asset included, takes at construction, and what the
// automation and edit lists ask of their project: the session, the local
// session, the asset list and the time comparisons.
#ifndef EDITOR_MODEL_EDL_H
#define EDITOR_MODEL_EDL_H

#include <stdint.h>

#include "base/arraylist.h"

class Asset;
class Edits;
class GX_Hash;
class Assets;
class EDLSession;
class FileXML;
class Labels;
class LocalSession;
class Mutex;
class PluginServer;
class SharedLocation;
class TrackHeights;
class Track;
class Tracks;

#define EDL_PATH_SIZE 2048

// What loading a project, a paste or an undo step replaces.
#define LOAD_EDITS 0x1
#define LOAD_PLUGINS 0x2
#define LOAD_LABELS 0x10
#define LOAD_AUDIO_CONFIG 0x20
#define LOAD_VIDEO_CONFIG 0x40
#define LOAD_ASSETS 0x80
#define LOAD_SESSION 0x100
#define LOAD_ALL 0xffffffff

class EDL {
 public:
  // No parts yet: create_objects makes them and the EDL then owns them.
  // Parts attached by hand belong to whoever attached them.
  EDL(EDL *parent_edl = nullptr);
  ~EDL();
  EDL(const EDL &) = delete;

  // The tracks, local session and labels; for a top EDL also the asset
  // list and the session, which a child shares with its parent.
  void create_objects();
  void create_default_tracks();
  EDL &operator=(EDL &edl);
  void copy_all(EDL *edl);
  void copy_session(EDL *edl, int session_only = 0);
  void copy_assets(EDL *edl);
  void copy_clips(EDL *edl);
  EDL *add_clip(EDL *edl);

  // The project XML of [START, END]: the whole project with ALL set, else
  // a clipboard range of the armed tracks. With REWIND the text is ended
  // and ready to read.
  int copy(double start, double end, int all, int is_clip, int is_vwindow, FileXML *file,
           ArrayList<PluginServer *> *plugindb, const char *output_path, int rewind_it);
  int save_xml(ArrayList<PluginServer *> *plugindb, FileXML *file, const char *output_path,
               int is_clip, int is_vwindow);
  int load_xml(ArrayList<PluginServer *> *plugindb, FileXML *file, uint32_t load_flags);

  void clear(double start, double end, int clear_labels, int clear_plugins);
  void paste_silence(double start, double end, int edit_labels, int edit_plugins);
  void trim_selection(double start, double end, int edit_labels, int edit_plugins);
  void modify_edithandles(double oldposition, double newposition, int currentend, int handle_mode,
                          int edit_labels, int edit_plugins);
  void modify_pluginhandles(double oldposition, double newposition, int currentend, int handle_mode,
                            int edit_labels, Edits *trim_edits);
  // Pastes a recorded file into the armed tracks from FIRST_TRACK on.
  void insert_asset(Asset *new_asset, double position, Track *first_track = nullptr,
                    ArrayList<double> *record_labels = nullptr);
  void remove_from_project(ArrayList<Asset *> *assets);
  void remove_from_project(ArrayList<EDL *> *clips);
  void resample(double old_rate, double new_rate, int data_type);
  void rechannel();
  void synchronize_params(EDL *edl);
  void update_assets(EDL *edl);
  void set_index_file(Asset *asset);
  void get_shared_plugins(Track *source, ArrayList<SharedLocation *> *plugin_locations);
  void calculate_conformed_dimensions(int single_channel, float &w, float &h);
  void save_defaults(GX_Hash *defaults);
  void load_defaults(GX_Hash *defaults);
  void optimize();
  void set_inpoint(double position);
  void set_outpoint(double position);
  void new_folder(const char *folder);
  void delete_folder(const char *folder);
  void set_project_path(const char *path);
  void boundaries();
  void get_shared_tracks(Track *track, ArrayList<SharedLocation *> *module_locations);
  double get_aspect_ratio();
  // -1 when both render the same, else the first time they may differ.
  double equivalent_output(EDL *edl);
  void dump();
  // Pixels of all tracks stacked, and of the longest track.
  int get_tracks_height(TrackHeights *theme);
  int64_t get_tracks_width();

  // 1 when two times (or unit counts) are the same within the project's
  // tolerance: half a frame with the cursor on frames, else one sample.
  int equivalent(double position1, double position2);
  // A time moved onto a frame boundary when the cursor is on frames.
  double align_to_frame(double position, int round);

  // A new process-unique id, taken under id_lock.
  static int next_id();

  ArrayList<char *> folders;
  ArrayList<EDL *> clips;
  EDL *vwindow_edl;
  int vwindow_edl_shared;
  Tracks *tracks;
  Labels *labels;
  char project_path[EDL_PATH_SIZE];
  int id;

  EDL *parent_edl;
  EDLSession *session;
  LocalSession *local_session;
  Assets *assets;

  // Made once by main before any project object exists.
  static Mutex *id_lock;

 private:
  // Set by create_objects: the parts are then this EDL's to delete.
  int owns_parts;
  void copy_assets(double start, double end, FileXML *file, int all,
                   ArrayList<PluginServer *> *plugindb, const char *output_path);
};

#endif
