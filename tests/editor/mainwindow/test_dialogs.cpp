// The go-to and track resize dialogs: the times and sizes they compute,
// and the dialogs run on their threads, typed into with xdotool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "editor/mainwindow/manualgoto.h"
#include "editor/mainwindow/resizetrackthread.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/editpopup.h"
#include "tests/editor/mainwindow/transport_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::ButtonBar;

// `target` needs no dialog here, so the rules are checked as plain arithmetic: '+' and '-' move
// from the current time and stop at 0, while '=' takes the entered time less the timecode offset.
TEST(ManualGotoTarget, SignsOffsetAndFrameAlignment) {
  vztest::TopEDL project;
  MWindow mwindow;
  mwindow.edl = &project.edl;
  EDLSession *session = project.edl.session;
  // At 25 frames a second a frame lasts 0.04 s, which the rounding rows rely on: 1.013 s is 25.325
  // frames and goes to frame 25 (1.0), while 1.03 s is 25.75 frames and goes to frame 26 (1.04).
  session->frame_rate = 25;
  const struct {
    const char *what;
    int offset_seconds, on_frames;
    double current, entered;
    char sign;
    double expected;
  } cases[] = {
      {"ten seconds later", 0, 0, 5, 10, '+', 15},
      {"back beyond the start stops at 0", 0, 0, 5, 10, '-', 0},
      {"absolute time", 0, 0, 5, 42.5, '=', 42.5},
      {"absolute time means the time shown", 10, 0, 5, 60, '=', 50},
      {"relative times ignore the offset", 10, 0, 5, 1, '+', 6},
      {"rounded to a frame", 0, 1, 1.0, 0.013, '+', 1.0},
      {"rounded up to a frame", 0, 1, 1.0, 0.03, '+', 1.04},
  };
  for (const auto &c : cases) {
    // The offset counts only for '=': with 10 here, an entered 60 gives 60 - 10 = 50, yet 5 '+' 1
    // stays 6.
    session->timecode_offset[1] = c.offset_seconds;
    session->cursor_on_frames = c.on_frames;
    EXPECT_NEAR(ManualGoto::target(&mwindow, c.current, c.entered, c.sign), c.expected, 1e-9)
        << c.what;
  }
  // The EDL belongs to `project`, and `mwindow` is destroyed first, so the borrowed pointer is
  // dropped before its destructor runs.
  mwindow.edl = nullptr;
}

TEST_F(ButtonBar, GotoDialogMovesTheCursorToTheTypedTime) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  LocalSession *local = project.edl.local_session;
  // Start and end are both 5, a bare cursor, which is the time the dialog must open with.
  locked([&] {
    local->set_selectionstart(5);
    local->set_selectionend(5);
    return 0;
  });
  EditManualGoto *button = gui->mbuttons->edit->mangoto;
  click(button);
  ManualGoto *dialog = button->mangoto;
  // The dialog comes up on another thread. The null check has to come first, since `get_hidden` is
  // reached through the same pointer.
  ASSERT_TRUE(vztest::wait_until([&] {
    return locked([&] { return dialog->gotowindow != nullptr; }) &&
           !dialog->gotowindow->get_hidden();
  }));
  ManualGotoWindow *window = dialog->gotowindow;
  // Copies the boxes into a string under the window's lock, because the dialog's own thread
  // changes them while keys arrive.
  auto texts = [&] {
    window->lock_window("test");
    std::string result = std::string(window->signtitle->get_text()) + " " +
                         window->hours->get_text() + ":" + window->minutes->get_text() + ":" +
                         window->seconds->get_text() + "." + window->msecs->get_text();
    window->unlock_window();
    return result;
  };
  EXPECT_EQ(texts(), "= 0:00:05.000");
  // Typed over the dialog: a sign, a digit that replaces the selected
  // hours and moves on, minutes past their bound, seconds.
  std::string id = vztest::window_id(window->win);
  // The 0 fills the hours, so 7 and 5 both land in the minutes as 75, held at 59. The seconds
  // still show the 05 they opened with.
  ASSERT_EQ(0, server.run("xdotool mousemove --window " + id +
                          " 100 40 sleep 0.2 type --delay 80 '+075'"));
  // The full minutes box hands the focus on, which holds them at 59.
  EXPECT_TRUE(vztest::wait_until([&] { return texts().rfind("+ 0:59:05", 0) == 0; })) << texts();
  ASSERT_EQ(0, server.run("xdotool type --delay 80 10"));
  // `rfind` with position 0 is a prefix test, so the milliseconds are left out of the comparison.
  EXPECT_TRUE(vztest::wait_until([&] { return texts().rfind("+ 0:59:10", 0) == 0; })) << texts();
  // OK: 59 min 10 s after 5 s.
  window->lock_window("test");
  window->set_done(0);
  window->unlock_window();
  // 59 * 60 + 10 + 5 = 3555, a whole number that a double holds exactly, so == is enough. The move
  // happens after the dialog closes, hence the polling.
  EXPECT_TRUE(vztest::wait_until([&] {
    return locked([&] { return local->get_selectionstart(1) == 3555.0; });
  })) << local->get_selectionstart(1);
  EXPECT_EQ(local->get_selectionend(1), 3555.0);

  // Opening it again refills it with the current position.
  click(button);
  // 3555 s reads as 0:59:15, and the sign is back to '=' although '+' was used last time.
  EXPECT_TRUE(vztest::wait_until([&] { return texts() == "= 0:59:15.000"; })) << texts();
  window->lock_window("test");
  window->set_done(1);
  window->unlock_window();
}

TEST(ManualGotoBoxes, EnteredTimesRoundTrip) {
  // Only the boxes' texts are used: a dialog that is never shown.
  vztest::ToolkitServer server;
  VZ_START_SERVER(server, 640, 480);
  vztest::TopEDL project;
  MWindow mwindow;
  mwindow.edl = &project.edl;
  ManualGoto thread(&mwindow, nullptr);
  ManualGotoWindow window(&mwindow, &thread);
  window.create_objects();
  const struct {
    double seconds;
    const char *shown;
    double read;
  } cases[] = {
      {3723.456, "1:02:03.456", 3723.456},
      {-75.5, "0:01:15.500", 75.5},
      // Hours hold at 9.
      {36000 + 61, "9:01:01.000", 32461},
  };
  // The sign is not kept: -75.5 shows as 1 min 15.5 s and reads back positive. 36061 s would be
  // 10:01:01; with the hours held at 9 it reads back as 9 * 3600 + 61 = 32461.
  for (const auto &c : cases) {
    window.set_entered_position_sec(c.seconds);
    std::string shown = std::string(window.hours->get_text()) + ":" + window.minutes->get_text() +
                        ":" + window.seconds->get_text() + "." + window.msecs->get_text();
    EXPECT_EQ(shown, c.shown) << c.seconds;
    EXPECT_NEAR(window.get_entered_position_sec(), c.read, 1e-9) << c.seconds;
  }
  mwindow.edl = nullptr;
}

TEST_F(ButtonBar, ResizeDialogKeepsSizesAndScalesTogether) {
  Track *video = track(2);
  ASSERT_TRUE(video);
  video->track_w = 720;
  video->track_h = 576;
  ResizeTrackThread thread(&mwindow, 2);
  // `w1` and `h1` stay at 720x576 as the base of the scales, while `w` and `h` follow the edits.
  thread.w = thread.w1 = 720;
  thread.h = thread.h1 = 576;
  ResizeTrackWindow window(&mwindow, &thread, 0, 0);
  window.create_objects();
  auto boxes = [&] {
    return std::string(window.w->get_text()) + "x" + window.h->get_text() + " " +
           window.w_scale->get_text() + "x" + window.h_scale->get_text();
  };
  EXPECT_EQ(boxes(), "720x576 1.0000x1.0000");
  const struct {
    const char *what;
    GX_TextBox *box;
    const char *text;
    const char *expected;
  } edits[] = {
      {"half the width", window.w_scale, "0.5", "360x576 0.5x1.0000"},
      {"a width typed", window.w, "721", "721x576 1.0014x1.0000"},
      {"a scale truncates", window.h_scale, "0.333", "721x191 1.0014x0.333"},
  };
  // The rows build on each other, so their order matters. 0.5 * 720 gives 360, 721 / 720 shows as
  // 1.0014, and 0.333 * 576 = 191.8 is cut to 191. The edited box keeps its text as typed.
  for (const auto &e : edits) {
    e.box->update(e.text);
    // `update` only sets the text; the handler that recalculates the partner box is called by
    // hand.
    e.box->handle_event();
    EXPECT_EQ(boxes(), e.expected) << e.what;
  }
  // Puts a known size back before the swap, whose scales are again taken from the base: 576 / 720
  // = 0.8 and 720 / 576 = 1.25.
  thread.w = 720;
  thread.h = 576;
  ResizeTrackSwap swap(&window, &thread, 0, 0);
  swap.handle_event();
  EXPECT_EQ(boxes(), "576x720 0.8000x1.2500");
}

// The dialog on its thread: OK resizes the track it was opened for.
TEST_F(ButtonBar, ResizeDialogAppliesTheTypedSizeOnOk) {
  Track *video = track(2);
  ASSERT_TRUE(video);
  video->track_w = 720;
  video->track_h = 576;
  show_and_run();
  ResizeTrackThread thread(&mwindow, 2);
  thread.start_window(video, 2);
  // The dialog's thread publishes `window` through an atomic, so it must be seen non-null before
  // it is used.
  ASSERT_TRUE(vztest::wait_until([&] { return thread.window.load() != nullptr; }));
  ResizeTrackWindow *window = thread.window;
  window->lock_window("test");
  window->w->update("640");
  window->w->handle_event();
  window->h->update("480");
  window->h->handle_event();
  window->set_done(0);
  window->unlock_window();
  EXPECT_TRUE(vztest::wait_until([&] {
    return locked([&] { return video->track_w == 640 && video->track_h == 480; });
  })) << video->track_w
      << "x" << video->track_h;
  // `thread` lives on this stack frame, so its run must end before the test returns.
  thread.join();
}

// The edit popup's "Resize track..." opens the dialog for its track, and
// a size entered there resizes that track on OK.
TEST_F(ButtonBar, ResizeTrackItemOpensTheDialogForItsTrack) {
  Track *video = track(2);
  ASSERT_TRUE(video);
  video->track_w = 720;
  video->track_h = 576;
  show_and_run();
  // The popup has to be given the track first, since the item's handler takes no argument and acts
  // on what `update` stored.
  locked([&] {
    gui->edit_menu->update(video, nullptr);
    return gui->edit_menu->resize_option->handle_event();
  });
  ResizeTrackThread *thread = mwindow.resize_track_thread;
  ASSERT_TRUE(thread);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->window.load() != nullptr; }));
  ResizeTrackWindow *window = thread->window;
  auto boxes = [&] {
    window->lock_window("test");
    std::string result = std::string(window->w->get_text()) + "x" + window->h->get_text() + " " +
                         window->w_scale->get_text() + "x" + window->h_scale->get_text();
    window->unlock_window();
    return result;
  };
  EXPECT_EQ(boxes(), "720x576 1.0000x1.0000");
  EXPECT_EQ(thread->track_number, 2);
  // A second request while it is open keeps the one dialog.
  locked([&] {
    mwindow.start_resize_track(video, 2);
    return 0;
  });
  EXPECT_EQ(mwindow.resize_track_thread, thread);
  EXPECT_EQ(thread->window.load(), window);
  window->lock_window("test");
  window->w->update("640");
  window->w->handle_event();
  window->unlock_window();
  // Only the width was edited: 640 / 720 shows as 0.8889, and the height and its scale stay
  // untouched.
  EXPECT_EQ(boxes(), "640x576 0.8889x1.0000");
  window->lock_window("test");
  window->set_done(0);
  window->unlock_window();
  EXPECT_TRUE(vztest::wait_until([&] {
    return locked([&] { return video->track_w == 640 && video->track_h == 576; });
  })) << video->track_w
      << "x" << video->track_h;
  // Waits for the dialog's thread to finish before the fixture it works on is torn down.
  thread->join();
}

}  // namespace
