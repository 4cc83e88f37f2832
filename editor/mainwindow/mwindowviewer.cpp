// The controller's side of the viewer, the asset info dialog and the
// removal of assets from the project and the disk.
#include <libintl.h>
#include <string.h>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/mainundo.h"
#include "editor/windows/assetedit.h"
#include "editor/windows/assetremove.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"

void MWindow::init_vwindow() {
  if (vwindow) return;
  vwindow = new VWindow(this);
  vwindow->create_objects();
}

void MWindow::show_vwindow() {
  session->show_vwindow = 1;
  if (vwindow) vwindow->show_window();
  if (gui && gui->mainmenu && gui->mainmenu->show_vwindow) {
    gui->lock_window("MWindow::show_vwindow");
    gui->mainmenu->show_vwindow->set_checked(1);
    gui->unlock_window();
  }
}

void MWindow::view_asset(Asset *asset) {
  if (!vwindow || !asset) return;
  vwindow->gui->lock_window("MWindow::view_asset");
  vwindow->change_source(asset);
  vwindow->gui->unlock_window();
}

void MWindow::view_clip(EDL *clip) {
  if (!vwindow) return;
  vwindow->gui->lock_window("MWindow::view_clip");
  vwindow->change_source(clip);
  vwindow->gui->unlock_window();
}

void MWindow::edit_asset_info(Asset *asset) {
  if (!asset) return;
  if (!asset_edit) asset_edit = new AssetEdit(this);
  asset_edit->edit_asset(asset);
}

void MWindow::ask_remove_assets_from_disk(ArrayList<Asset *> *assets,
                                          ArrayList<EDL *> *clips) {
  if (!asset_remove) asset_remove = new AssetRemoveThread(this);
  asset_remove->start_removal(assets, clips);
}

// VALUE appended to LIST unless it is there already.
template <class T>
static void append_once(ArrayList<T> &list, T value) {
  for (int i = 0; i < list.total; i++)
    if (list.values[i] == value) return;
  list.append(value);
}

void MWindow::remove_assets_from_project(int push_undo) {
  remove_assets_from_project(push_undo, session->drag_assets,
                             session->drag_clips);
}

void MWindow::remove_assets_from_project(int push_undo,
                                         ArrayList<Asset *> *assets,
                                         ArrayList<EDL *> *clips) {
  if (!edl) return;
  // The viewer lets go of a source that goes: a picked clip it borrows, or
  // a picked asset its own copy is of. Its lock comes before the main
  // window's.
  if (vwindow && vwindow->gui) {
    vwindow->gui->lock_window("MWindow::remove_assets_from_project 1");
    int drop = 0;
    EDL *shown = vwindow->get_edl();
    Asset *copy = vwindow->get_asset();
    for (int i = 0; clips && i < clips->total; i++)
      if (shown && edl->vwindow_edl_shared && shown == clips->values[i])
        drop = 1;
    for (int i = 0; assets && i < assets->total; i++)
      if (copy && assets->values[i] &&
          !strcmp(copy->path, assets->values[i]->path))
        drop = 1;
    if (drop) vwindow->remove_source();
    vwindow->gui->unlock_window();
  }
  if (gui) gui->lock_window("MWindow::remove_assets_from_project 2");
  // Only what is still the project's goes: the lists were picked before
  // and an undo may have replaced the project meanwhile.
  ArrayList<Asset *> gone_assets;
  for (int i = 0; assets && i < assets->total; i++)
    for (Asset *a = edl->assets->first; a; a = a->next)
      if (a == assets->values[i]) {
        append_once(gone_assets, a);
        break;
      }
  ArrayList<EDL *> gone_clips;
  for (int i = 0; clips && i < clips->total; i++)
    for (int j = 0; j < edl->clips.total; j++)
      if (edl->clips.values[j] == clips->values[i]) {
        append_once(gone_clips, clips->values[i]);
        break;
      }
  for (int i = 0; i < gone_assets.total; i++)
    remove_asset_from_caches(gone_assets.values[i]);
  edl->remove_from_project(&gone_assets);
  edl->remove_from_project(&gone_clips);
  edit_save_backup();
  if (push_undo && undo) undo->update_undo(gettext("remove assets"), LOAD_ALL);
  if (gui) {
    gui->update(1, 1, 1, 1, 0, 1, 0);
    gui->unlock_window();
  }
  restart_brender();
  edit_update_assets();
  sync_parameters(CHANGE_ALL);
}
