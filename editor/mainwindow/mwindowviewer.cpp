// The controller's side of the viewer.
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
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
