// The controller's side of the transport, the meters and the levels
// window.
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainplayback.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/playtransport.h"

PlaybackEngine *MWindow::cwindow_engine() { return compositor_engine; }

void MWindow::init_playback() {
  if (!compositor_engine) {
    compositor_engine = new MainPlayback(this);
    compositor_engine->create_objects();
  }
  if (gui && gui->mbuttons && gui->mbuttons->transport)
    gui->mbuttons->transport->set_engine(compositor_engine);
}

void MWindow::delete_playback() {
  if (!compositor_engine) return;
  if (gui && gui->mbuttons && gui->mbuttons->transport)
    gui->mbuttons->transport->set_engine(nullptr);
  // Stopping waits for the tracker, which locks the main window.
  delete compositor_engine;
  compositor_engine = nullptr;
}

void MWindow::reset_meters() {
  // The compositor's, the viewer's and the patch bay's meters join here
  // with their windows.
  if (lwindow && lwindow->gui) {
    lwindow->gui->lock_window("MWindow::reset_meters");
    lwindow->gui->panel->reset_meters();
    lwindow->gui->unlock_window();
  }
}

void MWindow::init_lwindow() {
  if (lwindow) return;
  lwindow = new LevelWindow(this);
  lwindow->create_objects();
  if (session->show_lwindow) show_lwindow();
  lwindow->start();
}

void MWindow::show_lwindow() {
  if (!lwindow) return;
  session->show_lwindow = 1;
  lwindow->gui->lock_window("MWindow::show_lwindow");
  lwindow->gui->show_window();
  lwindow->gui->raise_window();
  lwindow->gui->flush();
  lwindow->gui->unlock_window();
  if (gui && gui->mainmenu && gui->mainmenu->show_lwindow)
    gui->mainmenu->show_lwindow->set_checked(1);
}

void MWindow::update_lwindow_meters(double *levels) {
  if (!lwindow || !lwindow->gui) return;
  lwindow->gui->lock_window("Tracking::update_meters 2");
  lwindow->gui->panel->update(levels);
  lwindow->gui->unlock_window();
}

void MWindow::stop_lwindow_meters() {
  if (!lwindow || !lwindow->gui) return;
  lwindow->gui->lock_window("Tracking::stop_meters 2");
  lwindow->gui->panel->stop_meters();
  lwindow->gui->unlock_window();
}
