/*
 * Keeps a picture in the X server as an opaque pixmap, with a 1-bit mask and a clipping GC beside
 * it in alpha mode. Each constructor resets the handles and then calls initialize to create the
 * server objects; the one taking a frame also converts the frame on the client and uploads it.
 * write_drawable is the way out to windows and other pixmaps, and it picks the masked or the plain
 * GC by mode. Xft calls are made under one process-wide lock.
 */
#include "toolkit/gxpixmap.h"

#include "toolkit/gxsynchronous.h"

#include <stdlib.h>
#include <string.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"

#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

GX_Pixmap::GX_Pixmap(GX_WindowBase *parent_window, int w, int h) {
  // initialize leaves the alpha and GLX fields alone in opaque mode, and the destructor frees
  // whatever is not 0, so they have to be cleared first.
  reset();
  initialize(parent_window, w, h, PIXMAP_OPAQUE);
}

// A client-side image of the frame converted into the top level's colour
// model (or into a 1-bit mask) through the colour-model converters.
static XImage *frame_image(GX_WindowBase *top, VFrame *frame, int mask,
                           int bg_color) {
  Display *display = top->display;
  int w = frame->get_w(), h = frame->get_h();
  XImage *image;
  if (mask) {
    // With 0 as the line length Xlib works it out from the 8-bit padding: a mask 10 pixels wide
    // takes 2 bytes per row.
    image = XCreateImage(display, top->vis, 1, XYBitmap, 0, 0, w, h, 8, 0);
  } else {
    image = XCreateImage(display, top->vis, top->default_depth, ZPixmap, 0, 0,
                         w, h, 8, 0);
  }
  if (!image) return 0;
  // The converters write the mask least significant bit first and packed
  // pixels in host order.
  image->bitmap_bit_order = LSBFirst;
  image->byte_order = top->client_byte_order ? LSBFirst : MSBFirst;
  // XDestroyImage releases this buffer with the image, so it has to come from the C allocator and
  // not from new.
  image->data = (char *)calloc(image->bytes_per_line * h + 4, 1);
  unsigned char **rows = new unsigned char *[h];
  for (int i = 0; i < h; i++)
    rows[i] = (unsigned char *)image->data + i * image->bytes_per_line;
  cmodel_transfer(rows, frame->get_rows(), 0, 0, 0, frame->get_y(),
                  frame->get_u(), frame->get_v(), 0, 0, w, h, 0, 0, w, h,
                  frame->get_color_model(),
                  mask ? GX_TRANSPARENCY : top->color_model, bg_color, w, w);
  // Only the table of row pointers goes; the pixels belong to the image.
  delete[] rows;
  return image;
}

GX_Pixmap::GX_Pixmap(GX_WindowBase *parent_window, VFrame *frame, int mode,
                     int mask_shift) {
  reset();
  // Other colour models give no mask here, so alpha mode is dropped before anything is created.
  if (frame->get_color_model() != GX_RGBA8888) mode = PIXMAP_OPAQUE;
  GX_WindowBase *top = parent_window->top_level;
  int w = frame->get_w(), h = frame->get_h();
  XImage *colors = frame_image(top, frame, 0, parent_window->bg_color);
  XImage *bits = mode == PIXMAP_ALPHA ? frame_image(top, frame, 1, 0) : 0;

  initialize(parent_window, w, h, mode);
  if (colors) {
    XPutImage(top->display, opaque_pixmap, top->gc, colors, 0, 0, 0, 0, w, h);
    XDestroyImage(colors);
  }
  if (mode == PIXMAP_ALPHA) {
    // copy_gc paints the set (transparent) bits with 0 and the others
    // with 1, which makes the mask.
    if (bits) {
      // A shift of 2 starts reading at pixel 2,2. For a mask 16 wide, columns 2 to 15 land on 0 to
      // 13, and the last two keep the fill from initialize.
      int shift = mask_shift ? 2 : 0;
      XPutImage(top->display, alpha_pixmap, copy_gc, bits, shift, shift, 0, 0,
                w, h);
      XDestroyImage(bits);
    }
    // The mask is finished, so its GC is no longer needed; the 0 keeps the destructor from freeing
    // it again.
    XFreeGC(top->display, copy_gc);
    copy_gc = 0;
    // Set only after the mask is painted, because X does not promise that later drawing into the
    // pixmap shows up in the clip mask.
    XSetClipMask(top->display, alpha_gc, alpha_pixmap);
  }
}

GX_Pixmap::~GX_Pixmap() {
  Display *display = top_level->display;
  {
    // The Xft records refer to the pixmaps and go before them. The block keeps the lock no longer
    // than these two calls need.
    std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
    if (opaque_xft_draw) XftDrawDestroy(opaque_xft_draw);
    if (alpha_xft_draw) XftDrawDestroy(alpha_xft_draw);
  }
  if (opaque_pixmap) XFreePixmap(display, opaque_pixmap);
  if (alpha_pixmap) XFreePixmap(display, alpha_pixmap);
  if (alpha_gc) XFreeGC(display, alpha_gc);
  if (copy_gc) XFreeGC(display, copy_gc);
  // The GLX pixmap and its context go on the OpenGL thread.
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  if (synchronous && gl_pixmap)
    synchronous->delete_pixmap(parent_window, gl_pixmap,
                               (GLXContext)gl_pixmap_context);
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

// Overwrites the handles without freeing old ones, so the object must be freshly reset.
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
  // Xft keeps one record per connection in a list all connections share.
  std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
  if (GX_WindowBase::get_resources()->use_xft)
    opaque_xft_draw =
        XftDrawCreate(display, opaque_pixmap, top_level->vis, top_level->cmap);
  if (mode == PIXMAP_ALPHA) {
    alpha_pixmap =
        XCreatePixmap(display, top_level->win, w > 0 ? w : 1, h > 0 ? h : 1, 1);
    XGCValues values;
    values.function = GXcopy;
    values.foreground = 0;
    values.background = 1;
    // Otherwise each copy through these GCs could queue exposure events that nobody asked for.
    values.graphics_exposures = 0;
    unsigned long mask =
        GCFunction | GCForeground | GCBackground | GCGraphicsExposures;
    alpha_gc = XCreateGC(display, top_level->win, mask, &values);
    // A GC works only with drawables of the depth it was made for, so the 1-bit mask needs one of
    // its own.
    copy_gc = XCreateGC(display, alpha_pixmap, mask, &values);
    // A new pixmap holds whatever the server had there; the part of the
    // mask an image does not cover (a shifted icon mask) stays transparent.
    XFillRectangle(display, alpha_pixmap, copy_gc, 0, 0, w > 0 ? w : 1,
                   h > 0 ? h : 1);
    if (GX_WindowBase::get_resources()->use_xft)
      alpha_xft_draw = XftDrawCreateBitmap(display, alpha_pixmap);
  }
  return 0;
}

// A negative width or height means the whole extent and also drops the source offset on that axis;
// 0 is not treated this way.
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
    // The clip origin is in destination coordinates. Copying from src_x 8 to dest_x 50 puts it at
    // 42, so mask column 8 falls on 50, in line with the pixels.
    XSetClipOrigin(display, alpha_gc, dest_x - src_x, dest_y - src_y);
    XCopyArea(display, opaque_pixmap, dest, alpha_gc, src_x, src_y, dest_w,
              dest_h, dest_x, dest_y);
  } else {
    XCopyArea(display, opaque_pixmap, dest, top_level->gc, src_x, src_y, dest_w,
              dest_h, dest_x, dest_y);
  }
}

// Paints into this object's opaque pixmap only; its own mask, if it has one, stays as it was.
void GX_Pixmap::draw_pixmap(GX_Pixmap *src, int dest_x, int dest_y, int dest_w,
                            int dest_h, int src_x, int src_y) {
  src->write_drawable(opaque_pixmap, dest_x, dest_y, dest_w, dest_h, src_x,
                      src_y);
}

// The parent window does the conversion and drawing, with this pixmap as the target.
void GX_Pixmap::draw_vframe(VFrame *frame, int dest_x, int dest_y, int dest_w,
                            int dest_h, int src_x, int src_y) {
  parent_window->draw_vframe(frame, dest_x, dest_y, dest_w, dest_h, src_x,
                             src_y, frame->get_w(), frame->get_h(), this);
}

void GX_Pixmap::copy_area(int x, int y, int w, int h, int dest_x, int dest_y) {
  XCopyArea(top_level->display, opaque_pixmap, opaque_pixmap, top_level->gc, x,
            y, w, h, dest_x, dest_y);
}

// The old picture is kept from the top left corner. A smaller size cuts it off, and a larger one
// leaves the added area undefined until it is painted.
void GX_Pixmap::resize(int w, int h) {
  Display *display = top_level->display;
  Pixmap new_pixmap = XCreatePixmap(display, top_level->win, w > 0 ? w : 1,
                                    h > 0 ? h : 1, top_level->default_depth);
  XftDraw *new_xft_draw = 0;
  std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
  if (GX_WindowBase::get_resources()->use_xft)
    new_xft_draw =
        XftDrawCreate(display, new_pixmap, top_level->vis, top_level->cmap);
  // Must run before the old pixmap is freed and while this->w and this->h still hold its size.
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
// The last valid column, one less than the width.
int GX_Pixmap::get_w_fixed() { return w - 1; }
int GX_Pixmap::get_h_fixed() { return h - 1; }
Pixmap GX_Pixmap::get_pixmap() { return opaque_pixmap; }
Pixmap GX_Pixmap::get_alpha() { return alpha_pixmap; }
int GX_Pixmap::use_alpha() { return mode == PIXMAP_ALPHA; }
int GX_Pixmap::use_opaque() { return 1; }
