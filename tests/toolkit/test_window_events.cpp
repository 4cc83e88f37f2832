// The event loop: key codes of real key presses (xdotool through XTEST),
// compression of pointer motion, ending the loop, double clicks, drags and
// the configure events of resizes.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxsubwindow.h"

using namespace vztest;

namespace {

// A main window that records what its handlers see. The handlers run on the
// loop's thread with the window locked; the test reads under the lock too.
class RecordingWindow : public GX_Window {
 public:
  RecordingWindow(const std::string &display, int consume_keys = 1, int x = 0,
                  int y = 0, int w = 200, int h = 200)
      : GX_Window("Recorder", x, y, w, h, -1, -1, 1, 0, 0, -1, display.c_str(),
                  0),
        consume_keys(consume_keys) {
    marker_atom = create_xatom("VZ_TEST_MARKER");
  }

  int keypress_event() override {
    keys.push_back(get_keypress());
    key_texts.push_back(std::string(key_text, strnlen(key_text, 4)));
    return consume_keys;
  }
  int cursor_motion_event() override {
    motions.push_back({get_cursor_x(), get_cursor_y()});
    shift_at_motion.push_back(shift_down());
    return 0;
  }
  int button_press_event() override {
    presses.push_back(get_buttonpress());
    double_clicks.push_back(get_double_click());
    button_down_after_press.push_back(get_button_down());
    return 0;
  }
  int drag_start_event() override {
    drag_starts.push_back({get_cursor_x(), get_cursor_y()});
    return accept_drag;
  }
  int drag_motion_event() override {
    drag_motions++;
    return 1;
  }
  int drag_stop_event() override {
    drag_stops++;
    return 1;
  }
  int resize_event(int w, int h) override {
    resizes.push_back({w, h});
    return GX_Window::resize_event(w, h);
  }
  int recieve_custom_xatoms(xatom_event *event) override {
    if (event->message_type == marker_atom) {
      markers.push_back(event->data.l[0]);
    } else {
      custom.push_back({(long)event->message_type, event->data.l[0]});
      custom_data.push_back(
          std::vector<long>(event->data.l, event->data.l + 5));
    }
    return 1;
  }

  // Queues a marker and waits until the loop dispatched it: everything
  // queued before it has been handled by then (a pending motion too).
  bool settle(int timeout_ms = 5000) {
    long number = ++marker_count;
    xatom_event event;
    memset(&event, 0, sizeof(event));
    event.message_type = marker_atom;
    event.format = 32;
    event.data.l[0] = number;
    send_custom_xatom(&event);
    return wait_until([&] { return locked_marker_seen(number); }, timeout_ms);
  }

  // Waits until the server's events reached the queue and were handled:
  // a round trip, then one period of the events thread, then a marker.
  bool settle_server() {
    lock_window("RecordingWindow::settle_server");
    XSync(display, False);
    unlock_window();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return settle();
  }

  bool locked_marker_seen(long number) {
    lock_window("RecordingWindow::locked_marker_seen");
    bool seen = !markers.empty() && markers.back() >= number;
    unlock_window();
    return seen;
  }

  template <class T>
  T locked(const T &value) {
    lock_window("RecordingWindow::locked");
    T copy = value;
    unlock_window();
    return copy;
  }

  void put(XEvent event) {
    XEvent *copy = new XEvent(event);
    put_event(copy);
  }

  XEvent button_event(int type, int button, int x, int y, Time time) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xbutton.type = type;
    event.xbutton.window = win;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.time = time;
    return event;
  }

  XEvent motion_event(int x, int y) {
    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xmotion.type = MotionNotify;
    event.xmotion.window = win;
    event.xmotion.x = x;
    event.xmotion.y = y;
    return event;
  }

  int consume_keys;
  int accept_drag = 1;
  Atom marker_atom;
  long marker_count = 0;
  std::vector<int> keys;
  std::vector<std::string> key_texts;
  std::vector<std::pair<int, int>> motions;
  std::vector<int> shift_at_motion;
  std::vector<int> presses, double_clicks, button_down_after_press;
  std::vector<std::pair<int, int>> drag_starts;
  int drag_motions = 0, drag_stops = 0;
  std::vector<std::pair<int, int>> resizes;
  std::vector<long> markers;
  std::vector<std::pair<long, long>> custom;
  std::vector<std::vector<long>> custom_data;
};

}  // namespace

TEST(WindowEvents, KeysArriveAsToolkitCodes) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    const char *key;
    int code;
    const char *text;  // key_text for keys without a code of their own
  } cases[] = {
      {"Return", 13, ""},
      {"underscore", 95, ""},
      {"asciitilde", 126, ""},
      {"Up", 256, ""},
      {"Down", 257, ""},
      {"Left", 258, ""},
      {"Right", 259, ""},
      {"Prior", 260, ""},
      {"Next", 261, ""},
      {"BackSpace", 262, ""},
      {"Escape", 263, ""},
      {"Tab", 264, ""},
      {"KP_Add", 265, ""},
      {"KP_Enter", 266, ""},
      {"KP_End", 267, ""},
      {"KP_Down", 268, ""},
      {"KP_Next", 269, ""},
      {"KP_Left", 270, ""},
      {"KP_Begin", 271, ""},
      {"KP_Right", 272, ""},
      {"KP_Insert", 273, ""},
      {"KP_Delete", 274, ""},
      {"Delete", 275, ""},
      {"End", 276, ""},
      {"Home", 277, ""},
      {"shift+Tab", 278, ""},
      {"ISO_Left_Tab", 278, ""},
      {"F1", 0xbe, ""},
      {"a", 'a', "a"},
      {"shift+a", 'A', "A"},
      {"KP_Home", 0x95, ""},
      {"KP_Multiply", 0xaa, "*"},
      // Last: xdotool switches Num_Lock on to type it (Num_Lock itself is an
      // ordinary key, 0x7f, and is left out of the comparison).
      {"KP_4", 270, ""},
  };
  RecordingWindow window(server.display());
  LoopRunner loop(&window);
  ASSERT_EQ(server.run("xdotool mousemove 100 100"), 0);
  std::string keys;
  for (const Case &c : cases) keys += std::string(" ") + c.key;
  ASSERT_EQ(server.run("xdotool key --delay 5" + keys), 0);
  const size_t n = sizeof(cases) / sizeof(cases[0]);
  ASSERT_TRUE(window.settle_server());
  std::vector<int> got;
  std::vector<std::string> texts;
  std::vector<int> all = window.locked(window.keys);
  std::vector<std::string> all_texts = window.locked(window.key_texts);
  for (size_t i = 0; i < all.size(); i++) {
    if (all[i] == 0x7f) continue;
    got.push_back(all[i]);
    texts.push_back(all_texts[i]);
  }
  ASSERT_EQ(got.size(), n);
  for (size_t i = 0; i < n; i++) {
    SCOPED_TRACE(cases[i].key);
    EXPECT_EQ(got[i], cases[i].code);
    if (cases[i].text[0]) {
      EXPECT_EQ(texts[i], cases[i].text);
    }
  }
  window.set_done(0);
  EXPECT_EQ(loop.join(), 0);
}

TEST(WindowEvents, ModifierKeyAloneIsNoKeyEvent) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  LoopRunner loop(&window);
  ASSERT_EQ(server.run("xdotool mousemove 100 100"), 0);
  ASSERT_EQ(server.run("xdotool keydown Shift_L"), 0);
  ASSERT_TRUE(window.settle_server());
  EXPECT_TRUE(window.locked(window.keys).empty());
  EXPECT_EQ(window.locked(window.shift_mask), 1);
  // The next pointer event still sees Shift held.
  ASSERT_EQ(server.run("xdotool mousemove 120 120"), 0);
  ASSERT_TRUE(window.settle_server());
  ASSERT_FALSE(window.locked(window.shift_at_motion).empty());
  EXPECT_EQ(window.locked(window.shift_at_motion).back(), 1);
  server.run("xdotool keyup Shift_L");
  window.set_done(0);
  loop.join();
}

TEST(WindowEvents, UnconsumedWClosesTheWindow) {
  VZ_REQUIRE_PROGRAM("xdotool");
  struct Case {
    int consume;
    const char *key;
    int result;  // 1: closed by close_event; 7: ended by set_done below
  } cases[] = {{0, "w", 1}, {0, "W", 1}, {0, "ctrl+w", 1}, {1, "w", 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.consume ? " consumed" : ""));
    ToolkitServer server;
    VZ_START_SERVER(server);
    RecordingWindow window(server.display(), c.consume);
    LoopRunner loop(&window);
    ASSERT_EQ(server.run("xdotool mousemove 100 100"), 0);
    ASSERT_EQ(server.run(std::string("xdotool key ") + c.key), 0);
    if (c.result == 7) {
      ASSERT_TRUE(window.settle_server());
      EXPECT_FALSE(loop.finished());
      window.set_done(7);
    }
    EXPECT_EQ(loop.join(), c.result);
  }
}

// Another thread reads the key code under the window lock while keys are
// typed: it sees only the keys and the 0 that every other event starts with,
// and the loop clears the code under the same lock (the ThreadSanitizer
// build reports the race otherwise).
TEST(WindowEvents, OtherThreadsReadTheKeyCodeUnderTheLock) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  LoopRunner loop(&window);
  ASSERT_EQ(server.run("xdotool mousemove 100 100"), 0);
  std::atomic<bool> stop{false};
  std::set<int> seen;
  std::thread reader([&] {
    while (!stop) {
      window.lock_window("reader");
      seen.insert(window.get_keypress());
      window.unlock_window();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(server.run("xdotool key --delay 20 a b a b a b"), 0);
  EXPECT_TRUE(window.settle_server());
  stop = true;
  reader.join();
  for (int code : seen)
    EXPECT_TRUE(code == 0 || code == 'a' || code == 'b') << code;
  EXPECT_EQ(window.locked(window.keys),
            (std::vector<int>{'a', 'b', 'a', 'b', 'a', 'b'}));
  // The marker that settled the loop came after the last key.
  window.lock_window("test");
  EXPECT_EQ(window.get_keypress(), 0);
  window.unlock_window();
  window.set_done(0);
  loop.join();
}

TEST(WindowEvents, BurstOfMotionIsDispatchedOnceAtTheLastPosition) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  LoopRunner loop(&window);
  ASSERT_EQ(server.run("xdotool mousemove 50 50"), 0);
  ASSERT_TRUE(window.settle_server());
  size_t before = window.locked(window.motions).size();
  ASSERT_GE(before, 1u);

  // Holding the lock keeps the events thread away from the connection, so
  // the whole burst reaches the queue at once.
  std::string moves;
  for (int i = 1; i <= 10; i++)
    moves +=
        " mousemove " + std::to_string(50 + i) + " " + std::to_string(60 + i);
  window.lock_window("test burst");
  int status = server.run("xdotool" + moves);
  window.unlock_window();
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(window.settle_server());

  std::vector<std::pair<int, int>> motions = window.locked(window.motions);
  ASSERT_EQ(motions.size(), before + 1);
  EXPECT_EQ(motions.back(), std::make_pair(60, 70));
  window.set_done(0);
  loop.join();
}

// Motions of two windows are not merged: the pending one of the first
// window is dispatched before the second window's is recorded.
TEST(WindowEvents, MotionForAnotherWindowFlushesThePendingOne) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  auto *child = new GX_SubWindow(100, 100, 50, 50);
  window.add_subwindow(child);
  LoopRunner loop(&window);
  window.lock_window("test");
  window.put(window.motion_event(1, 1));
  window.put(window.motion_event(2, 2));
  XEvent other = window.motion_event(3, 3);
  other.xmotion.window = child->win;
  window.put(other);
  window.put(window.motion_event(4, 4));
  window.put(window.motion_event(5, 5));
  window.unlock_window();
  ASSERT_TRUE(window.settle());
  std::vector<std::pair<int, int>> motions = window.locked(window.motions);
  std::vector<std::pair<int, int>> expect = {{2, 2}, {3, 3}, {5, 5}};
  EXPECT_EQ(motions, expect);
  window.set_done(0);
  loop.join();
}

TEST(WindowEvents, SetDoneEndsTheLoopAfterEarlierEvents) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  Atom custom = window.create_xatom("VZ_TEST_CUSTOM");

  // Before the loop runs: the messages wait in the queue.
  xatom_event event;
  memset(&event, 0, sizeof(event));
  event.message_type = custom;
  event.format = 32;
  for (int i = 0; i < 5; i++) event.data.l[i] = 100 + i;
  window.send_custom_xatom(&event);
  window.set_done(5);
  {
    LoopRunner loop(&window);
    EXPECT_EQ(loop.join(), 5);
  }
  ASSERT_EQ(window.custom.size(), 1u);
  EXPECT_EQ(window.custom[0].first, (long)custom);
  EXPECT_EQ(window.custom_data[0],
            std::vector<long>({100, 101, 102, 103, 104}));

  // The window runs again; set_done from another thread with a value.
  LoopRunner again(&window);
  std::thread([&] { window.set_done(9); }).join();
  EXPECT_EQ(again.join(), 9);
}

TEST(WindowEvents, DoubleClickTiming) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    std::vector<Time> times;
    std::vector<int> double_clicks;
  } cases[] = {
      {{1000, 1299}, {0, 1}},
      {{1000, 1300}, {0, 0}},
      {{1000, 1100, 1200}, {0, 1, 0}},
      {{1000, 1100, 1200, 1250}, {0, 1, 0, 1}},
  };
  for (const Case &c : cases) {
    RecordingWindow window(server.display());
    LoopRunner loop(&window);
    for (Time t : c.times) {
      window.put(window.button_event(ButtonPress, 1, 10, 10, t));
      window.put(window.button_event(ButtonRelease, 1, 10, 10, t + 1));
    }
    ASSERT_TRUE(window.settle());
    EXPECT_EQ(window.locked(window.double_clicks), c.double_clicks);
    window.set_done(0);
    loop.join();
  }
}

TEST(WindowEvents, DragStartsOutsideTheRadiusAndWheelLeavesItAlone) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  LoopRunner loop(&window);
  auto step = [&](XEvent event) {
    window.put(event);
    return window.settle();
  };
  ASSERT_TRUE(step(window.button_event(ButtonPress, 1, 50, 50, 10)));
  ASSERT_TRUE(step(window.motion_event(59, 41)));  // inside the 20x20 box
  EXPECT_TRUE(window.locked(window.drag_starts).empty());
  ASSERT_TRUE(step(window.motion_event(60, 50)));  // x >= press + radius
  std::vector<std::pair<int, int>> starts = window.locked(window.drag_starts);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], std::make_pair(50, 50));  // seen at the press position
  EXPECT_EQ(window.locked(window.cursor_x), 60);
  EXPECT_EQ(window.locked(window.is_dragging), 1);

  ASSERT_TRUE(step(window.motion_event(70, 50)));
  EXPECT_EQ(window.locked(window.drag_motions), 1);

  // The wheel neither changes button_down nor ends the drag.
  ASSERT_TRUE(step(window.button_event(ButtonPress, 4, 70, 50, 2000)));
  ASSERT_TRUE(step(window.button_event(ButtonRelease, 4, 70, 50, 2001)));
  EXPECT_EQ(window.locked(window.button_down), 1);
  EXPECT_EQ(window.locked(window.drag_stops), 0);
  ASSERT_TRUE(step(window.button_event(ButtonRelease, 1, 70, 50, 3000)));
  EXPECT_EQ(window.locked(window.drag_stops), 1);
  EXPECT_EQ(window.locked(window.button_down), 0);
  EXPECT_EQ(window.locked(window.is_dragging), 0);
  window.set_done(0);
  loop.join();
}

TEST(WindowEvents, OwnResizeIsNotDispatchedButAForeignOneIs) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  LoopRunner loop(&window);

  window.lock_window("test");
  window.resize_window(400, 300);
  window.unlock_window();
  ASSERT_TRUE(window.settle_server());
  EXPECT_TRUE(window.locked(window.resizes).empty());
  EXPECT_EQ(window.locked(window.resize_history->total), 0);

  char id[32];
  snprintf(id, sizeof(id), "0x%lx", window.win);
  ASSERT_EQ(server.run(std::string("xdotool windowsize ") + id + " 350 250"),
            0);
  ASSERT_TRUE(window.settle_server());
  std::vector<std::pair<int, int>> resizes = window.locked(window.resizes);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0], std::make_pair(350, 250));
  EXPECT_EQ(window.locked(window.w), 350);
  EXPECT_EQ(window.locked(window.pixmap->get_w()), 350);

  // A move is dispatched as a translation with the new position.
  ASSERT_EQ(server.run(std::string("xdotool windowmove ") + id + " 33 44"), 0);
  ASSERT_TRUE(window.settle_server());
  EXPECT_EQ(window.locked(window.x), 33);
  EXPECT_EQ(window.locked(window.y), 44);
  EXPECT_EQ(window.locked(window.prev_x), 0);
  window.set_done(0);
  loop.join();
}

namespace {

// A text widget for focus cycling.
class TextWidget : public GX_SubWindow {
 public:
  TextWidget(int x, std::vector<TextWidget *> *activated)
      : GX_SubWindow(x, 0, 10, 10), activated(activated) {}
  int uses_text() override { return 1; }
  int activate() override {
    top_level->active_subwindow = this;
    activated->push_back(this);
    return 0;
  }
  std::vector<TextWidget *> *activated;
};

}  // namespace

TEST(WindowEvents, TabCyclesThroughTextWidgets) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  RecordingWindow window(server.display());
  std::vector<TextWidget *> activated;
  // Tree: a, group(b, c), d. Depth first, each window after its children:
  // a, b, c, d.
  auto *a = new TextWidget(0, &activated);
  auto *group = new GX_SubWindow(20, 0, 50, 20);
  window.add_subwindow(a);
  window.add_subwindow(group);
  auto *b = new TextWidget(0, &activated);
  auto *c = new TextWidget(12, &activated);
  group->add_subwindow(b);
  group->add_subwindow(c);
  auto *d = new TextWidget(80, &activated);
  window.add_subwindow(d);

  window.cycle_textboxes(1);  // nothing active: the first one
  window.cycle_textboxes(1);
  window.cycle_textboxes(1);
  window.cycle_textboxes(1);
  window.cycle_textboxes(1);  // wraps
  window.cycle_textboxes(-1);
  window.cycle_textboxes(-1);
  window.cycle_textboxes(0);  // no change
  std::vector<TextWidget *> expect = {a, b, c, d, a, d, c};
  EXPECT_EQ(activated, expect);
}
