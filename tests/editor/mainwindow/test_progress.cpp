// Progress of long operations in the main window's status bar, or in boxes
// of their own when the status bar is taken: the time left, the cancel
// button clicked on the server, and captions of any length.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/timer.h"
#include "editor/mainwindow/mainprogress.h"
#include "editor/mainwindow/statusbar.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxtitle.h"

namespace {

class Progress : public vztest::MainFrame {
 protected:
  void SetUp() override {
    vztest::MainFrame::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    progress.reset(new MainProgress(&mwindow, gui));
    mwindow.mainprogress = progress.get();
  }
  void TearDown() override {
    mwindow.mainprogress = nullptr;
    progress.reset();
    vztest::MainFrame::TearDown();
  }
  std::string status_text() {
    return locked([&] { return std::string(gui->statusbar->status_text->get_text()); });
  }
  // Moves the clock of BAR back by SECONDS, as if that much time passed.
  static void age(MainProgressBar *bar, int seconds) {
    bar->eta_timer->start_time.tv_sec -= seconds;
  }
  std::unique_ptr<MainProgress> progress;
};

TEST_F(Progress, StatusBarFirstThenBoxes) {
  MainProgressBar *first = progress->start_progress("Building index", 100);
  EXPECT_EQ(progress->mwindow_progress, first);
  EXPECT_FALSE(first->progress_box);
  EXPECT_EQ(first->progress_bar, gui->statusbar->main_progress);
  EXPECT_EQ(gui->statusbar->main_progress->get_length(), 100);
  EXPECT_EQ(status_text(), "Building index");
  first->update(40);
  EXPECT_EQ(gui->statusbar->main_progress->get_position(), 40);

  // The status bar is taken: the next one gets a box.
  MainProgressBar *second = progress->start_progress("Rendering", 50);
  ASSERT_TRUE(second->progress_box);
  EXPECT_EQ(progress->progress_bars.total, 1);
  EXPECT_EQ(status_text(), "Building index");

  first->stop_progress();
  EXPECT_EQ(status_text(), "Welcome to Vizavuv.");
  EXPECT_EQ(gui->statusbar->main_progress->get_position(), 0);
  delete first;
  EXPECT_EQ(progress->mwindow_progress, nullptr);

  // Free again, the status bar goes to the next one that asks, unless it
  // asks for a window of its own.
  MainProgressBar *boxed = progress->start_progress("Effect", 10, 1);
  EXPECT_TRUE(boxed->progress_box);
  EXPECT_EQ(progress->mwindow_progress, nullptr);
  MainProgressBar *third = progress->start_progress("Index again", 10);
  EXPECT_EQ(progress->mwindow_progress, third);
  EXPECT_EQ(progress->progress_bars.total, 2);

  second->stop_progress();
  progress->end_progress(second);
  EXPECT_EQ(progress->progress_bars.total, 1);
  EXPECT_EQ(progress->progress_bars.values[0], boxed);
  boxed->stop_progress();
  delete boxed;
  third->stop_progress();
  delete third;
  EXPECT_EQ(progress->progress_bars.total, 0);
  EXPECT_EQ(progress->mwindow_progress, nullptr);
}

TEST_F(Progress, TimeLeftAtMostOncePerSecond) {
  MainProgressBar *bar = progress->start_progress("Rendering", 1000);
  bar->update(0);
  EXPECT_EQ(status_text(), "Rendering") << "not a second yet";
  age(bar, 2);
  bar->update(0);
  EXPECT_EQ(status_text(), "Rendering ETA: 0:00:00") << "nothing done yet";
  // Within the second after, the text stays.
  bar->update(500);
  EXPECT_EQ(status_text(), "Rendering ETA: 0:00:00");
  age(bar, 2);
  // Four seconds for half of it: four more to go.
  bar->update(500);
  EXPECT_EQ(status_text(), "Rendering ETA: 0:00:04");
  // A new caption is what the time left follows.
  bar->update_title("Second pass", 1);
  EXPECT_EQ(status_text(), "Second pass");
  age(bar, 2);
  bar->update(750);
  EXPECT_EQ(status_text(), "Second pass ETA: 0:00:02");
  std::string elapsed;
  bar->get_time(elapsed);
  EXPECT_EQ(elapsed, "0:00:06");
  EXPECT_EQ(bar->get_time(), 6);
  bar->stop_progress();
  delete bar;
}

TEST(ProgressEstimate, TimeLeftText) {
  struct Case {
    double elapsed;
    int64_t length, position;
    const char *text;
  } cases[] = {
      {10, 100, 50, "0:00:10"}, {10, 100, 0, "0:00:00"},   {10, 100, 100, "0:00:00"},
      {7200, 3, 1, "4:00:00"},  {59, 1000, 10, "1:37:21"}, {5, 100, 200, "0:00:00"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MainProgressBar::eta_text(c.elapsed, c.length, c.position), c.text)
        << c.elapsed << " s at " << c.position << " of " << c.length;
}

// A caption far longer than any fixed buffer is kept whole, in the time
// left too; a caption holding "%s" is shown as it is.
TEST_F(Progress, CaptionsOfAnyLengthAreKeptWhole) {
  std::string caption = "/media/" + std::string(5000, 'r') + "/%s.mov";
  MainProgressBar *bar = progress->start_progress(caption.c_str(), 10);
  EXPECT_EQ(bar->default_title, caption);
  age(bar, 2);
  bar->update(5);
  EXPECT_EQ(bar->shown_title, caption + " ETA: 0:00:02");
  EXPECT_EQ(locked([&] { return gui->statusbar->message; }), caption + " ETA: 0:00:02");
  bar->stop_progress();
  delete bar;
}

// The user clicks the status bar's cancel button while a worker reports
// progress: the worker's next update returns 1 and it stops; the next
// operation starts uncancelled.
TEST_F(Progress, CancelButtonStopsTheWork) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  MainProgressBar *bar = progress->start_progress("Rendering", 1000000);
  std::atomic<bool> stopped{false};
  std::atomic<int64_t> reached{0};
  std::thread worker([&] {
    for (int64_t position = 0; position < 1000000; position++) {
      reached = position;
      if (bar->update(position)) {
        stopped = true;
        return;
      }
      usleep(1000);
    }
  });
  StatusBarCancel *cancel = gui->statusbar->cancel;
  int x = gui->statusbar->get_x() + cancel->get_x() + cancel->get_w() / 2;
  int y = gui->statusbar->get_y() + cancel->get_y() + cancel->get_h() / 2;
  ASSERT_EQ(0, server.run("xdotool mousemove --window " + vztest::window_id(gui->win) + " " +
                          std::to_string(x) + " " + std::to_string(y) + " click 1"));
  EXPECT_TRUE(vztest::wait_until([&] { return stopped.load(); }));
  worker.join();
  EXPECT_LT(reached, 1000000 - 1);
  locked([&] {
    bar->stop_progress();
    return 0;
  });
  delete bar;
  MainProgressBar *next = progress->start_progress("Next", 10);
  EXPECT_EQ(next->update(1), 0);
  next->stop_progress();
  delete next;
}

}  // namespace
