/*
 * Brings the editor up, ties its windows, project, plug-ins and settings together, and takes it
 * down again. create_objects builds the parts in order of need: settings, preferences, plug-ins,
 * theme, project, windows, undo. start() then sets the windows' threads going and gives the
 * calling thread to the OpenGL server until quit() ends both loops, after which the destructor
 * stops playback, saves the settings and ends the process. Plug-in masters stay in plugindb for
 * the whole run and are copied for use, and the open plug-in windows are guarded by
 * plugin_gui_lock.
 */
#include "editor/mainwindow/mwindow.h"
#include "editor/windows/awindow.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/vwindow.h"

#include <dirent.h>
#include <dlfcn.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

#include "base/filesystem.h"
#include "base/gxhash.h"
#include "base/gxsignals.h"
#include "base/units.h"
#include "base/mutex.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/transportque.h"
#include "colormodels/colormodels.h"
#include "colormodels/interlacemodes.h"
#include "editor/fileio/mainindexes.h"
#include "editor/mainwindow/commandline.h"
#include "editor/mainwindow/gwindow.h"
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainprogress.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/resizetrackthread.h"
#include "editor/plugins/menueffects.h"
#include "editor/plugins/plugindialog.h"
#include "editor/mainwindow/theme.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/pluginset.h"
#include "editor/model/tracks.h"
#include "editor/model/transition.h"
#include "toolkit/gxlistboxitem.h"
#include "editor/compositing/zoririvi3d.h"
#include "toolkit/gxsynchronous.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/plugins/pluginserver.h"
#include "editor/render/brender.h"

// Makes just the locks, the databases and the empty lists; the rest stays null until
// create_objects, which is why many methods test their pointers first.
MWindow::MWindow()
    : Thread(1, 0, 0),
      playback_3d(nullptr),
      sighandler(nullptr),
      mainerror(nullptr),
      defaults(nullptr),
      session(nullptr),
      gui(nullptr),
      brender(nullptr),
      brender_lock(new Mutex("MWindow::brender_lock")),
      dvb_input(nullptr),
      dvb_input_lock(new Mutex("MWindow::dvb_input_lock")),
      started(0),
      quit_thread(0),
      preferences(nullptr),
      channeldb_buz(new ChannelDB),
      channeldb_v4l2jpeg(new ChannelDB),
      edl(nullptr),
      undo(nullptr),
      theme(nullptr),
      mainprogress(nullptr),
      plugindb(new ArrayList<PluginServer *>),
      plugin_guis(new ArrayList<PluginServer *>),
      plugin_gui_lock(new Mutex("MWindow::plugin_gui_lock")),
      remove_thread(nullptr),
      splash_window(nullptr),
      splash_picture(nullptr),
      twindow(nullptr) {}

// There are two ways through. After create_objects has run, the block below ends the process with
// _exit and nothing after it is reached. An object that was never started is taken apart member by
// member instead.
MWindow::~MWindow() {
  if (started) {
    // The main window's loop has quit, and the thread that asked for the
    // quit is ending: both are waited for.
    Thread::join();
    if (pthread_t asking = quit_thread.load()) Thread::join_listed(asking);
    // Playback ends first, so the audio device is closed: the compositor's
    // engine stops its thread and lets go of its render engine. The
    // compositor itself, the other windows, the engines and the project
    // are left to the end of the process: the threads of the other windows
    // still run and reach the compositor (a plug-in window's change, a drag
    // from the asset window, the preferences), and its stopped engine only
    // takes commands that nothing runs.
    stop_playback_for_quit();
    // The index builder ends before its folder is trimmed.
    delete mainindexes;
    mainindexes = nullptr;
    // The background node ends, and its socket and private folder go.
    brender_lock->lock("MWindow::~MWindow");
    // Deleted and cleared under brender_lock, so a thread that takes the lock finds either a live
    // node or null.
    delete brender;
    brender = nullptr;
    brender_lock->unlock();
    clean_indexes();
    save_defaults_locked();
    // The threads of closed dialogs and stopped engines are collected; the
    // ones still running end with the process.
    Thread::join_finished();
    // _exit does not flush the standard streams or run exit handlers and static destructors, so
    // pending output has to be pushed out here.
    fflush(stdout);
    fflush(stderr);
    _exit(0);
  }
  delete_playback();
  delete mainindexes;
  // An open resize dialog is closed and its thread joined.
  delete resize_track_thread;
  delete plugin_dialog_thread;
  for (MenuEffectThread *thread : effect_threads) delete thread;
  // The windows' plug-in instances were copied from the masters and go before them.
  hide_plugins();
  plugindb->remove_all_objects();
  delete plugindb;
  delete plugin_guis;
  delete plugin_gui_lock;
  delete brender_lock;
  delete dvb_input_lock;
  delete channeldb_buz;
  delete channeldb_v4l2jpeg;
  colormodels.remove_all_objects();
  interlace_project_modes.remove_all_objects();
  interlace_asset_modes.remove_all_objects();
  interlace_asset_fixmethods.remove_all_objects();
}

void MWindow::init_plugins() {
  // The plug-in directory first, then each directory of LADSPA_PATH (":"
  // between them; empty pieces are skipped).
  std::vector<std::pair<std::string, const char *>> directories;
  if (preferences)
    directories.emplace_back(preferences->global_plugin_dir,
                             "[*.plugin][*.so]");
  const char *ladspa_path = getenv("LADSPA_PATH");
  std::string list = ladspa_path ? ladspa_path : "";
  size_t begin = 0;
  // The piece after the last colon is handled with colon set to the list's size, which moves begin
  // past the size and ends the loop. "/a::/b" gives "/a", an empty piece that is skipped, and
  // "/b".
  while (ladspa_path && begin <= list.size()) {
    size_t colon = list.find(':', begin);
    if (colon == std::string::npos) colon = list.size();
    std::string directory = list.substr(begin, colon - begin);
    if (!directory.empty()) directories.emplace_back(directory, "*.so");
    begin = colon + 1;
  }
  // The splash window's bar counts every listed entry of all directories.
  int64_t total = 0;
  // The files are counted in a pass of their own because the splash bar needs its full length
  // before the first plug-in is opened.
  for (auto &directory : directories) {
    FileSystem fs;
    fs.set_filter(directory.second);
    fs.update(directory.first.c_str());
    total += fs.total_files();
  }
  splash_length(total);
  for (auto &directory : directories)
    init_plugin_path(directory.first.c_str(), directory.second);
}

// A master that opened goes into the database, closed again at once.
static void keep_master(MWindow *mwindow, ArrayList<PluginServer *> *plugindb,
                        PluginServer *server) {
  plugindb->append(server);
  server->close_plugin();
  mwindow->splash_progress(server->title ? gettext(server->title) : "");
}

// Opens each file that passes the filter and keeps a master for each plug-in found. A master that
// is kept belongs to plugindb; a server that did not open is deleted here.
void MWindow::init_plugin_path(const char *directory, const char *filter) {
  // Opened just to learn whether the directory can be read; FileSystem does the listing.
  DIR *dir = opendir(directory);
  if (!dir) {
    fprintf(stderr, "MWindow::init_plugins: couldn't open %s directory\n",
            directory);
    return;
  }
  closedir(dir);
  FileSystem fs;
  fs.set_filter(filter);
  fs.update(directory);
  for (int i = 0; i < fs.total_files(); i++) {
    FileItem *entry = fs.get_entry(i);
    if (entry->is_dir) continue;
    char path[FILESYSTEM_PATH_MAX + 1];
    snprintf(path, sizeof(path), "%s", entry->path);
    fs.complete_path(path);
    PluginServer *server = new PluginServer(path);
    // Index -1 asks what the file is: it opens as a plug-in of the editor or is reported as a
    // LADSPA library, whose plug-ins are then opened by number.
    int result = server->open_plugin(1, preferences, nullptr, nullptr, -1);
    if (result == PLUGINSERVER_OK) {
      keep_master(this, plugindb, server);
    } else if (result == PLUGINSERVER_IS_LAD) {
      // One master per plug-in of the library, up to the first index the
      // library has no plug-in at.
      delete server;
      // A library with three plug-ins yields masters for 0, 1 and 2 and stops at 3. Each index
      // needs a new server, since the one before now belongs to plugindb.
      for (int index = 0;; index++) {
        server = new PluginServer(path);
        if (server->open_plugin(1, preferences, nullptr, nullptr, index) !=
            PLUGINSERVER_OK) {
          delete server;
          break;
        }
        keep_master(this, plugindb, server);
      }
    } else {
      delete server;
    }
    splash_progress(nullptr);
  }
}

// Appends the masters whose flags match. A negative IS_REALTIME accepts both kinds, while the
// other flags must be equal. LIST borrows the pointers, so its user must not delete them.
void MWindow::create_plugindb(int do_audio, int do_video, int is_realtime,
                              int is_transition, int is_theme,
                              ArrayList<PluginServer *> &list) {
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (server->audio == do_audio && server->video == do_video &&
        (is_realtime < 0 || server->realtime == is_realtime) &&
        server->transition == is_transition && server->theme == is_theme)
      list.append(server);
  }
  // The whole list, entries it held before included: adjacent pairs
  // swapped until a pass swaps none, so equal titles keep their order.
  for (int done = 0; !done;) {
    done = 1;
    for (int i = 0; i + 1 < list.total; i++) {
      const char *a = list.values[i]->title ? list.values[i]->title : "";
      const char *b =
          list.values[i + 1]->title ? list.values[i + 1]->title : "";
      if (strcmp(a, b) > 0) {
        PluginServer *swap = list.values[i];
        list.values[i] = list.values[i + 1];
        list.values[i + 1] = swap;
        done = 0;
      }
    }
  }
}

// DATA_TYPE is 0 for audio and 1 for video, and the title is compared without regard to case. The
// first match is returned and still belongs to plugindb; null means there is none.
PluginServer *MWindow::scan_plugindb(const char *title, int data_type) {
  if (data_type < 0) {
    printf("MWindow::scan_plugindb data_type < 0\n");
    return nullptr;
  }
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (!server->title || !title || strcasecmp(server->title, title)) continue;
    if ((data_type == 0 && server->audio) || (data_type == 1 && server->video))
      return server;
  }
  return nullptr;
}

void MWindow::dump_plugins() {
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    printf("audio=%d video=%d realtime=%d transition=%d theme=%d %s\n",
           server->audio, server->video, server->realtime, server->transition,
           server->theme, server->title ? server->title : "");
  }
}

// An effect of its own starts with the settings its plug-in reports. For other plug-in types, or
// when no master matches, the track gets a null default keyframe.
Plugin *MWindow::insert_effect(const char *title,
                               SharedLocation *shared_location, Track *track,
                               PluginSet *plugin_set, double start,
                               double length, int plugin_type) {
  KeyFrame *default_keyframe = nullptr;
  KeyFrame keyframe;
  if (plugin_type == PLUGIN_TYPE_EFFECT) {
    PluginServer *master = scan_plugindb(title, track->data_type);
    if (master) {
      // A local copy is opened so that the master stays closed. It saves its data into a keyframe
      // on this stack, whose address is valid only until this method returns.
      PluginServer server(*master);
      server.open_plugin(0, preferences, edl, nullptr, -1);
      server.save_data(&keyframe);
      default_keyframe = &keyframe;
    }
  }
  Plugin *result =
      track->insert_effect(title, shared_location, default_keyframe, plugin_set,
                           start, length, plugin_type);
  track->optimize();
  return result;
}

// Raises the effect's window if there is one and opens one otherwise. The lock covers both the
// search and the append, so two callers cannot open two windows for one effect, and each return
// has to release it.
void MWindow::show_plugin(Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::show_plugin");
  for (int i = 0; i < plugin_guis->total; i++) {
    // the window of an effect gone since, whose address PLUGIN now has,
    // is not PLUGIN's
    if (plugin_guis->values[i]->shows(plugin)) {
      plugin_guis->values[i]->raise_window();
      plugin_gui_lock->unlock();
      return;
    }
  }
  // The track's data type is needed to find the master, so an effect without a track cannot be
  // shown.
  if (!plugin->track) {
    printf("MWindow::show_plugin track not defined.\n");
    plugin_gui_lock->unlock();
    return;
  }
  PluginServer *master = scan_plugindb(plugin->title, plugin->track->data_type);
  if (master && master->uses_gui) {
    // The window works on its own copy of the master. It joins plugin_guis before it is opened,
    // and that list owns it until hide_plugin or hide_plugins removes it.
    PluginServer *server = new PluginServer(*master);
    plugin_guis->append(server);
    server->set_mwindow(this);
    server->open_plugin(0, preferences, edl, plugin, -1);
    server->show_gui();
    plugin->show = 1;
  }
  plugin_gui_lock->unlock();
}

// With LOCK at 0 plugin_gui_lock is left alone, and the caller has to hold it. The entry is found
// by the effect's address, unlike in gui_at.
void MWindow::hide_plugin(Plugin *plugin, int lock) {
  plugin->show = 0;
  if (lock) plugin_gui_lock->lock("MWindow::hide_plugin");
  PluginServer *found = nullptr;
  for (int i = 0; i < plugin_guis->total; i++) {
    if (plugin_guis->values[i]->plugin == plugin) {
      found = plugin_guis->values[i];
      // Closes the gap, which keeps the order of the remaining windows.
      for (int j = i; j + 1 < plugin_guis->total; j++)
        plugin_guis->values[j] = plugin_guis->values[j + 1];
      plugin_guis->total--;
      break;
    }
  }
  if (lock) plugin_gui_lock->unlock();
  // The instance is off the list by now, so no search can find it. A lock taken here has been
  // released, so it is not held while the window closes. Deleting null, when the effect had no
  // window, does nothing.
  delete found;
}

void MWindow::hide_plugins() {
  plugin_gui_lock->lock("MWindow::hide_plugins");
  plugin_guis->remove_all_objects();
  plugin_gui_lock->unlock();
}

void MWindow::update_plugin_guis() {
  plugin_gui_lock->lock("MWindow::update_plugin_guis");
  // An edit may have taken effects away: their windows close before the
  // others are refreshed, so that no window reads a deleted effect.
  close_stale_plugin_guis(0);
  for (int i = 0; i < plugin_guis->total; i++)
    plugin_guis->values[i]->update_gui();
  plugin_gui_lock->unlock();
}

// The window instance of the effect at PLUGIN's place, under the lock.
static PluginServer *gui_at(ArrayList<PluginServer *> *plugin_guis,
                            Plugin *plugin) {
  // Effects are matched by their place in the project and not by address, so a Plugin from another
  // copy of the project finds the same window. The result may be used only while the lock is held.
  for (int i = 0; i < plugin_guis->total; i++) {
    Plugin *shown = plugin_guis->values[i]->plugin;
    if (shown && plugin && shown->identical_location(plugin))
      return plugin_guis->values[i];
  }
  return nullptr;
}

// The answer holds for the moment of the call; a window may open or close once the lock is
// released.
int MWindow::plugin_gui_open(Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::plugin_gui_open");
  int result = gui_at(plugin_guis, plugin) != nullptr;
  plugin_gui_lock->unlock();
  return result;
}

// The lock is kept during the drawing, because hide_plugin must take the entry off the list under
// it before deleting the instance.
void MWindow::render_plugin_gui(void *data, Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::render_plugin_gui");
  PluginServer *server = gui_at(plugin_guis, plugin);
  if (server) server->render_gui(data);
  plugin_gui_lock->unlock();
}

void MWindow::render_plugin_gui(void *data, int size, Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::render_plugin_gui");
  PluginServer *server = gui_at(plugin_guis, plugin);
  if (server) server->render_gui(data, size);
  plugin_gui_lock->unlock();
}

Preferences *MWindow::engine_preferences() { return preferences; }

ArrayList<PluginServer *> *MWindow::engine_plugindb() { return plugindb; }

void MWindow::set_actual_frame_rate(float framerate) {
  if (edl) edl->session->actual_frame_rate = framerate;
}

GX_Hash *MWindow::device_defaults() { return defaults; }

GX_Theme *MWindow::device_theme() { return theme; }

// Does nothing until the main window and its canvas exist. It takes the window's lock itself.
void MWindow::draw_overlays() {
  if (!gui || !gui->canvas) return;
  gui->lock_window("MWindow::draw_overlays");
  gui->canvas->draw_overlays();
  gui->canvas->flash();
  gui->unlock_window();
}

#define _(text) gettext(text)

// The order follows what each step reads. The plug-in scan needs the directory from the
// preferences, the theme is itself a plug-in and needs the scan, the track heights need the theme,
// and the undo stack needs the project and the menu's items.
void MWindow::create_objects(int want_gui, int want_new,
                             const char *config_path) {
  started = 1;
  edl = nullptr;
  init_3d();
  init_remove_thread();
  show_splash();
  init_signals();
  mainerror = new MainError(this);
  init_defaults(defaults, config_path);
  preferences = new Preferences;
  preferences->load_defaults(defaults);
  session = new MainSession(this);
  session->load_defaults(defaults);
  channeldb_buz->load("channeldb_buz");
  channeldb_v4l2jpeg->load("channeldb_v4l2jpeg");
  scan_plugins();
  init_theme();
  edl = new EDL;
  edl->create_objects();
  edl->load_defaults(defaults);
  // Settings that never chose a playback driver (a first start) play
  // through ALSA's "default" device: the OSS driver numbered 0 is missing
  // from current systems.
  if (defaults && defaults->get("AUDIO_OUT_DRIVER_0", -1) < 0)
    edl->session->playback_config->audio_config->driver = AUDIO_ALSA;
  edl->create_default_tracks();
  edl->tracks->update_y_pixels(theme);
  // The asset window, the compositor and the viewer are made around the
  // levels window once they exist.
  init_lwindow();
  init_cache();
  init_indexes();
  init_gui();
  init_playback();
  init_vwindow();
  init_gwindow();
  init_awindow();
  mainprogress = new MainProgress(this, gui);
  undo = new MainUndo(edl, gui->mainmenu ? gui->mainmenu->undo : nullptr,
                      gui->mainmenu ? gui->mainmenu->redo : nullptr);
  undo->plugindb = plugindb;
  // Undo gets the address of the session's flag and not its value, so the session has to live as
  // long as undo is used.
  undo->changed_flag = &session->changes_made;
  // A project read back by undo or redo may hold assets without an index.
  undo->reloaded = [this]() {
    // All assets are queued before the build is started once for the lot.
    for (Asset *asset = edl->assets->first; asset; asset = asset->next)
      queue_index(nullptr, asset);
    start_index_build();
  };
  show_windows();
  if (preferences->use_tipwindow) init_tipwindow();
  hide_splash();
  init_shm();
  init_brender();
}

// The OpenGL command server comes before any window; its loop runs on the
// thread that calls start().
void MWindow::init_3d() {
  playback_3d = new Zoririvi3D(this);
  playback_3d->create_objects();
}

void MWindow::scan_plugins() {
  init_plugins();
  splash_progress(_("Initializing GUI"));
}

// The OpenGL server comes last, because its start() keeps the calling thread in the server's loop;
// a line after it would not run before quit(). Thread::start() runs the main window through run()
// below.
void MWindow::start() {
  GX_Signals::enable_memory();
  if (lwindow) lwindow->start();
  if (gwindow) gwindow->start();
  if (cwindow) cwindow->start();
  if (vwindow) vwindow->start();
  if (awindow) awindow->start();
  Thread::start();
  playback_3d->start();
}

void MWindow::run() {
  if (gui) gui->run_window();
}

// The exchange stores the calling thread only if none is stored yet, so the first thread to ask is
// the one the destructor waits for. Ending the OpenGL loop is what lets start() return.
void MWindow::quit() {
  pthread_t none = 0;
  quit_thread.compare_exchange_strong(none, pthread_self());
  if (gui) gui->set_done(0);
  if (playback_3d) playback_3d->quit();
}

// Each part puts its values into the shared table and a single save() writes them all. Parts that
// do not exist yet are skipped. A failed write is reported on stderr and the result is still 0.
int MWindow::save_defaults() {
  if (!defaults) return 0;
  if (gui) gui->save_defaults(defaults);
  if (gui && gui->mainmenu) gui->mainmenu->save_defaults(defaults);
  if (edl) edl->save_defaults(defaults);
  if (session) session->save_defaults(defaults);
  if (preferences) preferences->save_defaults(defaults);
  if (defaults->save())
    fprintf(stderr, "MWindow::save_defaults: couldn't write %s\n",
            defaults->filename);
  return 0;
}

// For callers that do not hold the main window's lock. The pointer is copied first, so the lock
// and the unlock go to the same window, or to none.
int MWindow::save_defaults_locked() {
  MWindowGUI *window = gui;
  if (window) window->lock_window("MWindow::save_defaults_locked");
  int result = save_defaults();
  if (window) window->unlock_window();
  return result;
}

// The result of mkdir is ignored, as the folder normally exists already. Folder and file name are
// joined without a separator, so one of the two constants has to bring the slash.
std::string MWindow::create_defaults_path() {
  std::string folder = CommandLine::complete_path(VIZAVUV_SETTINGS_DIR);
  mkdir(folder.c_str(), 0755);
  return folder + VIZAVUV_DEFAULTS_FILE;
}

void MWindow::init_defaults(GX_Hash *&defaults, const char *path) {
  std::string file =
      path && path[0] ? std::string(path) : create_defaults_path();
  // The settings table holds its file's path in a fixed field: a longer
  // path would be cut and the settings written elsewhere.
  std::string expanded = CommandLine::complete_path(file);
  // sizeof does not evaluate its operand, so the null pointer is never followed. The field also
  // holds the terminating zero, hence a path as long as the field is already too long.
  if (expanded.size() >= sizeof(((GX_Hash *)nullptr)->filename)) {
    fprintf(stderr,
            "MWindow::init_defaults: the settings path is longer than %d "
            "bytes: %s\n",
            (int)sizeof(((GX_Hash *)nullptr)->filename) - 1, file.c_str());
    // Ends the program before any settings are read or written under a shortened name.
    exit(1);
  }
  defaults = new GX_Hash(file.c_str());
  // A missing file is not an error: every key takes its default.
  defaults->load();
}

// Looks for the theme named in the preferences among the plug-in masters and has it build its
// images and menus. The search does not stop at a match, so of several with the same title the
// last one that opens and gives a theme is kept.
void MWindow::init_theme() {
  theme = nullptr;
  // Settings that name "Vuvoz" are switched to "Z.I.Z." before the search, and the preferences
  // keep the new name.
  if (!strcasecmp(preferences->theme, "Vuvoz"))
    snprintf(preferences->theme, sizeof(preferences->theme), "%s", "Z.I.Z.");
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (!server->theme || !server->title ||
        strcasecmp(server->title, preferences->theme))
      continue;
    // A copy is opened and the master stays closed; the copy is gone at the end of this turn of
    // the loop.
    PluginServer copy(*server);
    if (copy.open_plugin(0, preferences, nullptr, nullptr, -1)) continue;
    Theme *new_theme = copy.new_theme();
    if (new_theme) {
      // The theme's code must outlive the server that made it: this handle
      // keeps the library loaded for the rest of the run.
      dlopen(copy.path, RTLD_NOW);
      delete theme;
      theme = new_theme;
      theme->mwindow = this;
      theme->path = copy.path ? copy.path : "";
    }
    copy.close_plugin();
  }
  if (!theme) {
    fprintf(stderr, _("MWindow::init_theme: theme %s not found.\n"),
            preferences->theme);
    exit(1);
  }
  // The qualified call runs the base class's part without virtual dispatch. The theme's own
  // initialize() follows and can rely on it.
  theme->Theme::initialize();
  theme->initialize();
  theme->build_menus();
  init_menus();
  theme->check_used();
}

// Fills the lists behind the colour model and interlace menus, in the order the entries are shown.
void MWindow::init_menus() {
  const int models[] = {GX_RGB888,     GX_RGBA8888, GX_RGB_FLOAT,
                        GX_RGBA_FLOAT, GX_YUV888,   GX_YUVA8888};
  for (int model : models) {
    char text[64];
    cmodel_to_text(text, model);
    colormodels.append(new GX_ListBoxItem(text));
  }
  for (int mode = 0; mode <= 3; mode++) {
    char text[64];
    ilacemode_to_text(text, mode);
    interlace_asset_modes.append(new GX_ListBoxItem(text));
    // Mode 0 is offered for assets and not for projects, so the asset list has four entries and
    // the project list three.
    if (mode) interlace_project_modes.append(new GX_ListBoxItem(text));
  }
  for (int method = 0; method <= 2; method++) {
    char text[64];
    ilacefixmethod_to_text(text, method);
    interlace_asset_fixmethods.append(new GX_ListBoxItem(text));
  }
}

// Trims the index folder to the number of files the preferences allow: with a limit of 3 and five
// index files, the two with the oldest change times go. The builder must have ended before this,
// or it could still be writing a file that is removed.
void MWindow::clean_indexes() {
  if (!preferences) return;
  std::string folder = CommandLine::complete_path(preferences->index_directory);
  struct Entry {
    std::string path;
    time_t mtime;
  };
  std::vector<Entry> entries;
  FileSystem fs;
  fs.set_filter("*.idx");
  fs.update(folder.c_str());
  for (int i = 0; i < fs.total_files(); i++) {
    FileItem *item = fs.get_entry(i);
    if (item->is_dir) continue;
    std::string path = item->path;
    if (path.empty() || path[0] != '/') path = folder + "/" + item->name;
    struct stat st;
    // A file that cannot be examined is left out and does not count towards the limit.
    if (stat(path.c_str(), &st)) continue;
    entries.push_back({path, st.st_mtime});
  }
  // The cast makes the comparison signed. A negative limit therefore empties the list, and the
  // second test ends the loop there.
  while ((int)entries.size() > preferences->index_count && !entries.empty()) {
    // The oldest; of equal times the one later in the listing.
    size_t oldest = 0;
    for (size_t i = 1; i < entries.size(); i++)
      if (entries[i].mtime <= entries[oldest].mtime) oldest = i;
    std::string path = entries[oldest].path;
    if (remove(path.c_str())) perror("delete_indexes");
    // The entry goes even if the file could not be removed; otherwise the loop would pick the same
    // file forever.
    entries.erase(entries.begin() + oldest);
    // The table of contents beside the index goes with it: "/x/a.idx" also removes "/x/a.toc". A
    // dot that has a slash after it belongs to a folder's name and is not used.
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
      remove((path.substr(0, dot) + ".toc").c_str());
  }
}

// Warns when the kernel's limit for one shared memory segment is below 0x7fffffff bytes. A limit
// of 33554432 brings the warning, shown as 0x2000000. A file that does not start with a number is
// passed over silently.
void MWindow::init_shm(const char *path) {
  FILE *file = fopen(path, "r");
  if (!file) {
    std::string text = std::string("MWindow::init_shm: couldn't open ") + path +
                       " for reading.\n";
    MainError::show_error(text.c_str());
    return;
  }
  unsigned long long value = 0;
  int got = fscanf(file, "%llu", &value);
  fclose(file);
  if (got != 1) return;
  if (value >= 0x7fffffffULL) return;
  char text[512];
  snprintf(text, sizeof(text),
           "%s: WARNING: /proc/sys/kernel/shmmax is 0x%llx, which is too "
           "low.\nBefore running Vizavuv do the following as root:\necho "
           "\"0x7fffffff\" > /proc/sys/kernel/shmmax\n",
           "void MWindow::init_shm()", value);
  MainError::show_error(text);
}

// The session keeps the full path while the title shows its last part: "/projects/film.xml" gives
// "Vizavuv: film.xml". A null or empty path means a project without a name.
void MWindow::set_filename(const char *path) {
  std::string name = path ? path : "";
  if (session) session->filename = name;
  if (!gui) return;
  if (name.empty()) {
    gui->set_title("Vizavuv");
    return;
  }
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  gui->set_title(("Vizavuv: " + base).c_str());
}

// Looks for the smallest height below 100 that makes the width nearly whole. For 720 x 480 the
// quotient is 1.5; times 1 it leaves a fraction, times 2 it is 3, so the result is 3 to 2. If none
// fits, the height is 100 and the width is cut to a whole number. A zero size returns 1 and leaves
// W and H untouched.
int MWindow::create_aspect_ratio(float &w, float &h, int width, int height) {
  if (!width || !height) return 1;
  int n = 100;
  for (int i = 1; i < 100; i++) {
    double value = (double)width / height * i;
    if (value - (int64_t)value < 0.001) {
      n = i;
      break;
    }
  }
  w = (float)((int64_t)width * n / height);
  h = (float)n;
  return 0;
}

namespace {
// Both directions step through this one list, so a format added here is reached by next and prev
// alike.
const int time_format_cycle[] = {
    TIME_HMS,    TIME_HMSF,        TIME_SAMPLES, TIME_SAMPLES_HEX,
    TIME_FRAMES, TIME_FEET_FRAMES, TIME_SECONDS};
const int time_format_count =
    sizeof(time_format_cycle) / sizeof(time_format_cycle[0]);
}  // namespace

// The remainder wraps the last entry round to the first. A format that is not in the list comes
// back unchanged.
int MWindow::next_time_format(int format) {
  for (int i = 0; i < time_format_count; i++)
    if (time_format_cycle[i] == format)
      return time_format_cycle[(i + 1) % time_format_count];
  return format;
}

// Adding the count less one steps back without a negative remainder: from entry 0 of 7 it gives 6
// % 7, the last entry.
int MWindow::prev_time_format(int format) {
  for (int i = 0; i < time_format_count; i++)
    if (time_format_cycle[i] == format)
      return time_format_cycle[(i + time_format_count - 1) % time_format_count];
  return format;
}

void MWindow::next_time_format() {
  if (!edl) return;
  edl->session->time_format = next_time_format(edl->session->time_format);
  show_time_format();
}

void MWindow::prev_time_format() {
  if (!edl) return;
  edl->session->time_format = prev_time_format(edl->session->time_format);
  show_time_format();
}

// An empty selection stands for the whole project. The loop points are stored only while loop
// playback is on and the range has a length, so an empty project keeps its old ones.
void MWindow::set_loop_boundaries() {
  if (!edl) return;
  double start = edl->local_session->get_selectionstart();
  double end = edl->local_session->get_selectionend();
  if (start == end) {
    start = 0;
    end = edl->tracks->total_length();
  }
  if (edl->local_session->loop_playback && start != end) {
    edl->local_session->loop_start = start;
    edl->local_session->loop_end = end;
  }
}

void MWindow::toggle_loop_playback() {
  if (!edl) return;
  // Flipped before the call below, which reads the flag to decide whether to set the loop points.
  edl->local_session->loop_playback = !edl->local_session->loop_playback;
  set_loop_boundaries();
  save_backup();
  draw_overlays();
  sync_parameters(CHANGE_PARAMS);
}

// A master of TITLE for DATA_TYPE whose transition flag is TRANSITION.
static bool installed(ArrayList<PluginServer *> *plugindb, const char *title,
                      int data_type, int transition) {
  // The search goes on past a master of the right title but the wrong kind, since an effect and a
  // transition may share a title. Comparing both flags with 0 makes any nonzero value count as
  // set.
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (!server->title || strcasecmp(server->title, title)) continue;
    if ((data_type == TRACK_AUDIO && !server->audio) ||
        (data_type == TRACK_VIDEO && !server->video))
      continue;
    if ((server->transition != 0) == (transition != 0)) return true;
  }
  return false;
}

// Warns about each effect and transition the project uses and the installation lacks. The project
// is not changed, and an effect missing in two places is reported twice.
void MWindow::test_plugins(EDL *new_edl, const char *path) {
  const char *file = path ? path : "";
  for (Track *track = new_edl->tracks->first; track; track = track->next) {
    for (int i = 0; i < track->plugin_set.total; i++) {
      for (Edit *edit = track->plugin_set.values[i]->first; edit;
           edit = edit->next) {
        // The edits of a plug-in set are Plugin objects, which is what allows the cast.
        Plugin *plugin = (Plugin *)edit;
        // The other plug-in types are not looked up by title and are passed over.
        if (plugin->plugin_type != PLUGIN_TYPE_EFFECT) continue;
        if (installed(plugindb, plugin->title, track->data_type, 0)) continue;
        std::string text = std::string("The effect '") + plugin->title +
                           "' in file '" + file +
                           "' is not part of your installation of Vizavuv.\n"
                           "The project won't be rendered as it was meant and "
                           "Vizavuv might crash.\n";
        MainError::show_error(text.c_str());
      }
    }
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      // Most cuts may have no transition, and such an edit has no title to look up.
      if (!edit->transition) continue;
      if (installed(plugindb, edit->transition->title, track->data_type, 1))
        continue;
      std::string text = std::string("The transition '") +
                         edit->transition->title + "' in file '" + file +
                         "' is not part of your installation of Vizavuv.\n"
                         "The project won't be rendered as it was meant and "
                         "Vizavuv might crash.\n";
      MainError::show_error(text.c_str());
    }
  }
}
