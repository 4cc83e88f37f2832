// A client-side image in a window's colour model that frames are converted
// into and that is then put into an X drawable: a plain X image in process
// memory, a ring of shared-memory X images, or a ring of Xv images in the YUV
// models that the server scales.
#ifndef TOOLKIT_GXBITMAP_H
#define TOOLKIT_GXBITMAP_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xvlib.h>

class GX_WindowBase;
class VFrame;

// Images in the ring of a shared-memory bitmap.
#define BITMAP_RING 4
// Passed as use_shm to params_match: either choice matches.
#define BITMAP_ANY_SHM 0x10000

class GX_Bitmap {
 public:
  GX_Bitmap(GX_WindowBase *parent_window, int w, int h, int color_model,
            int use_shm = 1);
  GX_Bitmap(GX_WindowBase *parent_window, VFrame *frame);
  GX_Bitmap(GX_WindowBase *parent_window, unsigned char *png_data);
  virtual ~GX_Bitmap();

  int match_params(int w, int h, int color_model, int use_shm);
  int params_match(int w, int h, int color_model, int use_shm);

  int read_frame(VFrame *frame, int in_x, int in_y, int in_w, int in_h,
                 int out_x, int out_y, int out_w, int out_h);
  int read_frame(VFrame *frame, int x1, int y1, int x2, int y2);
  int write_drawable(Drawable &drawable, GC &gc, int source_x, int source_y,
                     int source_w, int source_h, int dest_x, int dest_y,
                     int dest_w, int dest_h, int dont_wait);
  int write_drawable(Drawable &drawable, GC &gc, int dest_x, int dest_y,
                     int source_x, int source_y, int dest_w, int dest_h,
                     int dont_wait);
  int read_drawable(Drawable &drawable, int x, int y);
  void rewind_ring();
  void rewind_ringbuffer();
  void invert();
  int hardware_scaling();

  unsigned char *get_data();
  unsigned char **get_row_pointers();
  long get_bytes_per_line();
  unsigned char *get_y_plane();
  unsigned char *get_u_plane();
  unsigned char *get_v_plane();
  long get_y_offset();
  long get_u_offset();
  long get_v_offset();
  int get_w();
  int get_h();
  int get_color_model();
  void set_bg_color(int color);
  int get_default_depth();

  int get_shm_id();
  long get_shm_size();
  long get_shm_offset();
  long get_y_shm_offset();
  long get_u_shm_offset();
  long get_v_shm_offset();

  int ring_buffers;
  int current_ringbuffer;
  int w;
  int h;
  int color_model;
  int bg_color;
  int use_shm;
  GX_WindowBase *top_level;
  GX_WindowBase *parent_window;
  unsigned char *data[BITMAP_RING];
  unsigned char **row_data[BITMAP_RING];
  int xv_portid;
  int bits_per_pixel;
  long bytes_per_line;
  int xv_started;
  Drawable last_pixmap;
  XImage *ximage[BITMAP_RING];
  XvImage *xv_image[BITMAP_RING];
  XShmSegmentInfo shm_info;
  int shm_id;
  unsigned char *shm_address;

 private:
  void reset();
  void initialize(GX_WindowBase *parent_window, int w, int h, int color_model,
                  int use_shm);
  void init_from_frame(GX_WindowBase *parent_window, VFrame *frame);
  int allocate_data();
  int allocate_xv();
  int allocate_shm();
  int allocate_plain();
  int attach_segment(long size);
  void make_row_tables();
  void delete_data();
  // Bytes of one ring image.
  long image_size();
  // Heap memory that stands in for the segment of Xv images when no
  // segment could be made; those images then travel through the protocol.
  unsigned char *xv_heap;
};

#endif
