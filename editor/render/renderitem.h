// The File menu's "Render..." item: opens the render dialog through the
// main controller's render controller, made at its first choice.
#ifndef EDITOR_RENDER_RENDERITEM_H
#define EDITOR_RENDER_RENDERITEM_H

#include "toolkit/gxmenuitem.h"

class MWindow;

class RenderItem : public GX_MenuItem {
 public:
  explicit RenderItem(MWindow *mwindow);
  int handle_event() override;

  MWindow *mwindow;
};

#endif
