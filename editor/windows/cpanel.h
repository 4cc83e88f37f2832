// The column of toggles beside the compositor's picture: the seven
// operations (protect, magnify, mask, camera, projector, crop, eyedropper),
// the tool window and the safe regions.
#ifndef EDITOR_WINDOWS_CPANEL_H
#define EDITOR_WINDOWS_CPANEL_H

#include "toolkit/gxtoggle.h"

class CPanel;
class CWindowGUI;
class MWindow;

#define CPANEL_OPERATIONS 9

class CPanelToggle : public GX_Toggle {
 public:
  CPanelToggle(MWindow *mwindow, CPanel *panel, int index, int x, int y, int value);
  int handle_event() override;
  MWindow *mwindow;
  CPanel *panel;
  int index;
};

class CPanel {
 public:
  CPanel(MWindow *mwindow, CWindowGUI *gui, int x, int y, int w, int h);
  void create_objects();
  void reposition_buttons(int x, int y);
  void set_operation(int operation);

  MWindow *mwindow;
  CWindowGUI *gui;
  int x, y, w, h;
  CPanelToggle *operation[CPANEL_OPERATIONS] = {};
};

#endif
