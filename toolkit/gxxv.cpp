/*
 * Points the Xv call table at the real library functions by default.
 */
#include "toolkit/gxxv.h"

const GX_XvOps gx_xv_xlib = {
    XvQueryExtension,   XvQueryAdaptors, XvFreeAdaptorInfo,
    XvListImageFormats, XvGrabPort,      XvShmCreateImage,
    XvShmPutImage,      XvStopVideo,     XvUngrabPort,
};

const GX_XvOps *gx_xv_ops = &gx_xv_xlib;
