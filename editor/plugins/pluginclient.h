// The class every plug-in object derives from, through the audio, video or
// theme client. The server that loaded the plug-in owns it, asks it what it
// is, feeds it buffers, positions and keyframes and relays its window
// traffic; the client in turn is the plug-in's only door into the program.
// The virtual operations are part of the plug-in interface: their order is
// the order plug-ins are built against, and new ones go at the end of the
// subclasses.
#ifndef EDITOR_PLUGINS_PLUGINCLIENT_H
#define EDITOR_PLUGINS_PLUGINCLIENT_H

#include <stdint.h>

class EDLSession;
class KeyFrame;
class MainProgressBar;
class PluginServer;
class Theme;
class VFrame;

#define PLUGINCLIENT_STRING_SIZE 2048

// The entry point a plug-in file defines, returning its own client:
//   PLUGIN_ENTRY(MyEffect)
#define PLUGIN_ENTRY(client_class)                            \
  extern "C" PluginClient *new_plugin(PluginServer *server) { \
    return new client_class(server);                          \
  }

class PluginClient {
 public:
  PluginClient(PluginServer *server);
  virtual ~PluginClient();
  PluginClient(const PluginClient &) = delete;
  PluginClient &operator=(const PluginClient &) = delete;

  // What the plug-in is; asked once by the server when it opens it.
  virtual int is_realtime();
  virtual int is_audio();
  virtual int is_video();
  virtual int is_fileio();
  virtual int is_theme();
  virtual int uses_gui();
  virtual int is_multichannel();
  virtual int is_synthesis();
  virtual int is_transition();
  virtual const char *plugin_title();
  virtual VFrame *new_picon();
  virtual Theme *new_theme();
  virtual int get_samplerate();
  virtual double get_framerate();
  virtual int delete_nonrealtime_parameters();
  virtual int start_plugin();
  // Asks the user for the parameters of a run over a selection; nonzero
  // cancels it.
  virtual int get_parameters();
  virtual int64_t get_in_buffers(int64_t recommended_size);
  virtual int64_t get_out_buffers(int64_t recommended_size);
  virtual int start_loop();
  virtual int process_loop();
  virtual int stop_loop();
  // gui_string changed: the plug-in retitles its window.
  virtual int set_string();
  virtual int show_gui();
  virtual void raise_window();
  virtual void update_gui();
  // The parameters as the keyframe's text, written or read by the plug-in.
  virtual void save_data(KeyFrame *keyframe);
  virtual void read_data(KeyFrame *keyframe);
  virtual void plugin_render_gui(void *data);
  virtual void plugin_render_gui(void *data, int size);
  virtual int plugin_process_loop(VFrame **buffers, int64_t &write_length);
  virtual int plugin_process_loop(double **buffers, int64_t &write_length);
  virtual int init_realtime_parameters();
  virtual void render_stop();
  // Between the plug-in's rate and the project's.
  virtual int64_t local_to_edl(int64_t position);
  virtual int64_t edl_to_local(int64_t position);
  // File-format plug-ins; the host never calls these.
  virtual int open_file();
  virtual int get_audio_parameters();
  virtual int get_video_parameters();
  virtual int check_header(char *path);
  virtual int open_file(char *path, int wr, int rd);
  virtual int close_file();
  // The plug-in's own settings file; the host never calls these.
  virtual int load_defaults();
  virtual int save_defaults();
  virtual int plugin_start_loop(int64_t start, int64_t end, int64_t buffer_size,
                                int total_buffers);
  virtual int plugin_get_parameters();
  virtual void plugin_command_derived(int plugin_command);
  virtual int delete_buffer_ptrs();

  // Host entry points.
  int plugin_init_realtime(int realtime_priority, int total_in_buffers,
                           int buffer_size);
  int plugin_stop_loop();

  // Services for plug-ins.
  char *get_gui_string();
  void set_string_client(const char *string);
  void update_display_title();
  char *get_path();
  const char *get_defaultdir();
  float get_red();
  float get_green();
  float get_blue();
  int64_t get_source_position();
  int64_t get_source_start();
  int64_t get_total_len();
  int get_direction();
  int get_total_buffers();
  int64_t get_buffer_size();
  int get_project_smp();
  EDLSession *get_edlsession();
  double get_project_framerate();
  int64_t get_project_samplerate();
  int get_interpolation_type();
  void get_camera(float *x, float *y, float *z, int64_t position);
  void get_projector(float *x, float *y, float *z, int64_t position);
  // The effect's keyframe at or before (after) POSITION, converted from
  // the plug-in's rate first when IS_LOCAL.
  KeyFrame *get_prev_keyframe(int64_t position, int is_local = 1);
  KeyFrame *get_next_keyframe(int64_t position, int is_local = 1);
  // The window side's way of storing new parameters: into the keyframe at
  // the cursor, as one undo step per run of changes, then to playback.
  int send_configure_change();
  int get_use_opengl();
  int gui_open();
  int get_gui_status();
  Theme *get_theme();
  MainProgressBar *start_progress(const char *string, int64_t length);
  void client_side_close();
  int set_interactive();
  int send_hide_gui();
  int stop_gui_client();

  char gui_string[PLUGINCLIENT_STRING_SIZE];
  int show_initially;
  // Set by the plug-in while its window is up; cleared when it hides.
  int gui_visible;
  int64_t start;
  int64_t end;
  int interactive;
  int total_out_buffers;
  int total_in_buffers;
  int64_t in_buffer_size;
  int64_t out_buffer_size;
  int direction;
  int realtime_priority;
  int64_t source_position;
  int64_t source_start;
  int64_t total_len;
  int project_smp;
  PluginServer *server;
};

#endif
