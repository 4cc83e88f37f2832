// The viewer's tracking thread: while the viewer plays, every tick moves
// the viewer's selection, slider, clock and time bar, then its meters,
// under the viewer's lock alone.
#ifndef EDITOR_WINDOWS_VTRACKING_H
#define EDITOR_WINDOWS_VTRACKING_H

#include "editor/timeline/tracking.h"

class VWindow;

class VTracking : public Tracking {
 public:
  VTracking(MWindow *mwindow, VWindow *vwindow);
  PlaybackEngine *get_playback_engine() override;
  void update_tracker(double position) override;
  void update_meters(int64_t position) override;
  void stop_meters() override;
  void draw() override;
  VWindow *vwindow;
};

#endif
