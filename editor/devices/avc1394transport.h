// The deck panel of the recording window while DV is recorded from an
// IEEE 1394 deck: eight tape transport buttons, each with its key, and a
// thread that keeps a title showing the deck's timecode.
#ifndef EDITOR_DEVICES_AVC1394TRANSPORT_H
#define EDITOR_DEVICES_AVC1394TRANSPORT_H

#include "base/thread.h"
#include "toolkit/gxbutton.h"

class AVC1394Control;
class Condition;
class DeviceHost;
class GX_Title;
class GX_WindowBase;

// One transport button: ACTION says what a press sends, KEY the toolkit
// key code that presses it (0: none).
class AVC1394GUIButton : public GX_Button {
 public:
  enum Action {
    SEEK_START_PRESS,
    REWIND_PRESS,
    REVERSE_PRESS,
    STOP_PRESS,
    PAUSE_PRESS,
    PLAY_PRESS,
    FFORWARD_PRESS,
    SEEK_END_PRESS
  };
  AVC1394GUIButton(DeviceHost *mwindow, AVC1394Control *avc, int x, int y,
                   Action action);
  int handle_event() override;
  int keypress_event() override;
  // What a press of ACTION sends to the deck, and the panel's new command.
  static void press(AVC1394Control *avc, Action action);

  AVC1394Control *avc;
  Action action;
  int key;
};

class AVC1394Transport {
 public:
  AVC1394Transport(DeviceHost *mwindow, AVC1394Control *avc,
                   GX_WindowBase *parent_window, int x, int y);
  // The buttons belong to the parent window.
  ~AVC1394Transport() {}
  AVC1394Transport(const AVC1394Transport &) = delete;
  AVC1394Transport &operator=(const AVC1394Transport &) = delete;

  int create_objects();
  int reposition_window(int x, int y);
  // Space pauses a playing deck and plays a paused one. Returns 0 so that
  // the window still gives the key its own meaning.
  int keypress_event(int key);

  DeviceHost *mwindow;
  AVC1394Control *avc;
  GX_WindowBase *parent_window;
  int x, y, end_x;
  AVC1394GUIButton *buttons[8];
};

// Shows the deck's timecode in LABEL, first after 5 seconds, then every
// 20 ms, until deleted.
class AVC1394TransportThread : public Thread {
 public:
  AVC1394TransportThread(GX_Title *label, AVC1394Control *avc);
  ~AVC1394TransportThread() override;
  void run() override;

  GX_Title *label;
  AVC1394Control *avc;
  int done;
  // Wakes the thread's sleeps when it is to end.
  Condition *wake;
};

#endif
