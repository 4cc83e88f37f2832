/*
 * Keeps a popup with an item's image at a fixed distance from the pointer and, after a failed
 * drop, moves it back in steps. Both constructors end in start_drag, which records that distance;
 * cursor_motion_event adds it to the new pointer position. drag_failure_event runs the way back in
 * the calling thread and returns when it is done.
 */
#include "toolkit/gxdragwindow.h"

#include <unistd.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxpixmap.h"

// The image with the pixel under the pointer's hot spot (the centre) made
// transparent, so that the window below the pointer stays the drop target.
GX_Pixmap *GX_DragWindow::make_pixmap(GX_WindowBase *parent_window,
                                      VFrame *frame) {
  int w = frame->get_w(), h = frame->get_h();
  VFrame *rgba;
  if (frame->get_color_model() == GX_RGBA8888) {
    rgba = new VFrame(*frame);
  } else {
    rgba = new VFrame(0, w, h, GX_RGBA8888, -1);
    cmodel_transfer(rgba->get_rows(), frame->get_rows(), rgba->get_y(),
                    rgba->get_u(), rgba->get_v(), frame->get_y(),
                    frame->get_u(), frame->get_v(), 0, 0, w, h, 0, 0, w, h,
                    frame->get_color_model(), GX_RGBA8888, 0, w, w);
  }
  // Alpha is the fourth of four bytes, so for a width of 32 this is byte 16 * 4 + 3 = 67 of the
  // middle row. An image without pixels has no such byte, hence the test.
  if (w > 0 && h > 0) rgba->get_rows()[h / 2][(w / 2) * 4 + 3] = 0;
  GX_Pixmap *pixmap = new GX_Pixmap(parent_window, rgba, PIXMAP_ALPHA);
  delete rgba;
  return pixmap;
}

GX_DragWindow::GX_DragWindow(GX_WindowBase *parent_window, VFrame *frame,
                             int init_x, int init_y)
    : GX_Popup(parent_window, init_x, init_y, frame->get_w(), frame->get_h(),
               -1, 0, make_pixmap(parent_window, frame)) {
  temp_frame = 0;
  // Remembered so that the destructor can tell a pixmap made here from one handed in by the
  // caller, for which drag_pixmap stays 0.
  drag_pixmap = bg_pixmap;
  this->init_x = init_x;
  this->init_y = init_y;
  start_drag();
}

GX_DragWindow::GX_DragWindow(GX_WindowBase *parent_window, GX_Pixmap *pixmap,
                             int init_x, int init_y)
    : GX_Popup(parent_window, init_x, init_y, pixmap->get_w(), pixmap->get_h(),
               -1, 0, pixmap) {
  temp_frame = 0;
  drag_pixmap = 0;
  this->init_x = init_x;
  this->init_y = init_y;
  start_drag();
}

// The pixmap made from a frame is this window's background until the window
// is gone.
GX_DragWindow::~GX_DragWindow() {
  if (drag_pixmap) {
    // Cleared first, so that the base destructor, which runs afterwards, finds no pointer to the
    // deleted pixmap.
    bg_pixmap = 0;
    delete drag_pixmap;
  }
}

void GX_DragWindow::start_drag() {
  end_x = end_y = DRAG_END_UNKNOWN;
  // With the window at 100 and the pointer at 120 the offset is -20; a pointer at 200 then puts
  // the window at 180.
  offset_x = init_x - parent_window->get_abs_cursor_x(0);
  offset_y = init_y - parent_window->get_abs_cursor_y(0);
  animation = 1;
}

int GX_DragWindow::cursor_motion_event() {
  reposition_window(get_abs_cursor_x(0) + offset_x,
                    get_abs_cursor_y(0) + offset_y, get_w(), get_h());
  flush();
  return 1;
}

int GX_DragWindow::drag_failure_event() {
  if (!animation) return 0;
  // Just end_x is tested, so code that sets an end position beforehand must set end_y as well.
  if (end_x == DRAG_END_UNKNOWN) {
    end_x = get_x();
    end_y = get_y();
  }
  for (int i = 0; i < 10; i++) {
    // Multiplying before dividing keeps short distances moving: for a distance of 5, step 4 gives
    // 5 * 4 / 10 = 2, while 5 / 10 would be 0 at all steps.
    reposition_window(end_x + (init_x - end_x) * i / 10,
                      end_y + (init_y - end_y) * i / 10, get_w(), get_h());
    flush();
    usleep(1000);
  }
  return 0;
}

void GX_DragWindow::set_animation(int value) { animation = value; }
int GX_DragWindow::get_offset_x() { return offset_x; }
int GX_DragWindow::get_offset_y() { return offset_y; }

int GX_DragWindow::get_init_x(GX_WindowBase *window, int x) {
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(window->top_level->display, window->win,
                        window->top_level->rootwin, x, 0, &root_x, &root_y,
                        &child);
  return root_x;
}

int GX_DragWindow::get_init_y(GX_WindowBase *window, int y) {
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(window->top_level->display, window->win,
                        window->top_level->rootwin, 0, y, &root_x, &root_y,
                        &child);
  return root_y;
}
