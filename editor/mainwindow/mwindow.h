// The main controller: made by the program in its GUI mode, it builds the
// settings, preferences, session, plug-in database, theme, project and main
// window in a fixed order (create_objects), runs the main window's event
// loop on its own thread while the caller runs the OpenGL command loop
// (start), and ends the process when it is destroyed. A controller made
// without create_objects serves only its plug-in database and plug-in
// windows; the project, preferences, undo history, theme and progress
// service are then set by whoever made it and stay theirs. The calls into
// the engines are virtual so that a controller with engines can stand in.
#ifndef EDITOR_MAINWINDOW_MWINDOW_H
#define EDITOR_MAINWINDOW_MWINDOW_H

#include <stdint.h>

#include <string>
#include <vector>

#include "base/arraylist.h"
#include "base/thread.h"

class Asset;
class EDL;
class File;
class FileXML;
class GX_Hash;
class GX_ListBoxItem;
class GX_Signals;
class GX_Synchronous;
class MainError;
class MainSession;
class MWindowGUI;
class KeyFrame;
class MainProgress;
class MainUndo;
class Mutex;
class Plugin;
class PluginServer;
class PluginSet;
class Preferences;
class SharedLocation;
class Theme;
class Track;

// The shared-memory limit the program reads at start-up.
#define MWINDOW_SHMMAX_PATH "/proc/sys/kernel/shmmax"

class MWindow : public Thread {
 public:
  MWindow();
  // After create_objects: stops the index builder, trims the index folder,
  // saves the settings and ends the process with status 0.
  ~MWindow() override;
  MWindow(const MWindow &) = delete;
  MWindow &operator=(const MWindow &) = delete;

  // Builds everything, in order. The first two arguments are accepted and
  // not used: the editor always builds its GUI and starts with a new
  // project. An empty CONFIG_PATH means the default settings file.
  void create_objects(int want_gui, int want_new, const char *config_path);
  // Runs the main window on this controller's thread and the OpenGL loop
  // on the caller's; returns when that loop quits.
  void start();
  void run() override;
  // Ends the editor: the main window's loop and the OpenGL loop quit.
  void quit();
  // Writes every owner's settings into the table and the file.
  int save_defaults();
  // Opens the settings: PATH, or the default file when it is empty.
  static void init_defaults(GX_Hash *&defaults, const char *path);
  // The default settings file, its folder made when missing.
  static std::string create_defaults_path();
  // The theme plug-in titled by the preferences' THEME; without one the
  // process ends with status 1.
  void init_theme();
  void init_menus();
  // Deletes the oldest index files beyond the preferences' INDEX_COUNT,
  // each with its table of contents.
  void clean_indexes();
  // Warns through the error report when the shared-memory limit read from
  // PATH is below 0x7fffffff.
  void init_shm(const char *path = MWINDOW_SHMMAX_PATH);

  // The project's file name and the main window's title.
  void set_filename(const char *path);
  // W : H for a frame of WIDTH x HEIGHT; 1 when either is 0.
  static int create_aspect_ratio(float &w, float &h, int width, int height);
  // 1 when a background-rendered frame exists for FRAME.
  int brender_available(int64_t frame);
  // The time format cycle: 0, 1, 2, 3, 4, 5, 8, back to 0.
  static int next_time_format(int format);
  static int prev_time_format(int format);
  void next_time_format();
  void prev_time_format();
  // The loop follows the selection, or the whole project without one.
  void set_loop_boundaries();
  void toggle_loop_playback();
  // Reports every effect and transition of EDL that is not installed.
  void test_plugins(EDL *new_edl, const char *path);

  // Fills the plug-in database from the preferences' plug-in directory,
  // then from each directory of LADSPA_PATH.
  void init_plugins();
  // Opens every plug-in file of one directory listing as a master and
  // keeps those that open.
  void init_plugin_path(const char *directory, const char *filter);
  // Appends the masters with exactly these flags (any realtime flag when
  // IS_REALTIME is negative), then sorts the list by title.
  void create_plugindb(int do_audio, int do_video, int is_realtime,
                       int is_transition, int is_theme,
                       ArrayList<PluginServer *> &plugindb);
  // The master titled TITLE (ignoring case) working on DATA_TYPE (0 audio,
  // 1 video).
  PluginServer *scan_plugindb(const char *title, int data_type);
  void dump_plugins();
  // Attaches a new effect to TRACK whose first keyframe holds the
  // plug-in's default parameters.
  Plugin *insert_effect(const char *title, SharedLocation *shared_location,
                        Track *track, PluginSet *plugin_set, double start,
                        double length, int plugin_type);

  // Plug-in windows, each under the window lock.
  void show_plugin(Plugin *plugin);
  void hide_plugin(Plugin *plugin, int lock);
  void hide_plugins();
  void update_plugin_guis();
  int plugin_gui_open(Plugin *plugin);
  void render_plugin_gui(void *data, Plugin *plugin);
  void render_plugin_gui(void *data, int size, Plugin *plugin);

  // Loading files, placing EDLs into the project, saving and the backup.
  // Every path given is absolute. Returns 0.
  int load_filenames(ArrayList<char *> *filenames, int load_mode,
                     int update_filename = 1);
  int load_filenames(const std::vector<std::string> &filenames, int load_mode,
                     int update_filename = 1);
  // Fills the empty NEW_EDL with default tracks around NEW_ASSET. LABELS
  // (recorded label positions) may be null.
  int asset_to_edl(EDL *new_edl, Asset *new_asset,
                   ArrayList<double> *labels = nullptr);
  // Places EDLS into the project by LOAD_MODE. Changes the project only: no
  // undo step, no redraw, nothing sent to the engines.
  int paste_edls(ArrayList<EDL *> *new_edls, int load_mode, Track *first_track,
                 double current_position, int edit_labels, int edit_plugins,
                 int overwrite);
  // Pastes the project XML in FILE (a clipboard text) at POSITION.
  void insert(double position, FileXML *file, int edit_labels,
              int edit_plugins, EDL *parent_edl = nullptr);
  // Wraps each asset into an EDL of its own and pastes them all.
  void load_assets(ArrayList<Asset *> *new_assets, double position,
                   int load_mode, Track *first_track,
                   ArrayList<double> *labels, int edit_labels,
                   int edit_plugins, int overwrite);
  // Pastes the session's dragged assets and clips; 1 when there were any.
  int paste_assets(double position, Track *dest_track, int overwrite);
  // Writes the project to the per-user backup file.
  void save_backup();
  // The per-user backup file, absolute.
  static std::string backup_path();
  // Writes the project XML to PATH through a temporary file beside it,
  // which replaces PATH only once it is completely on disk. Returns the
  // characters of the XML text (the declaration line not counted), or -1
  // with the system's reason in ERROR.
  int save_project(const char *path, const char *output_path,
                   std::string &error);
  // Marks the project as changed or saved, in the session and the undo
  // history.
  void set_changes_made(int value);

  // What loading and saving ask of the rest of the editor. Where a service
  // is not part of this build yet they do what can be done without it.
  // The status bar's message, in COLOR (-1 the default colour).
  virtual void show_status(const char *text, int color = -1);
  // The status bar's default message.
  virtual void default_status();
  // Stops the compositor's and the viewer's playback.
  virtual void stop_playback();
  // Empties every file, frame and waveform cache.
  virtual void reset_caches();
  virtual void remove_asset_from_caches(Asset *asset);
  // Redraws everything after a load and refreshes the compositor.
  virtual void update_project(int load_mode);
  // The background index builder.
  virtual void interrupt_indexes();
  virtual void queue_index(File *file, Asset *asset);
  virtual void start_index_build();
  // The recent-loads list of the File menu.
  virtual void add_recent_load(const char *path);
  // Asks for the format of a file that was not recognised, the asset
  // filled with the raw-audio settings. 1 when the user cancels. Without a
  // format dialog the file is not loaded.
  virtual int ask_raw_format(Asset *asset, const char *text);
  // The last text given to show_status (for the status bar's owner).
  std::string status_text;
  int status_color = -1;

  // Hands a change of the project to the playback engines.
  virtual void sync_parameters(int change_type);
  virtual void restart_brender();
  // Redraws the timeline's overlays after keyframes changed.
  virtual void draw_overlays();

  GX_Synchronous *playback_3d;
  GX_Signals *sighandler;
  MainError *mainerror;
  GX_Hash *defaults;
  MainSession *session;
  MWindowGUI *gui;
  ArrayList<GX_ListBoxItem *> colormodels;
  ArrayList<GX_ListBoxItem *> interlace_project_modes;
  ArrayList<GX_ListBoxItem *> interlace_asset_modes;
  ArrayList<GX_ListBoxItem *> interlace_asset_fixmethods;
  // The background renderer (none is made yet) under its lock.
  void *brender;
  Mutex *brender_lock;
  void *dvb_input;
  Mutex *dvb_input_lock;
  // Set by create_objects: this controller runs the editor.
  int started;

  Preferences *preferences;
  EDL *edl;
  MainUndo *undo;
  Theme *theme;
  MainProgress *mainprogress;
  ArrayList<PluginServer *> *plugindb;
  ArrayList<PluginServer *> *plugin_guis;
  Mutex *plugin_gui_lock;
};

#endif
