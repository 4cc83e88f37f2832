/*
 * Runs, shows and hides a window for its controller. Pointers to members pick the session switch
 * and menu entry, so the same code serves different windows, and both are looked up only when a
 * window is hidden.
 */
#include "editor/windows/windowvisibility.h"

#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "toolkit/gxmenuitem.h"
#include "toolkit/gxwindowbase.h"

WindowVisibility::WindowVisibility(MWindow *mwindow, int MainSession::*shown,
                                   GX_MenuItem *MainMenu::*item)
    : mwindow(mwindow), shown(shown), item(item) {}

void WindowVisibility::run(GX_WindowBase *window) {
  if (window) window->run_window();
}

void WindowVisibility::show(GX_WindowBase *window, const char *location) {
  window->lock_window(location);
  window->show_window();
  window->raise_window();
  // Every window has its own connection: waiting until the server has
  // raised this one keeps it under the windows shown after it.
  window->sync_display();
  window->unlock_window();
}

void WindowVisibility::hide(GX_WindowBase *window, const char *main_location, const char *location,
                            const std::function<void()> &unlocked) {
  window->hide_window();
  // Cleared before save_defaults() below, so that the settings are saved with the window already
  // marked as hidden.
  mwindow->session->*shown = 0;
  window->unlock_window();
  if (unlocked) unlocked();
  if (MWindowGUI *main = mwindow->gui) {
    main->lock_window(main_location);
    // The menu and its entry can both be null, in which case there is nothing to untick.
    if (main->mainmenu && main->mainmenu->*item) (main->mainmenu->*item)->set_checked(0);
    main->unlock_window();
  }
  // Saved while neither window's lock is held by this method.
  mwindow->save_defaults();
  window->lock_window(location);
}
