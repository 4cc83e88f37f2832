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
#include "editor/timeline/patchbay.h"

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
  // The level window's meters, then the patch bay's track meters, each
  // under its own window's lock; the compositor's and the viewer's join
  // here with their windows.
  if (lwindow && lwindow->gui) {
    lwindow->gui->lock_window("MWindow::reset_meters 3");
    lwindow->gui->panel->reset_meters();
    lwindow->gui->unlock_window();
  }
  if (gui && gui->patchbay) {
    gui->lock_window("MWindow::reset_meters 4");
    gui->patchbay->reset_meters();
    gui->unlock_window();
  }
}

void MWindow::init_lwindow() {
  if (lwindow) return;
  lwindow = new LevelWindow(this);
  lwindow->create_objects();
}

void MWindow::show_raised(GX_Window *window, const char *location) {
  window->lock_window(location);
  window->show_window();
  window->raise_window();
  window->flush();
  window->unlock_window();
}

void MWindow::show_lwindow() {
  session->show_lwindow = 1;
  if (lwindow && lwindow->gui) show_raised(lwindow->gui, "MWindow::show_lwindow");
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
  lwindow->gui->lock_window("Tracking::stop_meters 3");
  lwindow->gui->panel->stop_meters();
  lwindow->gui->unlock_window();
}
