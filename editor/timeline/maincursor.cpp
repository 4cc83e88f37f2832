/*
 * Keeps the insertion box in step with the selection through one flag, visible. draw() takes a new
 * position from the EDL only while the box is hidden; while it is shown, draw() reuses the stored
 * pixels, so the second inverse draw lands exactly on the first and erases it. show(), hide() and
 * the blink timer all go through draw(), and flash() then covers the stored columns.
 */
#include "editor/timeline/maincursor.h"

#include "base/units.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxresources.h"

MainCursor::MainCursor(MWindow *mwindow, MWindowGUI *gui)
    : mwindow(mwindow),
      gui(gui),
      visible(0),
      selectionstart(0),
      selectionend(0),
      zoom_sample(0),
      view_start(0),
      pixel1(0),
      pixel2(0),
      active(0),
      playing_back(0) {}

MainCursor::~MainCursor() {}

void MainCursor::create_objects() {}

void MainCursor::focus_in_event() {}

void MainCursor::focus_out_event() {
  show(0);
  flash();
}

int MainCursor::repeat_event(int64_t duration) {
  if (!active || !gui->get_has_focus()) return 0;
  // Other repeat timers of the window arrive here too; returning 0 leaves them unhandled.
  if (duration != gui->get_resources()->blink_rate) return 0;
  // A range does not blink, nor does a box already shown during playback.
  if (selectionstart != selectionend || (playing_back && visible)) return 1;
  draw(1);
  flash();
  return 1;
}

int MainCursor::draw(int do_plugintoggles) {
  TrackCanvas *canvas = gui->canvas;
  if (!canvas) return visible;
  if (!visible) {
    EDL *edl = mwindow->edl;
    selectionstart = edl->local_session->get_selectionstart(1);
    selectionend = edl->local_session->get_selectionend(1);
    zoom_sample = edl->local_session->zoom_sample;
    view_start = (double)edl->local_session->view_start;
    double rate = (double)edl->session->sample_rate;
    // At 48000 Hz, 960 samples per pixel and a view start of 20, a selection at 2 s gives 100 - 20
    // = column 80.
    pixel1 = Units::to_int64(rate * selectionstart / zoom_sample - view_start);
    pixel2 = Units::to_int64(rate * selectionend / zoom_sample - view_start);
    if (pixel1 < -10) pixel1 = -10;
    if (pixel2 > canvas->get_w() + 10) pixel2 = canvas->get_w() + 10;
    // Keeps the width at one pixel or more when the right clamp passed pixel1.
    if (pixel2 < pixel1) pixel2 = pixel1;
  }
  canvas->set_color(0xffffff);
  canvas->set_inverse();
  canvas->draw_box((int)pixel1, 0, (int)(pixel2 - pixel1 + 1),
                   canvas->get_h());
  canvas->set_opaque();
  if (do_plugintoggles) canvas->refresh_plugintoggles();
  visible = !visible;
  return visible;
}

void MainCursor::show(int do_plugintoggles) {
  if (!visible) draw(do_plugintoggles);
}

void MainCursor::hide(int do_plugintoggles) {
  if (visible) draw(do_plugintoggles);
}

void MainCursor::restore(int do_plugintoggles) {
  if (visible) {
    draw(do_plugintoggles);
    // draw() has just cleared the flag though the box is on the canvas again.
    visible = 1;
  }
}

void MainCursor::flash() {
  if (!gui->canvas) return;
  gui->canvas->flash((int)pixel1, 0, (int)(pixel2 - pixel1 + 1),
                     gui->canvas->get_h());
}

void MainCursor::update() {
  int64_t old_pixel1 = pixel1, old_pixel2 = pixel2;
  // Hiding first erases at the old columns and makes show() read the new selection.
  if (visible) hide(0);
  show(1);
  if ((old_pixel1 != pixel1 || old_pixel2 != pixel2) && gui->canvas)
    gui->canvas->flash((int)old_pixel1, 0, (int)(old_pixel2 - old_pixel1 + 1),
                       gui->canvas->get_h());
  flash();
}

void MainCursor::activate() {
  if (!active) {
    active = 1;
    gui->set_repeat(gui->get_resources()->blink_rate);
  }
}

void MainCursor::deactivate() {
  if (active) {
    active = 0;
    gui->unset_repeat(gui->get_resources()->blink_rate);
    show(0);
    flash();
  }
}
