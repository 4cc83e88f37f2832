// The client that makes one plug-in of a LADSPA library look like an
// ordinary realtime audio effect. The descriptor's control ports become a
// parameter set kept in keyframes and in a per-plug-in defaults file; the
// audio ports get single-precision buffers that the program's doubles are
// copied into and out of around every run.
//
// Frequency ports (those whose bounds are fractions of the sample rate)
// keep fractions in keyframes and defaults, so a setting means the same at
// any project rate; the instance and the window see hertz.
#ifndef EDITOR_PLUGINS_PLUGINACLIENTLAD_H
#define EDITOR_PLUGINS_PLUGINACLIENTLAD_H

#include <ladspa.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "editor/plugins/pluginaclient.h"

class GX_Hash;
class PluginAClientThread;

// Widget kinds of control ports.
#define PLUGINACLIENT_LINEAR 0
#define PLUGINACLIENT_FREQUENCY 1
#define PLUGINACLIENT_TOGGLE 2
#define PLUGINACLIENT_INTEGER 3

// Port classes by the port descriptor.
int lad_is_audio_input(LADSPA_PortDescriptor port);
int lad_is_audio_output(LADSPA_PortDescriptor port);
int lad_is_control(LADSPA_PortDescriptor port);
int lad_is_control_input(LADSPA_PortDescriptor port);

// OUT gets IN with every blank, '<' and '>' replaced by '_'; the upper-case
// form names XML tags, properties and defaults keys. OUT holds at least
// strlen(IN) + 1 bytes.
void lad_to_string(char *out, const char *in);
void lad_to_upper(char *out, const char *in);

// The values of one plug-in's control ports, input and output, in port
// order.
class PluginAClientConfig {
 public:
  PluginAClientConfig();
  ~PluginAClientConfig();
  PluginAClientConfig(const PluginAClientConfig &) = delete;
  PluginAClientConfig &operator=(const PluginAClientConfig &) = delete;

  void reset();
  // Kinds and initial values from the descriptor's port hints; the
  // server's form takes the descriptor it is bound to.
  void initialize(const LADSPA_Descriptor *descriptor);
  void initialize(PluginServer *server);
  void copy_from(PluginAClientConfig &that);
  int equivalent(PluginAClientConfig &that);
  // Parameters step at keyframes: the previous set holds until the next.
  void interpolate(PluginAClientConfig &prev, PluginAClientConfig &next,
                   int64_t prev_position, int64_t next_position,
                   int64_t current_position);
  void delete_objects();

  // The initial value of a control port by its hint's default.
  static float default_value(const LADSPA_PortRangeHint &hint);
  static int kind_of(const LADSPA_PortRangeHint &hint);

  int total;
  int *type;
  float *value;
};

class PluginAClientLAD : public PluginAClient {
 public:
  PluginAClientLAD(PluginServer *server);
  ~PluginAClientLAD() override;

  int is_realtime() override;
  int is_audio() override;
  int uses_gui() override;
  int is_synthesis() override;
  int is_multichannel() override;
  const char *plugin_title() override;
  VFrame *new_picon() override;

  int set_string() override;
  int show_gui() override;
  void raise_window() override;
  // The window is not refreshed from keyframes.
  void update_gui() override;
  void save_data(KeyFrame *keyframe) override;
  void read_data(KeyFrame *keyframe) override;
  int load_defaults() override;
  int save_defaults() override;
  int process_realtime(int64_t size, double **input_ptr,
                       double **output_ptr) override;
  int process_realtime(int64_t size, double *input_ptr,
                       double *output_ptr) override;

  // 1 when the parameters at the current position differ from the last.
  int load_configuration();
  const LADSPA_Descriptor *get_descriptor();
  int audio_inputs();
  int audio_outputs();
  // The defaults file for TITLE: the per-user directory, the title with
  // blanks and '/' made '_', ".rc". Empty when the title holds "..".
  static void defaults_path(char *out, size_t size, const char *title);

  // Buffers for this fragment and a fresh instance after a change.
  void init_plugin(int total_in, int total_out, int64_t size);
  void delete_buffers();
  void delete_plugin();

  // The window thread's side of the hand-shake with the destructor.
  void window_starting();
  void window_published(PluginAClientThread *thread);
  // The user closed the window: 1 when closing the effect's window is
  // still this thread's to do (the adapter is not being deleted).
  int window_may_close();
  // The window is about to go: nobody reaches it through the adapter.
  void window_detach();
  // The thread is done with the adapter.
  void window_finished();

  GX_Hash *defaults;
  PluginAClientConfig config;
  PluginAClientThread *thread;
  float **in_buffers;
  float **out_buffers;
  int total_inbuffers;
  int total_outbuffers;
  int64_t buffer_allocation;
  LADSPA_Handle lad_instance;
  // What the instance's input control ports read: the values, frequency
  // ports converted from fractions of the sample rate to hertz.
  float *port_values;
  float output_dummy;
  // Instances made so far, for the processing checks.
  int instances_made;

 private:
  // Guards thread and the window state against the destructor.
  std::mutex thread_lock;
  std::condition_variable thread_change;
  // 0 no window thread, 1 making its window, 2 its window runs.
  int window_state;
  pthread_t window_tid;
  int deleting;
};

#endif
