#include "toolkit/gxvidmode.h"

static void free_xf86_mode_lines(XF86VidModeModeInfo **modes, int count) {
  // The server's answer is one allocation holding the pointer array and the
  // mode lines; private data of each line is freed with it.
  for (int i = 0; i < count; i++)
    if (modes[i]->privsize && modes[i]->c_private) XFree(modes[i]->c_private);
  XFree(modes);
}

const GX_VidModeOps gx_vidmode_xf86 = {
    XF86VidModeQueryExtension, XF86VidModeGetAllModeLines,
    free_xf86_mode_lines,      XF86VidModeGetModeLine,
    XF86VidModeSwitchToMode,   XF86VidModeSetViewPort,
};

const GX_VidModeOps *gx_vidmode_ops = &gx_vidmode_xf86;
