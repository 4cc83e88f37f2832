// The Xv calls made to find and grab a port, as a table so that a server
// without adaptors can be given a stand-in.
#ifndef TOOLKIT_GXXV_H
#define TOOLKIT_GXXV_H

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xvlib.h>

struct GX_XvOps {
  int (*query_extension)(Display *display, unsigned int *version,
                         unsigned int *release, unsigned int *request_base,
                         unsigned int *event_base, unsigned int *error_base);
  int (*query_adaptors)(Display *display, Window window, unsigned int *count,
                        XvAdaptorInfo **adaptors);
  void (*free_adaptor_info)(XvAdaptorInfo *adaptors);
  XvImageFormatValues *(*list_image_formats)(Display *display, XvPortID port,
                                             int *count);
  int (*grab_port)(Display *display, XvPortID port, Time time);
  // Images of a grabbed port, used by bitmaps in the YUV models.
  XvImage *(*shm_create_image)(Display *display, XvPortID port, int id,
                               char *data, int width, int height,
                               XShmSegmentInfo *shminfo);
  int (*shm_put_image)(Display *display, XvPortID port, Drawable d, GC gc,
                       XvImage *image, int src_x, int src_y, unsigned int src_w,
                       unsigned int src_h, int dest_x, int dest_y,
                       unsigned int dest_w, unsigned int dest_h,
                       Bool send_event);
  int (*stop_video)(Display *display, XvPortID port, Drawable d);
  int (*ungrab_port)(Display *display, XvPortID port, Time time);
};

extern const GX_XvOps gx_xv_xlib;
extern const GX_XvOps *gx_xv_ops;

#endif
