// The track canvas's menu of a transition: show its window, switch it on
// or off, set its length in a small dialog, or detach it.
#ifndef EDITOR_TIMELINE_TRANSITIONPOPUP_H
#define EDITOR_TIMELINE_TRANSITIONPOPUP_H

#include "base/thread.h"
#include "toolkit/gxcompositetextbox.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxwindow.h"

class Mutex;
class MWindow;
class MWindowGUI;
class Transition;
class TransitionLengthDialog;
class TransitionPopup;
class TransitionPopupLength;
class TransitionPopupOn;
class TransitionPopupShow;

// Longest text of the length item.
#define TRANSITION_LENGTH_TEXT 50

// Gives the length dialog a thread of its own, in which run creates, serves and deletes it. One
// object serves any number of openings, one after another.
class TransitionLengthThread : public Thread {
 public:
  TransitionLengthThread(MWindow *mwindow, TransitionPopup *popup);
  ~TransitionLengthThread() override;
  // Opens the dialog, or raises the one already open.
  void start_dialog();
  void run() override;

  MWindow *mwindow;
  TransitionPopup *popup;
  // Null unless a dialog is open; test and use it under dialog_lock from other threads.
  TransitionLengthDialog *dialog;
  Mutex *dialog_lock;
  // Set at the first start and not cleared afterwards: it says that there is a thread to join, not
  // that one is running.
  int started;
};

class TransitionLengthText;

// Stays with the transition it was opened for, even when the popup is updated for another one
// meanwhile.
class TransitionLengthDialog : public GX_Window {
 public:
  TransitionLengthDialog(MWindow *mwindow, Transition *transition, int x,
                         int y);
  ~TransitionLengthDialog() override;
  void create_objects();
  int close_event() override;

  MWindow *mwindow;
  Transition *transition;
  // Owned by the dialog; null until create_objects.
  TransitionLengthText *text;
};

class TransitionLengthText : public GX_TumbleTextBox {
 public:
  TransitionLengthText(MWindow *mwindow, TransitionLengthDialog *gui, int x,
                       int y);
  int handle_event() override;

  MWindow *mwindow;
  TransitionLengthDialog *gui;
};

class TransitionPopup : public GX_PopupMenu {
 public:
  TransitionPopup(MWindow *mwindow, MWindowGUI *gui);
  ~TransitionPopup() override;

  void create_objects();
  int update(Transition *transition);

  MWindow *mwindow;
  MWindowGUI *gui;
  // The target of the menu's items, null until the first update. The popup does not own it.
  Transition *transition;
  // Owned by the popup; made in create_objects.
  TransitionLengthThread *length_thread;
  TransitionPopupShow *show;
  TransitionPopupOn *on;
  TransitionPopupLength *length;
  // Room for 49 characters and the terminator; snprintf cuts a longer translation.
  char length_text[TRANSITION_LENGTH_TEXT];
};

// Common base of the menu's items. The popup pointer lets a handler look up the transition or the
// length thread at the time of the click, so the items need no change when the menu moves to
// another transition.
class TransitionPopupItem : public GX_MenuItem {
 public:
  TransitionPopupItem(MWindow *mwindow, TransitionPopup *popup,
                      const char *text);
  MWindow *mwindow;
  TransitionPopup *popup;
};

class TransitionPopupShow : public TransitionPopupItem {
 public:
  TransitionPopupShow(MWindow *mwindow, TransitionPopup *popup);
  int handle_event() override;
};

class TransitionPopupOn : public TransitionPopupItem {
 public:
  TransitionPopupOn(MWindow *mwindow, TransitionPopup *popup);
  int handle_event() override;
};

class TransitionPopupLength : public TransitionPopupItem {
 public:
  TransitionPopupLength(MWindow *mwindow, TransitionPopup *popup);
  int handle_event() override;
};

class TransitionPopupDetach : public TransitionPopupItem {
 public:
  TransitionPopupDetach(MWindow *mwindow, TransitionPopup *popup);
  int handle_event() override;
};

#endif
