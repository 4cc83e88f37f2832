// An audio level bar on a decibel scale: lit from its start up to the
// level, with the recent peak held as a short lit band, an over sign after
// clipping, and beside a vertical bar a column of decibel titles and ticks.
#ifndef TOOLKIT_GXMETER_H
#define TOOLKIT_GXMETER_H

#include "base/arraylist.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"

class VFrame;

#define METER_VERT 0
#define METER_HORIZ 1

// Levels arrive as linear amplitudes and show in dB; other modes freeze the
// display.
#define METER_DB 0
#define METER_INT 1

// Image numbers.
#define METER_NORMAL 0
#define METER_GREEN 1
#define METER_RED 2
#define METER_YELLOW 3
#define METER_WHITE 4
#define METER_OVER 5
#define METER_TYPES 6

class GX_Meter : public GX_SubWindow {
 public:
  GX_Meter(int x, int y, int orientation, int pixels, int min, int max,
           int mode, int use_titles, int over_delay, int peak_delay);
  virtual ~GX_Meter();

  int button_press_event() override;
  int initialize() override;

  int set_images(VFrame **images);
  int update(float level, int over);
  int reset();
  int reset_over();
  int set_delays(int over_delay, int peak_delay);
  int change_format(int mode, int min, int max);
  int reposition_window(int x, int y, int pixels);
  static int get_title_w();
  static int get_meter_w();
  int level_to_pixel(float level);
  // Fills the tick and title lists and the three colour divisions from
  // the scale and the length.
  int get_divisions();
  int draw_titles();
  int draw_face();

  // The image whose colour lights position X, or METER_NORMAL when unlit.
  int color_at(int x, int level_pixel, int peak_pixel);

  GX_StateImages pixmaps;
  int orientation;
  int pixels;
  int low_division, medium_division, high_division;
  int use_titles;
  ArrayList<int> tick_pixels;
  ArrayList<int> title_pixels;
  ArrayList<char *> db_titles;
  float level, peak;
  int mode;
  int min, max;
  int peak_timer;
  int over_count;
  int over_delay, peak_delay;

 private:
  VFrame **source_images();
  void clear_titles();
};

#endif
