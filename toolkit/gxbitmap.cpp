/*
 * Converts frames into client-side images and puts them into X drawables. initialize() settles
 * size, model and sharing, and allocate_data() then picks one of three kinds of storage: Xv
 * images, shared X images or a single plain image. After that read_frame() fills the image at
 * current_ringbuffer, and write_drawable() sends that image and steps to the next, so the two are
 * called in turn. The accessors refer to the current image and their results change after each
 * write. delete_data() undoes whichever allocation was made and leaves the object empty but still
 * tied to its window, ready for initialize() again.
 */
#include "toolkit/gxbitmap.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"
#include "toolkit/gxxv.h"

// reset() must come first in each constructor: allocation fills in only the members its kind of
// storage uses, and delete_data() tells the kinds apart by which pointers are still null.
GX_Bitmap::GX_Bitmap(GX_WindowBase *parent_window, int w, int h,
                     int color_model, int use_shm) {
  reset();
  initialize(parent_window, w, h, color_model, use_shm);
}

GX_Bitmap::GX_Bitmap(GX_WindowBase *parent_window, VFrame *frame) {
  reset();
  init_from_frame(parent_window, frame);
}

// The decoded frame may live on the stack, since its pixels are converted into the bitmap before
// the constructor returns.
GX_Bitmap::GX_Bitmap(GX_WindowBase *parent_window, unsigned char *png_data) {
  reset();
  VFrame frame(png_data);
  init_from_frame(parent_window, &frame);
}

GX_Bitmap::~GX_Bitmap() { delete_data(); }

void GX_Bitmap::reset() {
  ring_buffers = 0;
  current_ringbuffer = 0;
  w = h = 0;
  color_model = 0;
  bg_color = 0;
  use_shm = 0;
  top_level = parent_window = 0;
  for (int i = 0; i < BITMAP_RING; i++) {
    data[i] = 0;
    row_data[i] = 0;
    ximage[i] = 0;
    xv_image[i] = 0;
  }
  xv_portid = -1;
  bits_per_pixel = 0;
  bytes_per_line = 0;
  xv_started = 0;
  last_pixmap = 0;
  memset(&shm_info, 0, sizeof(shm_info));
  shm_id = -1;
  shm_address = 0;
  xv_heap = 0;
}

// Passes 0 for use_shm, so a bitmap made from a frame or PNG is a single plain image in the
// window's colour model.
void GX_Bitmap::init_from_frame(GX_WindowBase *parent_window, VFrame *frame) {
  initialize(parent_window, frame->get_w(), frame->get_h(),
             parent_window->get_color_model(), 0);
  read_frame(frame, 0, 0, frame->get_w(), frame->get_h());
}

void GX_Bitmap::initialize(GX_WindowBase *parent_window, int w, int h,
                           int color_model, int use_shm) {
  this->parent_window = parent_window;
  this->top_level = parent_window->top_level;
  // X refuses images of no size.
  this->w = w > 0 ? w : 1;
  this->h = h > 0 ? h : 1;
  this->color_model = color_model;
  // Ends up as 0 or 1: sharing needs both the caller's wish and the resources' consent.
  // match_params() works out the same value to compare with.
  this->use_shm = use_shm && GX_WindowBase::get_resources()->use_shm > 0;
  this->bg_color = parent_window->get_bg_color();
  current_ringbuffer = 0;
  xv_started = 0;
  allocate_data();
}

int GX_Bitmap::hardware_scaling() {
  return color_model == GX_YUV420P || color_model == GX_YUV422P ||
         color_model == GX_YUV422;
}

// For Xv the size is the one reported with the image, as planes cannot be described by one row
// length; bytes_per_line is 0 for the planar models.
long GX_Bitmap::image_size() {
  if (xv_image[0]) return xv_image[0]->data_size;
  return bytes_per_line * h;
}

int GX_Bitmap::allocate_data() {
  if (use_shm && hardware_scaling()) {
    allocate_xv();
  } else if (use_shm) {
    // A bitmap whose segment the server cannot share falls back to memory
    // of its own.
    if (allocate_shm()) {
      use_shm = 0;
      allocate_plain();
    }
  } else {
    allocate_plain();
  }
  // Comes last because the tables point into the data and use h, which allocate_xv() may have
  // changed.
  make_row_tables();
  return 0;
}

// Creates one private segment of SIZE bytes, readable and writable by this
// user only, attaches it here and in the server and marks it for removal so
// that it goes away with the last detachment. Returns 1 on failure, with
// nothing left behind.
int GX_Bitmap::attach_segment(long size) {
  Display *display = top_level->display;
  shm_id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shm_id < 0) {
    perror("GX_Bitmap::allocate_data shmget");
    return 1;
  }
  void *address = shmat(shm_id, 0, 0);
  if (address == (void *)-1) {
    perror("GX_Bitmap::allocate_data shmat");
    shmctl(shm_id, IPC_RMID, 0);
    shm_id = -1;
    return 1;
  }
  shm_address = (unsigned char *)address;
  shm_info.shmid = shm_id;
  shm_info.shmaddr = (char *)shm_address;
  shm_info.readOnly = False;

  // XShmAttach() only sends a request, so a refusal arrives later as an X error. The flag is
  // cleared before, XSync() waits for the server's verdict, and only then is the flag read.
  __atomic_store_n(&GX_Resources::error, 0, __ATOMIC_RELAXED);
  Status attached = XShmAttach(display, &shm_info);
  XSync(display, False);
  // Marked for removal only after the sync, when the server has dealt with the attach request;
  // some systems refuse to attach a segment already marked. From here the segment lives until its
  // last detachment, even if the process dies.
  shmctl(shm_id, IPC_RMID, 0);
  if (!attached || __atomic_load_n(&GX_Resources::error, __ATOMIC_RELAXED)) {
    perror("GX_Bitmap::allocate_data XShmAttach");
    __atomic_store_n(&GX_Resources::error, 0, __ATOMIC_RELAXED);
    shmdt(shm_address);
    shm_address = 0;
    shm_id = -1;
    return 1;
  }
  return 0;
}

// Creates the images first to learn their size, then one block of memory for all of them. Returns
// 1 with an empty ring if the first image cannot be made; read_frame() and write_drawable() then
// return 1 as well.
int GX_Bitmap::allocate_xv() {
  Display *display = top_level->display;
  ring_buffers = BITMAP_RING;
  xv_portid = top_level->xvideo_port_id;
  int fourcc = cmodel_gx_to_x(color_model);
  for (int i = 0; i < ring_buffers; i++)
    xv_image[i] = gx_xv_ops->shm_create_image(display, xv_portid, fourcc, 0, w,
                                              h, &shm_info);
  if (!xv_image[0]) {
    ring_buffers = 0;
    return 1;
  }
  long size = xv_image[0]->data_size;
  // The server may grant another size than the one asked for. From here on w and h describe the
  // real image, which the row tables and plane copies depend on.
  w = xv_image[0]->width;
  h = xv_image[0]->height;
  unsigned char *base;
  if (attach_segment(size * ring_buffers + 4)) {
    // Frames can still be converted into the images; they are not shown.
    xv_heap = (unsigned char *)calloc(size * ring_buffers + 4, 1);
    base = xv_heap;
  } else {
    base = shm_address;
  }
  for (int i = 0; i < ring_buffers; i++) {
    // The images lie one after another: with a size of 1000 bytes they start at 0, 1000, 2000 and
    // 3000. get_shm_offset() relies on this layout.
    data[i] = base + i * size;
    if (xv_image[i]) xv_image[i]->data = (char *)data[i];
  }
  if (color_model == GX_YUV422) {
    // Holds bytes here, two for each packed pixel, so a width of 640 gives rows of 1280 bytes.
    bits_per_pixel = 2;
    bytes_per_line = 2 * w;
  } else {
    bits_per_pixel = 0;
    bytes_per_line = 0;
  }
  return 0;
}

// The images are created without memory, just to learn their row length, which includes padding.
// All share one shm_info; Xlib keeps a pointer to it in each image, so the attachment made
// afterwards holds for all of them, and shm_info must stay in place while they exist.
int GX_Bitmap::allocate_shm() {
  Display *display = top_level->display;
  int transparency = color_model == GX_TRANSPARENCY;
  int depth = transparency ? 1 : top_level->default_depth;
  int format = transparency ? XYBitmap : ZPixmap;
  ring_buffers = BITMAP_RING;
  for (int i = 0; i < ring_buffers; i++)
    ximage[i] = XShmCreateImage(display, top_level->vis, depth, format, 0,
                                &shm_info, w, h);
  bytes_per_line = ximage[0]->bytes_per_line;
  bits_per_pixel = ximage[0]->bits_per_pixel;
  if (attach_segment(bytes_per_line * h * ring_buffers + 4)) {
    // Drops the images and empties the ring, so that allocate_plain() starts afresh.
    for (int i = 0; i < ring_buffers; i++) {
      XDestroyImage(ximage[i]);
      ximage[i] = 0;
    }
    ring_buffers = 0;
    return 1;
  }
  for (int i = 0; i < ring_buffers; i++) {
    data[i] = shm_address + i * bytes_per_line * h;
    ximage[i]->data = (char *)data[i];
  }
  return 0;
}

int GX_Bitmap::allocate_plain() {
  Display *display = top_level->display;
  int transparency = color_model == GX_TRANSPARENCY;
  int depth = transparency ? 1 : top_level->default_depth;
  int format = transparency ? XYBitmap : ZPixmap;
  ring_buffers = 1;
  // Creates the image with no data and lets Xlib choose the row length (rows padded to 8 bits),
  // which then gives the size to allocate.
  ximage[0] =
      XCreateImage(display, top_level->vis, depth, format, 0, 0, w, h, 8, 0);
  bytes_per_line = ximage[0]->bytes_per_line;
  bits_per_pixel = ximage[0]->bits_per_pixel;
  data[0] = (unsigned char *)calloc(bytes_per_line * h + 4, 1);
  ximage[0]->data = (char *)data[0];
  return 0;
}

void GX_Bitmap::make_row_tables() {
  // Planar Xv images have planes, not rows.
  if (xv_image[0] && color_model != GX_YUV422) return;
  long step = xv_image[0] ? xv_image[0]->pitches[0] : bytes_per_line;
  for (int i = 0; i < ring_buffers; i++) {
    unsigned char *start = data[i];
    if (xv_image[0]) start += xv_image[0]->offsets[0];
    // Row j starts j * step bytes after the first, so with a step of 1280 row 3 is at 3840. The
    // step comes from the image and can be larger than the visible row.
    row_data[i] = new unsigned char *[h];
    for (int j = 0; j < h; j++) row_data[i][j] = start + j * step;
  }
}

// Releases images, then the server's hold on the segment, then our own attachment. Without a
// display there is nothing to release and it returns at once, also for an object that was only
// reset.
void GX_Bitmap::delete_data() {
  Display *display = top_level ? top_level->display : 0;
  if (!display) return;
  if (xv_image[0] || xv_heap) {
    // Video is stopped only if an image was really put, in the drawable that last received one.
    if (xv_started && last_pixmap)
      gx_xv_ops->stop_video(display, xv_portid, last_pixmap);
    for (int i = 0; i < BITMAP_RING; i++)
      if (xv_image[i]) XFree(xv_image[i]);
    if (shm_address) XShmDetach(display, &shm_info);
    gx_xv_ops->ungrab_port(display, xv_portid, CurrentTime);
    // The port is free again for the next bitmap that asks for one.
    top_level->xvideo_port_id = -1;
    free(xv_heap);
  } else if (use_shm) {
    for (int i = 0; i < BITMAP_RING; i++) {
      if (!ximage[i]) continue;
      ximage[i]->data = 0;
      XDestroyImage(ximage[i]);
    }
    if (shm_address) XShmDetach(display, &shm_info);
  } else if (ximage[0]) {
    // XDestroyImage() would free the data along with the image; with the pointer cleared, the
    // free() below is the only one.
    ximage[0]->data = 0;
    XDestroyImage(ximage[0]);
    free(data[0]);
  }
  if (shm_address) {
    // The server must have let go before the segment can disappear.
    XSync(display, False);
    shmdt(shm_address);
  }
  for (int i = 0; i < BITMAP_RING; i++) delete[] row_data[i];
  // reset() clears the window pointers too, so they are saved and put back for the accessors and a
  // later initialize().
  GX_WindowBase *window = parent_window;
  reset();
  top_level = window ? window->top_level : 0;
  parent_window = window;
}

// A pure question that changes nothing and wants the exact size, unlike match_params(), which
// accepts a larger bitmap.
int GX_Bitmap::params_match(int w, int h, int color_model, int use_shm) {
  return this->w == w && this->h == h && this->color_model == color_model &&
         (use_shm == BITMAP_ANY_SHM || use_shm == this->use_shm);
}

// Reallocates only if the bitmap is too small or of another kind. A 100 x 80 bitmap asked for 60 x
// 50 stays as it is, so callers must not take get_w() and get_h() for the size they requested.
// Reallocation loses the pixels and starts the ring over.
int GX_Bitmap::match_params(int w, int h, int color_model, int use_shm) {
  int want_shm = use_shm && GX_WindowBase::get_resources()->use_shm > 0;
  if (this->w < w || this->h < h || this->color_model != color_model ||
      this->use_shm != want_shm) {
    GX_WindowBase *window = parent_window;
    delete_data();
    initialize(window, w, h, color_model, use_shm);
  }
  return 0;
}

// ----------------------------------------------------------------- frames

int GX_Bitmap::read_frame(VFrame *frame, int x1, int y1, int x2, int y2) {
  // Takes the target as two corners, the second exclusive, and scales the whole frame into it.
  return read_frame(frame, 0, 0, frame->get_w(), frame->get_h(), x1, y1,
                    x2 - x1, y2 - y1);
}

int GX_Bitmap::read_frame(VFrame *frame, int in_x, int in_y, int in_w, int in_h,
                          int out_x, int out_y, int out_w, int out_h) {
  if (!ring_buffers) return 1;
  int frame_model = frame->get_color_model();
  // The copy ignores both rectangles and takes whole planes, so the frame must hold at least w x h
  // pixels laid out like the image.
  if (frame_model == color_model && hardware_scaling()) {
    // The server scales these; the pixels go over as they are.
    long area = (long)w * h;
    switch (color_model) {
      case GX_YUV420P:
      case GX_YUV422P: {
        // Quarter-size chroma planes for 4:2:0, half-size for 4:2:2: at 640 x 480 the area is
        // 307200, and each plane has 76800 or 153600 bytes.
        long chroma = color_model == GX_YUV420P ? area / 4 : area / 2;
        memcpy(get_y_plane(), frame->get_y(), area);
        memcpy(get_u_plane(), frame->get_u(), chroma);
        memcpy(get_v_plane(), frame->get_v(), chroma);
        break;
      }
      case GX_YUV422:
        memcpy(get_data() + get_y_offset(), frame->get_rows()[0], area * 2);
        break;
    }
  } else {
    // The plane pointers are null unless the bitmap is planar, and the row table is null when it
    // is; the transfer receives both and the models tell it which applies.
    cmodel_transfer(row_data[current_ringbuffer], frame->get_rows(),
                    get_y_plane(), get_u_plane(), get_v_plane(), frame->get_y(),
                    frame->get_u(), frame->get_v(), in_x, in_y, in_w, in_h,
                    out_x, out_y, out_w, out_h, frame_model, color_model,
                    bg_color, frame->get_w(), w);
  }

  if (color_model == GX_TRANSPARENCY && !top_level->server_byte_order) {
    // The server reads the first pixel from the top bit of each byte.
    long row_bytes = (w + 7) / 8;
    for (int j = 0; j < h; j++) {
      unsigned char *row = row_data[current_ringbuffer][j];
      for (long i = 0; i < row_bytes; i++) {
        unsigned char b = row[i], r = 0;
        // Mirrors the byte: bit k moves to 0x80 >> k, so 0x03 becomes 0xc0.
        for (int k = 0; k < 8; k++)
          if (b & (1 << k)) r |= 0x80 >> k;
        row[i] = r;
      }
    }
  }
  return 0;
}

int GX_Bitmap::write_drawable(Drawable &drawable, GC &gc, int dest_x,
                              int dest_y, int source_x, int source_y,
                              int dest_w, int dest_h, int dont_wait) {
  // The source reaches from its corner to the bitmap's far edges: 100 wide with source_x 30 gives
  // source_w 70.
  return write_drawable(drawable, gc, source_x, source_y, w - source_x,
                        h - source_y, dest_x, dest_y, dest_w, dest_h,
                        dont_wait);
}

// Only the Xv path scales, from the source size to the destination size. The other two copy dest_w
// x dest_h pixels one to one and leave source_w and source_h unused.
int GX_Bitmap::write_drawable(Drawable &drawable, GC &gc, int source_x,
                              int source_y, int source_w, int source_h,
                              int dest_x, int dest_y, int dest_w, int dest_h,
                              int dont_wait) {
  if (!ring_buffers) return 1;
  Display *display = top_level->display;
  if (use_shm) {
    // With dont_wait the sync comes before the put, so earlier puts are finished but this one may
    // still be read by the server after the return; the ring gives the next frame other memory.
    // Otherwise the sync follows the put, and the image is free again on return.
    if (dont_wait) XSync(display, False);
    if (xv_image[0]) {
      if (shm_address) {
        gx_xv_ops->shm_put_image(display, xv_portid, drawable, gc,
                                 xv_image[current_ringbuffer], source_x,
                                 source_y, source_w, source_h, dest_x, dest_y,
                                 dest_w, dest_h, False);
        last_pixmap = drawable;
        xv_started = 1;
      }
    } else {
      XShmPutImage(display, drawable, gc, ximage[current_ringbuffer], source_x,
                   source_y, dest_x, dest_y, dest_w, dest_h, False);
    }
    if (!dont_wait) XSync(display, False);
  } else {
    XPutImage(display, drawable, gc, ximage[current_ringbuffer], source_x,
              source_y, dest_x, dest_y, dest_w, dest_h);
  }
  // Steps on even when an Xv image without a segment was not sent. A ring of four goes 0, 1, 2, 3,
  // 0; a plain bitmap stays at 0.
  current_ringbuffer++;
  if (current_ringbuffer >= ring_buffers) current_ringbuffer = 0;
  return 0;
}

// Reads into the current image without stepping the ring, so a following write_drawable() sends
// what was read. Xv images cannot be read back and give 1.
int GX_Bitmap::read_drawable(Drawable &drawable, int x, int y) {
  if (!ring_buffers || xv_image[0]) return 1;
  Display *display = top_level->display;
  if (use_shm)
    XShmGetImage(display, drawable, ximage[current_ringbuffer], x, y,
                 AllPlanes);
  else
    XGetSubImage(display, drawable, x, y, w, h, AllPlanes, ZPixmap,
                 ximage[current_ringbuffer], 0, 0);
  return 0;
}

// Goes back to the image written last, so that it can be put again without another conversion;
// from 0 it wraps to the last one.
void GX_Bitmap::rewind_ring() {
  if (!ring_buffers) return;
  current_ringbuffer--;
  if (current_ringbuffer < 0) current_ringbuffer = ring_buffers - 1;
}

void GX_Bitmap::rewind_ringbuffer() { rewind_ring(); }

// Flips the bytes of all images in the ring, not just the current one, padding included.
void GX_Bitmap::invert() {
  long size = image_size();
  for (int i = 0; i < ring_buffers; i++)
    for (long j = 0; j < size; j++) data[i][j] = ~data[i][j];
}

// -------------------------------------------------------------- accessors

unsigned char *GX_Bitmap::get_data() { return data[current_ringbuffer]; }
unsigned char **GX_Bitmap::get_row_pointers() {
  return row_data[current_ringbuffer];
}
long GX_Bitmap::get_bytes_per_line() { return bytes_per_line; }

// YV12 stores its planes as Y, V, U; the offsets of the image say where.
long GX_Bitmap::get_y_offset() {
  return xv_image[0] ? xv_image[0]->offsets[0] : 0;
}
long GX_Bitmap::get_u_offset() {
  if (!xv_image[0] || xv_image[0]->num_planes < 2) return 0;
  // With 4:2:0 planes at 0, 307200 and 384000, U is the last one at 384000 and V the middle one.
  return color_model == GX_YUV420P ? xv_image[0]->offsets[2]
                                   : xv_image[0]->offsets[1];
}
long GX_Bitmap::get_v_offset() {
  if (!xv_image[0] || xv_image[0]->num_planes < 2) return 0;
  return color_model == GX_YUV420P ? xv_image[0]->offsets[1]
                                   : xv_image[0]->offsets[2];
}

static int planar_model(int model) {
  return model == GX_YUV420P || model == GX_YUV422P;
}

unsigned char *GX_Bitmap::get_y_plane() {
  if (!planar_model(color_model) || !ring_buffers) return 0;
  return get_data() + get_y_offset();
}
unsigned char *GX_Bitmap::get_u_plane() {
  if (!planar_model(color_model) || !ring_buffers) return 0;
  return get_data() + get_u_offset();
}
unsigned char *GX_Bitmap::get_v_plane() {
  if (!planar_model(color_model) || !ring_buffers) return 0;
  return get_data() + get_v_offset();
}

int GX_Bitmap::get_w() { return w; }
int GX_Bitmap::get_h() { return h; }
int GX_Bitmap::get_color_model() { return color_model; }
void GX_Bitmap::set_bg_color(int color) { bg_color = color; }
int GX_Bitmap::get_default_depth() {
  return color_model == GX_TRANSPARENCY ? 1 : top_level->default_depth;
}

int GX_Bitmap::get_shm_id() { return shm_info.shmid; }
long GX_Bitmap::get_shm_size() {
  if (xv_image[0]) return ring_buffers * (long)xv_image[0]->data_size;
  return bytes_per_line * h;
}
// Where the current image begins inside the segment: image 2 of 1000 bytes each is at 2000. The
// plane variants add the plane's own offset to it and give 0 without Xv.
long GX_Bitmap::get_shm_offset() { return current_ringbuffer * image_size(); }
long GX_Bitmap::get_y_shm_offset() {
  return xv_image[0] ? get_shm_offset() + get_y_offset() : 0;
}
long GX_Bitmap::get_u_shm_offset() {
  return xv_image[0] ? get_shm_offset() + get_u_offset() : 0;
}
long GX_Bitmap::get_v_shm_offset() {
  return xv_image[0] ? get_shm_offset() + get_v_offset() : 0;
}
