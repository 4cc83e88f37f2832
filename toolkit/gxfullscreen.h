// An override-redirect window covering the screen, optionally switching the
// video mode to the closest one of its size.
#ifndef TOOLKIT_GXFULLSCREEN_H
#define TOOLKIT_GXFULLSCREEN_H

#include "toolkit/gxwindowbase.h"

class GX_FullScreen : public GX_WindowBase {
 public:
  GX_FullScreen(GX_WindowBase *parent_window, int w, int h, int bg_color = -1,
                int vm_scale = 0, int hide = 0, GX_Pixmap *bg_pixmap = 0);
  virtual ~GX_FullScreen();
};

#endif
