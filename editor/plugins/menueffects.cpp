/*
 * Renders a plug-in effect over the recordable tracks to new files and can load those files back
 * into the project. start_run hands over a title, or none to offer a list, and run does the rest
 * on its own thread: dialog, effect parameters, packets, rendering, loading. The audio and video
 * subclasses supply track counts, defaults, the time unit and the plug-in array. The dialog writes
 * its choices into the asset and the thread's fields, and window_lock guards the pointer through
 * which other threads reach it. The project is read and changed under the main window's lock,
 * while rendering uses a private copy.
 */
#include "editor/plugins/menueffects.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include "base/mutex.h"
#include "base/units.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/file.h"
#include "editor/filegui/formatcheck.h"
#include "editor/filegui/formattools.h"
#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/confirmsave.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/plugin.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginarray.h"
#include "editor/plugins/pluginserver.h"
#include "editor/model/preferences.h"
#include "editor/render/render.h"
#include "base/gxhash.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

MenuEffectThread::MenuEffectThread(MWindow *mwindow, int data_type)
    : Thread(1, 0, 0), mwindow(mwindow), data_type(data_type) {
  window_lock = new Mutex("MenuEffectThread::window_lock");
}

// An open dialog is ended as if cancelled, which lets run leave its loop. window_lock has to be
// released before the join, since run takes it to clear the window pointer and would otherwise
// wait for this thread while this thread waits for it.
MenuEffectThread::~MenuEffectThread() {
  window_lock->lock("MenuEffectThread::~MenuEffectThread");
  if (window) {
    window->lock_window("MenuEffectThread::~MenuEffectThread");
    window->set_done(1);
    window->unlock_window();
  }
  window_lock->unlock();
  if (running()) join();
  delete window_lock;
}

void MenuEffectThread::start_run(const char *title) {
  // One run per menu at a time: a second request shows the open dialog.
  if (running()) {
    window_lock->lock("MenuEffectThread::start_run");
    // The pointer is null when the run is past its dialog and is rendering, for instance; the
    // request is then dropped.
    if (window) {
      window->lock_window("MenuEffectThread::start_run");
      window->raise_window();
      window->unlock_window();
    }
    window_lock->unlock();
    return;
  }
  // Collects the thread of a finished run before the object is started again.
  join();
  // An empty title is what makes run show the list of effects, so null and "" mean the same.
  this->title = title ? title : "";
  start();
}

void MenuEffectThread::error_box(const char *text) {
  Render::error_box(mwindow, text);
}

// Splits the range into stretches that each go to a file of their own. Without a label strategy
// there is one packet with the path unchanged. With one, a range of 0 to 480000 and a label at
// 240000 gives 0 to 240000 and 240000 to 480000, with consecutive file numbers. An empty range
// gives no packets.
std::vector<MenuEffectPacket> MenuEffectThread::make_packets(
    EDL *edl, const char *path, int64_t total_start, int64_t total_end,
    int strategy) {
  std::vector<MenuEffectPacket> packets;
  int current_number = 1, number_start = 0, total_digits = 3;
  Render::get_starting_number(path, current_number, number_start, total_digits,
                              3);
  int label_files =
      strategy == STRATEGY_LABEL_FILES || strategy == STRATEGY_FARM_LABEL_FILES;
  // The label pointer just moves forward through the loop, which relies on the list being in order
  // of position.
  Label *label = edl && edl->labels ? edl->labels->first : nullptr;
  for (int64_t position = total_start; position < total_end;) {
    MenuEffectPacket packet;
    packet.start = position;
    packet.end = total_end;
    if (label_files) {
      // The file ends at the next label after its start, but never past
      // the range.
      while (label && to_units(edl, label->position, 0) <= position)
        label = label->next;
      if (label && to_units(edl, label->position, 0) < total_end)
        packet.end = to_units(edl, label->position, 0);
      char name[RENDER_PATH_SIZE];
      Render::create_filename(name, path, current_number, total_digits,
                              number_start);
      packet.path = name;
    } else {
      packet.path = path;
    }
    current_number++;
    position = packet.end;
    packets.push_back(packet);
  }
  return packets;
}

// Renders one packet into RESULT, which becomes a copy of ASSET with the packet's path. The return
// value tells whether the file could be opened; what run_plugins returned goes out through ERROR
// when the caller passes it. The file lives on this stack frame, so the array has to be stopped
// before the function ends.
int MenuEffectThread::render_packet(MWindow *mwindow, Preferences *preferences,
                                    EDL *edl, PluginArray *array,
                                    PluginServer *master, KeyFrame *keyframe,
                                    const MenuEffectPacket &packet,
                                    Asset *asset, Asset *result, int *error) {
  result->copy_from(asset, 0);
  result->update_path(packet.path.c_str());
  File file;
  file.set_processors(preferences ? preferences->processors : 1);
  if (file.open_file(preferences, result, 0, 1, edl->session->sample_rate,
                     (float)edl->session->frame_rate)) {
    char text[RENDER_PATH_SIZE + 64];
    snprintf(text, sizeof(text), _("Couldn't open %s"), packet.path.c_str());
    Render::error_box(mwindow, text);
    return 1;
  }
  if (mwindow && mwindow->sighandler) mwindow->sighandler->push_file(&file);
  // An index made from an earlier file at this path would not match the new contents.
  if (preferences) IndexFile::delete_index(preferences, result);
  array->start_plugins(mwindow, edl, master, keyframe, packet.start, packet.end,
                       &file, preferences);
  int run_error = array->run_plugins();
  // The plug-ins were given the file, so they stop before it is closed.
  array->stop_plugins();
  if (error) *error = run_error;
  if (mwindow && mwindow->sighandler) mwindow->sighandler->pull_file(&file);
  file.close_file();
  return 0;
}

// A copy of the project, taken under the main window's lock: the run
// renders it while the user goes on editing the project itself.
static EDL *copy_project(MWindow *mwindow) {
  EDL *copy = new EDL;
  copy->create_objects();
  copy->copy_all(mwindow->edl);
  return copy;
}

void MenuEffectThread::run() {
  Asset *asset = new Asset;
  ArrayList<PluginServer *> masters;
  ArrayList<GX_ListBoxItem *> plugin_list;
  ArrayList<Asset *> results;
  int result = 0;
  int have_list = title.empty();
  GX_Hash *defaults = mwindow->defaults;

  // The track list belongs to the project being edited, so it is counted under the window's lock.
  // The lock is dropped before any message box or dialog is opened.
  if (mwindow->gui) mwindow->gui->lock_window("MenuEffectThread::run 0");
  // Besides returning the count, this stores it in the asset as channels or layers.
  int tracks = get_recordable_tracks(mwindow->edl, asset);
  if (mwindow->gui) mwindow->gui->unlock_window();
  if (!tracks) {
    error_box(_("No recordable tracks specified."));
    Garbage::delete_object(asset);
    return;
  }
  if (!mwindow->plugindb || !mwindow->plugindb->total) {
    error_box(_("No plugins available."));
    Garbage::delete_object(asset);
    return;
  }

  if (defaults) {
    get_derived_attributes(asset, defaults);
    load_mode = defaults->get("RENDER_EFFECT_LOADMODE", LOADMODE_PASTE);
    strategy = defaults->get("RENDER_EFFECT_STRATEGY", STRATEGY_ONE_FILE);
  }
  if (have_list) {
    // The list rows are appended in the order of masters, so the row number chosen in the dialog
    // is an index into masters. The translated text of a row is never used to find the effect.
    mwindow->create_plugindb(asset->audio_data, asset->video_data, -1, 0, 0,
                             masters);
    for (int i = 0; i < masters.total; i++)
      plugin_list.append(new GX_ListBoxItem(_(masters.values[i]->title)));
  }

  int plugin_number = -1;
  // The dialog comes back until it is cancelled or the format passes the check. It is built anew
  // on each pass, but the asset, load mode and strategy live outside it, so what the user entered
  // is still there.
  while (1) {
    int x = 0, y = 0;
    if (mwindow->gui) {
      mwindow->gui->lock_window("MenuEffectThread::run 1");
      x = mwindow->gui->get_abs_cursor_x(0);
      // Centres the dialog vertically on the cursor: with the cursor at 600 and a height of 350 it
      // opens at 425.
      y = mwindow->gui->get_abs_cursor_y(0) -
          (mwindow->session ? mwindow->session->menueffect_h : 350) / 2;
      mwindow->gui->unlock_window();
    }
    MenuEffectWindow *dialog = new MenuEffectWindow(
        mwindow, this, have_list ? &plugin_list : nullptr, asset, x, y);
    dialog->create_objects();
    // The pointer is published after the dialog is fully built and withdrawn before it is deleted,
    // both under window_lock. start_run and the destructor hold that lock while they use the
    // window, so they cannot meet a half-built or deleted one.
    window_lock->lock("MenuEffectThread::run 1");
    window = dialog;
    window_lock->unlock();
    result = dialog->run_window();
    // Read out before the dialog is deleted.
    plugin_number = dialog->plugin_number;
    window_lock->lock("MenuEffectThread::run 2");
    window = nullptr;
    window_lock->unlock();
    delete dialog;
    if (result) break;
    if (!FormatCheck(asset).check_format()) break;
  }

  // Comes before the result is looked at, so the settings are remembered after a cancel too.
  if (defaults) {
    save_derived_attributes(asset, defaults);
    defaults->update("RENDER_EFFECT_LOADMODE", load_mode);
    defaults->update("RENDER_EFFECT_STRATEGY", strategy);
    mwindow->save_defaults();
  }

  PluginServer *master = nullptr;
  if (have_list) {
    plugin_list.remove_all_objects();
    // With no row chosen the number is -1, master stays null and the check below reports it.
    if (plugin_number >= 0 && plugin_number < masters.total) {
      master = masters.values[plugin_number];
      title = master->title ? master->title : "";
    }
  } else {
    // The title was given by the menu, so the server is looked up by name; the first match wins.
    for (int i = 0; i < mwindow->plugindb->total && !master; i++) {
      PluginServer *server = mwindow->plugindb->values[i];
      if (server->title && title == server->title) master = server;
    }
  }
  if (master) fix_menu(title.c_str());

  // One message at most is shown: a missing path is reported ahead of a missing effect.
  if (!result) {
    if (!asset->path[0]) {
      error_box(_("No output file specified."));
      result = 1;
    } else if (!master) {
      error_box(_("No effect selected."));
      result = 1;
    }
  }

  // Filled in while the user sets up a realtime effect, then passed to the rendering of every
  // packet, so all files get the same parameters.
  KeyFrame keyframe;
  int64_t total_start = 0, total_end = 0;
  // The project as it is when the range is taken: the effect, the packets
  // and the render all read this copy, never the project being edited.
  EDL *edl = nullptr;
  if (!result) {
    if (mwindow->gui) mwindow->gui->lock_window("MenuEffectThread::run 2");
    edl = copy_project(mwindow);
    if (mwindow->gui) mwindow->gui->unlock_window();
    double start = edl->local_session->get_selectionstart(0);
    double end = edl->local_session->get_selectionend(0);
    // An empty selection means from the insertion point to the end of the playable tracks.
    if (start == end) end = edl->tracks->total_playable_length();
    // The start is cut down to a whole unit and the end goes to the nearest. At 25 frames a second
    // 1.75 seconds is 43.75 frames: 43 as a start, 44 as an end.
    total_start = to_units(edl, start, 0);
    total_end = to_units(edl, end, 1);
    // An effect that is not realtime gets at least one unit to work on, so 100 to 100 becomes 100
    // to 101. A realtime effect with an empty range ends in the error below.
    if (!master->realtime && total_end <= total_start)
      total_end = total_start + 1;

    if (total_end > total_start) {
      // Parameters are set on a separate instance; master stays as the template from which the
      // packets are rendered.
      PluginServer instance(*master);
      if (master->realtime) {
        MenuEffectPrompt *prompt = new MenuEffectPrompt(mwindow);
        prompt->create_objects();
        instance.set_mwindow(mwindow);
        instance.set_keyframe(&keyframe);
        instance.set_prompt(prompt);
        instance.open_plugin(0, mwindow->preferences, edl, nullptr, -1);
        // The run's parameters start as the effect's last used ones: its
        // window reads them from the keyframe it edits.
        instance.save_data(&keyframe);
        instance.get_parameters(total_start, total_end, 1);
        instance.show_gui();
        // Waits here while the user works in the effect's own window. Cancel gives a nonzero
        // result, which skips the rendering.
        result = prompt->run_window();
        // Taken again after the prompt, so the keyframe holds the settings the user ended with.
        instance.save_data(&keyframe);
        // The effect's window closing from here on has no prompt to end.
        instance.set_prompt(nullptr);
        instance.close_plugin();
        delete prompt;
        // A realtime effect keeps the project's rates. The other kind is asked for its rates
        // below, after its parameters are known, as it may produce a different one.
        asset->sample_rate = (int)edl->session->sample_rate;
        asset->frame_rate = edl->session->frame_rate;
        realtime = 1;
      } else {
        instance.set_mwindow(mwindow);
        instance.open_plugin(0, mwindow->preferences, edl, nullptr, -1);
        // The count is taken afresh from the copy and stored in the asset, so it matches the
        // project that is rendered even if tracks were changed while the dialog was open.
        result = instance.get_parameters(total_start, total_end,
                                         get_recordable_tracks(edl, asset));
        if (!result) {
          asset->sample_rate = instance.get_samplerate();
          asset->frame_rate = instance.get_framerate();
        }
        instance.close_plugin();
        realtime = 0;
      }
      asset->width = edl->session->output_w;
      asset->height = edl->session->output_h;
    } else {
      error_box(_("No selected range to process."));
      result = 1;
    }
  }

  // Background rendering gives the run the machine; it starts again once
  // the run is over, whether or not its result is loaded.
  int brender_stopped = 0;
  if (!result) {
    mwindow->stop_brender();
    brender_stopped = 1;
    std::vector<MenuEffectPacket> packets =
        make_packets(edl, asset->path, total_start, total_end, strategy);
    std::vector<std::string> paths;
    for (auto &packet : packets) paths.push_back(packet.path);
    // All the paths are tested together before the first file is written; a nonzero answer leaves
    // every one of them alone.
    result = ConfirmSave::test_files(mwindow, paths);
    // The first packet that fails ends the loop, and the files after it are not started.
    for (size_t i = 0; i < packets.size() && !result; i++) {
      Asset *output = new Asset;
      // Listed before rendering, so the cleanup at the end releases it even if the packet fails.
      results.append(output);
      // A new array for each packet, made by the subclass for audio or video.
      PluginArray *array = create_plugin_array();
      result = render_packet(mwindow, mwindow->preferences, edl, array, master,
                             &keyframe, packets[i], asset, output);
      delete array;
    }
  }

  // Without loading, the rendered files just stay on disk and the project is not touched.
  if (!result && load_mode != LOADMODE_NOTHING) {
    // Held until the redraw is done, since this thread now edits the live project and its windows.
    if (mwindow->gui) mwindow->gui->lock_window("MenuEffectThread::run");
    EDLSession *session = mwindow->edl->session;
    // Pasting at the insertion point replaces the range the effect covered.
    if (load_mode == LOADMODE_PASTE) mwindow->clear(0);
    mwindow->load_assets(&results, -1, load_mode, nullptr, nullptr,
                         session->labels_follow_edits,
                         session->plugins_follow_edits, 0);
    mwindow->save_backup();
    // The undo step is recorded after both the clearing and the loading, so one undo covers the
    // two.
    if (mwindow->undo)
      mwindow->undo->update_undo(title.c_str(), LOAD_ALL, nullptr, 1);
    mwindow->restart_brender();
    // Also closes the windows of effects the paste took away.
    mwindow->update_plugin_guis();
    mwindow->edit_redraw(1, 2, 1, 1, 1, 1, 0);
    mwindow->sync_parameters(CHANGE_ALL);
    mwindow->edit_update_assets();
    if (mwindow->gui) mwindow->gui->unlock_window();
  } else if (brender_stopped) {
    mwindow->restart_brender();
  }

  // Still null when the run ended before the copy was made, which delete accepts.
  delete edl;
  for (int i = 0; i < results.total; i++)
    Garbage::delete_object(results.values[i]);
  Garbage::delete_object(asset);
}

MenuAEffectThread::MenuAEffectThread(MWindow *mwindow)
    : MenuEffectThread(mwindow, TRACK_AUDIO) {}

// The output gets one channel per recordable audio track: three such tracks make a three-channel
// file. Zero, also returned without an EDL, makes run stop with a message.
int MenuAEffectThread::get_recordable_tracks(EDL *edl, Asset *asset) {
  asset->channels = edl ? edl->tracks->recordable_audio_tracks() : 0;
  return asset->channels;
}

void MenuAEffectThread::get_derived_attributes(Asset *asset,
                                               GX_Hash *defaults) {
  asset->load_defaults(defaults, "AEFFECT_", 1, 1, 1, 0, 1);
  // The stored format may be one that cannot hold audio, in which case WAV takes its place. This
  // and the two flags come after load_defaults so that stored values cannot override them.
  if (!File::supports_audio(asset->format)) asset->format = FILE_WAV;
  asset->audio_data = 1;
  asset->video_data = 0;
}

void MenuAEffectThread::save_derived_attributes(Asset *asset,
                                                GX_Hash *defaults) {
  asset->save_defaults(defaults, "AEFFECT_", 1, 1, 1, 0, 1);
}

PluginArray *MenuAEffectThread::create_plugin_array() {
  return new APluginArray;
}

// Seconds to samples. ROUND picks the nearest sample; without it the fraction is cut off.
int64_t MenuAEffectThread::to_units(EDL *edl, double seconds, int round) {
  double units = seconds * edl->session->sample_rate;
  return round ? Units::round(units) : (int64_t)units;
}

// Takes the window's lock itself; run calls it between its own locked sections.
void MenuAEffectThread::fix_menu(const char *title) {
  if (!mwindow->gui || !mwindow->gui->mainmenu) return;
  mwindow->gui->lock_window("MenuAEffectThread::fix_menu");
  mwindow->gui->mainmenu->add_aeffect(title);
  mwindow->gui->unlock_window();
}

MenuVEffectThread::MenuVEffectThread(MWindow *mwindow)
    : MenuEffectThread(mwindow, TRACK_VIDEO) {}

// The video counterpart stores the count as layers, one for each recordable video track.
int MenuVEffectThread::get_recordable_tracks(EDL *edl, Asset *asset) {
  asset->layers = edl ? edl->tracks->recordable_video_tracks() : 0;
  return asset->layers;
}

void MenuVEffectThread::get_derived_attributes(Asset *asset,
                                               GX_Hash *defaults) {
  asset->load_defaults(defaults, "VEFFECT_", 1, 1, 1, 0, 0);
  // Same fallback as for audio, with MOV as the format that can hold video.
  if (!File::supports_video(asset->format)) asset->format = FILE_MOV;
  asset->audio_data = 0;
  asset->video_data = 1;
}

void MenuVEffectThread::save_derived_attributes(Asset *asset,
                                                GX_Hash *defaults) {
  asset->save_defaults(defaults, "VEFFECT_", 1, 1, 1, 0, 0);
}

PluginArray *MenuVEffectThread::create_plugin_array() {
  return new VPluginArray;
}

// Seconds to frames: at 25 a second, 1.99 seconds is 49.75, which gives 49 cut off and 50 rounded.
int64_t MenuVEffectThread::to_units(EDL *edl, double seconds, int round) {
  double units = seconds * edl->session->frame_rate;
  return round ? Units::round(units) : (int64_t)units;
}

void MenuVEffectThread::fix_menu(const char *title) {
  if (!mwindow->gui || !mwindow->gui->mainmenu) return;
  mwindow->gui->lock_window("MenuVEffectThread::fix_menu");
  mwindow->gui->mainmenu->add_veffect(title);
  mwindow->gui->unlock_window();
}

MenuEffectWindowList::MenuEffectWindowList(MenuEffectWindow *window, int x,
                                           int y, int w, int h,
                                           ArrayList<GX_ListBoxItem *> *items)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, items), window(window) {}

// Activating a row chooses the effect and accepts the dialog in one step, like selecting it and
// pressing OK.
int MenuEffectWindowList::handle_event() {
  window->plugin_number = get_selection_number(0, 0);
  window->set_done(0);
  return 1;
}

MenuEffectWindowOK::MenuEffectWindowOK(MenuEffectWindow *window)
    : GX_OKButton(window), window(window) {}

int MenuEffectWindowOK::handle_event() {
  // There is no list when the effect was named by the menu; plugin_number then stays -1 and run
  // searches by title.
  if (window->list)
    window->plugin_number = window->list->get_selection_number(0, 0);
  window->set_done(0);
  return 1;
}

int MenuEffectWindowOK::keypress_event() {
  if (get_keypress() == RETURN) {
    handle_event();
    return 1;
  }
  // Zero leaves the key to the other widgets.
  return 0;
}

MenuEffectWindowCancel::MenuEffectWindowCancel(MenuEffectWindow *window)
    : GX_CancelButton(window), window(window) {}

int MenuEffectWindowCancel::handle_event() {
  // The 1 comes back from run_window as the result and ends the loop in run, where OK gives 0.
  window->set_done(1);
  return 1;
}

int MenuEffectWindowCancel::keypress_event() {
  if (get_keypress() == ESC) {
    handle_event();
    return 1;
  }
  return 0;
}

// Opens at the size stored in the session, or at 580 by 350 without one.
MenuEffectWindow::MenuEffectWindow(MWindow *mwindow, MenuEffectThread *thread,
                                   ArrayList<GX_ListBoxItem *> *plugin_list,
                                   Asset *asset, int x, int y)
    : GX_Window(_("Vizavuv: Render effect"), x, y,
                mwindow->session ? mwindow->session->menueffect_w : 580,
                mwindow->session ? mwindow->session->menueffect_h : 350, 580,
                350, 1, 0, 1),
      mwindow(mwindow),
      thread(thread),
      plugin_list(plugin_list),
      asset(asset) {}

// Deletes the two helpers that were created directly and not passed to add_subwindow.
MenuEffectWindow::~MenuEffectWindow() {
  delete format_tools;
  delete loadmode;
}

void MenuEffectWindow::create_objects() {
  plugin_number = -1;
  Theme *theme = mwindow->theme;
  // Has to come before the menueffect fields of the theme are read, as it computes them for a
  // layout with or without the list.
  theme->get_menueffect_sizes(plugin_list != nullptr);
  if (plugin_list) {
    add_subwindow(list_title = new GX_Title(theme->menueffect_list_x,
                                            theme->menueffect_list_y,
                                            _("Select an effect"), MEDIUMFONT));
    int title_h = list_title->get_h();
    // The list takes what its title leaves: with a title 20 high and a total height of 300, it
    // starts 25 below the title's top and is 275 high.
    add_subwindow(list = new MenuEffectWindowList(
                      this, theme->menueffect_list_x,
                      list_title->get_y() + title_h + 5,
                      theme->menueffect_list_w,
                      theme->menueffect_list_h - title_h - 5, plugin_list));
  }
  int label_files = thread->strategy == STRATEGY_LABEL_FILES ||
                    thread->strategy == STRATEGY_FARM_LABEL_FILES;
  add_subwindow(file_title = new GX_Title(
                    theme->menueffect_file_x, theme->menueffect_file_y,
                    label_files ? _("Select the first file to render to:")
                                : _("Select a file to render to:")));
  int x = theme->menueffect_tools_x, y = theme->menueffect_tools_y;
  format_tools = new FormatTools(mwindow, this, asset);
  // The tools get the address of the thread's strategy, as the load mode below gets that of
  // load_mode, so the choices outlive the dialog.
  format_tools->create_objects(x, y, asset->audio_data, asset->video_data, 0, 0,
                               0, 1, nullptr, 0, &thread->strategy, 0);
  loadmode = new LoadMode(mwindow, this, x, y, &thread->load_mode, 1);
  loadmode->create_objects();
  add_subwindow(new MenuEffectWindowOK(this));
  add_subwindow(new MenuEffectWindowCancel(this));
  show_window();
  flush();
}

// The new size is kept in the session, where the next dialog and the centring in run pick it up.
// The positions then follow the same arithmetic as create_objects, so a change to one layout has
// to be made in both.
int MenuEffectWindow::resize_event(int w, int h) {
  if (mwindow->session) {
    mwindow->session->menueffect_w = w;
    mwindow->session->menueffect_h = h;
  }
  Theme *theme = mwindow->theme;
  theme->get_menueffect_sizes(plugin_list != nullptr);
  // The title and the list are created together, so this one test covers both.
  if (list_title) {
    list_title->reposition_window(theme->menueffect_list_x,
                                  theme->menueffect_list_y,
                                  list_title->get_w());
    int title_h = list_title->get_h();
    list->reposition_window(
        theme->menueffect_list_x, list_title->get_y() + title_h + 5,
        theme->menueffect_list_w, theme->menueffect_list_h - title_h - 5);
  }
  file_title->reposition_window(theme->menueffect_file_x,
                                theme->menueffect_file_y, file_title->get_w());
  int x = theme->menueffect_tools_x, y = theme->menueffect_tools_y;
  format_tools->reposition_window(x, y);
  loadmode->reposition_window(x, y);
  flush();
  return 1;
}

// Kept untranslated here and passed through _() at each use, so the size is measured on the same
// translated text that is shown.
#define MENUEFFECT_PROMPT_TEXT "Set up effect panel and hit \"OK\""

// The wider of the text and the button row wins. A text of 260 needs 270; two buttons of 100 need
// 230, so the width is 270. Without a window to measure with, 260 stands in for the text.
int MenuEffectPrompt::calculate_w(GX_WindowBase *window) {
  int text_w = window ? GX_Title::calculate_w(window, _(MENUEFFECT_PROMPT_TEXT),
                                              MEDIUMFONT)
                      : 260;
  int buttons_w =
      GX_OKButton::calculate_w() + GX_CancelButton::calculate_w() + 30;
  return text_w + 10 > buttons_w ? text_w + 10 : buttons_w;
}

// Text and button heights add up with 30 for spacing: 20 and a button of 30 give 80.
int MenuEffectPrompt::calculate_h(GX_WindowBase *window) {
  int text_h = window ? GX_Title::calculate_h(window, _(MENUEFFECT_PROMPT_TEXT),
                                              MEDIUMFONT)
                      : 20;
  return text_h + GX_OKButton::calculate_h() + 30;
}

// Takes the main window as an argument because it runs while the base class is being constructed,
// before the prompt's own mwindow member is set.
static int prompt_x(MWindow *mwindow) {
  if (!mwindow->gui) return 0;
  mwindow->gui->lock_window("MenuEffectPrompt");
  int x = mwindow->gui->get_abs_cursor_x(0) - 130;
  mwindow->gui->unlock_window();
  return x;
}

static int prompt_y(MWindow *mwindow) {
  if (!mwindow->gui) return 0;
  mwindow->gui->lock_window("MenuEffectPrompt");
  int y = mwindow->gui->get_abs_cursor_y(0) - 300;
  mwindow->gui->unlock_window();
  return y;
}

// The computed size is passed twice, in the places where the effect dialog gives its opening size
// and 580 by 350.
MenuEffectPrompt::MenuEffectPrompt(MWindow *mwindow)
    : GX_Window(_("Vizavuv: Effect Prompt"), prompt_x(mwindow),
                prompt_y(mwindow), calculate_w(mwindow->gui),
                calculate_h(mwindow->gui), calculate_w(mwindow->gui),
                calculate_h(mwindow->gui), 0, 0, 1),
      mwindow(mwindow) {}

// run opens this before the effect's own window, and its two buttons decide whether rendering goes
// on.
void MenuEffectPrompt::create_objects() {
  add_subwindow(new GX_Title(10, 10, _(MENUEFFECT_PROMPT_TEXT), MEDIUMFONT));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window();
  raise_window();
  flush();
}
