// A rotary knob: one image per state and a needle from the centre to the
// rim. It is turned by dragging around its centre, by the wheel or by the
// arrow keys. GX_Pot sees the value only as a share of the range, 0 at the
// lower left (225 degrees) to 1 at the lower right (-45 degrees); the
// float, integer, frequency and percentage pots give it a value.
#ifndef TOOLKIT_GXPOT_H
#define TOOLKIT_GXPOT_H

#include <stdint.h>

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class VFrame;

#define POT_UP 0
#define POT_HIGH 1
#define POT_DN 2
#define POT_STATES 3

#define POT_CAPTION 4096

class GX_Pot : public GX_SubWindow {
 public:
  GX_Pot(int x, int y, VFrame **images = 0);
  virtual ~GX_Pot();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int keypress_event() override;
  int initialize() override;

  virtual float get_percentage();
  virtual int percentage_to_value(float percentage);
  virtual int handle_event();
  virtual const char *get_caption();
  virtual int increase_value();
  virtual int decrease_value();

  int set_data(VFrame **images);
  static int calculate_h();
  int reposition_window(int x, int y);
  int set_use_caption(int value);
  int draw();
  int show_value_tooltip();

  static float percentage_to_angle(float percentage);
  static float angle_to_percentage(float angle);
  // The angle in [0, 360) of the point DX, DY from the centre (y down),
  // counter-clockwise from the positive x axis.
  static float offset_to_angle(int dx, int dy);
  // The pointer angle at X, Y of the pot's window.
  float coords_to_angle(int x, int y);
  // The needle's two ends for ANGLE.
  void angle_to_coords(int &x1, int &y1, int &x2, int &y2, float angle);

  VFrame **images;
  GX_StateImages pixmaps;
  char caption[POT_CAPTION];
  int status;
  int64_t tooltip_wait;
  float angle_correction;
  float start_cursor_angle;
  float start_needle_angle;
  float prev_angle;
  float angle_offset;
  int use_caption;
};

class GX_FPot : public GX_Pot {
 public:
  GX_FPot(int x, int y, float value, float minvalue, float maxvalue,
          VFrame **images = 0);

  float get_percentage() override;
  int percentage_to_value(float percentage) override;
  const char *get_caption() override;
  int increase_value() override;
  int decrease_value() override;

  float get_value() { return value; }
  int set_precision(float precision);
  int update(float value);
  int update(float value, float minvalue, float maxvalue);

  float value, minvalue, maxvalue;
  float precision;
};

class GX_IPot : public GX_Pot {
 public:
  GX_IPot(int x, int y, int64_t value, int64_t minvalue, int64_t maxvalue,
          VFrame **images = 0);

  float get_percentage() override;
  int percentage_to_value(float percentage) override;
  const char *get_caption() override;
  int increase_value() override;
  int decrease_value() override;

  int64_t get_value() { return value; }
  int update(int64_t value);
  int update(int64_t value, int64_t minvalue, int64_t maxvalue);

  int64_t value, minvalue, maxvalue;
};

// A frequency chosen from the frequency table: the value is a table
// position, 0 to 1024.
class GX_QPot : public GX_Pot {
 public:
  GX_QPot(int x, int y, int64_t frequency, VFrame **images = 0);

  float get_percentage() override;
  int percentage_to_value(float percentage) override;
  const char *get_caption() override;
  int increase_value() override;
  int decrease_value() override;

  // The frequency in Hz.
  int64_t get_value();
  int update(int64_t frequency);

  int64_t value, minvalue, maxvalue;
};

class GX_PercentagePot : public GX_Pot {
 public:
  GX_PercentagePot(int x, int y, float value, float minvalue, float maxvalue,
                   VFrame **images = 0);

  float get_percentage() override;
  int percentage_to_value(float percentage) override;
  const char *get_caption() override;
  int increase_value() override;
  int decrease_value() override;

  float get_value() { return value; }
  int update(float value);

  float value, minvalue, maxvalue;
};

#endif
