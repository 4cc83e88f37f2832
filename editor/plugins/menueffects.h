// The render-effect commands of the Audio and Video menus: one effect over
// the armed tracks and the selection, written into new media files that
// can be loaded into the project. The user picks the effect (or has picked
// it from the menu's recent effects), the output file, its format and how
// the result is loaded; a realtime effect then shows its own window with a
// small prompt to set its parameters. The work runs on a thread of its own.
#ifndef EDITOR_PLUGINS_MENUEFFECTS_H
#define EDITOR_PLUGINS_MENUEFFECTS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "base/arraylist.h"
#include "base/thread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxwindow.h"

class Asset;
class EDL;
class FormatTools;
class GX_Hash;
class GX_Title;
class KeyFrame;
class LoadMode;
class MenuEffectWindow;
class Mutex;
class MWindow;
class PluginArray;
class PluginServer;
class Preferences;

// One output file of a run: its path and its range in samples or frames.
struct MenuEffectPacket {
  std::string path;
  int64_t start;
  int64_t end;
};

class MenuEffectThread : public Thread {
 public:
  MenuEffectThread(MWindow *mwindow, int data_type);
  ~MenuEffectThread() override;
  MenuEffectThread(const MenuEffectThread &) = delete;
  MenuEffectThread &operator=(const MenuEffectThread &) = delete;

  // A run for the effect TITLE, or for one the user chooses when TITLE is
  // null or empty. While a run goes, a request raises its dialog.
  void start_run(const char *title);
  void run() override;

  // The output's channels (audio) or layers (video): the armed tracks of
  // the kind in EDL. Returns their number.
  virtual int get_recordable_tracks(EDL *edl, Asset *asset) = 0;
  // The output settings kept in DEFAULTS under the command's prefix.
  virtual void get_derived_attributes(Asset *asset, GX_Hash *defaults) = 0;
  virtual void save_derived_attributes(Asset *asset, GX_Hash *defaults) = 0;
  virtual PluginArray *create_plugin_array() = 0;
  // SECONDS in samples or frames of EDL, rounded when ROUND is 1, else
  // truncated.
  virtual int64_t to_units(EDL *edl, double seconds, int round) = 0;
  // Puts TITLE first in the menu's recent effects.
  virtual void fix_menu(const char *title) = 0;

  // The output files for TOTAL_START..TOTAL_END of EDL: one file named
  // PATH, or with a new file at each label (STRATEGY 1 or 3) numbered
  // files from PATH's number on, each ending at the next label or at the
  // range's end, whichever comes first.
  std::vector<MenuEffectPacket> make_packets(EDL *edl, const char *path,
                                             int64_t total_start,
                                             int64_t total_end, int strategy);
  // Renders MASTER with KEYFRAME over PACKET of EDL into a file shaped by
  // ASSET; RESULT takes the file's path and written lengths. 0 when the
  // file opened (the run's own result is left to ERROR), 1 when it did
  // not. MWINDOW may be null.
  static int render_packet(MWindow *mwindow, Preferences *preferences, EDL *edl,
                           PluginArray *array, PluginServer *master,
                           KeyFrame *keyframe, const MenuEffectPacket &packet,
                           Asset *asset, Asset *result, int *error = nullptr);

  MWindow *mwindow;
  int data_type;
  std::string title;
  int realtime = 0;
  int load_mode = 0;
  int strategy = 0;
  // The open dialog, guarded by window_lock.
  MenuEffectWindow *window = nullptr;
  Mutex *window_lock;

 private:
  void error_box(const char *text);
};

class MenuAEffectThread : public MenuEffectThread {
 public:
  explicit MenuAEffectThread(MWindow *mwindow);
  int get_recordable_tracks(EDL *edl, Asset *asset) override;
  void get_derived_attributes(Asset *asset, GX_Hash *defaults) override;
  void save_derived_attributes(Asset *asset, GX_Hash *defaults) override;
  PluginArray *create_plugin_array() override;
  int64_t to_units(EDL *edl, double seconds, int round) override;
  void fix_menu(const char *title) override;
};

class MenuVEffectThread : public MenuEffectThread {
 public:
  explicit MenuVEffectThread(MWindow *mwindow);
  int get_recordable_tracks(EDL *edl, Asset *asset) override;
  void get_derived_attributes(Asset *asset, GX_Hash *defaults) override;
  void save_derived_attributes(Asset *asset, GX_Hash *defaults) override;
  PluginArray *create_plugin_array() override;
  int64_t to_units(EDL *edl, double seconds, int round) override;
  void fix_menu(const char *title) override;
};

class MenuEffectWindowList : public GX_ListBox {
 public:
  MenuEffectWindowList(MenuEffectWindow *window, int x, int y, int w, int h,
                       ArrayList<GX_ListBoxItem *> *items);
  // A row double-clicked chooses it and closes the dialog.
  int handle_event() override;
  MenuEffectWindow *window;
};

class MenuEffectWindowOK : public GX_OKButton {
 public:
  explicit MenuEffectWindowOK(MenuEffectWindow *window);
  int handle_event() override;
  int keypress_event() override;
  MenuEffectWindow *window;
};

class MenuEffectWindowCancel : public GX_CancelButton {
 public:
  explicit MenuEffectWindowCancel(MenuEffectWindow *window);
  int handle_event() override;
  int keypress_event() override;
  MenuEffectWindow *window;
};

// The dialog: the effect (when none was chosen yet), the output file and
// format, and how the result is loaded.
class MenuEffectWindow : public GX_Window {
 public:
  MenuEffectWindow(MWindow *mwindow, MenuEffectThread *thread,
                   ArrayList<GX_ListBoxItem *> *plugin_list, Asset *asset,
                   int x, int y);
  ~MenuEffectWindow() override;

  void create_objects();
  int resize_event(int w, int h) override;

  MWindow *mwindow;
  MenuEffectThread *thread;
  ArrayList<GX_ListBoxItem *> *plugin_list;
  Asset *asset;
  int plugin_number = -1;
  GX_Title *list_title = nullptr;
  MenuEffectWindowList *list = nullptr;
  GX_Title *file_title = nullptr;
  FormatTools *format_tools = nullptr;
  LoadMode *loadmode = nullptr;
};

// Shown while a realtime effect's window is open: OK renders with the
// parameters set there, Cancel (or closing the effect's window) does not.
class MenuEffectPrompt : public GX_Window {
 public:
  explicit MenuEffectPrompt(MWindow *mwindow);
  void create_objects();
  static int calculate_w(GX_WindowBase *window);
  static int calculate_h(GX_WindowBase *window);

  MWindow *mwindow;
};

#endif
