#include "toolkit/gxpopup.h"

GX_Popup::GX_Popup(GX_WindowBase *parent_window, int x, int y, int w, int h,
                   int bg_color, int hide, GX_Pixmap *bg_pixmap)
    : GX_WindowBase() {
  create_window(parent_window, "Popup", x, y, w, h, w, h, 0,
                parent_window->top_level->private_color, hide, bg_color, 0,
                POPUP_WINDOW, bg_pixmap, 0);
}

GX_Popup::~GX_Popup() {}

// A popup exists from its constructor on; adding it to a parent only puts
// it into the child list.
int GX_Popup::initialize() { return 0; }
