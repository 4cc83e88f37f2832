/*
 * Stores the place, size and background colour given at construction until initialize creates the
 * window inside parent_window, which must be set by then.
 */
#include "toolkit/gxsubwindow.h"

GX_SubWindow::GX_SubWindow(int x, int y, int w, int h, int bg_color)
    : GX_WindowBase() {
  this->x = x;
  this->y = y;
  this->w = w;
  this->h = h;
  this->bg_color = bg_color;
}

GX_SubWindow::~GX_SubWindow() {}

int GX_SubWindow::initialize() {
  create_window(parent_window, "Sub Window", x, y, w, h, 0, 0, 0, 0, 0,
                bg_color, 0, SUB_WINDOW, 0, 0);
  return 0;
}
