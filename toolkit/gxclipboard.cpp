/*
 * Offers text to other X clients and fetches theirs. to_clipboard stores a copy and claims the
 * selection, and the loop in run answers requests from that copy until stop_clipboard's message
 * ends it. A reader has the owner, which may be this same object, write the text to a property on
 * in_win, waits for the notice and then fetches the property. The stored texts are shared by the
 * thread and to_clipboard under out_display's lock, while in_display's lock covers a whole read.
 */
#include "toolkit/gxclipboard.h"

#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <X11/Xatom.h>

#include "base/timer.h"
#include "toolkit/gxwindowbase.h"

int GX_Clipboard::read_timeout_ms = 3000;

// The window is never mapped; it exists to own selections and to receive properties and events.
static Window make_selection_window(Display *display) {
  int screen = DefaultScreen(display);
  return XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1,
                             0, 0, 0);
}

GX_Clipboard::GX_Clipboard(const char *display_name) : Thread(1, 0, 0) {
  in_display = GX_WindowBase::init_display(display_name);
  out_display = GX_WindowBase::init_display(display_name);
  // Atoms belong to the server, not to a connection, so those interned here serve in_display as
  // well.
  completion_atom = XInternAtom(out_display, "GX_CLOSE_EVENT", False);
  primary = XA_PRIMARY;
  // Despite its name this is CLIPBOARD, not the X selection called SECONDARY.
  secondary = XInternAtom(out_display, "CLIPBOARD", False);
  targets_list = XInternAtom(out_display, "TARGETS", False);
  utf8_string = XInternAtom(out_display, "UTF8_STRING", False);
  in_win = make_selection_window(in_display);
  out_win = make_selection_window(out_display);
  data[0] = data[1] = 0;
  length[0] = length[1] = 0;
}

// A started thread must have been stopped first, since run uses out_display and the texts freed
// here.
GX_Clipboard::~GX_Clipboard() {
  delete[] data[0];
  delete[] data[1];
  XDestroyWindow(in_display, in_win);
  XCloseDisplay(in_display);
  XDestroyWindow(out_display, out_win);
  XCloseDisplay(out_display);
}

int GX_Clipboard::start_clipboard() {
  start();
  return 0;
}

int GX_Clipboard::stop_clipboard() {
  XEvent event;
  memset(&event, 0, sizeof(event));
  XClientMessageEvent *message = &event.xclient;
  message->type = ClientMessage;
  message->window = out_win;
  message->message_type = completion_atom;
  message->format = 32;
  XLockDisplay(out_display);
  // With an empty event mask the server delivers the event to the client that created the window,
  // so it comes back on this connection and run sees it.
  XSendEvent(out_display, out_win, False, 0, &event);
  XFlush(out_display);
  // The lock has to be free before join, because run needs it to read the message.
  XUnlockDisplay(out_display);
  join();
  return 0;
}

Atom GX_Clipboard::selection_atom(int clipboard_num) {
  return clipboard_num == PRIMARY_SELECTION ? primary : secondary;
}

// The owner's loop. Events are taken under the connection's lock only; the
// wait for new ones happens outside it so that to_clipboard is never held
// up by an idle owner.
void GX_Clipboard::run() {
  int fd = ConnectionNumber(out_display);
  while (1) {
    XLockDisplay(out_display);
    while (XPending(out_display)) {
      XEvent event;
      XNextEvent(out_display, &event);
      switch (event.type) {
        case SelectionRequest:
          handle_selection_request(&event.xselectionrequest);
          break;
        case ClientMessage:
          if (event.xclient.message_type == completion_atom) {
            // Returning with the lock held would block the next user of out_display.
            XUnlockDisplay(out_display);
            return;
          }
          break;
        case SelectionClear:
          // Losing either selection empties both texts.
          if (data[0]) data[0][0] = 0;
          if (data[1]) data[1][0] = 0;
          break;
      }
    }
    XUnlockDisplay(out_display);
    struct pollfd wait = {fd, POLLIN, 0};
    // XSync in to_clipboard can move events into Xlib's queue, where poll does not see them. The
    // 100 ms limit brings the loop back to XPending for those.
    poll(&wait, 1, 100);
  }
}

void GX_Clipboard::handle_selection_request(XSelectionRequestEvent *request) {
  Atom property = request->property;
  // Obsolete clients leave the property None and mean the target's name.
  if (property == None) property = request->target;

  if (request->target == XA_STRING || request->target == utf8_string) {
    char *text = request->selection == primary ? data[0] : data[1];
    const char *send = text ? text : "";
    XChangeProperty(out_display, request->requestor, property, request->target,
                    8, PropModeReplace, (const unsigned char *)send,
                    strlen(send));
  } else if (request->target == targets_list) {
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits, and Atom
    // matches that.
    Atom targets[3] = {targets_list, utf8_string, XA_STRING};
    XChangeProperty(out_display, request->requestor, property, XA_ATOM, 32,
                    PropModeReplace, (const unsigned char *)targets, 3);
  } else {
    // A reply naming no property tells the requestor that the conversion was refused. The reply is
    // sent in this case too, so that the requestor is not left waiting.
    property = None;
  }

  XEvent reply;
  memset(&reply, 0, sizeof(reply));
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = request->display;
  reply.xselection.requestor = request->requestor;
  reply.xselection.selection = request->selection;
  reply.xselection.target = request->target;
  reply.xselection.property = property;
  reply.xselection.time = request->time;
  XSendEvent(out_display, request->requestor, False, 0, &reply);
  XFlush(out_display);
}

// A buffer is reused only for a text of the same length; otherwise len + 1 bytes are allocated,
// for example 6 for a text of 5. With len 0 or less the text is not read and an empty string is
// stored.
int GX_Clipboard::to_clipboard(const char *text, long len, int clipboard_num) {
  if (len < 0) len = 0;
  int index = clipboard_num == PRIMARY_SELECTION ? 0 : 1;
  XLockDisplay(out_display);
  if (!data[index] || length[index] != len) {
    delete[] data[index];
    data[index] = new char[len + 1];
  }
  if (len) memcpy(data[index], text, len);
  data[index][len] = 0;
  length[index] = len;
  XSetSelectionOwner(out_display, selection_atom(clipboard_num), out_win,
                     CurrentTime);
  // A read that follows on the other connection must find the new owner.
  XSync(out_display, False);
  XUnlockDisplay(out_display);
  return 0;
}

// Runs with in_display locked. The property is removed first, and an answer
// that names no property counts as no text: otherwise the text of an
// earlier read would come back when nobody owns the selection now.
int GX_Clipboard::request_selection(Atom selection) {
  XDeleteProperty(in_display, in_win, selection);
  // The selection's atom doubles as the property name, so answers for PRIMARY and CLIPBOARD land
  // in separate properties.
  XConvertSelection(in_display, selection, XA_STRING, selection, in_win,
                    CurrentTime);
  XFlush(in_display);

  int fd = ConnectionNumber(in_display);
  Timer timer;
  while (1) {
    // The queue is emptied before polling because events that Xlib has already read no longer wake
    // poll.
    while (XPending(in_display)) {
      XEvent event;
      XNextEvent(in_display, &event);
      if (event.type == SelectionNotify)
        return event.xselection.property != None;
    }
    int64_t left = read_timeout_ms - timer.get_difference();
    if (left <= 0) return 0;
    struct pollfd wait = {fd, POLLIN, 0};
    // Waits are cut to 50 ms at most and shrink near the end: with 20 ms left, poll gets 20.
    poll(&wait, 1, left > 50 ? 50 : (int)left);
  }
}

// How many bytes the received selection property holds; 0 when the owner
// stored nothing there.
static int received_bytes(Display *display, Window win, Atom property,
                          unsigned long *bytes) {
  Atom type;
  int format;
  unsigned long items;
  unsigned char *value = 0;
  // Asking for a length of 0 fetches no data and makes the server report the property's full size
  // in bytes.
  XGetWindowProperty(display, win, property, 0, 0, False, AnyPropertyType,
                     &type, &format, &items, bytes, &value);
  if (value) XFree(value);
  return type != None;
}

// An empty text gives 1 and a missing one 0. from_clipboard asks the owner again, so the text may
// have changed in between, and its maxlen is what bounds the copy.
int GX_Clipboard::clipboard_len(int clipboard_num) {
  Atom selection = selection_atom(clipboard_num);
  int result = 0;
  XLockDisplay(in_display);
  unsigned long bytes;
  if (request_selection(selection) &&
      received_bytes(in_display, in_win, selection, &bytes))
    result = bytes + 1;
  XUnlockDisplay(in_display);
  return result;
}

int GX_Clipboard::from_clipboard(char *text, long maxlen, int clipboard_num) {
  Atom selection = selection_atom(clipboard_num);
  // Set first so that a timeout, a refusal or an unexpected format leaves an empty string.
  text[0] = 0;
  if (maxlen < 0) maxlen = 0;
  XLockDisplay(in_display);
  unsigned long bytes;
  if (request_selection(selection) &&
      received_bytes(in_display, in_win, selection, &bytes)) {
    // The size is rounded up to whole units for the request below: 5 bytes need (5 + 3) / 4 = 2
    // units.
    Atom type;
    int format;
    unsigned long items, bytes_left;
    unsigned char *value = 0;
    // Lengths are asked in 32-bit units.
    XGetWindowProperty(in_display, in_win, selection, 0, (bytes + 3) / 4, False,
                       AnyPropertyType, &type, &format, &items, &bytes_left,
                       &value);
    if (value && format == 8) {
      long size = (long)items;
      // With 10 bytes received and maxlen 4, four are copied and the terminator goes to text[4],
      // which is why the buffer needs maxlen + 1 bytes.
      long copy = size < maxlen ? size : maxlen;
      memcpy(text, value, copy);
      text[copy] = 0;
    }
    if (value) XFree(value);
  }
  XUnlockDisplay(in_display);
  return 0;
}
