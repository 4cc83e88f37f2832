// The per-user settings that are not part of a project: index files, the
// frame cache, the theme, processors, channel layouts, background rendering
// and the render-farm node table, kept in the defaults file.
#ifndef EDITOR_MODEL_PREFERENCES_H
#define EDITOR_MODEL_PREFERENCES_H

#include <stdint.h>

#include "base/arraylist.h"

class Asset;
class GX_Hash;
class Mutex;

#define PREFERENCES_TEXT_SIZE 2048
#define PREFERENCES_PATH_SIZE 4096
#define MAX_CHANNELS 16

class Preferences {
 public:
  Preferences();
  ~Preferences();
  Preferences(const Preferences &) = delete;

  void copy_from(Preferences *that);
  Preferences &operator=(Preferences &that);
  int load_defaults(GX_Hash *defaults);
  int save_defaults(GX_Hash *defaults);
  void boundaries();
  // The processor count from /proc/cpuinfo; 1 when the user forces one
  // processor, unless INTERACTIVE.
  int calculate_processors(int interactive = 0);

  // The render-farm node table. A host name beginning with "/" is a node on
  // a local socket of this machine.
  void add_node(const char *hostname, int port, int enabled, float rate);
  void delete_node(int number);
  void delete_nodes();
  void edit_node(int number, const char *new_text, int port, int enabled);
  void sort_nodes();
  int get_enabled_nodes();
  // The host name and port of the N-th enabled node.
  const char *get_node_hostname(int number);
  int get_node_port(int number);
  // A negative NODE sets the master's own rate.
  void set_rate(float rate, int node);
  void reset_rates();
  // The mean rate over the enabled nodes (and the master when asked); 0
  // while any of them is still unknown.
  float get_avg_rate(int use_master_node);
  void copy_rates_from(Preferences *preferences);

  // The text form of a channel layout: positions in degrees joined by ",".
  static void print_channels(char *string, int *channel_positions, int channels);
  static void scan_channels(const char *string, int *channel_positions, int channels);

  char index_directory[PREFERENCES_TEXT_SIZE];
  int64_t index_size;
  int index_count;
  int use_thumbnails;
  char theme[PREFERENCES_TEXT_SIZE];
  char global_plugin_dir[PREFERENCES_PATH_SIZE];
  int64_t cache_size;
  int force_uniprocessor;
  int processors;
  int real_processors;
  // channel_positions[c - 1] is the layout for c channels.
  int channel_positions[MAX_CHANNELS][MAX_CHANNELS];
  int use_tipwindow;

  Asset *brender_asset;
  int use_brender;
  int brender_fragment;
  int brender_preroll;

  int use_renderfarm;
  int renderfarm_port;
  double renderfarm_preroll;
  int renderfarm_job_count;
  int renderfarm_consolidate;
  char renderfarm_mountpoint[PREFERENCES_TEXT_SIZE];
  int renderfarm_vfs;
  float local_rate;
  ArrayList<char *> renderfarm_nodes;
  ArrayList<int> renderfarm_ports;
  ArrayList<int> renderfarm_enabled;
  ArrayList<float> renderfarm_rate;
  Mutex *preferences_lock;

 private:
  // Index of the N-th enabled node, or -1.
  int enabled_node_index(int number);
};

#endif
