// The playback engine the main window's transport drives while no
// compositor window exists to own one: it plays the project's audio to the
// session's audio device and renders video to no canvas. Its tracker moves
// the main window's insertion point, clock and patch bay with playback.
// The controller makes it at start-up and deletes it.
#ifndef EDITOR_MAINWINDOW_MAINPLAYBACK_H
#define EDITOR_MAINWINDOW_MAINPLAYBACK_H

#include "editor/engine/playbackengine.h"
#include "editor/timeline/tracking.h"

class MainPlayback;

class MainTracking : public Tracking {
 public:
  MainTracking(MWindow *mwindow, MainPlayback *playback);

  // The insertion point stays shown, without blinking, while tracking runs.
  int start_playback(double position) override;
  int stop_playback() override;
  PlaybackEngine *get_playback_engine() override;
  // The selection becomes POSITION; the clock, the patch bay, the cursor
  // and the zoom bar's clocks follow; then the meters.
  void update_tracker(double position) override;
  // The cursor is the main window's own: nothing else is drawn.
  void draw() override;

  MainPlayback *playback;
};

class MainPlayback : public PlaybackEngine {
 public:
  explicit MainPlayback(MWindow *mwindow);
  ~MainPlayback() override;

  // Playback starts: the track canvas stops the cursor's blinking and the
  // tracker starts at the tracking position. Playback ends: it stops.
  void init_cursor() override;
  void stop_cursor() override;
  int brender_available(long position) override;
  // The first failure of a run reaches the user in the error window.
  void audio_unavailable(const char *text) override;
  int audio_failure_shown = 0;

  MainTracking *tracking;
};

#endif
