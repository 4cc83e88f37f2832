// An override-redirect window on the root window: menus, tooltips, icons.
#ifndef TOOLKIT_GXPOPUP_H
#define TOOLKIT_GXPOPUP_H

#include "toolkit/gxwindowbase.h"

class GX_Popup : public GX_WindowBase {
 public:
  GX_Popup(GX_WindowBase *parent_window, int x, int y, int w, int h,
           int bg_color = -1, int hide = 0, GX_Pixmap *bg_pixmap = 0);
  virtual ~GX_Popup();
  int initialize() override;
};

#endif
