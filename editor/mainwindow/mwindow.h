// The main controller. For now the part the plug-in host needs: the
// plug-in database and its scan, the instances behind open plug-in windows
// with their lock, and the hand-over of parameter changes. The project,
// preferences, undo history, theme and progress service are set by whoever
// makes the controller and stay theirs; the controller owns the plug-in
// database and the window instances. The calls into the engines are
// virtual so that a controller with engines can stand in.
#ifndef EDITOR_MAINWINDOW_MWINDOW_H
#define EDITOR_MAINWINDOW_MWINDOW_H

#include <stdint.h>

#include "base/arraylist.h"

class EDL;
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

class MWindow {
 public:
  MWindow();
  virtual ~MWindow();
  MWindow(const MWindow &) = delete;
  MWindow &operator=(const MWindow &) = delete;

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

  // Hands a change of the project to the playback engines.
  virtual void sync_parameters(int change_type);
  virtual void restart_brender();
  // Redraws the timeline's overlays after keyframes changed.
  virtual void draw_overlays();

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
