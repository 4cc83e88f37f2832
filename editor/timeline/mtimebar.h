// The main window's time ruler, above the track canvas and on its scale
// (the view start and samples per pixel), so its columns line up with the
// tracks. It draws the time texts and ticks in the project's time format
// at a spacing chosen from the zoom, shows how far background rendering
// got, and stops the main transport before a click changes the selection.
#ifndef EDITOR_TIMELINE_MTIMEBAR_H
#define EDITOR_TIMELINE_MTIMEBAR_H

#include "editor/timeline/timebar.h"

class MWindowGUI;

class MTimeBar : public TimeBar {
 public:
  MTimeBar(MWindow *mwindow, MWindowGUI *gui, int x, int y, int w, int h);
  ~MTimeBar() override;

  // Seconds between two texts for a smallest spacing of MIN seconds, and
  // between two ticks, for a time format; SECONDS_PER_PIXEL is the zoom.
  static void get_spacing(double min, int time_format, double frame_rate,
                          double frames_per_foot, double seconds_per_pixel,
                          double &text_spacing, double &tick_spacing);

  void draw_time() override;
  void draw_range() override;
  void select_label(double position) override;
  void stop_playback() override;
  int test_preview(int do_it) override;
  int64_t position_to_pixel(double position) override;
  int resize_event();

  MWindowGUI *mwindow_gui;
};

#endif
