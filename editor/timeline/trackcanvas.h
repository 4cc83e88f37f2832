// The timeline's drawing area right of the patch bay: each track a row,
// time running left to right. Media (waveforms, thumbnails, title bars) is
// drawn into per-edit pictures kept between redraws and copied onto an
// off-screen image of the whole canvas; transitions, effect bars, loop and
// render lines, automation, highlights and the insertion cursor are
// overlays drawn on a copy of that image, so they redraw cheaply.
#ifndef EDITOR_TIMELINE_TRACKCANVAS_H
#define EDITOR_TIMELINE_TRACKCANVAS_H

#include <stdint.h>

#include "base/arraylist.h"
#include "toolkit/gxsubwindow.h"

// The two mouse operations whose line the canvas draws; the full table of
// operations belongs to the canvas's mouse handling.
#ifndef DRAG_EDIT_HANDLE_MOVE
#define DRAG_EDIT_HANDLE_MOVE 2
#endif
#ifndef DRAG_PLUGIN_HANDLE_MOVE
#define DRAG_PLUGIN_HANDLE_MOVE 33
#endif

class Asset;
class Edit;
class GX_DragWindow;
class GX_Pixmap;
class GX_Toggle;
class MWindow;
class MWindowGUI;
class Plugin;
class ResourcePixmap;
class ResourceThread;
class Timer;
class Track;

class TrackCanvas : public GX_SubWindow {
 public:
  TrackCanvas(MWindow *mwindow, MWindowGUI *gui);
  ~TrackCanvas() override;

  int create_objects();
  // Full redraw of the canvas image and the overlays; the caller flashes.
  // Modes 0 and 1 redraw the media that changed, 2 discards every media
  // picture first, 3 only places the existing pictures again.
  void draw(int mode, int hide_cursor);
  void draw_overlays();
  // Redraws one asset's waveforms from its growing index.
  void draw_indexes(Asset *asset);
  int resize_event();
  int activate() override;
  int deactivate() override;

  // Geometry, in canvas pixels.
  void track_dimensions(Track *track, int64_t &x, int64_t &y, int64_t &w,
                        int64_t &h);
  void edit_dimensions(Edit *edit, int64_t &x, int64_t &y, int64_t &w,
                       int64_t &h);
  void plugin_dimensions(Plugin *plugin, int64_t &x, int64_t &y, int64_t &w,
                         int64_t &h);
  void get_transition_coords(int64_t &x, int64_t &y, int64_t &w, int64_t &h);
  void get_pixmap_size(Edit *edit, int64_t edit_x, int64_t edit_w,
                       int64_t &pixmap_x, int64_t &pixmap_w,
                       int64_t &pixmap_h);
  // Seconds that the canvas's width spans.
  double time_visible();
  // The column of a time and the time of a column.
  int64_t time_to_pixel(double seconds);
  double pixel_to_time(int64_t x);
  int title_height();
  int plugin_row_height();

  void draw_resources(int mode, int indexes_only, Asset *index_asset);
  ResourcePixmap *create_pixmap(Edit *edit, int64_t edit_x, int64_t edit_w,
                                int64_t pixmap_x, int64_t pixmap_w,
                                int64_t pixmap_h);
  // 1 while PIXMAP is one of this canvas's media pictures.
  int has_pixmap(ResourcePixmap *pixmap);
  // Shows the hourglass once one media redraw takes longer than a second.
  int test_timer();
  void refresh_plugintoggles();

  void draw_transitions();
  void draw_plugins();
  void draw_loop_points();
  void draw_brender_start();
  void draw_drag_handle();
  // A full-height line at column X in COLOR when it shows.
  void draw_vertical_line(int64_t x, int color);

  // Drop and move targets, automation and mouse editing; drawn and handled
  // by the parts that edit on the canvas.
  virtual void draw_highlighting();
  virtual int do_keyframes(int cursor_x, int cursor_y, int draw,
                           int buttonpress, int &new_cursor,
                           int &update_cursor, int &rerender);
  virtual int update_cursor();
  virtual void start_dragscroll();
  virtual void stop_dragscroll();
  // Places the on and show toggles of effect bar number COUNTER; the bar's
  // right end is RIGHT.
  virtual void update_plugin_toggles(int counter, Plugin *plugin,
                                     int64_t right, int64_t y);

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int keypress_event() override;
  int drag_start_event() override;
  int drag_motion_event() override;
  int drag_stop_event() override;

  MWindow *mwindow;
  MWindowGUI *gui;
  GX_Pixmap *background_pixmap;
  ArrayList<ResourcePixmap *> resource_pixmaps;
  ArrayList<GX_Toggle *> plugin_on_toggles;
  ArrayList<GX_Toggle *> plugin_show_toggles;
  GX_Pixmap *keyframe_pixmap;
  GX_Pixmap *pankeyframe_pixmap;
  GX_Pixmap *modekeyframe_pixmap;
  GX_Pixmap *maskkeyframe_pixmap;
  GX_DragWindow *drag_popup;
  int active;
  int drag_scroll;
  int hourglass_enabled;
  Timer *resource_timer;
  ResourceThread *resource_thread;
  double selection_midpoint;
};

#endif
