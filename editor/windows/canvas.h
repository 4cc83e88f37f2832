// The picture area of every window that shows video: the compositor, the
// viewer and the recording monitor. It owns the window drawn into (a
// subwindow of its parent, or a full-screen popup), two optional scroll
// bars, two popup menus, the last frame shown and the canvas lock. It fits
// the output frame into the drawing window at the project's display aspect
// ratio, or shows it at the owner's zoom and scroll position; it converts
// between output and canvas pixels and tells a video driver which part of a
// frame lands where. What the zoom values are, what the menus do and what
// is drawn over the picture belongs to the owner's subclass.
//
// Lock order: canvas_lock, then the lock of the window drawn into. Paths
// that switch the drawing window from an event handler release their
// window's lock first.
#ifndef EDITOR_WINDOWS_CANVAS_H
#define EDITOR_WINDOWS_CANVAS_H

#include "editor/compositing/videocanvas.h"
#include "toolkit/gxfullscreen.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxscrollbar.h"
#include "toolkit/gxsubwindow.h"

class Canvas;
class EDL;
class MWindow;
class Mutex;
class VFrame;

class CanvasOutput : public GX_SubWindow {
 public:
  CanvasOutput(Canvas *canvas, int x, int y, int w, int h);
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_enter_event() override;
  int cursor_leave_event() override;
  int keypress_event() override;
  Canvas *canvas;
};

class CanvasFullScreen : public GX_FullScreen {
 public:
  CanvasFullScreen(Canvas *canvas, int w, int h);
  Canvas *canvas;
};

class CanvasXScroll : public GX_ScrollBar {
 public:
  CanvasXScroll(EDL *edl, Canvas *canvas, int x, int y, int length, int position, int handle_length,
                int pixels);
  int handle_event() override;
  Canvas *canvas;
};

class CanvasYScroll : public GX_ScrollBar {
 public:
  CanvasYScroll(EDL *edl, Canvas *canvas, int x, int y, int length, int position, int handle_length,
                int pixels);
  int handle_event() override;
  Canvas *canvas;
};

class CanvasPopup : public GX_PopupMenu {
 public:
  explicit CanvasPopup(Canvas *canvas);
  void create_objects();
  Canvas *canvas;
};

class CanvasFullScreenPopup : public GX_PopupMenu {
 public:
  explicit CanvasFullScreenPopup(Canvas *canvas);
  void create_objects();
  Canvas *canvas;
};

// One entry of the canvas menus: a text and what choosing it does.
class CanvasMenuItem : public GX_MenuItem {
 public:
  CanvasMenuItem(Canvas *canvas, const char *text, const char *hotkey_text, int hotkey,
                 void (*action)(CanvasMenuItem *));
  int handle_event() override;
  Canvas *canvas;
  float percentage = 0;
  void (*action)(CanvasMenuItem *);
};

class Canvas : public VideoCanvas {
 public:
  Canvas(MWindow *mwindow, GX_WindowBase *parent_window, int x, int y, int w, int h, int output_w,
         int output_h, int use_scrollbars, int use_cwindow, int use_rwindow, int use_vwindow);
  virtual ~Canvas();
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  virtual void status_event();
  virtual void reset_camera();
  virtual void reset_projector();
  virtual void zoom_resize_window(float percentage);
  virtual void zoom_auto();
  virtual int cursor_leave_event();
  virtual int cursor_enter_event();
  virtual int button_release_event();
  virtual int button_press_event();
  virtual int cursor_motion_event();
  virtual void draw_overlays();
  virtual void toggle_controls();
  virtual int get_cwindow_controls();
  virtual int get_fullscreen();
  virtual void set_fullscreen(int value);
  // Only the recording monitor's menu has the entry and gives it its meaning
  // (the capture's translation back to 0, 0); the other owners have neither.
  virtual void reset_translation();
  virtual void close_source();
  virtual void update_zoom(int x, int y, float zoom);
  virtual int get_xscroll();
  virtual int get_yscroll();
  virtual float get_zoom();
  void draw_refresh() override;
  virtual int get_output_w(EDL *edl);
  virtual int get_output_h(EDL *edl);

  void create_objects(EDL *edl);
  void reposition_window(EDL *edl, int x, int y, int w, int h);
  void get_scrollbars(EDL *edl, int &x, int &y, int &w, int &h);
  void update_scrollbars();

  void lock_canvas(const char *location) override;
  void unlock_canvas() override;
  GX_WindowBase *get_canvas() override;
  void start_video() override;
  void stop_video() override;
  void start_single() override;
  void stop_single() override;
  VFrame *&last_frame() override;
  int has_scrollbars() override;

  void get_transfers(EDL *edl, float &output_x1, float &output_y1, float &output_x2,
                     float &output_y2, float &canvas_x1, float &canvas_y1, float &canvas_x2,
                     float &canvas_y2, int canvas_w, int canvas_h) override;
  void get_zooms(EDL *edl, int single_channel, float &zoom_x, float &zoom_y, float &conformed_w,
                 float &conformed_h);
  float get_x_offset(EDL *edl, int single_channel, float zoom_x, float conformed_w,
                     float conformed_h);
  float get_y_offset(EDL *edl, int single_channel, float zoom_y, float conformed_w,
                     float conformed_h);
  void canvas_to_output(EDL *edl, int single_channel, float &x, float &y);
  void output_to_canvas(EDL *edl, int single_channel, float &x, float &y);
  static void calculate_sizes(float aspect_ratio, int output_w, int output_h, float percentage,
                              int &w, int &h);

  int get_buttonpress();
  int get_cursor_x();
  int get_cursor_y();
  void set_cursor(int cursor);
  int button_press_event_base(GX_WindowBase *window);
  int cursor_enter_event_base(GX_WindowBase *window);
  int cursor_leave_event_base(GX_WindowBase *window);
  int keypress_event(GX_WindowBase *window);
  void start_fullscreen();
  void stop_fullscreen();
  void create_canvas();

  MWindow *mwindow;
  GX_WindowBase *parent_window;
  CanvasOutput *output_window = nullptr;
  CanvasFullScreen *fullscreen_window = nullptr;
  CanvasXScroll *xscroll = nullptr;
  CanvasYScroll *yscroll = nullptr;
  CanvasPopup *canvas_menu = nullptr;
  CanvasFullScreenPopup *fullscreen_menu = nullptr;
  int x, y, w, h;
  int view_x, view_y, view_w, view_h;
  int use_scrollbars;
  int use_cwindow, use_rwindow, use_vwindow;
  int default_output_w, default_output_h;
  VFrame *refresh_frame = nullptr;
  int w_needed = 0, h_needed = 0;
  int w_visible = 0, h_visible = 0;
  int is_processing = 0;
  int cursor_inside = 0;
  int root_w = 0, root_h = 0;
  Mutex *canvas_lock;

 private:
  // The drawing window's size, or the view rectangle's before there is one.
  int drawing_w();
  int drawing_h();
};

#endif
