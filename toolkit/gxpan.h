// The pan control: a small square showing the loudspeakers as dots on a
// circle and a stick dot. Pressing it opens a larger popup in which the
// stick is dragged; the stick's place gives one gain per output channel.
// The mapping itself lives in GX_PanMath so that code without a window
// uses the same arithmetic.
#ifndef TOOLKIT_GXPAN_H
#define TOOLKIT_GXPAN_H

#include <stdint.h>

#include "toolkit/gxpanmath.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class GX_Popup;
class RotateFrame;
class VFrame;

// Image numbers of the seven pan images.
#define PAN_UP 0
#define PAN_HI 1
#define PAN_POPUP 2
#define PAN_CHANNEL 3
#define PAN_STICK 4
#define PAN_CHANNEL_SMALL 5
#define PAN_STICK_SMALL 6
#define PAN_IMAGES 7

class GX_Pan : public GX_SubWindow, public GX_PanMath {
 public:
  GX_Pan(int x, int y, int virtual_r, float maxvalue, int total_values,
         int *value_positions, int stick_x, int stick_y, float *values);
  virtual ~GX_Pan();

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_leave_event() override;
  int cursor_enter_event() override;
  int deactivate() override;
  int initialize() override;
  virtual int handle_event();

  using GX_PanMath::stick_to_values;
  // The values of the current stick.
  int stick_to_values();

  int update(int stick_x, int stick_y);
  int change_channels(int new_channels, int *value_positions);
  int get_total_values() { return total_values; }
  float get_value(int channel);
  float *get_values() { return values; }
  int get_stick_x() { return stick_x; }
  int get_stick_y() { return stick_y; }
  // Opens the popup centred on the control (X or Y negative) or centred on
  // X, Y of the top-level window.
  int activate(int x, int y);
  int draw();
  int draw_popup();

  int virtual_r;
  float maxvalue;
  int total_values;
  float *values;
  int *value_positions;
  int *value_x, *value_y;
  int stick_x, stick_y;
  int x_origin, y_origin;
  int stick_x_origin, stick_y_origin;
  int active;
  int highlighted;
  GX_StateImages pixmaps;
  VFrame *temp_channel;
  RotateFrame *rotater;
  GX_Popup *popup;

 private:
  // Starts a drag from the pointer's place.
  void start_drag();
  void allocate(int total);
};

#endif
