// The OpenGL command server: the one OpenGL thread of the program with the
// commands the OpenGL playback path sends it. Render threads fill a command
// record on their stack and call one of the request operations below; the
// record is queued, run on the OpenGL thread with the canvas's window
// context current, and the caller wakes when it is done. Frames move
// between memory (state 1), their texture (2) and their pixel buffer or the
// canvas window's back buffer (3) as the commands need, so a picture stays
// on the graphics card from the first track to the swap onto the screen.
//
// Every command takes the canvas lock and then the canvas window's lock on
// the OpenGL thread; a sender must hold neither while it waits.
#ifndef EDITOR_COMPOSITING_ZORIRIVI3D_H
#define EDITOR_COMPOSITING_ZORIRIVI3D_H

#include <stdint.h>

#include <atomic>

#include "toolkit/gxsynchronous.h"

class VideoCanvas;
class GX_Texture;
class GX_WindowBase;
class MaskAuto;
class MaskAutos;
class MWindow;
class PluginClient;
class VFrame;

class Zoririvi3DCommand : public GX_SynchronousCommand {
 public:
  enum {
    WRITE_BUFFER = LAST_COMMAND,
    CLEAR_OUTPUT,
    OVERLAY,
    DO_FADE,
    DO_MASK,
    PLUGIN,
    CLEAR_INPUT,
    DO_CAMERA,
    COPY_FROM
  };

  Zoririvi3DCommand();
  // A request of kind CODE on CANVAS.
  Zoririvi3DCommand(int code, VideoCanvas *canvas);
  void copy_from(GX_SynchronousCommand *command) override;
  // The input and output rectangles of a copy, overlay or camera request.
  void set_areas(float in_x1, float in_y1, float in_x2, float in_y2, float out_x1, float out_y1,
                 float out_x2, float out_y2);

  VideoCanvas *canvas;
  int is_cleared;
  float in_x1, in_y1, in_x2, in_y2;
  float out_x1, out_y1, out_x2, out_y2;
  float alpha;
  int mode;
  int interpolation;
  VFrame *input;
  int want_texture;
  int64_t start_position;
  MaskAutos *keyframe_set;
  MaskAuto *keyframe;
  MaskAuto *default_auto;
  PluginClient *plugin_client;
};

class Zoririvi3D : public GX_Synchronous {
 public:
  explicit Zoririvi3D(MWindow *mwindow);
  ~Zoririvi3D() override;

  // The toolkit's loop, with the flag other threads read to know that
  // requests will be served.
  void run() override;
  GX_SynchronousCommand *new_command() override;
  void handle_command(GX_SynchronousCommand *command) override;

  // The server the toolkit runs, when it is a command server whose loop has
  // started; null otherwise.
  static Zoririvi3D *running();
  // 1 when DISPLAY offers GLX 1.3 pixel buffers, which every frame of the
  // OpenGL path draws into. Asked once per run and remembered; the first
  // negative answer prints one message. The environment variable
  // VIZAVUV_NO_PBUFFERS set to 1 makes the answer 0, as on a server without
  // them.
  static int pbuffers_available(Display *display);
  // Forgets the remembered answer, for tests that switch the variable.
  static void reset_probe();

  // Request operations: each blocks until the OpenGL thread has run it.
  void write_buffer(VideoCanvas *canvas, VFrame *frame, float in_x1, float in_y1, float in_x2,
                    float in_y2, float out_x1, float out_y1, float out_x2, float out_y2,
                    int is_cleared);
  // FRAME null clears the canvas window.
  void clear_output(VideoCanvas *canvas, VFrame *frame);
  // OUTPUT null draws onto the canvas window.
  void overlay(VideoCanvas *canvas, VFrame *input, float in_x1, float in_y1, float in_x2,
               float in_y2, float out_x1, float out_y1, float out_x2, float out_y2, float alpha,
               int mode, int interpolation, VFrame *output);
  void do_fade(VideoCanvas *canvas, VFrame *frame, float fade);
  void do_mask(VideoCanvas *canvas, VFrame *frame, int64_t start_position, MaskAutos *keyframe_set,
               MaskAuto *keyframe, MaskAuto *default_auto);
  int run_plugin(VideoCanvas *canvas, PluginClient *client);
  void clear_input(VideoCanvas *canvas, VFrame *frame);
  void do_camera(VideoCanvas *canvas, VFrame *output, VFrame *input, float in_x1, float in_y1,
                 float in_x2, float in_y2, float out_x1, float out_y1, float out_x2, float out_y2);
  void copy_from(VideoCanvas *canvas, VFrame *dst, VFrame *src, int want_texture);

  // The number of mask vertices a Bezier segment from P to Q with the
  // control points P + P_OUT and Q + Q_IN is drawn with.
  static int segment_steps(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                           float y3);

  MWindow *mwindow;
  GX_Texture *scratch_texture;
  int target_w;
  int target_h;

 private:
  std::atomic<int> loop_running;
  // The common frame of every command: canvas lock, window lock, window
  // context current. Returns the window, null when the canvas has none (the
  // command then does nothing).
  GX_WindowBase *begin(Zoririvi3DCommand *command, const char *location);
  void end(Zoririvi3DCommand *command);
  // Brings FRAME into its texture from memory or its pixel buffer; returns
  // 1 when it was on screen.
  int bring_to_texture(VFrame *frame);

  void write_buffer_sync(Zoririvi3DCommand *command);
  void draw_output(Zoririvi3DCommand *command, GX_WindowBase *window);
  void init_frame(GX_WindowBase *window);
  void clear_output_sync(Zoririvi3DCommand *command);
  void overlay_sync(Zoririvi3DCommand *command);
  void enable_overlay_texture(VFrame *input);
  void do_fade_sync(Zoririvi3DCommand *command);
  void do_mask_sync(Zoririvi3DCommand *command);
  void run_plugin_sync(Zoririvi3DCommand *command);
  void clear_input_sync(Zoririvi3DCommand *command);
  void do_camera_sync(Zoririvi3DCommand *command);
  void copy_from_sync(Zoririvi3DCommand *command);
};

#endif
