/*
 * Turns presses and keys into commands for a PlaybackEngine. Buttons go through send() and keys
 * through keypress_event(), and both end in handle_transport(), which compares the new code with
 * the command the engine has in hand before deciding what to queue. The window's lock is released
 * around play and stop commands, while the jumps to the ends go through the virtual goto_start()
 * and goto_end() with it held. The engine is attached from outside with set_engine(); until then
 * commands are dropped.
 */
#include "editor/mainwindow/playtransport.h"

#include <libintl.h>

#include <array>

#include "base/condition.h"
#include "base/vframe.h"
#include "editor/devices/audiodevice.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

PTransportButton::PTransportButton(MWindow *mwindow, PlayTransport *transport,
                                   int x, int y, VFrame **data)
    : GX_Button(x, y, data), mwindow(mwindow), transport(transport), mode(0) {}

void PTransportButton::set_mode(int mode) { this->mode = mode; }

// Must be called with the window locked, and returns with it locked again. The result is always 1,
// so a press counts as handled even when the transport drops the command.
int PTransportButton::send(int code, int use_inout, const char *location) {
  // Interrupting may wait for tracking, which locks this window.
  unlock_window();
  transport->handle_transport(code, 0, use_inout, 1);
  lock_window(location);
  return 1;
}

// The nine buttons: picture set, tooltip and what a press sends.
#define TRANSPORT_BUTTON(Class, images, tooltip, body)                   \
  Class::Class(MWindow *mwindow, PlayTransport *transport, int x, int y) \
      : PTransportButton(mwindow, transport, x, y,                       \
                         mwindow->theme->get_image_set(images)) {        \
    set_tooltip(_(tooltip));                                             \
  }                                                                      \
  int Class::handle_event() { body }

// Rewind and End call the virtual methods directly, so a window's own transport decides where they
// lead. The others read Ctrl while the window is still locked, since the argument is evaluated
// before send() releases it; Stop has no use for Ctrl and passes 0.
TRANSPORT_BUTTON(RewindButton, "rewind", "Rewind ( Home )",
                 transport->goto_start();
                 return 1;)
TRANSPORT_BUTTON(FastReverseButton, "fastrev", "Fast reverse ( + )",
                 return send(TRANSPORT_FAST_REVERSE, ctrl_down(),
                             "FastReverseButton::handle_event");)
TRANSPORT_BUTTON(ReverseButton, "reverse", "Normal reverse ( 6 )",
                 return send(TRANSPORT_REVERSE, ctrl_down(),
                             "ReverseButton::handle_event");)
TRANSPORT_BUTTON(FrameReverseButton, "framerev", "Frame reverse ( 4 )",
                 return send(TRANSPORT_FRAME_REVERSE, ctrl_down(),
                             "FrameReverseButton::handle_event");)
TRANSPORT_BUTTON(StopButton, "stop", "Stop ( 0 )",
                 return send(TRANSPORT_STOP, 0, "StopButton::handle_event");)
TRANSPORT_BUTTON(FramePlayButton, "framefwd", "Frame forward ( 1 )",
                 return send(TRANSPORT_FRAME_PLAY, ctrl_down(),
                             "FramePlayButton::handle_event");)
TRANSPORT_BUTTON(PlayButton, "play", "Normal forward ( 3 )",
                 return send(TRANSPORT_PLAY, ctrl_down(),
                             "PlayButton::handle_event");)
TRANSPORT_BUTTON(FastPlayButton, "fastfwd", "Fast forward ( Enter )",
                 return send(TRANSPORT_FAST_PLAY, ctrl_down(),
                             "FastPlayButton::handle_event");)
TRANSPORT_BUTTON(EndButton, "end", "Jump to end ( End )", transport->goto_end();
                 return 1;)

#undef TRANSPORT_BUTTON

PlayTransport::PlayTransport(MWindow *mwindow, GX_WindowBase *subwindow, int x,
                             int y)
    : mwindow(mwindow), subwindow(subwindow), x(x), y(y) {}

// Deleting a null pointer does nothing, so a transport whose create_objects() never ran can be
// destroyed too.
PlayTransport::~PlayTransport() {
  for (GX_Button *button : buttons()) delete button;
}

// Listed from left to right, in the order create_objects() places them; reposition_buttons()
// relies on this to keep the row's order.
std::array<GX_Button *, 9> PlayTransport::buttons() {
  return {rewind_button,      fast_reverse, reverse_play,
          frame_reverse_play, stop_button,  frame_forward_play,
          forward_play,       fast_play,    end_button};
}

// Call it once: a second call would overwrite the pointers that the destructor deletes.
void PlayTransport::create_objects() {
  int x1 = x;
  // Each button is built at the current x1, and its width then moves x1 on. With x at 10 and
  // buttons 30 wide, they start at 10, 40, 70 and so on. The lambda returns the button's own type,
  // so each typed member takes it without a cast.
  auto place = [&](auto *button) {
    subwindow->add_subwindow(button);
    x1 += button->get_w();
    return button;
  };
  rewind_button = place(new RewindButton(mwindow, this, x1, y));
  fast_reverse = place(new FastReverseButton(mwindow, this, x1, y));
  reverse_play = place(new ReverseButton(mwindow, this, x1, y));
  frame_reverse_play = place(new FrameReverseButton(mwindow, this, x1, y));
  stop_button = place(new StopButton(mwindow, this, x1, y));
  frame_forward_play = place(new FramePlayButton(mwindow, this, x1, y));
  forward_play = place(new PlayButton(mwindow, this, x1, y));
  fast_play = place(new FastPlayButton(mwindow, this, x1, y));
  end_button = place(new EndButton(mwindow, this, x1, y));
}

void PlayTransport::reposition_buttons(int x, int y) {
  this->x = x;
  this->y = y;
  int x1 = x;
  for (GX_Button *button : buttons()) {
    if (!button) continue;
    button->reposition_window(x1, y);
    x1 += button->get_w();
  }
}

// Measured from the left edge of the first button to the right edge of the last: 10 for the first
// and 250 plus a width of 30 for the last give 270. Before the buttons exist it is 0.
int PlayTransport::get_w() {
  if (!rewind_button || !end_button) return 0;
  return end_button->get_x() + end_button->get_w() - rewind_button->get_x();
}

// Takes the seven inner buttons to be as wide as the stop picture and the two outer ones as wide
// as the rewind picture. Widths of 28 and 30 give 7 * 28 + 2 * 30 = 256. A missing picture set
// counts as 0.
int PlayTransport::get_transport_width(MWindow *mwindow) {
  VFrame **stop = mwindow->theme->get_image_set("stop");
  VFrame **rewind = mwindow->theme->get_image_set("rewind");
  return 7 * (stop ? stop[0]->get_w() : 0) +
         2 * (rewind ? rewind[0]->get_w() : 0);
}

// Keys without Shift and what they send; End and Home go to the ends.
namespace {
struct TransportKey {
  int key;
  int code;
};
const TransportKey transport_keys[] = {
    {' ', TRANSPORT_PLAY},
    {KP3, TRANSPORT_PLAY},
    {'k', TRANSPORT_STOP},
    {KPINS, TRANSPORT_STOP},
    {KPPLUS, TRANSPORT_FAST_REVERSE},
    {KPENTER, TRANSPORT_FAST_PLAY},
    {KP1, TRANSPORT_FRAME_PLAY},
    {KP2, TRANSPORT_SLOW_PLAY},
    {KP4, TRANSPORT_FRAME_REVERSE},
    {KP5, TRANSPORT_SLOW_REVERSE},
    {KP6, TRANSPORT_REVERSE},
};
}  // namespace

int PlayTransport::keypress_event() {
  int key = subwindow->get_keypress();
  // The ends are reached with the window locked, as from the buttons; the
  // windows' transports release the lock around the stop themselves.
  if (key == END) {
    goto_end();
    return 1;
  }
  if (key == HOME) {
    goto_start();
    return 1;
  }
  // End and Home were tested above, so they work with Shift as well; any other key with Shift is
  // left to the caller.
  if (subwindow->shift_down()) return 0;

  // Read before the lock is released, as the buttons do.
  int use_inout = subwindow->ctrl_down();
  for (const TransportKey &entry : transport_keys) {
    if (entry.key != key) continue;
    subwindow->unlock_window();
    handle_transport(entry.code, 0, use_inout, 1);
    subwindow->lock_window("PlayTransport::keypress_event 5");
    return 1;
  }
  return 0;
}

// Asks to wait for tracking, unlike the play and stop commands from buttons and keys, which pass
// 0.
void PlayTransport::goto_start() {
  handle_transport(TRANSPORT_REWIND, 1, 0, 1);
}

void PlayTransport::goto_end() { handle_transport(TRANSPORT_END, 1, 0, 1); }

// Virtual so that a window can play something other than the main project; handle_transport() asks
// for it on every command.
EDL *PlayTransport::get_edl() { return mwindow->edl; }

// The engine must be set; handle_transport() checks that first. The stop is queued before the
// interrupt so that it is already waiting when playback breaks off.
void PlayTransport::stop(int wait_tracking) {
  engine->que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  engine->interrupt_playback(wait_tracking);
}

void PlayTransport::handle_transport(int code, int wait_tracking, int use_inout,
                                     int update_refresh) {
  EDL *edl = get_edl();
  if (!edl || !engine || code > TRANSPORT_END) return;

  // The command in hand: the engine's thread replaces it under the queue's
  // lock, and the render engine marks it stopped when playback reaches its
  // end, so it is read once, under that lock and atomically.
  engine->que->input_lock->lock("PlayTransport::handle_transport");
  int prev_code = load_shared(engine->command->command);
  engine->que->input_lock->unlock();
  int prev_direction = prev_code == TRANSPORT_REVERSE ||
                       prev_code == TRANSPORT_FAST_REVERSE ||
                       prev_code == TRANSPORT_FRAME_REVERSE ||
                       prev_code == TRANSPORT_SLOW_REVERSE;
  // Single steps are kept apart so that repeating one steps again: FRAME_PLAY after FRAME_PLAY is
  // sent as a new command, whereas PLAY after PLAY stops.
  int prev_single_frame =
      prev_code == TRANSPORT_FRAME_PLAY || prev_code == TRANSPORT_FRAME_REVERSE;

  // Shows again the frame at which playback stopped: one step against the
  // direction it was playing, from the engine's tracking position.
  auto redraw = [&]() {
    // Nothing was playing, so there is no stopping frame to show.
    if (!update_refresh || prev_code == TRANSPORT_CHANGE ||
        prev_code == TRANSPORT_STOP)
      return;
    // After PLAY this sends FRAME_REVERSE, and after REVERSE it sends FRAME_PLAY.
    engine->que->send_command(
        prev_direction ? TRANSPORT_FRAME_PLAY : TRANSPORT_FRAME_REVERSE,
        CHANGE_NONE, edl, 1, 0, 0);
  };

  switch (code) {
    case TRANSPORT_FRAME_PLAY:
    case TRANSPORT_PLAY:
    case TRANSPORT_FAST_PLAY:
    case TRANSPORT_FRAME_REVERSE:
    case TRANSPORT_REVERSE:
    case TRANSPORT_FAST_REVERSE:
    case TRANSPORT_SLOW_PLAY:
    case TRANSPORT_SLOW_REVERSE:
      // The toggle: Space starts playback, and Space again during it stops and redraws.
      if (!prev_single_frame && prev_code == code) {
        stop(wait_tracking);
        redraw();
      } else if (prev_code == TRANSPORT_CHANGE ||
                 prev_code == TRANSPORT_FRAME_PLAY ||
                 prev_code == TRANSPORT_FRAME_REVERSE ||
                 prev_code == TRANSPORT_STOP) {
        // No continuous playback is under way, so the command is queued without an interrupt.
        engine->que->send_command(code, CHANGE_NONE, edl, 1, 0, use_inout);
      } else {
        // A different continuous mode is running, as when FAST_PLAY arrives during PLAY. It is
        // stopped first, and the new command carries 1 before use_inout to mark it as resuming. A
        // single step pressed during playback takes this path too.
        stop(wait_tracking);
        engine->que->send_command(code, CHANGE_NONE, edl, 1, 1, use_inout);
      }
      break;
    case TRANSPORT_REWIND:
    case TRANSPORT_END:
      // The code itself is not sent to the engine: playback stops without a redraw, and moving the
      // position is left to the windows' own goto methods.
      stop(wait_tracking);
      break;
    case TRANSPORT_STOP:
      stop(wait_tracking);
      // A stop after a single step must not step back from the frame just shown. The redraw is
      // itself a single step, so another Stop that finds it in hand does not move the picture
      // again.
      if (!prev_single_frame) redraw();
      break;
    default:
      break;
  }
}
