/*
 * Holds the program's settings and its list of render nodes, with their defaults, copying, loading
 * and saving. One shared field walk serves all three transfers, so a plain setting is described in
 * one place, while the nodes are handled separately. A node is spread over four parallel lists for
 * name, port, enabled flag and rate, which must stay equal in length and order. Callers that
 * render address nodes by their number among the enabled ones, and measured rates use 0 for not
 * known.
 */
#include "editor/model/preferences.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "base/filesystem.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "base/thread.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/model/preferencesfields.h"

// Background renders go to the per-user directory, not a fixed name in a
// directory that every user of the machine can write to.
#define BRENDER_DEFAULT_PATH "~/.razoz/brender"

// The caller owns the result and frees it with delete[].
static char *copy_string(const char *text) {
  char *result = new char[strlen(text) + 1];
  strcpy(result, text);
  return result;
}

// Completes a path in place (a leading "~", relative parts, "..").
static void complete(char *path, size_t size) {
  // complete_path is given no size, so it works in a full-size path buffer and the result is then
  // cut to fit the field.
  char string[PREFERENCES_PATH_SIZE];
  copy_field_text(string, path, sizeof(string));
  FileSystem fs;
  fs.complete_path(string);
  copy_field_text(path, string, size);
}

Preferences::Preferences() {
  preferences_lock = new Mutex("Preferences::preferences_lock", 0);

  copy_field_text(index_directory, "~/.razoz/", sizeof(index_directory));
  complete(index_directory, sizeof(index_directory));
  index_size = 3145728;
  index_count = 100;
  use_thumbnails = 1;
  theme[0] = 0;
  global_plugin_dir[0] = 0;
  cache_size = 10485760;
  force_uniprocessor = 0;
  use_tipwindow = 1;

  brender_asset = new Asset;
  copy_field_text(brender_asset->path, BRENDER_DEFAULT_PATH, sizeof(brender_asset->path));
  complete(brender_asset->path, sizeof(brender_asset->path));
  brender_asset->format = FILE_JPEG_LIST;
  brender_asset->jpeg_quality = 80;
  brender_asset->video_data = 1;
  brender_asset->audio_data = 0;
  use_brender = 0;
  brender_fragment = 1;
  brender_preroll = 0;

  use_renderfarm = 0;
  renderfarm_port = 400;
  renderfarm_preroll = 0.5;
  renderfarm_job_count = 20;
  renderfarm_consolidate = 0;
  renderfarm_mountpoint[0] = 0;
  renderfarm_vfs = 0;
  local_rate = 0;
  // The names come from copy_string, so the list has to free them with delete[].
  renderfarm_nodes.array_delete = 1;

  // Channel c of a layout of n channels sits at 180 - 360 c / n degrees,
  // counter-clockwise from the left.
  memset(channel_positions, 0, sizeof(channel_positions));
  for (int n = 1; n <= MAX_CHANNELS; n++) {
    for (int c = 0; c < n; c++) {
      // Four channels give 180, 90, 0 and -90, which becomes 270. The division drops fractions,
      // and entries past the layout's own channels stay 0.
      int position = 180 - (360 * c) / n;
      while (position < 0) position += 360;
      channel_positions[n - 1][c] = position;
    }
  }

  // Has to follow the setting of force_uniprocessor, which the first call reads.
  processors = calculate_processors(0);
  real_processors = calculate_processors(1);
}

Preferences::~Preferences() {
  Garbage::delete_object(brender_asset);
  renderfarm_nodes.remove_all_objects();
  delete preferences_lock;
}

// Lets copying, loading and saving run over the same field list, each with its own visitor.
template <class V>
static void walk(Preferences *p, V &v) {
  preferences_fields(p, v);
}

void Preferences::copy_from(Preferences *that) {
  // A copy onto itself would free the node names before they are read.
  if (that == this) return;
  copy_fields(this, that, [](auto *p, auto &v) { walk(p, v); });

  // The nodes are rebuilt through add_node, which gives this object its own copies of the names.
  delete_nodes();
  for (int i = 0; i < that->renderfarm_nodes.total; i++)
    add_node(that->renderfarm_nodes.values[i], that->renderfarm_ports.values[i],
             that->renderfarm_enabled.values[i], that->renderfarm_rate.values[i]);

  FileSystem fs;
  // An empty directory stays empty instead of turning into a path. The slash is added only when it
  // and the final zero both fit: a field of 8 bytes takes it after 6 characters but not after 7.
  if (index_directory[0]) {
    complete(index_directory, sizeof(index_directory));
    if (strlen(index_directory) + 1 < sizeof(index_directory)) fs.add_end_slash(index_directory);
  }
  if (global_plugin_dir[0]) {
    complete(global_plugin_dir, sizeof(global_plugin_dir));
    if (strlen(global_plugin_dir) + 1 < sizeof(global_plugin_dir))
      fs.add_end_slash(global_plugin_dir);
  }
  boundaries();
}

Preferences &Preferences::operator=(Preferences &that) {
  copy_from(&that);
  return *this;
}

// Runs at the end of both copying and loading, so either way there is at least one job and a cache
// of at least 1 MiB.
void Preferences::boundaries() {
  if (renderfarm_job_count < 1) renderfarm_job_count = 1;
  if (cache_size < 1048576) cache_size = 1048576;
}

int Preferences::load_defaults(GX_Hash *defaults) {
  FieldLoader loader(defaults);
  walk(this, loader);
  // Comes after the field walk so that the environment variable, or the built-in path without one,
  // replaces any directory the walk set.
  const char *plugin_dir = getenv("GLOBAL_PLUGIN_DIR");
  copy_field_text(global_plugin_dir, plugin_dir ? plugin_dir : "/usr/lib/vizavuv",
                  sizeof(global_plugin_dir));

  // The file cannot hold more nodes than it has lines, so a broken count
  // does not keep the loop going.
  long long total_nodes = defaults->get("RENDERFARM_TOTAL", (long long)0);
  if (total_nodes > defaults->total) total_nodes = defaults->total;
  for (int i = 0; i < total_nodes; i++) {
    char hostname[PREFERENCES_TEXT_SIZE] = "";
    // A node without a port of its own starts from the general port, which the field walk has to
    // load first.
    int port = renderfarm_port;
    int enabled = 0;
    float rate = 0;
    preferences_node_fields(loader, i, hostname, port, enabled, rate);
    if (hostname[0]) add_node(hostname, port, enabled, rate);
  }

  boundaries();
  return 0;
}

// Nothing here removes node entries that a longer list left in DEFAULTS; the saved total tells
// load_defaults where to stop.
int Preferences::save_defaults(GX_Hash *defaults) {
  FieldSaver saver(defaults);
  walk(this, saver);
  defaults->update("RENDERFARM_TOTAL", (long long)renderfarm_nodes.total);
  for (int i = 0; i < renderfarm_nodes.total; i++) {
    // The node field function also serves loading, which fills the name, so it is handed a buffer
    // and not the stored string.
    char hostname[PREFERENCES_TEXT_SIZE];
    copy_field_text(hostname, renderfarm_nodes.values[i], sizeof(hostname));
    preferences_node_fields(saver, i, hostname, renderfarm_ports.values[i],
                            renderfarm_enabled.values[i], renderfarm_rate.values[i]);
  }
  return 0;
}

// The machine's processors as /proc/cpuinfo lists them. The kernel makes
// that text anew on every read, which costs milliseconds on a machine of
// many processors, and every set of preferences asks: it is read once.
static int machine_processors() {
  // A local static is initialized once even when several threads arrive together, and the fallback
  // of 1 for an unreadable file is kept as well.
  static const int processors = [] {
    FILE *proc = fopen("/proc/cpuinfo", "r");
    if (!proc) return 1;
    int result = 1;
    char string[1024];
    while (fgets(string, sizeof(string), proc)) {
      const char *colon = strchr(string, ':');
      if (!colon) continue;
      // Processors are numbered from 0 and the last matching line wins, so a final "processor : 7"
      // gives 8. The "cpus detected" form already holds a count and gets no 1 added.
      if (!strncasecmp(string, "processor", 9))
        result = atoi(colon + 1) + 1;
      else if (!strncasecmp(string, "cpus detected", 13))
        result = atoi(colon + 1);
    }
    fclose(proc);
    return result;
  }();
  return processors;
}

// INTERACTIVE skips the single-processor setting, which is how real_processors differs from
// processors. With 16 listed and 4 available the result is 4.
int Preferences::calculate_processors(int interactive) {
  if (!interactive && force_uniprocessor) return 1;
  int result = machine_processors();
  // A process held to fewer processors than the machine has runs no more
  // threads than it may use.
  int available = Thread::available_processors();
  return result < available ? result : available;
}

// A null or empty name is ignored. The lock covers all four appends, so code that takes it does
// not see a node with only some of its values.
void Preferences::add_node(const char *hostname, int port, int enabled, float rate) {
  if (!hostname || !hostname[0]) return;
  preferences_lock->lock("Preferences::add_node");
  renderfarm_nodes.append(copy_string(hostname));
  renderfarm_ports.append(port);
  renderfarm_enabled.append(enabled);
  renderfarm_rate.append(rate);
  preferences_lock->unlock();
}

void Preferences::delete_node(int number) {
  preferences_lock->lock("Preferences::delete_node");
  if (number >= 0 && number < renderfarm_nodes.total) {
    renderfarm_nodes.remove_object_number(number);
    // Closes the gap in the number lists: after deleting node 1 of three, the values of node 2
    // move to index 1. The count comes from the ports because the name list has already shrunk.
    for (int i = number; i < renderfarm_ports.total - 1; i++) {
      renderfarm_ports.values[i] = renderfarm_ports.values[i + 1];
      renderfarm_enabled.values[i] = renderfarm_enabled.values[i + 1];
      renderfarm_rate.values[i] = renderfarm_rate.values[i + 1];
    }
    renderfarm_ports.total--;
    renderfarm_enabled.total--;
    renderfarm_rate.total--;
  }
  preferences_lock->unlock();
}

void Preferences::delete_nodes() {
  preferences_lock->lock("Preferences::delete_nodes");
  renderfarm_nodes.remove_all_objects();
  // The numbers own no memory, so a total of 0 empties their lists, while the names have to be
  // freed.
  renderfarm_ports.total = 0;
  renderfarm_enabled.total = 0;
  renderfarm_rate.total = 0;
  preferences_lock->unlock();
}

// A number out of range is ignored, and the node keeps its rate. NEW_TEXT must not be the stored
// name itself, which is freed before the copy is made.
void Preferences::edit_node(int number, const char *new_text, int port, int enabled) {
  if (number < 0 || number >= renderfarm_nodes.total) return;
  delete[] renderfarm_nodes.values[number];
  renderfarm_nodes.values[number] = copy_string(new_text);
  renderfarm_ports.values[number] = port;
  renderfarm_enabled.values[number] = enabled;
}

// Swaps neighbours until a pass changes nothing, moving all four values together. Equal names are
// not swapped, which keeps their order and lets the loop end. The order is by bytes, so capitals
// come before small letters.
void Preferences::sort_nodes() {
  int done = 0;
  while (!done) {
    done = 1;
    for (int i = 0; i < renderfarm_nodes.total - 1; i++) {
      if (strcmp(renderfarm_nodes.values[i], renderfarm_nodes.values[i + 1]) > 0) {
        char *name = renderfarm_nodes.values[i];
        renderfarm_nodes.values[i] = renderfarm_nodes.values[i + 1];
        renderfarm_nodes.values[i + 1] = name;
        int port = renderfarm_ports.values[i];
        renderfarm_ports.values[i] = renderfarm_ports.values[i + 1];
        renderfarm_ports.values[i + 1] = port;
        int enabled = renderfarm_enabled.values[i];
        renderfarm_enabled.values[i] = renderfarm_enabled.values[i + 1];
        renderfarm_enabled.values[i + 1] = enabled;
        float rate = renderfarm_rate.values[i];
        renderfarm_rate.values[i] = renderfarm_rate.values[i + 1];
        renderfarm_rate.values[i + 1] = rate;
        done = 0;
      }
    }
  }
}

// Turns a number among the enabled nodes into a list index: with flags 1, 0, 1, number 1 gives 2.
// A number out of range gives -1. It takes no lock itself, and get_node_hostname and get_node_port
// call it with the lock held, so it must not lock either.
int Preferences::enabled_node_index(int number) {
  int count = 0;
  for (int i = 0; i < renderfarm_nodes.total; i++) {
    if (renderfarm_enabled.values[i]) {
      if (count == number) return i;
      count++;
    }
  }
  return -1;
}

int Preferences::get_enabled_nodes() {
  preferences_lock->lock("Preferences::get_enabled_nodes");
  int result = 0;
  for (int i = 0; i < renderfarm_enabled.total; i++)
    if (renderfarm_enabled.values[i]) result++;
  preferences_lock->unlock();
  return result;
}

// The result points at the stored name and lasts only until that node is edited or removed. An
// unknown number gives an empty text, not null.
const char *Preferences::get_node_hostname(int number) {
  preferences_lock->lock("Preferences::get_node_hostname");
  int i = enabled_node_index(number);
  const char *result = i >= 0 ? renderfarm_nodes.values[i] : "";
  preferences_lock->unlock();
  return result;
}

int Preferences::get_node_port(int number) {
  preferences_lock->lock("Preferences::get_node_port");
  int i = enabled_node_index(number);
  int result = i >= 0 ? renderfarm_ports.values[i] : -1;
  preferences_lock->unlock();
  return result;
}

// A negative node means this machine. Others count enabled nodes only, and a number without a node
// changes nothing.
void Preferences::set_rate(float rate, int node) {
  if (node < 0) {
    local_rate = rate;
    return;
  }
  int i = enabled_node_index(node);
  if (i >= 0) renderfarm_rate.values[i] = rate;
}

void Preferences::reset_rates() {
  for (int i = 0; i < renderfarm_rate.total; i++) renderfarm_rate.values[i] = 0;
  local_rate = 0;
}

// One missing rate among those that take part makes the result 0, since an average over the rest
// would mislead. Rates 10, 20 and 30 give 20, but 10, 0 and 30 give 0. Disabled nodes do not
// count, and with no nodes at all the result is 0 even when the local rate is known.
float Preferences::get_avg_rate(int use_master_node) {
  preferences_lock->lock("Preferences::get_avg_rate");
  float result = 0;
  if (renderfarm_rate.total) {
    int total = 0;
    int unknown = 0;
    if (use_master_node) {
      if (fabs(local_rate) < 0.001)
        unknown = 1;
      else {
        result += local_rate;
        total++;
      }
    }
    for (int i = 0; !unknown && i < renderfarm_rate.total; i++) {
      if (!renderfarm_enabled.values[i]) continue;
      if (fabs(renderfarm_rate.values[i]) < 0.001)
        unknown = 1;
      else {
        result += renderfarm_rate.values[i];
        total++;
      }
    }
    result = (unknown || !total) ? 0 : result / total;
  }
  preferences_lock->unlock();
  return result;
}

// Takes over measured rates without changing which nodes are listed or enabled. A node has to
// match in both name and port, since one host may appear under several ports.
void Preferences::copy_rates_from(Preferences *preferences) {
  preferences_lock->lock("Preferences::copy_rates_from");
  local_rate = preferences->local_rate;
  for (int j = 0; j < preferences->renderfarm_nodes.total; j++) {
    float rate = preferences->renderfarm_rate.values[j];
    // An unknown rate does not overwrite one already held here.
    if (fabs(rate) < 0.001) continue;
    const char *hostname = preferences->renderfarm_nodes.values[j];
    // A name starting with a slash is a path and not a host, so its rate counts as this machine's
    // and replaces the local rate copied above.
    if (hostname[0] == '/') {
      local_rate = rate;
      continue;
    }
    for (int i = 0; i < renderfarm_nodes.total; i++) {
      if (!strcmp(renderfarm_nodes.values[i], hostname) &&
          renderfarm_ports.values[i] == preferences->renderfarm_ports.values[j]) {
        renderfarm_rate.values[i] = rate;
        break;
      }
    }
  }
  preferences_lock->unlock();
}

// No buffer size is passed on, so STRING must have room for all CHANNELS positions.
void Preferences::print_channels(char *string, int *channel_positions, int channels) {
  field_print_list(string, channel_positions, channels);
}

void Preferences::scan_channels(const char *string, int *channel_positions, int channels) {
  field_scan_list(string, channel_positions, channels);
}
