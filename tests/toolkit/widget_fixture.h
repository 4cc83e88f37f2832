// Helpers of the widget tests: a main window on a private server whose loop
// runs on its own thread, a way to wait until everything the server sent
// has been handled, image sets of plain colours whose state shows in a
// screenshot, and the pointer and keyboard driven by xdotool.
#ifndef VZ_TESTS_TOOLKIT_WIDGET_FIXTURE_H
#define VZ_TESTS_TOOLKIT_WIDGET_FIXTURE_H

#include <X11/Xlib.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/draw_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxwindow.h"

namespace vztest {

// A main window that can tell when the loop has handled everything queued
// before a marker message.
class WidgetWindow : public GX_Window {
 public:
  WidgetWindow(const std::string &display, int w = 400, int h = 300)
      : GX_Window("Widgets", 0, 0, w, h, -1, -1, 0, 0, 0, -1, display.c_str(),
                  0) {
    marker_atom = create_xatom("VZ_TEST_WIDGET_MARKER");
  }

  int recieve_custom_xatoms(xatom_event *event) override {
    if (event->message_type == marker_atom) markers = event->data.l[0];
    return 1;
  }

  bool settle(int timeout_ms = 5000) {
    long number = ++marker_count;
    xatom_event event;
    memset(&event, 0, sizeof(event));
    event.message_type = marker_atom;
    event.format = 32;
    event.data.l[0] = number;
    send_custom_xatom(&event);
    return wait_until(
        [&] {
          lock_window("WidgetWindow::settle");
          bool seen = markers >= number;
          unlock_window();
          return seen;
        },
        timeout_ms);
  }

  // A round trip, one period of the events thread, then a marker: what the
  // server sent before has been handled.
  bool settle_server() {
    lock_window("WidgetWindow::settle_server");
    XSync(display, False);
    unlock_window();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return settle();
  }

  // Runs F with the window locked, as another thread must.
  template <class F>
  auto locked(F f) -> decltype(f()) {
    lock_window("WidgetWindow::locked");
    struct Unlock {
      GX_WindowBase *w;
      ~Unlock() { w->unlock_window(); }
    } unlock{this};
    return f();
  }

  Atom marker_atom;
  long marker_count = 0;
  long markers = 0;
};

// Frames of one plain colour each, all W x H: a widget's image set whose
// state is the colour a screenshot finds.
class ColorSet {
 public:
  ColorSet(std::initializer_list<int> colors, int w, int h) {
    for (int color : colors) add(color, w, h);
  }
  ColorSet() {}
  void add(int color, int w, int h) {
    unsigned rgba = ((unsigned)color << 8) | 0xff;
    frames.push_back(rgba_frame(w, h, [=](int, int) { return rgba; }));
    pointers.push_back(frames.back().get());
  }
  VFrame **data() { return pointers.data(); }

 private:
  std::vector<std::unique_ptr<VFrame>> frames;
  std::vector<VFrame *> pointers;
};

// Where X, Y of WIDGET lies on the screen.
inline std::pair<int, int> screen_point(WidgetWindow &window,
                                        GX_WindowBase *widget, int x, int y) {
  return window.locked([&] {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(window.display, widget->win, window.rootwin, x, y,
                          &rx, &ry, &child);
    return std::make_pair(rx, ry);
  });
}

inline std::string xdotool_move(WidgetWindow &window, GX_WindowBase *widget,
                                int x, int y) {
  auto p = screen_point(window, widget, x, y);
  return "xdotool mousemove " + std::to_string(p.first) + " " +
         std::to_string(p.second);
}

// Colour of X, Y of WIDGET as the server shows it.
inline int widget_pixel(const ToolkitServer &server, GX_WindowBase *widget,
                        int x, int y) {
  return screenshot_pixel(server, "-id " + window_id(widget->win), x, y);
}

}  // namespace vztest

#endif
