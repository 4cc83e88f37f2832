// The controller's side of the viewer, the asset info dialog and the
// removal of assets from the disk.
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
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
