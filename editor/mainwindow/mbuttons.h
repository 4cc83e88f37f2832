// The main window's button bar: the transport row driving the compositor's
// playback and the editing row, side by side under the menu bar.
#ifndef EDITOR_MAINWINDOW_MBUTTONS_H
#define EDITOR_MAINWINDOW_MBUTTONS_H

#include "editor/mainwindow/editpanel.h"
#include "editor/mainwindow/playtransport.h"
#include "toolkit/gxsubwindow.h"

class MainEditing;
class MainTransport;
class MWindow;
class MWindowGUI;

class MButtons : public GX_SubWindow {
 public:
  MButtons(MWindow *mwindow, MWindowGUI *gui);
  ~MButtons() override;

  void create_objects();
  // Offers the key to the transport; the main window's own keys come after.
  int keypress_event() override;
  // The editing row's toggles follow the project.
  void update();
  int resize_event();
  // Buttons that pass the bar's right edge give way, the last ones first;
  // their keys and menu entries stay.
  void fit_buttons();

  MWindow *mwindow;
  MWindowGUI *gui;
  MainTransport *transport = nullptr;
  MainEditing *edit = nullptr;
};

// The rewind and end buttons also move the insertion point.
class MainTransport : public PlayTransport {
 public:
  MainTransport(MWindow *mwindow, MButtons *mbuttons, int x, int y);
  void goto_start() override;
  void goto_end() override;
};

class MainEditing : public EditPanel {
 public:
  MainEditing(MWindow *mwindow, MButtons *mbuttons, int x, int y);
};

#endif
