// How the loop hands events to the tree: the receivers each kind of event
// goes to, in which order, and where a consumed event stops. Plus the
// window operations that answer questions about the tree.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxsubwindow.h"

using namespace vztest;

namespace {

using Log = std::vector<std::string>;

// Logs every handler call as "name:event" and consumes what it is told to.
class Node : public GX_SubWindow {
 public:
  Node(const std::string &name, Log *log, int x = 0, int y = 0)
      : GX_SubWindow(x, y, 20, 20), name(name), log(log) {}
  int keypress_event() override { return note("key"); }
  int button_press_event() override { return note("press"); }
  int button_release_event() override { return note("release"); }
  int cursor_enter_event() override { return note("enter"); }
  int cursor_leave_event() override { return note("leave"); }
  int focus_in_event() override { return note("focus"); }
  int repeat_event(int64_t) override { return note("repeat"); }
  int note(const std::string &event) {
    log->push_back(name + ":" + event);
    return consume == event ? 1 : 0;
  }
  std::string name;
  Log *log;
  std::string consume;
};

class RootNode : public GX_Window {
 public:
  RootNode(const std::string &display, Log *log)
      : GX_Window("Routing", 0, 0, 200, 200, -1, -1, 0, 0, 1, -1,
                  display.c_str(), 0),
        log(log) {
    marker = create_xatom("VZ_TEST_MARKER");
  }
  int keypress_event() override { return note("key"); }
  int button_press_event() override { return note("press"); }
  int button_release_event() override { return note("release"); }
  int cursor_enter_event() override { return note("enter"); }
  int cursor_leave_event() override { return note("leave"); }
  int focus_in_event() override { return note("focus"); }
  int note(const std::string &event) {
    log->push_back("main:" + event);
    return 0;
  }
  int recieve_custom_xatoms(xatom_event *event) override {
    if (event->message_type == marker) set_done(0);
    return 1;
  }
  // Dispatches EVENTS through a whole run of the loop.
  void run(const std::vector<XEvent> &events) {
    for (const XEvent &e : events) put_event(new XEvent(e));
    xatom_event end;
    memset(&end, 0, sizeof(end));
    end.message_type = marker;
    end.format = 32;
    send_custom_xatom(&end);
    run_window();
  }
  XEvent event(int type) {
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.type = type;
    e.xany.window = win;
    if (type == KeyPress) {
      e.xkey.display = display;
      e.xkey.keycode = XKeysymToKeycode(display, XK_a);
    }
    if (type == ButtonPress || type == ButtonRelease) e.xbutton.button = 1;
    return e;
  }
  Log *log;
  Atom marker;
};

}  // namespace

TEST(WindowRouting, EachEventReachesItsReceiversInOrder) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  struct Case {
    int type;
    std::string consumer;  // the node that consumes it ("" none)
    bool active;           // node b is the active subwindow
    Log expect;
  } cases[] = {
      // Children in list order, depth first, then the window itself.
      {KeyPress, "", false, {"a1:key", "a:key", "b:key", "main:key"}},
      {KeyPress, "a1:key", false, {"a1:key"}},
      // The active subwindow first; unconsumed, it is offered again.
      {KeyPress, "", true, {"b:key", "a1:key", "a:key", "b:key", "main:key"}},
      {KeyPress, "b:key", true, {"b:key"}},
      {ButtonPress, "a:press", false, {"a1:press", "a:press"}},
      {ButtonRelease,
       "",
       false,
       {"a1:release", "a:release", "b:release", "main:release"}},
      // Leave and focus go to everybody whatever they answer.
      {LeaveNotify,
       "a1:leave",
       false,
       {"a1:leave", "a:leave", "b:leave", "main:leave"}},
      {FocusIn,
       "a:focus",
       false,
       {"a1:focus", "a:focus", "b:focus", "main:focus"}},
      {EnterNotify, "a1:enter", false, {"a1:enter"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.consumer);
    Log log;
    RootNode window(server.display(), &log);
    auto *a = new Node("a", &log);
    auto *b = new Node("b", &log, 30);
    window.add_subwindow(a);
    window.add_subwindow(b);
    auto *a1 = new Node("a1", &log);
    a->add_subwindow(a1);
    for (Node *n : {a, b, a1})
      if (c.consumer.rfind(n->name + ":", 0) == 0)
        n->consume = c.consumer.substr(n->name.size() + 1);
    if (c.active) window.active_subwindow = b;
    window.run({window.event(c.type)});
    // Repeats of the tooltip timer may come in between; only this event counts.
    Log got;
    for (const std::string &entry : log)
      if (entry.find(":repeat") == std::string::npos) got.push_back(entry);
    EXPECT_EQ(got, c.expect);
  }
}

TEST(WindowRouting, FocusStateFollowsTheFocusEvents) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Log log;
  RootNode window(server.display(), &log);
  window.run({window.event(FocusIn)});
  EXPECT_EQ(window.get_has_focus(), 1);
  window.run({window.event(FocusOut)});
  EXPECT_EQ(window.get_has_focus(), 0);
}

TEST(WindowRouting, PointerQuestionsAboutTheTree) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  Log log;
  RootNode window(server.display(), &log);
  auto *a = new Node("a", &log, 10, 10);
  window.add_subwindow(a);
  auto *a1 = new Node("a1", &log, 2, 2);
  a->add_subwindow(a1);
  auto *b = new Node("b", &log, 50, 50);
  window.add_subwindow(b);

  EXPECT_TRUE(window.match_window(a1->win));
  EXPECT_TRUE(a->match_window(a1->win));
  EXPECT_FALSE(b->match_window(a1->win));
  EXPECT_FALSE(a->match_window(window.win));

  struct Case {
    int x, y, inside;
  } cases[] = {{0, 0, 1}, {19, 19, 1}, {20, 5, 0}, {5, 20, 0}, {-1, 5, 0}};
  for (const Case &c : cases) {
    window.cursor_x = c.x;
    window.cursor_y = c.y;
    EXPECT_EQ(a->cursor_inside(), c.inside) << c.x << "," << c.y;
  }

  // The last event's pointer seen from another window of the tree.
  window.event_win = a1->win;
  window.cursor_x = 3;
  window.cursor_y = 4;
  EXPECT_EQ(window.relative_cursor_x(&window), 10 + 2 + 3);
  EXPECT_EQ(window.relative_cursor_y(b), 10 + 2 + 4 - 50);
  EXPECT_EQ(a1->relative_cursor_x(a1), 3);
  window.event_win = b->win;
  EXPECT_TRUE(b->is_event_win());
  EXPECT_FALSE(a->is_event_win());
}

TEST(WindowRouting, PointerPositionFromTheServer) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  Log log;
  GX_Window window("Pointer", 40, 30, 200, 200, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 0);
  auto *a = new Node("a", &log, 10, 20);
  window.add_subwindow(a);
  auto *b = new Node("b", &log, 100, 100);
  window.add_subwindow(b);
  window.sync_display();
  ASSERT_EQ(server.run("xdotool mousemove 55 57"), 0);
  EXPECT_EQ(window.get_abs_cursor_x(1), 55);
  EXPECT_EQ(a->get_abs_cursor_y(1), 57);
  EXPECT_EQ(a->get_relative_cursor_x(), 55 - 40 - 10);
  EXPECT_EQ(a->get_relative_cursor_y(), 57 - 30 - 20);
  EXPECT_EQ(window.get_relative_cursor_x(), 15);
  // Over child a, which is in the window's tree.
  EXPECT_TRUE(window.get_cursor_over_window());
  ASSERT_EQ(server.run("xdotool mousemove 400 400"), 0);
  EXPECT_FALSE(window.get_cursor_over_window());
}

TEST(WindowRouting, TitleAndMappingAsTheServerSeesThem) {
  VZ_REQUIRE_PROGRAM("xprop");
  VZ_REQUIRE_PROGRAM("xwininfo");
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Before", 0, 0, 60, 60, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  char id[32];
  snprintf(id, sizeof(id), "0x%lx", window.win);
  auto map_state = [&] {
    std::string out;
    server.run(std::string("xwininfo -id ") + id, &out);
    return out.find("IsViewable") != std::string::npos;
  };
  EXPECT_FALSE(map_state());
  EXPECT_EQ(window.get_hidden(), 1);
  window.show_window(1);
  window.sync_display();
  EXPECT_TRUE(map_state());
  EXPECT_EQ(window.get_hidden(), 0);
  window.hide_window(1);
  window.sync_display();
  EXPECT_FALSE(map_state());

  std::string long_title(3000, 'x');
  window.set_title(long_title.c_str());
  EXPECT_EQ(strlen(window.get_title()), 2047u);
  window.set_title("After");
  window.sync_display();
  std::string out;
  server.run(std::string("xprop -id ") + id + " WM_NAME WM_ICON_NAME", &out);
  EXPECT_NE(out.find("WM_NAME(STRING) = \"After\""), std::string::npos) << out;
  EXPECT_NE(out.find("WM_ICON_NAME(STRING) = \"After\""), std::string::npos)
      << out;
  EXPECT_STREQ(window.get_title(), "After");
}

TEST(WindowRouting, NoServerEndsTheProcess) {
  // The messages go to standard output; the death test reads standard error.
  // The displays are numbers no test's server takes (they choose between 100
  // and 30099): a test running beside this one had a server on :9998.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        unsetenv("DISPLAY");
        GX_WindowBase::init_display(":40999");
      },
      testing::ExitedWithCode(1),
      "cannot connect to X server :40999\n'DISPLAY' environment variable not "
      "set");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        setenv("DISPLAY", ":40998", 1);
        GX_WindowBase::init_display("");
      },
      testing::ExitedWithCode(1), "cannot connect to default X server");
}
