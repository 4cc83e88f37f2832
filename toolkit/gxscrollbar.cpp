/*
 * Draws a scroll bar and turns pointer, wheel and repeat events into a position between 0 and
 * length - handlelength. Drawing derives handle_pixel and handle_pixels from the position; the
 * zone test reads these two, so they must be current before a pointer coordinate is classified. A
 * press stores its zone in selection_status, which decides whether later motion drags the handle
 * or repeat ticks step the position, until the release clears it. User changes redraw first and
 * then call handle_event, while update_length and update_value redraw without calling it.
 */
#include "toolkit/gxscrollbar.h"

#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

static VFrame **default_images(int orientation) {
  GX_Resources *resources = GX_WindowBase::get_resources();
  if (orientation == SCROLL_VERT)
    return gx_widget_images(resources->vscroll_data, GX_VSCROLL_IMAGES);
  return gx_widget_images(resources->hscroll_data, GX_HSCROLL_IMAGES);
}

GX_ScrollBar::GX_ScrollBar(int x, int y, int orientation, int pixels,
                           int64_t length, int64_t position,
                           int64_t handlelength, VFrame **data)
    : GX_SubWindow(x, y, 0, 0, -1), images(SCROLL_IMAGES) {
  this->orientation = orientation;
  this->pixels = pixels;
  this->length = length;
  this->position = position;
  this->handlelength = handlelength;
  selection_status = 0;
  highlight_status = 0;
  handle_pixel = handle_pixels = 0;
  grab_offset = 0;
  repeat_count = 0;
  bound_to = 0;
  // The array is kept by pointer, so a caller's images must outlive the bar.
  this->data = data ? data : default_images(orientation);
  repeat_started = 0;
}

GX_ScrollBar::~GX_ScrollBar() {
  // A bar deleted while a click is held still has its repeater running, and this stops it.
  if (repeat_started && top_level) unset_repeat(get_resources()->scroll_repeat);
}

// The size comes from the images, so it is settled before the base class initialize runs, and
// drawing comes last.
int GX_ScrollBar::initialize() {
  images.set(parent_window, data);
  if (orientation == SCROLL_HORIZ) {
    w = pixels;
    h = get_span();
  } else {
    w = get_span();
    h = pixels;
  }
  GX_SubWindow::initialize();
  draw();
  return 0;
}

int GX_ScrollBar::get_span() {
  return orientation == SCROLL_HORIZ ? data[0]->get_h() : data[0]->get_w();
}

int GX_ScrollBar::get_span(int orientation) {
  VFrame **set = default_images(orientation);
  return orientation == SCROLL_HORIZ ? set[0]->get_h() : set[0]->get_w();
}

int GX_ScrollBar::get_arrow_pixels() {
  VFrame *arrow = data[SCROLL_BACKARROW_UP];
  return orientation == SCROLL_HORIZ ? arrow->get_w() : arrow->get_h();
}

int GX_ScrollBar::along(int cursor_x, int cursor_y) {
  return orientation == SCROLL_HORIZ ? cursor_x : cursor_y;
}

// a * part / whole + 0.5, truncated.
static int64_t scaled(int64_t a, int64_t part, int64_t whole) {
  // The product is formed in double because a * part could overflow int64_t. WHOLE must not be 0,
  // which the callers ensure by testing length first. For example 160 * 333 / 1000 is 53.28, plus
  // 0.5 is 53.78, giving 53.
  return (int64_t)((double)a * part / whole + 0.5);
}

// With pixels 200 and arrows of 20 the track is 160; length 1000, handlelength 250 and position
// 500 then give a handle 40 long at 20 + 80 = 100. A length of 0 or less lets the handle fill the
// track.
void GX_ScrollBar::get_handle_dimensions() {
  int64_t arrow = get_arrow_pixels();
  int64_t a = pixels - 2 * arrow;
  int64_t m = get_resources()->scroll_minhandle;
  int64_t pixel, span;
  if (length <= 0) {
    span = a;
    pixel = arrow;
  } else {
    span = scaled(a, handlelength, length);
    if (span < m) span = m;
    pixel = arrow + scaled(a, position, length);
    // A handle that would start too close to the far arrow is pinned there at minimum size, so it
    // can still be seen and grabbed.
    if (pixel > pixels - arrow - m) {
      pixel = pixels - arrow - m;
      span = m;
    }
    if (pixel + span > pixels - arrow) span = pixels - arrow - pixel;
    if (pixel < arrow) {
      span -= arrow - pixel;
      pixel = arrow;
    }
    if (span < m) span = m;
  }
  // These limits matter on a bar too short for the minimum handle: the span shrinks to the track,
  // or to 0 when the arrows alone exceed the bar.
  if (pixel < arrow) pixel = arrow;
  if (pixel > pixels - arrow) pixel = pixels - arrow;
  if (span > a) span = a;
  if (span < 0) span = 0;
  handle_pixel = (int)pixel;
  handle_pixels = (int)span;
}

int GX_ScrollBar::get_cursor_zone(int cursor_x, int cursor_y) {
  int c = along(cursor_x, cursor_y);
  int arrow = get_arrow_pixels();
  // The forward arrow is tested first, so it wins where the arrows overlap on a very short bar.
  if (c >= pixels - arrow) return SCROLL_FWDARROW;
  if (c < arrow) return SCROLL_BACKARROW;
  if (c > handle_pixel + handle_pixels) return SCROLL_FWDPAGE;
  if (c < handle_pixel) return SCROLL_BACKPAGE;
  return SCROLL_HANDLE;
}

int GX_ScrollBar::draw() {
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  get_handle_dimensions();
  int arrow = get_arrow_pixels();
  int vertical = orientation == SCROLL_VERT;
  // A segment of image N from START, LEN long along the bar.
  auto segment = [&](int start, int len, int n) {
    if (vertical)
      draw_3segmentv(0, start, len, images[n]);
    else
      draw_3segmenth(start, 0, len, images[n]);
  };
  auto at = [&](int start, int n) {
    if (images[n])
      draw_pixmap(images[n], vertical ? 0 : start, vertical ? start : 0);
  };

  // Arrows need more than 4 pixels of track between them. With arrows of 20, a bar of 45 shows
  // them and one of 44 is a single plain segment.
  if (2 * arrow + 4 < pixels) {
    at(0, selection_status == SCROLL_BACKARROW   ? SCROLL_BACKARROW_DN
          : highlight_status == SCROLL_BACKARROW ? SCROLL_BACKARROW_HI
                                                 : SCROLL_BACKARROW_UP);
    at(pixels - arrow, selection_status == SCROLL_FWDARROW ? SCROLL_FWDARROW_DN
                       : highlight_status == SCROLL_FWDARROW
                           ? SCROLL_FWDARROW_HI
                           : SCROLL_FWDARROW_UP);
    segment(arrow, handle_pixel - arrow, SCROLL_HANDLE_BG);
    int handle_end = handle_pixel + handle_pixels;
    segment(handle_end, pixels - arrow - handle_end, SCROLL_HANDLE_BG);
    segment(handle_pixel, handle_pixels,
            selection_status == SCROLL_HANDLE   ? SCROLL_HANDLE_DN
            : highlight_status == SCROLL_HANDLE ? SCROLL_HANDLE_HI
                                                : SCROLL_HANDLE_UP);
  } else {
    segment(0, pixels, SCROLL_HANDLE_UP);
  }
  flash();
  return 0;
}

int GX_ScrollBar::update_length(int64_t length, int64_t position,
                                int64_t handlelength) {
  this->length = length;
  this->position = position;
  this->handlelength = handlelength;
  draw();
  return 0;
}

int GX_ScrollBar::update_value(int64_t value) {
  position = value;
  draw();
  return 0;
}

int GX_ScrollBar::reposition_window(int x, int y, int pixels) {
  if (x != this->x || y != this->y || pixels != this->pixels) {
    this->pixels = pixels;
    if (orientation == SCROLL_HORIZ)
      gx_place_widget(this, x, y, pixels, get_span());
    else
      gx_place_widget(this, x, y, get_span(), pixels);
  }
  draw();
  return 0;
}

int GX_ScrollBar::activate() {
  set_active_subwindow(this);
  return 0;
}

int GX_ScrollBar::handle_event() { return 0; }

int GX_ScrollBar::step() {
  int64_t new_position = position;
  switch (selection_status) {
    case SCROLL_BACKPAGE:
      new_position -= handlelength;
      break;
    case SCROLL_FWDPAGE:
      new_position += handlelength;
      break;
    case SCROLL_BACKARROW:
      new_position -= handlelength / 10;
      break;
    case SCROLL_FWDARROW:
      new_position += handlelength / 10;
      break;
  }
  // The upper limit comes first so that 0 wins when the length is shorter than the handle: length
  // 50 and handlelength 80 give -30, then 0.
  if (new_position > length - handlelength)
    new_position = length - handlelength;
  if (new_position < 0) new_position = 0;
  if (new_position != position) {
    position = new_position;
    draw();
    handle_event();
  }
  return 1;
}

int GX_ScrollBar::repeat_event(int64_t duration) {
  if (duration != get_resources()->scroll_repeat) return 0;
  // Rejects both no selection (0) and a handle drag (1), which must not step.
  if (selection_status < SCROLL_BACKPAGE) return 0;
  repeat_count++;
  // The first repeat is skipped: a held click waits two periods before it
  // steps again.
  if (repeat_count == 2) return 0;
  return step();
}

int GX_ScrollBar::button_press_event() {
  if (!is_event_win()) return 0;
  if (!bound_to) {
    top_level->deactivate();
    activate();
  }
  int button = get_buttonpress();
  if (button == 4 || button == 5) {
    // A wheel notch is one arrow step: resetting the count makes the direct call below the first
    // repeat, which steps at once, and no repeater is started.
    selection_status = button == 4 ? SCROLL_BACKARROW : SCROLL_FWDARROW;
    repeat_count = 0;
    repeat_event(get_resources()->scroll_repeat);
    return 1;
  }
  get_handle_dimensions();
  selection_status = get_cursor_zone(get_cursor_x(), get_cursor_y());
  if (selection_status == SCROLL_HANDLE) {
    int64_t a = pixels - 2 * get_arrow_pixels();
    // A bar of length 0 has its handle at the start.
    int64_t offset = length > 0 ? scaled(a, position, length) : 0;
    // Keeps the distance between pointer and scaled position, so the handle does not jump on the
    // first motion. At position 500 of 1000 on a track of 160 the offset is 80; a press at 110
    // stores 30, and motion to 130 gives 100 / 160 * 1000 = 625.
    grab_offset = along(get_cursor_x(), get_cursor_y()) - offset;
    draw();
  } else {
    if (!repeat_started) {
      set_repeat(get_resources()->scroll_repeat);
      repeat_started = 1;
    }
    // The first step counts as the first repeat.
    repeat_count = 0;
    repeat_event(get_resources()->scroll_repeat);
    draw();
  }
  return 1;
}

int GX_ScrollBar::cursor_motion_event() {
  if (!is_event_win()) return 0;
  if (highlight_status && !selection_status) {
    int zone = get_cursor_zone(get_cursor_x(), get_cursor_y());
    if (zone != highlight_status) {
      highlight_status = zone;
      draw();
    }
  } else if (selection_status == SCROLL_HANDLE) {
    int64_t a = pixels - 2 * get_arrow_pixels();
    // Without a track there is nothing to drag along.
    if (a > 0) {
      int64_t c = along(get_cursor_x(), get_cursor_y());
      int64_t new_position =
          (int64_t)((double)(c - grab_offset) / a * (double)length);
      if (new_position > length - handlelength)
        new_position = length - handlelength;
      if (new_position < 0) new_position = 0;
      if (new_position != position) {
        position = new_position;
        draw();
        handle_event();
      }
    }
  }
  return 1;
}

int GX_ScrollBar::button_release_event() {
  if (!is_event_win() || !selection_status) return 0;
  if (selection_status != SCROLL_HANDLE && repeat_started) {
    unset_repeat(get_resources()->scroll_repeat);
    repeat_started = 0;
  }
  selection_status = 0;
  draw();
  return 1;
}

int GX_ScrollBar::cursor_enter_event() {
  if (!is_event_win()) return 0;
  if (!highlight_status) {
    get_handle_dimensions();
    highlight_status = get_cursor_zone(get_cursor_x(), get_cursor_y());
    draw();
  }
  return 1;
}

// Clears the highlight alone; selection_status stays, so leaving the bar does not end a drag or a
// held click.
int GX_ScrollBar::cursor_leave_event() {
  if (highlight_status) {
    highlight_status = 0;
    draw();
  }
  return 0;
}
