// The main window's progress service: long operations start a bar, advance
// it and stop it; the user may cancel. For now without a window: a bar
// keeps its title, total and position, and reports cancellation when asked
// to cancel.
#ifndef EDITOR_MAINWINDOW_MAINPROGRESS_H
#define EDITOR_MAINWINDOW_MAINPROGRESS_H

#include <stdint.h>

#include "base/timer.h"

class MWindow;

#define MAINPROGRESS_TITLE_SIZE 1024

class MainProgressBar {
 public:
  MainProgressBar(const char *title, int64_t length);
  ~MainProgressBar();

  // Nonzero when the user cancelled.
  int update(int64_t value);
  int update_title(const char *title);
  int update_length(int64_t length);
  int is_cancelled();
  void cancel();
  // The elapsed time as "H:MM:SS".
  void get_time(char *text);
  void stop_progress();

  char title[MAINPROGRESS_TITLE_SIZE];
  int64_t length;
  int64_t position;
  int cancelled;
  int stopped;
  Timer timer;
};

class MainProgress {
 public:
  MainProgress(MWindow *mwindow);
  ~MainProgress();

  // A new bar the caller stops and deletes.
  MainProgressBar *start_progress(const char *text, int64_t total_length,
                                  int use_window = 0);

  MWindow *mwindow;
};

#endif
