/*
 * Shows a stick position among speaker dots and turns it into one gain per channel. A press opens
 * a popup and records where the drag began; each motion moves the stick from that origin, has the
 * gains recalculated and repaints the popup, and the release closes it and repaints the small
 * face. The gains, angles and plane coordinates are parallel arrays of total_values entries that
 * are replaced together. The popup can be drawn only after initialize, which makes the scratch
 * frame and the rotater it uses.
 */
#include "toolkit/gxpan.h"

#include <stdio.h>
#include <string.h>

#include "base/rotateframe.h"
#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxresources.h"

static VFrame **pan_images() {
  return gx_widget_images(GX_WindowBase::get_resources()->pan_data,
                          GX_PAN_IMAGES);
}

GX_Pan::GX_Pan(int x, int y, int virtual_r, float maxvalue, int total_values,
               int *value_positions, int stick_x, int stick_y, float *values)
    : GX_SubWindow(x, y, 0, 0, -1), pixmaps(PAN_IMAGES) {
  this->virtual_r = virtual_r;
  this->maxvalue = maxvalue;
  this->stick_x = stick_x;
  this->stick_y = stick_y;
  // The array pointers must be null before allocate runs, because it deletes whatever they hold.
  this->values = 0;
  this->value_positions = 0;
  value_x = value_y = 0;
  this->total_values = 0;
  allocate(total_values);
  // A null array leaves its entries at 0, so a caller may give only the channel count.
  for (int i = 0; i < this->total_values; i++) {
    this->values[i] = values ? values[i] : 0;
    this->value_positions[i] = value_positions ? value_positions[i] : 0;
  }
  get_channel_positions(value_x, value_y, this->value_positions, virtual_r,
                        this->total_values);
  // One negative coordinate is enough to have both worked out from the gains. With two coordinates
  // of 0 or more the gains are kept as passed and not recalculated.
  if (stick_x < 0 || stick_y < 0)
    calculate_stick_position(this->total_values, this->value_positions,
                             this->values, maxvalue, virtual_r, this->stick_x,
                             this->stick_y);
  x_origin = y_origin = 0;
  stick_x_origin = stick_y_origin = 0;
  active = 0;
  highlighted = 0;
  temp_channel = 0;
  rotater = 0;
  popup = 0;
}

GX_Pan::~GX_Pan() {
  delete popup;
  delete temp_channel;
  delete rotater;
  delete[] values;
  delete[] value_positions;
  delete[] value_x;
  delete[] value_y;
}

// The old contents are lost, so a caller has to refill the angles and coordinates afterwards. A
// negative count becomes 0.
void GX_Pan::allocate(int total) {
  delete[] values;
  delete[] value_positions;
  delete[] value_x;
  delete[] value_y;
  if (total < 0) total = 0;
  total_values = total;
  // One element at least, so that an empty control still has arrays.
  values = new float[total + 1]();
  value_positions = new int[total + 1]();
  value_x = new int[total + 1]();
  value_y = new int[total + 1]();
}

int GX_Pan::initialize() {
  VFrame **images = pan_images();
  pixmaps.set(parent_window, images);
  // The constructor passed a size of 0 by 0; the real size comes from the face image and has to be
  // set before the base class initializes.
  w = images[PAN_UP]->get_w();
  h = images[PAN_UP]->get_h();
  GX_SubWindow::initialize();
  VFrame *arrow = images[PAN_CHANNEL];
  // One arrow-sized frame serves every channel in draw_popup, which clears it before each
  // rotation.
  temp_channel = new VFrame(0, arrow->get_w(), arrow->get_h(),
                            arrow->get_color_model(), -1);
  rotater = new RotateFrame(1, arrow->get_w(), arrow->get_h());
  draw();
  return 0;
}

int GX_Pan::stick_to_values() {
  return stick_to_values(values, total_values, value_positions, stick_x,
                         stick_y, virtual_r, maxvalue);
}

float GX_Pan::get_value(int channel) {
  // A channel out of range reads as gain 0.
  if (channel < 0 || channel >= total_values) return 0;
  return values[channel];
}

int GX_Pan::handle_event() { return 0; }

// An unchanged position returns early without a repaint. handle_event is not called, so a change
// made by the program is not reported back as a user's drag.
int GX_Pan::update(int stick_x, int stick_y) {
  if (stick_x == this->stick_x && stick_y == this->stick_y) return 0;
  this->stick_x = stick_x;
  this->stick_y = stick_y;
  stick_to_values();
  draw();
  return 0;
}

// The stick stays where it is and the gains are recalculated for the new layout. The array passed
// in must not be this object's own value_positions, since allocate frees that before the copy.
int GX_Pan::change_channels(int new_channels, int *value_positions) {
  allocate(new_channels);
  for (int i = 0; i < total_values; i++)
    this->value_positions[i] = value_positions ? value_positions[i] : 0;
  get_channel_positions(value_x, value_y, this->value_positions, virtual_r,
                        total_values);
  stick_to_values();
  draw();
  return 0;
}

// Where a point of the virtual plane lands on the small control, kept
// inside it so that a dot is never cut off.
static int small_place(float scale, int coord, int size) {
  // With size 30 the scale in draw maps the far edge of the plane to 24, which is also the largest
  // place allowed here (30 - 6).
  int p = (int)(scale * coord);
  if (p < 0) p = 0;
  if (p >= size - 5) p = size - 6;
  return p;
}

int GX_Pan::draw() {
  // Without a window there is nothing to paint, but the callers' changes to the state still hold.
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  GX_Pixmap *face = pixmaps[highlighted ? PAN_HI : PAN_UP];
  if (face) draw_pixmap(face);
  get_channel_positions(value_x, value_y, value_positions, virtual_r,
                        total_values);
  // The plane runs from 0 to 2 * virtual_r on each axis; a radius of 0 gives scale 0 instead of a
  // division by zero.
  float scale = virtual_r > 0 ? (float)(w - 6) / (2 * virtual_r) : 0;
  if (pixmaps[PAN_CHANNEL_SMALL])
    for (int i = 0; i < total_values; i++)
      draw_pixmap(pixmaps[PAN_CHANNEL_SMALL], small_place(scale, value_x[i], w),
                  small_place(scale, value_y[i], h));
  if (pixmaps[PAN_STICK_SMALL])
    draw_pixmap(pixmaps[PAN_STICK_SMALL], small_place(scale, stick_x, w),
                small_place(scale, stick_y, h));
  flash();
  return 0;
}

int GX_Pan::activate(int x, int y) {
  active = 0;
  VFrame *background = pan_images()[PAN_POPUP];
  int popup_w = background->get_w(), popup_h = background->get_h();
  Window child;
  if (x < 0 || y < 0) {
    XTranslateCoordinates(top_level->display, win, top_level->rootwin, 0, 0, &x,
                          &y, &child);
    // Half the difference in size centres the popup: one 100 wide over a control 30 wide starts 35
    // pixels to its left.
    x -= (popup_w - get_w()) / 2;
    y -= (popup_h - get_h()) / 2;
  } else {
    XTranslateCoordinates(top_level->display, top_level->win,
                          top_level->rootwin, x, y, &x, &y, &child);
    x -= popup_w / 2;
    y -= popup_h / 2;
  }
  if (x < 0) x = 0;
  delete popup;
  popup = new GX_Popup(this, x, y, popup_w, popup_h, 0, 0, pixmaps[PAN_POPUP]);
  draw_popup();
  flush();
  return 0;
}

int GX_Pan::deactivate() {
  delete popup;
  popup = 0;
  active = 0;
  return 0;
}

int GX_Pan::draw_popup() {
  if (!popup) return 0;
  GX_Resources *resources = get_resources();
  VFrame **images = pan_images();
  VFrame *arrow = images[PAN_CHANNEL];
  popup->draw_background(0, 0, popup->get_w(), popup->get_h());
  // The arrow's width is taken off so that an image at the far edge still fits. With a popup of
  // 200, an arrow of 20 and virtual_r 90 the scale is 1, and the last arrow covers 180 to 199.
  float scale = virtual_r > 0
                    ? (float)(popup->get_w() - arrow->get_w()) / (2 * virtual_r)
                    : 0;
  set_color(resources->pan_text_color);
  set_font(SMALLFONT);
  for (int i = 0; i < total_values; i++) {
    int angle = -value_positions[i];
    // Whole turns only; a table angle far out of range needs no loop.
    angle %= 360;
    // The remainder keeps the sign of the dividend: a table angle of 450 gives -450, then -90,
    // then 270.
    if (angle < 0) angle += 360;
    temp_channel->clear_frame();
    rotater->rotate(temp_channel, arrow, angle, 0);
    GX_Pixmap *turned = new GX_Pixmap(popup, temp_channel, PIXMAP_ALPHA);
    int px = (int)(value_x[i] * scale), py = (int)(value_y[i] * scale);
    popup->draw_pixmap(turned, px, py);
    delete turned;
    char text[32];
    // The small addition lifts halves upward: 0.25 becomes 0.255 and prints as 0.3.
    snprintf(text, sizeof(text), "%.1f", values[i] + 0.005);
    popup->draw_text(px, py + get_text_height(SMALLFONT), text);
  }
  if (pixmaps[PAN_STICK])
    popup->draw_pixmap(pixmaps[PAN_STICK], (int)(stick_x * scale),
                       (int)(stick_y * scale));
  popup->flash();
  return 0;
}

// Motion is measured from these origins, so the stick moves by the pointer's travel and does not
// jump to the pointer when it is grabbed off centre.
void GX_Pan::start_drag() {
  active = 1;
  x_origin = top_level->cursor_x;
  y_origin = top_level->cursor_y;
  stick_x_origin = stick_x;
  stick_y_origin = stick_y;
}

int GX_Pan::button_press_event() {
  if (!popup) {
    if (!is_event_win() || !get_button_down() || get_buttonpress() != 1)
      return 0;
    hide_tooltip();
    activate(-1, -1);
    // This has to follow activate, which clears the active flag.
    start_drag();
    draw_popup();
    return 1;
  }
  if (top_level->event_win == popup->win && get_buttonpress() == 1) {
    start_drag();
    draw_popup();
    return 1;
  }
  // With the popup open, a press outside it or with another button closes it and is returned as
  // not handled.
  deactivate();
  return 0;
}

int GX_Pan::cursor_motion_event() {
  if (!popup || !get_button_down() || get_buttonpress() != 1) return 0;
  int limit = 2 * virtual_r;
  stick_x = stick_x_origin + top_level->cursor_x - x_origin;
  stick_y = stick_y_origin + top_level->cursor_y - y_origin;
  // With virtual_r 40, a stick grabbed at 70 and pulled 25 right gives 95 and is held at 80. The
  // origins stay as they were, so it leaves the edge only once the pointer is back within 10 of
  // its start.
  if (stick_x < 0) stick_x = 0;
  if (stick_x > limit) stick_x = limit;
  if (stick_y < 0) stick_y = 0;
  if (stick_y > limit) stick_y = limit;
  stick_to_values();
  draw_popup();
  // Called last, so that an override already reads the new gains and stick.
  handle_event();
  return 1;
}

int GX_Pan::button_release_event() {
  if (!popup) return 0;
  hide_tooltip();
  deactivate();
  // Dragging repaints only the popup, so the small face catches up here.
  draw();
  return 1;
}

int GX_Pan::cursor_enter_event() {
  if (is_event_win() && !highlighted) {
    tooltip_done = 0;
    highlighted = 1;
    draw();
  }
  return 0;
}

int GX_Pan::cursor_leave_event() {
  if (highlighted) {
    highlighted = 0;
    hide_tooltip();
    draw();
  }
  return 0;
}

int GX_Pan::repeat_event(int64_t duration) {
  // No tooltip is wanted during a drag, even though the control is still highlighted.
  return gx_tooltip_repeat(this, duration, highlighted && !active);
}
