/*
 * Turns dragging, wheel and arrow keys into a value and draws it as a needle over a state image.
 * The base class does the events, angles and drawing and reaches the value only through virtuals:
 * get_percentage places the needle, percentage_to_value takes a drag back, and increase_value and
 * decrease_value make one step. A press records the starting angles, motion works from them and
 * the release ends the drag, with status telling the handlers which phase they are in. The update
 * methods redraw without calling handle_event, so a program that sets a value is not told of its
 * own change.
 */
#include "toolkit/gxpot.h"

#include <inttypes.h>
#include <math.h>
#include <stdio.h>

#include "base/units.h"
#include "base/vframe.h"
#include "toolkit/gxresources.h"

// Degrees of the needle at the two ends of the range.
#define POT_START_ANGLE 225.0f
#define POT_SWEEP 270.0f

// ------------------------------------------------------------------- GX_Pot

GX_Pot::GX_Pot(int x, int y, VFrame **images)
    : GX_SubWindow(x, y, 0, 0, -1), pixmaps(POT_STATES) {
  // May be null here; initialize then picks the default set. The size passed to the base class is
  // 0 by 0 because it comes from those images.
  this->images = images;
  caption[0] = 0;
  status = POT_UP;
  tooltip_wait = 0;
  angle_correction = 0;
  start_cursor_angle = 0;
  start_needle_angle = 0;
  prev_angle = 0;
  angle_offset = 0;
  use_caption = 1;
}

GX_Pot::~GX_Pot() {}

int GX_Pot::initialize() {
  if (!images) images = get_resources()->pot_images;
  status = POT_UP;
  set_data(images);
  // The first image's size replaces the constructor's zeros before the base class initializes.
  w = images[0]->get_w();
  h = images[0]->get_h();
  GX_SubWindow::initialize();
  draw();
  return 0;
}

// Replaces only the pixmaps: the images field, the size and the picture on screen stay as they are
// until something else changes them.
int GX_Pot::set_data(VFrame **images) {
  pixmaps.set(parent_window, images);
  return 0;
}

// Measures the default images, so it needs no pot; a pot given its own images may have another
// height.
int GX_Pot::calculate_h() { return get_resources()->pot_images[0]->get_h(); }

int GX_Pot::reposition_window(int x, int y) {
  gx_place_widget(this, x, y);
  draw();
  return 0;
}

int GX_Pot::set_use_caption(int value) {
  use_caption = value;
  return 0;
}

float GX_Pot::percentage_to_angle(float percentage) {
  return POT_START_ANGLE - POT_SWEEP * percentage;
}

// The result is deliberately not limited to 0..1: 270 degrees gives 45 / -270, about -0.17, and
// percentage_to_value of the value classes clamps it to the minimum.
float GX_Pot::angle_to_percentage(float angle) {
  return (angle - POT_START_ANGLE) / -POT_SWEEP;
}

// atan covers only half a turn, so the sign of dx picks the half, and dy is negated because y
// grows downward. The point 10, 10 gives -45 + 360 = 315; the point -10, 10 gives 180 + 45 = 225,
// the start of the range. A dx of 0 is handled apart to avoid dividing by it, and the centre
// itself counts as 0.
float GX_Pot::offset_to_angle(int dx, int dy) {
  double degrees = 180 / M_PI;
  if (dx > 0) {
    float a = (float)(atan((double)-dy / dx) * degrees);
    return dy <= 0 ? a : a + 360;
  }
  if (dx < 0) return (float)(180 - atan((double)dy / dx) * degrees);
  if (dy < 0) return 90;
  if (dy > 0) return 270;
  return 0;
}

float GX_Pot::coords_to_angle(int x, int y) {
  GX_Resources *resources = get_resources();
  int shift = status == POT_DN ? 2 : 0;
  return offset_to_angle(x - (resources->pot_x1 + shift),
                         y - (resources->pot_y1 + shift));
}

void GX_Pot::angle_to_coords(int &x1, int &y1, int &x2, int &y2, float angle) {
  GX_Resources *resources = get_resources();
  int shift = status == POT_DN ? resources->pot_offset : 0;
  x1 = resources->pot_x1 + shift;
  y1 = resources->pot_y1 + shift;
  // An angle far below zero would take forever to bring up by whole turns.
  if (angle < 0) angle = fmodf(angle, 360) + 360;
  double radians = angle * M_PI / 180;
  x2 = (int)(cos(radians) * resources->pot_r + x1);
  // The sine is negated because angles run counter-clockwise while y grows downward.
  y2 = (int)(sin(-radians) * resources->pot_r + y1);
}

// Paints from back to front: background, state image, needle. Without a pixmap for the state the
// needle is still drawn.
int GX_Pot::draw() {
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  if (pixmaps[status]) draw_pixmap(pixmaps[status]);
  int x1, y1, x2, y2;
  angle_to_coords(x1, y1, x2, y2, percentage_to_angle(get_percentage()));
  set_color(get_resources()->pot_needle_color);
  draw_line(x1, y1, x2, y2);
  flash();
  return 0;
}

// Shows the value at once, without the hover delay. The 2000 is counted down by repeat_event, one
// delay per tick: with a delay of 500 it lasts four ticks, and the fifth may hide the tooltip.
int GX_Pot::show_value_tooltip() {
  if (!use_caption) return 0;
  set_tooltip(get_caption());
  show_tooltip(50, -1);
  tooltip_wait = 2000;
  return 0;
}

// Reacts only to the tooltip timer, known by its duration. A visible tooltip first uses up
// tooltip_wait and is then hidden only if the pot is neither highlighted nor held; a hidden one
// appears only while the pot is highlighted.
int GX_Pot::repeat_event(int64_t duration) {
  int delay = get_resources()->tooltip_delay;
  if (duration != delay) return 0;
  if (tooltip_on) {
    if (tooltip_wait > 0) {
      tooltip_wait -= delay;
      return 0;
    }
    if (status == POT_UP) hide_tooltip();
    return 0;
  }
  if (status != POT_HIGH) return 0;
  if (!use_caption) return 1;
  // A text that is empty or starts with a digit is taken for an earlier caption and renewed;
  // another text is shown as it stands.
  if (!tooltip_text[0] || (tooltip_text[0] >= '0' && tooltip_text[0] <= '9')) {
    set_tooltip(get_caption());
    show_tooltip(50, -1);
  } else {
    show_tooltip(-1, -1);
  }
  tooltip_done = 1;
  return 1;
}

int GX_Pot::button_press_event() {
  if (!tooltip_on) top_level->hide_tooltip();
  if (!is_event_win() || (status != POT_UP && status != POT_HIGH)) return 0;
  int button = get_buttonpress();
  // A wheel turn is a complete change in itself, so status stays as it was and no drag begins. The
  // step comes first because the tooltip, the needle and the handler all read the new value.
  if (button == 4 || button == 5) {
    if (button == 4)
      increase_value();
    else
      decrease_value();
    show_value_tooltip();
    draw();
    handle_event();
    return 1;
  }
  // Set before coords_to_angle, which depends on status, so that the starting angle is measured in
  // the same way as those of the motion events.
  status = POT_DN;
  start_cursor_angle = coords_to_angle(get_cursor_x(), get_cursor_y());
  start_needle_angle = percentage_to_angle(get_percentage());
  angle_offset = 0;
  // The gap between pointer and needle is kept during the drag, so the needle does not jump to the
  // pointer. Pressed at 100 with the needle at 90, the correction is 10, and moving to 80 puts the
  // needle at 70.
  angle_correction = start_cursor_angle - start_needle_angle;
  prev_angle = start_cursor_angle;
  draw();
  top_level->deactivate();
  set_active_subwindow(this);
  show_value_tooltip();
  return 1;
}

int GX_Pot::cursor_motion_event() {
  if (!top_level->button_down || !is_event_win() || status != POT_DN) return 0;
  float angle = coords_to_angle(get_cursor_x(), get_cursor_y());
  // Crossing 0 degrees adds or removes a whole turn, so that turning past
  // either end holds the value there instead of wrapping to the other.
  if (prev_angle >= 0 && prev_angle < 90 && angle >= 270 && angle < 360)
    angle_offset -= 360;
  else if (prev_angle >= 270 && prev_angle < 360 && angle >= 0 && angle < 90)
    angle_offset += 360;
  // Stored even if the value stays the same, since the crossing test compares successive pointer
  // angles. Going from 10 to 350 sets the offset to -360, so 350 counts as -10.
  prev_angle = angle;
  // Nonzero means the value really changed; otherwise the redraw and the handler call are skipped.
  if (percentage_to_value(
          angle_to_percentage(angle + angle_offset - angle_correction))) {
    set_tooltip(get_caption());
    draw();
    handle_event();
  }
  return 1;
}

// Ends the drag without calling handle_event, as motion has already reported each change. The
// tooltip stays if the pointer is still over the pot.
int GX_Pot::button_release_event() {
  if (!is_event_win()) return 0;
  if (status == POT_DN) {
    if (cursor_inside()) {
      status = POT_HIGH;
    } else {
      status = POT_UP;
      top_level->hide_tooltip();
    }
  }
  draw();
  return 1;
}

int GX_Pot::cursor_enter_event() {
  if (!is_event_win()) return 0;
  tooltip_done = 0;
  // With a button held, the pointer may be passing over in a drag begun elsewhere, so there is no
  // highlight.
  if (!top_level->button_down && status == POT_UP) status = POT_HIGH;
  draw();
  return 0;
}

int GX_Pot::cursor_leave_event() {
  // During a drag status is POT_DN, so leaving the window does not end it.
  if (status == POT_HIGH) {
    status = POT_UP;
    draw();
    hide_tooltip();
  }
  return 0;
}

// Works without the pointer over the pot; the tooltip is then taken down by the countdown in
// repeat_event. Other keys return 0, unhandled.
int GX_Pot::keypress_event() {
  switch (get_keypress()) {
    case UP:
    case RIGHT:
      increase_value();
      break;
    case DOWN:
    case LEFT:
      decrease_value();
      break;
    default:
      return 0;
  }
  show_value_tooltip();
  draw();
  handle_event();
  return 1;
}

// Neutral defaults: the needle rests at the start, and the 0 from percentage_to_value means no
// change, so a drag has no effect.
float GX_Pot::get_percentage() { return 0; }
int GX_Pot::percentage_to_value(float) { return 0; }
int GX_Pot::handle_event() { return 0; }
const char *GX_Pot::get_caption() { return ""; }
int GX_Pot::increase_value() { return 0; }
int GX_Pot::decrease_value() { return 0; }

// The share of the range VALUE lies at; an empty range is at its start.
static float share(double value, double minvalue, double maxvalue) {
  if (maxvalue == minvalue) return 0;
  return (float)((value - minvalue) / (maxvalue - minvalue));
}

// ------------------------------------------------------------------ GX_FPot

GX_FPot::GX_FPot(int x, int y, float value, float minvalue, float maxvalue,
                 VFrame **images)
    : GX_Pot(x, y, images) {
  this->value = value;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  // Both the grid a drag snaps to and the size of one step.
  precision = 0.1f;
}

float GX_FPot::get_percentage() { return share(value, minvalue, maxvalue); }

int GX_FPot::percentage_to_value(float percentage) {
  float old_value = value;
  value = minvalue + (maxvalue - minvalue) * percentage;
  if (precision > 0) value = Units::quantize(value, precision);
  // The clamps follow quantize so that the snapped value, too, stays within the range.
  if (value < minvalue) value = minvalue;
  if (value > maxvalue) value = maxvalue;
  return value != old_value;
}

const char *GX_FPot::get_caption() {
  snprintf(caption, sizeof(caption), "%.2f", value);
  return caption;
}

int GX_FPot::increase_value() {
  value += precision;
  if (value > maxvalue) value = maxvalue;
  return 0;
}

int GX_FPot::decrease_value() {
  value -= precision;
  if (value < minvalue) value = minvalue;
  return 0;
}

// With 0 a drag is not snapped, and a step adds nothing.
int GX_FPot::set_precision(float precision) {
  this->precision = precision;
  return 0;
}

int GX_FPot::update(float value) {
  if (value == this->value) return 0;
  this->value = value;
  draw();
  return 0;
}

int GX_FPot::update(float value, float minvalue, float maxvalue) {
  // The range is compared as well, because the needle's angle depends on all three numbers.
  if (value == this->value && minvalue == this->minvalue &&
      maxvalue == this->maxvalue)
    return 0;
  this->value = value;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  draw();
  return 0;
}

// ------------------------------------------------------------------ GX_IPot

GX_IPot::GX_IPot(int x, int y, int64_t value, int64_t minvalue,
                 int64_t maxvalue, VFrame **images)
    : GX_Pot(x, y, images) {
  this->value = value;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
}

float GX_IPot::get_percentage() {
  if (maxvalue == minvalue) return 0;
  // Converted before dividing, as integer division would give 0 for 3 of 10 instead of 0.3.
  return (float)((double)(value - minvalue) / (double)(maxvalue - minvalue));
}

// The limits are tested as doubles before the cast, which is undefined for a number too big for
// int64_t. The cast drops the fraction: 0.57 of 0..10 is 5.7 and becomes 5, so 10 is reached only
// at the end of the sweep.
int GX_IPot::percentage_to_value(float percentage) {
  int64_t old_value = value;
  double v = (double)(maxvalue - minvalue) * percentage + (double)minvalue;
  if (v >= (double)maxvalue)
    value = maxvalue;
  else if (v <= (double)minvalue)
    value = minvalue;
  else
    value = (int64_t)v;
  return value != old_value;
}

const char *GX_IPot::get_caption() {
  snprintf(caption, sizeof(caption), "%" PRId64, value);
  return caption;
}

int GX_IPot::increase_value() {
  value++;
  if (value > maxvalue) value = maxvalue;
  return 0;
}

int GX_IPot::decrease_value() {
  value--;
  if (value < minvalue) value = minvalue;
  return 0;
}

int GX_IPot::update(int64_t value) {
  if (value == this->value) return 0;
  this->value = value;
  draw();
  return 0;
}

int GX_IPot::update(int64_t value, int64_t minvalue, int64_t maxvalue) {
  if (value == this->value && minvalue == this->minvalue &&
      maxvalue == this->maxvalue)
    return 0;
  this->value = value;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
  draw();
  return 0;
}

// ------------------------------------------------------------------ GX_QPot

#define QPOT_LAST 1024

GX_QPot::GX_QPot(int x, int y, int64_t frequency, VFrame **images)
    : GX_Pot(x, y, images) {
  // The field holds a table position; get_value turns it back into a frequency.
  value = Freq::fromfreq((int)frequency);
  minvalue = 0;
  maxvalue = QPOT_LAST;
}

float GX_QPot::get_percentage() { return (float)value / QPOT_LAST; }

int GX_QPot::percentage_to_value(float percentage) {
  int64_t old_value = value;
  double v = (double)QPOT_LAST * percentage;
  value = v >= QPOT_LAST ? QPOT_LAST : v <= 0 ? 0 : (int64_t)v;
  return value != old_value;
}

const char *GX_QPot::get_caption() {
  snprintf(caption, sizeof(caption), "%" PRId64, get_value());
  return caption;
}

// One step is one table position, not 1 Hz.
int GX_QPot::increase_value() {
  value++;
  if (value > maxvalue) value = maxvalue;
  return 0;
}

int GX_QPot::decrease_value() {
  value--;
  if (value < minvalue) value = minvalue;
  return 0;
}

int64_t GX_QPot::get_value() {
  // The table has no entries outside its positions.
  int64_t position = value < 0 ? 0 : value > QPOT_LAST ? QPOT_LAST : value;
  return Freq::tofreq((int)position);
}

// Positions are compared, so a frequency that maps to the current position changes nothing, and
// get_value returns the table's frequency rather than the one given.
int GX_QPot::update(int64_t frequency) {
  int64_t position = Freq::fromfreq((int)frequency);
  if (position == value) return 0;
  value = position;
  draw();
  return 0;
}

// --------------------------------------------------------- GX_PercentagePot

GX_PercentagePot::GX_PercentagePot(int x, int y, float value, float minvalue,
                                   float maxvalue, VFrame **images)
    : GX_Pot(x, y, images) {
  this->value = value;
  this->minvalue = minvalue;
  this->maxvalue = maxvalue;
}

float GX_PercentagePot::get_percentage() {
  return share(value, minvalue, maxvalue);
}

int GX_PercentagePot::percentage_to_value(float percentage) {
  float old_value = value;
  value = minvalue + (maxvalue - minvalue) * percentage;
  if (value < minvalue) value = minvalue;
  if (value > maxvalue) value = maxvalue;
  return value != old_value;
}

const char *GX_PercentagePot::get_caption() {
  // Shows the share of the range, not the value: 75 in 50..150 is 25%. Adding 0.5 rounds to the
  // nearest whole number.
  snprintf(caption, sizeof(caption), "%d%%",
           (int)(get_percentage() * 100 + 0.5));
  return caption;
}

// The step is 1 in units of the value: over a range of 0 to 200 that is half a percent.
int GX_PercentagePot::increase_value() {
  value += 1.0f;
  if (value > maxvalue) value = maxvalue;
  return 0;
}

int GX_PercentagePot::decrease_value() {
  value -= 1.0f;
  if (value < minvalue) value = minvalue;
  return 0;
}

int GX_PercentagePot::update(float value) {
  if (value == this->value) return 0;
  this->value = value;
  draw();
  return 0;
}
