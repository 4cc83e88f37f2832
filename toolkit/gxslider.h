// A track with a knob that sets a value between a minimum and a maximum:
// dragged with button 1, nudged by the arrow keys or the wheel. GX_Slider
// holds what does not depend on the type of the value; the integer, float
// and percentage sliders give it one.
#ifndef TOOLKIT_GXSLIDER_H
#define TOOLKIT_GXSLIDER_H

#include <stdint.h>

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class VFrame;

// Image numbers of the six slider images.
#define SLIDER_KNOB_UP 0
#define SLIDER_KNOB_HI 1
#define SLIDER_KNOB_DN 2
#define SLIDER_BG_UP 3
#define SLIDER_BG_HI 4
#define SLIDER_BG_DN 5
#define SLIDER_IMAGES 6

// Values of status.
#define SLIDER_UP 0
#define SLIDER_HI 1
#define SLIDER_DN 2

#define SLIDER_CAPTION 4096

class GX_Slider : public GX_SubWindow {
 public:
  GX_Slider(int x, int y, int pixels, int pointer_motion_range, VFrame **images,
            int show_number, int vertical, int use_caption);
  virtual ~GX_Slider();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int keypress_event() override;
  int activate() override;
  int deactivate() override;
  int initialize() override;

  virtual int handle_event();
  virtual int value_to_pixel();
  virtual int increase_value();
  virtual int decrease_value();
  virtual int increase_value_big();
  virtual int decrease_value_big();
  virtual char *get_caption();
  virtual int init_selection(int cursor_x, int cursor_y);
  virtual int update_selection(int cursor_x, int cursor_y);

  int set_images(VFrame **images);
  static int get_span(int vertical);
  int get_button_pixels();
  int get_pointer_motion_range() { return pointer_motion_range; }
  int reposition_window(int x, int y, int w = -1, int h = -1);
  int draw_face();
  int show_value_tooltip();

  // The knob's offset for FRACTION of the range (0 at the minimum) on a
  // track W x H with a knob KNOB long: the maximum is at the right end or
  // at the top.
  static int knob_offset(double fraction, int w, int h, int knob, int vertical);
  // min_pixel for a drag that starts at pointer coordinate CURSOR with the
  // value at FRACTION of the range.
  static int drag_origin(double fraction, int cursor, int range, int vertical);
  // The fraction of the range the pointer at CURSOR stands for.
  static double drag_fraction(int cursor, int min_pixel, int range,
                              int vertical);

  VFrame **images;
  GX_StateImages pixmaps;
  int vertical;
  int pixels;
  int pointer_motion_range;
  int use_caption;
  int status;
  int button_down;
  int button_pixel;
  int min_pixel;
  int tooltip_wait;
  char caption[SLIDER_CAPTION];
  int active;

 protected:
  // The images in use: the caller's, else the defaults of the orientation.
  VFrame **source_images();
  // The knob position of the current value, as value_to_pixel sets it.
  int knob_for(double fraction);
  // After a key or wheel step: tell the owner, show the value, redraw.
  int stepped();
};

class GX_ISlider : public GX_Slider {
 public:
  GX_ISlider(int x, int y, int vertical, int pixels, int pointer_motion_range,
             int64_t minvalue, int64_t maxvalue, int64_t value,
             int use_caption = 0, VFrame **images = 0, int *output = 0);

  int handle_event() override;
  int value_to_pixel() override;
  int increase_value() override;
  int decrease_value() override;
  int increase_value_big() override;
  int decrease_value_big() override;
  char *get_caption() override;
  int init_selection(int cursor_x, int cursor_y) override;
  int update_selection(int cursor_x, int cursor_y) override;

  int64_t get_value() { return value; }
  int64_t get_length() { return maxvalue - minvalue; }
  int update(int64_t value);
  int update(int pointer_motion_range, int64_t value, int64_t minvalue,
             int64_t maxvalue);

  // The value a drag at FRACTION of the range gives, truncated toward zero
  // and kept inside the range.
  static int64_t fraction_to_value(double fraction, int64_t minvalue,
                                   int64_t maxvalue);

  int64_t minvalue, maxvalue, value;
  int *output;

 private:
  double fraction();
  int step(int64_t amount);
};

class GX_FSlider : public GX_Slider {
 public:
  GX_FSlider(int x, int y, int vertical, int pixels, int pointer_motion_range,
             float minvalue, float maxvalue, float value, int use_caption = 0,
             VFrame **images = 0);

  int value_to_pixel() override;
  int increase_value() override;
  int decrease_value() override;
  int increase_value_big() override;
  int decrease_value_big() override;
  char *get_caption() override;
  int init_selection(int cursor_x, int cursor_y) override;
  int update_selection(int cursor_x, int cursor_y) override;

  float get_value() { return value; }
  float get_length() { return maxvalue - minvalue; }
  int update(float value);
  int update(int pointer_motion_range, float value, float minvalue,
             float maxvalue);
  int set_precision(float precision);
  int set_pagination(float small_change, float big_change);

  // The value a drag at FRACTION of the range gives, on the PRECISION grid
  // and kept inside the range.
  static float fraction_to_value(double fraction, float minvalue,
                                 float maxvalue, float precision);

  float minvalue, maxvalue, value;
  float precision;
  float small_change, big_change;

 private:
  double fraction();
  int step(float amount);
};

class GX_PercentageSlider : public GX_FSlider {
 public:
  GX_PercentageSlider(int x, int y, int vertical, int pixels,
                      int pointer_motion_range, float minvalue, float maxvalue,
                      float value, int use_caption = 0, VFrame **images = 0);

  char *get_caption() override;
};

#endif
