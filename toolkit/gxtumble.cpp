/*
 * Turns presses on a pair of arrows into steps of the number in a text box. The base class tracks
 * the pressed arrow in status and calls handle_up_event() or handle_down_event(), once on the
 * press and then from a timer while the arrow is held. The integer and float kinds override these:
 * they parse the box's text, step it, apply a limit, write it back and run the box's handler. The
 * number lives only in the text box, so a typed value is where the next step starts.
 */
#include "toolkit/gxtumble.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/vframe.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtextbox.h"

// --------------------------------------------------------------- GX_Tumbler

GX_Tumbler::GX_Tumbler(int x, int y, VFrame **data)
    : GX_SubWindow(x, y, 0, 0, -1), images(4) {
  status = TUMBLE_UP;
  repeat_count = 0;
  this->data = data;
  repeat_started = 0;
}

GX_Tumbler::~GX_Tumbler() {
  // Stops the timer if the widget goes away while an arrow is held.
  if (repeat_started && top_level)
    unset_repeat(get_resources()->tumble_duration);
}

static VFrame **tumble_images(VFrame **data) {
  if (data) return data;
  return gx_widget_images(GX_WindowBase::get_resources()->tumble_data,
                          GX_TUMBLE_IMAGES);
}

int GX_Tumbler::initialize() {
  VFrame **set = tumble_images(data);
  set_images(set);
  w = set[0]->get_w();
  h = set[0]->get_h();
  GX_SubWindow::initialize();
  draw_face();
  return 0;
}

int GX_Tumbler::set_images(VFrame **data) {
  images.set(parent_window, data);
  return 0;
}

int GX_Tumbler::update_bitmaps(VFrame **data) {
  set_images(data);
  draw_top_background(parent_window, 0, 0, w, h);
  draw_face();
  return 0;
}

int GX_Tumbler::reposition_window(int x, int y, int w, int h) {
  if (w > 0 || h > 0)
    printf(
        "GX_Tumbler::reposition_window - w & h haven't been implemented yet!! "
        "(probably never will be)");
  gx_place_widget(this, x, y);
  draw_face();
  return 0;
}

int GX_Tumbler::draw_face() {
  // Nothing to draw on before the window exists.
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  if (images[status]) draw_pixmap(images[status], 0, 0, w, h);
  flash();
  return 0;
}

int GX_Tumbler::handle_up_event() { return 0; }
int GX_Tumbler::handle_down_event() { return 0; }
int GX_Tumbler::set_boundaries(int64_t min, int64_t max) { return 0; }
int GX_Tumbler::set_boundaries(float min, float max) { return 0; }
int GX_Tumbler::set_increment(float value) { return 0; }
int GX_Tumbler::set_log_floatincrement(int value) { return 0; }

int GX_Tumbler::cursor_enter_event() {
  if (!is_event_win()) return 0;
  tooltip_done = 0;
  if (!top_level->button_down && status == TUMBLE_UP) {
    status = TUMBLE_UPHI;
    draw_face();
  }
  return 0;
}

int GX_Tumbler::cursor_leave_event() {
  hide_tooltip();
  if (status == TUMBLE_UPHI) {
    status = TUMBLE_UP;
    draw_face();
  }
  return 0;
}

int GX_Tumbler::cursor_motion_event() {
  if (!is_event_win() || !top_level->button_down || cursor_inside()) return 0;
  // A pressed arrow keeps repeating while the pointer is away.
  if (status != TUMBLEBOTTOM_DN && status != TUMBLETOP_DN &&
      status != TUMBLE_UP) {
    status = TUMBLE_UP;
    draw_face();
  }
  return 0;
}

int GX_Tumbler::button_press_event() {
  if (!is_event_win()) return 0;
  hide_tooltip();
  int button = get_buttonpress();
  // Buttons 4 and 5 are the mouse wheel in X11: one step each, with no timer. The release puts the
  // image back.
  if (button == 4 || button == 5) {
    status = button == 4 ? TUMBLETOP_DN : TUMBLEBOTTOM_DN;
    draw_face();
    flush();
    if (button == 4)
      handle_up_event();
    else
      handle_down_event();
    return 1;
  }
  // Splits at the middle: with a height of 20, y 9 steps up and y 10 steps down.
  status = get_cursor_y() < get_h() / 2 ? TUMBLETOP_DN : TUMBLEBOTTOM_DN;
  draw_face();
  flush();
  int64_t duration = get_resources()->tumble_duration;
  if (!repeat_started) {
    set_repeat(duration);
    repeat_started = 1;
  }
  repeat_count = 0;
  // Called directly so that the first step comes at once, with repeat_count at 1. The timer's
  // first call makes it 2 and is skipped, and the next one steps: with a period of 150 ms, steps
  // fall at 0, 300 and 450.
  repeat_event(duration);
  return 1;
}

int GX_Tumbler::repeat_event(int64_t duration) {
  GX_Resources *resources = get_resources();
  // Both timers end up here and are told apart by duration alone, so tooltip_delay and
  // tumble_duration must differ or a held arrow would never step.
  if (duration == resources->tooltip_delay)
    return gx_tooltip_repeat(this, duration, status == TUMBLE_UPHI);
  if (duration != resources->tumble_duration) return 0;
  repeat_count++;
  // The first repeat is skipped: a held arrow waits two periods before it
  // steps again.
  if (repeat_count == 2) return 0;
  if (status == TUMBLETOP_DN) {
    handle_up_event();
    return 1;
  }
  if (status == TUMBLEBOTTOM_DN) {
    handle_down_event();
    return 1;
  }
  return 0;
}

int GX_Tumbler::button_release_event() {
  hide_tooltip();
  if (!is_event_win()) return 0;
  if (status == TUMBLEBOTTOM_DN || status == TUMBLETOP_DN) {
    if (repeat_started) {
      unset_repeat(get_resources()->tumble_duration);
      repeat_started = 0;
    }
    status = cursor_inside() ? TUMBLE_UPHI : TUMBLE_UP;
  }
  draw_face();
  return 0;
}

// -------------------------------------------------------------- GX_ITumbler

GX_ITumbler::GX_ITumbler(GX_TextBox *textbox, int64_t min, int64_t max, int x,
                         int y)
    : GX_Tumbler(x, y) {
  // The text box is borrowed and must outlive the tumbler.
  this->textbox = textbox;
  this->min = min;
  this->max = max;
  increment = 1;
}

GX_ITumbler::~GX_ITumbler() {}

int GX_ITumbler::handle_up_event() {
  // Text that is not a number reads as 0, and a number out of range as the nearest int64_t limit.
  int64_t value = strtoll(textbox->get_text(), 0, 10);
  // The test comes before the addition, which could overflow; it relies on increment being at
  // least 1. With max 100 and increment 7, 97 becomes 104 and then 100.
  value = value > INT64_MAX - increment ? INT64_MAX : value + increment;
  if (value > max) value = max;
  textbox->update(value);
  textbox->handle_event();
  return 1;
}

int GX_ITumbler::handle_down_event() {
  int64_t value = strtoll(textbox->get_text(), 0, 10);
  value = value < INT64_MIN + increment ? INT64_MIN : value - increment;
  if (value < min) value = min;
  textbox->update(value);
  textbox->handle_event();
  return 1;
}

int GX_ITumbler::set_boundaries(int64_t min, int64_t max) {
  this->min = min;
  this->max = max;
  return 0;
}

// The negated comparison also catches NaN, which could not be converted to an integer. A value of
// 0.5 is cut to 0 and ends up as 1.
int GX_ITumbler::set_increment(float value) {
  // Whole steps of at least one; a value too large for an integer is the
  // largest step.
  if (!(value < 9.2e18f))
    increment = INT64_MAX;
  else
    increment = (int64_t)value;
  if (increment <= 0) increment = 1;
  return 0;
}

// -------------------------------------------------------------- GX_FTumbler

GX_FTumbler::GX_FTumbler(GX_TextBox *textbox, float min, float max, int x,
                         int y)
    : GX_Tumbler(x, y) {
  this->textbox = textbox;
  this->min = min;
  this->max = max;
  increment = 1.0;
  log_floatincrement = 0;
}

GX_FTumbler::~GX_FTumbler() {}

static double log10_of(double value) { return log(value) / 2.302585092994046; }
static float power10(double p) { return powf(10.0f, (float)p); }

// The logarithmic steps move the leading digit; they need a value above
// 0, so anything else steps linearly.
float GX_FTumbler::step_up(float value) {
  if (!log_floatincrement || !(value > 0)) return value + increment;
  // Finds the power of ten at or below value; the 0.0001 makes up for a logarithm that rounds to
  // just under a whole number. 37 has scale 10 and d 3 and goes to 40, and 95 goes to 100.
  double p = floor(log10_of(value) + 0.0001);
  float scale = power10(p);
  double d = floor(value / scale + 0.0001);
  return (float)((d + 1) * scale);
}

float GX_FTumbler::step_down(float value) {
  if (!log_floatincrement || !(value > 0)) return value - increment;
  float scale = power10(floor(log10_of(value)));
  float r = scale * floorf(value / scale);
  // The 0.01 makes an exact power of ten use the next smaller step: 300 goes to 200, but 100 goes
  // to 90 instead of 0.
  double q = floor(log10_of(r) - 0.01);
  return r - power10(q);
}

int GX_FTumbler::handle_up_event() {
  float value = step_up(strtof(textbox->get_text(), 0));
  if (value > max) value = max;
  textbox->update(value);
  textbox->handle_event();
  return 1;
}

int GX_FTumbler::handle_down_event() {
  float value = step_down(strtof(textbox->get_text(), 0));
  if (value < min) value = min;
  textbox->update(value);
  textbox->handle_event();
  return 1;
}

int GX_FTumbler::set_boundaries(float min, float max) {
  this->min = min;
  this->max = max;
  return 0;
}

int GX_FTumbler::set_increment(float value) {
  increment = value;
  return 0;
}

int GX_FTumbler::set_log_floatincrement(int value) {
  // Any nonzero value turns the steps logarithmic; increment then serves only values not above 0.
  log_floatincrement = value;
  return 0;
}
