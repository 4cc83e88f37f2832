// A grid of widgets that a window lays out; the window owns its grids.
#ifndef TOOLKIT_GXWIDGETGRID_H
#define TOOLKIT_GXWIDGETGRID_H

#include "toolkit/gxrelocatablewidget.h"

class GX_WidgetGrid : public GX_RelocatableWidget {
 public:
  GX_WidgetGrid() {}
  virtual ~GX_WidgetGrid() {}
};

#endif
