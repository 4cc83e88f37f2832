/*
 * Shows a level by cutting the bar into runs of one colour and copying each from the image of that
 * colour. The decibel scale is first turned into pixel positions for ticks, titles and colour
 * changes, which must be worked out again after a change of scale or length and before drawing.
 * Each update converts the level, keeps the peak and redraws. Positions count from the bar's
 * start, which is the bottom of a vertical meter.
 */
#include "toolkit/gxmeter.h"

#include <algorithm>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/units.h"
#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

static VFrame **meter_images(int orientation) {
  GX_Resources *resources = GX_WindowBase::get_resources();
  if (orientation == METER_HORIZ)
    return gx_widget_images(resources->xmeter_images, GX_XMETER_IMAGES);
  return gx_widget_images(resources->ymeter_images, GX_YMETER_IMAGES);
}

GX_Meter::GX_Meter(int x, int y, int orientation, int pixels, int min, int max,
                   int mode, int use_titles, int over_delay, int peak_delay)
    : GX_SubWindow(x, y, 0, 0, -1), pixmaps(METER_TYPES) {
  this->orientation = orientation;
  this->pixels = pixels;
  this->min = min;
  this->max = max;
  this->mode = mode;
  this->use_titles = use_titles;
  this->over_delay = over_delay;
  this->peak_delay = peak_delay;
  low_division = medium_division = 0;
  high_division = pixels;
  level = peak = -100;
  peak_timer = 0;
  over_count = 0;
  // The titles are allocated with new char[], so the list must free them as arrays.
  db_titles.array_delete = 1;
}

GX_Meter::~GX_Meter() { clear_titles(); }

void GX_Meter::clear_titles() {
  db_titles.remove_all_objects();
  title_pixels.total = 0;
  tick_pixels.total = 0;
}

VFrame **GX_Meter::source_images() { return meter_images(orientation); }

int GX_Meter::initialize() {
  peak_timer = 0;
  over_count = 0;
  level = peak = -100;
  // The images come first because they give the bar its thickness, and the size must be known
  // before GX_SubWindow::initialize. Titles and face follow it, as both draw nothing without a
  // window.
  VFrame **images = source_images();
  set_images(images);
  int title_w = use_titles ? get_title_w() : 0;
  if (orientation == METER_VERT) {
    h = pixels;
    w = images[0]->get_w() + title_w;
  } else {
    w = pixels;
    h = images[0]->get_h() + title_w;
  }
  get_divisions();
  GX_SubWindow::initialize();
  draw_titles();
  draw_face();
  return 0;
}

int GX_Meter::set_images(VFrame **images) {
  pixmaps.set(parent_window, images);
  return 0;
}

int GX_Meter::get_title_w() { return get_resources()->meter_title_w; }

int GX_Meter::get_meter_w() { return meter_images(METER_VERT)[0]->get_w() + 2; }

// With min -50, max 10 and 120 pixels, a level of -20 gives 60. The negated test also sends a NaN
// to 0. A level above max gives more than the length, which simply lights the whole bar.
int GX_Meter::level_to_pixel(float level) {
  if (mode != METER_DB || !(level > min)) return 0;
  // A scale with no extent: anything above its one level fills the bar.
  if (max == min) return pixels;
  return (int)(pixels * (level - min) / (max - min));
}

int GX_Meter::get_divisions() {
  clear_titles();
  high_division = pixels;
  low_division = medium_division = 0;
  // An empty or inverted scale has no positions; its bar stays unlit.
  if (max <= min) return 0;
  // A horizontal scale from -50 to 10 over 120 pixels puts -20 at 60, -5 at 90 and 0 at 100, where
  // the colours change. If 0 is not on the scale, high_division keeps the full length and white
  // does not appear.
  for (int v = min; v <= max; v++) {
    int p;
    if (orientation == METER_VERT) {
      p = (v - min) * (pixels - 2) / (max - min) + 2;
      // Both ends and 0 get a title, other multiples of 5 only when at least 5 away from either
      // end: on a scale from -48 to 10, -45 is left out and -40 is shown.
      int title = v == min || v == max || v == 0 ||
                  (v % 5 == 0 && v - min >= 5 && max - v >= 5);
      if (title) {
        char text[16];
        snprintf(text, sizeof(text), "%d", abs(v));
        char *copy = new char[strlen(text) + 1];
        strcpy(copy, text);
        db_titles.append(copy);
        title_pixels.append((v - min) * pixels / (max - min));
      }
    } else {
      p = (v - min) * pixels / (max - min);
    }
    tick_pixels.append(p);
    if (v == -20) low_division = p;
    if (v == -5) medium_division = p;
    if (v == 0) high_division = p;
  }
  return 0;
}

int GX_Meter::draw_titles() {
  if (!use_titles || !win) return 0;
  GX_Resources *resources = get_resources();
  int title_w = get_title_w();
  set_font(resources->meter_font);
  if (orientation == METER_VERT) {
    draw_top_background(parent_window, 0, 0, title_w, h);
    int ascent = get_text_ascent(resources->meter_font);
    int descent = get_text_descent(resources->meter_font);
    // A shadowed font draws its shadow a pixel below the text.
    int shadow = (resources->meter_font & SHADOW_FONT) ? 1 : 0;
    set_color(resources->meter_font_color);
    // The titles run upwards from min to max. The first is raised and the last lowered to stay
    // within the bar's height, and those between are roughly centred on their level.
    for (int i = 0; i < db_titles.total; i++) {
      int y = pixels - title_pixels.values[i];
      if (i == 0)
        y -= descent + shadow;
      else if (i == db_titles.total - 1)
        y += ascent;
      else
        y += ascent / 2;
      draw_text(0, y, db_titles.values[i]);
    }
    for (int i = 0; i < tick_pixels.total; i++) {
      int y = pixels - tick_pixels.values[i];
      set_color(resources->meter_font_color);
      draw_line(title_w - 11, y, title_w - 1, y);
      if (resources->meter_3d) {
        set_color(0x000000);
        draw_line(title_w - 10, y + 1, title_w, y + 1);
      }
    }
    flash(0, 0, title_w, h);
  } else {
    draw_top_background(parent_window, 0, 0, w, title_w);
    flash(0, 0, w, title_w);
  }
  return 0;
}

// The held peak is the 2 pixels just below PEAK_PIXEL, lit even after the level has fallen. A lit
// pixel's colour depends on its position alone, not on how high the level is.
int GX_Meter::color_at(int x, int level_pixel, int peak_pixel) {
  int lit = x < level_pixel || (x >= peak_pixel - 2 && x < peak_pixel);
  if (!lit) return METER_NORMAL;
  if (x < low_division) return METER_GREEN;
  if (x < medium_division) return METER_YELLOW;
  if (x < high_division) return METER_RED;
  return METER_WHITE;
}

int GX_Meter::draw_face() {
  if (!win) return 0;
  int title_offset = use_titles ? get_title_w() : 0;
  int vertical = orientation == METER_VERT;
  int bar_w = w - title_offset;
  if (vertical)
    draw_top_background(parent_window, title_offset, 0, bar_w, h);
  else
    draw_top_background(parent_window, 0, title_offset, w, h - title_offset);

  int lp = level_to_pixel(level);
  int pp = level_to_pixel(peak);
  // The caps and the middle are measured on the horizontal images, whose
  // width is the vertical images' height.
  int image_w = meter_images(METER_HORIZ)[0]->get_w();
  // The outer quarters of the image draw the bar's ends and the middle half repeats. Without
  // colour cuts, an image 40 wide on 100 pixels gives one run of 10, four of 20 and one of 10.
  int start_cap = image_w / 4;
  int middle = 2 * (2 * image_w / 4 - image_w / 4);
  int end_cap = image_w - 3 * image_w / 4;

  for (int x = 0; x < pixels;) {
    int offset, length;
    if (x < start_cap) {
      offset = x;
      length = start_cap - x;
    } else if (x < pixels - end_cap) {
      offset = image_w / 4;
      length = middle;
    } else {
      offset = 3 * image_w / 4 + (x - (pixels - end_cap));
      length = image_w - offset;
    }
    // An image 1 pixel wide has a middle of 0, with which x would never advance.
    if (length <= 0) break;
    int end = x + length;
    auto inside = [&](int cut) { return cut > x && cut < end; };
    int color = color_at(x, lp, pp);
    // Each run keeps one colour and one part of the image.
    if (inside(lp))
      end = lp;
    else if (inside(pp - 2))
      end = pp - 2;
    else if (inside(pp))
      end = pp;
    int division = color == METER_GREEN    ? low_division
                   : color == METER_YELLOW ? medium_division
                   : color == METER_RED    ? high_division
                                           : -1;
    // Only the upper division of the run's own colour can cut it, and an unlit run has none.
    if (division >= 0 && inside(division)) end = division;
    if (x >= start_cap && inside(pixels - end_cap)) end = pixels - end_cap;
    int m = end - x;

    GX_Pixmap *source = pixmaps[color];
    // A run shares its last pixel with the next one, but the bar's last
    // pixel is the meter's.
    int run = vertical ? std::min(m + 1, x + m) : std::min(m + 1, pixels - x);
    if (source && run > 0) {
      if (vertical)
        draw_pixmap(source, title_offset, h - x - m, bar_w, run, 0,
                    source->get_h() - offset - m);
      else
        draw_pixmap(source, x, title_offset, run, h - title_offset, offset, 0);
    }
    x = end;
  }

  if (over_count > 0) {
    if (pixmaps[METER_OVER]) {
      if (vertical)
        draw_pixmap(pixmaps[METER_OVER], title_offset + 2, h - 100);
      else
        draw_pixmap(pixmaps[METER_OVER], 10, 2);
    }
    // The delay counts redraws, not time: every draw_face that shows the sign uses one up.
    over_count--;
  }

  if (vertical)
    flash(title_offset, 0, bar_w, pixels, 0);
  else
    flash(0, 0, pixels, h, 0);
  flush();
  return 0;
}

int GX_Meter::update(float level, int over) {
  peak_timer++;
  // Zero has no logarithm, so silence is put at the bottom of the scale. In other modes the level
  // stays as it was.
  if (mode == METER_DB) this->level = level == 0 ? min : DB::todb(level);
  // A higher level replaces the peak at once. Otherwise the peak drops to the current level when
  // the delay is exceeded: with peak_delay 30, on the 31st update after it was set.
  if (this->level > peak || peak_timer > peak_delay) {
    peak = this->level;
    peak_timer = 0;
  }
  if (over) over_count = over_delay;
  draw_face();
  return 0;
}

int GX_Meter::reset() {
  level = peak = min;
  peak_timer = 0;
  over_count = 0;
  draw_face();
  return 0;
}

int GX_Meter::reset_over() {
  over_count = 0;
  return 0;
}

int GX_Meter::set_delays(int over_delay, int peak_delay) {
  this->over_delay = over_delay;
  this->peak_delay = peak_delay;
  return 0;
}

// The new scale must be stored first, because reposition_window works out the divisions from it
// and redraws.
int GX_Meter::change_format(int mode, int min, int max) {
  this->mode = mode;
  this->min = min;
  this->max = max;
  reposition_window(x, y, pixels);
  return 0;
}

// A negative PIXELS keeps the current length.
int GX_Meter::reposition_window(int x, int y, int pixels) {
  if (pixels < 0) pixels = this->pixels;
  this->pixels = pixels;
  if (orientation == METER_VERT)
    gx_place_widget(this, x, y, w, pixels);
  else
    gx_place_widget(this, x, y, pixels, h);
  get_divisions();
  draw_titles();
  draw_face();
  return 0;
}

int GX_Meter::button_press_event() {
  if (cursor_inside() && is_event_win()) {
    // Nothing is redrawn here, so the sign stays visible until the next draw_face.
    over_count = 0;
    return 1;
  }
  return 0;
}
