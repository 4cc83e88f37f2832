// The compositor's canvas. Its zoom and scroll position live in the
// project's session, so they are saved with the project. It turns the mouse
// into edits by the compositor's operation: zooming the view, dragging the
// camera or projector of the affected track into keyframes, editing masks,
// drawing the crop rectangle and picking a colour; it draws the operation's
// overlays, the safe regions, the output frame and the drop highlight, and
// redraws the picture from the driver's last frame.
#ifndef EDITOR_WINDOWS_CWINDOWCANVAS_H
#define EDITOR_WINDOWS_CWINDOWCANVAS_H

#include "editor/windows/canvas.h"

class CWindowGUI;

// The compositor's operations.
#define CWINDOW_PROTECT 0
#define CWINDOW_ZOOM 1
#define CWINDOW_MASK 2
#define CWINDOW_CAMERA 3
#define CWINDOW_PROJECTOR 4
#define CWINDOW_CROP 5
#define CWINDOW_EYEDROP 6
// Operations in progress beyond those.
#define CWINDOW_SCROLL 16
#define CWINDOW_MASK_CONTROL_IN 21
#define CWINDOW_MASK_CONTROL_OUT 22
#define CWINDOW_MASK_TRANSLATE 23

class CWindowCanvas : public Canvas {
 public:
  CWindowCanvas(MWindow *mwindow, CWindowGUI *gui);

  void status_event() override;
  void reset_camera() override;
  void reset_projector() override;
  void zoom_resize_window(float percentage) override;
  void zoom_auto() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int button_release_event() override;
  int button_press_event() override;
  int cursor_motion_event() override;
  void draw_overlays() override;
  void toggle_controls() override;
  int get_cwindow_controls() override;
  int get_fullscreen() override;
  void set_fullscreen(int value) override;
  void update_zoom(int x, int y, float zoom) override;
  int get_xscroll() override;
  int get_yscroll() override;
  float get_zoom() override;
  void draw_refresh() override;

  int test_zoom(int &redraw);
  int test_bezier(int button_press, int &redraw, int &redraw_canvas, int &rerender);
  void draw_bezier(int do_camera);
  void reset_keyframe(int do_camera);
  int test_crop(int button_press, int &redraw);
  void draw_crop();
  void draw_crophandle(int x, int y);
  int do_eyedrop(int &rerender, int button_press);
  void draw_safe_regions();
  void calculate_origin();
  int do_mask(int &redraw, int &rerender, int button_press, int cursor_motion, int draw);

  // The pointer in output pixels.
  void cursor_output(float &x, float &y);
  // Redraws, refreshes the tool window, re-renders after a mouse edit.
  void finish_edit(int redraw, int redraw_canvas, int rerender);

  MWindow *mwindow;
  CWindowGUI *gui;
  // The modifiers of the event in hand, read from the compositor window.
  virtual int shift_down();
  virtual int ctrl_down();
  virtual int alt_down();
};

#endif
