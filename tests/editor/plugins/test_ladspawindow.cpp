// The parameter window a LADSPA plug-in gets from its port hints, on a
// private X server: its geometry, its controls writing keyframe text, and
// the two ways it closes.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdlib.h>

#include <string>

#include "base/mutex.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/atrack.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginaclientwindow.h"
#include "tests/editor/plugins/ladspa_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxtitle.h"

namespace {

using vztest::LadInstance;
using vztest::TempHome;
using vztest::ToolkitServer;
using vztest::wait_until;

// Both bounds are stored whatever the descriptor says, so a port without bounds still carries
// numbers that a reader must skip unless its bound flags are set.
LADSPA_PortRangeHint hint(int descriptor, float low, float high) {
  LADSPA_PortRangeHint h;
  h.HintDescriptor = descriptor;
  h.LowerBound = low;
  h.UpperBound = high;
  return h;
}

void run_nothing(LADSPA_Handle, unsigned long) {}
// The int has no meaning. It gives each instance a handle of its own that is not null, and
// cleanup() must delete it as the same type.
LADSPA_Handle instantiate(const LADSPA_Descriptor *, unsigned long) {
  return new int;
}
void connect(LADSPA_Handle, unsigned long, LADSPA_Data *) {}
void cleanup(LADSPA_Handle h) { delete (int *)h; }

// A bound in the hints counts when its own flag is set, so the ports with a real range combine
// both flags with their default hint.
const int B = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
const LADSPA_PortDescriptor IN = LADSPA_PORT_CONTROL | LADSPA_PORT_INPUT;
const LADSPA_PortDescriptor AUDIO_IN = LADSPA_PORT_AUDIO | LADSPA_PORT_INPUT;

// A filter with one control of every kind and an output control, or with
// audio ports only.
struct Filter {
  // The member initialisers run before this body, so the arrays are filled and d is zeroed
  // although they are declared further down. The descriptor points into this object's own arrays:
  // a copied Filter would still refer to the original, and a Filter has to outlive each
  // LadInstance made from it.
  explicit Filter(bool with_controls) {
    d.UniqueID = 2;
    d.Label = "filter";
    d.Name = "Test Filter";
    d.Maker = "A. Maker";
    d.Copyright = "GPL";
    d.PortCount = with_controls ? 7 : 2;
    // Without controls the three array pointers start at index 5, so ports 0 and 1 of the
    // descriptor are "In" and "Out".
    int first = with_controls ? 0 : 5;
    d.PortDescriptors = ports + first;
    d.PortNames = names + first;
    d.PortRangeHints = hints + first;
    d.instantiate = instantiate;
    d.connect_port = connect;
    d.run = run_nothing;
    d.cleanup = cleanup;
  }
  // One index describes one port across ports, names and hints: 0 to 3 are control inputs, 4 the
  // control output, 5 and 6 audio. A new port has to go into the three arrays at the same index,
  // and the 7, 2 and 5 in the constructor must follow.
  LADSPA_PortDescriptor ports[7] = {IN,
                                    IN,
                                    IN,
                                    IN,
                                    LADSPA_PORT_CONTROL | LADSPA_PORT_OUTPUT,
                                    AUDIO_IN,
                                    LADSPA_PORT_AUDIO | LADSPA_PORT_OUTPUT};
  const char *names[7] = {"Cutoff", "Mix", "Bypass", "Taps (count)",
                          "Level",  "In",  "Out"};
  // "Mix" has no bounds and no default, which makes it the case for the range the window chooses
  // by itself. The zeros for the output and audio ports are fillers.
  LADSPA_PortRangeHint hints[7] = {
      hint(B | LADSPA_HINT_DEFAULT_MINIMUM, 20, 20000),
      hint(0, 0, 0),
      hint(LADSPA_HINT_TOGGLED, 0, 1),
      hint(B | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_MAXIMUM, 1, 8),
      hint(0, 0, 0),
      hint(0, 0, 0),
      hint(0, 0, 0)};
  // Zeroed, so the optional callbacks the constructor leaves out, such as activate and run_adding,
  // are null, which LADSPA reads as not provided.
  LADSPA_Descriptor d = {};
};

// The window of ADAPTER once its thread has published it.
PluginAClientWindow *window_of(PluginAClientLAD *adapter) {
  // The result of the wait is dropped, so a timeout is caught by the second look at thread and
  // comes back as null. Callers assert on that before they use the window.
  wait_until([&] { return adapter->thread != nullptr; });
  return adapter->thread ? adapter->thread->window : nullptr;
}

// x and y are in root window coordinates. The min and max members come from the size hints for the
// window manager, not from the window's actual size.
struct Geometry {
  int x, y, w, h, min_w, min_h, max_w, max_h;
};

// Asks over a connection of its own, so it needs neither the window's display nor its lock. If the
// display will not open, the result is all zeros and the comparisons in the test fail.
Geometry geometry(const ToolkitServer &server, Window win) {
  Geometry g = {};
  Display *display = XOpenDisplay(server.display().c_str());
  if (!display) return g;
  Window root, child;
  unsigned int w, h, border, depth;
  int x, y;
  XGetGeometry(display, win, &root, &x, &y, &w, &h, &border, &depth);
  // XGetGeometry gives a position relative to the parent, which may be a window manager's frame.
  // Translating the window's origin to the root gives the place on the screen, so the local x and
  // y go unused.
  XTranslateCoordinates(display, win, root, 0, 0, &g.x, &g.y, &child);
  g.w = w;
  g.h = h;
  // Zeroed because a window without size hints leaves the structure unfilled; the minimum sizes
  // then read as 0.
  XSizeHints hints = {};
  long supplied;
  XGetWMNormalHints(display, win, &hints, &supplied);
  g.min_w = hints.min_width;
  g.min_h = hints.min_height;
  g.max_w = hints.max_width;
  g.max_h = hints.max_height;
  XCloseDisplay(display);
  return g;
}

// The titles of the window with their places.
std::vector<std::string> titles(PluginAClientWindow *window) {
  // The list is walked in its own order, so the expected strings must stand in that order too. Its
  // caller holds the window lock, because the window lives on another thread.
  std::vector<std::string> out;
  for (int i = 0; i < window->subwindows->total; i++) {
    // The list mixes titles with pots and toggles; the cast gives null for those, and they are
    // passed over.
    GX_Title *title = dynamic_cast<GX_Title *>(window->subwindows->values[i]);
    if (title)
      out.push_back(std::string(title->get_text()) + " @" +
                    std::to_string(title->get_x()) + "," +
                    std::to_string(title->get_y()));
  }
  return out;
}

TEST(LadspaWindow, RowsPerControlPortAndTheMakerBelow) {
  VZ_REQUIRE_DISPLAY();
  VZ_REQUIRE_PROGRAM("xwininfo");
  ToolkitServer server;
  VZ_START_SERVER(server, 1280, 1024);
  TempHome home;
  // The pointer, which the window is placed by, stays where a client put
  // it while that client is connected.
  Display *pointer = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(pointer);
  XWarpPointer(pointer, None, DefaultRootWindow(pointer), 0, 0, 0, 0, 400, 300);
  // Xlib buffers requests, and the plug-in's window uses another connection. Without this round
  // trip the window could be placed before the server has moved the pointer.
  XSync(pointer, False);
  // A control row takes 30 pixels. Without rows the maker stands at 20, the licence at 40 and the
  // height is 60; five rows add 150 to each, giving 170, 190 and 210.
  struct Case {
    bool controls;
    int h;
    std::vector<std::string> titles;
  } cases[] = {
      {true,
       210,
       {"Cutoff: @10,15", "Mix: @10,45", "Bypass: @10,75",
        "Taps (count): @10,105", "Level: @10,135", "Author: A. Maker @10,170",
        "License: GPL @10,190"}},
      {false, 60, {"Author: A. Maker @10,20", "License: GPL @10,40"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.h);
    // Declared before the LadInstance and so destroyed after it, which keeps the descriptor valid
    // while the plug-in is open.
    Filter filter(c.controls);
    LadInstance lad(&filter.d);
    ASSERT_EQ(lad.result, PLUGINSERVER_OK);
    lad.server.show_gui();
    PluginAClientWindow *window = window_of(lad.adapter());
    ASSERT_NE(window, nullptr);
    Geometry g = geometry(server, window->win);
    // 75 left of and 65 above the pointer, fixed in size.
    EXPECT_EQ(g.x, 325);
    EXPECT_EQ(g.y, 235);
    EXPECT_EQ(g.w, 500);
    EXPECT_EQ(g.h, c.h);
    EXPECT_EQ(g.min_w, 500);
    EXPECT_EQ(g.min_h, c.h);

    window->lock_window("test");
    EXPECT_EQ(titles(window), c.titles);
    EXPECT_STREQ(window->get_title(), "Test Filter");
    // The controls' column depends on the font, so it is worked out from the widest port name
    // rather than written as a number. The name is measured without the colon that its title
    // shows, and the output port counts as well.
    int widest = 0;
    for (const char *name : filter.names)
      if (c.controls && strcmp(name, "In") && strcmp(name, "Out"))
        widest = std::max(widest, window->get_text_width(MEDIUMFONT, name));
    window->unlock_window();
    if (!c.controls) {
      EXPECT_EQ(window->float_pots.total + window->toggles.total +
                    window->int_pots.total + window->freq_pots.total,
                0);
      continue;
    }
    // Kinds, places and ranges: even rows further right than odd ones.
    ASSERT_EQ(window->float_pots.total, 3);  // the output port has one too
    ASSERT_EQ(window->toggles.total, 1);
    ASSERT_EQ(window->int_pots.total, 1);
    // Row r has its control at y = 10 + 30r, five pixels above its title. "Level" is row 4, hence
    // 130, and as an even row it sits at widest + 55, where odd rows use widest + 20.
    struct Place {
      GX_WindowBase *widget;
      int x, y;
    } places[] = {{window->float_pots.values[0], widest + 55, 10},
                  {window->float_pots.values[1], widest + 20, 40},
                  {window->toggles.values[0], widest + 55, 70},
                  {window->int_pots.values[0], widest + 20, 100},
                  {window->float_pots.values[2], widest + 55, 130}};
    for (const Place &p : places) {
      EXPECT_EQ(p.widget->get_x(), p.x);
      EXPECT_EQ(p.widget->get_y(), p.y);
    }
    EXPECT_EQ(window->float_pots.values[0]->min, 20);
    EXPECT_EQ(window->float_pots.values[0]->max, 20000);
    // The port gives no bounds, so the window falls back to 0 to 100.
    EXPECT_EQ(window->float_pots.values[1]->min, 0);
    EXPECT_EQ(window->float_pots.values[1]->max, 100);
    EXPECT_EQ(window->int_pots.values[0]->max, 8);
    // The starting values follow the default hints: minimum gives 20 for "Cutoff", maximum gives 8
    // for "Taps (count)".
    EXPECT_FLOAT_EQ(window->float_pots.values[0]->get_value(), 20);
    EXPECT_EQ(window->int_pots.values[0]->get_value(), 8);
    // Deleting the adapter closes its window.
    std::string id = std::to_string(window->win);
    // This first call shows that xwininfo finds the window by its id; otherwise the failure
    // expected after closing would prove nothing.
    ASSERT_EQ(server.run("xwininfo -id " + id), 0);
    // There is no wait before the next check, so the window has to be gone from the server when
    // close_plugin() returns.
    lad.server.close_plugin();
    EXPECT_NE(server.run("xwininfo -id " + id), 0);
  }
  XCloseDisplay(pointer);
}

TEST(LadspaWindow, ControlsWriteTheKeyframeWithinTheirRange) {
  VZ_REQUIRE_DISPLAY();
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempHome home;
  Filter filter(true);
  LadInstance lad(&filter.d);
  ASSERT_EQ(lad.result, PLUGINSERVER_OK);
  PluginAClientLAD *adapter = lad.adapter();
  lad.server.show_gui();
  PluginAClientWindow *window = window_of(adapter);
  ASSERT_NE(window, nullptr);
  // The round trip has the server handle the window's pending requests before xdotool aims at its
  // controls.
  XSync(window->display, False);

  // Takes a point inside a widget and returns xdotool's exit status. xdotool moves in screen
  // coordinates, so the point is translated to the root window first. The lock covers the Xlib
  // call and is released before the click is sent.
  auto click_button = [&](GX_WindowBase *widget, int x, int y, int button) {
    int rx, ry;
    Window child;
    window->lock_window("test");
    XTranslateCoordinates(window->display, widget->win, window->rootwin, x, y,
                          &rx, &ry, &child);
    window->unlock_window();
    return server.run("xdotool mousemove " + std::to_string(rx) + " " +
                      std::to_string(ry) + " sleep 0.1 click " +
                      std::to_string(button));
  };
  auto click = [&](GX_WindowBase *widget, int x, int y) {
    return click_button(widget, x, y, 1);
  };
  ASSERT_EQ(click(window->toggles.values[0], 5, 5), 0);
  // The click is handled on the window's thread, so the value is polled for. "Bypass" is port 2,
  // and config.value uses the same index; in the keyframe its key is the name in capitals.
  EXPECT_TRUE(wait_until([&] { return adapter->config.value[2] == 1; }));
  EXPECT_NE(std::string(lad.keyframe.data).find("BYPASS=\"1\""),
            std::string::npos)
      << lad.keyframe.data;

  // The wheel over a pot turns it one step; at the end of its range it
  // stays there. Each turn reaches the keyframe.
  PluginACLientFLinear *pot = window->float_pots.values[0];
  auto wheel = [&](int button) {
    return click_button(pot, pot->get_w() / 2, pot->get_h() / 2, button);
  };
  // X reports the wheel as button 4 for up and 5 for down. One step here is 0.01: 350 turned down
  // gives 349.99, while 20000 turned up and 20 turned down stay at the ends of the range.
  struct Turn {
    float start;
    int button;
    float value;
  } turns[] = {
      {20, 4, 20.01f}, {350, 5, 349.99f}, {20000, 4, 20000}, {20, 5, 20}};
  for (const Turn &t : turns) {
    SCOPED_TRACE(t.start);
    window->lock_window("test");
    pot->update(t.start);
    window->unlock_window();
    // -1 lies outside 20 to 20000, so a turn that is held at the end of the range still shows as a
    // write. It must be set after update() and before the wheel turns.
    adapter->config.value[0] = -1;
    ASSERT_EQ(wheel(t.button), 0);
    EXPECT_TRUE(wait_until([&] { return adapter->config.value[0] != -1; }));
    // The tolerance is a tenth of a step, so a turn that had no effect would not pass.
    EXPECT_NEAR(adapter->config.value[0], t.value, 1e-3);
    KeyFrame check;
    memcpy(check.data, lad.keyframe.data, sizeof(check.data));
    // A second adapter parses the saved text, which checks that the keyframe can be read back and
    // not just that the first adapter's memory changed.
    LadInstance reader(&filter.d);
    reader.adapter()->read_data(&check);
    EXPECT_NEAR(reader.adapter()->config.value[0], t.value, 1e-3);
  }
}

// The threads of this process.
int thread_count() {
  // The leading newline ties the match to the start of a line. "\nThreads:" is 9 characters long,
  // so at + 9 lands behind the colon, and atoi skips the blank before the number. If the file or
  // the line can't be read the result is -1.
  std::string status;
  if (!vztest::read_file("/proc/self/status", status)) return -1;
  size_t at = status.find("\nThreads:");
  return at == std::string::npos ? -1 : atoi(status.c_str() + at + 9);
}

TEST(LadspaWindow, CloseButtonClosesTheEffectsWindowInstance) {
  VZ_REQUIRE_DISPLAY();
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempHome home;
  Filter filter(true);
  vztest::TopEDL project;
  GX_Hash empty;
  Preferences preferences;
  preferences.load_defaults(&empty);
  MWindow mwindow;
  mwindow.preferences = &preferences;
  mwindow.edl = &project.edl;
  // The filter is compiled into the test, so the handle of the running program stands in for a
  // plug-in file. The master has to be in plugindb before show_plugin(), since the effect refers
  // to it by the title "Test Filter".
  PluginServer *master = new PluginServer;
  master->library = dlopen(nullptr, RTLD_NOW);
  master->is_lad = 1;
  master->lad_descriptor = &filter.d;
  ASSERT_EQ(master->open_plugin(1, &preferences, nullptr, nullptr, -1), 0);
  master->close_plugin();
  mwindow.plugindb->append(master);
  ATrack *track = project.edl.tracks->add_audio_track(0, nullptr);
  Plugin *effect = track->insert_effect("Test Filter", nullptr, nullptr,
                                        nullptr, 0, 1.0, PLUGIN_TYPE_EFFECT);

  // The close button comes first, so the second pass also shows that an effect closed that way can
  // be opened again.
  for (int by_button : {1, 0}) {
    SCOPED_TRACE(by_button);
    // Counted before the window's thread starts, as the level to which the count must return once
    // that thread has ended.
    int threads = thread_count();
    mwindow.show_plugin(effect);
    ASSERT_EQ(mwindow.plugin_guis->total, 1);
    PluginAClientLAD *adapter = dynamic_cast<PluginAClientLAD *>(
        mwindow.plugin_guis->values[0]->client);
    ASSERT_NE(adapter, nullptr);
    PluginAClientWindow *window = window_of(adapter);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(effect->show, 1);
    if (by_button) {
      // A second client plays the window manager: it sends the WM_DELETE_WINDOW message that a
      // click on a close button produces.
      Display *other = XOpenDisplay(server.display().c_str());
      ASSERT_TRUE(other);
      XEvent event = {};
      event.xclient.type = ClientMessage;
      event.xclient.window = window->win;
      event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = XInternAtom(other, "WM_DELETE_WINDOW", False);
      // With an empty event mask the server delivers the event to the client that created the
      // window. Closing the display afterwards also flushes the request, so no separate flush is
      // needed.
      XSendEvent(other, window->win, False, 0, &event);
      XCloseDisplay(other);
      // The window thread itself deletes the instance and its adapter.
      EXPECT_TRUE(wait_until(
          [&] {
            // The window's thread removes the instance from this list, so the count is read under
            // the list's lock.
            mwindow.plugin_gui_lock->lock("test");
            int total = mwindow.plugin_guis->total;
            mwindow.plugin_gui_lock->unlock();
            return total == 0;
          },
          20000));
      // The adapter and window pointers are dangling by now; from here the test looks at the
      // effect and the thread count instead.
      EXPECT_EQ(effect->show, 0);
      // The window thread goes on to delete its window, closing its
      // connections: the next step, and the end of the test with its
      // server, wait for the thread to end.
      EXPECT_TRUE(wait_until([&] { return thread_count() <= threads; }, 20000));
    } else {
      // Hiding the effect deletes the adapter, which closes the window.
      mwindow.hide_plugin(effect, 1);
      // Checked without a wait, unlike the close button: hide_plugin() must have removed the
      // instance by the time it returns.
      EXPECT_EQ(mwindow.plugin_guis->total, 0);
    }
  }
}

TEST(LadspaWindow, RetitledFromOtherThreadsAndDeletedWhileComingUp) {
  VZ_REQUIRE_DISPLAY();
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempHome home;
  Filter filter(true);
  {
    LadInstance lad(&filter.d);
    ASSERT_EQ(lad.result, PLUGINSERVER_OK);
    lad.server.show_gui();
    PluginAClientWindow *window = window_of(lad.adapter());
    ASSERT_NE(window, nullptr);
    // Called from the test's thread while the window runs on its own. The title is read back with
    // no polling, so it must be set when the call returns.
    lad.server.set_string("Audio 2: Test Filter");
    lad.server.raise_window();
    window->lock_window("test");
    EXPECT_STREQ(window->get_title(), "Audio 2: Test Filter");
    window->unlock_window();
  }
  // Deleted before its window thread has published the window: the
  // adapter waits for it rather than leave it writing into freed memory.
  for (int i = 0; i < 5; i++) {
    // How far the window's thread gets before close_plugin() varies from run to run, so the race
    // is tried five times. There is nothing to compare: a crash or a hang is the failure.
    LadInstance lad(&filter.d);
    ASSERT_EQ(lad.result, PLUGINSERVER_OK);
    lad.server.show_gui();
    lad.server.close_plugin();
  }
}

}  // namespace
