/*
 * Builds, copies, opens and closes the server, and answers the plain queries about titles, themes
 * and project rates. The constructors go through reset_parameters, so a new server is closed until
 * open_plugin makes a client. Opening runs in stages: load the file, find an entry symbol, make
 * the client, then copy its answers into the server's flags and title. A copy skips the stages
 * whose results it took from its master. The library handle and entry points outlive close_plugin,
 * and the destructor does not unload the library, because other copies may hold the same handle.
 */
#include "editor/plugins/pluginserver.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "base/vframe.h"
#include "editor/engine/attachmentpoint.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/plugin.h"
#include "editor/model/track.h"
#include "editor/plugins/pluginclient.h"

static char *copy_text(const char *text) {
  return text ? strdup(text) : nullptr;
}

PluginServer::PluginServer() { reset_parameters(); }

PluginServer::PluginServer(const char *path) {
  reset_parameters();
  set_path(path);
}

PluginServer::PluginServer(const char *title, int audio, int video,
                           int synthesis) {
  reset_parameters();
  set_title(title);
  this->audio = audio;
  this->video = video;
  this->synthesis = synthesis;
}

// The strings are duplicated because each server frees its own, while the library handle, entry
// points and context pointers are shared as they stand. The client, icon and channel lists stay as
// reset_parameters made them, so two servers never delete the same one.
PluginServer::PluginServer(PluginServer &that) {
  reset_parameters();
  title = copy_text(that.title);
  path = copy_text(that.path);
  realtime = that.realtime;
  multichannel = that.multichannel;
  fileio = that.fileio;
  synthesis = that.synthesis;
  audio = that.audio;
  video = that.video;
  theme = that.theme;
  uses_gui = that.uses_gui;
  preferences = that.preferences;
  mwindow = that.mwindow;
  keyframe = that.keyframe;
  library = that.library;
  new_plugin = that.new_plugin;
  is_lad = that.is_lad;
  lad_descriptor_function = that.lad_descriptor_function;
  lad_descriptor = that.lad_descriptor;
}

PluginServer::~PluginServer() {
  close_plugin();
  free(path);
  free(title);
  delete modules;
  delete nodes;
  delete picon;
}

// Overwrites the pointers without freeing anything and allocates both lists, so it may run only
// once per object, at the start of a constructor.
void PluginServer::reset_parameters() {
  total_in_buffers = total_out_buffers = 0;
  plugin_open = 0;
  realtime = multichannel = fileio = synthesis = 0;
  audio = video = theme = uses_gui = transition = 0;
  title = path = nullptr;
  modules = new ArrayList<Module *>;
  nodes = new ArrayList<VirtualNode *>;
  attachmentpoint = nullptr;
  mwindow = nullptr;
  keyframe = nullptr;
  plugin = nullptr;
  plugin_id = -1;
  edl = nullptr;
  preferences = nullptr;
  prompt = nullptr;
  picon = nullptr;
  client = nullptr;
  library = nullptr;
  new_plugin = nullptr;
  is_lad = 0;
  lad_descriptor_function = nullptr;
  lad_descriptor = nullptr;
  use_opengl = 0;
  vdevice = nullptr;
}

// The old string is freed before the new one is copied, so the argument must not be the server's
// own path. Null clears the path, and a later open_plugin then has no file to load.
void PluginServer::set_path(const char *path) {
  free(this->path);
  this->path = copy_text(path);
}

void PluginServer::set_title(const char *title) {
  free(this->title);
  this->title = copy_text(title);
}

void PluginServer::set_mwindow(MWindow *mwindow) { this->mwindow = mwindow; }

void PluginServer::set_attachmentpoint(AttachmentPoint *attachmentpoint) {
  this->attachmentpoint = attachmentpoint;
}

void PluginServer::set_keyframe(KeyFrame *keyframe) {
  this->keyframe = keyframe;
}

void PluginServer::set_prompt(MenuEffectPrompt *prompt) {
  this->prompt = prompt;
}

// Returns the new number of modules, so the channel just added is the result minus one.
int PluginServer::append_module(Module *module) {
  modules->append(module);
  return modules->total;
}

VirtualNode *PluginServer::append_node(VirtualNode *node) {
  return nodes->append(node);
}

// Only the count is cleared; the nodes themselves are not deleted here. Until nodes are appended
// again, pick_channel falls back to the modules.
void PluginServer::reset_nodes() { nodes->total = 0; }

void PluginServer::unload_library() {
  dlclose(library);
  library = nullptr;
}

// The id is compared as well as the address. A closed server matches nothing, because close_plugin
// clears the plugin pointer.
bool PluginServer::shows(const Plugin *p) const {
  return p && plugin == p && plugin_id == p->id;
}

int PluginServer::open_plugin(int master, Preferences *preferences, EDL *edl,
                              Plugin *plugin, int lad_index) {
  // An open server keeps the project, preferences and effect it was first opened with; the new
  // arguments are ignored until it is closed.
  if (plugin_open) return PLUGINSERVER_OK;
  this->edl = edl;
  this->preferences = preferences;
  this->plugin = plugin;
  plugin_id = plugin ? plugin->id : -1;

  int loaded_here = 0;
  if (!new_plugin) {
    if (!library) {
      library = path ? dlopen(path, RTLD_NOW) : nullptr;
      loaded_here = library != nullptr;
      if (!library) {
        char error[PLUGINSERVER_ERROR_SIZE];
        const char *text = dlerror();
        snprintf(error, sizeof(error), "%s", text ? text : "no path");
        // The path stands in as the title, so an entry whose file failed to load can still be
        // named.
        set_title(path);
        // A program in the directory is no plug-in, and saying so for
        // every such file would only be noise.
        if (!strstr(error, "executable"))
          printf("PluginServer::open_plugin: %s\n", error);
        return PLUGINSERVER_NOT_RECOGNIZED;
      }
    }
    // A copy of a bound LADSPA master arrives with its descriptor set and new_plugin null, so the
    // symbol lookup must be skipped for it.
    if (!lad_descriptor) {
      new_plugin = (PluginNewFunction)dlsym(library, "new_plugin");
      if (!new_plugin) {
        lad_descriptor_function =
            (PluginLadDescriptorFunction)dlsym(library, "ladspa_descriptor");
        if (!lad_descriptor_function) {
          fprintf(stderr,
                  "PluginServer::open_plugin: new_plugin undefined in %s\n",
                  path);
          unload_library();
          return PLUGINSERVER_NOT_RECOGNIZED;
        }
        is_lad = 1;
        // With an index of -1 nothing is bound and the result is PLUGINSERVER_IS_LAD. A caller can
        // use that answer to recognise the library, then open with 0, 1, 2 and so on until a null
        // descriptor brings the same result.
        if (lad_index >= 0) lad_descriptor = lad_descriptor_function(lad_index);
        if (!lad_descriptor) {
          unload_library();
          return PLUGINSERVER_IS_LAD;
        }
      }
    }
  }

  client = is_lad ? new_lad_client() : new_plugin(this);
  if (!client) {
    // Nothing was made from a file this call loaded: let it go again.
    if (loaded_here) {
      // The entry points lie inside the library, so they are cleared with it. A handle inherited
      // from a master is left alone, since loaded_here is then 0.
      unload_library();
      new_plugin = nullptr;
      lad_descriptor_function = nullptr;
      lad_descriptor = nullptr;
    }
    return PLUGINSERVER_NOT_RECOGNIZED;
  }

  realtime = client->is_realtime();
  audio = client->is_audio();
  video = client->is_video();
  theme = client->is_theme();
  fileio = client->is_fileio();
  uses_gui = client->uses_gui();
  multichannel = client->is_multichannel();
  synthesis = client->is_synthesis();
  transition = client->is_transition();
  set_title(client->plugin_title());

  // The old icon is deleted first because a master may be opened more than once. Instances leave
  // picon null.
  if (master) {
    delete picon;
    picon = client->new_picon();
  }
  // Set last, so calls that test plugin_open still get their closed answers while the client is
  // being made and questioned.
  plugin_open = 1;
  return PLUGINSERVER_OK;
}

int PluginServer::close_plugin() {
  if (!plugin_open) return 0;
  // The server still counts as open, with its effect set, while the client's destructor runs.
  delete client;
  client = nullptr;
  plugin_open = 0;
  total_in_buffers = total_out_buffers = 0;
  plugin = nullptr;
  return 0;
}

int PluginServer::get_gui_status() {
  // Both results are character codes and nonzero ('0' is 48, '1' is 49), so compare with GUI_ON
  // rather than testing for truth.
  return plugin && plugin->show ? GUI_ON : GUI_OFF;
}

int PluginServer::gui_open() {
  return attachmentpoint ? attachmentpoint->gui_open() : 0;
}

void PluginServer::generate_display_title(char *string) {
  std::string text = title ? title : "";
  if (plugin && plugin->track)
    text = std::string(plugin->track->title) + ": " + text;
  // A longer title is cut to fit, and the result is still terminated.
  snprintf(string, PLUGINCLIENT_STRING_SIZE, "%s", text.c_str());
}

Theme *PluginServer::new_theme() {
  if (!theme || !plugin_open) return nullptr;
  return client->new_theme();
}

Theme *PluginServer::get_theme() {
  if (mwindow) return mwindow->theme;
  printf("PluginServer::get_theme mwindow not set\n");
  return nullptr;
}

// The session of the main window's project, else of the server's EDL.
static EDLSession *project_session(MWindow *mwindow, EDL *edl) {
  if (mwindow && mwindow->edl && mwindow->edl->session)
    return mwindow->edl->session;
  if (edl && edl->session) return edl->session;
  return nullptr;
}

double PluginServer::get_project_framerate() {
  EDLSession *session = project_session(mwindow, edl);
  if (session) return session->frame_rate;
  printf("PluginServer::get_project_framerate mwindow and edl are NULL.\n");
  // The fallback is 1 rather than 0, so a caller may divide by the rate.
  return 1.0;
}

int64_t PluginServer::get_project_samplerate() {
  EDLSession *session = project_session(mwindow, edl);
  if (session) return session->sample_rate;
  printf("PluginServer::get_project_samplerate mwindow and edl are NULL.\n");
  return 1;
}

double PluginServer::get_framerate() {
  if (!plugin_open) return 0;
  if (video) return client->get_framerate();
  // Only the main window's project counts here; the server's own EDL is not consulted, unlike in
  // get_project_framerate.
  EDLSession *session = project_session(mwindow, nullptr);
  if (session) return session->frame_rate;
  printf("PluginServer::get_framerate video and mwindow == NULL\n");
  return 1;
}

int PluginServer::get_samplerate() {
  if (!plugin_open) return 0;
  if (audio) return client->get_samplerate();
  EDLSession *session = project_session(mwindow, nullptr);
  if (session) return session->sample_rate;
  printf("PluginServer::get_samplerate audio and mwindow == NULL\n");
  return 1;
}

void PluginServer::dump() {
  printf("    PluginServer %s %s\n", path ? path : "", title ? title : "");
}
