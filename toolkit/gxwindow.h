// A main window: its own X connection, event queue, events thread and lock.
#ifndef TOOLKIT_GXWINDOW_H
#define TOOLKIT_GXWINDOW_H

#include "toolkit/gxwindowbase.h"

class GX_Window : public GX_WindowBase {
 public:
  GX_Window(const char *title, int x, int y, int w, int h, int minw = -1,
            int minh = -1, int allow_resize = 0, int private_color = 0,
            int hide = 0, int bg_color = -1, const char *display_name = "",
            int group_it = 1);
  virtual ~GX_Window();
};

#endif
