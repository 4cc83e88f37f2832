/*
 * Runs a two-valued control from pointer events, with value holding the setting and status
 * choosing the image shown. A press shows the pressed image; a release while it still shows sets
 * the new value and calls handle_event(), which derived kinds can override to pass the change on.
 * Dragging the pointer off drops the pressed state, so the release then leaves value alone. With
 * select_drag set, value changes at the press and the release only settles the image. initialize()
 * loads the images and computes the layout that draw_face() relies on.
 */
#include "toolkit/gxtoggle.h"

#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

// Caption colour of a disabled toggle.
static const int disabled_caption = 0xafafaf;
// Box behind a highlighted caption when the theme has no image for it.
static const int caption_highlight = 0xe0e0e0;

GX_Toggle::GX_Toggle(int x, int y, VFrame **data, int value,
                     const char *caption, int bottom_justify, int font,
                     int color)
    : GX_SubWindow(x, y, 0, 0, -1), images(5) {
  this->data = data;
  highlight_image = 0;
  gx_copy_text(this->caption, sizeof(this->caption), caption);
  // Kept as 0 or 1, because set_value() compares a normalized value with it.
  this->value = value ? 1 : 0;
  status = this->value ? TOGGLE_CHECKED : TOGGLE_UP;
  text_x = text_y = text_w = text_h = text_line = 0;
  this->bottom_justify = bottom_justify;
  this->font = font;
  this->color = color < 0 ? get_resources()->default_text_color : color;
  select_drag = 0;
  enabled = 1;
  underline = -1;
  is_radial = 0;
}

GX_Toggle::~GX_Toggle() { delete highlight_image; }

int GX_Toggle::calculate_extents(GX_WindowBase *window, VFrame **images,
                                 int bottom_justify, int *text_line, int *w,
                                 int *h, int *toggle_x, int *toggle_y,
                                 int *text_x, int *text_y, int *text_w,
                                 int *text_h, const char *caption) {
  GX_Resources *resources = get_resources();
  VFrame *up = images ? images[0] : 0;
  *w = up ? up->get_w() : 1;
  *h = up ? up->get_h() : 1;
  *toggle_x = *toggle_y = 0;
  *text_x = *w + 5;
  *text_y = *text_w = *text_h = 0;
  *text_line = 0;
  if (!caption || !caption[0]) return 0;

  *text_w = window->get_text_width(MEDIUMFONT, caption);
  *text_h = window->get_text_height(MEDIUMFONT);
  if (resources->toggle_highlight_bg) {
    *text_w += resources->toggle_text_margin * 2;
    int image_h = resources->toggle_highlight_bg->get_h();
    if (image_h > *text_h) *text_h = image_h;
  }
  // The lower of the two is centred on the higher: an image 20 high with text 14 high gives text_y
  // 3, while 12 against 18 gives toggle_y 3 and a total height of 18.
  if (*h < *text_h) {
    *toggle_y = (*text_h - *h) >> 1;
    *h = *text_h;
  } else {
    *text_y = (*h - *text_h) >> 1;
  }
  if (bottom_justify) {
    *text_y = *h - *text_h;
    *text_line = *h - window->get_text_descent(MEDIUMFONT);
  } else {
    *text_line = *text_y + window->get_text_ascent(MEDIUMFONT);
  }
  *w = *text_x + *text_w;
  return 0;
}

int GX_Toggle::set_images(VFrame **data) {
  images.set(parent_window, data);
  delete highlight_image;
  // Cleared after the delete because the theme may have no highlight image; a stale pointer would
  // be drawn and deleted again.
  highlight_image = 0;
  VFrame *bg = get_resources()->toggle_highlight_bg;
  if (bg) highlight_image = new GX_Pixmap(parent_window, bg, PIXMAP_ALPHA);
  return 0;
}

int GX_Toggle::initialize() {
  set_images(data);
  int toggle_x, toggle_y;
  calculate_extents(this, data, bottom_justify, &text_line, &w, &h, &toggle_x,
                    &toggle_y, &text_x, &text_y, &text_w, &text_h,
                    has_caption() ? caption : 0);
  GX_SubWindow::initialize();
  set_cursor(UPRIGHT_ARROW_CURSOR);
  draw_face();
  return 0;
}

int GX_Toggle::draw_face() {
  // Nothing to draw on before the window exists.
  if (!win) return 0;
  GX_Resources *resources = get_resources();
  draw_top_background(parent_window, 0, 0, w, h);
  if (has_caption()) {
    int ascent = get_text_ascent(MEDIUMFONT);
    if (enabled && (status == TOGGLE_UPHI || status == TOGGLE_DOWN ||
                    status == TOGGLE_CHECKEDHI)) {
      if (highlight_image) {
        // Centres the image on the middle of the ascent: baseline 20, ascent 12 and height 16 put
        // its top at 20 - 6 - 8 = 6.
        draw_3segmenth(text_x,
                       text_line - ascent / 2 - highlight_image->get_h() / 2,
                       text_w, highlight_image);
      } else {
        set_color(caption_highlight);
        draw_box(text_x, text_line - ascent, w - text_x,
                 get_text_height(MEDIUMFONT));
      }
    }
    set_opaque();
    set_color(enabled ? color : disabled_caption);
    set_font(font);
    int x = text_x + resources->toggle_text_margin;
    draw_text(x, text_line, caption);
    gx_draw_underline(this, font, caption, x, text_line, underline);
  }
  GX_Pixmap *face = images[status];
  if (face) draw_pixmap(face, 0, 0);
  flash();
  return 0;
}

int GX_Toggle::handle_event() { return 0; }

// Does not call handle_event(), so a change made by the program is not reported back. Hovering is
// kept, UPHI becoming CHECKEDHI, and a pressed toggle stays DOWN until a pointer event picks its
// next image.
int GX_Toggle::set_value(int value, int draw) {
  value = value ? 1 : 0;
  if (value == this->value) return 0;
  this->value = value;
  if (value) {
    if (status == TOGGLE_UP)
      status = TOGGLE_CHECKED;
    else if (status == TOGGLE_UPHI)
      status = TOGGLE_CHECKEDHI;
  } else {
    if (status == TOGGLE_CHECKED)
      status = TOGGLE_UP;
    else if (status == TOGGLE_CHECKEDHI)
      status = TOGGLE_UPHI;
  }
  if (draw && win) draw_face();
  return 0;
}

// Selects the image only: value stays as it is and nothing is redrawn here. The argument must be
// one of the TOGGLE_ states, as draw_face() uses it as an index.
int GX_Toggle::set_status(int value) {
  status = value;
  return 0;
}

int GX_Toggle::set_select_drag(int value) {
  select_drag = value;
  return 0;
}

int GX_Toggle::set_underline(int number) {
  underline = number;
  return 0;
}

int GX_Toggle::has_caption() { return caption[0] != 0; }

int GX_Toggle::enable() {
  enabled = 1;
  if (win) draw_face();
  return 0;
}

int GX_Toggle::disable() {
  enabled = 0;
  if (win) draw_face();
  return 0;
}

int GX_Toggle::reposition_window(int x, int y) {
  gx_place_widget(this, x, y);
  draw_face();
  return 0;
}

int GX_Toggle::cursor_enter_event() {
  if (!is_event_win() || !enabled) return 0;
  tooltip_done = 0;
  if (top_level->button_down)
    status = TOGGLE_DOWN;
  else
    status = value ? TOGGLE_CHECKEDHI : TOGGLE_UPHI;
  draw_face();
  return 0;
}

int GX_Toggle::cursor_leave_event() {
  hide_tooltip();
  int old = status;
  if (status == TOGGLE_UPHI && !value) status = TOGGLE_UP;
  if (status == TOGGLE_CHECKEDHI) status = TOGGLE_CHECKED;
  if (status != old) draw_face();
  return 0;
}

int GX_Toggle::button_press_event() {
  if (!is_event_win()) return 0;
  hide_tooltip();
  if (get_buttonpress() != 1 || !enabled) return 0;
  status = TOGGLE_DOWN;
  if (select_drag) {
    // A click can set a radio button but not clear it. The new value is stored before
    // handle_event(), as GX_CheckBox reads it there, and is also recorded in top_level for the
    // drag.
    value = is_radial ? 1 : !value;
    top_level->toggle_drag = 1;
    top_level->toggle_value = value;
    handle_event();
  }
  draw_face();
  return 1;
}

int GX_Toggle::cursor_motion_event() {
  if (!is_event_win() || !top_level->button_down || cursor_inside()) return 0;
  int old = status;
  // The image falls back to what value says; without TOGGLE_DOWN a plain release neither flips
  // value nor calls handle_event().
  if (status == TOGGLE_DOWN)
    status = value ? TOGGLE_CHECKED : TOGGLE_UP;
  else if (status == TOGGLE_UPHI)
    status = TOGGLE_CHECKEDHI;
  if (status != old) draw_face();
  return 0;
}

int GX_Toggle::button_release_event() {
  hide_tooltip();
  if (!is_event_win()) return 0;
  int result = 0;
  if (select_drag) {
    status = value ? TOGGLE_CHECKEDHI : TOGGLE_UPHI;
    top_level->toggle_drag = 0;
  } else if (status == TOGGLE_DOWN) {
    // A set check box goes to 0, while a set radio button stays at 1 and still reports the click.
    if (value && !is_radial) {
      value = 0;
      status = TOGGLE_UPHI;
    } else {
      value = 1;
      status = TOGGLE_CHECKEDHI;
    }
    result = handle_event();
  }
  // Still uses the object after handle_event(), so a handler must not delete the toggle.
  draw_face();
  return result;
}

int GX_Toggle::repeat_event(int64_t duration) {
  return gx_tooltip_repeat(this, duration,
                           status == TOGGLE_UPHI || status == TOGGLE_CHECKEDHI);
}

// ---------------------------------------------------------- ready-made kinds

static VFrame **theme_set(VFrame **set, GX_ImageKind kind) {
  return gx_widget_images(set, kind);
}

GX_CheckBox::GX_CheckBox(int x, int y, int *value, const char *caption,
                         int font, int color)
    : GX_Toggle(x, y,
                theme_set(get_resources()->checkbox_images, GX_CHECKBOX_IMAGES),
                value ? *value : 0, caption, 1, font, color) {
  // The integer is borrowed and must outlive the box. It is read once, for the first value, and
  // from then on only written, by handle_event().
  value_ptr = value;
}

GX_CheckBox::GX_CheckBox(int x, int y, int value, const char *caption, int font,
                         int color)
    : GX_Toggle(x, y,
                theme_set(get_resources()->checkbox_images, GX_CHECKBOX_IMAGES),
                value, caption, 0, font, color) {
  value_ptr = 0;
}

GX_CheckBox::~GX_CheckBox() {}

int GX_CheckBox::handle_event() {
  if (value_ptr) *value_ptr = get_value();
  return 1;
}

GX_Radial::GX_Radial(int x, int y, int value, const char *caption, int font,
                     int color)
    : GX_Toggle(x, y,
                theme_set(get_resources()->radial_images, GX_RADIAL_IMAGES),
                value, caption, 0, font, color) {
  // Nothing here clears the other buttons of a group; a handler can do that with set_value(0),
  // which reports nothing back.
  is_radial = 1;
}

GX_Radial::~GX_Radial() {}

// The empty caption reduces the layout to the image alone.
GX_Label::GX_Label(int x, int y, int value, int font, int color)
    : GX_Toggle(x, y, theme_set(get_resources()->label_images, GX_LABEL_IMAGES),
                value, "", 0, font, color) {}

GX_Label::~GX_Label() {}
