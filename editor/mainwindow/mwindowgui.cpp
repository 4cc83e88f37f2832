#include "editor/mainwindow/mwindowgui.h"

#include <libintl.h>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxresources.h"

#define _(text) gettext(text)

MWindowGUI::MWindowGUI(MWindow *mwindow)
    : GX_Window(_("Vizavuv: Program"), mwindow->session->mwindow_x,
                mwindow->session->mwindow_y, mwindow->session->mwindow_w,
                mwindow->session->mwindow_h, 100, 100, 1, 1, 1),
      mwindow(mwindow),
      view_w(0),
      view_h(0) {}

MWindowGUI::~MWindowGUI() { delete_timeline(); }

void MWindowGUI::create_objects() {
  lock_window("MWindowGUI::create_objects");
  draw_layout();
  create_timeline();
  unlock_window();
}

void MWindowGUI::draw_layout() {
  Theme *theme = mwindow->theme;
  if (theme) {
    theme->get_mwindow_sizes(this, get_w(), get_h());
    theme->draw_mwindow_bg(this);
    view_w = theme->mcanvas_w;
    view_h = theme->mcanvas_h;
  }
  set_color(get_resources()->get_bg_color());
  draw_box(0, 0, get_w(), get_h());
  if (theme) {
    // The areas the timeline's widgets will fill.
    set_color(0x202020);
    draw_box(theme->mcanvas_x, theme->mcanvas_y, theme->mcanvas_w,
             theme->mcanvas_h);
    set_color(0x9c9c70);
    draw_box(theme->patchbay_x, theme->patchbay_y, theme->patchbay_w,
             theme->patchbay_h);
    draw_box(theme->mtimebar_x, theme->mtimebar_y, theme->mtimebar_w,
             theme->mtimebar_h);
    set_color(0x000000);
    draw_text(theme->mstatus_message_x,
              theme->mstatus_y + get_text_ascent(MEDIUMFONT) + 2,
              _("Welcome to Vizavuv."));
  }
  flash();
}

int MWindowGUI::update(int scrollbars, int canvas, int timebar, int zoombar,
                       int patchbay, int clock, int buttonbar) {
  if (update_timeline(scrollbars, canvas, timebar)) return 0;
  draw_layout();
  return 0;
}

int MWindowGUI::close_event() {
  mwindow->quit();
  return 1;
}

int MWindowGUI::resize_event(int w, int h) {
  mwindow->session->mwindow_w = w;
  mwindow->session->mwindow_h = h;
  GX_Window::resize_event(w, h);
  draw_layout();
  resize_timeline();
  return 1;
}

int MWindowGUI::translation_event() {
  mwindow->session->mwindow_x = get_x();
  mwindow->session->mwindow_y = get_y();
  return 0;
}

void MWindowGUI::save_defaults(GX_Hash *defaults) {}
