// A child X window inside its parent; widgets derive from it.
#ifndef TOOLKIT_GXSUBWINDOW_H
#define TOOLKIT_GXSUBWINDOW_H

#include "toolkit/gxwindowbase.h"

class GX_SubWindow : public GX_WindowBase {
 public:
  GX_SubWindow(int x, int y, int w, int h, int bg_color = -1);
  virtual ~GX_SubWindow();
  int initialize() override;
};

#endif
