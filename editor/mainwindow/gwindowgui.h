// The overlays window, "Vizavuv: Overlays": fifteen check boxes for what
// the timeline draws, the same switches as the View menu, kept in step
// with it.
#ifndef EDITOR_MAINWINDOW_GWINDOWGUI_H
#define EDITOR_MAINWINDOW_GWINDOWGUI_H

#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class GWindowGUI;
class GWindowToggle;
class MWindow;

#define GWINDOW_TOGGLES 15

// The switches that are not automation types.
#define NONAUTOTOGGLES_ASSETS 0
#define NONAUTOTOGGLES_TITLES 1
#define NONAUTOTOGGLES_TRANSITIONS 2
#define NONAUTOTOGGLES_PLUGIN_AUTOS 3

// One switch: an automation type, or one of the four others.
struct GWindowSwitch {
  int is_automation;
  int toggle_target;
  const char *text;
};

class GWindowGUI : public GX_Window {
 public:
  GWindowGUI(MWindow *mwindow, int w, int h);
  ~GWindowGUI() override;

  // The size that fits the fifteen boxes, measured on WINDOW.
  static void calculate_extents(GX_WindowBase *window, int *w, int *h);
  void create_objects();
  // Sets every box from the project; with USE_LOCK under this window's lock.
  void update_toggles(int use_lock);
  // The main menu's checks follow this window's.
  void update_mwindow();
  int translation_event() override;
  int close_event() override;
  int keypress_event() override;

  // The switches in the order of the window and the View menu.
  static const GWindowSwitch switches[GWINDOW_TOGGLES];

  MWindow *mwindow;
  GWindowToggle *toggles[GWINDOW_TOGGLES];
};

class GWindowToggle : public GX_CheckBox {
 public:
  GWindowToggle(MWindow *mwindow, GWindowGUI *gui, int x, int y,
                const GWindowSwitch &which);
  int handle_event() override;
  // Sets the box from its switch.
  void update();
  // The switch's stored value and a way to store one.
  static int get_setting(MWindow *mwindow, const GWindowSwitch &which);
  static void set_setting(MWindow *mwindow, const GWindowSwitch &which,
                          int value);

  MWindow *mwindow;
  GWindowGUI *gui;
  GWindowSwitch which;
};

#endif
