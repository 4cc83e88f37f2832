// The viewer's canvas: the source's frame at the viewer's own size, no
// scroll bars, the drop highlight while an asset is dragged over it.
#ifndef EDITOR_WINDOWS_VWINDOWCANVAS_H
#define EDITOR_WINDOWS_VWINDOWCANVAS_H

#include "editor/windows/canvas.h"

class VWindowGUI;

class VWindowCanvas : public Canvas {
 public:
  VWindowCanvas(MWindow *mwindow, VWindowGUI *gui);
  void zoom_resize_window(float percentage) override;
  void draw_overlays() override;
  int get_fullscreen() override;
  void set_fullscreen(int value) override;
  void close_source() override;
  void draw_refresh() override;
  MWindow *mwindow;
  VWindowGUI *gui;
};

#endif
