// The base of video effects and transitions: the default processing reads
// the input frames for the plug-in; the class adds a reusable temporary
// frame, the current call's frames, the names of the effects before and
// after this one on the frame, the project's colour model and pixel aspect,
// and OpenGL work run on the program's OpenGL thread.
#ifndef EDITOR_PLUGINS_PLUGINVCLIENT_H
#define EDITOR_PLUGINS_PLUGINVCLIENT_H

#include "editor/plugins/pluginclient.h"

// A temporary frame larger than this in both directions is released after
// every call instead of being kept between frames.
#define PLUGINVCLIENT_TEMP_MAX_W 2000
#define PLUGINVCLIENT_TEMP_MAX_H 1000

class PluginVClient : public PluginClient {
 public:
  PluginVClient(PluginServer *server);
  ~PluginVClient() override;

  int is_video() override;
  double get_framerate() override;
  int init_realtime_parameters() override;
  using PluginClient::plugin_render_gui;
  void plugin_render_gui(void *data) override;
  using PluginClient::plugin_process_loop;
  int plugin_process_loop(VFrame **buffers, int64_t &write_length) override;
  int64_t local_to_edl(int64_t position) override;
  int64_t edl_to_local(int64_t position) override;
  int plugin_start_loop(int64_t start, int64_t end, int64_t buffer_size,
                        int total_buffers) override;
  int plugin_get_parameters() override;

  // Processing of one frame, multichannel and single-channel.
  virtual int process_realtime(VFrame **input, VFrame **output);
  virtual int process_realtime(VFrame *input, VFrame *output);
  // The host's entries: read the input, then process it in place.
  virtual int process_buffer(VFrame **frame, int64_t start_position,
                             double frame_rate);
  virtual int process_buffer(VFrame *frame, int64_t start_position,
                             double frame_rate);
  // Data the render side sends to the open window of this effect.
  virtual void render_gui(void *data);
  // One step of a run over a selection, producing one frame; nonzero when
  // finished.
  using PluginClient::process_loop;
  virtual int process_loop(VFrame **buffers);
  virtual int process_loop(VFrame *buffer);
  // The plug-in's OpenGL work, on the OpenGL thread with the canvas's
  // context current.
  virtual int handle_opengl();

  VFrame *get_input(int channel = 0);
  VFrame *get_output(int channel = 0);
  double get_project_framerate();
  // A channel's input at FRAME_RATE through the render graph.
  int read_frame(VFrame *buffer, int channel, int64_t start_position,
                 double frame_rate, int use_opengl = 0);
  // A channel's input from its track at the project rate (runs over a
  // selection).
  int read_frame(VFrame *buffer, int channel, int64_t start_position);
  int read_frame(VFrame *buffer, int64_t start_position);
  // The temporary frame, remade only when the size or colour model differ.
  VFrame *new_temp(int w, int h, int color_model);
  VFrame *get_temp();
  void age_temp();
  // Whether the effect that last processed (or that asked for) the frame
  // has this title.
  int prev_effect_is(const char *title);
  int next_effect_is(const char *title);
  // Runs handle_opengl on the OpenGL thread and waits for it.
  int run_opengl();
  void send_render_gui(void *data);

  VFrame **input;
  VFrame **output;
  double project_frame_rate;
  double frame_rate;
  int project_color_model;
  float aspect_w;
  float aspect_h;
  VFrame *temp;
};

#endif
