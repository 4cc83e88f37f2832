// Progress of long operations (index building, rendering, effect rendering).
// The first operation that asks gets the main window's status bar: its
// progress bar, its message line and its cancel button; every other one gets
// a progress box window of its own. Both show the time left once a second.
// Captions and the time-left text are growable: nothing is cut.
#ifndef EDITOR_MAINWINDOW_MAINPROGRESS_H
#define EDITOR_MAINWINDOW_MAINPROGRESS_H

#include <stdint.h>

#include <atomic>
#include <string>

#include "base/arraylist.h"

class GX_ProgressBar;
class GX_ProgressBox;
class MainProgress;
class MWindow;
class MWindowGUI;
class Timer;

class MainProgressBar {
 public:
  MainProgressBar(MWindow *mwindow, MainProgress *mainprogress);
  // Closes its box and forgets itself in its owner.
  ~MainProgressBar();
  MainProgressBar(const MainProgressBar &) = delete;
  MainProgressBar &operator=(const MainProgressBar &) = delete;

  // Moves the bar to POSITION; returns 1 when the user cancelled.
  int update(int64_t position);
  void update_length(int64_t length);
  // Shows TEXT; with DEFAULT_ nonzero it also becomes the caption that the
  // time-left text follows.
  void update_title(const char *text, int default_ = 1);
  int is_cancelled();
  // A box closes; the status bar goes back to its welcome message.
  void stop_progress();
  // Whole seconds since the start.
  double get_time();
  // The same as "H:MM:SS".
  void get_time(std::string &text);
  // The time left for POSITION after ELAPSED seconds, as "H:MM:SS".
  static std::string eta_text(double elapsed, int64_t length, int64_t position);
  // Starts the box's thread and the clock.
  void start();

  GX_ProgressBox *progress_box;
  GX_ProgressBar *progress_bar;
  MWindow *mwindow;
  MainProgress *mainprogress;
  std::string default_title;
  Timer *eta_timer;
  // Elapsed milliseconds when the time left was last shown.
  int64_t last_eta;
  int64_t length;
  // The last text shown for this progress.
  std::string shown_title;
  // The box's window was closed and its thread joined.
  int box_stopped;
};

class MainProgress {
 public:
  // GUI may be null: progress is then followed without a window.
  MainProgress(MWindow *mwindow, MWindowGUI *gui);
  ~MainProgress();

  // A running progress the caller stops and deletes. With USE_WINDOW 0 and
  // the status bar free it takes the status bar, else it opens a box.
  MainProgressBar *start_progress(const char *text, int64_t total_length,
                                  int use_window = 0);
  // Deletes BAR and forgets it.
  void end_progress(MainProgressBar *bar);

  MWindow *mwindow;
  MWindowGUI *gui;
  ArrayList<MainProgressBar *> progress_bars;
  MainProgressBar *mwindow_progress;
  // Set by the status bar's cancel button, cleared when a status-bar
  // progress starts; read by the worker.
  std::atomic<int> cancelled;
};

#endif
