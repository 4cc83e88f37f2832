// The compositor's tracking thread: while the compositor plays, every
// tick moves the compositor's slider and time bar, then the timeline's
// insertion point, clock, patch bay and cursor, then the meters, one
// window's lock at a time.
#ifndef EDITOR_WINDOWS_CTRACKING_H
#define EDITOR_WINDOWS_CTRACKING_H

#include "editor/timeline/tracking.h"

class CWindow;

class CTracking : public Tracking {
 public:
  CTracking(MWindow *mwindow, CWindow *cwindow);
  int start_playback(double position) override;
  int stop_playback() override;
  PlaybackEngine *get_playback_engine() override;
  void update_tracker(double position) override;
  void draw() override;
  // Scrolls the timeline when the cursor passed its middle in the
  // direction of play; 1 when it scrolled.
  int update_scroll(double position);
  // The pixels to scroll for POSITION on a timeline; 0 for none, negative
  // to the left.
  static int64_t scroll_distance(double position, int64_t zoom_sample, int64_t sample_rate,
                                 int canvas_w, int64_t view_start, int reverse);
  CWindow *cwindow;
};

#endif
