// The program's main window, titled "Vizavuv: Program", at the session's
// main-window geometry. It lays itself out from the theme; closing it
// through the window manager quits the editor.
#ifndef EDITOR_MAINWINDOW_MWINDOWGUI_H
#define EDITOR_MAINWINDOW_MWINDOWGUI_H

#include <stdint.h>

#include "toolkit/gxwindow.h"

class MainCursor;
class MTimeBar;
class MWindow;
class SampleScroll;
class TrackCanvas;
class TrackScroll;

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

  // The timeline (editor/timeline/mwindowguitimeline.cpp): track canvas,
  // insertion cursor, time ruler and scroll bars at the theme's places.
  TrackCanvas *canvas = nullptr;
  MainCursor *cursor = nullptr;
  MTimeBar *timebar = nullptr;
  SampleScroll *samplescroll = nullptr;
  TrackScroll *trackscroll = nullptr;
  void create_timeline();
  // The canvas with its media thread goes first, then the cursor.
  void delete_timeline();
  void resize_timeline();
  // Redraws the timeline's parts: scroll bars, the canvas with redraw mode
  // CANVAS_MODE (0 for none), time bar. 0 when there is no timeline yet.
  int update_timeline(int scrollbars, int canvas_mode, int timebar);
  int repeat_event(int64_t duration) override;
  int focus_out_event() override;
  // A span A..B is visible in 0..N when A lies in [0, N), B in (0, N], or
  // the span covers the whole range.
  static int visible(int64_t a, int64_t b, int64_t n) {
    return (a >= 0 && a < n) || (b > 0 && b <= n) || (a <= 0 && b >= n);
  }
};

#endif
