/*
 * Lets the user pick an effect, a shared effect or a shared track for a track, in a window on its
 * own thread, and applies the pick to the project. start_window stores the target and starts the
 * thread; run shows the dialog, copies the pick into the thread's fields and deletes the dialog
 * before apply edits the project. window_lock guards the window pointer shared by the dialog's
 * thread and its callers, while the main window's lock covers the edit. The three lists act as one
 * choice, with select_only leaving at most one selection index at zero or above.
 */
#include "editor/plugins/plugindialog.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include "base/mutex.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/model/mainundo.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

// Attaching changes the edits and the effects of the track.
#define LOAD_ATTACH_EFFECT (LOAD_EDITS | 0x4)

PluginDialogThread::PluginDialogThread(MWindow *mwindow)
    : Thread(1, 0, 0), mwindow(mwindow) {
  window_title[0] = 0;
  plugin_title[0] = 0;
  window_lock = new Mutex("PluginDialogThread::window_lock");
}

// Closes an open dialog as if cancelled: the result 1 makes run skip both take_choice and apply.
PluginDialogThread::~PluginDialogThread() {
  window_lock->lock("PluginDialogThread::~PluginDialogThread");
  if (window) {
    window->lock_window("PluginDialogThread::~PluginDialogThread");
    window->set_done(1);
    window->unlock_window();
  }
  // Released before the join, because run takes this lock again to delete the dialog and could not
  // finish otherwise.
  window_lock->unlock();
  if (running()) join();
  // Only after the join, since the thread uses the lock until its end.
  delete window_lock;
}

// Opens the dialog for a track, to replace the given plug-in or, when that is null, to add a new
// effect. If a dialog is already up it is raised and the new track, plug-in and title are ignored.
void PluginDialogThread::start_window(Track *track, Plugin *plugin,
                                      const char *title) {
  if (running()) {
    window_lock->lock("PluginDialogThread::start_window");
    // The pointer is null before the dialog is built and after it is deleted, so it must be tested
    // under the lock even though the thread is running.
    if (window) {
      window->lock_window("PluginDialogThread::start_window");
      window->raise_window();
      window->flush();
      window->unlock_window();
    }
    window_lock->unlock();
    // Without a dialog the thread is applying the last choice under the
    // main window's lock, which the caller may hold: the request is
    // dropped rather than waited on.
    return;
  }
  // A finished run leaves its thread to be collected first.
  join();
  if (!track) return;
  // The fields are written between the join and the start, when no dialog thread exists to read
  // them, so they need no lock.
  this->track = track;
  data_type = track->data_type;
  this->plugin = plugin;
  if (plugin) {
    // Starts from the plug-in's present title and location. Picking a shared entry replaces the
    // location but leaves this title in place.
    plugin->calculate_title(plugin_title, sizeof(plugin_title), 0);
    shared_location = plugin->shared_location;
    plugin_type = plugin->plugin_type;
  } else {
    plugin_title[0] = 0;
    shared_location = SharedLocation();
    plugin_type = PLUGIN_TYPE_NONE;
  }
  snprintf(window_title, sizeof(window_title), "%s", title ? title : "");
  start();
}

void PluginDialogThread::run() {
  // Drops the type start_window copied from the plug-in. It stays NONE unless a row is picked, so
  // pressing OK with nothing selected makes apply return without a change.
  plugin_type = PLUGIN_TYPE_NONE;
  // The same session values and fallbacks as in the PluginDialog constructor; they must agree for
  // the centring below to hold.
  int w = mwindow->session ? mwindow->session->plugindialog_w : 510;
  int h = mwindow->session ? mwindow->session->plugindialog_h : 415;
  int x = 0, y = 0;
  if (mwindow->gui) {
    mwindow->gui->lock_window("PluginDialogThread::run");
    // Centres the window on the cursor: at 510 by 415 the corner lies 255 left of it and 207
    // above.
    x = mwindow->gui->get_abs_cursor_x(0) - w / 2;
    y = mwindow->gui->get_abs_cursor_y(0) - h / 2;
    mwindow->gui->unlock_window();
  }

  // Held until the dialog is fully built, so start_window and the destructor see either null or a
  // complete window.
  window_lock->lock("PluginDialogThread::run 1");
  PluginDialog *dialog = new PluginDialog(mwindow, this, window_title, x, y);
  dialog->create_objects();
  window = dialog;
  window_lock->unlock();

  int result = dialog->run_window();

  window_lock->lock("PluginDialogThread::run 2");
  // The choice is copied out while the dialog still exists, as its lists and locations go with it.
  // A nonzero result means cancelled.
  if (!result) dialog->take_choice();
  window = nullptr;
  delete dialog;
  window_lock->unlock();

  // Runs after window_lock is released. start_window may wait for window_lock while its caller
  // holds the main window's lock, so taking the main window's lock with window_lock held could
  // deadlock.
  if (!result) apply();
  // The pointer is not kept past the run, since the plug-in may be deleted later.
  plugin = nullptr;
}

// Carries out the stored choice under the main window's lock, once the target is known to still
// exist.
void PluginDialogThread::apply() {
  if (plugin_type == PLUGIN_TYPE_NONE || !track) return;
  if (mwindow->gui) mwindow->gui->lock_window("PluginDialogThread::run 3");
  // The track or the plug-in may have gone while the dialog was open.
  int have_track = mwindow->edl && mwindow->edl->tracks->number_of(track) >= 0;
  int have_plugin = 0;
  if (have_track && plugin) {
    // Compares addresses only and does not touch the stored plug-in until it turns up in one of
    // the track's sets. The track itself is read here only because have_track was established
    // first.
    for (int i = 0; i < track->plugin_set.total && !have_plugin; i++)
      for (Plugin *current = (Plugin *)track->plugin_set.values[i]->first;
           current; current = (Plugin *)current->next)
        if (current == plugin) have_plugin = 1;
  }
  // A new effect needs just the track; a replacement needs the plug-in as well. If the target has
  // gone, the choice is dropped and the lock released.
  if (have_track && (!plugin || have_plugin)) {
    if (plugin)
      plugin->change_plugin(plugin_title, &shared_location, plugin_type);
    else
      mwindow->insert_effect(plugin_title, &shared_location, track, nullptr, 0,
                             0, plugin_type);
    mwindow->edit_save_backup();
    if (mwindow->undo)
      mwindow->undo->update_undo(_("attach effect"), LOAD_ATTACH_EFFECT,
                                 nullptr, 1);
    mwindow->restart_brender();
    mwindow->edit_update_plugin_states();
    mwindow->sync_parameters(CHANGE_EDL);
    mwindow->edit_redraw(1, 1, 0, 0, 1, 0);
  }
  if (mwindow->gui) mwindow->gui->unlock_window();
}

PluginDialogList::PluginDialogList(PluginDialog *dialog, Kind kind,
                                   ArrayList<GX_ListBoxItem *> *items, int x,
                                   int y, int w, int h)
    : GX_ListBox(x, y, w, h, LISTBOX_TEXT, items), dialog(dialog), kind(kind) {}

// Reports each change of row at once, so picking in one list clears the other two while the dialog
// stays open.
int PluginDialogList::selection_changed() {
  dialog->select_only(kind, get_selection_number(0, 0));
  return 1;
}

// Takes the row and closes the dialog with 0, the same result as OK, so run goes on to apply it.
int PluginDialogList::handle_event() {
  dialog->select_only(kind, get_selection_number(0, 0));
  dialog->set_done(0);
  return 1;
}

PluginDialog::PluginDialog(MWindow *mwindow, PluginDialogThread *thread,
                           const char *title, int x, int y)
    : GX_Window(title, x, y,
                mwindow->session ? mwindow->session->plugindialog_w : 510,
                mwindow->session ? mwindow->session->plugindialog_h : 415, 510,
                415, 1, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

// Frees the list rows and the shared locations built for this dialog. The entries of plugindb are
// left alone, as they are not the dialog's to delete.
PluginDialog::~PluginDialog() {
  new_items.remove_all_objects();
  shared_effect_items.remove_all_objects();
  shared_track_items.remove_all_objects();
  shared_effect_locations.remove_all_objects();
  shared_track_locations.remove_all_objects();
}

// Fills three lists whose rows run parallel to plugindb and the two location arrays. A row number
// is later used directly as an index into them, so neither side may be sorted or filtered alone.
void PluginDialog::create_objects() {
  Theme *theme = mwindow->theme;
  theme->get_plugindialog_sizes();
  Track *track = thread->track;
  EDL *edl = mwindow->edl;
  // Asks for plug-ins of the track's kind: an audio track passes 1 and 0 for the first two flags,
  // a video track 0 and 1.
  mwindow->create_plugindb(thread->data_type == TRACK_AUDIO,
                           thread->data_type == TRACK_VIDEO, 1, 0, 0, plugindb);
  if (edl && track) {
    edl->get_shared_plugins(track, &shared_effect_locations);
    edl->get_shared_tracks(track, &shared_track_locations);
  }

  // Rows show the translated title, while attach_new stores the untranslated one found at the same
  // index.
  for (int i = 0; i < plugindb.total; i++)
    new_items.append(new GX_ListBoxItem(_(plugindb.values[i]->title)));
  for (int i = 0; i < shared_effect_locations.total; i++) {
    char text[PLUGINDIALOG_TEXT_SIZE];
    shared_effect_locations.values[i]->calculate_title(
        text, sizeof(text), edl, edl->local_session->get_selectionstart(1), 1,
        PLUGIN_TYPE_SHARED_EFFECT, 0);
    shared_effect_items.append(new GX_ListBoxItem(text));
  }
  for (int i = 0; i < shared_track_locations.total; i++) {
    char text[PLUGINDIALOG_TEXT_SIZE];
    shared_track_locations.values[i]->calculate_title(
        text, sizeof(text), edl, edl->local_session->get_selectionstart(1), 1,
        PLUGIN_TYPE_SHARED_TRACK, 0);
    shared_track_items.append(new GX_ListBoxItem(text));
  }

  // Each heading sits 20 pixels above its list; resize_event repeats the same offset and has to be
  // changed along with it.
  add_subwindow(new_title = new GX_Title(theme->plugindialog_new_x,
                                         theme->plugindialog_new_y - 20,
                                         _("Plugins:")));
  add_subwindow(new_list = new PluginDialogList(
                    this, PluginDialogList::NEW, &new_items,
                    theme->plugindialog_new_x, theme->plugindialog_new_y,
                    theme->plugindialog_new_w, theme->plugindialog_new_h));
  add_subwindow(shared_title = new GX_Title(theme->plugindialog_shared_x,
                                            theme->plugindialog_shared_y - 20,
                                            _("Shared effects:")));
  add_subwindow(shared_list = new PluginDialogList(
                    this, PluginDialogList::SHARED, &shared_effect_items,
                    theme->plugindialog_shared_x, theme->plugindialog_shared_y,
                    theme->plugindialog_shared_w,
                    theme->plugindialog_shared_h));
  add_subwindow(module_title = new GX_Title(theme->plugindialog_module_x,
                                            theme->plugindialog_module_y - 20,
                                            _("Shared tracks:")));
  add_subwindow(module_list = new PluginDialogList(
                    this, PluginDialogList::MODULE, &shared_track_items,
                    theme->plugindialog_module_x, theme->plugindialog_module_y,
                    theme->plugindialog_module_w,
                    theme->plugindialog_module_h));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  // -1 stands for no selection, since 0 is the first row.
  new_selection = shared_effect_selection = shared_track_selection = -1;
  show_window();
  flush();
}

// Saves the new size in the session, where the next dialog picks it up, then moves the headings
// and lists to the positions the theme works out again.
int PluginDialog::resize_event(int w, int h) {
  if (mwindow->session) {
    mwindow->session->plugindialog_w = w;
    mwindow->session->plugindialog_h = h;
  }
  Theme *theme = mwindow->theme;
  theme->get_plugindialog_sizes();
  new_title->reposition_window(theme->plugindialog_new_x,
                               theme->plugindialog_new_y - 20,
                               new_title->get_w());
  new_list->reposition_window(
      theme->plugindialog_new_x, theme->plugindialog_new_y,
      theme->plugindialog_new_w, theme->plugindialog_new_h);
  shared_title->reposition_window(theme->plugindialog_shared_x,
                                  theme->plugindialog_shared_y - 20,
                                  shared_title->get_w());
  shared_list->reposition_window(
      theme->plugindialog_shared_x, theme->plugindialog_shared_y,
      theme->plugindialog_shared_w, theme->plugindialog_shared_h);
  module_title->reposition_window(theme->plugindialog_module_x,
                                  theme->plugindialog_module_y - 20,
                                  module_title->get_w());
  module_list->reposition_window(
      theme->plugindialog_module_x, theme->plugindialog_module_y,
      theme->plugindialog_module_w, theme->plugindialog_module_h);
  flush();
  return 1;
}

// Records the row for one list and clears the other two. If row 4 of the new effects was chosen
// and row 2 of the shared effects is then picked, the indexes become -1, 2 and -1, and take_choice
// attaches shared effect 2.
void PluginDialog::select_only(PluginDialogList::Kind kind, int number) {
  struct {
    PluginDialogList::Kind kind;
    PluginDialogList *list;
    ArrayList<GX_ListBoxItem *> *items;
    int *selection;
  } lists[] = {
      {PluginDialogList::NEW, new_list, &new_items, &new_selection},
      {PluginDialogList::SHARED, shared_list, &shared_effect_items,
       &shared_effect_selection},
      {PluginDialogList::MODULE, module_list, &shared_track_items,
       &shared_track_selection},
  };
  for (auto &entry : lists) {
    if (entry.kind == kind) {
      *entry.selection = number;
      // The list the user is working in already shows its selection, so only the others are
      // deselected and redrawn.
      continue;
    }
    if (entry.list) {
      entry.list->set_all_selected(entry.items, 0);
      entry.list->draw_items(1);
    }
    *entry.selection = -1;
  }
}

// The order of the tests does not matter after select_only, as at most one index is set. With none
// set the thread's type stays NONE.
void PluginDialog::take_choice() {
  if (new_selection >= 0)
    attach_new(new_selection);
  else if (shared_effect_selection >= 0)
    attach_shared(shared_effect_selection);
  else if (shared_track_selection >= 0)
    attach_module(shared_track_selection);
}

void PluginDialog::attach_new(int number) {
  // An index out of range leaves the thread's type at NONE, so nothing gets attached. The two
  // methods below guard in the same way.
  if (number < 0 || number >= plugindb.total) return;
  snprintf(
      thread->plugin_title, sizeof(thread->plugin_title), "%s",
      plugindb.values[number]->title ? plugindb.values[number]->title : "");
  thread->plugin_type = PLUGIN_TYPE_EFFECT;
}

void PluginDialog::attach_shared(int number) {
  if (number < 0 || number >= shared_effect_locations.total) return;
  thread->plugin_type = PLUGIN_TYPE_SHARED_EFFECT;
  // Copied by value, because the dialog's destructor deletes the location before apply uses it.
  thread->shared_location = *shared_effect_locations.values[number];
}

// Works as attach_shared does but marks the location as a whole track, which tells apply's calls
// how to read it.
void PluginDialog::attach_module(int number) {
  if (number < 0 || number >= shared_track_locations.total) return;
  thread->plugin_type = PLUGIN_TYPE_SHARED_TRACK;
  thread->shared_location = *shared_track_locations.values[number];
}
