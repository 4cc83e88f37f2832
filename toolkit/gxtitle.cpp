/*
 * Measures, wraps and draws multi-line text, and shows a bar image or a borrowed pixmap in a child
 * window. Sizes are settled in initialize(), before the base class is initialized, and each draw()
 * returns at once while there is no window. Measuring, wrapping and drawing split text with the
 * same helper, so the measured height matches the lines drawn. The error box joins the parts: it
 * wraps its message, measures the result, grows if needed and then places a label and the button.
 */
#include "toolkit/gxtitle.h"

#include <stdio.h>
#include <string.h>

#include "base/vframe.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"

// ------------------------------------------------------------- GX_Title

GX_Title::GX_Title(int x, int y, const char *text, int font, int color,
                   int centered, int fixed_w)
    : GX_SubWindow(x, y, -1, -1, -1) {
  gx_copy_text(this->text, sizeof(this->text), text);
  this->font = font;
  this->color = color < 0 ? get_resources()->default_text_color : color;
  this->centered = centered;
  this->fixed_w = fixed_w;
}

GX_Title::~GX_Title() {}

// Calls LINE(start, length) for every line of TEXT; the NUL ends the last.
template <class F>
static void for_each_line(const char *text, F line) {
  // Empty text still gives one line of length 0, and a newline at the end gives an empty last
  // line: "ab\n" calls line(0, 2) and then line(3, 0).
  int start = 0;
  for (int i = 0;; i++) {
    if (text[i] == '\n' || text[i] == 0) {
      line(start, i - start);
      if (text[i] == 0) break;
      start = i + 1;
    }
  }
}

void GX_Title::get_size(GX_WindowBase *window, int font, const char *text,
                        int fixed_w, int &w, int &h) {
  if (!text) text = "";
  int lines = 0, widest = 0;
  for_each_line(text, [&](int start, int length) {
    lines++;
    int width = window->get_single_text_width(font, text + start, length);
    if (width > widest) widest = width;
  });
  h = lines * window->get_text_height(font);
  w = fixed_w > 0 ? fixed_w : widest + 5;
}

int GX_Title::calculate_w(GX_WindowBase *window, const char *text, int font) {
  int w, h;
  get_size(window, font, text, 0, w, h);
  return w;
}

int GX_Title::calculate_h(GX_WindowBase *window, const char *text, int font) {
  int w, h;
  get_size(window, font, text, 0, w, h);
  return h;
}

std::string GX_Title::wrap(GX_WindowBase *window, int font, const char *text,
                           int width) {
  std::string result;
  if (!text) return result;
  for_each_line(text, [&](int start, int length) {
    if (start) result += '\n';
    const char *line = text + start;
    int begin = 0;
    while (begin < length) {
      // The longest piece from BEGIN that fits, ended at a space when one
      // lies inside it; a piece is at least one character long.
      int end = begin + 1, space = -1;
      // Grows the piece one character at a time. If not even the first fits, end stays at begin +
      // 1, which keeps the outer loop moving. With room for five characters, "aaa bbb" gives end 5
      // and space 3, so the piece becomes "aaa" and the next one starts at "bbb".
      for (int i = begin + 1; i <= length; i++) {
        if (window->get_single_text_width(font, line + begin, i - begin) >
            width)
          break;
        end = i;
        if (i < length && line[i] == ' ') space = i;
      }
      if (end < length && space > begin) end = space;
      // Spaces before a break are left out with the break.
      int kept = end;
      if (end < length)
        while (kept > begin + 1 && line[kept - 1] == ' ') kept--;
      result.append(line + begin, kept - begin);
      begin = end;
      while (begin < length && line[begin] == ' ') begin++;
      if (begin < length) result += '\n';
    }
  });
  return result;
}

int GX_Title::initialize() {
  // A size above 0 set before this call is kept, and x is then the left edge. Otherwise a centred
  // label's x is its middle: 200 with a measured width of 80 becomes 160.
  if (w <= 0 || h <= 0) {
    get_size(this, font, text, fixed_w, w, h);
    if (centered) x -= w / 2;
  }
  GX_SubWindow::initialize();
  draw();
  return 0;
}

int GX_Title::draw() {
  // Nothing to draw on before the window exists.
  if (!win) return 0;
  GX_Resources *resources = get_resources();
  // Only the low byte of font is compared, so bits above it do not matter. Clock text gets a black
  // box or, with draw_clock_background off, no background at all.
  if ((font & 0xff) != CLOCKFONT) {
    draw_top_background(parent_window, 0, 0, w, h);
  } else if (resources->draw_clock_background) {
    GX_WindowBase::set_color(0x000000);
    draw_box(0, 0, w, h);
  }
  set_font(font);
  GX_WindowBase::set_color(color);
  int y = get_text_ascent(font);
  int line_h = get_text_height(font);
  for_each_line(text, [&](int start, int length) {
    if (centered)
      draw_center_text(get_w() / 2, y, text + start, length);
    else
      draw_text(0, y, text + start, length);
    y += line_h;
  });
  set_font(MEDIUMFONT);
  flash();
  flush();
  return 0;
}

int GX_Title::update(const char *text) {
  gx_copy_text(this->text, sizeof(this->text), text);
  // Measured when the title is added to its window.
  if (!win) return 0;
  int new_w, new_h;
  get_size(this, font, this->text, fixed_w, new_w, new_h);
  // Both sides take the measured size as soon as one is too small; otherwise the label keeps its
  // size, even if the text got shorter.
  if (w < new_w || h < new_h) resize_window(new_w, new_h);
  draw();
  return 0;
}

int GX_Title::update(float value) {
  char string[64];
  snprintf(string, sizeof(string), "%.04f", value);
  return update(string);
}

int GX_Title::set_color(int color) {
  this->color = color;
  draw();
  return 0;
}

int GX_Title::resize(int w, int h) {
  if (win)
    resize_window(w, h);
  else
    gx_place_widget(this, x, y, w, h);
  draw();
  return 0;
}

int GX_Title::reposition(int x, int y) {
  gx_place_widget(this, x, y);
  draw();
  return 0;
}

// --------------------------------------------------------------- GX_Bar

GX_Bar::GX_Bar(int x, int y, int w, VFrame *data)
    : GX_SubWindow(x, y, w, 0, -1) {
  image = 0;
  this->data = data;
}

GX_Bar::~GX_Bar() { delete image; }

int GX_Bar::set_image(VFrame *data) {
  // The pixmap belongs to the bar, the frame does not. It is made for parent_window, so the bar
  // must have its parent first.
  delete image;
  image = new GX_Pixmap(parent_window, data, PIXMAP_ALPHA);
  int old_h = h;
  h = image->get_h();
  if (win && h != old_h) {
    gx_place_widget(this, x, y, w, h);
    draw();
  }
  return h;
}

int GX_Bar::initialize() {
  // Comes first because the bar takes its height from the image; the constructor left it at 0.
  set_image(data ? data : get_resources()->bar_data);
  GX_SubWindow::initialize();
  draw();
  return 0;
}

int GX_Bar::draw() {
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  draw_3segmenth(0, 0, w, 0, w, image);
  flash();
  return 0;
}

int GX_Bar::reposition_window(int x, int y, int w) {
  gx_place_widget(this, x, y, w, -1);
  draw();
  return 0;
}

int GX_Bar::resize_event(int w, int h) {
  reposition_window(x, y, this->w);
  return 1;
}

// ---------------------------------------------------------- GX_PixmapSW

GX_PixmapSW::GX_PixmapSW(int x, int y, GX_Pixmap *pixmap)
    : GX_SubWindow(x, y, -1, -1, -1) {
  this->pixmap = pixmap;
}

GX_PixmapSW::~GX_PixmapSW() {}

int GX_PixmapSW::initialize() {
  w = pixmap->get_w();
  h = pixmap->get_h();
  GX_SubWindow::initialize();
  draw();
  return 0;
}

int GX_PixmapSW::handle_event() { return 0; }
const char *GX_PixmapSW::get_caption() { return ""; }

int GX_PixmapSW::reposition_widget(int x, int y) {
  gx_place_widget(this, x, y);
  draw();
  return 0;
}

int GX_PixmapSW::draw() {
  if (!win) return 0;
  draw_top_background(parent_window, 0, 0, w, h);
  draw_pixmap(pixmap, 0, 0);
  flash();
  return 0;
}

// ------------------------------------------------------------- ErrorBox

ErrorBox::ErrorBox(const char *title, int x, int y, int w, int h)
    : GX_Window(title, x, y, w, h, w, h, 0, 0, 0, -1, "", 1) {}

ErrorBox::~ErrorBox() {}

int ErrorBox::create_objects(const char *text) {
  int w = get_w(), h = get_h();
  // The message is broken into lines that fit between margins of 10, and
  // the box grows downwards when they need more room above the button.
  std::string lines = GX_Title::wrap(this, MEDIUMFONT, text, w - 20);
  int text_h = GX_Title::calculate_h(this, lines.c_str(), MEDIUMFONT);
  // Room is 10 above the text, 10 below and 50 for the button. With h at 120, text of height 45
  // fits (65 against 70), while 60 makes the box 130 high and puts the button at 80.
  if (10 + text_h + 10 > h - 50) {
    h = text_h + 70;
    resize_window(w, h);
  }
  // The label copies the string into its own array, so lines may go out of scope. Its x is the
  // middle, as it is centred.
  add_subwindow(new GX_Title(w / 2, 10, lines.c_str(), MEDIUMFONT,
                             get_resources()->default_text_color, 1));
  add_tool(new GX_OKButton(w / 2 - 30, h - 50));
  return 0;
}
