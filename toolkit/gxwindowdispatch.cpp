// The event loop of a main window: the queue the events thread fills, the
// translation of X events into the shared input state, the compression of
// motion, resizes and moves, and the routing of each event through the tree.
#include <stdio.h>
#include <string.h>
#include <X11/keysym.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxrepeater.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"
#include "toolkit/gxwindowevents.h"

// Key symbols with a toolkit code of their own. Tab depends on Shift and is
// handled before the table.
struct KeyCodeEntry {
  KeySym keysym;
  int code;
};

// The table is searched from the top by exact keysym and the first match wins. Each keypad key has
// two rows because X sends a digit symbol with Num Lock on and a motion symbol with it off:
// XK_KP_1 and XK_KP_End both give KP1. A special key without a row falls back to the low byte of
// its keysym in dispatch_event.
static const KeyCodeEntry key_table[] = {
    {XK_Return, RETURN},
    {XK_underscore, '_'},
    {XK_asciitilde, '~'},
    {XK_Up, UP},
    {XK_Down, DOWN},
    {XK_Left, LEFT},
    {XK_Right, RIGHT},
    {XK_Prior, PGUP},
    {XK_Next, PGDN},
    {XK_BackSpace, BACKSPACE},
    {XK_Escape, ESC},
    {XK_KP_Add, KPPLUS},
    {XK_KP_Enter, KPENTER},
    {XK_KP_1, KP1},
    {XK_KP_End, KP1},
    {XK_KP_2, KP2},
    {XK_KP_Down, KP2},
    {XK_KP_3, KP3},
    {XK_KP_Next, KP3},
    {XK_KP_4, KP4},
    {XK_KP_Left, KP4},
    {XK_KP_5, KP5},
    {XK_KP_Begin, KP5},
    {XK_KP_6, KP6},
    {XK_KP_Right, KP6},
    {XK_KP_0, KPINS},
    {XK_KP_Insert, KPINS},
    {XK_KP_Decimal, KPDEL},
    {XK_KP_Delete, KPDEL},
    {XK_Delete, DELETE},
    {XK_End, END},
    {XK_Home, HOME},
    {XK_ISO_Left_Tab, LEFTTAB},
};

// Modifier keys produce no key event; pressing one still counts as holding
// it, although the event's state does not include it yet.
static void note_modifier_key(GX_WindowBase *top, KeySym keysym) {
  // Masks are only set here. They are cleared again when get_key_masks copies the state of the
  // next key, button or motion event. Other modifiers, such as Caps Lock, change nothing.
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
      top->shift_mask = 1;
      break;
    case XK_Control_L:
    case XK_Control_R:
      top->ctrl_mask = 1;
      break;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      top->alt_mask = 1;
      break;
  }
}

// Turns the modifier bits of an X event into plain 0 or 1 flags on the top level, where ctrl_down,
// shift_down and alt_down read them. Mod1 is taken as Alt. It overwrites all three flags, so it
// has to run before the handlers of that event.
static void get_key_masks(GX_WindowBase *top, unsigned int state) {
  top->ctrl_mask = (state & ControlMask) ? 1 : 0;
  top->shift_mask = (state & ShiftMask) ? 1 : 0;
  top->alt_mask = (state & Mod1Mask) ? 1 : 0;
}

// Runs the loop on the calling thread until a done message sets done, then tears down in a fixed
// order: repeaters, events thread, queue. The result is the value given to set_done.
int GX_WindowBase::run_window() {
  done = 0;
  // Atomic because set_done writes this field from other threads without taking the window lock.
  __atomic_store_n(&return_value, 0, __ATOMIC_RELAXED);

  // Other threads may ask for repeats at any time, under the lock.
  lock_window("GX_WindowBase::run_window");
  if (window_type == MAIN_WINDOW) set_repeat(resources.tooltip_delay);
  unlock_window();

  event_thread = new GX_WindowEvents(this);
  event_thread->start();

  while (!done) dispatch_event();

  // The repeaters leave the list under the lock but are stopped without it:
  // a repeater may be waiting for the lock when it is told to end.
  lock_window("GX_WindowBase::run_window");
  // Holds the pointers while the shared list is emptied, so the repeaters can still be reached
  // after the lock is released.
  ArrayList<GX_Repeater *> stopping;
  for (int i = 0; i < repeaters->total; i++)
    stopping.append(repeaters->values[i]);
  repeaters->total = 0;
  hide_tooltip();
  unlock_window();
  for (int i = 0; i < stopping.total; i++) stopping.values[i]->stop_repeating();
  stopping.remove_all_objects();

  // The events thread goes before the queue is emptied, because an event it added afterwards would
  // be left for the next run.
  delete event_thread;
  event_thread = 0;
  // The condition and the queue are cleared together, since get_event pairs one wait on the
  // condition with one event taken from the queue.
  event_condition->reset();
  event_lock->lock("GX_WindowBase::run_window");
  common_events->remove_all_objects();
  event_lock->unlock();

  // Both set_done and the done message write this field, so if set_done is called several times
  // the latest write decides the result.
  int result = __atomic_load_n(&return_value, __ATOMIC_RELAXED);
  done = 0;
  return result;
}

// Ends the run by queueing a message instead of setting done directly. The message wakes a loop
// that is waiting in get_event, and events queued ahead of it are still dispatched. It may be
// called on a subwindow or from another thread, as it touches only the atomic value and the locked
// queue.
int GX_WindowBase::set_done(int return_value) {
  GX_WindowBase *top = this;
  // Climbs from a subwindow to the window that owns the loop. The tests for a null top_level and
  // for a window that is its own top level keep the climb from running on forever.
  while (top->window_type != MAIN_WINDOW && top->top_level &&
         top->top_level != top)
    top = top->top_level;
  __atomic_store_n(&top->return_value, return_value, __ATOMIC_RELAXED);

  // The event is allocated on the heap because the queue takes it over and dispatch_event deletes
  // it after handling. It goes straight into the queue without a trip through the X server.
  XEvent *event = new XEvent;
  memset(event, 0, sizeof(XEvent));
  XClientMessageEvent *message = (XClientMessageEvent *)event;
  message->type = ClientMessage;
  message->message_type = top->done_atom;
  message->format = 32;
  message->window = top->win;
  // The value travels with the message too: a run started after this call
  // clears return_value, and the message must still end it with this value.
  message->data.l[0] = return_value;
  top->put_event(event);
  return 0;
}

// Takes ownership of a heap-allocated event and appends it at the end of the queue. It needs only
// the queue lock, so a thread that does not hold the window lock can call it.
int GX_WindowBase::put_event(XEvent *event) {
  event_lock->lock("GX_WindowBase::put_event");
  common_events->append(event);
  event_lock->unlock();
  // Signalled once per event and only after the append, so a woken reader finds the event in the
  // queue.
  event_condition->unlock();
  return 0;
}

// Waits for an event and removes the oldest one, which then belongs to the caller. The result is
// null if the condition was signalled while the queue was empty.
XEvent *GX_WindowBase::get_event() {
  XEvent *result = 0;
  // The wait comes before the queue lock. In the other order the reader would sleep while holding
  // the lock that put_event needs, and no event could ever arrive.
  event_condition->lock("GX_WindowBase::get_event");
  event_lock->lock("GX_WindowBase::get_event");
  if (common_events->total) {
    result = common_events->values[0];
    // Moves the rest down one place to keep the order of arrival: from A, B, C the caller gets A,
    // and B, C remain.
    for (int i = 1; i < common_events->total; i++)
      common_events->values[i - 1] = common_events->values[i];
    common_events->total--;
  }
  event_lock->unlock();
  return result;
}

// The count is a snapshot: another thread can add an event as soon as the lock is released.
int GX_WindowBase::get_event_count() {
  event_lock->lock("GX_WindowBase::get_event_count");
  int result = common_events->total;
  event_lock->unlock();
  return result;
}

// A motion pending for this main window is handed to the tree.
int GX_WindowBase::dispatch_pending_motion() {
  if (motion_events) dispatch_motion_event();
  return 0;
}

// One step of the loop. Motion and configure events are only recorded when they are read, and
// their latest values are delivered once the queue is empty. Twenty queued motions in one window
// with nothing between them therefore cause a single call of the motion handlers, with the last
// position. If nothing is held back, the step waits for the next event.
int GX_WindowBase::dispatch_event() {
  // The key code is 0 before every event. Other threads read it under the
  // window lock, so it is cleared under the lock too.
  if (!get_event_count() &&
      (resize_events || motion_events || translation_events)) {
    // Only one held kind is delivered per step, the resize first, so later handlers work with the
    // new size. The others wait for a later step, and events that arrive meanwhile are read before
    // them.
    lock_window("GX_WindowBase::dispatch_event 2");
    key_pressed = 0;
    if (resize_events)
      dispatch_resize_event(last_resize_w, last_resize_h);
    else if (motion_events)
      dispatch_motion_event();
    else if (translation_events)
      dispatch_translation_event();
    unlock_window();
    return 0;
  }

  // The wait happens without the window lock, so other threads can draw while the loop is idle.
  XEvent *event = get_event();
  if (!event) return 0;
  lock_window("GX_WindowBase::dispatch_event 1");
  key_pressed = 0;

  switch (event->type) {
    case KeyPress: {
      // The masks come first because the choice between TAB and LEFTTAB below and all key handlers
      // depend on them.
      get_key_masks(this, event->xkey.state);
      // Zeroed because the lookup functions do not terminate the text, and the first four bytes
      // are copied to key_text as they stand.
      char keys_return[6];
      memset(keys_return, 0, sizeof(keys_return));
      KeySym keysym = 0;

      // The input method is opened at the first key press. im_tried makes a failure final, so
      // later keys go straight to XLookupString without another attempt or message.
      if (!input_method && !input_context && !im_tried) {
        im_tried = 1;
        input_method = XOpenIM(display, 0, 0, 0);
        if (!input_method) {
          printf("XOpenIM failed\n");
        } else {
          XIMStyles *styles = 0;
          XIMStyle style = 0;
          // XGetIMValues returns null on success, and otherwise the name of the argument it could
          // not handle.
          if (XGetIMValues(input_method, XNQueryInputStyle, &styles, NULL) ||
              !styles) {
            printf("input method doesn't support any styles\n");
          } else {
            // Only the style that asks the program for no preedit or status area is accepted. If
            // it is not offered, style stays 0 and no input context is made.
            for (int i = 0; i < styles->count_styles; i++)
              if (styles->supported_styles[i] ==
                  (XIMPreeditNothing | XIMStatusNothing))
                style = XIMPreeditNothing | XIMStatusNothing;
            if (!style)
              printf("input method doesn't support the style we support\n");
          }
          if (styles) XFree(styles);
          if (style) {
            // The main window is both client and focus window, so one context serves the text of
            // all its widgets.
            input_context =
                XCreateIC(input_method, XNInputStyle, style, XNClientWindow,
                          win, XNFocusWindow, win, NULL);
            if (!input_context) printf("XCreateIC failed\n");
          }
        }
      }

      // With an input context the text is UTF-8. XLookupString is the fallback and gives Latin-1.
      if (input_context) {
        Status status;
        Xutf8LookupString(input_context, (XKeyPressedEvent *)event, keys_return,
                          sizeof(keys_return), &keysym, &status);
      } else {
        XLookupString((XKeyEvent *)event, keys_return, sizeof(keys_return),
                      &keysym, 0);
      }

      // The range covers the modifier symbols from XK_Shift_L, 0xffe1, upwards. It has to end at
      // 0xfffe, because XK_Delete is 0xffff and must reach the table. Leaving here keeps
      // key_pressed at 0 and calls no handler.
      if (keysym >= 0xffe1 && keysym <= 0xfffe) {
        note_modifier_key(this, keysym);
        break;
      }
      if (debug) printf("GX_WindowBase::dispatch_event %x\n", (int)keysym);

      // Shift+Tab arrives as XK_Tab with Shift held or as XK_ISO_Left_Tab, depending on the
      // keyboard layout. The second form is in the table, so both give LEFTTAB.
      if (keysym == XK_Tab) {
        key_pressed = shift_mask ? LEFTTAB : TAB;
      } else {
        int found = 0;
        const int n = sizeof(key_table) / sizeof(key_table[0]);
        for (int i = 0; i < n; i++) {
          if (key_table[i].keysym == keysym) {
            key_pressed = key_table[i].code;
            found = 1;
            break;
          }
        }
        // Latin-1 keysyms equal their character codes, so XK_a, 0x61, becomes 'a'. For other
        // characters only key_text is complete: the euro sign, 0x20ac, leaves 0xac in key_pressed,
        // while an input context supplies the bytes e2 82 ac 00.
        if (!found) {
          key_pressed = keysym & 0xff;
          memcpy(key_text, keys_return, 4);
        }
      }

      // The letter closes the window only if no widget claimed the key, so a text box that accepts
      // typing has to return nonzero.
      if (!dispatch_keypress_event() &&
          (key_pressed == 'w' || key_pressed == 'W'))
        close_event();
      break;
    }

    case ButtonPress:
      // A held motion came before the button: it is handed on first, or a
      // press read in one batch with the motion that led to it would see
      // that motion afterwards, as a drag with the button down.
      if (motion_events) dispatch_motion_event();
      // Read after the held motion has been delivered, so that motion is still handled with the
      // modifiers recorded for it.
      get_key_masks(this, event->xbutton.state);
      cursor_x = event->xbutton.x;
      cursor_y = event->xbutton.y;
      button_number = event->xbutton.button;
      event_win = event->xany.window;
      // X reports wheel turns as buttons 4 and 5. They do not count as a held button, or motion
      // during scrolling could start a drag.
      if (button_number != 4 && button_number != 5) button_down = 1;
      last_button = button_number;
      // The pair holds the times of the previous press and of this one.
      button_time1 = button_time2;
      button_time2 = event->xbutton.time;
      drag_x = cursor_x;
      drag_y = cursor_y;
      drag_win = event_win;
      // A drag starts only when the pointer leaves this box around the press. With a radius of 10
      // and a press at x = 100, positions 90 to 109 are inside and 110 is outside.
      drag_x1 = cursor_x - resources.drag_radius;
      drag_x2 = cursor_x + resources.drag_radius;
      drag_y1 = cursor_y - resources.drag_radius;
      drag_y2 = cursor_y + resources.drag_radius;
      // With a limit of 300, presses at 5000 and 5200 are 200 apart and make a double click. If
      // the time runs backwards, as when the X clock wraps, the unsigned difference is huge and
      // the press counts as single.
      if ((uint64_t)(button_time2 - button_time1) <
          (uint64_t)resources.double_click) {
        double_click = 1;
        // Forgetting both times makes a quick third press a single click, since it is then
        // compared with 0.
        button_time1 = 0;
        button_time2 = 0;
      } else {
        double_click = 0;
      }
      dispatch_button_press();
      break;

    case ButtonRelease:
      // Delivered while button_down is still set, so a widget being dragged gets its last position
      // before the drag ends.
      if (motion_events) dispatch_motion_event();
      get_key_masks(this, event->xbutton.state);
      button_number = event->xbutton.button;
      event_win = event->xany.window;
      // Cleared before the dispatch. The drag is still ended properly, because dispatch_drag_stop
      // goes by is_dragging.
      if (button_number != 4 && button_number != 5) button_down = 0;
      dispatch_button_release();
      break;

    case MotionNotify:
      get_key_masks(this, event->xmotion.state);
      // Coordinates are relative to the window that reported them and only one position is kept,
      // so a motion held for another window has to be delivered before it is overwritten.
      if (motion_events && last_motion_win != event->xany.window)
        dispatch_motion_event();
      motion_events = 1;
      last_motion_x = event->xmotion.x;
      last_motion_y = event->xmotion.y;
      last_motion_win = event->xany.window;
      break;

    case EnterNotify:
      event_win = event->xany.window;
      cursor_x = event->xcrossing.x;
      cursor_y = event->xcrossing.y;
      dispatch_cursor_enter();
      break;

    case LeaveNotify:
      event_win = event->xany.window;
      dispatch_cursor_leave();
      break;

    case FocusIn:
      // Set before the dispatch, so handlers that call get_has_focus see the new state.
      has_focus = 1;
      dispatch_focus_in();
      break;

    case FocusOut:
      has_focus = 0;
      dispatch_focus_out();
      break;

    case Expose:
      event_win = event->xany.window;
      dispatch_expose_event();
      break;

    case ConfigureNotify: {
      // Only the main window's own geometry is tracked here.
      if (event->xany.window != win) break;
      Window child;
      // Under a window manager the position in the event can be relative to a frame, so the server
      // is asked for the position on the root window.
      XTranslateCoordinates(display, win, rootwin, 0, 0, &last_translate_x,
                            &last_translate_y, &child);
      last_resize_w = event->xconfigure.width;
      last_resize_h = event->xconfigure.height;
      // A size found in resize_history was expected and causes no resize event. The entry is used
      // up by one notification: with a single 640x480 entry, the first 640x480 is absorbed and a
      // later one is treated as a change from outside.
      int expected = 0;
      for (int i = 0; i < resize_history->total; i++) {
        GX_ResizeCall *call = resize_history->values[i];
        if (call->w == last_resize_w && call->h == last_resize_h) {
          resize_history->remove_object_number(i);
          expected = 1;
          break;
        }
      }
      // A notification that only moves the window repeats the current size and raises no resize.
      if (!expected && (last_resize_w != w || last_resize_h != h))
        resize_events = 1;
      if (last_translate_x != x || last_translate_y != y)
        translation_events = 1;
      translation_count++;
      break;
    }

    case ClientMessage: {
      // The held resize and motion are delivered before any message, so repeat and close handlers
      // see the current geometry, and a done message does not end the loop with them pending.
      if (resize_events) dispatch_resize_event(last_resize_w, last_resize_h);
      dispatch_pending_motion();
      XClientMessageEvent *message = (XClientMessageEvent *)event;
      // A close request from the window manager only calls close_event; the loop goes on until a
      // done message arrives.
      if (message->message_type == protocols_atom &&
          (Atom)message->data.l[0] == delete_window_atom) {
        close_event();
      } else if (message->message_type == repeat_atom) {
        // The message carries the repeat delay, which serves to identify the repeater.
        dispatch_repeat_event(message->data.l[0]);
      } else if (message->message_type == done_atom) {
        __atomic_store_n(&return_value, (int)message->data.l[0],
                         __ATOMIC_RELAXED);
        done = 1;
      } else {
        recieve_custom_xatoms((xatom_event *)message);
      }
      break;
    }

    default:
      break;
  }

  unlock_window();
  // Handlers got pointers into this event, as with the custom messages above, so they have to copy
  // whatever they want to keep.
  delete event;
  return 0;
}

// ---------------------------------------------------------------- routing

int GX_WindowBase::dispatch_keypress_event() {
  // The active subwindow is asked first, then the subwindows in order, each with its own children
  // before itself, and this window last. The first nonzero result ends the search. An active
  // widget that declines is asked again during the walk.
  int result = 0;
  if (top_level == this && active_subwindow)
    result = active_subwindow->dispatch_keypress_event();
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_keypress_event();
  if (!result) result = keypress_event();
  return result;
}

int GX_WindowBase::dispatch_button_press() {
  // Open menus come before the active subwindow and the rest of the tree, since they lie on top.
  // The walk does no hit test: every widget may be offered the press until one claims it, so
  // handlers have to compare the event window themselves, for example with is_event_win.
  int result = 0;
  if (top_level == this) {
    if (active_menubar)
      result = ((GX_WindowBase *)active_menubar)->dispatch_button_press();
    if (!result && active_popup_menu)
      result = active_popup_menu->dispatch_button_press();
    if (!result && active_subwindow)
      result = active_subwindow->dispatch_button_press();
  }
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_button_press();
  if (!result) result = button_press_event();
  return result;
}

int GX_WindowBase::dispatch_button_release() {
  int result = 0;
  if (top_level == this) {
    if (active_menubar)
      result = ((GX_WindowBase *)active_menubar)->dispatch_button_release();
    if (!result && active_popup_menu)
      result = active_popup_menu->dispatch_button_release();
    if (!result && active_subwindow)
      result = active_subwindow->dispatch_button_release();
    // Ending a drag comes before the ordinary release handlers, and a widget that ends one claims
    // the release. Wheel buttons are left out, so scrolling during a drag does not end it.
    if (!result && button_number != 4 && button_number != 5)
      result = dispatch_drag_stop();
  }
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_button_release();
  if (!result) result = button_release_event();
  return result;
}

// At the top level this takes the held motion, handles dragging and publishes the position in
// cursor_x, cursor_y and event_win. In widgets below it only walks the children and then calls the
// widget's own handler.
int GX_WindowBase::dispatch_motion_event() {
  int result = 0;
  unhide_cursor();

  if (top_level == this) {
    // Cleared before the handlers run, so the same motion is not delivered twice.
    motion_events = 0;
    event_win = last_motion_win;

    // No drag runs or starts while a menu is open. Otherwise a drag in progress takes the motion
    // before anything else.
    if (button_down && !active_menubar && !active_popup_menu) {
      cursor_x = last_motion_x;
      cursor_y = last_motion_y;
      result = dispatch_drag_motion();
      if (result) return result;
      // The right and lower limits are exclusive. If no widget accepts the start, it is offered
      // again with each later motion outside the box while the button stays down.
      if (last_motion_x < drag_x1 || last_motion_x >= drag_x2 ||
          last_motion_y < drag_y1 || last_motion_y >= drag_y2) {
        // The start handlers see the point of the press, so they pick the item that was grabbed
        // and not the one now under the pointer. The real position is put back before anything
        // else reads it.
        cursor_x = drag_x;
        cursor_y = drag_y;
        result = dispatch_drag_start();
        cursor_x = last_motion_x;
        cursor_y = last_motion_y;
        if (result) return result;
      }
    }

    cursor_x = last_motion_x;
    cursor_y = last_motion_y;

    if (active_menubar)
      result = ((GX_WindowBase *)active_menubar)->dispatch_motion_event();
    if (!result && active_popup_menu)
      result = active_popup_menu->dispatch_motion_event();
    if (!result && active_subwindow)
      result = active_subwindow->dispatch_motion_event();
  }

  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_motion_event();
  if (!result) result = cursor_motion_event();
  return result;
}

int GX_WindowBase::dispatch_cursor_enter() {
  int result = 0;
  unhide_cursor();
  if (top_level == this) {
    if (active_menubar)
      result = ((GX_WindowBase *)active_menubar)->dispatch_cursor_enter();
    if (!result && active_popup_menu)
      result = active_popup_menu->dispatch_cursor_enter();
    if (!result && active_subwindow)
      result = active_subwindow->dispatch_cursor_enter();
  }
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_cursor_enter();
  if (!result) result = cursor_enter_event();
  return result;
}

// Unlike entering, leaving cannot be claimed: every widget is told, so each can drop its highlight
// whatever the others return.
int GX_WindowBase::dispatch_cursor_leave() {
  unhide_cursor();
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_cursor_leave();
  cursor_leave_event();
  return 0;
}

// Focus changes go to the whole tree, children first, and no widget can stop them.
int GX_WindowBase::dispatch_focus_in() {
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_focus_in();
  focus_in_event();
  return 0;
}

int GX_WindowBase::dispatch_focus_out() {
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_focus_out();
  focus_out_event();
  return 0;
}

int GX_WindowBase::dispatch_expose_event() {
  int result = 0;
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_expose_event();
  if (result) return result;
  // The handler's result is not passed up, so the walk goes on to the siblings, and each handler
  // has to check whether the exposed window is its own.
  expose_event();
  return 0;
}

int GX_WindowBase::dispatch_translation_event() {
  if (top_level == this) {
    translation_events = 0;
    // The old position is kept so that handlers can work out how far the window moved. The
    // corrections are subtracted from the root position: 105 with a correction of 5 gives 100.
    prev_x = x;
    prev_y = y;
    x = last_translate_x - x_correction;
    y = last_translate_y - y_correction;
  }
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_translation_event();
  translation_event();
  return 0;
}

// The parameters hide the members w and h. Until the end the members keep the old size, so
// handlers can compare it with the new size they are given.
int GX_WindowBase::dispatch_resize_event(int w, int h) {
  if (top_level == this) {
    resize_events = 0;
    // The new back pixmap has to exist and be cleared first, because the resize handlers below
    // draw into it.
    replace_back_pixmap(w, h);
    clear_box(0, 0, w, h);
  }
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_resize_event(w, h);
  resize_event(w, h);
  if (top_level == this) {
    this->w = w;
    this->h = h;
  }
  return 0;
}

// Every widget gets every repeat and has to compare the duration with the one it asked for.
int GX_WindowBase::dispatch_repeat_event(int64_t duration) {
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->dispatch_repeat_event(duration);
  repeat_event(duration);
  // Released only after all handlers have returned, so a slow handler does not let messages of one
  // repeater pile up in the queue.
  if (top_level == this) {
    // The repeater may post its next message now.
    for (int i = 0; i < repeaters->total; i++)
      if (repeaters->values[i]->delay == duration)
        repeaters->values[i]->repeat_lock->unlock();
  }
  return 0;
}

int GX_WindowBase::dispatch_drag_start() {
  int result = 0;
  if (top_level == this) {
    if (active_menubar)
      result = ((GX_WindowBase *)active_menubar)->dispatch_drag_start();
    if (!result && active_popup_menu)
      result = active_popup_menu->dispatch_drag_start();
    if (!result && active_subwindow)
      result = active_subwindow->dispatch_drag_start();
  }
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_drag_start();
  if (result) return result;
  // The widget that accepts keeps is_dragging set, and by this flag later motions and the release
  // find it again.
  is_dragging = drag_start_event();
  return is_dragging;
}

int GX_WindowBase::dispatch_drag_motion() {
  int result = 0;
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_drag_motion();
  if (result) return result;
  // Returning 1 keeps the motion from the ordinary motion handlers while a drag is running.
  if (is_dragging) {
    drag_motion_event();
    return 1;
  }
  return 0;
}

int GX_WindowBase::dispatch_drag_stop() {
  int result = 0;
  for (int i = 0; i < subwindows->total && !result; i++)
    result = subwindows->values[i]->dispatch_drag_stop();
  if (result) return result;
  // The flag is cleared only after the handler, which can therefore still see that it was
  // dragging.
  if (is_dragging) {
    drag_stop_event();
    is_dragging = 0;
    return 1;
  }
  return 0;
}

// ------------------------------------------------------ text widget focus

void GX_WindowBase::find_next_textbox(GX_WindowBase **first_textbox,
                                      GX_WindowBase **next_textbox,
                                      int &result) {
  // The walk goes through the text widgets in order and result records its progress: 0 until the
  // active one is met, 1 while the next is wanted, 2 when it is found. With A, B, C and B active,
  // first becomes A and next becomes C. With C active, next stays null and the caller wraps round
  // to A.
  for (int i = 0; i < subwindows->total; i++)
    subwindows->values[i]->find_next_textbox(first_textbox, next_textbox,
                                             result);
  if (!uses_text()) return;
  if (!*first_textbox) *first_textbox = this;
  if (result == 0 && this == top_level->active_subwindow) {
    result = 1;
  } else if (result == 1 && !*next_textbox) {
    *next_textbox = this;
    result = 2;
  }
}

void GX_WindowBase::find_prev_textbox(GX_WindowBase **last_textbox,
                                      GX_WindowBase **prev_textbox,
                                      int &result) {
  // Visits itself before its children, and the children from last to first, which is the exact
  // reverse of find_next_textbox. The two orders have to be changed together.
  if (uses_text()) {
    if (!*last_textbox) *last_textbox = this;
    if (result == 0 && this == top_level->active_subwindow) {
      result = 1;
    } else if (result == 1 && !*prev_textbox) {
      *prev_textbox = this;
      result = 2;
    }
  }
  for (int i = subwindows->total - 1; i >= 0; i--)
    subwindows->values[i]->find_prev_textbox(last_textbox, prev_textbox,
                                             result);
}

// Only the sign of amount counts, so 5 moves one step forward just as 1 does.
int GX_WindowBase::cycle_textboxes(int amount) {
  if (amount == 0) return 0;
  GX_WindowBase *met = 0, *found = 0;
  int result = 0;
  if (amount > 0)
    top_level->find_next_textbox(&met, &found, result);
  else
    top_level->find_prev_textbox(&met, &found, result);
  // Without a neighbour in that direction the first text widget met is used, which wraps round at
  // the ends and also serves when none is active yet.
  GX_WindowBase *new_textbox = found ? found : met;
  // With a single text widget the search comes back to the active one, and it is left alone. The
  // old widget is deactivated before the new one is activated.
  if (new_textbox && new_textbox != top_level->active_subwindow) {
    top_level->deactivate();
    new_textbox->activate();
  }
  return 0;
}

// ------------------------------------------------------------ input state

int GX_WindowBase::get_keypress() { return top_level->key_pressed; }
// The four accessors give single bytes of the text stored for the last key that was not in the key
// table.
int GX_WindowBase::get_keypress_0() { return top_level->key_text[0]; }
int GX_WindowBase::get_keypress_1() { return top_level->key_text[1]; }
int GX_WindowBase::get_keypress_2() { return top_level->key_text[2]; }
int GX_WindowBase::get_keypress_3() { return top_level->key_text[3]; }
int GX_WindowBase::ctrl_down() { return top_level->ctrl_mask; }
int GX_WindowBase::shift_down() { return top_level->shift_mask; }
int GX_WindowBase::alt_down() { return top_level->alt_mask; }
int GX_WindowBase::get_buttonpress() { return top_level->button_number; }
int GX_WindowBase::get_button_down() { return top_level->button_down; }
int GX_WindowBase::get_double_click() { return top_level->double_click; }
// The position is relative to the window in event_win, so it means something to a widget only when
// is_event_win is true.
int GX_WindowBase::get_cursor_x() { return top_level->cursor_x; }
int GX_WindowBase::get_cursor_y() { return top_level->cursor_y; }
// The point of the last button press, in the coordinates of the window that was pressed.
int GX_WindowBase::get_drag_x() { return top_level->drag_x; }
int GX_WindowBase::get_drag_y() { return top_level->drag_y; }
int GX_WindowBase::get_has_focus() { return top_level->has_focus; }
int GX_WindowBase::is_event_win() { return win == top_level->event_win; }
