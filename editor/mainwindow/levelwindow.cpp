/*
 * Runs the levels window on its own thread, with a single meter panel that follows the window's
 * height. Position and size are kept in the main session, where the constructor finds them again.
 * Closing only hides the window and clears its check in the main menu; the destructor is what ends
 * the event loop.
 */
#include "editor/mainwindow/levelwindow.h"

#include <libintl.h>

#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"

#define _(text) gettext(text)

LevelWindow::LevelWindow(MWindow *mwindow)
    : Thread(1, 0, 0), mwindow(mwindow) {}

LevelWindow::~LevelWindow() {
  if (gui && running()) {
    gui->set_done(0);
    join();
  }
  delete gui;
}

void LevelWindow::create_objects() {
  gui = new LevelWindowGUI(mwindow, this);
  gui->create_objects();
}

void LevelWindow::run() {
  // Without create_objects there is no window, and the thread ends at once.
  if (gui) gui->run_window();
}

LevelWindowGUI::LevelWindowGUI(MWindow *mwindow, LevelWindow *thread)
    : GX_Window(_("Vizavuv: Levels"), mwindow->session->lwindow_x,
                mwindow->session->lwindow_y, mwindow->session->lwindow_w,
                mwindow->session->lwindow_h, 10, 10, 1, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

LevelWindowGUI::~LevelWindowGUI() { delete panel; }

void LevelWindowGUI::create_objects() {
  mwindow->theme->draw_lwindow_bg(this);
  // Leaves 5 pixels above and below: a window 300 high gets a panel 290 high. resize_event
  // subtracts the same 10, so change both together. The channel count is read only here.
  panel = new MeterPanel(mwindow, this, 5, 5, get_h() - 10,
                         mwindow->edl->session->audio_channels, 1, 0);
  panel->create_objects();
}

int LevelWindowGUI::resize_event(int w, int h) {
  MainSession *session = mwindow->session;
  // Dragging the left or top edge moves the window as well, so the position is stored along with
  // the size.
  session->lwindow_x = get_x();
  session->lwindow_y = get_y();
  session->lwindow_w = w;
  session->lwindow_h = h;
  mwindow->theme->draw_lwindow_bg(this);
  panel->reposition_window(panel->x, panel->y, h - 10);
  GX_Window::resize_event(w, h);
  return 1;
}

int LevelWindowGUI::translation_event() {
  mwindow->session->lwindow_x = get_x();
  mwindow->session->lwindow_y = get_y();
  return 0;
}

int LevelWindowGUI::keypress_event() {
  int key = get_keypress();
  if (key == 'w' || key == 'W') return close_event();
  return 0;
}

int LevelWindowGUI::close_event() {
  hide_window();
  // The session and the settings are the main window's: they change and
  // are saved under its lock, as its own menu changes and reads them.
  if (mwindow->gui) mwindow->gui->lock_window("LevelWindowGUI::close_event");
  mwindow->session->show_lwindow = 0;
  // The menu may not exist yet, and its check has to be cleared here because the closing did not
  // come from the menu item.
  if (mwindow->gui && mwindow->gui->mainmenu &&
      mwindow->gui->mainmenu->show_lwindow)
    mwindow->gui->mainmenu->show_lwindow->set_checked(0);
  mwindow->save_defaults();
  if (mwindow->gui) mwindow->gui->unlock_window();
  return 1;
}
