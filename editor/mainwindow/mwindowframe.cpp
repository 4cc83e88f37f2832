// The controller's start-up steps and services around the main window
// frame: splash, signals, background file removal, caches, session
// switches and the tip of the day.
#include <libintl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/gxsignals.h"
#include "base/mutex.h"
#include "base/units.h"
#include "base/vframe.h"
#include "editor/engine/cachebase.h"
#include "editor/engine/cicache.h"
#include "editor/engine/framecache.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/mainwindow/splash.h"
#include "editor/mainwindow/tipwindow.h"
#include "editor/timeline/wavecache.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"
#include "editor/timeline/wavecache.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxtitle.h"

// Most functions here test the pointers they need and do nothing when one is null, so they can be
// called before the matching set-up step has run or when no project is loaded. The splash
// functions share splash_window and splash_picture, which show_splash fills and hide_splash
// deletes and nulls. init_cache makes the four caches that the ageing, reset and asset removal
// functions then work on. The plug-in window functions walk plugin_guis and match each entry
// against the current edl, closing those that no longer fit.
#define _(text) gettext(text)

void MWindow::init_remove_thread() {
  remove_thread = new RemoveThread;
  remove_thread->create_objects();
}

void MWindow::show_splash() {
  // Without a display there is nothing to show it on; start-up goes on to
  // report what it finds before the main window needs one.
  const char *display_name = getenv("DISPLAY");
  // An empty DISPLAY counts as none. splash_window is then not set here, and the other splash
  // functions skip their work when it is null.
  if (!display_name || !display_name[0]) return;
  splash_picture = new VFrame(SplashGUI::splash_png());
  GX_DisplayInfo display;
  // Centres the picture on the root window: a root 1920 wide and a picture 400 wide give x = 960 -
  // 200 = 760.
  int x = display.get_root_w() / 2 - splash_picture->get_w() / 2;
  int y = display.get_root_h() / 2 - splash_picture->get_h() / 2;
  splash_window = new SplashGUI(splash_picture, x, y);
  splash_window->create_objects();
}

// Does no harm if the splash was not shown, as deleting null does nothing. The window goes before
// the picture it was built with, and the nulls turn later progress calls into no-ops.
void MWindow::hide_splash() {
  delete splash_window;
  splash_window = nullptr;
  delete splash_picture;
  splash_picture = nullptr;
}

void MWindow::splash_length(int64_t total) {
  if (!splash_window) return;
  splash_window->lock_window("MWindow::splash_length");
  splash_window->progress_bar->update_length(total);
  splash_window->unlock_window();
}

// A title changes only the text and leaves the bar where it is; a null title moves the bar on by
// one step of the total given to splash_length.
void MWindow::splash_progress(const char *title) {
  if (!splash_window) return;
  splash_window->lock_window("MWindow::splash_progress");
  if (title) {
    splash_window->operation->update(title);
  } else {
    GX_ProgressBar *bar = splash_window->progress_bar;
    bar->update(bar->get_position() + 1);
  }
  // Start-up carries on with other work after this call, so the drawing is pushed out now and not
  // left in a buffer.
  splash_window->flush();
  splash_window->unlock_window();
}

void MWindow::init_signals() {
  sighandler = new SigHandler;
  sighandler->initialize();
  GX_Signals::enable_memory();
}

void MWindow::init_cache() {
  audio_cache = new CICache(preferences, plugindb);
  video_cache = new CICache(preferences, plugindb);
  frame_cache = new FrameCache;
  wave_cache = new WaveCache;
}

void MWindow::init_gui() {
  gui = new MWindowGUI(this);
  gui->create_objects();
  gui->load_defaults(defaults);
}

void MWindow::init_tipwindow() {
  twindow = new TipWindow(this);
  twindow->start();
}

// Without preferences the limit is 0, so the caches are emptied as far as they will go.
void MWindow::age_caches() {
  age_caches(preferences ? preferences->cache_size : 0, audio_cache,
             video_cache, frame_cache, wave_cache);
}

// Evicts one entry at a time, from whichever cache holds the oldest, until the total is within the
// limit. The parameters hide the members of the same names, so only the caches passed in are
// touched, and any of them may be null.
void MWindow::age_caches(int64_t limit, CICache *audio_cache,
                         CICache *video_cache, CacheBase *frame_cache,
                         CacheBase *wave_cache) {
  auto total = [&] {
    int64_t sum = 0;
    if (audio_cache) sum += audio_cache->get_memory_usage(1);
    if (video_cache) sum += video_cache->get_memory_usage(1);
    if (frame_cache) sum += frame_cache->get_memory_usage();
    if (wave_cache) sum += wave_cache->get_memory_usage();
    return sum;
  };
  int64_t used = total();
  while (used > limit) {
    // A lower number is older, and a missing cache reports INT_MAX so that it loses to the others.
    // With audio 9, video 7, frame 4 and wave 5, frame is evicted. On a tie the later branch wins:
    // wave and frame both at 4 also evicts frame.
    int audio = audio_cache ? audio_cache->get_oldest() : INT_MAX;
    int video = video_cache ? video_cache->get_oldest() : INT_MAX;
    int frame = frame_cache ? frame_cache->get_oldest() : INT_MAX;
    int wave = wave_cache ? wave_cache->get_oldest() : INT_MAX;
    if (wave_cache && wave < audio && wave < video && wave < frame)
      wave_cache->delete_oldest();
    else if (frame_cache && frame < audio && frame < video)
      frame_cache->delete_oldest();
    else if (video_cache && video < audio)
      video_cache->delete_oldest();
    else if (audio_cache)
      audio_cache->delete_oldest();
    // Measured again because a delete may free nothing, for instance when no cache was left to
    // choose; without the check below the loop would then spin for ever.
    int64_t now = total();
    // Nothing more could be freed.
    if (now == used) break;
    used = now;
  }
}

void MWindow::reset_caches() {
  if (frame_cache) frame_cache->remove_all();
  if (wave_cache) wave_cache->remove_all();
  if (audio_cache) audio_cache->remove_all();
  if (video_cache) video_cache->remove_all();
}

void MWindow::remove_asset_from_caches(Asset *asset) {
  if (frame_cache) frame_cache->remove_asset(asset);
  if (wave_cache) wave_cache->remove_asset(asset);
  if (audio_cache) audio_cache->delete_entry(asset);
  if (video_cache) video_cache->delete_entry(asset);
}

void MWindow::set_editing_mode(int new_editing_mode) {
  if (edl) edl->session->editing_mode = new_editing_mode;
}

void MWindow::toggle_editing_mode() {
  if (!edl) return;
  // Any mode other than 0 goes back to 0.
  set_editing_mode(edl->session->editing_mode == 0 ? 1 : 0);
}

void MWindow::set_auto_keyframes(int value) {
  if (edl) edl->session->auto_keyframes = value;
}

void MWindow::set_labels_follow_edits(int value) {
  if (edl) edl->session->labels_follow_edits = value;
}

// The project's plug-in that SERVER was opened for, or null when it left
// the project (a plug-in made later at its address is another).
static Plugin *find_plugin(EDL *edl, const PluginServer *server) {
  // With no project no server finds its plug-in, so close_stale_plugin_guis drops them all.
  if (!edl) return nullptr;
  for (Track *track = edl->tracks->first; track; track = track->next)
    for (int i = 0; i < track->plugin_set.total; i++)
      for (Edit *edit = track->plugin_set.values[i]->first; edit;
           edit = edit->next)
        if (server->shows((Plugin *)edit)) return (Plugin *)edit;
  return nullptr;
}

// Removes windows whose plug-in has left the project and, if retitled is set, also those whose
// plug-in now has a different title. update_plugin_states calls it with plugin_gui_lock held.
void MWindow::close_stale_plugin_guis(int retitled) {
  // The index moves on only past an entry that stays, since a removal shifts the next one into the
  // same slot.
  for (int i = 0; i < plugin_guis->total;) {
    PluginServer *server = plugin_guis->values[i];
    Plugin *plugin = find_plugin(edl, server);
    if (!plugin) {
      // Gone from the project: its plug-in is not touched again.
      for (int j = i; j + 1 < plugin_guis->total; j++)
        plugin_guis->values[j] = plugin_guis->values[j + 1];
      plugin_guis->total--;
      // Deleted only after its slot has been closed up, so the list does not hold a dangling
      // pointer.
      delete server;
      continue;
    }
    // A server without a title counts as changed, which also keeps null out of strcmp. The index
    // is not advanced, so the loop relies on hide_plugin taking the entry out of plugin_guis.
    if (retitled && (!server->title || strcmp(plugin->title, server->title))) {
      // Now another effect.
      hide_plugin(plugin, 0);
      continue;
    }
    i++;
  }
}

void MWindow::update_plugin_states() {
  plugin_gui_lock->lock("MWindow::update_plugin_states");
  close_stale_plugin_guis(1);
  plugin_gui_lock->unlock();
}

void MWindow::update_plugin_titles() {
  for (int i = 0; i < plugin_guis->total; i++)
    plugin_guis->values[i]->update_title();
}

void MWindow::tile_windows() {
  if (!session) return;
  session->default_window_positions();
  if (gui) gui->default_positions();
}

void MWindow::show_time_format() {
  if (!gui || !edl) return;
  char name[64];
  Units::print_time_format(edl->session->time_format, name);
  std::string format = _("Using %s.");
  // The name is spliced in by hand, so a translation is not used as a printf format: one without
  // %s is shown as it stands, and other percent signs stay plain text.
  size_t at = format.find("%s");
  std::string text = at == std::string::npos
                         ? format
                         : format.substr(0, at) + name + format.substr(at + 2);
  gui->lock_window("MWindow::next_time_format");
  gui->redraw_time_dependancies();
  gui->show_message(text.c_str());
  gui->unlock_window();
}
