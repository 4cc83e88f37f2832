/*
 * Builds the asset window's popup menus and carries out what their items choose. Most items hand
 * the work to the window's GUI or the main window object, while AssetPopupItem switches on an
 * action code set when it was built. The picked assets and clips travel through the session's
 * drag_assets and drag_clips lists, which collect_assets fills, so a collection has to come before
 * any action that reads them. Actions that open or lock other windows either let go of the asset
 * window's lock for the call or take the further locks in a fixed order.
 */
#include "editor/windows/awindowmenus.h"

#include <libintl.h>
#include <string.h>

#include "editor/fileio/indexfile.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"
#include "editor/windows/awindow.h"
#include "editor/windows/awindowgui.h"
#include "editor/windows/clipedit.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/labeledit.h"
#include "toolkit/gxlistbox.h"

#define _(text) gettext(text)

// ---- Format items ----

AssetListFormat::AssetListFormat(MWindow *mwindow, AWindowGUI *gui)
    : GX_MenuItem(""), mwindow(mwindow), gui(gui) {}

// The text follows the session's format at the moment of the call. It goes stale when the format
// changes, until the owning menu calls this again.
void AssetListFormat::update() {
  set_text(mwindow->edl->session->assetlist_format ? _("Display text") : _("Display icons"));
}

// No title is set here. Two menus hold an item of this type, and each sets its own through
// AssetPopup::update or AssetListMenu::update_titles.
int AssetListFormat::handle_event() {
  gui->toggle_asset_format();
  return 1;
}

FolderListFormat::FolderListFormat(MWindow *mwindow, AWindowGUI *gui)
    : GX_MenuItem(""), mwindow(mwindow), gui(gui) {}

int FolderListFormat::handle_event() {
  gui->toggle_folder_format();
  // The title is worked out from the session's folderlist_format, so it is redone after the toggle
  // and not before.
  gui->folder_list_menu->update_titles();
  return 1;
}

// ---- The item menu ----

AssetPopupItem::AssetPopupItem(MWindow *mwindow, AssetPopup *popup, const char *text, Action action)
    : GX_MenuItem(text), mwindow(mwindow), popup(popup), action(action) {}

// Returns 1 for every action, even when nothing was picked. INFO, VIEW and DISK_REMOVE collect the
// picks again here, and the paste and match methods do so themselves; BUILD_INDEX and
// PROJECT_REMOVE use the lists as AssetPopup::update left them.
int AssetPopupItem::handle_event() {
  MainSession *session = mwindow->session;
  switch (action) {
    case INFO:
      // The asset info editor takes the first picked asset, else the clip
      // editor the first picked clip.
      popup->gui->collect_assets();
      if (session->drag_assets->total) {
        // The lock is dropped only around the call and taken again after it, so the caller gets
        // the window back locked as it was on entry. The clip branch below keeps the lock
        // throughout.
        popup->gui->unlock_window();
        mwindow->edit_asset_info(session->drag_assets->values[0]);
        popup->gui->lock_window("AssetPopupItem::handle_event info");
      } else if (session->drag_clips->total && popup->gui->awindow->clip_edit) {
        popup->gui->awindow->clip_edit->edit_clip(session->drag_clips->values[0]);
      }
      break;
    case SORT:
      popup->gui->sort_assets();
      break;
    case BUILD_INDEX:
      // Each picked asset's index file goes and the builder makes it anew.
      for (int i = 0; i < session->drag_assets->total; i++) {
        Asset *asset = session->drag_assets->values[i];
        IndexFile::delete_index(mwindow->preferences, asset);
        // The status is reset after the old file is gone and before the asset is queued, so the
        // queue never receives an asset still marked with its former index state.
        asset->index_status = INDEX_STATUS_UNTESTED;
        mwindow->queue_index(nullptr, asset);
      }
      // One start serves the whole queue, so it stands after the loop. With no assets picked it is
      // still called.
      mwindow->start_index_build();
      break;
    case VIEW:
      // The viewer shows the first picked asset or clip; its lock is taken
      // with the asset window's let go.
      popup->gui->collect_assets();
      if (session->drag_assets->total || session->drag_clips->total) {
        // Assets win over clips, and the test above makes sure one of the two pointers is set: two
        // assets and one clip picked give the first asset and a null clip. Both are read before
        // the lock is dropped, so a later change to the lists does not alter the choice.
        Asset *asset = session->drag_assets->total ? session->drag_assets->values[0] : nullptr;
        EDL *clip = asset ? nullptr : session->drag_clips->values[0];
        popup->gui->unlock_window();
        mwindow->show_vwindow();
        if (asset)
          mwindow->view_asset(asset);
        else
          mwindow->view_clip(clip);
        popup->gui->lock_window("AssetPopupItem::handle_event view");
      }
      break;
    case PASTE:
      popup->paste_assets();
      break;
    case MATCH_SIZE:
      popup->match_size();
      break;
    case MATCH_RATE:
      popup->match_rate();
      break;
    case PROJECT_REMOVE:
      // The picked lists were filled when the menu opened. The removal
      // takes the viewer's and the main window's locks, which come after
      // this window's.
      mwindow->remove_assets_from_project(1);
      break;
    case DISK_REMOVE:
      // The question lists the picked files; the removal copies the lists.
      popup->gui->collect_assets();
      popup->gui->unlock_window();
      mwindow->ask_remove_assets_from_disk(session->drag_assets, session->drag_clips);
      popup->gui->lock_window("AssetPopupItem::handle_event remove");
      break;
  }
  return 1;
}

AssetPopup::AssetPopup(MWindow *mwindow, AWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0), mwindow(mwindow), gui(gui) {}

void AssetPopup::create_objects() {
  add_item(format_item = new AssetListFormat(mwindow, gui));
  // Rows appear in the menu in this order. Each carries its own action code, so rows can be moved
  // or added without touching the enum's order. The texts are translated only when the items are
  // made.
  struct {
    const char *text;
    AssetPopupItem::Action action;
  } items[] = {{"Info...", AssetPopupItem::INFO},
               {"Sort items", AssetPopupItem::SORT},
               {"Rebuild index", AssetPopupItem::BUILD_INDEX},
               {"View", AssetPopupItem::VIEW},
               {"Paste", AssetPopupItem::PASTE},
               {"Match project size", AssetPopupItem::MATCH_SIZE},
               {"Match frame rate", AssetPopupItem::MATCH_RATE},
               {"Remove from project", AssetPopupItem::PROJECT_REMOVE},
               {"Remove from disk", AssetPopupItem::DISK_REMOVE}};
  for (auto &item : items) add_item(new AssetPopupItem(mwindow, this, _(item.text), item.action));
}

// Has to run before each opening: the rebuild and project removal actions work on the lists
// collected here.
void AssetPopup::update() {
  format_item->update();
  gui->collect_assets();
}

void AssetPopup::paste_assets() {
  // The compositor's handlers take the main window's lock while holding
  // the compositor's, so the compositor's comes first here too.
  gui->lock_window("AssetPopup::paste_assets");
  // The compositor and the main window may each be absent. Their locks are taken only when they
  // exist and released in reverse order, with the compositor pointer kept so that the same window
  // is unlocked.
  CWindowGUI *compositor = mwindow->cwindow ? mwindow->cwindow->gui : nullptr;
  if (compositor) compositor->lock_window("AssetPopup::paste_assets 1");
  if (mwindow->gui) mwindow->gui->lock_window("AssetPopup::paste_assets 2");
  gui->collect_assets();
  mwindow->paste_assets(mwindow->edl->local_session->get_selectionstart(1),
                        mwindow->edl->tracks->first, 0);
  if (mwindow->gui) mwindow->gui->unlock_window();
  if (compositor) compositor->unlock_window();
  gui->unlock_window();
  // The refresh of the list is asked for after the locks taken in this method are released.
  gui->async_update_assets();
}

// asset_to_size is handed no asset, so the picks are collected into the session first, before the
// main window's lock is taken.
void AssetPopup::match_size() {
  gui->collect_assets();
  if (mwindow->gui) mwindow->gui->lock_window("AssetPopup::match_size");
  mwindow->asset_to_size();
  if (mwindow->gui) mwindow->gui->unlock_window();
}

void AssetPopup::match_rate() {
  gui->collect_assets();
  if (mwindow->gui) mwindow->gui->lock_window("AssetPopup::match_rate");
  mwindow->asset_to_rate();
  if (mwindow->gui) mwindow->gui->unlock_window();
}

// ---- The label menu ----

LabelPopupEdit::LabelPopupEdit(MWindow *mwindow, AWindowGUI *gui)
    : GX_MenuItem(_("Edit...")), mwindow(mwindow), gui(gui) {}

int LabelPopupEdit::handle_event() {
  // The first selected entry that carries a label. The entries are as old
  // as the last refresh, so the label must still be the project's.
  Label *label = nullptr;
  // Entries without a label are passed over, and the first null entry ends the selection. With
  // three selected and only the third carrying a label, i runs over 0, 1 and 2 and the third's
  // label is used.
  for (int i = 0; !label; i++) {
    AssetPicon *picon = (AssetPicon *)gui->asset_list->get_selection(0, i);
    if (!picon) break;
    label = picon->label;
  }
  if (!label || !gui->awindow->label_edit) return 1;
  MWindowGUI *main = mwindow->gui;
  if (main) main->lock_window("LabelPopupEdit::handle_event");
  // The check and the use share one hold of the main window's lock. Letting go between them would
  // allow the label to leave the project after it had passed the check.
  if (LabelEdit::in_project(mwindow->edl, label)) gui->awindow->label_edit->edit_label(label);
  if (main) main->unlock_window();
  return 1;
}

LabelPopup::LabelPopup(MWindow *mwindow, AWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0), mwindow(mwindow), gui(gui) {}

void LabelPopup::create_objects() { add_item(new LabelPopupEdit(mwindow, gui)); }

// ---- The content-list and folder-list menus ----

AssetListSort::AssetListSort(MWindow *mwindow, AWindowGUI *gui)
    : GX_MenuItem(_("Sort items")), mwindow(mwindow), gui(gui) {}

int AssetListSort::handle_event() {
  gui->sort_assets();
  return 1;
}

AssetListMenu::AssetListMenu(MWindow *mwindow, AWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0), mwindow(mwindow), gui(gui) {}

void AssetListMenu::create_objects() {
  add_item(format_item = new AssetListFormat(mwindow, gui));
  add_item(new AssetListSort(mwindow, gui));
  // The format item is built with an empty text, so without this call it would show blank until
  // the next update.
  update_titles();
}

void AssetListMenu::update_titles() { format_item->update(); }

FolderListMenu::FolderListMenu(MWindow *mwindow, AWindowGUI *gui)
    : GX_PopupMenu(0, 0, 0, "", 0), mwindow(mwindow), gui(gui) {}

void FolderListMenu::create_objects() {
  add_item(format_item = new FolderListFormat(mwindow, gui));
  update_titles();
}

// FolderListFormat has no update method of its own, so the menu sets its text. format_item is null
// until create_objects has run, so this must not be called earlier.
void FolderListMenu::update_titles() {
  format_item->set_text(mwindow->edl->session->folderlist_format ? _("Display text")
                                                                 : _("Display icons"));
}
