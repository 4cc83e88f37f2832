// The small popup that shows a dragged item's image under the pointer and
// flies back to where the drag began when the drop fails.
#ifndef TOOLKIT_GXDRAGWINDOW_H
#define TOOLKIT_GXDRAGWINDOW_H

#include "toolkit/gxpopup.h"

class VFrame;

// end_x and end_y before the drop position is known.
#define DRAG_END_UNKNOWN 65536

class GX_DragWindow : public GX_Popup {
 public:
  GX_DragWindow(GX_WindowBase *parent_window, VFrame *frame, int init_x,
                int init_y);
  GX_DragWindow(GX_WindowBase *parent_window, GX_Pixmap *pixmap, int init_x,
                int init_y);
  ~GX_DragWindow() override;

  int cursor_motion_event() override;
  int drag_failure_event();
  void set_animation(int value);
  int get_offset_x();
  int get_offset_y();
  static int get_init_x(GX_WindowBase *window, int x);
  static int get_init_y(GX_WindowBase *window, int y);

  int init_x, init_y;
  int end_x, end_y;
  int offset_x, offset_y;
  int animation;
  VFrame *temp_frame;
  GX_Pixmap *drag_pixmap;

 private:
  void start_drag();
  static GX_Pixmap *make_pixmap(GX_WindowBase *parent_window, VFrame *frame);
};

#endif
