/*
 * Shows how far a long operation has got, in the status bar or in a box of its own. start_progress
 * picks the display; from then on each call goes to the box if there is one, else to the status
 * bar, else it only keeps state. The worker calls update with its position and reads the cancel
 * state from the result, then calls stop_progress and end_progress. Bars and their owner point at
 * each other, so a bar unlinks itself when deleted.
 */
#include "editor/mainwindow/mainprogress.h"

#include <libintl.h>
#include <stdlib.h>

#include "base/timer.h"
#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/statusbar.h"
#include "toolkit/gxprogress.h"

#define _(text) gettext(text)

MainProgressBar::MainProgressBar(MWindow *mwindow, MainProgress *mainprogress)
    : progress_box(nullptr),
      progress_bar(nullptr),
      mwindow(mwindow),
      mainprogress(mainprogress),
      eta_timer(new Timer),
      last_eta(0),
      length(0),
      box_stopped(0) {}

MainProgressBar::~MainProgressBar() {
  if (progress_box) {
    if (!box_stopped) progress_box->stop_progress();
    delete progress_box;
  }
  // Clearing the slot lets the next start_progress take the status bar again.
  if (mainprogress->mwindow_progress == this) {
    mainprogress->mwindow_progress = nullptr;
  } else {
    ArrayList<MainProgressBar *> &bars = mainprogress->progress_bars;
    for (int i = 0; i < bars.total; i++) {
      if (bars.values[i] != this) continue;
      // Closes the gap and keeps the order: removing B from A, B, C leaves A, C.
      for (int j = i; j + 1 < bars.total; j++)
        bars.values[j] = bars.values[j + 1];
      bars.total--;
      break;
    }
  }
  delete eta_timer;
}

void MainProgressBar::start() {
  if (progress_box) progress_box->start();
  eta_timer->update();
  last_eta = 0;
}

std::string MainProgressBar::eta_text(double elapsed, int64_t length,
                                      int64_t position) {
  // Scales the elapsed time to the whole length and subtracts what has passed: 30 s at 250 of 1000
  // gives 120 - 30 = 90, shown as 0:01:30. Position 0 would divide by zero and yields 0 instead; a
  // position beyond the length would go negative and is raised to 0.
  double eta = position > 0.001 ? elapsed * length / position - elapsed : 0;
  if (eta < 0) eta = 0;
  char text[64];
  Units::totext(text, eta, TIME_H_MM_SS, 0, 0, 0);
  return text;
}

int MainProgressBar::update(int64_t position) {
  int64_t elapsed = eta_timer->get_difference();
  // Limits caption changes to one per second or so, however often the worker calls; the bar itself
  // moves on every call.
  if (elapsed - last_eta > 1000) {
    std::string eta = eta_text(elapsed / 1000.0, length, position);
    std::string format = _("%s ETA: %s");
    // The caption may hold any text: it is put in whole, not formatted.
    std::string text;
    // A translation may place the two slots anywhere, but the first takes the caption and the
    // second the time. With "%s ETA: %s" they are found at 0 and 8, and the text between them is
    // kept. A translation with fewer than two slots falls back to the fixed wording.
    size_t first = format.find("%s");
    size_t second = first == std::string::npos ? std::string::npos
                                               : format.find("%s", first + 2);
    if (second == std::string::npos) {
      text = default_title + " ETA: " + eta;
    } else {
      text = format.substr(0, first) + default_title +
             format.substr(first + 2, second - first - 2) + eta +
             format.substr(second + 2);
    }
    // Passing 0 leaves default_title alone; otherwise the next round would append a second time to
    // a caption that already has one.
    update_title(text.c_str(), 0);
    last_eta = elapsed;
  }
  if (progress_box) {
    progress_box->update(position, 1);
  } else if (progress_bar) {
    mainprogress->gui->lock_window("MainProgressBar::update");
    progress_bar->update(position);
    mainprogress->gui->unlock_window();
  }
  return is_cancelled();
}

void MainProgressBar::update_length(int64_t length) {
  this->length = length;
  if (progress_box) {
    progress_box->update_length(length, 1);
  } else if (progress_bar) {
    mainprogress->gui->lock_window("MainProgressBar::update_length");
    progress_bar->update_length(length);
    mainprogress->gui->unlock_window();
  }
}

void MainProgressBar::update_title(const char *text, int default_) {
  if (!text) text = "";
  if (default_) default_title = text;
  shown_title = text;
  if (progress_box) {
    progress_box->update_title(text, 1);
  } else if (progress_bar) {
    mainprogress->gui->lock_window("MainProgressBar::update_title");
    mainprogress->gui->show_message(text, -1);
    mainprogress->gui->unlock_window();
  }
}

// A box has its own cancel state, while the status bar's is shared through the owner. A bar with
// neither is never cancelled.
int MainProgressBar::is_cancelled() {
  if (progress_box) return progress_box->is_cancelled();
  if (mainprogress->mwindow_progress == this) return mainprogress->cancelled;
  return 0;
}

void MainProgressBar::stop_progress() {
  if (progress_box) {
    if (!box_stopped) progress_box->stop_progress();
    // Keeps a second call, and the destructor, from stopping the box again.
    box_stopped = 1;
  } else if (progress_bar) {
    MWindowGUI *gui = mainprogress->gui;
    gui->lock_window("MainProgressBar::stop_progress");
    progress_bar->update(0);
    if (gui->statusbar) gui->statusbar->default_message();
    gui->unlock_window();
  }
}

double MainProgressBar::get_time() {
  return (double)(eta_timer->get_difference() / 1000);
}

void MainProgressBar::get_time(std::string &text) {
  char buffer[64];
  Units::totext(buffer, get_time(), TIME_H_MM_SS, 0, 0, 0);
  text = buffer;
}

MainProgress::MainProgress(MWindow *mwindow, MWindowGUI *gui)
    : mwindow(mwindow), gui(gui), mwindow_progress(nullptr), cancelled(0) {}

MainProgress::~MainProgress() {}

MainProgressBar *MainProgress::start_progress(const char *text,
                                              int64_t total_length,
                                              int use_window) {
  if (!text) text = "";
  MainProgressBar *result = new MainProgressBar(mwindow, this);
  // The slot is taken even when there is no window, so a second progress started meanwhile goes to
  // the list.
  if (!use_window && !mwindow_progress) {
    mwindow_progress = result;
    if (gui && gui->statusbar) {
      result->progress_bar = gui->statusbar->main_progress;
      gui->lock_window("MainProgress::start_progress");
      result->progress_bar->update_length(total_length);
      gui->unlock_window();
    }
    result->update_title(text, 1);
    // A cancel left over from an earlier operation must not end this one.
    cancelled = 0;
  } else {
    progress_bars.append(result);
    int x = -1, y = -1;
    if (gui) {
      x = gui->get_abs_cursor_x(1);
      y = gui->get_abs_cursor_y(1);
    }
    // Without a window to show it in, the box only keeps its state.
    if (gui || getenv("DISPLAY"))
      result->progress_box = new GX_ProgressBox(x, y, text, total_length);
  }
  // The length is needed for the time left and the title for its caption, so both are set before
  // the clock starts.
  result->length = total_length;
  result->default_title = text;
  result->start();
  return result;
}

// The destructor does the unlinking, and BAR is invalid afterwards. It does not reset the status
// bar, so stop_progress has to come first.
void MainProgress::end_progress(MainProgressBar *bar) { delete bar; }
