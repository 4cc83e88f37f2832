// The base of audio effects and transitions. Samples are doubles, nominally
// -1 to 1, one buffer per channel. The default processing reads the input
// into the buffers first, so a simple effect overrides only
// process_realtime and works in place.
#ifndef EDITOR_PLUGINS_PLUGINACLIENT_H
#define EDITOR_PLUGINS_PLUGINACLIENT_H

#include "editor/plugins/pluginclient.h"

class PluginAClient : public PluginClient {
 public:
  PluginAClient(PluginServer *server);
  ~PluginAClient() override;

  int is_audio() override;
  int get_samplerate() override;
  int init_realtime_parameters() override;
  int64_t local_to_edl(int64_t position) override;
  int64_t edl_to_local(int64_t position) override;
  int plugin_start_loop(int64_t start, int64_t end, int64_t buffer_size,
                        int total_buffers) override;
  int plugin_get_parameters() override;
  using PluginClient::plugin_render_gui;
  void plugin_render_gui(void *data, int size) override;
  using PluginClient::plugin_process_loop;
  int plugin_process_loop(double **buffers, int64_t &write_length) override;

  // Processing of one fragment, multichannel and single-channel.
  virtual int process_realtime(int64_t size, double **input_ptr,
                               double **output_ptr);
  virtual int process_realtime(int64_t size, double *input_ptr,
                               double *output_ptr);
  // The host's entries: read the input, then process it in place.
  virtual int process_buffer(int64_t size, double **buffer,
                             int64_t start_position, int sample_rate);
  virtual int process_buffer(int64_t size, double *buffer,
                             int64_t start_position, int sample_rate);
  // One step of a run over a selection; nonzero when finished.
  using PluginClient::process_loop;
  virtual int process_loop(double *buffer, int64_t &write_length);
  virtual int process_loop(double **buffers, int64_t &write_length);
  // Data the render side sends to the open window of this effect.
  virtual void render_gui(void *data, int size);

  int64_t get_project_samplerate();
  // A channel's input at SAMPLE_RATE through the render graph.
  int read_samples(double *buffer, int channel, int sample_rate,
                   int64_t start_position, int64_t len);
  // A channel's input from its track at the project rate (runs over a
  // selection).
  int read_samples(double *buffer, int channel, int64_t start_position,
                   int64_t len);
  int read_samples(double *buffer, int64_t start_position, int64_t len);
  void send_render_gui(void *data, int size);

  int project_sample_rate;
  int sample_rate;
};

#endif
