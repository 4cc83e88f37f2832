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

// A 5x7 pixel font for the captions of the built-in buttons, so that a
// dialog without a theme still says which button is which. Each glyph is
// seven rows of five bits, the leftmost pixel in the highest bit.
struct Glyph5x7 {
  char c;
  unsigned char rows[7];
};

const Glyph5x7 font5x7[] = {
    {'C', {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}},
    {'c', {0x00, 0x00, 0x0e, 0x10, 0x10, 0x11, 0x0e}},
    {'e', {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0c, 0x04, 0x04, 0x04, 0x0e}},
    {'l', {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'s', {0x00, 0x00, 0x0f, 0x10, 0x0e, 0x01, 0x1e}},
    {'t', {0x08, 0x08, 0x1c, 0x08, 0x08, 0x09, 0x06}},
};

// Draws TEXT centred in the frame, one pixel lower and to the right when the
// button is pressed. Characters the font lacks leave a space.
void caption(VFrame *frame, const char *text, int pressed) {
  const int advance = 6;
  int n = (int)strlen(text);
  int x = (frame->get_w() - (n * advance - 1)) / 2 + pressed;
  int y = (frame->get_h() - 7) / 2 + pressed;
  for (int k = 0; k < n; k++, x += advance)
    for (const Glyph5x7 &g : font5x7) {
      if (g.c != text[k]) continue;
      for (int j = 0; j < 7; j++)
        for (int i = 0; i < 5; i++)
          if (g.rows[j] & (0x10 >> i)) put(frame, x + i, y + j, 0x000000);
    }
}

// The pictures of the file box's buttons, drawn on a 25x25 face.
enum Pictograph {
  PICT_TEXT,
  PICT_ICONS,
  PICT_UPDIR,
  PICT_NEWFOLDER,
  PICT_DELETE,
  PICT_RELOAD
};

void pictograph(VFrame *frame, Pictograph kind, int pressed) {
  const int ink = 0x000000;
  int o = pressed;
  switch (kind) {
    case PICT_TEXT:  // lines of a listing
      for (int row = 0; row < 4; row++)
        fill(frame, 6 + o, 6 + row * 4 + o, 13, 2, ink);
      break;
    case PICT_ICONS:  // four icons in a grid
      for (int k = 0; k < 4; k++)
        fill(frame, 6 + (k % 2) * 8 + o, 6 + (k / 2) * 8 + o, 5, 5, ink);
      break;
    case PICT_UPDIR:  // an arrow pointing up
      for (int j = 0; j < 6; j++)
        fill(frame, 12 - j + o, 6 + j + o, 2 * j + 1, 1, ink);
      fill(frame, 11 + o, 12 + o, 3, 7, ink);
      break;
    case PICT_NEWFOLDER:  // a folder with a plus
      fill(frame, 4 + o, 9 + o, 6, 2, 0xe0c060);
      fill(frame, 4 + o, 11 + o, 14, 9, 0xe0c060);
      fill(frame, 18 + o, 4 + o, 1, 7, ink);
      fill(frame, 15 + o, 7 + o, 7, 1, ink);
      break;
    case PICT_DELETE:  // a cross
      for (int k = 0; k < 13; k++) {
        fill(frame, 6 + k + o, 6 + k + o, 2, 1, ink);
        fill(frame, 17 - k + o, 6 + k + o, 2, 1, ink);
      }
      break;
    case PICT_RELOAD:  // a ring with a gap and an arrow head
      for (int j = 0; j < 25; j++)
        for (int i = 0; i < 25; i++) {
          int dx = i - 12, dy = j - 12, d2 = dx * dx + dy * dy;
          if (d2 >= 25 && d2 <= 42 && !(dx > 0 && dy < 0 && dx > -dy / 2))
            put(frame, i + o, j + o, ink);
        }
      fill(frame, 15 + o, 5 + o, 5, 2, ink);
      fill(frame, 18 + o, 5 + o, 2, 5, ink);
      break;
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
  // Tall enough for the percentage in the medium font.
  set[0] = bevel(50, 18, 0x808080, 0x404040, 0xc0c0c0);
  set[1] = bevel(50, 18, 0xffff00, 0xffffa0, 0x808000);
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

// A button set whose states carry a caption.
VFrame **captioned_set(int w, int h, const char *text) {
  VFrame **set = button_set(3, w, h);
  for (int i = 0; i < 3; i++) caption(set[i], text, i == 2);
  return set;
}

VFrame **pictograph_set(Pictograph kind) {
  VFrame **set = button_set(3, 25, 25);
  for (int i = 0; i < 3; i++) pictograph(set[i], kind, i == 2);
  return set;
}

// The list box's popup button: a downward triangle, grey when disabled.
VFrame **popup_button_set() {
  VFrame **set = button_set(4, 16, 16);
  for (int i = 0; i < 4; i++) {
    VFrame *arrow = new_image(9, 5);
    triangle(arrow, 1, 0x000000, 1);
    int o = i == 2;
    for (int j = 0; j < 5; j++)
      for (int k = 0; k < 9; k++)
        if (arrow->get_rows()[j][k * 4 + 3])
          put(set[i], 3 + k + o, 6 + j + o, i == 3 ? 0x808080 : 0x000000);
    delete arrow;
  }
  return set;
}

BuiltinImages *make_builtins() {
  BuiltinImages *b = new BuiltinImages;
  b->ok = captioned_set(36, 14, "OK");
  b->cancel = captioned_set(62, 14, "Cancel");
  b->filebox_text = pictograph_set(PICT_TEXT);
  b->filebox_icons = pictograph_set(PICT_ICONS);
  b->filebox_updir = pictograph_set(PICT_UPDIR);
  b->filebox_newfolder = pictograph_set(PICT_NEWFOLDER);
  b->filebox_delete = pictograph_set(PICT_DELETE);
  b->filebox_reload = pictograph_set(PICT_RELOAD);
  b->usethis = captioned_set(114, 30, "Use this");
  b->bar = new_image(128, 1);
  fill(b->bar, 0, 0, 128, 1, 0x4b4b4b);
  b->listbox_bg = new_image(620, 330);
  b->listbox_button = popup_button_set();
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
