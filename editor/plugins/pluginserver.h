// The host's handle on one plug-in. A master server per plug-in file (per
// descriptor of a LADSPA library) sits closed in the plug-in database with
// the flags, title, path and icon its client reported when it was opened;
// every use of the plug-in works on an instance copied from a master, which
// owns the plug-in's client while it is open. Everything the program asks
// of a plug-in, and everything the plug-in asks of the program, goes
// through the server.
#ifndef EDITOR_PLUGINS_PLUGINSERVER_H
#define EDITOR_PLUGINS_PLUGINSERVER_H

#include <stdint.h>

#include "base/arraylist.h"

class AttachmentPoint;
class EDL;
class KeyFrame;
class MainProgressBar;
class MenuEffectPrompt;
class Module;
class MWindow;
class Plugin;
class PluginClient;
class PluginServer;
class Preferences;
class Theme;
class VFrame;
class VideoDevice;
class VirtualNode;

// Window status of a server (get_gui_status).
#define GUI_ON '0'
#define GUI_OFF '1'

// Results of open_plugin.
#define PLUGINSERVER_OK 0
#define PLUGINSERVER_NOT_RECOGNIZED 1
#define PLUGINSERVER_IS_LAD 2

// Longest loader message kept when a file does not load.
#define PLUGINSERVER_ERROR_SIZE 2048

// The entry symbols a plug-in file exports.
extern "C" {
typedef PluginClient *(*PluginNewFunction)(PluginServer *server);
typedef const void *(*PluginLadDescriptorFunction)(unsigned long index);
}

class PluginServer {
 public:
  PluginServer();
  // A master for the plug-in file at PATH, not yet opened.
  PluginServer(const char *path);
  // An instance of MASTER: shares its loaded file and entry points, so
  // opening it never loads the file again.
  PluginServer(PluginServer &master);
  // A database entry made without a file, with its title and flags given.
  PluginServer(const char *title, int audio, int video, int synthesis);
  virtual ~PluginServer();
  PluginServer &operator=(const PluginServer &) = delete;

  void set_path(const char *path);
  void set_title(const char *title);
  void set_mwindow(MWindow *mwindow);
  void set_attachmentpoint(AttachmentPoint *attachmentpoint);
  void set_keyframe(KeyFrame *keyframe);
  void set_prompt(MenuEffectPrompt *prompt);
  int append_module(Module *module);
  VirtualNode *append_node(VirtualNode *node);
  void reset_nodes();

  // Makes the client, loading the file first when needed: 0 opened (or
  // already open), 1 no entry point or the file does not load, 2 a LADSPA
  // library without a plug-in at LAD_INDEX (-1: the descriptor already
  // bound). MASTER makes the icon.
  int open_plugin(int master, Preferences *preferences, EDL *edl,
                  Plugin *plugin, int lad_index);
  // Deletes the client; the file stays loaded and the flags, title, path
  // and icon stay.
  int close_plugin();

  int get_gui_status();
  int gui_open();
  // The track's title, ": " and the plug-in title for an effect on a
  // track, else the plug-in title; STRING holds PLUGINCLIENT_STRING_SIZE
  // bytes.
  void generate_display_title(char *string);
  Theme *new_theme();
  Theme *get_theme();
  double get_project_framerate();
  int64_t get_project_samplerate();
  double get_framerate();
  int get_samplerate();
  void dump();

  // Realtime processing for the render graph and the effect-over-selection
  // runs.
  int init_realtime(int realtime_sched, int total_in_buffers, int buffer_size);
  void process_buffer(double **buffer, int64_t current_position,
                      int64_t fragment_size, int64_t samplerate,
                      int64_t total_len, int direction);
  void process_buffer(VFrame **frame, int64_t current_position,
                      double frame_rate, int64_t total_len, int direction);
  void process_transition(double *input, double *output,
                          int64_t current_position, int64_t fragment_size,
                          int64_t total_len);
  void process_transition(VFrame *input, VFrame *output,
                          int64_t current_position, int64_t total_len);
  void set_use_opengl(int value, VideoDevice *vdevice);
  int get_use_opengl();
  void render_stop();

  // Input read on the plug-in's behalf from the node or module of a
  // channel; -1 when the channel has neither.
  int read_samples(double *buffer, int channel, int64_t sample_rate,
                   int64_t start_position, int64_t len);
  int read_samples(double *buffer, int channel, int64_t start_position,
                   int64_t total_samples);
  int read_frame(VFrame *buffer, int channel, int64_t start_position,
                 double frame_rate, int use_opengl);
  int read_frame(VFrame *buffer, int channel, int64_t start_position);

  // Non-realtime runs over a selection.
  int get_parameters(int64_t start, int64_t end, int channels);
  int start_loop(int64_t start, int64_t end, int64_t buffer_size,
                 int total_buffers);
  int process_loop(VFrame **buffers, int64_t &write_length);
  int process_loop(double **buffers, int64_t &write_length);
  int stop_loop();
  int set_interactive();

  // Keyframes: the effect's own, or the server's one keyframe when it
  // serves no effect.
  KeyFrame *get_keyframe();
  KeyFrame *get_prev_keyframe(int64_t position);
  KeyFrame *get_next_keyframe(int64_t position);
  void save_data(KeyFrame *keyframe);
  void sync_parameters();

  // The plug-in's window.
  void show_gui();
  void update_gui();
  void raise_window();
  void update_title();
  void set_string(const char *string);
  void render_gui(void *data);
  void render_gui(void *data, int size);
  void send_render_gui(void *data);
  void send_render_gui(void *data, int size);
  void client_side_close();
  MainProgressBar *start_progress(const char *string, int64_t length);

  // Project context of the effect this instance serves.
  void get_camera(float *x, float *y, float *z, int64_t position,
                  int direction);
  void get_projector(float *x, float *y, float *z, int64_t position,
                     int direction);
  int get_interpolation_type();

  // OpenGL work of the client, run on the OpenGL thread.
  void run_opengl(PluginClient *client);

  int total_in_buffers;
  int total_out_buffers;
  int plugin_open;

  int realtime;
  int multichannel;
  int fileio;
  int synthesis;
  int audio;
  int video;
  int theme;
  int uses_gui;
  int transition;

  char *title;
  char *path;
  ArrayList<Module *> *modules;
  ArrayList<VirtualNode *> *nodes;
  AttachmentPoint *attachmentpoint;
  MWindow *mwindow;
  KeyFrame *keyframe;
  Plugin *plugin;
  // The id of PLUGIN when it was opened: a plug-in object made later at the
  // same address is another effect.
  int plugin_id;
  // Whether this server was opened for the effect P (and not for one that
  // had its address before).
  bool shows(const Plugin *p) const;
  EDL *edl;
  Preferences *preferences;
  MenuEffectPrompt *prompt;
  VFrame *picon;
  PluginClient *client;
  void *library;
  PluginNewFunction new_plugin;
  int is_lad;
  PluginLadDescriptorFunction lad_descriptor_function;
  const void *lad_descriptor;
  int use_opengl;
  VideoDevice *vdevice;

 private:
  void reset_parameters();
  // Unloads a file that gave no client.
  void unload_library();
  // The client of a LADSPA plug-in (pluginserverlad.cpp).
  PluginClient *new_lad_client();
  // The channel's input: a node first (when SEARCH_NODES), else a module;
  // the channel is 0 for a single-channel instance. 0, after MESSAGE with
  // the channel, when there is neither.
  int pick_channel(int channel, const char *message, int search_nodes,
                   VirtualNode **node, Module **module);
  // The effect's span and the cursor for the plug-in's window.
  void write_window_positions();
};

#endif
