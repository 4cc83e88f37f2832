// The main window's horizontal scroll bar: its position is the timeline's
// first visible column, its length the project's width in pixels.
#ifndef EDITOR_TIMELINE_SAMPLESCROLL_H
#define EDITOR_TIMELINE_SAMPLESCROLL_H

#include "toolkit/gxscrollbar.h"

class MWindow;
class MWindowGUI;

class SampleScroll : public GX_ScrollBar {
 public:
  SampleScroll(MWindow *mwindow, MWindowGUI *gui, int x, int y, int w);
  ~SampleScroll() override;

  // Length, position and handle from the project and the view.
  void set_position();
  int resize_event();
  int handle_event() override;

  MWindow *mwindow;
  MWindowGUI *gui;
};

#endif
