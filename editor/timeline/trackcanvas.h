// The timeline's drawing area right of the patch bay: each track a row,
// time running left to right. Media (waveforms, thumbnails, title bars) is
// drawn into per-edit pictures kept between redraws and copied onto an
// off-screen image of the whole canvas; transitions, effect bars, loop and
// render lines, automation, highlights and the insertion cursor are
// overlays drawn on a copy of that image, so they redraw cheaply.
#ifndef EDITOR_TIMELINE_TRACKCANVAS_H
#define EDITOR_TIMELINE_TRACKCANVAS_H

#include <stdint.h>

#include <unordered_map>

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
class Auto;
class Autos;
class FloatAuto;
class KeyFrame;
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
                       int64_t &pixmap_x, int64_t &pixmap_w, int64_t &pixmap_h);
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
  // The media picture of an edit id, or null.
  ResourcePixmap *find_pixmap(int64_t edit_id);
  // The theme's title strip as a picture of this window, made once.
  GX_Pixmap *title_picture();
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
                           int buttonpress, int &new_cursor, int &update_cursor,
                           int &rerender);
  virtual int update_cursor();
  virtual void start_dragscroll();
  virtual void stop_dragscroll();
  // Places the on and show toggles of effect bar number COUNTER; the bar's
  // right end is RIGHT.
  virtual void update_plugin_toggles(int counter, Plugin *plugin, int64_t right,
                                     int64_t y);

  // Mouse editing (trackcanvasmouse.cpp), drag and drop
  // (trackcanvasdrag.cpp) and automation (trackcanvasautos.cpp).
  // The hit tests report through the flags: rerender (compositor, effect
  // windows and patch bay follow), update overlay, update cursor, and the
  // pointer shape to show.
  // Starts a selection at POSITION seconds; 1 when the insertion point
  // moved.
  int start_selection(double position);
  void update_drag_handle();
  int do_transitions(int cursor_x, int cursor_y, int button_press,
                     int &new_cursor, int &update_cursor);
  static int handle_at(int cursor_x, int64_t x, int64_t w, int &new_cursor);
  void start_handle_drag(int operation, int handle, double position,
                         int cursor_x, int cursor_y, int &rerender,
                         int &update_overlay);
  int do_edit_handles(int cursor_x, int cursor_y, int button_press,
                      int &rerender, int &update_overlay, int &new_cursor,
                      int &update_cursor);
  int do_plugin_handles(int cursor_x, int cursor_y, int button_press,
                        int &rerender, int &update_overlay, int &new_cursor,
                        int &update_cursor);
  int do_edits(int cursor_x, int cursor_y, int button_press, int drag_start,
               int &redraw, int &rerender, int &new_cursor, int &update_cursor);
  int do_plugins(int cursor_x, int cursor_y, int drag_start, int button_press,
                 int &redraw, int &rerender);
  int do_tracks(int cursor_x, int cursor_y, int button_press);
  // The compositor, effect windows and patch bay after a change of the
  // insertion point, with the main window's lock released around the
  // compositor; LOCATION names the caller for the lock.
  void follow_rerender(const char *location, int timebar);
  // The timeline's popup menus, opened at the pointer for the track, the
  // effect, the edit's transition or the keyframe under it.
  virtual void open_edit_menu(Track *track, Edit *edit);
  virtual void open_plugin_menu(Plugin *plugin);
  virtual void open_transition_menu(Edit *edit);
  virtual void open_keyframe_menu(Plugin *plugin, Autos *autos, Auto *keyframe);

  // Drag and drop.
  int drag_motion();
  int drag_stop();
  // The snapped drop position on the destination track in its units, -1
  // for no place; IS_INSERTION tells whether later material moves along.
  int64_t get_drop_position(int *is_insertion, Edit *moved_edit,
                            int64_t moved_edit_length);
  // The pointer's column used by drops; the server's pointer by default.
  virtual int drop_cursor_x();
  // The track whose patch is under the pointer in the patch bay, the
  // destination of a drag that leaves the canvas; none when the pointer
  // is not over the patch bay.
  virtual Track *patch_track_under_pointer();
  void draw_paste_destination();
  void draw_highlight_rectangle(int x, int y, int w, int h);
  void draw_highlight_insertion(int x, int y, int w, int h);
  // The two-pixel XOR frame of a drop highlight, clamped to the canvas.
  void draw_highlight_frame(int x, int y, int w, int h);
  // Selects a span of track units, as a double click on an edit or effect.
  void select_span(Track *track, int64_t start, int64_t end);
  void grab_icon_keyframe(Track *track, Auto *keyframe, int cursor_x,
                          int cursor_y);
  // Set by the last get_drop_position.
  int drop_insertion = 0;

  // Automation. The geometry of one track's band.
  struct AutoView {
    double view_start, unit_start, view_end, unit_end;
    double yscale, zoom_units;
    int center_pixel;
  };
  void calculate_viewport(Track *track, AutoView &view);
  int do_float_autos(Track *track, Autos *autos, int cursor_x, int cursor_y,
                     int draw, int buttonpress, int color,
                     Auto *&auto_instance);
  int do_toggle_autos(Track *track, Autos *autos, int cursor_x, int cursor_y,
                      int draw, int buttonpress, int color,
                      Auto *&auto_instance);
  int do_autos(Track *track, Autos *autos, int cursor_x, int cursor_y, int draw,
               int buttonpress, GX_Pixmap *pixmap, Auto *&auto_instance);
  int do_plugin_autos(Track *track, int cursor_x, int cursor_y, int draw,
                      int buttonpress, Plugin *&keyframe_plugin,
                      KeyFrame *&keyframe_instance);
  void calculate_auto_position(double *x, double *y, double *in_x, double *in_y,
                               double *out_x, double *out_y, Auto *current,
                               const AutoView &view, int autogrouptype);
  int update_drag_floatauto(int cursor_x, int cursor_y);
  int update_drag_toggleauto(int cursor_x, int cursor_y);
  int update_drag_pluginauto(int cursor_x, int cursor_y);
  // The fade keyframes of ganged tracks: MODE 1 collects them at the
  // press, 0 moves them by CHANGE, -1 lets them go at the release.
  void synchronize_autos(float change, Track *skip, FloatAuto *fauto, int mode);
  // The release of a keyframe drag: one undo step.
  int release_keyframe();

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

 private:
  // Edit ids to media pictures, rebuilt when the list was changed.
  void index_pixmaps();
  std::unordered_map<int64_t, ResourcePixmap *> pixmap_index;
  int indexed_total;
  GX_Pixmap *title_bg;
  // Heights of the theme's title and effect strips, looked up once.
  int title_bg_h;
  int plugin_bg_h;
};

#endif
