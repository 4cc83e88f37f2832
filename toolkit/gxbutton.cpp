/*
 * Runs push buttons as a small state machine: pointer and button events move status between up,
 * highlighted and pressed, and the face is redrawn from the image with that index. A press
 * followed by a release inside the window ends in the virtual handle_event, which the dialog
 * buttons override to end their dialog. The size comes from set_images, which initialize calls, so
 * the image set and the parent have to be known by then. The dialog buttons also place themselves
 * against the parent's edges and move again when it is resized.
 */
#include "toolkit/gxbutton.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

// ------------------------------------------------------------ GX_Button

GX_Button::GX_Button(int x, int y, VFrame **data) : GX_Button(x, y, 0, data) {}

// The window starts with size 0 by 0 because set_images works out the real one later. A w of 0
// means that the width follows the image.
GX_Button::GX_Button(int x, int y, int w, VFrame **data)
    : GX_SubWindow(x, y, 0, 0, -1), images(3) {
  this->data = data;
  status = BUTTON_UP;
  w_argument = w;
  underline = -1;
  enabled = 1;
  if (!data) printf("GX_Button::GX_Button data == 0\n");
}

GX_Button::~GX_Button() {}

// The size is settled before the base class initialize runs, and the face comes last because
// draw_face returns at once while win is unset. Both set_images and draw_face are virtual, so a
// text button measures and paints itself by its own rules here.
int GX_Button::initialize() {
  set_images(data);
  GX_SubWindow::initialize();
  draw_face();
  return 0;
}

// Up image of a set, or none.
static VFrame *up_image(VFrame **data) { return data ? data[0] : 0; }

// A positive w_argument beats the image's width, while the height follows the image. With an up
// image of 24 by 20, w_argument 80 gives 80 by 20 and w_argument 0 gives 24 by 20.
int GX_Button::set_images(VFrame **data) {
  images.set(parent_window, data);
  VFrame *up = up_image(data);
  // A button without images still needs a window of some size.
  w = w_argument > 0 ? w_argument : up ? up->get_w() : 1;
  h = up ? up->get_h() : 1;
  return 0;
}

int GX_Button::draw_face() {
  // Nothing to draw on before the window exists.
  if (!win) return 0;
  // The parent's background goes down first so that it shows wherever the face leaves pixels
  // uncovered.
  draw_top_background(parent_window, 0, 0, w, h);
  // status is used directly as the index, so a set must hold its images in the order up,
  // highlighted, pressed.
  GX_Pixmap *face = images[status];
  if (face) draw_pixmap(face, 0, 0, w, h);
  flash();
  return 0;
}

int GX_Button::update_bitmaps(VFrame **data) {
  this->data = data;
  set_images(data);
  draw_top_background(parent_window, 0, 0, w, h);
  draw_face();
  return 0;
}

int GX_Button::enable() {
  enabled = 1;
  draw_face();
  return 0;
}

// status is left alone. The base draw_face chooses its image by status only, so a plain button
// looks the same when disabled, while a text button changes its text color.
int GX_Button::disable() {
  enabled = 0;
  draw_face();
  return 0;
}

// Nothing is redrawn here; the new position shows at the next draw_face.
int GX_Button::set_underline(int number) {
  underline = number;
  return 0;
}

int GX_Button::reposition_window(int x, int y) {
  gx_place_widget(this, x, y);
  draw_face();
  return 0;
}

int GX_Button::handle_event() { return 0; }

int GX_Button::cursor_enter_event() {
  if (!is_event_win() || !enabled) return 0;
  tooltip_done = 0;
  // Coming back with the button still held shows the pressed face again, so a user can drag off
  // the button, return and still click.
  if (top_level->button_down)
    status = BUTTON_DOWNHI;
  else if (status == BUTTON_UP)
    status = BUTTON_UPHI;
  draw_face();
  return 0;
}

int GX_Button::cursor_leave_event() {
  // A pressed button is not reset here; cursor_motion_event watches for the pointer leaving while
  // the button is held.
  if (status == BUTTON_UPHI) {
    status = BUTTON_UP;
    draw_face();
    hide_tooltip();
  }
  return 0;
}

int GX_Button::button_press_event() {
  // Only the first mouse button presses; returning 0 leaves the other buttons unclaimed.
  if (!is_event_win() || get_buttonpress() != 1 || !enabled) return 0;
  hide_tooltip();
  if (status == BUTTON_UP || status == BUTTON_UPHI) status = BUTTON_DOWNHI;
  draw_face();
  return 1;
}

// Dropping to BUTTON_UP outside the window is what cancels a click: the release then finds no
// BUTTON_DOWNHI and stops early.
int GX_Button::cursor_motion_event() {
  if (top_level->button_down && is_event_win() && status == BUTTON_DOWNHI &&
      !cursor_inside()) {
    status = BUTTON_UP;
    draw_face();
  }
  return 0;
}

int GX_Button::button_release_event() {
  if (!is_event_win()) return 0;
  hide_tooltip();
  if (status != BUTTON_DOWNHI) return 0;
  // The face is released before handle_event runs, so a handler that takes long does not leave the
  // button looking pressed.
  status = BUTTON_UPHI;
  draw_face();
  if (!cursor_inside()) return 0;
  handle_event();
  return 1;
}

int GX_Button::repeat_event(int64_t duration) {
  return gx_tooltip_repeat(this, duration, status == BUTTON_UPHI);
}

// ----------------------------------------------------- GX_GenericButton

static VFrame **text_button_images(VFrame **data) {
  // Null data selects the shared set from the resources, which lets calculate_h measure a text
  // button before one exists.
  return gx_widget_images(
      data ? data : GX_WindowBase::get_resources()->generic_button_images,
      GX_GENERIC_BUTTON_IMAGES);
}

GX_GenericButton::GX_GenericButton(int x, int y, const char *text,
                                   VFrame **data)
    : GX_GenericButton(x, y, 0, text, data) {}

GX_GenericButton::GX_GenericButton(int x, int y, int w, const char *text,
                                   VFrame **data)
    : GX_Button(x, y, w, text_button_images(data)) {
  // The text must be in place before initialize, because set_images measures it to find the width.
  gx_copy_text(this->text, sizeof(this->text), text);
}

GX_GenericButton::~GX_GenericButton() {}

// A text 60 pixels wide with a margin of 8 gives 60 + 8 * 2 = 76.
int GX_GenericButton::calculate_w(GX_WindowBase *window, const char *text) {
  return window->get_text_width(MEDIUMFONT, text) +
         get_resources()->generic_button_margin * 2;
}

int GX_GenericButton::calculate_h() {
  return text_button_images(0)[0]->get_h();
}

// Without a requested width the text decides, not the image, since draw_face stretches the image
// to w.
int GX_GenericButton::set_images(VFrame **data) {
  images.set(parent_window, data);
  VFrame *up = up_image(data);
  w = w_argument != 0 ? w_argument : calculate_w(this, text);
  h = up ? up->get_h() : 1;
  return 0;
}

int GX_GenericButton::draw_face() {
  if (!win) return 0;
  GX_Resources *resources = get_resources();
  int margin = resources->generic_button_margin;
  draw_top_background(parent_window, 0, 0, w, h);
  GX_Pixmap *face = images[status];
  if (face) draw_3segmenth(0, 0, w, face);

  set_color(enabled ? resources->default_text_color
                    : resources->disabled_text_color);
  set_font(MEDIUMFONT);
  int text_w = get_text_width(MEDIUMFONT, text);
  // The margins cancel out and the text ends up centered: w 100, margin 8 and text_w 40 give 50 +
  // 8 - 28 = 30, which leaves 30 pixels on each side.
  int x = w / 2 + margin - (text_w + margin * 2) / 2;
  // This is the baseline, not the top of the text: h 24 and an ascent of 12 give 12 + 6 - 2 = 16.
  int y = (int)(h * 0.5 + get_text_ascent(MEDIUMFONT) / 2 - 2);
  // Moving the text one pixel right and down makes it appear to sink with the pressed face.
  if (status == BUTTON_DOWNHI) {
    x++;
    y++;
  }
  draw_text(x, y, text);
  gx_draw_underline(this, MEDIUMFONT, text, x + resources->toggle_text_margin,
                    y, underline);
  flash();
  return 0;
}

// ---------------------------------------------------------- dialog buttons

// Size of the first image of a set; a missing set measures 0.
static int first_w(VFrame **set) { return set && set[0] ? set[0]->get_w() : 0; }
static int first_h(VFrame **set) { return set && set[0] ? set[0]->get_h() : 0; }

GX_OKButton::GX_OKButton(int x, int y)
    : GX_Button(x, y, get_resources()->ok_images) {}

GX_OKButton::GX_OKButton(GX_WindowBase *parent_window)
    : GX_OKButton(parent_window, get_resources()->ok_images) {}

// Sits 10 pixels from the left and bottom edges: a parent 300 high and an image 30 high give y =
// 260.
GX_OKButton::GX_OKButton(GX_WindowBase *parent_window, VFrame **images)
    : GX_Button(10, parent_window->get_h() - first_h(images) - 10, images) {
  set_tooltip("OK");
}

GX_OKButton::~GX_OKButton() {}

int GX_OKButton::calculate_w() { return first_w(get_resources()->ok_images); }
int GX_OKButton::calculate_h() { return first_h(get_resources()->ok_images); }

int GX_OKButton::resize_event(int w, int h) {
  reposition_window(10, h - calculate_h() - 10);
  return 1;
}

// Return takes the same path as a click, so a subclass that overrides handle_event covers both.
int GX_OKButton::keypress_event() {
  if (get_keypress() == RETURN) return handle_event();
  return 0;
}

int GX_OKButton::handle_event() {
  top_level->set_done(0);
  return 0;
}

GX_CancelButton::GX_CancelButton(int x, int y)
    : GX_Button(x, y, get_resources()->cancel_images) {
  set_tooltip("Cancel");
}

GX_CancelButton::GX_CancelButton(GX_WindowBase *parent_window)
    : GX_CancelButton(parent_window, get_resources()->cancel_images) {}

// Mirrors the OK button at the right edge: a parent 400 wide and an image 60 wide give x = 330.
GX_CancelButton::GX_CancelButton(GX_WindowBase *parent_window, VFrame **images)
    : GX_Button(parent_window->get_w() - first_w(images) - 10,
                parent_window->get_h() - first_h(images) - 10, images) {
  set_tooltip("Cancel");
}

GX_CancelButton::~GX_CancelButton() {}

int GX_CancelButton::calculate_w() {
  return first_w(get_resources()->cancel_images);
}
int GX_CancelButton::calculate_h() {
  return first_h(get_resources()->cancel_images);
}

int GX_CancelButton::resize_event(int w, int h) {
  reposition_window(w - calculate_w() - 10, h - calculate_h() - 10);
  return 1;
}

int GX_CancelButton::keypress_event() {
  if (get_keypress() == ESC) return handle_event();
  return 0;
}

int GX_CancelButton::handle_event() {
  top_level->set_done(1);
  return 1;
}

GX_OKTextButton::GX_OKTextButton(GX_WindowBase *parent_window)
    : GX_GenericButton(
          10, parent_window->get_h() - GX_GenericButton::calculate_h() - 10,
          gettext("OK")) {
  // This class has a parent_window of its own that hides the inherited one. resize_event reads
  // this one, so it has to be set here.
  this->parent_window = parent_window;
}

GX_OKTextButton::~GX_OKTextButton() {}

// The arguments are not used; the parent is asked for its height instead.
int GX_OKTextButton::resize_event(int w, int h) {
  reposition_window(10, parent_window->get_h() - calculate_h() - 10);
  return 1;
}

int GX_OKTextButton::keypress_event() {
  if (get_keypress() == RETURN) return handle_event();
  return 0;
}

int GX_OKTextButton::handle_event() {
  top_level->set_done(0);
  return 0;
}

GX_CancelTextButton::GX_CancelTextButton(GX_WindowBase *parent_window)
    : GX_GenericButton(
          parent_window->get_w() -
              calculate_w(parent_window, gettext("Cancel")) - 10,
          parent_window->get_h() - GX_GenericButton::calculate_h() - 10,
          gettext("Cancel")) {
  this->parent_window = parent_window;
}

GX_CancelTextButton::~GX_CancelTextButton() {}

// The width is measured again from the same translated text as in the constructor, which keeps the
// right edge 10 pixels from the parent's.
int GX_CancelTextButton::resize_event(int w, int h) {
  reposition_window(parent_window->get_w() -
                        calculate_w(parent_window, gettext("Cancel")) - 10,
                    parent_window->get_h() - calculate_h() - 10);
  return 1;
}

int GX_CancelTextButton::keypress_event() {
  if (get_keypress() == ESC) return handle_event();
  return 0;
}

int GX_CancelTextButton::handle_event() {
  top_level->set_done(1);
  return 1;
}
