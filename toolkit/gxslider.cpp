/*
 * Moves a knob along a track and turns drags, wheel notches and arrow keys into a value. The base
 * class owns events, drawing and the tooltip, and reaches the value through virtual methods that
 * the integer and float classes supply. A change runs from the value through fraction and
 * value_to_pixel into button_pixel, which draw_face reads. A drag calls init_selection once to fix
 * min_pixel, then update_selection for the motions that follow, so both must use the same
 * coordinates and pointer_motion_range. User changes are reported through handle_event; the update
 * methods change the value without reporting it.
 */
#include "toolkit/gxslider.h"

#include <inttypes.h>
#include <math.h>
#include <stdio.h>

#include "base/units.h"
#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

static VFrame **default_images(int vertical) {
  GX_Resources *resources = GX_WindowBase::get_resources();
  if (vertical)
    return gx_widget_images(resources->vertical_slider_data, GX_VSLIDER_IMAGES);
  return gx_widget_images(resources->horizontal_slider_data, GX_HSLIDER_IMAGES);
}

// ---------------------------------------------------------------- GX_Slider

GX_Slider::GX_Slider(int x, int y, int pixels, int pointer_motion_range,
                     VFrame **images, int show_number, int vertical,
                     int use_caption)
    : GX_SubWindow(x, y, 0, 0, -1), pixmaps(SLIDER_IMAGES) {
  (void)show_number;
  this->images = images;
  this->pixels = pixels;
  this->pointer_motion_range = pointer_motion_range;
  this->vertical = vertical;
  this->use_caption = use_caption;
  status = SLIDER_UP;
  button_down = 0;
  button_pixel = 0;
  min_pixel = 0;
  tooltip_wait = 0;
  caption[0] = 0;
  active = 0;
  // Until the window is made its size is the one the images will give, so
  // that the knob has a place before initialize.
  VFrame **set = source_images();
  w = vertical ? set[SLIDER_KNOB_UP]->get_w() : pixels;
  h = vertical ? pixels : set[SLIDER_KNOB_UP]->get_h();
}

GX_Slider::~GX_Slider() {}

VFrame **GX_Slider::source_images() {
  return images ? images : default_images(vertical);
}

// Order matters: the images give w and h, value_to_pixel needs both to place the knob, and
// draw_face needs the pixmaps and the finished window.
int GX_Slider::initialize() {
  images = source_images();
  set_images(images);
  if (vertical) {
    w = images[SLIDER_KNOB_UP]->get_w();
    h = pixels;
  } else {
    w = pixels;
    h = images[SLIDER_KNOB_UP]->get_h();
  }
  value_to_pixel();
  GX_SubWindow::initialize();
  draw_face();
  return 0;
}

int GX_Slider::set_images(VFrame **images) {
  pixmaps.set(parent_window, images);
  return 0;
}

int GX_Slider::get_span(int vertical) {
  VFrame **set = default_images(vertical);
  return vertical ? set[SLIDER_KNOB_UP]->get_w() : set[SLIDER_KNOB_UP]->get_h();
}

int GX_Slider::get_button_pixels() {
  GX_Pixmap *knob = pixmaps[SLIDER_KNOB_UP];
  // Before initialize there is no pixmap yet, so the source frame is measured instead; the
  // constructors of the value sliders rely on this when they place the knob.
  if (knob) return vertical ? knob->get_h() : knob->get_w();
  VFrame *frame = source_images()[SLIDER_KNOB_UP];
  return vertical ? frame->get_h() : frame->get_w();
}

int GX_Slider::knob_offset(double fraction, int w, int h, int knob,
                           int vertical) {
  // The knob travels the track less its own length. On a track of 200 with a knob of 20 and
  // fraction 0.25, horizontal gives 180 * 0.25 = 45 and vertical 180 * 0.75 = 135.
  if (vertical) return (int)((h - knob) * (1 - fraction));
  return (int)((w - knob) * fraction);
}

int GX_Slider::drag_origin(double fraction, int cursor, int range,
                           int vertical) {
  // The result is the pointer coordinate of the minimum on a horizontal slider and of the maximum
  // on a vertical one, and it may lie outside the track. Cursor 300, range 100 and fraction 0.25
  // give 275, or 225 when vertical.
  if (vertical) return cursor - (int)((1 - fraction) * range);
  return cursor - (int)(fraction * range);
}

double GX_Slider::drag_fraction(int cursor, int min_pixel, int range,
                                int vertical) {
  // A pointer range of 0 cannot span the values: the drag stays at the
  // minimum rather than dividing by zero.
  if (range == 0) return vertical ? 1 : 0;
  // Undoes drag_origin. From min_pixel 275 and range 100, a cursor at 325 gives 0.5; vertically
  // from 225, a cursor at 250 gives 1 - 0.25 = 0.75. Past the range the result leaves 0 to 1, and
  // fraction_to_value limits the value.
  double g = (double)(cursor - min_pixel) / range;
  return vertical ? 1 - g : g;
}

int GX_Slider::knob_for(double fraction) {
  button_pixel = knob_offset(fraction, w, h, get_button_pixels(), vertical);
  return button_pixel;
}

int GX_Slider::reposition_window(int x, int y, int w, int h) {
  gx_place_widget(this, x, y, w, h);
  // The knob offset depends on w and h, so it is recomputed after the widget is placed.
  value_to_pixel();
  draw_face();
  return 0;
}

int GX_Slider::draw_face() {
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  // Knob and track images are ordered like the status values, so adding status picks the matching
  // one: SLIDER_HI gives image 4 for the track and 1 for the knob.
  GX_Pixmap *track = pixmaps[SLIDER_BG_UP + status];
  GX_Pixmap *knob = pixmaps[SLIDER_KNOB_UP + status];
  if (track) {
    if (vertical)
      draw_3segmentv(0, 0, h, track);
    else
      draw_3segmenth(0, 0, w, track);
  }
  if (knob) {
    if (vertical)
      draw_pixmap(knob, 0, button_pixel);
    else
      draw_pixmap(knob, button_pixel, 0);
  }
  if (use_caption) {
    set_color(0xff0000);
    set_font(SMALLFONT);
    draw_text(0, h, get_caption());
  }
  flash();
  return 0;
}

int GX_Slider::activate() {
  active = 1;
  set_active_subwindow(this);
  return 0;
}

int GX_Slider::deactivate() {
  active = 0;
  return 0;
}

int GX_Slider::show_value_tooltip() {
  set_tooltip(get_caption());
  // repeat_event counts this down by tooltip_delay per tick. With a delay of 500, four ticks reach
  // 0 and the fifth hides the tooltip, provided the slider is neither hovered nor pressed.
  tooltip_wait = 2000;
  show_tooltip(50, -1);
  return 0;
}

int GX_Slider::stepped() {
  handle_event();
  show_value_tooltip();
  draw_face();
  return 1;
}

int GX_Slider::repeat_event(int64_t duration) {
  int delay = get_resources()->tooltip_delay;
  if (duration != delay) return 0;
  if (tooltip_on) {
    if (tooltip_wait > 0) {
      tooltip_wait -= delay;
    } else if (status == SLIDER_UP) {
      hide_tooltip();
    }
    return 0;
  }
  if (status != SLIDER_HI) return 0;
  // The old text must be examined before set_tooltip replaces it: if it is empty or starts with a
  // digit, the tooltip gets the same 50 as in show_value_tooltip.
  int value_sized =
      !tooltip_text[0] || (tooltip_text[0] >= '0' && tooltip_text[0] <= '9');
  set_tooltip(get_caption());
  show_tooltip(value_sized ? 50 : -1, -1);
  tooltip_done = 1;
  return 1;
}

int GX_Slider::cursor_enter_event() {
  // During a drag status is SLIDER_DN, so re-entering changes nothing; cursor_leave_event ignores
  // a drag in the same way.
  if (top_level->event_win == win && status == SLIDER_UP) {
    tooltip_done = 0;
    status = SLIDER_HI;
    draw_face();
  }
  return 0;
}

int GX_Slider::cursor_leave_event() {
  if (status == SLIDER_HI) {
    status = SLIDER_UP;
    draw_face();
    hide_tooltip();
  }
  return 0;
}

int GX_Slider::button_press_event() {
  if (!is_event_win()) return 0;
  if (!tooltip_on) top_level->hide_tooltip();
  // Only a hovered slider reacts, so further buttons and the wheel are ignored while button 1
  // holds it in SLIDER_DN.
  if (status != SLIDER_HI) return 0;
  int button = get_buttonpress();
  if (button == 4) {
    increase_value();
    return stepped();
  }
  if (button == 5) {
    decrease_value();
    return stepped();
  }
  if (button == 1) {
    button_down = 1;
    status = SLIDER_DN;
    draw_face();
    // Records the drag start from top_level's cursor; cursor_motion_event must read the same
    // coordinates, or the value would jump.
    init_selection(top_level->cursor_x, top_level->cursor_y);
    top_level->deactivate();
    activate();
    show_value_tooltip();
    return 1;
  }
  return 1;
}

int GX_Slider::cursor_motion_event() {
  // The drag depends on button_down and not on the event window, so it can go on when the pointer
  // leaves the slider.
  if (!button_down) return 0;
  int old_pixel = button_pixel;
  int changed = update_selection(top_level->cursor_x, top_level->cursor_y);
  // Knob and value are compared separately, since on a wide range the value can change without the
  // knob moving a pixel.
  if (button_pixel != old_pixel) draw_face();
  if (changed) {
    handle_event();
    set_tooltip(get_caption());
  }
  return 1;
}

int GX_Slider::button_release_event() {
  if (!button_down) return 0;
  button_down = 0;
  if (cursor_inside()) {
    status = SLIDER_HI;
  } else {
    status = SLIDER_UP;
    top_level->hide_tooltip();
  }
  draw_face();
  return 1;
}

int GX_Slider::keypress_event() {
  if (!active || ctrl_down() || shift_down()) return 0;
  switch (get_keypress()) {
    case UP:
      increase_value_big();
      break;
    case DOWN:
      decrease_value_big();
      break;
    case LEFT:
      decrease_value();
      break;
    case RIGHT:
      increase_value();
      break;
    default:
      return 0;
  }
  return stepped();
}

int GX_Slider::handle_event() { return 0; }
int GX_Slider::value_to_pixel() { return 0; }
int GX_Slider::increase_value() { return 0; }
int GX_Slider::decrease_value() { return 0; }
int GX_Slider::increase_value_big() { return 0; }
int GX_Slider::decrease_value_big() { return 0; }
char *GX_Slider::get_caption() { return caption; }
int GX_Slider::init_selection(int, int) { return 0; }
int GX_Slider::update_selection(int, int) { return 0; }

// --------------------------------------------------------------- GX_ISlider

GX_ISlider::GX_ISlider(int x, int y, int vertical, int pixels,
                       int pointer_motion_range, int64_t minvalue,
                       int64_t maxvalue, int64_t value, int use_caption,
                       VFrame **images, int *output)
    : GX_Slider(x, y, pixels, pointer_motion_range, images, 1, vertical,
                use_caption) {
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  this->value = value;
  // May be null. Otherwise handle_event writes through it, so the target must outlive the slider.
  this->output = output;
  // Called here because a virtual call in the base constructor would reach the empty GX_Slider
  // version; the base has already set w and h, which the knob offset needs.
  value_to_pixel();
}

double GX_ISlider::fraction() {
  if (maxvalue == minvalue) return 0;
  return (double)(value - minvalue) / (double)(maxvalue - minvalue);
}

int64_t GX_ISlider::fraction_to_value(double fraction, int64_t minvalue,
                                      int64_t maxvalue) {
  double v = fraction * (double)(maxvalue - minvalue) + (double)minvalue;
  // Limits are checked before the cast, because converting a double outside the range of int64_t
  // is undefined. From 10 to 20, fraction 0.57 gives 15.7 and so 15; from -10 to 10, 0.33 gives
  // -3.4 and so -3.
  if (v >= (double)maxvalue) return maxvalue;
  if (v <= (double)minvalue) return minvalue;
  int64_t result = (int64_t)v;
  if (result > maxvalue) result = maxvalue;
  if (result < minvalue) result = minvalue;
  return result;
}

int GX_ISlider::handle_event() {
  // Runs for drags and steps but not for update, so the target keeps its old number after a change
  // made by the program.
  if (output) *output = (int)value;
  return 1;
}

int GX_ISlider::value_to_pixel() {
  if (maxvalue == minvalue) return button_pixel = 0;
  return knob_for(fraction());
}

int GX_ISlider::step(int64_t amount) {
  value += amount;
  if (value > maxvalue) value = maxvalue;
  if (value < minvalue) value = minvalue;
  value_to_pixel();
  return 1;
}

int GX_ISlider::increase_value() { return step(1); }
int GX_ISlider::decrease_value() { return step(-1); }
int GX_ISlider::increase_value_big() { return step(10); }
int GX_ISlider::decrease_value_big() { return step(-10); }

char *GX_ISlider::get_caption() {
  // The text lives in the member buffer, so another call overwrites what an earlier returned
  // pointer shows.
  snprintf(caption, sizeof(caption), "%" PRId64, value);
  return caption;
}

int GX_ISlider::init_selection(int cursor_x, int cursor_y) {
  min_pixel = drag_origin(fraction(), vertical ? cursor_y : cursor_x,
                          pointer_motion_range, vertical);
  return 0;
}

int GX_ISlider::update_selection(int cursor_x, int cursor_y) {
  double g = drag_fraction(vertical ? cursor_y : cursor_x, min_pixel,
                           pointer_motion_range, vertical);
  int64_t old_value = value;
  // Computed from the drag start rather than added up, so a pointer that overshoots an end must
  // come back to it before the value moves again.
  value = fraction_to_value(g, minvalue, maxvalue);
  value_to_pixel();
  return value != old_value;
}

int GX_ISlider::update(int64_t value) {
  if (value == this->value) return 0;
  this->value = value;
  int old_pixel = button_pixel;
  value_to_pixel();
  if (button_pixel != old_pixel) draw_face();
  return 0;
}

// Takes the value before the limits, unlike the constructor, and arguments in the wrong order
// would still compile. The value is stored as given, without being limited to the range.
int GX_ISlider::update(int pointer_motion_range, int64_t value,
                       int64_t minvalue, int64_t maxvalue) {
  this->pointer_motion_range = pointer_motion_range;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  this->value = value;
  int old_pixel = button_pixel;
  value_to_pixel();
  if (button_pixel != old_pixel) draw_face();
  return 0;
}

// --------------------------------------------------------------- GX_FSlider

GX_FSlider::GX_FSlider(int x, int y, int vertical, int pixels,
                       int pointer_motion_range, float minvalue, float maxvalue,
                       float value, int use_caption, VFrame **images)
    : GX_Slider(x, y, pixels, pointer_motion_range, images, 1, vertical,
                use_caption) {
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  this->value = value;
  precision = 0.1f;
  small_change = 0.1f;
  big_change = 1.0f;
  value_to_pixel();
}

double GX_FSlider::fraction() {
  if (maxvalue == minvalue) return 0;
  return ((double)value - minvalue) / ((double)maxvalue - minvalue);
}

float GX_FSlider::fraction_to_value(double fraction, float minvalue,
                                    float maxvalue, float precision) {
  float v = (float)(minvalue + fraction * ((double)maxvalue - minvalue));
  // A grid of 0 would divide by zero: the value is then left as dragged.
  if (precision > 0) v = Units::quantize(v, precision);
  // Limiting follows the grid because a grid point can lie beyond a limit that is not itself on
  // the grid.
  if (v > maxvalue) v = maxvalue;
  if (v < minvalue) v = minvalue;
  return v;
}

int GX_FSlider::value_to_pixel() {
  if (maxvalue == minvalue) return button_pixel = 0;
  return knob_for(fraction());
}

int GX_FSlider::step(float amount) {
  // Steps add to the value without using precision: 0.25 plus 0.1 becomes about 0.35 even on a
  // grid of 0.1.
  value += amount;
  if (value > maxvalue) value = maxvalue;
  if (value < minvalue) value = minvalue;
  value_to_pixel();
  return 1;
}

int GX_FSlider::increase_value() { return step(small_change); }
int GX_FSlider::decrease_value() { return step(-small_change); }
int GX_FSlider::increase_value_big() { return step(big_change); }
int GX_FSlider::decrease_value_big() { return step(-big_change); }

char *GX_FSlider::get_caption() {
  snprintf(caption, sizeof(caption), "%.02f", value);
  return caption;
}

int GX_FSlider::init_selection(int cursor_x, int cursor_y) {
  min_pixel = drag_origin(fraction(), vertical ? cursor_y : cursor_x,
                          pointer_motion_range, vertical);
  return 0;
}

int GX_FSlider::update_selection(int cursor_x, int cursor_y) {
  double g = drag_fraction(vertical ? cursor_y : cursor_x, min_pixel,
                           pointer_motion_range, vertical);
  float old_value = value;
  value = fraction_to_value(g, minvalue, maxvalue, precision);
  value_to_pixel();
  return value != old_value;
}

int GX_FSlider::update(float value) {
  if (value == this->value) return 0;
  this->value = value;
  int old_pixel = button_pixel;
  value_to_pixel();
  if (button_pixel != old_pixel) draw_face();
  return 0;
}

int GX_FSlider::update(int pointer_motion_range, float value, float minvalue,
                       float maxvalue) {
  this->pointer_motion_range = pointer_motion_range;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  this->value = value;
  int old_pixel = button_pixel;
  value_to_pixel();
  if (button_pixel != old_pixel) draw_face();
  return 0;
}

int GX_FSlider::set_precision(float precision) {
  // Applies from the next drag motion; the current value is not moved onto the new grid.
  this->precision = precision;
  return 0;
}

int GX_FSlider::set_pagination(float small_change, float big_change) {
  // small_change serves left, right and the wheel; big_change serves up and down.
  this->small_change = small_change;
  this->big_change = big_change;
  return 0;
}

// ------------------------------------------------------ GX_PercentageSlider

GX_PercentageSlider::GX_PercentageSlider(int x, int y, int vertical, int pixels,
                                         int pointer_motion_range,
                                         float minvalue, float maxvalue,
                                         float value, int use_caption,
                                         VFrame **images)
    : GX_FSlider(x, y, vertical, pixels, pointer_motion_range, minvalue,
                 maxvalue, value, use_caption, images) {}

// Shows the share of the range, rounded down, while get_value still returns the raw value. From 0
// to 8, a value of 3 is 37.5 and reads 37%.
char *GX_PercentageSlider::get_caption() {
  // An empty range has no share of it to show.
  double percent = maxvalue == minvalue
                       ? 0
                       : floor(((double)value - minvalue) /
                               ((double)maxvalue - minvalue) * 100);
  snprintf(caption, sizeof(caption), "%.0f%%", percent);
  return caption;
}
