// The asset window "Vizavuv: Resources": a folder list on the left and the
// current folder's content on the right (the project's media and clips,
// the effect and transition plug-ins, the labels), as icons or as text rows
// with columns. Items are dragged from it onto the timeline and the
// compositor.
//
// Locks: this window's lock comes before every other window's. Its thread
// takes the main window's lock (to read the project), the compositor's
// and the main window's (during a drag) one at a time while holding its
// own; no thread takes this window's lock while it holds another window's.
#ifndef EDITOR_WINDOWS_AWINDOWGUI_H
#define EDITOR_WINDOWS_AWINDOWGUI_H

#include <string>

#include "base/arraylist.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwindow.h"

class Asset;
class AssetListMenu;
class AssetPopup;
class AssetThumbnailer;
class AWindow;
class AWindowGUI;
class EDL;
class FolderListMenu;
class GX_Pixmap;
class Label;
class LabelPopup;
class MWindow;
class PluginServer;
class VFrame;

// The fixed folders, always first in the folder list.
#define AWINDOW_FOLDERS 5
#define AEFFECT_FOLDER "Audio Effects"
#define VEFFECT_FOLDER "Video Effects"
#define ATRANSITION_FOLDER "Audio Transitions"
#define VTRANSITION_FOLDER "Video Transitions"
#define LABEL_FOLDER "Labels"

// The mouse operation of a divider drag (the drag numbers of the timeline
// leave 3 for it).
#define DRAG_PARTITION 3

// One entry of any list of the window: a folder, an asset, a clip, a
// plug-in or a label.
class AssetPicon : public GX_ListBoxItem {
 public:
  AssetPicon(MWindow *mwindow, AWindowGUI *gui, const char *folder);
  AssetPicon(MWindow *mwindow, AWindowGUI *gui, Asset *asset);
  AssetPicon(MWindow *mwindow, AWindowGUI *gui, EDL *clip);
  AssetPicon(MWindow *mwindow, AWindowGUI *gui, PluginServer *plugin);
  AssetPicon(MWindow *mwindow, AWindowGUI *gui, Label *label);
  ~AssetPicon() override;
  AssetPicon(const AssetPicon &) = delete;
  AssetPicon &operator=(const AssetPicon &) = delete;

  // Fills the text and the pictures; a video asset gets the film icon until
  // its thumbnail is made.
  void create_objects();
  // The thumbnail RGB bytes of W x H become this entry's pictures.
  void set_thumbnail(int w, int h, const unsigned char *rgb);
  // The icon is one of the window's shared ones.
  bool shared_icon();

  MWindow *mwindow;
  AWindowGUI *gui;
  Asset *asset = nullptr;
  EDL *clip = nullptr;
  PluginServer *plugin = nullptr;
  Label *label = nullptr;
  int item_id = 0;
  int matched = 1;
  int permanent = 0;
  // 1 once a thumbnail was made for this entry.
  int has_thumbnail = 0;
  GX_Pixmap *icon = nullptr;
  VFrame *icon_frame = nullptr;
};

class AWindowFolders : public GX_ListBox {
 public:
  AWindowFolders(MWindow *mwindow, AWindowGUI *gui, int x, int y, int w, int h);
  int button_press_event() override;
  int selection_changed() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

class AWindowAssets : public GX_ListBox {
 public:
  AWindowAssets(MWindow *mwindow, AWindowGUI *gui, int x, int y, int w, int h);
  int button_press_event() override;
  int drag_start_event() override;
  int drag_motion_event() override;
  int drag_stop_event() override;
  int selection_changed() override;
  int handle_event() override;
  int column_resize_event() override;
  int draw_background() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

class AWindowDivider : public GX_SubWindow {
 public:
  AWindowDivider(MWindow *mwindow, AWindowGUI *gui, int x, int y, int w, int h);
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  MWindow *mwindow;
  AWindowGUI *gui;
};

class AWindowGUI : public GX_Window {
 public:
  AWindowGUI(MWindow *mwindow, AWindow *awindow);
  ~AWindowGUI() override;

  void create_objects();
  // Any thread, any locks held: queues a refresh on this window's thread.
  void async_update_assets();
  // The refresh; on this window's thread under its lock.
  void update_assets();
  // The main session's picked assets and clips from the content list's
  // selection.
  void collect_assets();
  void sort_assets();
  void reposition_objects();
  void create_custom_xatoms();
  // The project's current folder.
  const char *current_folder();
  // Toggles the content list's or the folder list's format.
  void toggle_asset_format();
  void toggle_folder_format();

  int close_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;
  int keypress_event() override;
  int recieve_custom_xatoms(xatom_event *event) override;

  MWindow *mwindow;
  AWindow *awindow;
  ArrayList<AssetPicon *> media_items, folder_items;
  ArrayList<AssetPicon *> audio_effect_items, video_effect_items;
  ArrayList<AssetPicon *> audio_transition_items, video_transition_items;
  ArrayList<AssetPicon *> label_items;
  ArrayList<GX_ListBoxItem *> displayed_items[2];
  // The folder entries as the folder list takes them (not owned).
  ArrayList<GX_ListBoxItem *> displayed_folders;
  char *column_titles[2] = {nullptr, nullptr};
  int allow_icons = 1;
  GX_Pixmap *folder_icon = nullptr, *file_icon = nullptr, *video_icon = nullptr,
            *audio_icon = nullptr, *clip_icon = nullptr;
  AWindowAssets *asset_list = nullptr;
  AWindowFolders *folder_list = nullptr;
  AWindowDivider *divider = nullptr;
  AssetPopup *asset_popup = nullptr;
  LabelPopup *label_popup = nullptr;
  AssetListMenu *asset_list_menu = nullptr;
  FolderListMenu *folder_list_menu = nullptr;
  unsigned long update_assets_atom = 0;
  unsigned long thumbnail_atom = 0;
  AssetThumbnailer *thumbnailer = nullptr;
  // Refreshes run so far (tests wait for a count).
  int refreshes = 0;
  // The entries of a plug-in folder named FOLDER; none for other folders.
  ArrayList<AssetPicon *> *plugin_list(const char *folder);

 private:
  void update_folders();
  void update_media();
  void update_labels();
  void filter_displayed_assets();
  void copy_picons(ArrayList<AssetPicon *> *src, int filter);
  // Finished thumbnails become the pictures of their entries.
  void apply_thumbnails();
  void set_titles(const char *first, const char *second);
  std::string titles[2];
};

#endif
