// Grabs a rectangle of the screen into frames over a connection of its own.
#ifndef TOOLKIT_GXCAPTURE_H
#define TOOLKIT_GXCAPTURE_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

class VFrame;

class GX_Capture {
 public:
  GX_Capture(int w, int h, const char *display_name = "");
  virtual ~GX_Capture();

  // Clamps x and y so that the rectangle lies on the screen, writes them
  // back, and converts the screen's pixels there into the whole frame.
  int capture_frame(VFrame *frame, int &x, int &y);
  int get_w();
  int get_h();
  int get_top_w();
  int get_top_h();

  int w;
  int h;
  unsigned char **row_data;
  int color_model;
  unsigned char *data;
  XImage *ximage;
  XShmSegmentInfo shm_info;
  int use_shm;
  Display *display;
  Window rootwin;
  Visual *vis;
  int depth;
  int screen;
  int bits_per_pixel;
  int client_byte_order;
  int server_byte_order;

 private:
  int init_window(const char *display_name);
  int allocate_data();
  int delete_data();
  int allocate_plain();
};

#endif
