// The thread that moves a playing window's cursors, clocks and meters: it
// wakes every 41 ms, asks the playback engine where playback is and hands
// the position to update_tracker. The compositor's and the viewer's
// trackers derive from it and choose the engine and what is drawn.
#ifndef EDITOR_TIMELINE_TRACKING_H
#define EDITOR_TIMELINE_TRACKING_H

#include <stdint.h>

#include <atomic>

#include "base/arraylist.h"
#include "base/thread.h"

class Condition;
class MWindow;
class MWindowGUI;
class PlaybackEngine;

// Milliseconds between two updates.
#define TRACKING_RATE 41

class Tracking : public Thread {
 public:
  Tracking(MWindow *mwindow);
  // Stops and joins a running thread, without the final update.
  ~Tracking() override;

  void create_objects();
  void run() override;
  // Starts following playback from POSITION seconds; ignored while running.
  virtual int start_playback(double position);
  // Stops, joins and shows the position of the moment; ignored when
  // stopped.
  virtual int stop_playback();
  virtual PlaybackEngine *get_playback_engine();
  virtual double get_tracking_position();
  virtual void update_tracker(double position);
  virtual void update_meters(int64_t position);
  virtual void stop_meters();
  virtual void draw();
  // The main timeline's column of a position in seconds.
  int get_pixel(double position);

  MWindow *mwindow;
  MWindowGUI *gui;
  std::atomic<int> done;
  Condition *startup_lock;
  double start_position;
  int cursor_pixel;
  int cursor_visible;
};

#endif
