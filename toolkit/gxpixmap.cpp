#include "toolkit/gxpixmap.h"

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxbitmap.h"

#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

GX_Pixmap::GX_Pixmap(GX_WindowBase *parent_window, int w, int h) {
  reset();
  initialize(parent_window, w, h, PIXMAP_OPAQUE);
}

GX_Pixmap::GX_Pixmap(GX_WindowBase *parent_window, VFrame *frame, int mode,
                     int mask_shift) {
  reset();
  if (frame->get_color_model() != GX_RGBA8888) mode = PIXMAP_OPAQUE;
  // Partly transparent pixels are blended onto the window's background.
  GX_Bitmap *opaque_bitmap =
      new GX_Bitmap(parent_window, frame->get_w(), frame->get_h(),
                    parent_window->get_color_model(), 0);
  opaque_bitmap->set_bg_color(parent_window->get_bg_color());
  opaque_bitmap->read_frame(frame, 0, 0, frame->get_w(), frame->get_h());
  GX_Bitmap *mask_bitmap = 0;
  if (mode == PIXMAP_ALPHA) {
    mask_bitmap = new GX_Bitmap(parent_window, frame->get_w(), frame->get_h(),
                                GX_TRANSPARENCY, 0);
    mask_bitmap->read_frame(frame, 0, 0, frame->get_w(), frame->get_h());
  }

  initialize(parent_window, frame->get_w(), frame->get_h(), mode);
  opaque_bitmap->write_drawable(opaque_pixmap, top_level->gc, 0, 0, 0, 0, w,
                                h, 1);
  delete opaque_bitmap;

  if (mode == PIXMAP_ALPHA) {
    int shift = mask_shift ? 2 : 0;
    mask_bitmap->write_drawable(alpha_pixmap, copy_gc, 0, 0, shift, shift, w,
                                h, 1);
    delete mask_bitmap;
    XFreeGC(top_level->display, copy_gc);
    copy_gc = 0;
    XSetClipMask(top_level->display, alpha_gc, alpha_pixmap);
  }
}

GX_Pixmap::~GX_Pixmap() {
  Display *display = top_level->display;
  if (opaque_xft_draw) XftDrawDestroy(opaque_xft_draw);
  if (alpha_xft_draw) XftDrawDestroy(alpha_xft_draw);
  if (opaque_pixmap) XFreePixmap(display, opaque_pixmap);
  if (alpha_pixmap) XFreePixmap(display, alpha_pixmap);
  if (alpha_gc) XFreeGC(display, alpha_gc);
  if (copy_gc) XFreeGC(display, copy_gc);
}

void GX_Pixmap::reset() {
  parent_window = 0;
  top_level = 0;
  opaque_pixmap = 0;
  alpha_pixmap = 0;
  opaque_xft_draw = 0;
  alpha_xft_draw = 0;
  gl_pixmap_context = 0;
  gl_pixmap = 0;
  w = 0;
  h = 0;
  mode = PIXMAP_OPAQUE;
  alpha_gc = 0;
  copy_gc = 0;
}

int GX_Pixmap::initialize(GX_WindowBase *parent_window, int w, int h,
                          int mode) {
  this->parent_window = parent_window;
  this->top_level = parent_window->top_level;
  this->w = w;
  this->h = h;
  this->mode = mode;
  Display *display = top_level->display;
  // X refuses empty pixmaps; a window of no size still gets a 1x1 one.
  opaque_pixmap = XCreatePixmap(display, top_level->win, w > 0 ? w : 1,
                                h > 0 ? h : 1, top_level->default_depth);
  if (GX_WindowBase::get_resources()->use_xft)
    opaque_xft_draw = XftDrawCreate(display, opaque_pixmap, top_level->vis,
                                    top_level->cmap);
  if (mode == PIXMAP_ALPHA) {
    alpha_pixmap = XCreatePixmap(display, top_level->win, w > 0 ? w : 1,
                                 h > 0 ? h : 1, 1);
    XGCValues values;
    values.function = GXcopy;
    values.foreground = 0;
    values.background = 1;
    values.graphics_exposures = 0;
    unsigned long mask = GCFunction | GCForeground | GCBackground |
                         GCGraphicsExposures;
    alpha_gc = XCreateGC(display, top_level->win, mask, &values);
    copy_gc = XCreateGC(display, alpha_pixmap, mask, &values);
    if (GX_WindowBase::get_resources()->use_xft)
      alpha_xft_draw = XftDrawCreateBitmap(display, alpha_pixmap);
  }
  return 0;
}

void GX_Pixmap::write_drawable(Drawable &dest, int dest_x, int dest_y,
                               int dest_w, int dest_h, int src_x, int src_y) {
  if (dest_w < 0) {
    dest_w = w;
    src_x = 0;
  }
  if (dest_h < 0) {
    dest_h = h;
    src_y = 0;
  }
  Display *display = top_level->display;
  if (use_alpha()) {
    XSetClipOrigin(display, alpha_gc, dest_x - src_x, dest_y - src_y);
    XCopyArea(display, opaque_pixmap, dest, alpha_gc, src_x, src_y, dest_w,
              dest_h, dest_x, dest_y);
  } else {
    XCopyArea(display, opaque_pixmap, dest, top_level->gc, src_x, src_y,
              dest_w, dest_h, dest_x, dest_y);
  }
}

void GX_Pixmap::draw_pixmap(GX_Pixmap *src, int dest_x, int dest_y,
                            int dest_w, int dest_h, int src_x, int src_y) {
  src->write_drawable(opaque_pixmap, dest_x, dest_y, dest_w, dest_h, src_x,
                      src_y);
}

void GX_Pixmap::draw_vframe(VFrame *frame, int dest_x, int dest_y,
                            int dest_w, int dest_h, int src_x, int src_y) {
  parent_window->draw_vframe(frame, dest_x, dest_y, dest_w, dest_h, src_x,
                             src_y, frame->get_w(), frame->get_h(), this);
}

void GX_Pixmap::copy_area(int x, int y, int w, int h, int dest_x,
                          int dest_y) {
  XCopyArea(top_level->display, opaque_pixmap, opaque_pixmap, top_level->gc,
            x, y, w, h, dest_x, dest_y);
}

void GX_Pixmap::resize(int w, int h) {
  Display *display = top_level->display;
  Pixmap new_pixmap = XCreatePixmap(display, top_level->win, w > 0 ? w : 1,
                                    h > 0 ? h : 1, top_level->default_depth);
  XftDraw *new_xft_draw = 0;
  if (GX_WindowBase::get_resources()->use_xft)
    new_xft_draw =
        XftDrawCreate(display, new_pixmap, top_level->vis, top_level->cmap);
  XCopyArea(display, opaque_pixmap, new_pixmap, top_level->gc, 0, 0,
            this->w > 0 ? this->w : 1, this->h > 0 ? this->h : 1, 0, 0);
  if (opaque_xft_draw) XftDrawDestroy(opaque_xft_draw);
  XFreePixmap(display, opaque_pixmap);
  opaque_pixmap = new_pixmap;
  opaque_xft_draw = new_xft_draw;
  this->w = w;
  this->h = h;
}

int GX_Pixmap::get_w() { return w; }
int GX_Pixmap::get_h() { return h; }
int GX_Pixmap::get_w_fixed() { return w - 1; }
int GX_Pixmap::get_h_fixed() { return h - 1; }
Pixmap GX_Pixmap::get_pixmap() { return opaque_pixmap; }
Pixmap GX_Pixmap::get_alpha() { return alpha_pixmap; }
int GX_Pixmap::use_alpha() { return mode == PIXMAP_ALPHA; }
int GX_Pixmap::use_opaque() { return 1; }
