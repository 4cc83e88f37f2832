// The row of nine transport buttons and their keys, shared by the main
// window, the compositor and the viewer. Presses and keys become transport
// commands for one playback engine: start, switch or toggle playback, stop
// with a redraw of the frame where it stopped, and go to the start or end.
#ifndef EDITOR_MAINWINDOW_PLAYTRANSPORT_H
#define EDITOR_MAINWINDOW_PLAYTRANSPORT_H

#include <array>

#include "toolkit/gxbutton.h"

class EDL;
class GX_Slider;
class GX_WindowBase;
class MWindow;
class PlaybackEngine;
class PlayTransport;
class VFrame;

class PTransportButton : public GX_Button {
 public:
  PTransportButton(MWindow *mwindow, PlayTransport *transport, int x, int y,
                   VFrame **data);
  virtual void set_mode(int mode);

  MWindow *mwindow;
  PlayTransport *transport;
  int mode;

 protected:
  // Sends CODE with the window's lock released around the command;
  // LOCATION names the handler when the lock is taken again.
  int send(int code, int use_inout, const char *location);
};

class RewindButton : public PTransportButton {
 public:
  RewindButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class FastReverseButton : public PTransportButton {
 public:
  FastReverseButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class ReverseButton : public PTransportButton {
 public:
  ReverseButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class FrameReverseButton : public PTransportButton {
 public:
  FrameReverseButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class StopButton : public PTransportButton {
 public:
  StopButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class FramePlayButton : public PTransportButton {
 public:
  FramePlayButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class PlayButton : public PTransportButton {
 public:
  PlayButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class FastPlayButton : public PTransportButton {
 public:
  FastPlayButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class EndButton : public PTransportButton {
 public:
  EndButton(MWindow *mwindow, PlayTransport *transport, int x, int y);
  int handle_event() override;
};

class PlayTransport {
 public:
  PlayTransport(MWindow *mwindow, GX_WindowBase *subwindow, int x, int y);
  virtual ~PlayTransport();
  PlayTransport(const PlayTransport &) = delete;
  PlayTransport &operator=(const PlayTransport &) = delete;

  void create_objects();
  void reposition_buttons(int x, int y);
  int get_w();
  // The row's width before it exists, from the theme's pictures.
  static int get_transport_width(MWindow *mwindow);
  void set_engine(PlaybackEngine *engine) { this->engine = engine; }
  void set_slider(GX_Slider *slider) { this->slider = slider; }
  // Called with the parent window locked; 1 when the key was used.
  int keypress_event();

  // Stop only here; the windows' transports also move their position.
  virtual void goto_start();
  virtual void goto_end();
  virtual EDL *get_edl();

  // Turns CODE into commands for the engine by the toggle rules: the same
  // play code again stops; another play code while playing stops and
  // resumes in the new mode; a stop (with UPDATE_REFRESH) redraws the
  // frame where playback stopped.
  void handle_transport(int code, int wait_tracking = 0, int use_inout = 0,
                        int update_refresh = 1);

  RewindButton *rewind_button = nullptr;
  FastReverseButton *fast_reverse = nullptr;
  ReverseButton *reverse_play = nullptr;
  FrameReverseButton *frame_reverse_play = nullptr;
  StopButton *stop_button = nullptr;
  FramePlayButton *frame_forward_play = nullptr;
  PlayButton *forward_play = nullptr;
  FastPlayButton *fast_play = nullptr;
  EndButton *end_button = nullptr;

  MWindow *mwindow;
  GX_WindowBase *subwindow;
  GX_Slider *slider = nullptr;
  PlaybackEngine *engine = nullptr;
  int x, y;

 private:
  // Queues a stop and interrupts the playback in progress.
  void stop(int wait_tracking);
  std::array<GX_Button *, 9> buttons();
};

#endif
