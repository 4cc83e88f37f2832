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

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/arraylist.h"
#include "base/thread.h"
#include "editor/devices/devicehost.h"
#include "editor/engine/enginehost.h"
#include "editor/fileio/threadindexer.h"

class BRender;
class Asset;
class CacheBase;
class CICache;
class EDL;
class ExportEDL;
class BatchRenderThread;
class Render;
class File;
class FileXML;
class FrameCache;
class GX_Hash;
class GX_Window;
class GX_ListBoxItem;
class GX_Signals;
class GX_Synchronous;
class Zoririvi3D;
class MainError;
class MainIndexes;
class MainSession;
class MWindowGUI;
class KeyFrame;
class MainProgress;
class MainUndo;
class MenuEffectThread;
class PluginDialogThread;
class Mutex;
class Plugin;
class PluginServer;
class PluginSet;
class Preferences;
class RemoveThread;
class ResizeTrackThread;
class SigHandler;
class SplashGUI;
class TipWindow;
class SharedLocation;
class Theme;
class Track;
// Used by the editing commands.
class Edit;
class FileXML;
class CWindow;
class VWindow;
class AssetEdit;
class AssetRemoveThread;
class GWindow;
class LevelWindow;
class PlaybackEngine;
class GX_Clipboard;
class GX_WindowBase;
class MainMenu;
class Transition;

// The shared-memory limit the program reads at start-up.
#define MWINDOW_SHMMAX_PATH "/proc/sys/kernel/shmmax"

class MWindow : public Thread,
                public IndexerHost,
                public DeviceHost,
                public EngineHost {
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
  // The same under the main window's lock, under which the other threads
  // write the table: for the saves after the OpenGL loop has quit.
  int save_defaults_locked();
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
  // Background rendering (mwindowbrender.cpp): started, restarted or ended
  // as the preferences' USE_BRENDER says; stopped for a foreground render.
  void init_brender();
  void stop_brender();
  // Background rendering starts at the selection start from now on: the
  // project keeps it, the renderer restarts and the canvas shows the line.
  // On the main window's thread, its lock held.
  void set_brender_start();
  // On the main window's thread, its lock held: the time bar shows the
  // range the background renderer finished.
  void redraw_brender();
  // Points ASSET at the background renderer's frames, when it runs.
  void brender_frames(Asset *asset) override;
  // The message that wakes the main window for redraw_brender.
  unsigned long brender_atom = 0;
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
  // The start-up's scan: the plug-ins, then the splash window tells that
  // the windows are being made.
  void scan_plugins();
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
  // Closes the windows of effects no longer in the project, then updates
  // the others from their effects.
  void update_plugin_guis();
  int plugin_gui_open(Plugin *plugin) override;
  void render_plugin_gui(void *data, Plugin *plugin) override;
  void render_plugin_gui(void *data, int size, Plugin *plugin) override;

  // What the engines and the devices ask of the controller.
  Preferences *engine_preferences() override;
  ArrayList<PluginServer *> *engine_plugindb() override;
  void set_actual_frame_rate(float framerate) override;
  GX_Hash *device_defaults() override;
  GX_Theme *device_theme() override;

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
  void insert(double position, FileXML *file, int edit_labels, int edit_plugins,
              EDL *parent_edl = nullptr);
  // Wraps each asset into an EDL of its own and pastes them all.
  void load_assets(ArrayList<Asset *> *new_assets, double position,
                   int load_mode, Track *first_track, ArrayList<double> *labels,
                   int edit_labels, int edit_plugins, int overwrite);
  // Pastes the session's dragged assets and clips; 1 when there were any.
  int paste_assets(double position, Track *dest_track, int overwrite);
  // A recent load of the File menu: PATH replaces the project.
  void load_previous(const char *path);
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
  // Drops what the caches hold of ASSET; files lent out stay.
  virtual void remove_asset_from_caches(Asset *asset);
  // Redraws everything after a load and refreshes the compositor.
  virtual void update_project(int load_mode);
  // The background index builder: QUEUE_INDEX queues an asset whose index
  // file is missing or stale; START_INDEX_BUILD marks the project's assets
  // whose index file is valid as ready to draw and wakes the builder.
  virtual void queue_index(File *file, Asset *asset);
  virtual void start_index_build();
  // Start-up step: makes MAININDEXES and starts its thread.
  void init_indexes();
  // From the builder's thread once ASSET's index is written: the main
  // window is asked to redraw it on its own thread.
  void index_built(Asset *asset);
  // On the main window's thread, its lock held: the project's assets whose
  // index was built are marked ready and their waveforms drawn.
  void redraw_indexes();
  MainIndexes *mainindexes = nullptr;
  // The message that wakes the main window for redraw_indexes; 0 until the
  // main window exists.
  unsigned long index_atom = 0;
  std::mutex index_lock;
  // Paths whose index was built since the last redraw_indexes, under
  // INDEX_LOCK.
  std::vector<std::string> built_indexes;
  // The recent-loads list of the File menu.
  virtual void add_recent_load(const char *path);
  // Asks for the format of a file that was not recognised, the asset
  // filled with the raw-audio settings. 1 when the user cancels, and
  // always without a main window to ask in.
  virtual int ask_raw_format(Asset *asset, const char *text);
  // The last text given to show_status (for the status bar's owner).
  std::string status_text;
  int status_color = -1;

  // Hands a change of the project to the playback engines.
  virtual void sync_parameters(int change_type);
  virtual void restart_brender();
  // Redraws the timeline's overlays after keyframes changed.
  virtual void draw_overlays();

  // ---- Editing commands, points and labels, navigation and zoom ----
  // Range editing and the clipboard. The range is the selection, or the
  // in and out points when the selection is a bare cursor.
  int copy(double start, double end);
  void copy();
  void cut();
  void paste();
  int paste(double start, double end, FileXML *file, int edit_labels,
            int edit_plugins);
  void clear(int force);
  void clear_entry();
  void paste_silence();
  void mute_selection();
  void trim_selection();
  void splice(EDL *source);
  void overwrite(EDL *source);
  void copy_automation();
  int cut_automation();
  int paste_automation();
  void clear_automation();
  void straighten_automation();
  int copy_default_keyframe();
  int cut_default_keyframe();
  int paste_default_keyframe();
  int clear_default_keyframe();
  // The text of the main clipboard, checked and bounded: null when it is
  // empty, too long or not text. The caller deletes it with delete [].
  char *read_clipboard();
  // The longest clipboard text read, in bytes.
  static int64_t clipboard_max;
  void write_clipboard(const char *text);

  // Tracks, effects, transitions, handle drags and sizes.
  int add_video_track(int above, Track *dst);
  int add_audio_track(int above, Track *dst);
  void add_video_track_entry(Track *dst = nullptr);
  void add_audio_track_entry(int above = 0, Track *dst = nullptr);
  void delete_track();
  void delete_track(Track *track);
  void delete_tracks();
  void move_tracks_up();
  void move_tracks_down();
  void move_track_up(Track *track);
  void move_track_down(Track *track);
  void concatenate_tracks();
  void insert_effects_cwindow(Track *dest_track);
  void insert_effects_canvas(double start, double length);
  void move_plugins_up(PluginSet *plugin_set);
  void move_plugins_down(PluginSet *plugin_set);
  void move_effect(Plugin *plugin, PluginSet *plugin_set, Track *track,
                   int64_t position);
  void paste_video_transition();
  void paste_audio_transition();
  void paste_transition();
  void paste_transition_cwindow(Track *dest_track);
  void detach_transition(Transition *transition);
  int modify_edithandles();
  int modify_pluginhandles();
  void finish_modify_handles();
  void move_edits(ArrayList<Edit *> *edits, Track *track, double position,
                  int behaviour);
  void map_audio(int pattern);
  void crop_video();
  void resize_track(Track *track, int w, int h);
  void match_output_size(Track *track);
  void asset_to_size();
  void asset_to_rate();
  void new_folder(const char *new_folder);
  void delete_folder(const char *folder);

  // In and out points, labels, selection, clips and the undo entry points.
  void set_inpoint(int is_mwindow);
  void set_outpoint(int is_mwindow);
  void delete_inpoint();
  void delete_outpoint();
  int toggle_label(int is_mwindow);
  void clear_labels();
  int clear_labels(double start, double end);
  void select_point(double position);
  void select_all();
  void to_clip();
  void undo_entry(GX_WindowBase *calling_window);
  void redo_entry(GX_WindowBase *calling_window);

  // Navigation and zoom of the timeline; none of them records undo.
  int samplemovement(int64_t view_start);
  int move_left(int64_t distance = 0);
  int move_right(int64_t distance = 0);
  void find_cursor();
  int goto_start();
  int goto_end();
  int prev_edit_handle(int extend);
  int next_edit_handle(int extend);
  int prev_label(int extend);
  int next_label(int extend);
  int trackmovement(int64_t track_start);
  int move_up(int64_t distance = 0);
  int move_down(int64_t distance = 0);
  int zoom_sample(int64_t zoom_sample, int64_t view_start);
  int zoom_in_sample(double position);
  int expand_sample(double position);
  int fit_selection();
  int zoom_amp(int64_t zoomy);
  int zoom_in_y();
  int expand_y();
  int zoom_track(int64_t zoom_track);
  int zoom_in_t();
  int expand_t();
  void change_currentautorange(int autogrouptype, int increment, int changemax);
  void expand_autos(int changeall_autogrouptypes, int domin, int domax);
  void shrink_autos(int changeall_autogrouptypes, int domin, int domax);
  void fit_autos(int doall);

  // What the editing commands ask of windows and services built
  // elsewhere. Each stands in for its owner and does what can be done
  // without it; a controller with those windows overrides them.
  virtual void edit_save_backup();
  // Places clipboard XML at POSITION in the armed tracks.
  virtual int edit_insert(double position, FileXML *file, int edit_labels,
                          int edit_plugins);
  virtual void edit_redraw(int scrollbars, int canvas, int timebar, int zoombar,
                           int patchbay, int clock, int buttonbar = 0);
  // The insertion point moved: every display of it follows at once (the
  // clock, the drawn cursor, the ruler and the zoom bar's fields).
  virtual void edit_update_position();
  // The compositor: CWindow::update with these flags.
  virtual void edit_update_cwindow(int position, int overlays, int tool,
                                   int active, int timebar);
  // The project after an edit to the compositor's engine, as
  // sync_parameters (CHANGE) does.
  virtual void edit_send_frame(int change);
  // Stops the compositor's playback through the main window's transport,
  // without redrawing the frame. With WAIT_TRACKING it returns once the
  // tracking thread has stopped, which locks the windows: the caller then
  // holds no window lock.
  virtual void edit_stop_playback(int wait_tracking = 0);
  // 1 and the engine's tracking position while the compositor plays.
  virtual int edit_playing_position(double &position);
  virtual void edit_update_timebars();
  virtual void edit_update_assets();
  virtual void edit_update_plugin_states();
  // The clip editor takes the new clip over.
  virtual void edit_open_clip(EDL *clip);
  virtual void edit_show_message(const char *text);
  virtual void edit_show_error(const char *text);
  // The track canvas's width in pixels and whether the main window and
  // its scroll bars exist.
  virtual int edit_canvas_w();
  virtual int edit_have_mwindow();
  virtual int edit_have_hscroll();
  virtual int edit_have_vscroll();
  // 1 while Shift is held in the main window.
  virtual int edit_shift_down();
  virtual GX_Clipboard *edit_clipboard();
  // Loads a project chosen from the recent files.
  virtual void edit_load_file(const char *path);
  // Starts rendering an effect of TITLE (null: none chosen yet) over the
  // selection, for audio (VIDEO 0) or video.
  virtual void edit_render_effect(int video, const char *title);
  // The Quit item: asks to save, then ends the editor.
  virtual void edit_quit();
  // The overlays window: shown, raised and ticked in the Window menu.
  void show_gwindow();
  // Makes the overlays window, hidden; its thread starts with the others.
  void init_gwindow();
  // The end of start-up: the levels and overlays windows whose switches are
  // on are shown, in that order; then the menus' recent entries are read
  // and the main window is drawn, shown and raised.
  void show_windows();
  // The overlays window.
  // The automation group whose value range the zoom bar shows.
  int zoombar_showautotype = 0;
  GWindow *gwindow = nullptr;
  // ---- end of the editing commands ----

  // ---- Transport, meters, levels window ----
  // The compositor's playback engine, the one engine every transport
  // drives: the project's audio to the session's audio device, its video to
  // the compositor's canvas.
  virtual PlaybackEngine *cwindow_engine();
  PlaybackEngine *compositor_engine = nullptr;
  // The compositor window, made hidden at start-up by init_compositor; its
  // thread starts with the controller's.
  CWindow *cwindow = nullptr;
  // The asset window, made hidden at start-up; its thread starts with the
  // controller's. Shown and ticked by show_awindow, whose caller holds no
  // window lock (the asset window's comes before the main window's).
  class AWindow *awindow = nullptr;
  void init_awindow();
  void show_awindow();
  int init_compositor();
  // Shows and raises the compositor and ticks its Window menu entry; the
  // caller holds no window lock (the compositor's comes before the main
  // window's).
  void show_cwindow();
  // Makes the compositor, once, and hands its engine to the main window's
  // transport as COMPOSITOR_ENGINE. Deleted by delete_playback and by the
  // destructor.
  void init_playback();
  void init_3d();
  void delete_playback();
  // The quit's end: the compositor's playback stops for good and its
  // devices close, while the compositor and its engine stay for the
  // threads that still reach them; no window lock is held.
  void stop_playback_for_quit();
  // Clears the over indicators of every meter of the program, each under
  // its window's lock.
  void reset_meters();
  // The levels window: made hidden at start-up, shown from the Window menu
  // or at the end of start-up when its switch is on. Its thread starts
  // with the controller's.
  void init_lwindow();
  void show_lwindow();
  // Shows and raises WINDOW under its own lock (LOCATION names the caller).
  static void show_raised(GX_Window *window, const char *location);
  // The levels window's meters follow playback: LEVELS, one per output
  // channel, from the tracking thread, under the levels window's lock.
  void update_lwindow_meters(double *levels);
  void stop_lwindow_meters();
  LevelWindow *lwindow = nullptr;
  // ---- end of the transport ----

  // ---- The viewer (mwindowviewer.cpp) ----
  // Made hidden at start-up; shown at the end of start-up when
  // "SHOW_VWINDOW" is on, and from the Window menu. Its thread starts with
  // the controller's.
  VWindow *vwindow = nullptr;
  void init_vwindow();
  // Shows and raises the viewer and ticks its Window menu entry; the caller
  // holds no window lock (the viewer's comes before the main window's).
  void show_vwindow();
  // The viewer shows ASSET (one of the project's assets) or CLIP (one of
  // the project's clips; none clears it). For the asset window's view
  // action and double click: the caller holds neither the viewer's nor
  // the main window's lock.
  void view_asset(Asset *asset);
  void view_clip(EDL *clip);
  // The asset info dialog on ASSET, one of the project's (the asset
  // window's "Info..." on an asset); made by its first use.
  void edit_asset_info(Asset *asset);
  AssetEdit *asset_edit = nullptr;
  // "Remove from disk" of the asset window: asks, naming the files of
  // ASSETS, then deletes exactly those and removes ASSETS and CLIPS from
  // the project. The lists are copied at once. Made by its first use.
  void ask_remove_assets_from_disk(ArrayList<Asset *> *assets,
                                   ArrayList<EDL *> *clips);
  AssetRemoveThread *asset_remove = nullptr;
  // "Remove from project" of the asset window: the picked assets and clips
  // (the session's drag lists) leave the project. See below.
  void remove_assets_from_project(int push_undo);
  // ASSETS and CLIPS that are still the project's leave it: the assets
  // leave the caches, every edit that plays one of them goes from the
  // tracks of the project, its clips and the viewer's source, and the
  // viewer lets go of a source that goes. With PUSH_UNDO the step is
  // "remove assets". Then the main window redraws, the asset window is
  // asked to refresh and the compositor renews everything. The caller
  // holds neither the viewer's nor the main window's lock.
  void remove_assets_from_project(int push_undo, ArrayList<Asset *> *assets,
                                  ArrayList<EDL *> *clips);

  // The preferences window's thread, made with its Settings menu item.
  class PreferencesThread *preferences_thread = nullptr;

  Zoririvi3D *playback_3d;
  SigHandler *sighandler;
  MainError *mainerror;
  GX_Hash *defaults;
  MainSession *session;
  // The index builders' host (mwindowindexer.cpp): the preferences, the
  // locate-file dialog for media files that went missing, and the
  // project's assets moved to the file located.
  Preferences *indexer_preferences() override;
  std::string locate_missing_file(ThreadIndexer *indexer,
                                  Asset *asset) override;
  void cancel_question(GX_FileBox *question) override;
  void relocate_assets(const char *old_path, const char *new_path) override;

  MWindowGUI *gui;
  ArrayList<GX_ListBoxItem *> colormodels;
  ArrayList<GX_ListBoxItem *> interlace_project_modes;
  ArrayList<GX_ListBoxItem *> interlace_asset_modes;
  ArrayList<GX_ListBoxItem *> interlace_asset_fixmethods;
  // The background renderer while USE_BRENDER is on, under its lock.
  BRender *brender;
  // The program started as the background node; empty: this program.
  std::string brender_program;
  Mutex *brender_lock;
  void *dvb_input;
  Mutex *dvb_input_lock;
  // Set by create_objects: this controller runs the editor.
  int started;
  // The thread that asked for the quit, which ends right after asking; 0
  // until then.
  std::atomic<pthread_t> quit_thread;

  Preferences *preferences;
  // The Buz output channels (edited on the playback page) and the
  // Video4Linux2 JPEG channels, loaded at start-up.
  class ChannelDB *channeldb_buz;
  class ChannelDB *channeldb_v4l2jpeg;
  EDL *edl;
  MainUndo *undo;
  Theme *theme;
  MainProgress *mainprogress;
  ArrayList<PluginServer *> *plugindb;
  ArrayList<PluginServer *> *plugin_guis;
  Mutex *plugin_gui_lock;

  // The main window frame and the program around it.
  // Start-up steps: the background file removal, the splash window shown
  // centred on the screen and removed at the end, the fatal-signal file
  // closing, the caches of the timeline's drawing and the tip of the day.
  void init_remove_thread();
  void show_splash();
  void hide_splash();
  void init_signals();
  void init_cache();
  void init_gui();
  void init_tipwindow();
  // The plug-in scan's progress in the splash window, when there is one:
  // the number of files to look at, then a title to show, or null to
  // advance the bar by one file.
  void splash_length(int64_t total);
  void splash_progress(const char *title);
  // Stops the index build under way and waits for it.
  void interrupt_indexes();
  // Trims the four caches of the timeline's drawing to the cache size.
  void age_caches();
  // The same over caches that may be missing: while the memory they use
  // exceeds LIMIT, the cache with the oldest item loses it.
  static void age_caches(int64_t limit, CICache *audio_cache,
                         CICache *video_cache, CacheBase *frame_cache,
                         CacheBase *wave_cache);
  void reset_caches();
  // The session switches shown in several windows.
  void set_editing_mode(int new_editing_mode);
  void toggle_editing_mode();
  void set_auto_keyframes(int value);
  void set_labels_follow_edits(int value);
  // Closes the plug-in windows whose effect left the project or changed
  // its plug-in; refreshes the titles of the others.
  void update_plugin_states();
  void update_plugin_titles();
  // With plugin_gui_lock held: closes the windows whose effect left the
  // project and, with RETITLED, those whose effect changed its plug-in.
  void close_stale_plugin_guis(int retitled);
  // Recomputes the default window layout and moves the windows there.
  void tile_windows();
  // The status bar tells the time format now in use.
  void show_time_format();

  RemoveThread *remove_thread;
  SplashGUI *splash_window;
  // The splash picture, kept while the window shows it.
  class VFrame *splash_picture;
  TipWindow *twindow;
  CICache *audio_cache = nullptr;
  CICache *video_cache = nullptr;
  FrameCache *frame_cache = nullptr;
  // The timeline's waveform cache, once it is made.
  CacheBase *wave_cache = nullptr;
  // The edit-list export: its thread and dialog, made by the first choice
  // of its menu item.
  ExportEDL *exportedl = nullptr;
  // The render controller: its thread and dialog, made by the first
  // choice of File > Render....
  Render *render = nullptr;
  // The batch render list and its dialog, made by the first choice of
  // File > Batch Render....
  BatchRenderThread *batch_render = nullptr;

  // The patch bay and the timeline's popup menus (editor/timeline/
  // mwindowpatch.cpp): the effect dialog for attaching (PLUGIN null) or
  // changing an effect of TRACK, and the resize dialog of the track at
  // NUMBER in the track list.
  virtual void start_plugin_dialog(Track *track, Plugin *plugin,
                                   const char *title);
  virtual void start_resize_track(Track *track, int number);
  // The resize dialog's thread, made by its first request; one dialog at a
  // time.
  ResizeTrackThread *resize_track_thread = nullptr;
  // The attach-effect dialog's thread, made by its first request.
  PluginDialogThread *plugin_dialog_thread = nullptr;
  // The render-effect commands of the Audio and Video menus, each made by
  // its first use (editor/plugins/menueffects.cpp).
  MenuEffectThread *effect_threads[2] = {nullptr, nullptr};
};

#endif
