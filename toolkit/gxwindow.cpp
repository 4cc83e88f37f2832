/*
 * Opens a main window through create_window of the base class, with a negative minimum width or
 * height replaced by the starting width or height.
 */
#include "toolkit/gxwindow.h"

GX_Window::GX_Window(const char *title, int x, int y, int w, int h, int minw,
                     int minh, int allow_resize, int private_color, int hide,
                     int bg_color, const char *display_name, int group_it)
    : GX_WindowBase() {
  create_window(0, title, x, y, w, h, minw < 0 ? w : minw, minh < 0 ? h : minh,
                allow_resize, private_color, hide, bg_color, display_name,
                MAIN_WINDOW, 0, group_it);
}

GX_Window::~GX_Window() {}
