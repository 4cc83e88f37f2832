// The X11 video driver: shows the render engine's frames in a canvas. It
// hands out the frame the renderer draws into; on each write it converts
// that frame into a canvas-sized X bitmap and puts it on the canvas window,
// or, with an Xv port for the frame's model, lets the server scale a
// shared-memory frame the renderer drew into directly. The OpenGL number
// takes the bitmap path until OpenGL output is built. A single-frame
// output (a refresh or a frame step) draws nothing while it runs: its
// frame becomes the canvas's refresh frame when the driver closes, and the
// canvas redraws from it. Without a canvas the frames go nowhere.
#ifndef EDITOR_DEVICES_VDEVICEX11_H
#define EDITOR_DEVICES_VDEVICEX11_H

#include "editor/devices/vdevicebase.h"

class Canvas;
class GX_Bitmap;
class GX_Capture;

#define BITMAP_SHARED 0
#define BITMAP_SEPARATE 1

class VDeviceX11 : public VDeviceBase {
 public:
  VDeviceX11(VideoDevice *device, Canvas *output);
  ~VDeviceX11() override;

  int open_input() override;
  int close_all() override;
  int read_buffer(VFrame *frame) override;
  int write_buffer(VFrame *frame, EDL *edl) override;
  int new_output_buffer(VFrame **frame, int colormodel) override;
  int get_best_colormodel(Asset *asset) override;
  int open_output() override;
  int output_visible() override;
  int start_playback() override;
  int stop_playback() override;
  void *get_bitmap() override;

  // The model the driver takes for frames the renderer wants in COLORMODEL.
  int get_best_colormodel(int colormodel);

  GX_Bitmap *bitmap;
  VFrame *output_frame;
  int bitmap_mode;
  Canvas *output;
  int bitmap_chosen;
  float output_x1, output_y1, output_x2, output_y2;
  float canvas_x1, canvas_y1, canvas_x2, canvas_y2;
  GX_Capture *screen_capture;
  int output_cleared;

 private:
  void reset_parameters();
  int driver();
  // A shared Xv bitmap in MODEL with the output frame in its memory; 0
  // when the window has no port for it.
  int make_shared_xv(int model);
  int make_separate_xv(int model);
  void point_frame_at_bitmap();
};

#endif
