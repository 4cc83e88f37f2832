#include "toolkit/gxdisplayinfo.h"

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include "base/timer.h"
#include "toolkit/gxpointer.h"

int GX_DisplayInfo::top_border = -1;
int GX_DisplayInfo::left_border = -1;
int GX_DisplayInfo::bottom_border = -1;
int GX_DisplayInfo::right_border = -1;
int GX_DisplayInfo::auto_reposition_x = -1;
int GX_DisplayInfo::auto_reposition_y = -1;
int GX_DisplayInfo::border_timeout = 3000;
int GX_DisplayInfo::border_quiet = 1000;

GX_DisplayInfo::GX_DisplayInfo(const char *display_name, int show_error) {
  display = 0;
  rootwin = 0;
  vis = 0;
  screen = 0;
  default_depth = 0;
  opened = 0;
  this->show_error = show_error;
  this->display_name[0] = 0;
  if (display_name) {
    strncpy(this->display_name, display_name, sizeof(this->display_name) - 1);
    this->display_name[sizeof(this->display_name) - 1] = 0;
  }
  // Xlib's thread support must be on before any connection of the process.
  XInitThreads();
  // The object that reports errors wants its connection at once; the silent
  // one (the resources') connects when first asked.
  if (show_error) open_display();
}

GX_DisplayInfo::~GX_DisplayInfo() {
  if (display) XCloseDisplay(display);
}

void GX_DisplayInfo::open_display() {
  if (opened) return;
  opened = 1;
  init_window(display_name, show_error);
}

Display *gx_open_display(const char *display_name) {
  for (int attempt = 0;; attempt++) {
    Display *display = XOpenDisplay(display_name);
    if (display) {
      // The RENDER extension's record of the connection is made first, so
      // that on closing it is dropped last, after Xft's: Xft frees its
      // cached fonts through RENDER then, and finding the record gone it
      // would make a new one for the connection being closed. That record
      // outlives the connection, and the next connection at the same
      // address inherits its stale request codes, with which every text
      // drawn on it fails.
      int event_base = 0, error_base = 0;
      XRenderQueryExtension(display, &event_base, &error_base);
    }
    if (display || attempt >= 20) return display;
    usleep(50000);
  }
}

void GX_DisplayInfo::init_window(const char *display_name, int show_error) {
  if (display_name && !display_name[0]) display_name = 0;
  XInitThreads();
  display = gx_open_display(display_name);
  if (!display) {
    if (show_error) {
      printf("GX_DisplayInfo::init_window: cannot connect to X server.\n");
      if (!getenv("DISPLAY"))
        printf("'DISPLAY' environment variable not set.\n");
      exit(1);
    }
    return;
  }
  screen = DefaultScreen(display);
  rootwin = RootWindow(display, screen);
  vis = DefaultVisual(display, screen);
  default_depth = DefaultDepth(display, screen);
}

int GX_DisplayInfo::get_root_w() {
  open_display();
  if (!display) return 0;
  return WidthOfScreen(ScreenOfDisplay(display, screen));
}

int GX_DisplayInfo::get_root_h() {
  open_display();
  if (!display) return 0;
  return HeightOfScreen(ScreenOfDisplay(display, screen));
}

int GX_DisplayInfo::get_abs_cursor_x() {
  open_display();
  if (!display) return 0;
  return gx_query_pointer(display, rootwin).x;
}

int GX_DisplayInfo::get_abs_cursor_y() {
  open_display();
  if (!display) return 0;
  return gx_query_pointer(display, rootwin).y;
}

int GX_DisplayInfo::get_top_border() {
  init_borders();
  return top_border;
}

int GX_DisplayInfo::get_left_border() {
  init_borders();
  return left_border;
}

int GX_DisplayInfo::get_right_border() {
  init_borders();
  return right_border;
}

int GX_DisplayInfo::get_bottom_border() {
  init_borders();
  return bottom_border;
}

int GX_DisplayInfo::parse_geometry(char *geometry, int *x, int *y, int *w,
                                   int *h) {
  unsigned int width = 0, height = 0;
  int result = XParseGeometry(geometry, x, y, &width, &height);
  *w = width;
  *h = height;
  return result;
}

void GX_DisplayInfo::init_borders() {
  if (top_border >= 0) return;
  open_display();
  if (!display) {
    // Nothing to measure against: no frame.
    top_border = left_border = bottom_border = right_border = 0;
    auto_reposition_x = auto_reposition_y = 0;
    return;
  }
  int left = 0, top = 0, reposition_x = 0, reposition_y = 0;
  test_window(left, top, reposition_x, reposition_y, 0, 0);
  left_border = left;
  top_border = top;
  auto_reposition_x = reposition_x;
  auto_reposition_y = reposition_y;
  right_border = left_border;
  bottom_border = left_border;
}

// Waits for the next event of the connection for at most `ms` milliseconds.
static int wait_event(Display *display, int ms) {
  if (XPending(display)) return 1;
  struct pollfd fd;
  fd.fd = ConnectionNumber(display);
  fd.events = POLLIN;
  fd.revents = 0;
  if (poll(&fd, 1, ms) <= 0) return 0;
  return XPending(display) > 0;
}

// Measures the window manager's frame from the configure events it sends
// for a test window that is mapped, moved and resized. Without a window
// manager, or with one that stays silent, fewer answers than expected come:
// the wait is bounded so that window creation never hangs on them, and what
// was measured by then is kept.
void GX_DisplayInfo::test_window(int &x_out, int &y_out, int &x_out2,
                                 int &y_out2, int x, int y) {
  x_out = 0;
  y_out = 0;
  x_out2 = 0;
  y_out2 = 0;

  XSetWindowAttributes attr;
  unsigned long mask = CWEventMask | CWWinGravity;
  attr.event_mask = StructureNotifyMask;
  attr.win_gravity = SouthEastGravity;
  Window win = XCreateWindow(display, rootwin, x, y, 128, 128, 0, default_depth,
                             InputOutput, vis, mask, &attr);
  XSizeHints size_hints;
  memset(&size_hints, 0, sizeof(size_hints));
  size_hints.flags = PPosition | PSize;
  size_hints.x = x;
  size_hints.y = y;
  size_hints.width = 128;
  size_hints.height = 128;
  XSetStandardProperties(display, win, "x", "x", None, 0, 0, &size_hints);
  XMapWindow(display, win);
  XFlush(display);
  XSync(display, 0);

  XMoveResizeWindow(display, win, x, y, 164, 164);
  XFlush(display);
  XSync(display, 0);
  XResizeWindow(display, win, 196, 196);
  XFlush(display);
  XSync(display, 0);

  // Counts the configure events of the test window whose size differs from
  // the previous one's: the first gives the frame, the second the shift
  // after the move. A third would end the reading; it is not waited for, and
  // neither are answers that stop coming.
  Timer total;
  int state = 0;
  int last_w = -1, last_h = -1;
  {
    Timer quiet;
    while (state < 2) {
      int64_t waited = total.get_difference();
      if (waited >= border_timeout) break;
      int remain = border_timeout - (int)waited;
      int left = border_quiet - (int)quiet.get_difference();
      if (left <= 0) break;
      if (!wait_event(display, left < remain ? left : remain)) break;

      XEvent event;
      XNextEvent(display, &event);
      quiet.update();
      if (event.type != ConfigureNotify || event.xany.window != win) continue;
      if (event.xconfigure.width == last_w && event.xconfigure.height == last_h)
        continue;
      last_w = event.xconfigure.width;
      last_h = event.xconfigure.height;
      int ex = event.xconfigure.x + event.xconfigure.border_width - x;
      int ey = event.xconfigure.y + event.xconfigure.border_width - y;
      if (state == 0) {
        if (ex > x_out) x_out = ex;
        if (ey > y_out) y_out = ey;
      } else {
        if (ex > x_out2) x_out2 = ex;
        if (ey > y_out2) y_out2 = ey;
      }
      state++;
    }
  }

  XDestroyWindow(display, win);
  XFlush(display);
  XSync(display, 0);

  if (x_out < 0) x_out = 0;
  if (x_out > 30) x_out = 30;
  if (y_out < 0) y_out = 0;
  if (y_out > 30) y_out = 30;
}
