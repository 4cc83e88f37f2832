/*
 * Runs the resource window's event loop on a thread and owns the window with its clip and label
 * editors. create_objects has to come before the thread starts, since run returns at once without
 * a window.
 */
#include "editor/windows/awindow.h"

#include "editor/windows/awindowgui.h"
#include "editor/windows/clipedit.h"
#include "editor/windows/labeledit.h"

AWindow::AWindow(MWindow *mwindow) : Thread(1, 0, 0), mwindow(mwindow) {}

AWindow::~AWindow() {
  // The editors' dialogs end first: they ask this window to refresh.
  delete clip_edit;
  delete label_edit;
  if (gui && running()) {
    gui->set_done(0);
    join();
  }
  delete gui;
}

int AWindow::create_objects() {
  gui = new AWindowGUI(mwindow, this);
  gui->create_objects();
  gui->async_update_assets();
  clip_edit = new ClipEdit(mwindow, this, nullptr);
  label_edit = new LabelEdit(mwindow, this, nullptr);
  return 0;
}

void AWindow::run() {
  if (gui) gui->run_window();
}

void AWindow::show_window() {
  gui->lock_window("AWindow::show_window");
  gui->show_window();
  gui->raise_window();
  gui->flush();
  gui->unlock_window();
}
