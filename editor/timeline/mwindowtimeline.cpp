// The controller's moves of the insertion point and the view that the
// timeline's rulers and scroll bars ask for.
#include <stdint.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/localsession.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/samplescroll.h"
#include "editor/timeline/trackcanvas.h"

void MWindow::select_point(double position) {
  edl->local_session->set_selectionstart(position);
  edl->local_session->set_selectionend(position);
  update_plugin_guis();
  if (!gui) return;
  if (gui->cursor) {
    gui->cursor->hide(0);
    gui->cursor->draw(1);
  }
  if (gui->canvas) gui->canvas->flash();
  gui->flush();
}

void MWindow::samplemovement(int64_t view_start) {
  edl->local_session->view_start = view_start < 0 ? 0 : view_start;
  if (!gui) return;
  if (gui->canvas) {
    gui->canvas->draw(0, 1);
    if (gui->cursor) gui->cursor->show(1);
    gui->canvas->flash();
  }
  if (gui->timebar) gui->timebar->update(1, 1);
  if (gui->sample_scroll) gui->sample_scroll->set_position();
}
