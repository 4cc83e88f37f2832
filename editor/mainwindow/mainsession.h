// What belongs to this run of the editor rather than to the project: the
// geometry and visibility of every top-level window (kept in the per-user
// settings), the project's file name and changed flag, and the state of the
// mouse drag in progress, shared by the windows that run drags.
#ifndef EDITOR_MAINWINDOW_MAINSESSION_H
#define EDITOR_MAINWINDOW_MAINSESSION_H

#include <stdint.h>

#include <string>

#include "base/arraylist.h"

class Asset;
class Auto;
class EDL;
class Edit;
class GX_Hash;
class MWindow;
class Plugin;
class PluginServer;
class PluginSet;
class Track;

class MainSession {
 public:
  MainSession(MWindow *mwindow);
  ~MainSession();
  MainSession(const MainSession &) = delete;
  MainSession &operator=(const MainSession &) = delete;

  // Computes the default layout, reads every key with it, then clamps.
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);
  // The default layout for the screen of the default display.
  void default_window_positions();
  // The same for a screen of W x H with the window manager's borders.
  void default_window_positions(int w, int h, int left, int top, int right,
                                int bottom);
  // Positions raised to 0, CWINDOW_CONTROLS forced into 0 or 1.
  void boundaries();

  MWindow *mwindow;

  // Project state.
  int changes_made;
  std::string filename;
  int clip_number;
  int cwindow_controls;
  double brender_end;
  int cwindow_fullscreen, rwindow_fullscreen, vwindow_fullscreen;

  // The mouse operation in progress and what it works on.
  int current_operation;
  Track *track_highlighted;
  Edit *edit_highlighted;
  PluginSet *pluginset_highlighted;
  Plugin *plugin_highlighted;
  int vcanvas_highlighted, ccanvas_highlighted;
  ArrayList<PluginServer *> *drag_pluginservers;
  ArrayList<Asset *> *drag_assets;
  ArrayList<EDL *> *drag_clips;
  Plugin *drag_plugin;
  Edit *drag_edit;
  ArrayList<Edit *> *drag_edits;
  Auto *drag_auto;
  ArrayList<Auto *> *drag_auto_gang;
  PluginSet *trim_edits;
  int drag_button;
  int drag_handle;
  double drag_position;
  double drag_start;
  int drag_origin_x, drag_origin_y;
  float drag_start_percentage;
  // Track units: 64 bits, so keyframes hours into a project drag from
  // their true place.
  int64_t drag_start_position;

  // Window layout, each under the settings key of its name.
  int mwindow_x, mwindow_y, mwindow_w, mwindow_h;
  int vwindow_x, vwindow_y, vwindow_w, vwindow_h;
  int cwindow_x, cwindow_y, cwindow_w, cwindow_h;
  int ctool_x, ctool_y;
  int awindow_x, awindow_y, awindow_w, awindow_h;
  int abins_w;
  int lwindow_x, lwindow_y, lwindow_w, lwindow_h;
  int gwindow_x, gwindow_y;
  int ewindow_w, ewindow_h;
  int rmonitor_x, rmonitor_y, rmonitor_w, rmonitor_h;
  int rwindow_x, rwindow_y, rwindow_w, rwindow_h;
  int batchrender_x, batchrender_y, batchrender_w, batchrender_h;
  int plugindialog_w, plugindialog_h;
  int menueffect_w, menueffect_h;
  int show_vwindow, show_awindow, show_cwindow, show_lwindow, show_gwindow;
  int current_tip;
};

#endif
