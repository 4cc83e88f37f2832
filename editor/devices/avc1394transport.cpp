/*
 * Turns button presses and keys into deck commands and keeps a title up to date with the deck's
 * timecode. AVC1394Transport makes one button for each row of button_specs, and each button sends
 * its command through the static press(). The buttons and the space key share
 * avc->current_command, which holds what was last asked for, not what the deck reports.
 * AVC1394TransportThread runs beside them and meets them only at the control, whose lock keeps
 * their bus calls apart.
 */
#include "editor/devices/avc1394transport.h"

#include <libintl.h>

#include "base/condition.h"
#include "editor/devices/avc1394control.h"
#include "editor/devices/devicehost.h"
#include "editor/engine/transportque.h"
#include "toolkit/gxtheme.h"
#include "toolkit/gxtitle.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

namespace {

// images names an image set of the theme, and tooltip is the untranslated text, looked up when the
// button is made.
struct ButtonSpec {
  const char *images;
  const char *tooltip;
  int key;
};

// Left to right, in the order of AVC1394GUIButton::Action.
const ButtonSpec button_specs[8] = {
    {"rewind", "Rewind ( Home )", HOME},
    {"fastrev", "Fast Reverse ( + )", KPPLUS},
    {"reverse", "Reverse Play ( 6 )", KP6},
    {"stop", "Stop ( 0 )", KPINS},
    {"pause", "Pause", 0},
    {"play", "Play ( 3 )", KP3},
    {"fastfwd", "Fast Forward ( Enter )", KPENTER},
    {"end", "Jump to end ( End )", END},
};

}  // namespace

AVC1394GUIButton::AVC1394GUIButton(DeviceHost *mwindow, AVC1394Control *avc,
                                   int x, int y, Action action)
    : GX_Button(
          x, y,
          mwindow->device_theme()->get_image_set(button_specs[action].images)),
      avc(avc),
      action(action),
      key(button_specs[action].key) {
  set_tooltip(_(button_specs[action].tooltip));
}

void AVC1394GUIButton::press(AVC1394Control *avc, Action action) {
  switch (action) {
    case SEEK_START_PRESS:
      // With 0 here a Play press after the seek sends play; a TRANSPORT_PLAY left over would make
      // it pause.
      avc->current_command = 0;
      avc->seek("00:00:00:00");
      break;
    case REWIND_PRESS:
      avc->current_command = TRANSPORT_FAST_REVERSE;
      avc->rewind();
      break;
    case REVERSE_PRESS:
      // Reverse works as a toggle: the first press reverses, the second finds TRANSPORT_REVERSE
      // and pauses, the third reverses again.
      if (avc->current_command == TRANSPORT_REVERSE) {
        avc->current_command = TRANSPORT_PAUSE;
        avc->pause();
      } else {
        avc->current_command = TRANSPORT_REVERSE;
        avc->reverse();
      }
      break;
    case STOP_PRESS:
      avc->current_command = 0;
      avc->stop();
      break;
    case PAUSE_PRESS:
      avc->current_command = TRANSPORT_PAUSE;
      avc->pause();
      break;
    case PLAY_PRESS:
      // Same toggle as reverse. A press during reverse play finds TRANSPORT_REVERSE, not
      // TRANSPORT_PLAY, and so plays without a pause between.
      if (avc->current_command == TRANSPORT_PLAY) {
        avc->current_command = TRANSPORT_PAUSE;
        avc->pause();
      } else {
        avc->current_command = TRANSPORT_PLAY;
        avc->play();
      }
      break;
    case FFORWARD_PRESS:
      avc->current_command = TRANSPORT_FAST_PLAY;
      avc->fforward();
      break;
    case SEEK_END_PRESS:
      avc->current_command = 0;
      avc->seek("ff:ff:ff:ff");
      break;
  }
}

int AVC1394GUIButton::handle_event() {
  press(avc, action);
  return 1;
}

int AVC1394GUIButton::keypress_event() {
  // key is tested first so that a button without one can't match a keypress of 0.
  if (!key || get_keypress() != key) return 0;
  return handle_event();
}

AVC1394Transport::AVC1394Transport(DeviceHost *mwindow, AVC1394Control *avc,
                                   GX_WindowBase *parent_window, int x, int y)
    : mwindow(mwindow),
      avc(avc),
      parent_window(parent_window),
      x(x),
      y(y),
      end_x(x) {
  // reposition_window() skips null entries, so it can be called before create_objects().
  for (auto &button : buttons) button = nullptr;
}

int AVC1394Transport::create_objects() {
  int x1 = x;
  for (int i = 0; i < 8; i++) {
    parent_window->add_subwindow(
        buttons[i] = new AVC1394GUIButton(mwindow, avc, x1, y,
                                          (AVC1394GUIButton::Action)i));
    // Each button starts where the one before it ends. With x 10 and buttons 30 wide they start at
    // 10, 40 and so on up to 220, and end_x becomes 250 + 10 = 260.
    x1 += buttons[i]->get_w();
  }
  end_x = x1 + 10;
  return 0;
}

int AVC1394Transport::reposition_window(int x, int y) {
  this->x = x;
  this->y = y;
  int x1 = x;
  for (AVC1394GUIButton *button : buttons) {
    if (!button) continue;
    button->reposition_window(x1, y);
    x1 += button->get_w();
  }
  end_x = x1 + 10;
  return 0;
}

int AVC1394Transport::keypress_event(int key) {
  if (key != ' ') return 0;
  // Any command but pause counts as running: after Stop current_command is 0, so the first space
  // sends pause and the second play.
  if (avc->current_command == TRANSPORT_PAUSE) {
    avc->current_command = TRANSPORT_PLAY;
    avc->play();
  } else {
    avc->current_command = TRANSPORT_PAUSE;
    avc->pause();
  }
  return 0;
}

AVC1394TransportThread::AVC1394TransportThread(GX_Title *label,
                                               AVC1394Control *avc)
    : Thread(1, 0, 0),
      label(label),
      avc(avc),
      done(0),
      wake(new Condition(0, "AVC1394TransportThread::wake")) {}

// done is set before the unlock so that the woken run() sees it at its next test, and wake is
// deleted only after the join because run() may still be waiting on it. Don't delete the thread
// while holding the label's window lock: run() may need that lock to get to its end, and join()
// would then wait forever.
AVC1394TransportThread::~AVC1394TransportThread() {
  __atomic_store_n(&done, 1, __ATOMIC_RELEASE);
  wake->unlock();
  join();
  delete wake;
}

void AVC1394TransportThread::run() {
  // The deck gets a moment to settle after the window opens. The sleeps
  // wait on WAKE, so closing the window never waits for them.
  wake->timed_lock(5000000, "AVC1394TransportThread::run 0");
  while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE)) {
    // The deck is asked before the window is locked, so a slow answer doesn't hold up the window.
    char *text = avc->timecode();
    label->lock_window("AVC1394TransportThread::run 1");
    label->update(text);
    label->unlock_window();
    wake->timed_lock(20000, "AVC1394TransportThread::run 2");
  }
}
