/*
 * Draws the viewer's picture and fits the viewer's window to a zoom. A redraw asks the viewer for
 * its source, scales the inherited refresh frame into the cleared canvas and lays the drop
 * highlight on top. The fullscreen and highlight switches live in the main session, where the
 * viewer's window uses them too.
 */
#include "editor/windows/vwindowcanvas.h"

#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "toolkit/gxwindowbase.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowgui.h"

VWindowCanvas::VWindowCanvas(MWindow *mwindow, VWindowGUI *gui)
    : Canvas(mwindow, gui, mwindow->theme->vcanvas_x, mwindow->theme->vcanvas_y,
             mwindow->theme->vcanvas_w, mwindow->theme->vcanvas_h, 0, 0, 0, 0, 0, 1),
      mwindow(mwindow),
      gui(gui) {}

// The window changes by the difference between the wanted canvas and the theme's present one: a
// window 600 wide with a canvas of 400 becomes 1000 wide for a canvas of 800. Without a source the
// project's EDL gives the proportions.
void VWindowCanvas::zoom_resize_window(float percentage) {
  EDL *edl = gui->vwindow->get_edl();
  if (!edl) edl = mwindow->edl;
  int w = 0, h = 0;
  calculate_sizes(edl->get_aspect_ratio(), get_output_w(edl), get_output_h(edl), percentage, w, h);
  Theme *theme = mwindow->theme;
  int new_w = gui->get_w() + w - theme->vcanvas_w;
  int new_h = gui->get_h() + h - theme->vcanvas_h;
  gui->resize_window(new_w, new_h);
  gui->resize_event(new_w, new_h);
}

void VWindowCanvas::draw_overlays() {
  if (!mwindow->session->vcanvas_highlighted) return;
  GX_WindowBase *window = get_canvas();
  if (!window) return;
  window->set_color(0xffffff);
  window->set_inverse();
  window->draw_rectangle(0, 0, window->get_w(), window->get_h());
  window->draw_rectangle(1, 1, window->get_w() - 2, window->get_h() - 2);
  // Ends the inverse mode, so that later drawing on this canvas is plain again.
  window->set_opaque();
}

int VWindowCanvas::get_fullscreen() { return mwindow->session->vwindow_fullscreen; }

void VWindowCanvas::set_fullscreen(int value) { mwindow->session->vwindow_fullscreen = value; }

void VWindowCanvas::close_source() { gui->vwindow->remove_source(); }

void VWindowCanvas::draw_refresh() {
  GX_WindowBase *window = get_canvas();
  // With the window's lock held, which guards the refresh frame against
  // the video driver.
  if (!window || window->get_video_on()) return;
  window->clear_box(0, 0, window->get_w(), window->get_h());
  EDL *edl = gui->vwindow->get_edl();
  if (edl && refresh_frame) {
    float ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2;
    get_transfers(edl, ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2, -1, -1);
    // An empty rectangle on either side leaves nothing to scale, so only the cleared background
    // and the highlight are shown.
    if (cx2 > cx1 && cy2 > cy1 && ox2 > ox1 && oy2 > oy1)
      window->draw_vframe(refresh_frame, (int)cx1, (int)cy1, (int)(cx2 - cx1), (int)(cy2 - cy1),
                          (int)ox1, (int)oy1, (int)(ox2 - ox1), (int)(oy2 - oy1));
  }
  draw_overlays();
  window->flash();
}
