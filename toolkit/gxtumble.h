// Tumblers: an up arrow in the upper half and a down arrow in the lower
// half of a small window. A press steps once at once and then repeatedly
// while held; the wheel steps once per turn. The integer and float kinds
// step the number shown in a text box within limits.
#ifndef TOOLKIT_GXTUMBLE_H
#define TOOLKIT_GXTUMBLE_H

#include <stdint.h>

#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class GX_TextBox;
class VFrame;

// Tumbler states.
#define TUMBLE_UP 0
#define TUMBLE_UPHI 1
#define TUMBLEBOTTOM_DN 2
#define TUMBLETOP_DN 3

class GX_Tumbler : public GX_SubWindow {
 public:
  GX_Tumbler(int x, int y, VFrame **data = 0);
  virtual ~GX_Tumbler();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int initialize() override;
  virtual int handle_up_event();
  virtual int handle_down_event();
  virtual int set_boundaries(int64_t min, int64_t max);
  virtual int set_boundaries(float min, float max);
  virtual int set_increment(float value);
  virtual int set_log_floatincrement(int value);

  int set_images(VFrame **data);
  int update_bitmaps(VFrame **data);
  int reposition_window(int x, int y, int w = -1, int h = -1);
  int get_status() { return status; }
  int draw_face();

  GX_StateImages images;
  int status;
  int64_t repeat_count;
  VFrame **data;

 private:
  // Whether this tumbler started the repeater, so that only it stops it.
  int repeat_started;
};

class GX_ITumbler : public GX_Tumbler {
 public:
  GX_ITumbler(GX_TextBox *textbox, int64_t min, int64_t max, int x, int y);
  virtual ~GX_ITumbler();

  int handle_up_event() override;
  int handle_down_event() override;
  using GX_Tumbler::set_boundaries;
  int set_boundaries(int64_t min, int64_t max) override;
  int set_increment(float value) override;

  int64_t min, max, increment;
  GX_TextBox *textbox;
};

class GX_FTumbler : public GX_Tumbler {
 public:
  GX_FTumbler(GX_TextBox *textbox, float min, float max, int x, int y);
  virtual ~GX_FTumbler();

  int handle_up_event() override;
  int handle_down_event() override;
  using GX_Tumbler::set_boundaries;
  int set_boundaries(float min, float max) override;
  int set_increment(float value) override;
  int set_log_floatincrement(int value) override;

  // The next value up or down from VALUE, before the limits.
  float step_up(float value);
  float step_down(float value);

  float min, max, increment;
  int log_floatincrement;
  GX_TextBox *textbox;
};

#endif
