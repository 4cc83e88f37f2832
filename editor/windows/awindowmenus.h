// The asset window's right-click menus: the item menu for assets and
// clips, the label menu, the content-list menu and the folder-list menu.
// Their handlers run on the asset window's thread under its lock.
#ifndef EDITOR_WINDOWS_AWINDOWMENUS_H
#define EDITOR_WINDOWS_AWINDOWMENUS_H

#include "toolkit/gxmenuitem.h"
#include "toolkit/gxpopupmenu.h"

class AWindowGUI;
class MWindow;

// "Display icons" / "Display text" of the content list.
class AssetListFormat : public GX_MenuItem {
 public:
  AssetListFormat(MWindow *mwindow, AWindowGUI *gui);
  void update();
  int handle_event() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

// An item of the item menu whose action is one of the enum below.
class AssetPopupItem : public GX_MenuItem {
 public:
  enum Action {
    INFO,
    SORT,
    BUILD_INDEX,
    VIEW,
    PASTE,
    MATCH_SIZE,
    MATCH_RATE,
    PROJECT_REMOVE,
    DISK_REMOVE
  };
  AssetPopupItem(MWindow *mwindow, class AssetPopup *popup, const char *text, Action action);
  int handle_event() override;
  MWindow *mwindow;
  AssetPopup *popup;
  Action action;
};

class AssetPopup : public GX_PopupMenu {
 public:
  AssetPopup(MWindow *mwindow, AWindowGUI *gui);
  void create_objects();
  // The format item's text and the picked assets and clips, before the
  // menu opens.
  void update();
  void paste_assets();
  void match_size();
  void match_rate();
  MWindow *mwindow;
  AWindowGUI *gui;
  AssetListFormat *format_item = nullptr;
};

class LabelPopupEdit : public GX_MenuItem {
 public:
  LabelPopupEdit(MWindow *mwindow, AWindowGUI *gui);
  int handle_event() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

class LabelPopup : public GX_PopupMenu {
 public:
  LabelPopup(MWindow *mwindow, AWindowGUI *gui);
  void create_objects();
  MWindow *mwindow;
  AWindowGUI *gui;
};

class AssetListSort : public GX_MenuItem {
 public:
  AssetListSort(MWindow *mwindow, AWindowGUI *gui);
  int handle_event() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

class AssetListMenu : public GX_PopupMenu {
 public:
  AssetListMenu(MWindow *mwindow, AWindowGUI *gui);
  void create_objects();
  void update_titles();
  MWindow *mwindow;
  AWindowGUI *gui;
  AssetListFormat *format_item = nullptr;
};

class FolderListFormat : public GX_MenuItem {
 public:
  FolderListFormat(MWindow *mwindow, AWindowGUI *gui);
  int handle_event() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

class FolderListMenu : public GX_PopupMenu {
 public:
  FolderListMenu(MWindow *mwindow, AWindowGUI *gui);
  void create_objects();
  void update_titles();
  MWindow *mwindow;
  AWindowGUI *gui;
  FolderListFormat *format_item = nullptr;
};

#endif
