// A horizontal or vertical bar showing a position within a length: a handle
// as long as the visible part, between two arrows. Dragging the handle,
// clicking the track (paging), the arrows (stepping) and the wheel move the
// position; held clicks repeat.
#ifndef TOOLKIT_GXSCROLLBAR_H
#define TOOLKIT_GXSCROLLBAR_H

#include <stdint.h>

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class GX_ListBox;
class VFrame;

#define SCROLL_HORIZ 0
#define SCROLL_VERT 1

// What a held mouse button does, and the zone under the pointer.
#define SCROLL_HANDLE 1
#define SCROLL_BACKPAGE 2
#define SCROLL_FWDPAGE 3
#define SCROLL_BACKARROW 4
#define SCROLL_FWDARROW 5

// Image numbers of the ten scroll-bar images.
#define SCROLL_HANDLE_UP 0
#define SCROLL_HANDLE_HI 1
#define SCROLL_HANDLE_DN 2
#define SCROLL_HANDLE_BG 3
#define SCROLL_BACKARROW_UP 4
#define SCROLL_BACKARROW_HI 5
#define SCROLL_BACKARROW_DN 6
#define SCROLL_FWDARROW_UP 7
#define SCROLL_FWDARROW_HI 8
#define SCROLL_FWDARROW_DN 9
#define SCROLL_IMAGES 10

class GX_ScrollBar : public GX_SubWindow {
 public:
  GX_ScrollBar(int x, int y, int orientation, int pixels, int64_t length,
               int64_t position, int64_t handlelength, VFrame **data = 0);
  virtual ~GX_ScrollBar();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int activate() override;
  int initialize() override;
  // Called after every change of position the user makes.
  virtual int handle_event();

  int update_length(int64_t length, int64_t position, int64_t handlelength);
  int update_value(int64_t value);
  int64_t get_value() { return position; }
  int64_t get_position() { return position; }
  int64_t get_length() { return length; }
  int64_t get_handlelength() { return handlelength; }
  int get_pixels() { return pixels; }
  int in_use() { return selection_status != 0; }
  int reposition_window(int x, int y, int pixels);
  int get_span();
  static int get_span(int orientation);
  int get_arrow_pixels();
  int get_cursor_zone(int cursor_x, int cursor_y);
  // Sets handle_pixel and handle_pixels from the position and lengths.
  void get_handle_dimensions();
  int draw();

  int64_t length, position, handlelength;
  int orientation;
  int pixels;
  int selection_status;
  int highlight_status;
  int handle_pixel, handle_pixels;
  int64_t grab_offset;
  int64_t repeat_count;
  GX_ListBox *bound_to;
  VFrame **data;
  GX_StateImages images;

 private:
  // Steps the position once for a held arrow, track or the wheel.
  int step();
  // The pointer's coordinate along the bar.
  int along(int cursor_x, int cursor_y);
  // Whether this bar started the repeater, so that only it stops it.
  int repeat_started;
};

#endif
