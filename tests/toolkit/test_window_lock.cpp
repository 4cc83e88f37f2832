// The window lock shared by the threads of a window, repeat timers and
// tooltips (placement checked with xwininfo).
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <sstream>
#include <regex>

#include "base/gxsignals.h"
#include "base/mutex.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxrepeater.h"
#include "toolkit/gxsubwindow.h"

using namespace vztest;

namespace {

// Counts repeat events by duration; the handler runs on the loop's thread
// with the window locked.
class RepeatCounter {
 public:
  // The loop's thread adds while the test's thread polls count(), so the map has a mutex of its
  // own. Polling therefore works without taking the window lock and cannot hold up the loop.
  void add(int64_t duration) {
    std::lock_guard<std::mutex> guard(lock_);
    counts_[duration]++;
  }
  int count(int64_t duration) {
    std::lock_guard<std::mutex> guard(lock_);
    // operator[] inserts a zero for a duration not seen yet, so the answer is 0 rather than an
    // error. It also means that reading can change the map, which is why the mutex is needed here
    // too.
    return counts_[duration];
  }

 private:
  std::mutex lock_;
  std::map<int64_t, int> counts_;
};

class RepeatWindow : public GX_Window {
 public:
  explicit RepeatWindow(const std::string &display)
      : GX_Window("Repeats", 0, 0, 100, 100, -1, -1, 0, 0, 0, -1,
                  display.c_str(), 0) {}
  // Returns 0 so that the event is not consumed: child and window both have to count the same
  // repeat.
  int repeat_event(int64_t duration) override {
    counter.add(duration);
    // One-shot: busy_ms goes back to 0 at the end of the branch, so later repeats of the same
    // duration are only counted.
    if (busy_ms && duration == busy_duration) {
      // Busy without the window lock, as a handler that waits must be:
      // the repeaters can reach the queue meanwhile.
      unlock_window();
      std::this_thread::sleep_for(std::chrono::milliseconds(busy_ms));
      lock_window("RepeatWindow::repeat_event");
      // What the repeaters queued meanwhile.
      event_lock->lock("RepeatWindow::repeat_event");
      for (int i = 0; i < common_events->total; i++) {
        // The events are only looked at and stay in the queue, so the loop still handles them
        // after this handler returns.
        XEvent *event = common_events->values[i];
        if (event->type == ClientMessage &&
            event->xclient.message_type == repeat_atom)
          queued_while_busy[event->xclient.data.l[0]]++;
      }
      event_lock->unlock();
      // Cleared last, because the test waits for this 0 as the sign that queued_while_busy is
      // filled in.
      busy_ms = 0;
    }
    return 0;
  }
  // Copies a member while the window lock is held. The argument comes in by reference, so it is
  // not read until the copy below, after the lock has been taken.
  template <class T>
  T locked(const T &value) {
    lock_window("RepeatWindow::locked");
    T copy = value;
    unlock_window();
    return copy;
  }
  RepeatCounter counter;
  // Atomic because the test polls it without the window lock while the loop's thread clears it.
  std::atomic<int> busy_ms{0};
  int64_t busy_duration = 0;
  // Keyed by the duration that a repeat message carries in data.l[0]. A duration with no queued
  // message reads as 0.
  std::map<long, int> queued_while_busy;
};

class RepeatChild : public GX_SubWindow {
 public:
  RepeatChild() : GX_SubWindow(0, 0, 10, 10) {}
  int repeat_event(int64_t duration) override {
    counter.add(duration);
    return 0;
  }
  RepeatCounter counter;
};

}  // namespace

// Child and window take the same lock, so one thread may nest a take through either of them, and
// another thread gets in only after the last release.
TEST(WindowLock, LockIsReentrantForItsOwner) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Lock", 0, 0, 50, 50, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 0);
  auto *child = new GX_SubWindow(0, 0, 10, 10);
  window.add_subwindow(child);

  child->lock_window("test outer");
  window.lock_window("test inner");
  // Two takes are outstanding, yet the value is 1: it tells that the lock is held, not how deep.
  // The child sees it although the inner take went through the window.
  EXPECT_EQ(child->get_window_lock(), 1);
  window.unlock_window();
  // Another thread still has to wait: the outer take is not released yet.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    window.lock_window("test other");
    taken = true;
    window.unlock_window();
  });
  // Gives the other thread time to reach its lock_window call, so that a lock wrongly released by
  // the inner unlock would show up as taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(taken);
  // Must come before the join: the other thread cannot finish until this outer take is gone.
  child->unlock_window();
  other.join();
  EXPECT_TRUE(taken);

  // A window outside any tree reports and carries on.
  GX_SubWindow loose(0, 0, 5, 5);
  testing::internal::CaptureStdout();
  loose.lock_window("test");
  loose.unlock_window();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("GX_WindowBase::lock_window top_level NULL\n"),
            std::string::npos);
  EXPECT_NE(out.find("GX_WindowBase::unlock_window top_level NULL\n"),
            std::string::npos);
}

// Other threads draw into the window under its lock while its loop runs and
// the pointer moves: no deadlock and no X error.
TEST(WindowLock, OtherThreadsDrawWhileTheLoopRuns) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  RepeatWindow window(server.display());
  auto *child = new GX_SubWindow(10, 10, 40, 40);
  window.add_subwindow(child);
  window.set_repeat(10);
  // The error value is static and could still hold something from an earlier test in this process.
  GX_Resources::error = 0;
  LoopRunner loop(&window);

  std::atomic<int> drawn{0};
  std::vector<std::thread> drawers;
  for (int t = 0; t < 3; t++)
    drawers.emplace_back([&, t] {
      for (int i = 0; i < 150; i++) {
        // Odd rounds draw into the child and even ones into the window, so the threads compete for
        // one lock through two different objects.
        GX_WindowBase *target = (i & 1) ? (GX_WindowBase *)child : &window;
        target->lock_window("test drawer");
        // Multiplying by 0x010101 repeats one byte in all three channels: i = 1 and t = 2 give 9,
        // so 0x090909. The mask keeps the product within 0xffffff.
        target->set_color(0x010101 * ((i * 7 + t) & 0xff));
        target->draw_box(0, 0, 10 + t, 10);
        target->draw_text(2, 12, "lock");
        target->flash(1);
        target->unlock_window();
        drawn++;
      }
    });
  // Each run moves the pointer twice, for example to 20,30 inside the child, which covers 10 to 49
  // both ways, and then to 60,50 outside it. The loop thus gets crossings as well as motion.
  std::thread mover([&] {
    for (int i = 0; i < 5; i++)
      server.run("xdotool mousemove " + std::to_string(20 + i) +
                 " 30 mousemove 60 " + std::to_string(50 + i));
  });
  for (auto &thread : drawers) thread.join();
  mover.join();
  EXPECT_EQ(drawn, 450);

  window.lock_window("test");
  // X errors arrive asynchronously. The round trip makes the server work through the requests sent
  // so far, so an error they caused is reported before the check.
  XSync(window.display, False);
  window.unlock_window();
  EXPECT_EQ(GX_Resources::error, 0);
  EXPECT_GT(window.counter.count(10), 0);
  window.set_done(3);
  EXPECT_EQ(loop.join(), 3);
}

TEST(WindowLock, TakesAreRecordedForTheSignalDump) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Traced", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  // The record stays active for the rest of the process.
  static GX_Signals *signals = new GX_Signals;
  signals->initialize();
  window.lock_window("test location");
  testing::internal::CaptureStdout();
  GX_Signals::dump_locks();
  std::string held = testing::internal::GetCapturedStdout();
  window.unlock_window();
  testing::internal::CaptureStdout();
  GX_Signals::dump_locks();
  std::string released = testing::internal::GetCapturedStdout();
  EXPECT_NE(held.find("Traced test location *"), std::string::npos) << held;
  // Looks for the window's title only, as the dump may list other locks.
  EXPECT_EQ(released.find("Traced"), std::string::npos) << released;
}

TEST(WindowRepeat, UsersShareOneRepeaterPerDuration) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  RepeatWindow window(server.display());
  auto *child = new RepeatChild;
  window.add_subwindow(child);
  LoopRunner loop(&window);  // also runs the tooltip-delay repeater

  window.lock_window("test");
  // Two requests from the same child count as two users, so two unset_repeat calls are needed
  // later before the repeats stop.
  child->set_repeat(150);
  child->set_repeat(150);
  window.set_repeat(40);
  // Call with the window locked, since it walks the shared list. It counts by delay and not by
  // total because the loop's tooltip repeater can be in the list as well.
  auto repeaters_of = [&](int64_t delay) {
    int n = 0;
    for (int i = 0; i < window.repeaters->total; i++)
      if (window.repeaters->values[i]->delay == delay) n++;
    return n;
  };
  int of150 = repeaters_of(150), of40 = repeaters_of(40);
  window.unlock_window();
  EXPECT_EQ(of150, 1);
  EXPECT_EQ(of40, 1);

  // Every window of the tree sees both durations.
  ASSERT_TRUE(wait_until([&] {
    return child->counter.count(150) >= 2 && child->counter.count(40) >= 5;
  }));
  EXPECT_GE(window.counter.count(150), 2);
  EXPECT_GE(window.counter.count(40), 5);

  // One of the two users leaves: repeats keep coming.
  window.lock_window("test");
  child->unset_repeat(150);
  window.unlock_window();
  int before = child->counter.count(150);
  ASSERT_TRUE(
      wait_until([&] { return child->counter.count(150) >= before + 2; }));

  // The last one leaves: they stop (one may still be on its way).
  window.lock_window("test");
  child->unset_repeat(150);
  window.unlock_window();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  before = child->counter.count(150);
  // Three periods of 150 ms: a repeater that was still sending would raise the count in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(child->counter.count(150), before);

  // Asking again resumes the same thread.
  window.lock_window("test");
  // The repeater is looked up before set_repeat is called again, so it must have stayed in the
  // list without users. Had it been removed, old would be null and the comparison below would
  // fail.
  GX_Repeater *old = nullptr;
  for (int i = 0; i < window.repeaters->total; i++)
    if (window.repeaters->values[i]->delay == 150)
      old = window.repeaters->values[i];
  child->set_repeat(150);
  of150 = repeaters_of(150);
  window.unlock_window();
  EXPECT_EQ(of150, 1);
  ASSERT_TRUE(
      wait_until([&] { return child->counter.count(150) >= before + 2; }));
  window.lock_window("test");
  GX_Repeater *now = nullptr;
  for (int i = 0; i < window.repeaters->total; i++)
    if (window.repeaters->values[i]->delay == 150)
      now = window.repeaters->values[i];
  window.unlock_window();
  EXPECT_EQ(old, now);

  window.set_done(0);
  // Joining first means the loop's thread is gone, so the list can be read without the lock.
  loop.join();
  // The loop's end removes every repeater.
  EXPECT_EQ(window.repeaters->total, 0);
}

TEST(WindowRepeat, BusyLoopGetsOneMessageNotABacklog) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  RepeatWindow window(server.display());
  LoopRunner loop(&window);
  // A 40 ms repeat keeps the loop busy for 500 ms once; meanwhile the
  // 150 ms repeater queues one message, not three, and the 40 ms one none,
  // as its own message is still being handled.
  window.lock_window("test");
  // Both busy fields are set before the repeats are asked for, and under the lock, so the very
  // first 40 ms event finds them ready.
  window.busy_duration = 40;
  window.busy_ms = 500;
  window.set_repeat(150);
  window.set_repeat(40);
  window.unlock_window();
  ASSERT_TRUE(wait_until([&] { return window.busy_ms == 0; }));
  std::map<long, int> queued = window.locked(window.queued_while_busy);
  EXPECT_EQ(queued[150], 1);
  EXPECT_EQ(queued[40], 0);
  // Both go on afterwards.
  int n150 = window.counter.count(150), n40 = window.counter.count(40);
  ASSERT_TRUE(wait_until([&] {
    return window.counter.count(150) >= n150 + 2 &&
           window.counter.count(40) >= n40 + 3;
  }));
  window.set_done(0);
  loop.join();
}

TEST(WindowRepeat, NonPositiveDurationIsRefused) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Repeat", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  for (int duration : {0, -5}) {
    testing::internal::CaptureStdout();
    window.set_repeat(duration);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "GX_WindowBase::set_repeat duration=" +
                       std::to_string(duration) + "\n");
  }
  // No loop runs in this test, so there is no tooltip repeater either and the list must be
  // entirely empty.
  EXPECT_EQ(window.repeaters->total, 0);
  // Withdrawing a duration nobody asked for does nothing.
  window.unset_repeat(77);
  EXPECT_EQ(window.repeaters->total, 0);
}

namespace {

struct TreeEntry {
  std::string name;
  int w = 0, h = 0, x = 0, y = 0;
};

// Top-level windows under the root as xwininfo -tree lists them.
std::vector<TreeEntry> root_children(const ToolkitServer &server) {
  std::string out;
  server.run("xwininfo -root -tree", &out);
  std::vector<TreeEntry> result;
  // A line holding 0x200003 "Tips": () 300x200+100+80 +100+80 gives w 300, h 200, x 100 and y 80;
  // the second pair of offsets is ignored. The id must follow the leading blanks directly, which
  // skips the header lines. Negative offsets appear as +-5.
  std::regex line(
      "^\\s+0x[0-9a-f]+ (\\(has no "
      "name\\)|\"[^\"]*\").*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)");
  std::istringstream in(out);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (std::regex_search(text, m, line)) {
      TreeEntry e;
      // A real name keeps its quotation marks; a nameless window has the text (has no name).
      e.name = m[1];
      e.w = std::stoi(m[2]);
      e.h = std::stoi(m[3]);
      e.x = std::stoi(m[4]);
      e.y = std::stoi(m[5]);
      result.push_back(e);
    }
  }
  return result;
}

// Returns a number instead of a yes or no, so that a tooltip left behind twice at one place is
// noticed too.
int count_at(const std::vector<TreeEntry> &tree, int x, int y, int w, int h) {
  int n = 0;
  for (const TreeEntry &e : tree)
    if (e.x == x && e.y == y && e.w == w && e.h == h) n++;
  return n;
}

}  // namespace

TEST(WindowTooltip, AppearsAtTheWidgetsBottomRightCorner) {
  VZ_REQUIRE_PROGRAM("xwininfo");
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Tips", 100, 80, 300, 200, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 0);
  auto *play = new GX_SubWindow(20, 30, 50, 40);
  auto *stop = new GX_SubWindow(120, 30, 60, 20);
  window.add_subwindow(play);
  window.add_subwindow(stop);
  play->set_tooltip("Play");
  stop->set_tooltip("Stop\nnow");

  window.lock_window("test");
  play->show_tooltip();
  int w = play->get_text_width(MEDIUMFONT, "Play") + 4;
  int h = play->get_text_height(MEDIUMFONT, "Play") + 4;
  // xwininfo asks over a connection of its own, so the popup must have reached the server before
  // the tree is read.
  window.sync_display();
  window.unlock_window();
  ASSERT_GT(w, 4);
  ASSERT_TRUE(play->tooltip_popup);
  EXPECT_EQ(play->tooltip_popup->get_w(), w);
  EXPECT_EQ(play->tooltip_popup->get_h(), h);
  std::vector<TreeEntry> tree = root_children(server);
  EXPECT_EQ(count_at(tree, 100 + 20 + 50, 80 + 30 + 40, w, h), 1);

  // The tooltip shows the text: some pixel inside differs from the yellow
  // background, and the border is black.
  window.lock_window("test");
  XImage *image = XGetImage(window.display, play->tooltip_popup->win, 0, 0, w,
                            h, AllPlanes, ZPixmap);
  window.unlock_window();
  ASSERT_TRUE(image);
  int yellow = window.get_color(0xffff00);
  int other = 0;
  // The outer two pixels are left out so that the black border is not counted as text.
  for (int y = 2; y < h - 2; y++)
    for (int x = 2; x < w - 2; x++)
      if ((int)XGetPixel(image, x, y) != yellow) other++;
  EXPECT_GT(other, 0);
  EXPECT_EQ((int)XGetPixel(image, 0, 0), window.get_color(0));
  EXPECT_EQ((int)XGetPixel(image, w - 1, h - 1), window.get_color(0));
  XDestroyImage(image);

  // A second tooltip of the same window hides the first; two lines are
  // twice as high.
  window.lock_window("test");
  stop->show_tooltip();
  int stop_h = stop->get_text_height(MEDIUMFONT, "Stop\nnow") + 4;
  int line_h = stop->get_text_height(MEDIUMFONT);
  window.sync_display();
  window.unlock_window();
  EXPECT_FALSE(play->tooltip_on);
  EXPECT_EQ(play->tooltip_popup, nullptr);
  EXPECT_EQ(stop_h, 2 * line_h + 4);
  tree = root_children(server);
  EXPECT_EQ(count_at(tree, 170, 150, w, h), 0);
  EXPECT_EQ(count_at(tree, 100 + 120 + 60, 80 + 30 + 20,
                     stop->get_text_width(MEDIUMFONT, "Stop\nnow") + 4, stop_h),
            1);

  // Disabled tooltips do not show.
  window.lock_window("test");
  window.hide_tooltip();
  GX_WindowBase::set_tooltips(0);
  play->show_tooltip();
  window.unlock_window();
  // The switch is static and applies beyond this window, so it is turned on again for the tests
  // that follow.
  GX_WindowBase::set_tooltips(1);
  EXPECT_FALSE(play->tooltip_on);
  EXPECT_EQ(play->tooltip_popup, nullptr);
}

namespace {

class CustomWindow : public GX_Window {
 public:
  explicit CustomWindow(const std::string &display)
      : GX_Window("Custom", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1, display.c_str(),
                  0) {}
  // Copies the fields out before set_done(4) ends the loop. Once join has returned 4, the test can
  // read them without a lock.
  int recieve_custom_xatoms(xatom_event *event) override {
    if (event->message_type == wanted) {
      got_type = event->message_type;
      got_format = event->format;
      for (int i = 0; i < 5; i++) got_data[i] = event->data.l[i];
      set_done(4);
    }
    return 1;
  }
  Atom wanted = 0, got_type = 0;
  int got_format = 0;
  long got_data[5] = {0};
};

}  // namespace

TEST(WindowMessages, CustomMessageReachesTheReceiver) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  CustomWindow window(server.display());
  window.wanted = window.create_xatom("CWINDOWGUI_UPDATE_ASSETS");
  EXPECT_EQ(window.wanted, window.create_xatom("CWINDOWGUI_UPDATE_ASSETS"));
  LoopRunner loop(&window);
  xatom_event event;
  memset(&event, 0, sizeof(event));
  event.message_type = window.wanted;
  event.format = 32;
  // Format 32 carries 32 bits per item, so the values stay in that range; -2 and 0x7fffffff check
  // the sign and the upper limit.
  long data[5] = {1, -2, 0x7fffffffL, 4, 5};
  for (int i = 0; i < 5; i++) event.data.l[i] = data[i];
  // Sends from a thread that is neither the loop's nor the test's. The immediate join keeps the
  // event on this stack alive for the whole call.
  std::thread([&] { window.send_custom_xatom(&event); }).join();
  EXPECT_EQ(loop.join(), 4);
  EXPECT_EQ(window.got_type, window.wanted);
  EXPECT_EQ(window.got_format, 32);
  for (int i = 0; i < 5; i++) EXPECT_EQ(window.got_data[i], data[i]);
}
