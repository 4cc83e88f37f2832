// The viewer's time bar: the source's in and out points and preview
// region, without a time scale; a click moves the viewer there.
#ifndef EDITOR_WINDOWS_VTIMEBAR_H
#define EDITOR_WINDOWS_VTIMEBAR_H

#include "editor/timeline/timebar.h"

class VWindowGUI;

class VTimeBar : public TimeBar {
 public:
  VTimeBar(MWindow *mwindow, VWindowGUI *gui, int x, int y, int w, int h);
  void draw_time() override;
  void select_label(double position) override;
  EDL *get_edl() override;
  void update_preview() override;
  int resize_event();
  // The selection after a click at POSITION: with SHIFT the nearer end
  // of the selection moves there, else both do.
  static void click_selection(double position, int shift, double &start, double &end);
  VWindowGUI *gui;
};

#endif
