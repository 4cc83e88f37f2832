// The X11 video driver: shows the render engine's frames in a canvas. It
// hands out the frame the renderer draws into; on each write it converts
// that frame into a canvas-sized X bitmap and puts it on the canvas window,
// or, with an Xv port for the frame's model, lets the server scale a
// shared-memory frame the renderer drew into directly. With the OpenGL
// number it hands the frame to the OpenGL command server, which draws it
// into the canvas window's context, and offers the render graph the OpenGL
// forms of camera, fade, mask, projector, plug-in and copy; without a
// running command server or without GLX pixel buffers that number takes the
// bitmap path. A single-frame
// output (a refresh or a frame step) draws nothing while it runs: its
// frame becomes the canvas's refresh frame when the driver closes, and the
// canvas redraws from it. Without a canvas the frames go nowhere.
#ifndef EDITOR_DEVICES_VDEVICEX11_H
#define EDITOR_DEVICES_VDEVICEX11_H

#include <stdint.h>

#include "editor/devices/vdevicebase.h"

class VideoCanvas;
class GX_Bitmap;
class GX_WindowBase;
class GX_Capture;
class MaskAuto;
class MaskAutos;
class PluginClient;
class Zoririvi3D;

#define BITMAP_SHARED 0
#define BITMAP_SEPARATE 1

class VDeviceX11 : public VDeviceBase {
 public:
  VDeviceX11(VideoDevice *device, VideoCanvas *output);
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

  // The driver of DEVICE's output when it draws with OpenGL; null otherwise.
  static VDeviceX11 *opengl_output(VideoDevice *device);
  // 1 when frames go through the OpenGL command server.
  int use_opengl();

  // The OpenGL forms of the render graph's steps. Each releases the canvas
  // locks before it waits for the OpenGL thread.
  void copy_frame(VFrame *dst, VFrame *src);
  int run_plugin(PluginClient *client);
  // The projector: draws INPUT onto the canvas window in video mode, into
  // OUTPUT_TEMP's buffer for a single frame.
  void overlay(VFrame *output_temp, VFrame *input, float in_x1, float in_y1,
               float in_x2, float in_y2, float out_x1, float out_y1,
               float out_x2, float out_y2, float alpha, int mode, EDL *edl);
  void do_mask(VFrame *frame, int64_t start_position, MaskAutos *keyframe_set,
               MaskAuto *keyframe, MaskAuto *default_auto);
  void do_fade(VFrame *frame, float fade);
  void do_camera(VFrame *output, VFrame *input, float in_x1, float in_y1,
                 float in_x2, float in_y2, float out_x1, float out_y1,
                 float out_x2, float out_y2);
  void clear_input(VFrame *frame);
  void clear_output();

  GX_Bitmap *bitmap;
  VFrame *output_frame;
  int bitmap_mode;
  VideoCanvas *output;
  int bitmap_chosen;
  float output_x1, output_y1, output_x2, output_y2;
  float canvas_x1, canvas_y1, canvas_x2, canvas_y2;
  GX_Capture *screen_capture;
  int output_cleared;
  // Set by open_output when the OpenGL number can draw with OpenGL here.
  int opengl_ok;

 private:
  void reset_parameters();
  int driver();
  // A shared Xv bitmap in MODEL with the output frame in its memory; 0
  // when the window has no port for it.
  int make_shared_xv(int model);
  int make_separate_xv(int model);
  void point_frame_at_bitmap();
  Zoririvi3D *server();
  void read_window(GX_WindowBase *window, VFrame *refresh);
};

#endif
