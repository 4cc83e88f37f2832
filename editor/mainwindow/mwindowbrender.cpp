// The main controller's side of background rendering: the renderer is made
// and ended as the preferences say, restarted after every change of the
// project, stopped for a foreground render, asked by playback which frames
// it finished, and its progress is shown in the time bar. The user sets
// where it starts.
#include <string.h>

#include "base/mutex.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "editor/render/brender.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxwindowbase.h"

void MWindow::init_brender() {
  if (!preferences) return;
  brender_lock->lock("MWindow::init_brender");
  if (preferences->use_brender && brender) {
    brender->restart(edl);
  } else if (preferences->use_brender) {
    brender = new BRender(this);
    // The time bar is redrawn by the main window's own thread, woken by a
    // message, so the renderer never waits for the window's lock.
    brender->progress_changed = [this]() {
      if (!gui || !brender_atom) return;
      xatom_event event;
      memset(&event, 0, sizeof(event));
      event.message_type = (Atom)brender_atom;
      event.format = 32;
      gui->send_custom_xatom(&event);
    };
    if (brender->initialize(brender_program)) {
      delete brender;
      brender = nullptr;
    } else if (edl) {
      brender->restart(edl);
    }
    if (session) session->brender_end = 0;
  } else if (brender) {
    delete brender;
    brender = nullptr;
    if (session) session->brender_end = 0;
  }
  brender_lock->unlock();
}

void MWindow::restart_brender() {
  brender_lock->lock("MWindow::restart_brender");
  if (brender && edl) brender->restart(edl);
  brender_lock->unlock();
}

void MWindow::stop_brender() {
  brender_lock->lock("MWindow::stop_brender");
  if (brender) brender->stop();
  brender_lock->unlock();
}

void MWindow::set_brender_start() {
  if (!edl) return;
  edl->session->brender_start = edl->local_session->get_selectionstart();
  restart_brender();
  if (gui && gui->canvas) {
    gui->canvas->draw_overlays();
    gui->canvas->flash();
  }
}

int MWindow::brender_available(int64_t frame) {
  brender_lock->lock("MWindow::brender_available 1");
  int result = brender ? brender->frame_rendered(frame) : 0;
  brender_lock->unlock();
  return result;
}

void MWindow::brender_frames(Asset *asset) {
  brender_lock->lock("MWindow::brender_frames");
  if (brender && asset)
    strncpy(asset->path, brender->frame_prefix().c_str(),
            sizeof(asset->path) - 1);
  brender_lock->unlock();
}

void MWindow::redraw_brender() {
  brender_lock->lock("MWindow::redraw_brender");
  double end = brender ? brender->done_seconds() : 0;
  brender_lock->unlock();
  if (session) session->brender_end = end;
  if (gui && gui->timebar) gui->timebar->update(1, 0);
}
