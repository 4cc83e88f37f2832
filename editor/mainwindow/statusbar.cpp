#include "editor/mainwindow/statusbar.h"

#include <libintl.h>

#include "editor/mainwindow/mainprogress.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxprogress.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

StatusBar::StatusBar(MWindow *mwindow, MWindowGUI *gui)
    : GX_SubWindow(mwindow->theme->mstatus_x, mwindow->theme->mstatus_y,
                   mwindow->theme->mstatus_w, mwindow->theme->mstatus_h),
      mwindow(mwindow),
      gui(gui),
      status_text(nullptr),
      main_progress(nullptr),
      cancel(nullptr) {}

StatusBar::~StatusBar() {}

void StatusBar::create_objects() {
  Theme *theme = mwindow->theme;
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  add_subwindow(status_text = new GX_Title(theme->mstatus_message_x,
                                           theme->mstatus_message_y, "",
                                           MEDIUMFONT, theme->message_normal));
  add_subwindow(main_progress = new GX_ProgressBar(
                    theme->mstatus_progress_x, theme->mstatus_progress_y,
                    theme->mstatus_progress_w, theme->mstatus_progress_w, 1));
  add_subwindow(cancel = new StatusBarCancel(mwindow, theme->mstatus_cancel_x,
                                             theme->mstatus_cancel_y));
  default_message();
  flash();
}

int StatusBar::resize_event(int w, int h) {
  Theme *theme = mwindow->theme;
  reposition_window(theme->mstatus_x, theme->mstatus_y, theme->mstatus_w,
                    theme->mstatus_h);
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  status_text->reposition(theme->mstatus_message_x, theme->mstatus_message_y);
  main_progress->reposition_window(theme->mstatus_progress_x,
                                   theme->mstatus_progress_y);
  cancel->reposition_window(theme->mstatus_cancel_x, theme->mstatus_cancel_y);
  flash();
  return 0;
}

void StatusBar::default_message() {
  status_text->set_color(mwindow->theme->message_normal);
  set_message(_("Welcome to Vizavuv."));
}

void StatusBar::set_message(const char *text) {
  message = text ? text : "";
  status_text->update(message.c_str());
}

void StatusBar::show_message(const char *text, int color) {
  status_text->set_color(color < 0 ? mwindow->theme->message_normal : color);
  set_message(text);
}

StatusBarCancel::StatusBarCancel(MWindow *mwindow, int x, int y)
    : GX_Button(x, y, mwindow->theme->statusbar_cancel_data), mwindow(mwindow) {
  set_tooltip(_("Cancel operation"));
}

int StatusBarCancel::handle_event() {
  if (mwindow->mainprogress) mwindow->mainprogress->cancelled = 1;
  return 1;
}
