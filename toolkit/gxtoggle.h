// Two-valued controls: a toggle with five state images and an optional
// caption, the check box (optionally mirrored into an integer of the
// caller), the radio button (a click always sets it) and the label toggle.
#ifndef TOOLKIT_GXTOGGLE_H
#define TOOLKIT_GXTOGGLE_H

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class VFrame;

// Toggle states.
#define TOGGLE_UP 0
#define TOGGLE_UPHI 1
#define TOGGLE_CHECKED 2
#define TOGGLE_DOWN 3
#define TOGGLE_CHECKEDHI 4

class GX_Toggle : public GX_SubWindow {
 public:
  GX_Toggle(int x, int y, VFrame **data, int value, const char *caption = "",
            int bottom_justify = 0, int font = MEDIUMFONT, int color = -1);
  virtual ~GX_Toggle();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int initialize() override;
  virtual int handle_event();

  int get_value() { return value; }
  int set_value(int value, int draw = 1);
  int update(int value, int draw = 1) { return set_value(value, draw); }
  int get_status() { return status; }
  int set_status(int value);
  int set_select_drag(int value);
  int set_underline(int number);
  int has_caption();
  int enable();
  int disable();
  int get_enabled() { return enabled; }
  int reposition_window(int x, int y);
  int set_images(VFrame **data);
  int draw_face();

  // The size and caption box of a toggle with these images and caption,
  // for dialogs that lay out before the toggle exists.
  static int calculate_extents(GX_WindowBase *window, VFrame **images,
                               int bottom_justify, int *text_line, int *w,
                               int *h, int *toggle_x, int *toggle_y,
                               int *text_x, int *text_y, int *text_w,
                               int *text_h, const char *caption);

  GX_StateImages images;
  GX_Pixmap *highlight_image;
  VFrame **data;
  char caption[GX_WIDGET_TEXT];
  int status;
  int value;
  int text_x, text_y, text_w, text_h, text_line;
  int bottom_justify;
  int font;
  int color;
  int select_drag;
  int enabled;
  int underline;
  int is_radial;
};

class GX_CheckBox : public GX_Toggle {
 public:
  GX_CheckBox(int x, int y, int *value, const char *caption = "",
              int font = MEDIUMFONT, int color = -1);
  GX_CheckBox(int x, int y, int value, const char *caption = "",
              int font = MEDIUMFONT, int color = -1);
  virtual ~GX_CheckBox();
  int handle_event() override;

  int *value_ptr;
};

class GX_Radial : public GX_Toggle {
 public:
  GX_Radial(int x, int y, int value, const char *caption = "",
            int font = MEDIUMFONT, int color = -1);
  virtual ~GX_Radial();
};

class GX_Label : public GX_Toggle {
 public:
  GX_Label(int x, int y, int value, int font = MEDIUMFONT, int color = -1);
  virtual ~GX_Label();
};

#endif
