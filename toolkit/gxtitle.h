// Passive widgets: a multi-line text label that grows to fit new text, a
// horizontal separator bar, a child window showing a caller's pixmap, and
// the error box, a window with a centred message and an OK button.
#ifndef TOOLKIT_GXTITLE_H
#define TOOLKIT_GXTITLE_H

#include <string>

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"
#include "toolkit/gxwindow.h"

class GX_Pixmap;
class VFrame;

class GX_Title : public GX_SubWindow {
 public:
  GX_Title(int x, int y, const char *text, int font = MEDIUMFONT,
           int color = -1, int centered = 0, int fixed_w = 0);
  virtual ~GX_Title();
  int initialize() override;

  // Width and height of TEXT in FONT: one line per newline, the widest
  // line + 5 (or FIXED_W when above 0) by the lines' text height.
  static void get_size(GX_WindowBase *window, int font, const char *text,
                       int fixed_w, int &w, int &h);
  static int calculate_w(GX_WindowBase *window, const char *text,
                         int font = MEDIUMFONT);
  static int calculate_h(GX_WindowBase *window, const char *text,
                         int font = MEDIUMFONT);
  // TEXT with its lines broken so that none is wider than WIDTH in FONT:
  // at the last space that fits, or inside a word too long for a line.
  // Newlines already there are kept.
  static std::string wrap(GX_WindowBase *window, int font, const char *text,
                          int width);

  int update(const char *text);
  int update(float value);
  const char *get_text() { return text; }
  int set_color(int color);
  int resize(int w, int h);
  int reposition(int x, int y);
  int draw();

  char text[GX_WIDGET_TEXT];
  int color;
  int font;
  int centered;
  int fixed_w;
};

class GX_Bar : public GX_SubWindow {
 public:
  GX_Bar(int x, int y, int w, VFrame *data = 0);
  virtual ~GX_Bar();
  int resize_event(int w, int h) override;
  int initialize() override;

  // Returns the bar's new height, that of the image.
  int set_image(VFrame *data);
  int reposition_window(int x, int y, int w);
  int draw();

  GX_Pixmap *image;
  VFrame *data;
};

// The pixmap is not owned and must outlive the widget.
class GX_PixmapSW : public GX_SubWindow {
 public:
  GX_PixmapSW(int x, int y, GX_Pixmap *pixmap);
  virtual ~GX_PixmapSW();
  int initialize() override;
  virtual int handle_event();
  virtual const char *get_caption();

  using GX_WindowBase::reposition_widget;
  int reposition_widget(int x, int y);
  int draw();

  GX_Pixmap *pixmap;
};

class ErrorBox : public GX_Window {
 public:
  ErrorBox(const char *title, int x, int y, int w = 400, int h = 120);
  virtual ~ErrorBox();
  int create_objects(const char *text);
};

#endif
