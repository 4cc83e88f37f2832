/*
 * Answers the Shift+R menu item, reusing the Render kept in mwindow so that later choices find the
 * same object.
 */
#include "editor/render/renderitem.h"

#include "editor/mainwindow/mwindow.h"
#include "editor/render/render.h"

RenderItem::RenderItem(MWindow *mwindow)
    : GX_MenuItem("Render...", "Shift+R", 'R'), mwindow(mwindow) {
  set_shift(1);
}

int RenderItem::handle_event() {
  if (!mwindow->render) mwindow->render = new Render(mwindow);
  mwindow->render->start_interactive();
  return 1;
}
