// Questions about the screen asked without a window: its size, the pointer
// and the frame the window manager puts around top-level windows.
#ifndef TOOLKIT_GXDISPLAYINFO_H
#define TOOLKIT_GXDISPLAYINFO_H

#include <X11/Xlib.h>

// XOpenDisplay, tried again for about a second: a server busy accepting
// other clients refuses a connection while its queue is full.
Display *gx_open_display(const char *display_name);

class GX_DisplayInfo {
 public:
  GX_DisplayInfo(const char *display_name = "", int show_error = 1);
  ~GX_DisplayInfo();

  int get_root_w();
  int get_root_h();
  int get_abs_cursor_x();
  int get_abs_cursor_y();
  int get_top_border();
  int get_left_border();
  int get_right_border();
  int get_bottom_border();
  static int parse_geometry(char *geometry, int *x, int *y, int *w, int *h);

  void init_window(const char *display_name, int show_error);
  void init_borders();
  void test_window(int &x_out, int &y_out, int &x_out2, int &y_out2, int x,
                   int y);

  Display *display;
  Window rootwin;
  Visual *vis;
  int screen;
  int default_depth;

  // Measured once per process; -1 until then.
  static int top_border;
  static int left_border;
  static int bottom_border;
  static int right_border;
  static int auto_reposition_x;
  static int auto_reposition_y;

  // Longest wait for the window manager's answers while measuring, and the
  // longest quiet spell after the last answer, in milliseconds.
  static int border_timeout;
  static int border_quiet;

 private:
  int opened;
  char display_name[1024];
  int show_error;
  void open_display();
};

#endif
