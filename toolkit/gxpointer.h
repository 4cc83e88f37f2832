// Asking the X server where the pointer is, shared by the windows and the
// display information.
#ifndef TOOLKIT_GXPOINTER_H
#define TOOLKIT_GXPOINTER_H

#include <X11/Xlib.h>

// The pointer's place on the root window and the root's child under it
// (None over the bare root).
struct GX_PointerPosition {
  int x, y;
  Window child;
};

static inline GX_PointerPosition gx_query_pointer(Display *display,
                                                  Window rootwin) {
  GX_PointerPosition position;
  int win_x, win_y;
  unsigned int mask;
  Window root;
  XQueryPointer(display, rootwin, &root, &position.child, &position.x,
                &position.y, &win_x, &win_y, &mask);
  return position;
}

#endif
