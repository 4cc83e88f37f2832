// The controller's side of the transport, the meters and the levels
// window.
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/playtransport.h"
#include "editor/timeline/patchbay.h"
#include "editor/windows/awindow.h"
#include "editor/windows/cplayback.h"
#include "editor/windows/cwindow.h"

// Borrowed from the compositor window: init_playback sets the pointer and delete_playback clears
// it, so callers must not keep it beyond that or delete it.
PlaybackEngine *MWindow::cwindow_engine() { return compositor_engine; }

// A second call keeps the existing window and returns 0, which lets init_playback call this
// whether or not the compositor is already up.
int MWindow::init_compositor() {
  if (cwindow) return 0;
  cwindow = new CWindow(this);
  return cwindow->create_objects();
}

void MWindow::show_cwindow() {
  session->show_cwindow = 1;
  if (cwindow) cwindow->show_window();
  if (gui && gui->mainmenu && gui->mainmenu->show_cwindow) {
    // The main window's lock covers only the menu tick; the compositor is shown before it is
    // taken.
    gui->lock_window("MWindow::show_cwindow");
    gui->mainmenu->show_cwindow->set_checked(1);
    gui->unlock_window();
  }
}

void MWindow::init_awindow() {
  if (awindow) return;
  awindow = new AWindow(this);
  awindow->create_objects();
}

void MWindow::show_awindow() {
  session->show_awindow = 1;
  if (awindow) awindow->show_window();
  if (gui && gui->mainmenu && gui->mainmenu->show_awindow) {
    gui->lock_window("MWindow::show_awindow");
    gui->mainmenu->show_awindow->set_checked(1);
    gui->unlock_window();
  }
}

// The main window's transport gets the compositor's own engine, so both windows control the same
// playback. The compositor has to exist first because it supplies that engine.
void MWindow::init_playback() {
  init_compositor();
  compositor_engine = cwindow->playback_engine;
  if (gui && gui->mbuttons && gui->mbuttons->transport)
    gui->mbuttons->transport->set_engine(compositor_engine);
}

void MWindow::delete_playback() {
  if (!cwindow) return;
  // The transport and compositor_engine let go of the engine before the window is deleted. A press
  // that arrives afterwards finds a null engine and handle_transport returns at once.
  if (gui && gui->mbuttons && gui->mbuttons->transport)
    gui->mbuttons->transport->set_engine(nullptr);
  compositor_engine = nullptr;
  // Stopping waits for the tracker, which locks the windows: the caller
  // holds none.
  delete cwindow;
  // With the pointer null, a repeated delete_playback does nothing and init_compositor can build a
  // new window.
  cwindow = nullptr;
}

// Stops the engine but leaves the window and the pointers to it in place; delete_playback is still
// what takes them down.
void MWindow::stop_playback_for_quit() {
  if (cwindow && cwindow->playback_engine)
    cwindow->playback_engine->stop_engine();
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
  // The level window's lock has been released by now, so this function never holds both locks at
  // once.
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

// WINDOW must not be null. All the steps run under a single hold of its lock, with LOCATION naming
// the holder.
void MWindow::show_raised(GX_Window *window, const char *location) {
  window->lock_window(location);
  window->show_window();
  window->raise_window();
  window->flush();
  window->unlock_window();
}

void MWindow::show_lwindow() {
  session->show_lwindow = 1;
  if (lwindow && lwindow->gui)
    show_raised(lwindow->gui, "MWindow::show_lwindow");
  if (gui && gui->mainmenu && gui->mainmenu->show_lwindow)
    gui->mainmenu->show_lwindow->set_checked(1);
}

// LEVELS goes to the panel unchanged. Without a level window the call does nothing, so the caller
// need not check for one.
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
