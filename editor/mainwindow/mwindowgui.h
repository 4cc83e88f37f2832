// The program's main window, titled "Vizavuv: Program", at the session's
// main-window geometry. It lays itself out from the theme; closing it
// through the window manager quits the editor.
#ifndef EDITOR_MAINWINDOW_MWINDOWGUI_H
#define EDITOR_MAINWINDOW_MWINDOWGUI_H

#include "toolkit/gxwindow.h"

class MWindow;

class MWindowGUI : public GX_Window {
 public:
  MWindowGUI(MWindow *mwindow);
  ~MWindowGUI() override;

  void create_objects();
  int close_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;
  // Redraws the parts whose argument is nonzero.
  int update(int scrollbars, int canvas, int timebar, int zoombar,
             int patchbay, int clock, int buttonbar);
  void save_defaults(class GX_Hash *defaults);
  // Paints the areas of the layout the theme gave for the window's size.
  void draw_layout();

  MWindow *mwindow;
  int view_w, view_h;
};

#endif
