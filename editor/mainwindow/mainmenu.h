// The menu bar across the top of the main window. Its nine menus reach
// every command of the program; most items only call one operation of the
// controller. It also keeps the recently loaded project files at the
// bottom of the File menu and the recently rendered effects at the bottom
// of the Audio and Video menus, all stored in the settings.
#ifndef EDITOR_MAINWINDOW_MAINMENU_H
#define EDITOR_MAINWINDOW_MAINMENU_H

#include "editor/model/mainundo.h"
#include "toolkit/gxmenu.h"
#include "toolkit/gxmenuitem.h"

class GX_Hash;
class GX_RecentList;
class MWindow;
class MWindowGUI;

#define MAINMENU_CAPTION_SIZE 1024
#define MAINMENU_PATH_SIZE 1024
// Recent files and recent effects kept in each list.
#define TOTAL_LOADS 10
#define TOTAL_EFFECTS 10
// The View menu's switches.
#define MAINMENU_VIEW_TOGGLES 15
// The Window menu's check items.
#define MAINMENU_WINDOW_TOGGLES 5

class LoadPrevious;
class MenuAEffectItem;
class MenuVEffectItem;
class Redo;
class ShowAutomation;
class Undo;

class MainMenu : public GX_MenuBar {
 public:
  MainMenu(MWindow *mwindow, MWindowGUI *gui);
  ~MainMenu() override;

  void create_objects();
  void load_defaults(GX_Hash *defaults);
  void save_defaults(GX_Hash *defaults);
  // Puts PATH at the top of the recent files.
  void add_load(const char *path);
  // Put TITLE at the top of the recent effects; 1 when it was listed.
  int add_aeffect(const char *title);
  int add_veffect(const char *title);
  // Sets every check item from the project; with USE_LOCK under the main
  // window's lock.
  void update_toggles(int use_lock);
  void quit();

  void init_loads(GX_Hash *defaults);
  void init_aeffects(GX_Hash *defaults);
  void init_veffects(GX_Hash *defaults);
  void save_aeffects(GX_Hash *defaults);
  void save_veffects(GX_Hash *defaults);

  MWindow *mwindow;
  MWindowGUI *gui;
  GX_Menu *filemenu, *editmenu, *keyframemenu, *audiomenu, *videomenu,
      *trackmenu, *settingsmenu, *viewmenu, *windowmenu;
  GX_MenuItem *load_file, *new_project, *record, *render;
  GX_MenuItem *quit_program;
  // The File menu's Save items; the quit question saves through them.
  class Save *save = nullptr;
  class SaveAs *saveas = nullptr;
  Undo *undo;
  Redo *redo;
  GX_RecentList *recent_load;
  LoadPrevious *load[TOTAL_LOADS];
  int total_loads;
  GX_MenuItem *aeffects, *veffects;
  MenuAEffectItem *aeffect[TOTAL_EFFECTS];
  MenuVEffectItem *veffect[TOTAL_EFFECTS];
  int total_aeffects, total_veffects;
  GX_MenuItem *labels_follow_edits, *plugins_follow_edits, *cursor_on_frames,
      *loop_playback;
  // The fifteen switches in View menu order.
  GX_MenuItem *view_toggles[MAINMENU_VIEW_TOGGLES];
  GX_MenuItem *show_vwindow, *show_awindow, *show_cwindow, *show_gwindow,
      *show_lwindow;

 private:
  // Appends a separator when LIST is empty: the first recent entry
  // starts the list's own section of the menu.
  void add_effect_separator(GX_Menu *menu, int total);
};

// An item that calls one operation of the controller. Most of the menu is
// made of these, from one table per menu.
class MainMenuCommand : public GX_MenuItem {
 public:
  typedef int (*Command)(MWindow *mwindow, MainMenuCommand *item);
  MainMenuCommand(MWindow *mwindow, const char *text, const char *hotkey_text,
                  int hotkey, int shift, int alt, Command command);
  int handle_event() override;

  MWindow *mwindow;
  Command command;
};

// An item whose dialog another part of the program provides: the text and
// key are in place; choosing it does nothing until that dialog is wired in.
class MainMenuPending : public GX_MenuItem {
 public:
  MainMenuPending(MWindow *mwindow, const char *text, const char *hotkey_text,
                  int hotkey, int shift);
  int handle_event() override;

  MWindow *mwindow;
  // How often it was chosen.
  int chosen;
};

class Undo : public GX_MenuItem, public UndoCaption {
 public:
  explicit Undo(MWindow *mwindow = nullptr);
  int handle_event() override;
  // The caption becomes "Undo " and the step's description.
  int update_caption(const char *new_caption) override;

  MWindow *mwindow;
};

class Redo : public GX_MenuItem, public UndoCaption {
 public:
  explicit Redo(MWindow *mwindow = nullptr);
  int handle_event() override;
  int update_caption(const char *new_caption) override;

  MWindow *mwindow;
};

class LoadPrevious : public GX_MenuItem {
 public:
  LoadPrevious(MWindow *mwindow);
  int handle_event() override;
  void set_path(const char *path);

  MWindow *mwindow;
  char path[MAINMENU_PATH_SIZE];
};

class MenuAEffectItem : public GX_MenuItem {
 public:
  MenuAEffectItem(MWindow *mwindow, const char *title);
  int handle_event() override;
  MWindow *mwindow;
};

class MenuVEffectItem : public GX_MenuItem {
 public:
  MenuVEffectItem(MWindow *mwindow, const char *title);
  int handle_event() override;
  MWindow *mwindow;
};

// The Window menu's items: each shows its window and keeps its flag in
// the main session.
class MainMenuWindowItem : public GX_MenuItem {
 public:
  MainMenuWindowItem(MWindow *mwindow, const char *text, int *flag);
  int handle_event() override;
  MWindow *mwindow;
  int *flag;
};

// The View menu's switches.
class ShowAssets : public GX_MenuItem {
 public:
  ShowAssets(MWindow *mwindow, const char *hotkey);
  int handle_event() override;
  MWindow *mwindow;
};

class ShowTitles : public GX_MenuItem {
 public:
  ShowTitles(MWindow *mwindow, const char *hotkey);
  int handle_event() override;
  MWindow *mwindow;
};

class ShowTransitions : public GX_MenuItem {
 public:
  ShowTransitions(MWindow *mwindow, const char *hotkey);
  int handle_event() override;
  MWindow *mwindow;
};

class PluginAutomation : public GX_MenuItem {
 public:
  PluginAutomation(MWindow *mwindow, const char *hotkey);
  int handle_event() override;
  MWindow *mwindow;
};

class ShowAutomation : public GX_MenuItem {
 public:
  ShowAutomation(MWindow *mwindow, const char *text, const char *hotkey,
                 int type);
  int handle_event() override;
  void update_toggle();
  MWindow *mwindow;
  int type;
};

#endif
