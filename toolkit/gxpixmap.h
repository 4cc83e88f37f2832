// An image held in the X server on a top level's connection: the back pixmap
// of every window, widget images and tiles.
#ifndef TOOLKIT_GXPIXMAP_H
#define TOOLKIT_GXPIXMAP_H

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

class GX_WindowBase;
class VFrame;

#define PIXMAP_OPAQUE 0
#define PIXMAP_ALPHA 1

class GX_Pixmap {
 public:
  GX_Pixmap(GX_WindowBase *parent_window, int w, int h);
  // The frame's picture; PIXMAP_ALPHA gives a mask only for an RGBA-8 Bit
  // frame. A nonzero mask_shift takes the mask from 2 pixels right and down.
  GX_Pixmap(GX_WindowBase *parent_window, VFrame *frame,
            int mode = PIXMAP_OPAQUE, int mask_shift = 0);
  ~GX_Pixmap();

  void reset();
  int initialize(GX_WindowBase *parent_window, int w, int h, int mode);
  void write_drawable(Drawable &dest, int dest_x, int dest_y, int dest_w,
                      int dest_h, int src_x, int src_y);
  void draw_pixmap(GX_Pixmap *src, int dest_x, int dest_y, int dest_w,
                   int dest_h, int src_x, int src_y);
  void draw_vframe(VFrame *frame, int dest_x, int dest_y, int dest_w,
                   int dest_h, int src_x, int src_y);
  void copy_area(int x, int y, int w, int h, int dest_x, int dest_y);
  void resize(int w, int h);
  int get_w();
  int get_h();
  int get_w_fixed();
  int get_h_fixed();
  Pixmap get_pixmap();
  Pixmap get_alpha();
  int use_alpha();
  int use_opaque();
  // Makes a GLX pixmap over the opaque pixmap current on the OpenGL
  // thread (gxpixmapopengl.cpp).
  int enable_opengl();

  GX_WindowBase *parent_window;
  GX_WindowBase *top_level;
  Pixmap opaque_pixmap;
  Pixmap alpha_pixmap;
  XftDraw *opaque_xft_draw;
  XftDraw *alpha_xft_draw;
  void *gl_pixmap_context;
  unsigned long gl_pixmap;
  int w;
  int h;
  int mode;
  GC alpha_gc;
  GC copy_gc;
};

#endif
