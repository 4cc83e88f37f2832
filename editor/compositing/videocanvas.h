// The picture area a video driver and the OpenGL engine draw into, as they
// see it: the window drawn into behind its lock, which part of a frame
// lands where on it, the last frame shown for redraws, and the switches
// between playing video, showing single frames and showing nothing. The
// windows' canvas is the program's.
//
// Lock order: lock_canvas, then the lock of the window drawn into.
#ifndef EDITOR_COMPOSITING_VIDEOCANVAS_H
#define EDITOR_COMPOSITING_VIDEOCANVAS_H

class EDL;
class GX_WindowBase;
class VFrame;

class VideoCanvas {
 public:
  virtual ~VideoCanvas() = default;

  virtual void lock_canvas(const char *location) = 0;
  virtual void unlock_canvas() = 0;
  // The window drawn into: the full-screen window or the subwindow; null
  // before there is one. Under lock_canvas.
  virtual GX_WindowBase *get_canvas() = 0;
  virtual void start_video() = 0;
  virtual void stop_video() = 0;
  virtual void start_single() = 0;
  virtual void stop_single() = 0;
  // Which part of the output frame (OUTPUT_*) is drawn where on a window of
  // CANVAS_W x CANVAS_H (CANVAS_*; -1: the drawing window's own size).
  virtual void get_transfers(EDL *edl, float &output_x1, float &output_y1, float &output_x2,
                             float &output_y2, float &canvas_x1, float &canvas_y1, float &canvas_x2,
                             float &canvas_y2, int canvas_w, int canvas_h) = 0;
  // Draws the last frame shown again.
  virtual void draw_refresh() = 0;
  // The last frame shown, owned by the canvas; a driver that replaces it
  // deletes the old one.
  virtual VFrame *&last_frame() = 0;
  // Whether the canvas has scroll bars.
  virtual int has_scrollbars() = 0;
};

#endif
