// The main window's vertical scroll bar: its position is the first pixel
// row of the tracks shown.
#ifndef EDITOR_TIMELINE_TRACKSCROLL_H
#define EDITOR_TIMELINE_TRACKSCROLL_H

#include "toolkit/gxscrollbar.h"

class MWindow;
class MWindowGUI;

class TrackScroll : public GX_ScrollBar {
 public:
  TrackScroll(MWindow *mwindow, MWindowGUI *gui, int x, int y, int h);
  ~TrackScroll() override;

  int resize_event();
  int handle_event() override;

  MWindow *mwindow;
  MWindowGUI *gui;
};

#endif
