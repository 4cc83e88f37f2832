#include "editor/mainwindow/mainprogress.h"

#include <stdio.h>

MainProgressBar::MainProgressBar(const char *title, int64_t length)
    : length(length), position(0), cancelled(0), stopped(0) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
  timer.update();
}

MainProgressBar::~MainProgressBar() {}

int MainProgressBar::update(int64_t value) {
  position = value;
  return cancelled;
}

int MainProgressBar::update_title(const char *title) {
  snprintf(this->title, sizeof(this->title), "%s", title ? title : "");
  return cancelled;
}

int MainProgressBar::update_length(int64_t length) {
  this->length = length;
  return cancelled;
}

int MainProgressBar::is_cancelled() { return cancelled; }

void MainProgressBar::cancel() { cancelled = 1; }

void MainProgressBar::get_time(char *text) {
  int64_t seconds = timer.get_scaled_difference(1);
  sprintf(text, "%d:%02d:%02d", (int)(seconds / 3600), (int)(seconds / 60 % 60),
          (int)(seconds % 60));
}

void MainProgressBar::stop_progress() { stopped = 1; }

MainProgress::MainProgress(MWindow *mwindow) : mwindow(mwindow) {}

MainProgress::~MainProgress() {}

MainProgressBar *MainProgress::start_progress(const char *text,
                                              int64_t total_length,
                                              int use_window) {
  return new MainProgressBar(text, total_length);
}
