// The toolkit's own images: buttons, icons, list-box parts, pots, progress
// bars and the clock font. They are drawn here once per process into RGBA
// frames that every window shares.
#include <string.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxresources.h"

namespace {

VFrame *new_image(int w, int h) {
  VFrame *frame = new VFrame(0, w, h, GX_RGBA8888, -1);
  memset(frame->get_data(), 0, (size_t)w * h * 4);
  return frame;
}

void put(VFrame *frame, int x, int y, int rgb, int alpha = 0xff) {
  if (x < 0 || y < 0 || x >= frame->get_w() || y >= frame->get_h()) return;
  unsigned char *p = frame->get_rows()[y] + x * 4;
  p[0] = (rgb >> 16) & 0xff;
  p[1] = (rgb >> 8) & 0xff;
  p[2] = rgb & 0xff;
  p[3] = alpha;
}

void fill(VFrame *frame, int x, int y, int w, int h, int rgb) {
  for (int j = y; j < y + h; j++)
    for (int i = x; i < x + w; i++) put(frame, i, j, rgb);
}

// A face with a light top-left and a dark bottom-right edge.
VFrame *bevel(int w, int h, int face, int light, int dark) {
  VFrame *frame = new_image(w, h);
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

// Up, highlighted, down (and more states when count is larger).
VFrame **button_set(int count, int w, int h) {
  static const int faces[] = {0xc0c0c0, 0xe0e0e0, 0x808080, 0xa0a0a0, 0xd0d0d0};
  VFrame **set = new VFrame *[count];
  for (int i = 0; i < count; i++) {
    int down = i == 2 || i == 3;
    set[i] = bevel(w, h, faces[i % 5], down ? 0x404040 : 0xffffff,
                   down ? 0xffffff : 0x404040);
  }
  return set;
}

// Filled triangle pointing right (dir 0), down (1) or up (2) inside a w x h
// image.
void triangle(VFrame *frame, int dir, int rgb, int solid) {
  int w = frame->get_w(), h = frame->get_h();
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      int inside, edge;
      if (dir == 0) {
        int half = (j < h / 2 ? j : h - 1 - j);
        inside = i <= half * 2 && i >= 2;
        edge = i == 2 || i == half * 2 || i == half * 2 - 1;
      } else {
        int row = dir == 1 ? h - 1 - j : j;
        int half = row * w / (2 * h);
        inside = i >= w / 2 - half && i <= w / 2 + half;
        edge = i == w / 2 - half || i == w / 2 + half || row == h - 1;
      }
      if (inside && (solid || edge)) put(frame, i, j, rgb);
    }
}

// Seven-segment glyphs: bits a (top) b c d e f g (middle).
enum { SA = 1, SB = 2, SC = 4, SD = 8, SE = 16, SF = 32, SG = 64 };

VFrame *glyph(int w, int segments, int colon, int dot) {
  const int h = 16, green = 0x00ff00;
  VFrame *frame = new_image(w, h);
  fill(frame, 0, 0, w, h, 0x000000);
  int l = 1, r = w - 3;
  if (segments & SA) fill(frame, l + 1, 1, r - l - 1, 1, green);
  if (segments & SG) fill(frame, l + 1, 7, r - l - 1, 1, green);
  if (segments & SD) fill(frame, l + 1, 13, r - l - 1, 1, green);
  if (segments & SF) fill(frame, l, 2, 1, 5, green);
  if (segments & SB) fill(frame, r, 2, 1, 5, green);
  if (segments & SE) fill(frame, l, 8, 1, 5, green);
  if (segments & SC) fill(frame, r, 8, 1, 5, green);
  if (colon) {
    fill(frame, w / 2 - 1, 4, 2, 2, green);
    fill(frame, w / 2 - 1, 10, 2, 2, green);
  }
  if (dot) fill(frame, w / 2 - 1, 13, 2, 2, green);
  return frame;
}

VFrame **clock_set() {
  static const int digits[10] = {SA | SB | SC | SD | SE | SF,
                                 SB | SC,
                                 SA | SB | SG | SE | SD,
                                 SA | SB | SG | SC | SD,
                                 SF | SG | SB | SC,
                                 SA | SF | SG | SC | SD,
                                 SA | SF | SG | SE | SD | SC,
                                 SA | SB | SC,
                                 SA | SB | SC | SD | SE | SF | SG,
                                 SA | SB | SC | SD | SF | SG};
  static const int letters[6] = {
      SA | SB | SC | SE | SF | SG, SC | SD | SE | SF | SG, SA | SD | SE | SF,
      SB | SC | SD | SE | SG,      SA | SD | SE | SF | SG, SA | SE | SF | SG};
  VFrame **set = new VFrame *[20];
  // The five is one column narrower than the other glyphs.
  for (int i = 0; i < 10; i++)
    set[i] = glyph(i == 5 ? 10 : 11, digits[i], 0, 0);
  set[10] = glyph(11, 0, 1, 0);
  set[11] = glyph(11, 0, 0, 1);
  for (int i = 0; i < 6; i++) set[12 + i] = glyph(11, letters[i], 0, 0);
  set[18] = glyph(11, 0, 0, 0);
  set[19] = glyph(11, SG, 0, 0);
  return set;
}

VFrame **pot_set() {
  static const int shades[3] = {0xb0b0b0, 0xd0d0d0, 0x909090};
  VFrame **set = new VFrame *[3];
  for (int k = 0; k < 3; k++) {
    VFrame *frame = new_image(38, 38);
    for (int j = 0; j < 38; j++)
      for (int i = 0; i < 38; i++) {
        int dx = i - 17, dy = j - 17;
        int d2 = dx * dx + dy * dy;
        if (d2 <= 17 * 17)
          put(frame, i, j, d2 >= 15 * 15 ? 0x303030 : shades[k]);
      }
    set[k] = frame;
  }
  return set;
}

VFrame **progress_set() {
  VFrame **set = new VFrame *[2];
  set[0] = bevel(50, 10, 0x808080, 0x404040, 0xc0c0c0);
  set[1] = bevel(50, 10, 0xffff00, 0xffffa0, 0x808000);
  return set;
}

VFrame **expand_set() {
  VFrame **set = new VFrame *[5];
  // collapsed, collapsed highlighted, expanded, pressed, expanded highlighted
  static const int dirs[5] = {0, 0, 1, 1, 1};
  static const int solid[5] = {0, 1, 0, 1, 1};
  for (int i = 0; i < 5; i++) {
    set[i] = new_image(16, 16);
    triangle(set[i], dirs[i], 0x000000, solid[i]);
  }
  return set;
}

VFrame *arrow(int up) {
  VFrame *frame = new_image(15, 8);
  triangle(frame, up ? 2 : 1, 0x000000, 1);
  return frame;
}

VFrame *icon(int w, int h, int rgb) {
  VFrame *frame = bevel(w, h, rgb, 0xffffff, 0x404040);
  return frame;
}

struct BuiltinImages {
  VFrame **ok, **cancel, **filebox_text, **filebox_icons, **filebox_updir,
      **filebox_newfolder, **filebox_delete, **filebox_reload, **usethis;
  VFrame *bar;
  VFrame *listbox_bg;
  VFrame **listbox_button, **listbox_expand, **listbox_column;
  VFrame *listbox_up, *listbox_dn;
  VFrame **pot, **progress, **clock;
  VFrame *icons[GX_TOTAL_ICONS];
};

BuiltinImages *make_builtins() {
  BuiltinImages *b = new BuiltinImages;
  b->ok = button_set(3, 36, 14);
  b->cancel = button_set(3, 62, 14);
  b->filebox_text = button_set(3, 25, 25);
  b->filebox_icons = button_set(3, 25, 25);
  b->filebox_updir = button_set(3, 25, 25);
  b->filebox_newfolder = button_set(3, 25, 25);
  b->filebox_delete = button_set(3, 25, 25);
  b->filebox_reload = button_set(3, 25, 25);
  b->usethis = button_set(3, 114, 30);
  b->bar = new_image(128, 1);
  fill(b->bar, 0, 0, 128, 1, 0x4b4b4b);
  b->listbox_bg = new_image(620, 330);
  b->listbox_button = button_set(4, 16, 16);
  b->listbox_expand = expand_set();
  b->listbox_column = button_set(3, 187, 22);
  b->listbox_up = arrow(1);
  b->listbox_dn = arrow(0);
  b->pot = pot_set();
  b->progress = progress_set();
  b->clock = clock_set();
  b->icons[GX_ICON_FOLDER] = icon(40, 33, 0xe0c060);
  b->icons[GX_ICON_UNKNOWN] = icon(33, 40, 0xffffff);
  b->icons[GX_ICON_FILM] = icon(33, 40, 0x6080c0);
  b->icons[GX_ICON_SOUND] = icon(33, 40, 0x60c080);
  b->icons[GX_ICON_COLUMN] = icon(34, 34, 0xc0c0c0);
  return b;
}

}  // namespace

void GX_Resources::assign_builtin_images() {
  static BuiltinImages *b = make_builtins();
  ok_images = b->ok;
  cancel_images = b->cancel;
  filebox_text_images = b->filebox_text;
  filebox_icons_images = b->filebox_icons;
  filebox_updir_images = b->filebox_updir;
  filebox_newfolder_images = b->filebox_newfolder;
  filebox_ok_images = b->ok;
  filebox_delete_images = b->filebox_delete;
  filebox_reload_images = b->filebox_reload;
  usethis_button_images = b->usethis;
  bar_data = b->bar;
  listbox_bg = b->listbox_bg;
  listbox_button = b->listbox_button;
  listbox_expand = b->listbox_expand;
  listbox_column = b->listbox_column;
  listbox_up = b->listbox_up;
  listbox_dn = b->listbox_dn;
  pot_images = b->pot;
  progress_images = b->progress;
  medium_7segment = b->clock;
  for (int i = 0; i < GX_TOTAL_ICONS; i++) type_to_icon[i] = b->icons[i];
}
