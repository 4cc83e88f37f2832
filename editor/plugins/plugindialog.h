// The attach-effect dialog: a new realtime effect of the track's kind, an
// effect of another track to share, or another track whose output becomes
// this track's effect. The dialog runs on a thread of its own; the choice
// is applied to the project as one undo step once the dialog is gone.
#ifndef EDITOR_PLUGINS_PLUGINDIALOG_H
#define EDITOR_PLUGINS_PLUGINDIALOG_H

#include "base/arraylist.h"
#include "base/thread.h"
#include "editor/model/plugin.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxwindow.h"

class GX_Title;
class Mutex;
class MWindow;
class PluginDialog;
class PluginServer;
class Track;

#define PLUGINDIALOG_TEXT_SIZE 2048

class PluginDialogThread : public Thread {
 public:
  explicit PluginDialogThread(MWindow *mwindow);
  ~PluginDialogThread() override;
  PluginDialogThread(const PluginDialogThread &) = delete;
  PluginDialogThread &operator=(const PluginDialogThread &) = delete;

  // Opens the dialog for TRACK titled TITLE: a new effect when PLUGIN is
  // null, else a replacement for PLUGIN. A request while the dialog is
  // open only raises it.
  void start_window(Track *track, Plugin *plugin, const char *title);
  void run() override;
  // Applies the dialog's choice to the project under the main window's
  // lock: one undo step "attach effect". Nothing without a choice.
  void apply();

  MWindow *mwindow;
  Track *track = nullptr;
  int data_type = 0;
  Plugin *plugin = nullptr;
  PluginDialog *window = nullptr;
  char window_title[PLUGINDIALOG_TEXT_SIZE];
  int plugin_type = PLUGIN_TYPE_NONE;
  SharedLocation shared_location;
  char plugin_title[PLUGINDIALOG_TEXT_SIZE];
  // Guards window against a request from the timeline's thread.
  Mutex *window_lock;
};

// One list of the dialog; KIND says which selection it sets.
class PluginDialogList : public GX_ListBox {
 public:
  enum Kind { NEW, SHARED, MODULE };
  PluginDialogList(PluginDialog *dialog, Kind kind,
                   ArrayList<GX_ListBoxItem *> *items, int x, int y, int w,
                   int h);
  // A row selected here deselects the other two lists.
  int selection_changed() override;
  // A double click or Enter closes the dialog as OK does.
  int handle_event() override;

  PluginDialog *dialog;
  Kind kind;
};

class PluginDialog : public GX_Window {
 public:
  PluginDialog(MWindow *mwindow, PluginDialogThread *thread, const char *title,
               int x, int y);
  ~PluginDialog() override;

  void create_objects();
  int resize_event(int w, int h) override;
  // The choice of row NUMBER of each list, copied into the thread; rows
  // outside the list leave the choice unchanged.
  void attach_new(int number);
  void attach_shared(int number);
  void attach_module(int number);
  // Keeps only KIND's selection.
  void select_only(PluginDialogList::Kind kind, int number);
  // Copies the first list's selection (new, shared effect, shared track)
  // into the thread.
  void take_choice();

  MWindow *mwindow;
  PluginDialogThread *thread;
  ArrayList<PluginServer *> plugindb;
  ArrayList<SharedLocation *> shared_effect_locations;
  ArrayList<SharedLocation *> shared_track_locations;
  ArrayList<GX_ListBoxItem *> new_items;
  ArrayList<GX_ListBoxItem *> shared_effect_items;
  ArrayList<GX_ListBoxItem *> shared_track_items;
  GX_Title *new_title = nullptr;
  GX_Title *shared_title = nullptr;
  GX_Title *module_title = nullptr;
  PluginDialogList *new_list = nullptr;
  PluginDialogList *shared_list = nullptr;
  PluginDialogList *module_list = nullptr;
  int new_selection = -1;
  int shared_effect_selection = -1;
  int shared_track_selection = -1;
};

#endif
