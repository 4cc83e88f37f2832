/*
 * Passes everything to create_window() at position 0, 0; vm_scale picks a video-mode window over a
 * plain popup, and the parent needs its top_level already.
 */
#include "toolkit/gxfullscreen.h"

GX_FullScreen::GX_FullScreen(GX_WindowBase *parent_window, int w, int h,
                             int bg_color, int vm_scale, int hide,
                             GX_Pixmap *bg_pixmap)
    : GX_WindowBase() {
  create_window(parent_window, "Fullscreen", 0, 0, w, h, w, h, 0,
                parent_window->top_level->private_color, hide, bg_color, 0,
                vm_scale ? VIDMODE_SCALED_WINDOW : POPUP_WINDOW, bg_pixmap, 0);
}

GX_FullScreen::~GX_FullScreen() {}
