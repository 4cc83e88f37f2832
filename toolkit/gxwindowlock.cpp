// The window lock, repeat timers, tooltips and the client messages a main
// window posts into its own queue.
#include <stdio.h>
#include <string.h>
#include <X11/Xatom.h>

#include "base/condition.h"
#include "base/gxsignals.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxrepeater.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

// The lock is Xlib's lock of the main window's connection, which its owner
// may take again; every take is recorded for the fatal-signal dump.
int GX_WindowBase::lock_window(const char *location) {
  if (!top_level) {
    printf("GX_WindowBase::lock_window top_level NULL\n");
    return 0;
  }
  if (top_level != this) return top_level->lock_window(location);
  int id = GX_Signals::set_lock(this, title, location);
  XLockDisplay(display);
  GX_Signals::set_lock2(id);
  window_lock = 1;
  return 0;
}

int GX_WindowBase::unlock_window() {
  if (!top_level) {
    printf("GX_WindowBase::unlock_window top_level NULL\n");
    return 0;
  }
  if (top_level != this) return top_level->unlock_window();
  GX_Signals::unset_lock(this);
  window_lock = 0;
  XUnlockDisplay(display);
  return 0;
}

int GX_WindowBase::get_window_lock() { return top_level->window_lock; }

int GX_WindowBase::set_repeat(int64_t duration) {
  if (duration <= 0) {
    printf("GX_WindowBase::set_repeat duration=%d\n", (int)duration);
    return 0;
  }
  if (window_type != MAIN_WINDOW) return top_level->set_repeat(duration);

  for (int i = 0; i < repeaters->total; i++) {
    if (repeaters->values[i]->delay == duration) {
      repeaters->values[i]->start_repeating();
      return 0;
    }
  }
  GX_Repeater *repeater = new GX_Repeater(this, duration);
  repeater->initialize();
  repeaters->append(repeater);
  repeater->start_repeating();
  return 0;
}

int GX_WindowBase::unset_repeat(int64_t duration) {
  if (window_type != MAIN_WINDOW) return top_level->unset_repeat(duration);
  for (int i = 0; i < repeaters->total; i++)
    if (repeaters->values[i]->delay == duration)
      repeaters->values[i]->stop_repeating();
  return 0;
}

int GX_WindowBase::unset_all_repeaters() {
  for (int i = 0; i < repeaters->total; i++)
    repeaters->values[i]->stop_repeating();
  repeaters->remove_all_objects();
  return 0;
}

int GX_WindowBase::arm_repeat(int64_t duration) {
  XEvent *event = new XEvent;
  memset(event, 0, sizeof(XEvent));
  XClientMessageEvent *message = (XClientMessageEvent *)event;
  message->type = ClientMessage;
  message->message_type = repeat_atom;
  message->format = 32;
  message->window = win;
  message->data.l[0] = duration;
  put_event(event);
  return 0;
}

// ---------------------------------------------------------------- tooltips

int GX_WindowBase::set_tooltip(const char *text) {
  if (!text) text = "";
  strncpy(tooltip_text, text, sizeof(tooltip_text) - 1);
  tooltip_text[sizeof(tooltip_text) - 1] = 0;
  if (tooltip_on && tooltip_popup) {
    draw_tooltip();
    tooltip_popup->flash(1);
  }
  return 0;
}

int GX_WindowBase::show_tooltip(int w, int h) {
  if (tooltip_on || !resources.tooltips_enabled) return 0;
  top_level->hide_tooltip();
  tooltip_on = 1;
  if (w < 0) w = get_text_width(MEDIUMFONT, tooltip_text);
  if (h < 0) h = get_text_height(MEDIUMFONT, tooltip_text);

  int x, y;
  Window child;
  XTranslateCoordinates(top_level->display, win, top_level->rootwin, get_w(),
                        get_h(), &x, &y, &child);
  tooltip_popup =
      new GX_Popup(top_level, x, y, w + 4, h + 4, resources.tooltip_bg_color);
  draw_tooltip();
  tooltip_popup->set_font(MEDIUMFONT);
  tooltip_popup->flash(1);
  flush();
  return 0;
}

int GX_WindowBase::hide_tooltip() {
  if (subwindows)
    for (int i = 0; i < subwindows->total; i++)
      subwindows->values[i]->hide_tooltip();
  if (tooltip_on) {
    tooltip_on = 0;
    delete tooltip_popup;
    tooltip_popup = 0;
  }
  return 0;
}

int GX_WindowBase::set_tooltips(int enabled) {
  resources.tooltips_enabled = enabled;
  return 0;
}

// --------------------------------------------------------- client messages

Atom GX_WindowBase::create_xatom(const char *atom_name) {
  return XInternAtom(top_level->display, atom_name, False);
}

int GX_WindowBase::send_custom_xatom(xatom_event *event) {
  XEvent *copy = new XEvent;
  memset(copy, 0, sizeof(XEvent));
  XClientMessageEvent *message = (XClientMessageEvent *)copy;
  message->type = ClientMessage;
  message->window = win;
  message->message_type = event->message_type;
  message->format = event->format;
  for (int i = 0; i < 5; i++) message->data.l[i] = event->data.l[i];
  put_event(copy);
  return 0;
}

int GX_WindowBase::get_atoms() {
  repeat_atom = XInternAtom(display, "GX_REPEAT_EVENT", False);
  done_atom = XInternAtom(display, "GX_CLOSE_EVENT", False);
  delete_window_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
  if (protocols_atom)
    XChangeProperty(display, win, protocols_atom, XA_ATOM, 32, PropModeReplace,
                    (unsigned char *)&delete_window_atom, 1);
  return 0;
}
