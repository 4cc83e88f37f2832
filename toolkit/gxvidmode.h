// The XFree86 video-mode calls a full-screen window makes, as a table so that
// a server without the extension can be given a stand-in.
#ifndef TOOLKIT_GXVIDMODE_H
#define TOOLKIT_GXVIDMODE_H

#include <X11/Xlib.h>
#include <X11/extensions/xf86vmode.h>

struct GX_VidModeOps {
  Bool (*query_extension)(Display *display, int *event_base, int *error_base);
  Bool (*get_all_mode_lines)(Display *display, int screen, int *count,
                             XF86VidModeModeInfo ***modes);
  void (*free_mode_lines)(XF86VidModeModeInfo **modes, int count);
  Bool (*get_mode_line)(Display *display, int screen, int *dotclock,
                        XF86VidModeModeLine *line);
  Bool (*switch_to_mode)(Display *display, int screen,
                         XF86VidModeModeInfo *mode);
  Bool (*set_view_port)(Display *display, int screen, int x, int y);
};

// The extension itself.
extern const GX_VidModeOps gx_vidmode_xf86;
// The table full-screen windows use; gx_vidmode_xf86 unless replaced.
extern const GX_VidModeOps *gx_vidmode_ops;

#endif
