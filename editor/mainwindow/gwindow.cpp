/*
 * Runs the overlays window's event loop on a thread of its own; the destructor ends that loop and
 * joins the thread before it deletes the window the loop uses.
 */
#include "editor/mainwindow/gwindow.h"

#include "editor/mainwindow/gwindowgui.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"

GWindow::GWindow(MWindow *mwindow)
    : Thread(1, 0, 0), mwindow(mwindow), gui(nullptr) {}

GWindow::~GWindow() {
  if (gui && running()) {
    gui->set_done(0);
    join();
  }
  delete gui;
}

void GWindow::create_objects() {
  int w, h;
  GWindowGUI::calculate_extents(mwindow->gui, &w, &h);
  gui = new GWindowGUI(mwindow, w, h);
  gui->create_objects();
}

void GWindow::run() { gui->run_window(); }
