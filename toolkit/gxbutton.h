// Push buttons: an image button with three states, the text button drawn
// from a stretched image, and the dialog buttons that answer Return and
// Escape and end their dialog's loop with 0 (OK) or 1 (Cancel).
#ifndef TOOLKIT_GXBUTTON_H
#define TOOLKIT_GXBUTTON_H

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class VFrame;

// Button states.
#define BUTTON_UP 0
#define BUTTON_UPHI 1
#define BUTTON_DOWNHI 2

class GX_Button : public GX_SubWindow {
 public:
  GX_Button(int x, int y, VFrame **data);
  GX_Button(int x, int y, int w, VFrame **data);
  virtual ~GX_Button();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int initialize() override;
  // The application's hook, called for a click.
  virtual int handle_event();
  virtual int draw_face();
  virtual int set_images(VFrame **data);

  int update_bitmaps(VFrame **data);
  int enable();
  int disable();
  int get_enabled() { return enabled; }
  int get_status() { return status; }
  int set_underline(int number);
  int reposition_window(int x, int y);

  GX_StateImages images;
  VFrame **data;
  int status;
  int w_argument;
  int underline;
  int enabled;
};

class GX_GenericButton : public GX_Button {
 public:
  GX_GenericButton(int x, int y, const char *text, VFrame **data = 0);
  GX_GenericButton(int x, int y, int w, const char *text, VFrame **data = 0);
  virtual ~GX_GenericButton();

  int draw_face() override;
  int set_images(VFrame **data) override;

  // Width of a button with TEXT as WINDOW measures it, and the height of
  // every text button: for dialogs that lay out before the buttons exist.
  static int calculate_w(GX_WindowBase *window, const char *text);
  static int calculate_h();
  const char *get_text() { return text; }

  char text[GX_WIDGET_TEXT];
};

class GX_OKButton : public GX_Button {
 public:
  GX_OKButton(int x, int y);
  explicit GX_OKButton(GX_WindowBase *parent_window);
  GX_OKButton(GX_WindowBase *parent_window, VFrame **images);
  virtual ~GX_OKButton();

  int resize_event(int w, int h) override;
  int keypress_event() override;
  int handle_event() override;
  static int calculate_w();
  static int calculate_h();
};

class GX_CancelButton : public GX_Button {
 public:
  GX_CancelButton(int x, int y);
  explicit GX_CancelButton(GX_WindowBase *parent_window);
  GX_CancelButton(GX_WindowBase *parent_window, VFrame **images);
  virtual ~GX_CancelButton();

  int resize_event(int w, int h) override;
  int keypress_event() override;
  int handle_event() override;
  static int calculate_w();
  static int calculate_h();
};

class GX_OKTextButton : public GX_GenericButton {
 public:
  explicit GX_OKTextButton(GX_WindowBase *parent_window);
  virtual ~GX_OKTextButton();

  int resize_event(int w, int h) override;
  int keypress_event() override;
  int handle_event() override;

  GX_WindowBase *parent_window;
};

class GX_CancelTextButton : public GX_GenericButton {
 public:
  explicit GX_CancelTextButton(GX_WindowBase *parent_window);
  virtual ~GX_CancelTextButton();

  int resize_event(int w, int h) override;
  int keypress_event() override;
  int handle_event() override;

  GX_WindowBase *parent_window;
};

#endif
