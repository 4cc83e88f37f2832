#include "toolkit/gxwidget.h"

#include <string.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

// ------------------------------------------------------------ state images

GX_StateImages::GX_StateImages(int total) : total(total) {
  pixmaps = new GX_Pixmap *[total];
  for (int i = 0; i < total; i++) pixmaps[i] = 0;
}

GX_StateImages::~GX_StateImages() {
  clear();
  delete[] pixmaps;
}

void GX_StateImages::clear() {
  for (int i = 0; i < total; i++) {
    delete pixmaps[i];
    pixmaps[i] = 0;
  }
}

void GX_StateImages::set(GX_WindowBase *parent_window, VFrame **data) {
  clear();
  if (!data) return;
  for (int i = 0; i < total; i++)
    if (data[i])
      pixmaps[i] = new GX_Pixmap(parent_window, data[i], PIXMAP_ALPHA);
}

GX_Pixmap *GX_StateImages::get(int number) const {
  if (number < 0 || number >= total) return 0;
  return pixmaps[number];
}

// -------------------------------------------------------------------- text

size_t gx_utf8_fit(const char *text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t end = limit;
  // Back off over continuation bytes to the start of the cut character.
  while (end > 0 && ((unsigned char)text[end] & 0xc0) == 0x80) end--;
  return end;
}

size_t gx_copy_text(char *dst, size_t size, const char *src) {
  if (!size) return 0;
  if (!src) src = "";
  size_t length = gx_utf8_fit(src, strlen(src), size - 1);
  memmove(dst, src, length);
  dst[length] = 0;
  return length;
}

void gx_draw_underline(GX_WindowBase *window, int font, const char *text, int x,
                       int y, int underline) {
  if (underline < 0 || !text) return;
  int length = (int)strlen(text);
  if (underline >= length) return;
  int x1 = x + window->get_text_width(font, text, underline);
  int x2 = x + window->get_text_width(font, text, underline + 1);
  window->draw_line(x1, y + 1, x2, y + 1);
  window->draw_line(x1, y + 2, (x1 + x2) / 2, y + 2);
}

void gx_place_widget(GX_WindowBase *widget, int x, int y, int w, int h) {
  if (widget->win) {
    widget->GX_WindowBase::reposition_window(x, y, w, h);
    return;
  }
  widget->x = x;
  widget->y = y;
  if (w > 0) widget->w = w;
  if (h > 0) widget->h = h;
}

int gx_tooltip_repeat(GX_WindowBase *widget, int64_t duration, int show) {
  GX_Resources *resources = GX_WindowBase::get_resources();
  if (duration != resources->tooltip_delay || !widget->tooltip_text[0] ||
      !show || widget->tooltip_done)
    return 0;
  widget->show_tooltip(-1, -1);
  widget->tooltip_done = 1;
  return 1;
}

// ------------------------------------------------------ plain image sets

namespace {

VFrame *new_image(int w, int h) {
  VFrame *frame = new VFrame(0, w, h, GX_RGBA8888, -1);
  memset(frame->get_data(), 0, (size_t)w * h * 4);
  return frame;
}

void put(VFrame *frame, int x, int y, int rgb) {
  if (x < 0 || y < 0 || x >= frame->get_w() || y >= frame->get_h()) return;
  unsigned char *p = frame->get_rows()[y] + x * 4;
  p[0] = (rgb >> 16) & 0xff;
  p[1] = (rgb >> 8) & 0xff;
  p[2] = rgb & 0xff;
  p[3] = 0xff;
}

void fill(VFrame *frame, int x, int y, int w, int h, int rgb) {
  for (int j = y; j < y + h; j++)
    for (int i = x; i < x + w; i++) put(frame, i, j, rgb);
}

// A face with a light top-left and a dark bottom-right edge, or the other
// way round when sunken.
VFrame *bevel(int w, int h, int face, int sunken) {
  VFrame *frame = new_image(w, h);
  int light = sunken ? 0x404040 : 0xffffff;
  int dark = sunken ? 0xffffff : 0x404040;
  fill(frame, 0, 0, w, h, face);
  for (int i = 0; i < w; i++) {
    put(frame, i, 0, light);
    put(frame, i, h - 1, dark);
  }
  for (int j = 0; j < h; j++) {
    put(frame, 0, j, light);
    put(frame, w - 1, j, dark);
  }
  return frame;
}

// A filled triangle inside the box x, y, w, h pointing in DIR: 0 up,
// 1 down, 2 left, 3 right.
void arrow(VFrame *frame, int x, int y, int w, int h, int dir, int rgb) {
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      int along = dir < 2 ? j : i, across = dir < 2 ? i : j;
      int length = dir < 2 ? h : w, width = dir < 2 ? w : h;
      int row = (dir == 0 || dir == 2) ? along : length - 1 - along;
      int half = row * width / (2 * length);
      if (across >= width / 2 - half && across <= width / 2 + half)
        put(frame, x + i, y + j, rgb);
    }
}

const int up_face = 0xc0c0c0, hi_face = 0xe0e0e0, down_face = 0x909090;

VFrame **generic_button_set() {
  VFrame **set = new VFrame *[3];
  set[0] = bevel(48, 24, up_face, 0);
  set[1] = bevel(48, 24, hi_face, 0);
  set[2] = bevel(48, 24, down_face, 1);
  return set;
}

// Toggle states: up, highlighted, on, down, on highlighted. The on states
// carry a mark: a check, a dot or a bar.
VFrame **toggle_set(int mark) {
  static const int faces[5] = {0xffffff, 0xe0e0e0, 0xffffff, 0x909090,
                               0xe0e0e0};
  static const int on[5] = {0, 0, 1, 0, 1};
  VFrame **set = new VFrame *[5];
  for (int i = 0; i < 5; i++) {
    VFrame *frame = bevel(16, 16, faces[i], 1);
    if (on[i]) {
      if (mark == 0)
        for (int k = 0; k < 6; k++) {
          fill(frame, 3 + k / 2, 7 + k / 2, 2, 2, 0x000000);
          fill(frame, 6 + k, 9 - k, 2, 2, 0x000000);
        }
      else if (mark == 1)
        fill(frame, 5, 5, 6, 6, 0x000000);
      else
        fill(frame, 3, 6, 10, 4, 0x000000);
    }
    set[i] = frame;
  }
  return set;
}

VFrame **tumble_set() {
  VFrame **set = new VFrame *[4];
  for (int i = 0; i < 4; i++) {
    VFrame *frame = new_image(16, 24);
    VFrame *upper = bevel(16, 12,
                          i == 3   ? down_face
                          : i == 1 ? hi_face
                                   : up_face,
                          i == 3);
    VFrame *lower = bevel(16, 12,
                          i == 2   ? down_face
                          : i == 1 ? hi_face
                                   : up_face,
                          i == 2);
    for (int j = 0; j < 12; j++) {
      memcpy(frame->get_rows()[j], upper->get_rows()[j], 16 * 4);
      memcpy(frame->get_rows()[j + 12], lower->get_rows()[j], 16 * 4);
    }
    delete upper;
    delete lower;
    arrow(frame, 4, 3, 8, 6, 0, 0x000000);
    arrow(frame, 4, 15, 8, 6, 1, 0x000000);
    set[i] = frame;
  }
  return set;
}

// Handle (3 states), track, back arrow (3), forward arrow (3). The arrows
// are square; the handle and track are as thick as the arrows.
VFrame **scroll_set(int vertical) {
  const int span = 16, length = 30;
  int w = vertical ? span : length, h = vertical ? length : span;
  VFrame **set = new VFrame *[10];
  set[0] = bevel(w, h, up_face, 0);
  set[1] = bevel(w, h, hi_face, 0);
  set[2] = bevel(w, h, down_face, 1);
  set[3] = new_image(w, h);
  fill(set[3], 0, 0, w, h, 0x808080);
  static const int faces[3] = {up_face, hi_face, down_face};
  for (int i = 0; i < 3; i++) {
    set[4 + i] = bevel(span, span, faces[i], i == 2);
    arrow(set[4 + i], 4, 4, 8, 8, vertical ? 0 : 2, 0x000000);
    set[7 + i] = bevel(span, span, faces[i], i == 2);
    arrow(set[7 + i], 4, 4, 8, 8, vertical ? 1 : 3, 0x000000);
  }
  return set;
}

// Knob (3 states) and track (3 states). The knob is a raised block across
// the track; the track is a sunken groove as long as three knobs.
VFrame **slider_set(int vertical) {
  const int span = 20, knob = 12, track = 36;
  int kw = vertical ? span : knob, kh = vertical ? knob : span;
  int tw = vertical ? span : track, th = vertical ? track : span;
  static const int faces[3] = {up_face, hi_face, down_face};
  VFrame **set = new VFrame *[6];
  for (int i = 0; i < 3; i++) {
    set[i] = bevel(kw, kh, faces[i], i == 2);
    set[3 + i] = new_image(tw, th);
    // A groove four pixels wide along the middle of the track.
    if (vertical)
      fill(set[3 + i], span / 2 - 2, 0, 4, th, i == 1 ? 0x606060 : 0x404040);
    else
      fill(set[3 + i], 0, span / 2 - 2, tw, 4, i == 1 ? 0x606060 : 0x404040);
  }
  return set;
}

// Unlit, below -20 dB, -5 to 0 dB, -20 to -5 dB, above 0 dB, and the over
// sign. The bar images are as long as the horizontal ones are wide.
VFrame **meter_set(int vertical) {
  const int length = 40, span = 10;
  static const int colors[5] = {0x303030, 0x00c000, 0xe0a000, 0xa0e000,
                                0xff0000};
  VFrame **set = new VFrame *[6];
  for (int i = 0; i < 5; i++) {
    int w = vertical ? span : length, h = vertical ? length : span;
    set[i] = new_image(w, h);
    fill(set[i], 0, 0, w, h, colors[i]);
  }
  set[5] = new_image(vertical ? span - 4 : 20, vertical ? 20 : span - 4);
  fill(set[5], 0, 0, set[5]->get_w(), set[5]->get_h(), 0xff00ff);
  return set;
}

// A disc of RGB with a darker rim, D pixels across.
VFrame *disc(int d, int rgb, int rim) {
  VFrame *frame = new_image(d, d);
  int r = d / 2;
  for (int j = 0; j < d; j++)
    for (int i = 0; i < d; i++) {
      int dx = i - r, dy = j - r, d2 = dx * dx + dy * dy;
      if (d2 <= r * r) put(frame, i, j, d2 >= (r - 1) * (r - 1) ? rim : rgb);
    }
  return frame;
}

VFrame **pan_set() {
  VFrame **set = new VFrame *[7];
  set[0] = disc(40, 0x505050, 0x202020);
  set[1] = disc(40, 0x707070, 0x202020);
  set[2] = disc(150, 0x505050, 0x202020);
  // The speaker arrow points right (angle 0) before the popup turns it.
  set[3] = new_image(16, 16);
  arrow(set[3], 2, 2, 12, 12, 3, 0xffffff);
  set[4] = disc(12, 0xff0000, 0x800000);
  set[5] = disc(6, 0xffffff, 0xffffff);
  set[6] = disc(6, 0xff0000, 0xff0000);
  return set;
}

}  // namespace

VFrame **gx_widget_images(VFrame **set, GX_ImageKind kind) {
  if (set) return set;
  // Made once and shared for the life of the process, like the built-in
  // images of the resources.
  static VFrame **generic = generic_button_set();
  static VFrame **checkbox = toggle_set(0);
  static VFrame **radial = toggle_set(1);
  static VFrame **label = toggle_set(2);
  static VFrame **tumble = tumble_set();
  static VFrame **hscroll = scroll_set(0);
  static VFrame **vscroll = scroll_set(1);
  static VFrame **hslider = slider_set(0);
  static VFrame **vslider = slider_set(1);
  static VFrame **xmeter = meter_set(0);
  static VFrame **ymeter = meter_set(1);
  static VFrame **pan = pan_set();
  switch (kind) {
    case GX_GENERIC_BUTTON_IMAGES:
      return generic;
    case GX_CHECKBOX_IMAGES:
      return checkbox;
    case GX_RADIAL_IMAGES:
      return radial;
    case GX_LABEL_IMAGES:
      return label;
    case GX_TUMBLE_IMAGES:
      return tumble;
    case GX_HSCROLL_IMAGES:
      return hscroll;
    case GX_VSCROLL_IMAGES:
      return vscroll;
    case GX_HSLIDER_IMAGES:
      return hslider;
    case GX_VSLIDER_IMAGES:
      return vslider;
    case GX_XMETER_IMAGES:
      return xmeter;
    case GX_YMETER_IMAGES:
      return ymeter;
    case GX_PAN_IMAGES:
      return pan;
  }
  return 0;
}
