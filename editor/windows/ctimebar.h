// The compositor's time bar: the preview range without a time scale; its
// labels and in and out points move the insertion point.
#ifndef EDITOR_WINDOWS_CTIMEBAR_H
#define EDITOR_WINDOWS_CTIMEBAR_H

#include "editor/timeline/timebar.h"

class CWindowGUI;

class CTimeBar : public TimeBar {
 public:
  CTimeBar(MWindow *mwindow, CWindowGUI *gui, int x, int y, int w, int h);
  void draw_time() override;
  void select_label(double position) override;
  EDL *get_edl() override;
  void update_preview() override;
  int resize_event();
  // Tests and drags the preview range under the main window's lock.
  int cursor_motion_event() override;
  CWindowGUI *gui;
};

#endif
