// Running, showing and hiding a picture window that the controller keeps
// for the whole run (the compositor, the viewer): closing it only hides it,
// and the main menu's tick and the saved settings follow.
//
// Hiding keeps the program's lock order (compositor, viewer, main window):
// the window's own lock is let go before the main window's is taken, and
// taken again afterwards, so no thread holds both here.
#ifndef EDITOR_WINDOWS_WINDOWVISIBILITY_H
#define EDITOR_WINDOWS_WINDOWVISIBILITY_H

#include <functional>

class GX_MenuItem;
class GX_WindowBase;
class MainMenu;
class MainSession;
class MWindow;

class WindowVisibility {
 public:
  // SHOWN is the main session's switch of the window, ITEM the main menu's
  // entry that is ticked while it is shown.
  WindowVisibility(MWindow *mwindow, int MainSession::*shown, GX_MenuItem *MainMenu::*item);

  // The window's event loop, on the calling thread; nothing without one.
  void run(GX_WindowBase *window);
  // Shows and raises WINDOW under its lock, taken at LOCATION; returns once
  // the server has done so.
  void show(GX_WindowBase *window, const char *location);
  // From WINDOW's close handler, with its lock held: hides it, clears the
  // switch, lets go of the lock, runs UNLOCKED (for what must not hold the
  // window's lock), unticks the menu entry under the main window's lock
  // (taken at MAIN_LOCATION), saves the settings and takes the window's
  // lock again at LOCATION.
  void hide(GX_WindowBase *window, const char *main_location, const char *location,
            const std::function<void()> &unlocked = nullptr);

 private:
  MWindow *mwindow;
  int MainSession::*shown;
  GX_MenuItem *MainMenu::*item;
};

#endif
