#include "editor/windows/cplayback.h"

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/windows/ctracking.h"
#include "editor/windows/cwindow.h"

CPlayback::CPlayback(MWindow *mwindow, CWindow *cwindow, Canvas *output)
    : PlaybackEngine(mwindow, output), cwindow(cwindow) {}

CPlayback::~CPlayback() {
  // The render threads call this engine's hooks until playback is over.
  stop_engine();
}

void CPlayback::init_cursor() {
  MWindowGUI *gui = mwindow->gui;
  if (gui && gui->canvas) {
    gui->lock_window("CPlayback::init_cursor");
    gui->canvas->deactivate();
    gui->unlock_window();
  }
  if (cwindow->playback_cursor) cwindow->playback_cursor->start_playback(tracking_position);
}

void CPlayback::stop_cursor() {
  if (cwindow->playback_cursor) cwindow->playback_cursor->stop_playback();
}

int CPlayback::brender_available(long position) { return mwindow->brender_available(position); }
