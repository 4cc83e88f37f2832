// The program's main window, titled "Vizavuv: Program", at the session's
// main-window geometry. It holds the menu bar, the button bar, the time
// ruler, the patch bay, the track canvas with its scroll bars, the zoom bar,
// the status bar and the clock, all placed from the theme's layout for the
// window's size. Parts of the timeline that are not made yet keep their
// places: the window paints their areas until they exist. Closing it through
// the window manager quits exactly as the Quit menu item does.
#ifndef EDITOR_MAINWINDOW_MWINDOWGUI_H
#define EDITOR_MAINWINDOW_MWINDOWGUI_H

#include <stdint.h>

#include "toolkit/gxwindow.h"

class EditPopup;
class GX_Hash;
class KeyframePopup;
class MainClock;
class CICache;
class FrameCache;
class WaveCache;
class MainCursor;
class MainMenu;
class MButtons;
class MTimeBar;
class MWindow;
class PatchBay;
class PluginPopup;
class Quit;
class SampleScroll;
class StatusBar;
class Theme;
class Track;
class Tracks;
class TrackCanvas;
class TrackScroll;
class TransitionPopup;
class ZoomBar;

// What a key the menu bar and the widgets declined does in the main window.
enum {
  MWINDOW_KEY_NONE,
  MWINDOW_KEY_TOGGLE_EDITING_MODE,
  MWINDOW_KEY_EXPAND_SAMPLE,
  MWINDOW_KEY_EXPAND_Y,
  MWINDOW_KEY_EXPAND_AUTOS_GROUP,
  MWINDOW_KEY_EXPAND_AUTOS_ALL,
  MWINDOW_KEY_ZOOM_IN_SAMPLE,
  MWINDOW_KEY_ZOOM_IN_Y,
  MWINDOW_KEY_SHRINK_AUTOS_GROUP,
  MWINDOW_KEY_SHRINK_AUTOS_ALL,
  MWINDOW_KEY_MOVE_LEFT,
  MWINDOW_KEY_PREV_EDIT_HANDLE,
  MWINDOW_KEY_MOVE_RIGHT,
  MWINDOW_KEY_NEXT_EDIT_HANDLE,
  MWINDOW_KEY_MOVE_UP,
  MWINDOW_KEY_EXPAND_T,
  MWINDOW_KEY_MOVE_DOWN,
  MWINDOW_KEY_ZOOM_IN_T,
  MWINDOW_KEY_TOGGLE_RECORD,
  MWINDOW_KEY_SOLO_RECORD,
};

class MWindowGUI : public GX_Window {
 public:
  MWindowGUI(MWindow *mwindow);
  ~MWindowGUI() override;

  void create_objects();
  int close_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;
  int repeat_event(int64_t duration) override;
  int focus_in_event() override;
  int focus_out_event() override;
  int keypress_event() override;
  // The controller's messages from other threads: built indexes to draw.
  int recieve_custom_xatoms(xatom_event *event) override;

  // Redraws the parts whose argument is nonzero; CANVAS is a redraw mode:
  // 1 what changed, 2 rebuild every picture, 3 only re-place them.
  int update(int scrollbars, int canvas, int timebar, int zoombar, int patchbay,
             int clock, int buttonbar);
  // Sizes the canvas from the theme and places the scroll bars.
  void get_scrollbars();
  // TEXT in the status bar in COLOR; negative: the normal message colour.
  void show_message(const char *text, int color = -1);
  // "Vizavuv: " and the last component of PATH.
  void update_title(const char *path);
  void redraw_time_dependancies();
  // Moves the main window to the session's geometry.
  void default_positions();
  void save_defaults(GX_Hash *defaults);
  int menu_h();
  // Drags from the asset window; ignored while the window is hidden.
  int drag_motion();
  int drag_stop();
  // 1 when the span X1..X2 overlaps the view Y1..Y2.
  static int visible(int64_t x1, int64_t x2, int64_t y1, int64_t y2);

  // The command of KEY with these modifiers.
  static int key_command(int key, int ctrl, int alt, int shift);
  // The track whose rows contain canvas row Y, or null.
  static Track *track_at(Tracks *tracks, Theme *theme, int y);
  // Tab inverts the record flag of UNDER; Shift+Tab arms UNDER alone, or
  // every track, by the number armed. Returns 1 when anything was done.
  static int arm_tracks(Tracks *tracks, Track *under, int solo);
  // Performs a zoom, scroll or edit-boundary command; 0 when it is not
  // available.
  virtual int navigation_command(int command, int shift);
  // Paints the areas of the parts that are not made yet.
  void draw_placeholders();

  MWindow *mwindow;
  MainMenu *mainmenu;
  MButtons *mbuttons;
  MTimeBar *timebar = nullptr;
  PatchBay *patchbay;
  TrackCanvas *canvas = nullptr;
  ZoomBar *zoombar;
  StatusBar *statusbar;
  MainClock *mainclock;
  MainCursor *cursor = nullptr;
  EditPopup *edit_menu;
  PluginPopup *plugin_menu;
  KeyframePopup *keyframe_menu;
  TransitionPopup *transition_menu;
  SampleScroll *sample_scroll = nullptr;
  TrackScroll *track_scroll = nullptr;
  // The Quit item's action, run also by the window manager's close.
  Quit *quit;
  int view_w, view_h;

  // The timeline (editor/timeline/mwindowguitimeline.cpp): makes the track
  // canvas, insertion cursor, time ruler and scroll bars at the theme's
  // places, deletes the canvas with its media thread before the cursor,
  // moves them with the layout, and redraws the scroll bars, the canvas in
  // redraw mode CANVAS_MODE (0 for none) and the ruler. update_timeline
  // returns 0 while there is no timeline.
  void create_timeline();
  void delete_timeline();
  void resize_timeline();
  int update_timeline(int scrollbars, int canvas_mode, int timebar);

  // The button bar, the clock and the zoom bar (mwindowguibuttons.cpp).
  void create_buttons();
  void resize_buttons();
  void update_buttons(int zoombar, int clock, int buttonbar);
  void redraw_button_times();
  // The insertion point moved: the position clock, the cursor drawn on the
  // canvas, the ruler's highlights and the zoom bar's selection fields all
  // show the stored selection at once.
  void update_position();
  // The patch bay and the canvas's four popup menus
  // (editor/timeline/mwindowguipatch.cpp).
  void create_patchbay();
  void update_patchbay();
  void resize_patchbay();
};

#endif
