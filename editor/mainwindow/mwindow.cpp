#include "editor/mainwindow/mwindow.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "base/filesystem.h"
#include "base/mutex.h"
#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "editor/model/plugin.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/plugins/pluginserver.h"

MWindow::MWindow()
    : preferences(nullptr),
      edl(nullptr),
      undo(nullptr),
      theme(nullptr),
      mainprogress(nullptr),
      plugindb(new ArrayList<PluginServer *>),
      plugin_guis(new ArrayList<PluginServer *>),
      plugin_gui_lock(new Mutex("MWindow::plugin_gui_lock")) {}

MWindow::~MWindow() {
  hide_plugins();
  plugindb->remove_all_objects();
  delete plugindb;
  delete plugin_guis;
  delete plugin_gui_lock;
}

void MWindow::init_plugins() {
  if (preferences)
    init_plugin_path(preferences->global_plugin_dir, "[*.plugin][*.so]");
  // LADSPA_PATH names further directories of LADSPA libraries, ":"
  // between them; empty pieces are skipped.
  const char *ladspa_path = getenv("LADSPA_PATH");
  if (!ladspa_path) return;
  std::string list = ladspa_path;
  size_t begin = 0;
  while (begin <= list.size()) {
    size_t colon = list.find(':', begin);
    if (colon == std::string::npos) colon = list.size();
    std::string directory = list.substr(begin, colon - begin);
    if (!directory.empty()) init_plugin_path(directory.c_str(), "*.so");
    begin = colon + 1;
  }
}

// A master that opened goes into the database, closed again at once.
static void keep_master(ArrayList<PluginServer *> *plugindb,
                        PluginServer *server) {
  plugindb->append(server);
  server->close_plugin();
}

void MWindow::init_plugin_path(const char *directory, const char *filter) {
  DIR *dir = opendir(directory);
  if (!dir) {
    fprintf(stderr, "MWindow::init_plugins: couldn't open %s directory\n",
            directory);
    return;
  }
  closedir(dir);
  FileSystem fs;
  fs.set_filter(filter);
  fs.update(directory);
  for (int i = 0; i < fs.total_files(); i++) {
    FileItem *entry = fs.get_entry(i);
    if (entry->is_dir) continue;
    char path[FILESYSTEM_PATH_MAX + 1];
    snprintf(path, sizeof(path), "%s", entry->path);
    fs.complete_path(path);
    PluginServer *server = new PluginServer(path);
    int result = server->open_plugin(1, preferences, nullptr, nullptr, -1);
    if (result == PLUGINSERVER_OK) {
      keep_master(plugindb, server);
    } else if (result == PLUGINSERVER_IS_LAD) {
      // One master per plug-in of the library, up to the first index the
      // library has no plug-in at.
      delete server;
      for (int index = 0;; index++) {
        server = new PluginServer(path);
        if (server->open_plugin(1, preferences, nullptr, nullptr, index) !=
            PLUGINSERVER_OK) {
          delete server;
          break;
        }
        keep_master(plugindb, server);
      }
    } else {
      delete server;
    }
  }
}

void MWindow::create_plugindb(int do_audio, int do_video, int is_realtime,
                              int is_transition, int is_theme,
                              ArrayList<PluginServer *> &list) {
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (server->audio == do_audio && server->video == do_video &&
        (is_realtime < 0 || server->realtime == is_realtime) &&
        server->transition == is_transition && server->theme == is_theme)
      list.append(server);
  }
  // The whole list, entries it held before included: adjacent pairs
  // swapped until a pass swaps none, so equal titles keep their order.
  for (int done = 0; !done;) {
    done = 1;
    for (int i = 0; i + 1 < list.total; i++) {
      const char *a = list.values[i]->title ? list.values[i]->title : "";
      const char *b =
          list.values[i + 1]->title ? list.values[i + 1]->title : "";
      if (strcmp(a, b) > 0) {
        PluginServer *swap = list.values[i];
        list.values[i] = list.values[i + 1];
        list.values[i + 1] = swap;
        done = 0;
      }
    }
  }
}

PluginServer *MWindow::scan_plugindb(const char *title, int data_type) {
  if (data_type < 0) {
    printf("MWindow::scan_plugindb data_type < 0\n");
    return nullptr;
  }
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (!server->title || !title || strcasecmp(server->title, title)) continue;
    if ((data_type == 0 && server->audio) || (data_type == 1 && server->video))
      return server;
  }
  return nullptr;
}

void MWindow::dump_plugins() {
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    printf("audio=%d video=%d realtime=%d transition=%d theme=%d %s\n",
           server->audio, server->video, server->realtime, server->transition,
           server->theme, server->title ? server->title : "");
  }
}

Plugin *MWindow::insert_effect(const char *title,
                               SharedLocation *shared_location, Track *track,
                               PluginSet *plugin_set, double start,
                               double length, int plugin_type) {
  KeyFrame *default_keyframe = nullptr;
  KeyFrame keyframe;
  if (plugin_type == PLUGIN_TYPE_EFFECT) {
    PluginServer *master = scan_plugindb(title, track->data_type);
    if (master) {
      PluginServer server(*master);
      server.open_plugin(0, preferences, edl, nullptr, -1);
      server.save_data(&keyframe);
      default_keyframe = &keyframe;
    }
  }
  Plugin *result =
      track->insert_effect(title, shared_location, default_keyframe, plugin_set,
                           start, length, plugin_type);
  track->optimize();
  return result;
}

void MWindow::show_plugin(Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::show_plugin");
  for (int i = 0; i < plugin_guis->total; i++) {
    if (plugin_guis->values[i]->plugin == plugin) {
      plugin_guis->values[i]->raise_window();
      plugin_gui_lock->unlock();
      return;
    }
  }
  if (!plugin->track) {
    printf("MWindow::show_plugin track not defined.\n");
    plugin_gui_lock->unlock();
    return;
  }
  PluginServer *master = scan_plugindb(plugin->title, plugin->track->data_type);
  if (master && master->uses_gui) {
    PluginServer *server = new PluginServer(*master);
    plugin_guis->append(server);
    server->set_mwindow(this);
    server->open_plugin(0, preferences, edl, plugin, -1);
    server->show_gui();
    plugin->show = 1;
  }
  plugin_gui_lock->unlock();
}

void MWindow::hide_plugin(Plugin *plugin, int lock) {
  plugin->show = 0;
  if (lock) plugin_gui_lock->lock("MWindow::hide_plugin");
  PluginServer *found = nullptr;
  for (int i = 0; i < plugin_guis->total; i++) {
    if (plugin_guis->values[i]->plugin == plugin) {
      found = plugin_guis->values[i];
      for (int j = i; j + 1 < plugin_guis->total; j++)
        plugin_guis->values[j] = plugin_guis->values[j + 1];
      plugin_guis->total--;
      break;
    }
  }
  if (lock) plugin_gui_lock->unlock();
  delete found;
}

void MWindow::hide_plugins() {
  plugin_gui_lock->lock("MWindow::hide_plugins");
  plugin_guis->remove_all_objects();
  plugin_gui_lock->unlock();
}

void MWindow::update_plugin_guis() {
  plugin_gui_lock->lock("MWindow::update_plugin_guis");
  for (int i = 0; i < plugin_guis->total; i++)
    plugin_guis->values[i]->update_gui();
  plugin_gui_lock->unlock();
}

// The window instance of the effect at PLUGIN's place, under the lock.
static PluginServer *gui_at(ArrayList<PluginServer *> *plugin_guis,
                            Plugin *plugin) {
  for (int i = 0; i < plugin_guis->total; i++) {
    Plugin *shown = plugin_guis->values[i]->plugin;
    if (shown && plugin && shown->identical_location(plugin))
      return plugin_guis->values[i];
  }
  return nullptr;
}

int MWindow::plugin_gui_open(Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::plugin_gui_open");
  int result = gui_at(plugin_guis, plugin) != nullptr;
  plugin_gui_lock->unlock();
  return result;
}

void MWindow::render_plugin_gui(void *data, Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::render_plugin_gui");
  PluginServer *server = gui_at(plugin_guis, plugin);
  if (server) server->render_gui(data);
  plugin_gui_lock->unlock();
}

void MWindow::render_plugin_gui(void *data, int size, Plugin *plugin) {
  plugin_gui_lock->lock("MWindow::render_plugin_gui");
  PluginServer *server = gui_at(plugin_guis, plugin);
  if (server) server->render_gui(data, size);
  plugin_gui_lock->unlock();
}

// No playback engines, background renderer or timeline yet.
void MWindow::sync_parameters(int change_type) {}

void MWindow::restart_brender() {}

void MWindow::draw_overlays() {}
