#include "toolkit/gxwindowevents.h"

#include <string.h>
#include <X11/Xlib.h>

#include "base/timer.h"
#include "toolkit/gxwindowbase.h"

GX_WindowEvents::GX_WindowEvents(GX_WindowBase *window) : Thread(1, 0, 0) {
  this->window = window;
  done = 0;
}

GX_WindowEvents::~GX_WindowEvents() {
  __atomic_store_n(&done, 1, __ATOMIC_RELEASE);
  // A message to ourselves wakes anything blocked on the connection.
  Display *display = window->display;
  XEvent event;
  memset(&event, 0, sizeof(event));
  XClientMessageEvent *message = (XClientMessageEvent *)&event;
  message->type = ClientMessage;
  message->message_type = XInternAtom(display, "DUMMY_XATOM", False);
  message->format = 32;
  message->window = window->win;
  XSendEvent(display, window->win, False, NoEventMask, &event);
  XFlush(display);
  Thread::join();
}

void GX_WindowEvents::start() {
  done = 0;
  Thread::start();
}

// Moves what the server has sent into the window's queue, holding the window
// lock only while doing so.
void GX_WindowEvents::run() {
  while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE)) {
    window->lock_window(0);
    while (XPending(window->display)) {
      XEvent *event = new XEvent;
      XNextEvent(window->display, event);
      window->put_event(event);
    }
    window->unlock_window();
    Timer::delay(20);
  }
}
