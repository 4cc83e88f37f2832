// Drawing into a window's back pixmap, fonts and text metrics, and showing
// the result with flash. Every operation uses the top level's connection and
// graphics context and expects the window lock to be held.
#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

// The drawable an operation targets: the given pixmap or the back pixmap.
static Drawable target_of(GX_WindowBase *window, GX_Pixmap *pixmap) {
  // What goes into a back pixmap shows only after flash. A window without one is drawn on
  // directly.
  if (pixmap) return pixmap->opaque_pixmap;
  return window->pixmap ? window->pixmap->opaque_pixmap : window->win;
}

// The layout log: with GX_LAYOUT_LOG naming a file, every text line and
// every picture drawn onto a window's own canvas (but those of widgets that
// cut their contents by design) is appended to it as one
// line, "text|picture WINDOW X Y W H WINDOW_W WINDOW_H [TEXT]" (the
// rectangle in the window's coordinates), so that a test can check from
// outside that labels and pictures drawn without a widget of their own fit
// their window and stay clear of its widgets. Off (and free) otherwise.
static FILE *layout_log() {
  // The initializer runs once, even with several threads, so the variable is read at the first
  // call and later changes to it have no effect. The result is null if the variable is unset or
  // empty or the file cannot be opened.
  static FILE *file = [] {
    const char *path = getenv("GX_LAYOUT_LOG");
    FILE *opened = path && path[0] ? fopen(path, "a") : nullptr;
    // Line buffering writes each finished line out at once, so the log can be read while the
    // program runs.
    if (opened) setvbuf(opened, nullptr, _IOLBF, 0);
    return opened;
  }();
  return file;
}

// Callers have to check that layout_log() is not null first, since the file is used here without a
// test. The mutex keeps lines from different threads whole, because one line is written in several
// calls.
static void log_drawn(GX_WindowBase *window, const char *kind, int x, int y,
                      int w, int h, const char *text, int length) {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  fprintf(layout_log(), "%s 0x%lx %d %d %d %d %d %d", kind,
          (unsigned long)window->win, x, y, w, h, window->get_w(),
          window->get_h());
  if (text) {
    fputc(' ', layout_log());
    // Written by length because the text may be a part of a longer string.
    fwrite(text, 1, length, layout_log());
  }
  fputc('\n', layout_log());
}

// ------------------------------------------------------- colours and fonts

int GX_WindowBase::set_color(int64_t color) {
  // The colour is kept as well as set in the graphics context, because Xft ignores the context and
  // draw_line_of_text reads current_color instead. Both are shared by all windows of the top
  // level, so drawing code cannot rely on a colour set by another widget.
  top_level->current_color = color;
  XSetForeground(top_level->display, top_level->gc, get_color(color));
  return 0;
}

int GX_WindowBase::set_inverse() {
  // In this mode drawing the same shape twice restores what was there. The mode stays in the
  // shared graphics context until set_opaque is called, and flash does so too.
  XSetFunction(top_level->display, top_level->gc, GXxor);
  return 0;
}

int GX_WindowBase::set_opaque() {
  XSetFunction(top_level->display, top_level->gc, GXcopy);
  return 0;
}

XFontStruct *GX_WindowBase::get_font_struct(int font) {
  // The low byte picks the font, so flag bits above it do not matter here. The clock font has no X
  // font and gives null, which makes the metric functions go on to its glyph pictures.
  switch (font & 0xff) {
    case LARGEFONT:
      return top_level->largefont;
    case SMALLFONT:
      return top_level->smallfont;
    case MEDIUMFONT:
      return top_level->mediumfont;
  }
  return 0;
}

XftFont *GX_WindowBase::get_xft_struct(int font) {
  // The result can be null even for a known font if opening it failed. Callers then fall back to
  // font sets or core fonts.
  switch (font & 0xff) {
    case LARGEFONT:
      return top_level->largefont_xft;
    case SMALLFONT:
      return top_level->smallfont_xft;
    case MEDIUMFONT:
      return top_level->mediumfont_xft;
  }
  return 0;
}

XFontSet GX_WindowBase::get_fontset(int font) {
  // Null while font sets are turned off, so callers can use the result alone to decide on a
  // fallback.
  if (!resources.use_fontset) return 0;
  switch (font & 0xff) {
    case LARGEFONT:
      return top_level->largefontset;
    case SMALLFONT:
      return top_level->smallfontset;
    case MEDIUMFONT:
      return top_level->mediumfontset;
  }
  return 0;
}

int GX_WindowBase::set_fontset(int font) {
  top_level->curr_fontset = get_fontset(font);
  return 0;
}

XFontSet GX_WindowBase::get_curr_fontset() {
  return resources.use_fontset ? top_level->curr_fontset : 0;
}

int GX_WindowBase::set_font(int font) {
  // Stored with its flags, because draw_text looks for SHADOW_FONT in it later.
  top_level->current_font = font;
  if (!resources.use_xft && resources.use_fontset) set_fontset(font);
  XFontStruct *core = get_font_struct(font);
  // A font without a core font, such as the clock font, leaves the font of the graphics context as
  // it was.
  if (core) XSetFont(top_level->display, top_level->gc, core->fid);
  return 0;
}

static XFontStruct *load_core_font(Display *display, const char *name,
                                   const char *fallback) {
  // The names go through gettext, so a translation can choose fonts that suit its language. The
  // order is name, fallback, then "fixed", and the result is null if all three fail.
  XFontStruct *font = XLoadQueryFont(display, gettext(name));
  if (!font) font = XLoadQueryFont(display, gettext(fallback));
  if (!font) font = XLoadQueryFont(display, "fixed");
  return font;
}

static XFontSet load_fontset(Display *display, const char *base) {
  char **missing = 0;
  int total_missing = 0;
  char *def = 0;
  // X may create the set and still report character sets without a font. That list belongs to the
  // caller and is freed, whereas the default string in def belongs to the font set and must not
  // be.
  XFontSet result =
      XCreateFontSet(display, base, &missing, &total_missing, &def);
  if (missing) XFreeStringList(missing);
  if (!result) {
    result = XCreateFontSet(display, "fixed,*", &missing, &total_missing, &def);
    if (missing) XFreeStringList(missing);
  }
  return result;
}

// The core fonts are loaded whatever else is in use, since they are the last fallback for drawing
// and measuring and init_gc takes its font from them.
int GX_WindowBase::init_fonts() {
  largefont = load_core_font(display, GX_Resources::large_font,
                             GX_Resources::large_font2);
  mediumfont = load_core_font(display, GX_Resources::medium_font,
                              GX_Resources::medium_font2);
  smallfont = load_core_font(display, GX_Resources::small_font,
                             GX_Resources::small_font2);

  if (resources.use_xft) init_xft();

  if (resources.use_fontset) {
    largefontset = load_fontset(display, GX_Resources::large_fontset);
    mediumfontset = load_fontset(display, GX_Resources::medium_fontset);
    smallfontset = load_fontset(display, GX_Resources::small_fontset);
    // All three sets are needed. If one is missing, font sets are switched off in the resources,
    // so get_fontset returns null for every size and text uses the core fonts.
    if (largefontset && mediumfontset && smallfontset) {
      curr_fontset = mediumfontset;
    } else {
      curr_fontset = 0;
      resources.use_fontset = 0;
    }
  }
  return 0;
}

static XftFont *open_xft(Display *display, int screen, const char *name) {
  // The Xft lock is taken around the Xft calls here, in the metrics and in drawing, which keeps
  // threads with different windows from using the library at once.
  std::lock_guard<std::recursive_mutex> xft(GX_Resources::xft_lock());
  // A leading '-' marks an X logical font description. Other names are read as fontconfig names,
  // such as Sans-12.
  if (name[0] == '-') return XftFontOpenXlfd(display, screen, name);
  return XftFontOpenName(display, screen, name);
}

int GX_WindowBase::init_xft() {
  largefont_xft = open_xft(display, screen, GX_Resources::large_font_xft);
  mediumfont_xft = open_xft(display, screen, GX_Resources::medium_font_xft);
  smallfont_xft = open_xft(display, screen, GX_Resources::small_font_xft);
  return 0;
}

int GX_WindowBase::init_gc() {
  XGCValues values;
  // Without this setting each XCopyArea would make the server send GraphicsExpose or NoExpose
  // events, which scrolling and sliding would produce in great numbers.
  unsigned long mask = GCGraphicsExposures;
  values.graphics_exposures = 0;
  // The font comes from init_fonts, so that has to run earlier. Otherwise the server's default
  // font stays in place.
  if (mediumfont) {
    values.font = mediumfont->fid;
    mask |= GCFont;
  }
  // By X's rules a context made for the root window works only on drawables of the same screen and
  // depth.
  gc = XCreateGC(display, rootwin, mask, &values);
  return 0;
}

// ----------------------------------------------------------- text metrics

int GX_WindowBase::get_text_ascent(int font) {
  // Each metric tries Xft, then font sets, then the core font, the same order as
  // draw_line_of_text, so that sizes match what is drawn.
  XftFont *xft = get_xft_struct(font);
  if (resources.use_xft && xft) {
    XGlyphInfo extents;
    std::lock_guard<std::recursive_mutex> lock(GX_Resources::xft_lock());
    XftTextExtentsUtf8(top_level->display, xft, (const FcChar8 *)"O", 1,
                       &extents);
    // The y of the extents is the distance from the baseline up to the top of the glyph. The 2
    // extra pixels leave room above the capital: an O of height 10 gives 12.
    return extents.y + 2;
  }
  XFontSet fontset = get_fontset(font);
  if (resources.use_fontset && fontset) {
    XFontSetExtents *extents = XExtentsOfFontSet(fontset);
    // The y of the logical extent is negative above the baseline, so -11 gives an ascent of 11.
    return -extents->max_logical_extent.y;
  }
  XFontStruct *core = get_font_struct(font);
  if (core) return core->ascent;
  // A clock glyph stands wholly above the baseline, so its height is the ascent and
  // get_text_descent ends with 0.
  if ((font & 0xff) == CLOCKFONT && resources.medium_7segment)
    return resources.medium_7segment[0]->get_h();
  return 0;
}

int GX_WindowBase::get_text_descent(int font) {
  XftFont *xft = get_xft_struct(font);
  if (resources.use_xft && xft) {
    XGlyphInfo extents;
    std::lock_guard<std::recursive_mutex> lock(GX_Resources::xft_lock());
    XftTextExtentsUtf8(top_level->display, xft, (const FcChar8 *)"j", 1,
                       &extents);
    // What remains of the height below the baseline: a j that is 13 high with 10 above gives 3.
    return extents.height - extents.y;
  }
  XFontSet fontset = get_fontset(font);
  if (resources.use_fontset && fontset) {
    XFontSetExtents *extents = XExtentsOfFontSet(fontset);
    // The y is negative, so a height of 14 and a y of -11 give 3.
    return extents->max_logical_extent.height + extents->max_logical_extent.y;
  }
  XFontStruct *core = get_font_struct(font);
  if (core) return core->descent;
  return 0;
}

int GX_WindowBase::get_text_height(int font, const char *text) {
  int line_height = get_text_ascent(font) + get_text_descent(font);
  if (!text) return line_height;
  // Every line break adds a line, including one at the end: "a\nb" and "a\n" both count as two,
  // and an empty string as one.
  int lines = 1;
  for (const char *p = text; *p; p++)
    if (*p == '\n') lines++;
  return lines * line_height;
}

int GX_WindowBase::get_single_text_width(int font, const char *text,
                                         int length) {
  if (length <= 0) return 0;
  XftFont *xft = get_xft_struct(font);
  if (resources.use_xft && xft) {
    XGlyphInfo extents;
    std::lock_guard<std::recursive_mutex> lock(GX_Resources::xft_lock());
    XftTextExtentsUtf8(top_level->display, xft, (const FcChar8 *)text, length,
                       &extents);
    // The advance is used and not the inked width, so spaces at the end count and pieces of text
    // can be placed one after another.
    return (int16_t)extents.xOff;
  }
  XFontSet fontset = get_fontset(font);
  if (resources.use_fontset && fontset)
    return XmbTextEscapement(fontset, text, length);
  XFontStruct *core = get_font_struct(font);
  if (core) return XTextWidth(core, text, length);
  if ((font & 0xff) == CLOCKFONT && resources.medium_7segment)
    return length * resources.medium_7segment[0]->get_w();
  return 0;
}

// Measures each line separately and returns the widest. A negative length means up to the
// terminating zero, and null text has width 0.
int GX_WindowBase::get_text_width(int font, const char *text, int length) {
  if (!text) return 0;
  if (length < 0) length = strlen(text);
  int widest = 0;
  int line_start = 0;
  for (int i = 0; i <= length; i++) {
    if (text[i] == '\n' || text[i] == 0) {
      int width =
          get_single_text_width(font, text + line_start, i - line_start);
      if (width > widest) widest = width;
      if (text[i] == 0) break;
      line_start = i + 1;
    }
  }
  // Reached when no line gave a width. That includes a length that ends inside the text before any
  // line break: "hello" with length 3 meets no terminator in the loop, so its three characters are
  // measured here.
  if (!widest) widest = get_single_text_width(font, text, length);
  return widest;
}

// ---------------------------------------------------------------- text

// One line in the current colour: Xft, else the font set, else the core
// font of the graphics context.
static void draw_line_of_text(GX_WindowBase *window, int x, int y,
                              const char *text, int length, GX_Pixmap *pixmap) {
  GX_WindowBase *top = window->top_level;
  GX_Resources *resources = GX_WindowBase::get_resources();
  // Text drawn into a pixmap given by the caller is not logged. layout_log() is tested last, and
  // the measuring below happens only when a log is open.
  if (!pixmap && !window->clips_text && length > 0 && layout_log()) {
    int font = top->current_font;
    int ascent = window->get_text_ascent(font);
    // The text position is a baseline while the log wants the upper edge: a baseline of 20 with an
    // ascent of 12 is logged as 8.
    log_drawn(window, "text", x, y - ascent,
              window->get_single_text_width(font, text, length),
              ascent + window->get_text_descent(font), text, length);
  }
  XftFont *xft = window->get_xft_struct(top->current_font);
  GX_Pixmap *target = pixmap ? pixmap : window->pixmap;
  // Xft draws only on a pixmap that has an Xft drawing object. Any other target falls through to
  // the methods below.
  if (resources->use_xft && xft && target && target->opaque_xft_draw) {
    int64_t color = top->current_color;
    XRenderColor render_color;
    // Xft wants 16 bits per channel. Multiplying by 257 repeats the byte, so 0xff becomes 0xffff
    // and 0x80 becomes 0x8080.
    render_color.red = ((color >> 16) & 0xff) * 257;
    render_color.green = ((color >> 8) & 0xff) * 257;
    render_color.blue = (color & 0xff) * 257;
    render_color.alpha = 0xffff;
    XftColor xft_color;
    // Held until the return, so allocating the colour, drawing and freeing the colour run as one
    // unit.
    std::lock_guard<std::recursive_mutex> lock(GX_Resources::xft_lock());
    XftColorAllocValue(top->display, top->vis, top->cmap, &render_color,
                       &xft_color);
    XftDrawStringUtf8(target->opaque_xft_draw, &xft_color, xft, x, y,
                      (const FcChar8 *)text, length);
    XftColorFree(top->display, top->vis, top->cmap, &xft_color);
    return;
  }
  XFontSet fontset = window->get_curr_fontset();
  Drawable drawable = target_of(window, pixmap);
  if (resources->use_fontset && fontset) {
    // The font set brings its own fonts and decodes UTF-8; only the colour and drawing mode come
    // from the graphics context.
    Xutf8DrawString(top->display, drawable, fontset, top->gc, x, y, text,
                    length);
    return;
  }
  // The core call uses the font that set_font put into the graphics context and draws one glyph
  // per byte, so characters of several bytes do not come out as one.
  XDrawString(top->display, drawable, top->gc, x, y, text, length);
}

// Glyph of the clock font for a character: digits, ':', '.', hex letters
// and '-'; anything else is the blank glyph.
static int clock_glyph(char c) {
  // The result is an index into medium_7segment, which therefore needs 20 entries: '7' gives 7,
  // ':' gives 10, 'b' and 'B' give 13, and '-' gives 19.
  if (c >= '0' && c <= '9') return c - '0';
  if (c == ':') return 10;
  if (c == '.') return 11;
  if (c >= 'a' && c <= 'f') return 12 + c - 'a';
  if (c >= 'A' && c <= 'F') return 12 + c - 'A';
  if (c == '-') return 19;
  return 18;
}

void GX_WindowBase::draw_text(int x, int y, const char *text, int length,
                              GX_Pixmap *pixmap) {
  if (!text) return;
  if (length < 0) length = strlen(text);
  int font = top_level->current_font;
  // The clock font is drawn from pictures and not by X. Each glyph stands with its bottom edge on
  // y and moves x on by its own width. Line breaks have no meaning here and come out as the blank
  // glyph.
  if ((font & 0xff) == CLOCKFONT) {
    if (!resources.medium_7segment) return;
    for (int i = 0; i < length; i++) {
      VFrame *glyph = resources.medium_7segment[clock_glyph(text[i])];
      draw_vframe(glyph, x, y - glyph->get_h(), glyph->get_w(), glyph->get_h(),
                  0, 0, 0, 0, pixmap);
      x += glyph->get_w();
    }
    return;
  }
  // Shadowed text is drawn twice: first in black, one pixel right and down, then in the caller's
  // colour on top.
  int passes = (font & SHADOW_FONT) ? 2 : 1;
  // Saved because set_color(0) overwrites the shared current colour. The second pass puts it back,
  // so the caller's colour survives.
  int64_t color = top_level->current_color;
  // Lines are spaced by the height of the medium font, whatever font is current.
  int line_height = get_text_height(MEDIUMFONT);

  for (int pass = 0; pass < passes; pass++) {
    int offset = 0;
    if (passes == 2 && pass == 0) {
      set_color(0);
      offset = 1;
    } else if (passes == 2) {
      set_color(color);
    }
    int line_y = y + offset;
    int line_start = 0;
    for (int i = 0; i <= length; i++) {
      // The test for the end comes first, so the byte at text[length] is not read. For "a\nb" with
      // length 3 this draws characters 0 and 2 as separate lines.
      if (i == length || text[i] == '\n' || text[i] == 0) {
        draw_line_of_text(this, x + offset, line_y, text + line_start,
                          i - line_start, pixmap);
        line_y += line_height;
        line_start = i + 1;
        if (i < length && text[i] == 0) break;
      }
    }
  }
}

void GX_WindowBase::draw_center_text(int x, int y, const char *text,
                                     int length) {
  if (!text) return;
  if (length < 0) length = strlen(text);
  int width = get_text_width(top_level->current_font, text, length);
  // The whole block is centred by its widest line, and the lines inside it start at the same left
  // edge. For x = 100 and a width of 41 the text starts at 80, while y stays a baseline.
  draw_text(x - width / 2, y, text, length);
}

void GX_WindowBase::draw_tooltip() {
  // Without a popup there is nothing to draw on. The drawing goes to the popup's own canvas, and
  // this function does not flash it.
  if (!tooltip_popup) return;
  GX_Popup *popup = tooltip_popup;
  int w = popup->get_w(), h = popup->get_h();
  popup->set_color(resources.tooltip_bg_color);
  popup->draw_box(0, 0, w, h);
  popup->set_color(0x000000);
  popup->draw_rectangle(0, 0, w, h);
  popup->set_font(MEDIUMFONT);
  // The ascent turns the upper edge into a baseline and leaves a margin of 2 pixels at the top and
  // left.
  popup->draw_text(2, get_text_ascent(MEDIUMFONT) + 2, tooltip_text);
}

// ---------------------------------------------------------------- shapes

void GX_WindowBase::draw_box(int x, int y, int w, int h, GX_Pixmap *pixmap) {
  // X takes sizes as unsigned numbers, so a negative width would turn into a huge one.
  if (w <= 0 || h <= 0) return;
  XFillRectangle(top_level->display, target_of(this, pixmap), top_level->gc, x,
                 y, w, h);
}

void GX_WindowBase::clear_box(int x, int y, int w, int h, GX_Pixmap *pixmap) {
  // The background colour stays current afterwards, so callers have to set their own colour before
  // drawing on.
  set_color(bg_color);
  draw_box(x, y, w, h, pixmap);
}

void GX_WindowBase::draw_rectangle(int x, int y, int w, int h) {
  // XDrawRectangle covers one pixel more than the size it is given. With 1 subtracted, a width of
  // 10 at x = 0 fills columns 0 to 9, matching draw_box.
  XDrawRectangle(top_level->display, target_of(this, 0), top_level->gc, x, y,
                 w - 1, h - 1);
}

void GX_WindowBase::draw_line(int x1, int y1, int x2, int y2,
                              GX_Pixmap *pixmap) {
  XDrawLine(top_level->display, target_of(this, pixmap), top_level->gc, x1, y1,
            x2, y2);
}

void GX_WindowBase::draw_pixel(int x, int y, GX_Pixmap *pixmap) {
  XDrawPoint(top_level->display, target_of(this, pixmap), top_level->gc, x, y);
}

void GX_WindowBase::draw_background(int x, int y, int w, int h) {
  // The tiles start from the window's corner and not from x, y, so a part drawn again fits the
  // pattern around it.
  if (bg_pixmap)
    draw_tiles(bg_pixmap, 0, 0, x, y, w, h);
  else
    clear_box(x, y, w, h);
}

void GX_WindowBase::draw_tiles(GX_Pixmap *tile, int origin_x, int origin_y,
                               int x, int y, int w, int h) {
  // Without a tile the area gets the plain background colour, so callers may pass a window's
  // bg_pixmap unchecked.
  if (!tile) {
    set_color(bg_color);
    draw_box(x, y, w, h);
    return;
  }
  Display *dpy = top_level->display;
  XSetFillStyle(dpy, top_level->gc, FillTiled);
  // The origin fixes where the pattern begins, independent of the area being filled.
  XSetTSOrigin(dpy, top_level->gc, origin_x, origin_y);
  XSetTile(dpy, top_level->gc, tile->get_pixmap());
  draw_box(x, y, w, h);
  // The graphics context is shared by all windows of the top level, so without this reset every
  // later box would be filled with the tile.
  XSetFillStyle(dpy, top_level->gc, FillSolid);
}

void GX_WindowBase::draw_pixmap(GX_Pixmap *pixmap, int dest_x, int dest_y,
                                int dest_w, int dest_h, int src_x, int src_y,
                                GX_Pixmap *dst) {
  Drawable target = target_of(this, dst);
  // A negative size is logged as the pixmap's full size, while write_drawable below gets the
  // arguments unchanged.
  if (!dst && !clips_text && layout_log())
    log_drawn(this, "picture", dest_x, dest_y,
              dest_w < 0 ? pixmap->get_w() : dest_w,
              dest_h < 0 ? pixmap->get_h() : dest_h, nullptr, 0);
  pixmap->write_drawable(target, dest_x, dest_y, dest_w, dest_h, src_x, src_y);
}

// Source and target are the same drawable. X copies overlapping areas correctly, so this can
// scroll contents in any direction.
void GX_WindowBase::copy_area(int x1, int y1, int x2, int y2, int w, int h,
                              GX_Pixmap *pixmap) {
  Drawable target = target_of(this, pixmap);
  XCopyArea(top_level->display, target, target, top_level->gc, x1, y1, w, h, x2,
            y2);
}

// --------------------------------------------------------------- showing

int GX_WindowBase::flash(int flush) { return flash(-1, -1, -1, -1, flush); }

// Shows the back pixmap by making it the window's background and clearing the window, so the
// server paints the finished picture in one step. The window therefore needs a back pixmap, and
// drawing has to be complete before the call.
int GX_WindowBase::flash(int x, int y, int w, int h, int flush) {
  Display *dpy = top_level->display;
  set_opaque();
  // Set again each time because a resize replaces the pixmap, and because X may copy its contents
  // at this call, so later drawing would not be sure to appear.
  XSetWindowBackgroundPixmap(dpy, win, pixmap->opaque_pixmap);
  // A negative x stands for the whole window. In the other case X takes a w or h of 0 to mean up
  // to the window's right or lower edge.
  if (x < 0)
    XClearWindow(dpy, win);
  else
    XClearArea(dpy, win, x, y, w, h, False);
  // Without the flush the requests can stay in Xlib's buffer, which lets a caller group several
  // flashes and send them together.
  if (flush) XFlush(dpy);
  return 0;
}

int GX_WindowBase::flush() {
  // Sends the buffered requests without waiting for the server to carry them out.
  XFlush(top_level->display);
  return 0;
}

int GX_WindowBase::sync_display() {
  // Waits until the server has handled all requests so far. False keeps the events that arrive
  // meanwhile in the queue.
  XSync(top_level->display, False);
  return 0;
}

// ------------------------------------------------------- more text

void GX_WindowBase::draw_xft_text(int x, int y, const char *text, int length,
                                  GX_Pixmap *pixmap) {
  // Draws exactly one line: line breaks are not split and a negative length is not worked out,
  // unlike in draw_text. It still falls back to font sets and core fonts when Xft cannot be used.
  draw_line_of_text(this, x, y, text, length, pixmap);
}

// An etched frame around a group of widgets, its title in a gap of the top
// line.
void GX_WindowBase::draw_border(const char *text, int x, int y, int w, int h) {
  set_opaque();
  int text_w = 0;
  // With null or empty text the width stays 0, and the top line keeps a short gap from x + 15 to x
  // + 25.
  if (text && text[0]) {
    // The caller's font is put back after the title, since set_font changes state shared by the
    // whole top level. The colour is not put back.
    int font = top_level->current_font;
    set_color(0x000000);
    set_font(MEDIUMFONT);
    draw_text(x + 20, y + get_text_height(MEDIUMFONT) / 2, text);
    set_font(font);
    text_w = get_text_width(MEDIUMFONT, text);
  }
  set_color(resources.button_shadow);
  draw_line(x, y, x + 15, y);
  // The title starts at x + 20, so the gap leaves 5 pixels on either side of it: a title 60 wide
  // ends at x + 80 and the line resumes at x + 85.
  draw_line(x + text_w + 25, y, x + w - 2, y);
  draw_line(x, y, x, y + h - 2);
  draw_line(x + w - 2, y, x + w - 2, y + h - 2);
  draw_line(x, y + h - 2, x + w - 2, y + h - 2);
  // The light lines run one pixel right of and below the dark ones, which makes the frame look cut
  // into the surface.
  set_color(resources.button_light);
  draw_line(x + 1, y + 1, x + 14, y + 1);
  draw_line(x + text_w + 25, y + 1, x + w - 3, y + 1);
  draw_line(x + 1, y + 1, x + 1, y + h - 3);
  draw_line(x + w - 1, y, x + w - 1, y + h - 1);
  draw_line(x, y + h - 1, x + w - 1, y + h - 1);
}

// ---------------------------------------------------------- more shapes

void GX_WindowBase::draw_polygon(ArrayList<int> *x, ArrayList<int> *y,
                                 GX_Pixmap *pixmap) {
  // The lists are paired by index, and extra values in the longer one are ignored.
  int total = x->total < y->total ? x->total : y->total;
  if (total <= 0) return;
  XPoint *points = new XPoint[total];
  for (int i = 0; i < total; i++) {
    points[i].x = x->values[i];
    points[i].y = y->values[i];
  }
  // Draws the connected lines only. The shape is neither filled nor closed, so a caller who wants
  // it closed has to repeat the first point at the end.
  XDrawLines(top_level->display, target_of(this, pixmap), top_level->gc, points,
             total, CoordModeOrigin);
  delete[] points;
}

void GX_WindowBase::draw_disc(int x, int y, int w, int h, GX_Pixmap *pixmap) {
  // X measures angles in 64ths of a degree, so 360 * 64 is a full turn.
  XFillArc(top_level->display, target_of(this, pixmap), top_level->gc, x, y,
           w - 1, h - 2, 0, 360 * 64);
}

void GX_WindowBase::draw_circle(int x, int y, int w, int h, GX_Pixmap *pixmap) {
  XDrawArc(top_level->display, target_of(this, pixmap), top_level->gc, x, y,
           w - 1, h - 2, 0, 360 * 64);
}

void GX_WindowBase::draw_check(int x, int y) {
  // The tick has a fixed size whatever the widget's: a short stroke from x + 3 down to x + 6, then
  // a long one up to x + 11, each repeated over three rows to make it thick.
  draw_line(x + 3, y + 7, x + 6, y + 9);
  draw_line(x + 3, y + 8, x + 6, y + 10);
  draw_line(x + 6, y + 9, x + 11, y + 4);
  draw_line(x + 3, y + 9, x + 6, y + 11);
  for (int i = 0; i < 3; i++) draw_line(x + 6, y + 9 + i, x + 11, y + 4 + i);
}

static void fill_triangle(GX_WindowBase *window, int x1, int y1, int x2, int y2,
                          int x3, int y3) {
  // Uses the current colour and draws straight into the back pixmap, so the window must have one.
  // X stores points as shorts, hence the casts.
  XPoint points[3] = {
      {(short)x1, (short)y1}, {(short)x2, (short)y2}, {(short)x3, (short)y3}};
  GX_WindowBase *top = window->top_level;
  // A triangle is always convex, and telling X so lets it use a simpler fill.
  XFillPolygon(top->display, window->pixmap->opaque_pixmap, top->gc, points, 3,
               Convex, CoordModeOrigin);
}

void GX_WindowBase::draw_triangle_down_flat(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  fill_triangle(this, x, y, x + w - 1, y, x + w / 2, y + h - 1);
}

// One edge of a bevelled triangle: the outer line in OUTER, the line one
// pixel towards the inside (dx, dy) in INNER.
struct GX_TriangleEdge {
  int x1, y1, x2, y2;
  int dx, dy;
  // Nonzero for an edge in the light colours, which is drawn in the first pass; 0 for one in
  // shadow, drawn in the second.
  int lit;
};

static void draw_bevelled_triangle(GX_WindowBase *window, int x1, int y1,
                                   int x2, int y2, int x3, int y3,
                                   const GX_TriangleEdge *edges, int light1,
                                   int light2, int middle, int shadow1,
                                   int shadow2) {
  // The face is filled first and the edge lines are drawn over its border.
  window->set_color(middle);
  fill_triangle(window, x1, y1, x2, y2, x3, y3);
  // Lit edges first so that the shadow wins at the corners they share.
  for (int pass = 1; pass >= 0; pass--) {
    for (int i = 0; i < 3; i++) {
      const GX_TriangleEdge &e = edges[i];
      if (e.lit != pass) continue;
      // The outer line takes the strongest colour, light1 or shadow2, and the inner line the
      // softer light2 or shadow1, the same scheme as in draw_bevel_lines.
      window->set_color(e.lit ? light1 : shadow2);
      window->draw_line(e.x1, e.y1, e.x2, e.y2);
      window->set_color(e.lit ? light2 : shadow1);
      window->draw_line(e.x1 + e.dx, e.y1 + e.dy, e.x2 + e.dx, e.y2 + e.dy);
    }
  }
}

// Edges that face up, and vertical edges that face left, are lit; the
// others are in shadow. The inner line of a vertical edge is one column in,
// of any other edge one row in.
void GX_WindowBase::draw_triangle_right(int x, int y, int w, int h, int light1,
                                        int light2, int middle, int shadow1,
                                        int shadow2) {
  // The far corners are the last pixels inside the box. For a 10 x 10 box at 0, 0 the corners are
  // (0, 0), (9, 5) and (0, 9).
  int ym = y + h / 2, x2 = x + w - 1, y2 = y + h - 1;
  GX_TriangleEdge edges[3] = {{x, y, x, y2, 1, 0, 1},
                              {x, y, x2, ym, 0, 1, 1},
                              {x, y2, x2, ym, 0, -1, 0}};
  draw_bevelled_triangle(this, x, y, x2, ym, x, y2, edges, light1, light2,
                         middle, shadow1, shadow2);
}

void GX_WindowBase::draw_triangle_left(int x, int y, int w, int h, int light1,
                                       int light2, int middle, int shadow1,
                                       int shadow2) {
  int ym = y + h / 2, x2 = x + w - 1, y2 = y + h - 1;
  // The vertical edge is on the right here, so its inner line lies one column to the left and it
  // is in shadow.
  GX_TriangleEdge edges[3] = {{x, ym, x2, y, 0, 1, 1},
                              {x2, y, x2, y2, -1, 0, 0},
                              {x, ym, x2, y2, 0, -1, 0}};
  draw_bevelled_triangle(this, x, ym, x2, y, x2, y2, edges, light1, light2,
                         middle, shadow1, shadow2);
}

void GX_WindowBase::draw_triangle_up(int x, int y, int w, int h, int light1,
                                     int light2, int middle, int shadow1,
                                     int shadow2) {
  int xm = x + w / 2, x2 = x + w - 1, y2 = y + h - 1;
  // Both slopes face up and are lit, so only the base is in shadow, with its inner line one row
  // above it.
  GX_TriangleEdge edges[3] = {{x, y2, xm, y, 0, 1, 1},
                              {xm, y, x2, y2, 0, 1, 1},
                              {x, y2, x2, y2, 0, -1, 0}};
  draw_bevelled_triangle(this, xm, y, x2, y2, x, y2, edges, light1, light2,
                         middle, shadow1, shadow2);
}

void GX_WindowBase::draw_triangle_down(int x, int y, int w, int h, int light1,
                                       int light2, int middle, int shadow1,
                                       int shadow2) {
  int xm = x + w / 2, x2 = x + w - 1, y2 = y + h - 1;
  // Only the top edge is lit. Both slopes face down, so their inner lines move up into the
  // triangle.
  GX_TriangleEdge edges[3] = {{x, y, x2, y, 0, 1, 1},
                              {x, y, xm, y2, 0, -1, 0},
                              {x2, y, xm, y2, 0, -1, 0}};
  draw_bevelled_triangle(this, x, y, x2, y, xm, y2, edges, light1, light2,
                         middle, shadow1, shadow2);
}

// The four pairs of bevel lines of a w x h box: light outside and inside
// along the top and left, shadow inside and outside along the right and
// bottom.
static void draw_bevel_lines(GX_WindowBase *window, int x, int y, int w, int h,
                             int light1, int light2, int shadow1, int shadow2,
                             GX_Pixmap *pixmap) {
  // The light lines stop one pixel short, so the corners they would share with the shadow belong
  // to shadow2. For a 10 x 6 box at 0, 0 the top line covers columns 0 to 8, and the right line
  // covers column 9 from row 0 to 5.
  window->set_color(light1);
  window->draw_line(x, y, x + w - 2, y, pixmap);
  window->draw_line(x, y, x, y + h - 2, pixmap);
  window->set_color(light2);
  window->draw_line(x + 1, y + 1, x + w - 3, y + 1, pixmap);
  window->draw_line(x + 1, y + 1, x + 1, y + h - 3, pixmap);
  window->set_color(shadow1);
  window->draw_line(x + w - 2, y + 1, x + w - 2, y + h - 2, pixmap);
  window->draw_line(x + 1, y + h - 2, x + w - 2, y + h - 2, pixmap);
  window->set_color(shadow2);
  window->draw_line(x + w - 1, y, x + w - 1, y + h - 1, pixmap);
  window->draw_line(x, y + h - 1, x + w - 1, y + h - 1, pixmap);
}

void GX_WindowBase::draw_3d_box(int x, int y, int w, int h, int light1,
                                int light2, int middle, int shadow1,
                                int shadow2, GX_Pixmap *pixmap) {
  set_color(middle);
  // The last column and row are left out of the fill because the outer shadow lines cover them.
  draw_box(x, y, w - 1, h - 1, pixmap);
  draw_bevel_lines(this, x, y, w, h, light1, light2, shadow1, shadow2, pixmap);
}

void GX_WindowBase::draw_3d_border(int x, int y, int w, int h, int light1,
                                   int light2, int shadow1, int shadow2) {
  // Draws only the lines, so whatever is inside the border stays. The 0 directs them to the
  // window's own canvas.
  draw_bevel_lines(this, x, y, w, h, light1, light2, shadow1, shadow2, 0);
}

void GX_WindowBase::draw_colored_box(int x, int y, int w, int h, int down,
                                     int highlighted) {
  // A raised box has light at the top left and shadow at the bottom right, and a pressed one swaps
  // them. Where the face colour is passed for an inner line, that line blends into the face. A
  // highlighted box that is pressed gets the colour of a normal raised one.
  GX_Resources &r = resources;
  if (!down) {
    int face = highlighted ? r.button_highlighted : r.button_up;
    draw_3d_box(x, y, w, h, r.button_light, face, face, r.button_shadow,
                0x000000);
  } else {
    int face = highlighted ? r.button_up : r.button_down;
    draw_3d_box(x, y, w, h, r.button_shadow, 0x000000, face, face,
                r.button_light);
  }
}

// ----------------------------------------------- backgrounds and motion

void GX_WindowBase::draw_top_tiles(GX_WindowBase *parent, int x, int y, int w,
                                   int h) {
  int origin_x = 0, origin_y = 0;
  Window child;
  // Finds the parent's corner in this window's coordinates and uses it as the tile origin. For a
  // child at 30, 40 that is -30, -40, so the pattern runs on from the parent without a seam.
  XTranslateCoordinates(top_level->display, parent->win, win, 0, 0, &origin_x,
                        &origin_y, &child);
  draw_tiles(parent->bg_pixmap, origin_x, origin_y, x, y, w, h);
}

void GX_WindowBase::draw_top_background(GX_WindowBase *parent, int x, int y,
                                        int w, int h, GX_Pixmap *pixmap) {
  int parent_x = 0, parent_y = 0;
  Window child;
  // Here the translation goes the other way, from this window into the parent: point 5, 5 of a
  // child at 30, 40 is 35, 45 in the parent.
  XTranslateCoordinates(top_level->display, win, parent->win, x, y, &parent_x,
                        &parent_y, &child);
  // Copies from the parent's back pixmap and not from the screen, so the parent has to have drawn
  // its background there beforehand.
  XCopyArea(top_level->display, parent->pixmap->opaque_pixmap,
            target_of(this, pixmap), top_level->gc, parent_x, parent_y, w, h, x,
            y);
}

void GX_WindowBase::slide_left(int distance) {
  // Moves the picture inside the back pixmap. With a width of 100 and a distance of 30, columns 30
  // to 99 go to 0 to 69. Columns 70 to 99 keep their old contents and are for the caller to draw.
  // A distance of the full width or more changes nothing.
  if (distance < w)
    XCopyArea(top_level->display, pixmap->opaque_pixmap, pixmap->opaque_pixmap,
              top_level->gc, distance, 0, w - distance, h, 0, 0);
}

void GX_WindowBase::slide_right(int distance) {
  // The mirror of slide_left: the first distance columns keep their old contents until the caller
  // draws them.
  if (distance < w)
    XCopyArea(top_level->display, pixmap->opaque_pixmap, pixmap->opaque_pixmap,
              top_level->gc, 0, 0, w - distance, h, distance, 0);
}

void GX_WindowBase::slide_up(int distance) {
  // With nothing left to move the function returns before the fill too, so the caller has to
  // redraw everything.
  if (distance >= h) return;
  XCopyArea(top_level->display, pixmap->opaque_pixmap, pixmap->opaque_pixmap,
            top_level->gc, 0, distance, w, h - distance, 0, 0);
  // Unlike the sideways slides, the uncovered strip is filled with the background colour. For a
  // height of 100 and a distance of 30 it is rows 70 to 99.
  set_color(bg_color);
  draw_box(0, h - distance, w, distance);
}

void GX_WindowBase::slide_down(int distance) {
  // As in slide_up, a distance of the full height or more leaves the pixmap untouched.
  if (distance >= h) return;
  XCopyArea(top_level->display, pixmap->opaque_pixmap, pixmap->opaque_pixmap,
            top_level->gc, 0, 0, w, h - distance, 0, distance);
  // The strip uncovered by moving down lies at the top, in rows 0 to distance - 1. The background
  // colour stays current afterwards.
  set_color(bg_color);
  draw_box(0, 0, w, distance);
}
