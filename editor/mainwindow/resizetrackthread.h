// The track resize dialog: a video track's frame size edited directly or
// as scale factors, applied on OK. It runs on a thread of its own, one
// dialog at a time.
#ifndef EDITOR_MAINWINDOW_RESIZETRACKTHREAD_H
#define EDITOR_MAINWINDOW_RESIZETRACKTHREAD_H

#include <atomic>

#include "base/thread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

class MWindow;
class ResizeTrackThread;
class ResizeTrackWindow;
class Track;

class ResizeTrackThread : public Thread {
 public:
  ResizeTrackThread(MWindow *mwindow, int track_number);
  ~ResizeTrackThread() override;

  // Opens the dialog for TRACK, numbered TRACK_NUMBER in the project; a
  // request while a dialog is open raises that dialog.
  void start_window(Track *track, int track_number);
  void run() override;

  MWindow *mwindow;
  std::atomic<ResizeTrackWindow *> window{nullptr};
  int track_number;
  int w = 0, h = 0;
  int w1 = 0, h1 = 0;
  double w_scale = 1, h_scale = 1;
};

// A box of the dialog: KIND says which value it edits.
class ResizeTrackBox : public GX_TextBox {
 public:
  enum Kind { WIDTH, HEIGHT, SCALE_W, SCALE_H };
  ResizeTrackBox(ResizeTrackWindow *gui, ResizeTrackThread *thread, Kind kind,
                 int x, int y);
  // Shows VALUE as this box shows it.
  void show(double value);
  int handle_event() override;

  ResizeTrackWindow *gui;
  ResizeTrackThread *thread;
  Kind kind;
};

// The four boxes: width and height as integers, scales with 4 decimals.
#define RESIZE_TRACK_BOX(Class, kind)                                      \
  class Class : public ResizeTrackBox {                                    \
   public:                                                                 \
    Class(ResizeTrackWindow *gui, ResizeTrackThread *thread, int x, int y) \
        : ResizeTrackBox(gui, thread, kind, x, y) {}                       \
  };
RESIZE_TRACK_BOX(ResizeTrackWidth, WIDTH)
RESIZE_TRACK_BOX(ResizeTrackHeight, HEIGHT)
RESIZE_TRACK_BOX(ResizeTrackScaleW, SCALE_W)
RESIZE_TRACK_BOX(ResizeTrackScaleH, SCALE_H)
#undef RESIZE_TRACK_BOX

class ResizeTrackSwap : public GX_Button {
 public:
  ResizeTrackSwap(ResizeTrackWindow *gui, ResizeTrackThread *thread, int x,
                  int y);
  int handle_event() override;

  ResizeTrackWindow *gui;
  ResizeTrackThread *thread;
};

class ResizeTrackWindow : public GX_Window {
 public:
  ResizeTrackWindow(MWindow *mwindow, ResizeTrackThread *thread, int x, int y);
  void create_objects();
  // Keeps the size and the scale boxes consistent with what changed.
  void update(int changed_scale, int changed_size, int changed_all);

  MWindow *mwindow;
  ResizeTrackThread *thread;
  ResizeTrackWidth *w = nullptr;
  ResizeTrackHeight *h = nullptr;
  ResizeTrackScaleW *w_scale = nullptr;
  ResizeTrackScaleH *h_scale = nullptr;
};

#endif
