// The strip under the track canvas: the time, amplitude and track-height
// zooms, the display range of one automation group, and the selection's
// start, length and end as editable times.
#ifndef EDITOR_TIMELINE_ZOOMBAR_H
#define EDITOR_TIMELINE_ZOOMBAR_H

#include "editor/timeline/zoompanel.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtumble.h"

class MWindow;
class MWindowGUI;
class ZoomBar;

class SampleZoomPanel : public ZoomPanel {
 public:
  SampleZoomPanel(MWindow *mwindow, ZoomBar *zoombar, int x, int y);
  int handle_event() override;
  ZoomBar *zoombar;
};

class AmpZoomPanel : public ZoomPanel {
 public:
  AmpZoomPanel(MWindow *mwindow, ZoomBar *zoombar, int x, int y);
  int handle_event() override;
  ZoomBar *zoombar;
};

class TrackZoomPanel : public ZoomPanel {
 public:
  TrackZoomPanel(MWindow *mwindow, ZoomBar *zoombar, int x, int y);
  int handle_event() override;
  ZoomBar *zoombar;
};

class AutoTypeMenu : public GX_PopupMenu {
 public:
  AutoTypeMenu(MWindow *mwindow, ZoomBar *zoombar, int x, int y);
  void create_objects();
  static const char *to_text(int group);
  static int from_text(const char *text);
  int handle_event() override;
  MWindow *mwindow;
  ZoomBar *zoombar;
};

// The minimum's (CHANGEMAX 0) or the maximum's tumbler of the shown group.
class AutoZoom : public GX_Tumbler {
 public:
  AutoZoom(MWindow *mwindow, ZoomBar *zoombar, int x, int y, int changemax);
  int handle_up_event() override;
  int handle_down_event() override;
  MWindow *mwindow;
  ZoomBar *zoombar;
  int changemax;
};

class ZoomTextBox : public GX_TextBox {
 public:
  ZoomTextBox(MWindow *mwindow, ZoomBar *zoombar, int x, int y,
              const char *text);
  int handle_event() override;
  int button_press_event() override;
  MWindow *mwindow;
  ZoomBar *zoombar;
};

// The selection boxes act on Return: WHICH is 1 from, 2 length, 3 to.
class SelectionTextBox : public GX_TextBox {
 public:
  SelectionTextBox(MWindow *mwindow, ZoomBar *zoombar, int x, int y, int which);
  int handle_event() override;
  int keypress_event() override;
  MWindow *mwindow;
  ZoomBar *zoombar;
  int which;
};

class FromTextBox : public SelectionTextBox {
 public:
  FromTextBox(MWindow *mwindow, ZoomBar *zoombar, int x, int y)
      : SelectionTextBox(mwindow, zoombar, x, y, 1) {}
};

class LengthTextBox : public SelectionTextBox {
 public:
  LengthTextBox(MWindow *mwindow, ZoomBar *zoombar, int x, int y)
      : SelectionTextBox(mwindow, zoombar, x, y, 2) {}
};

class ToTextBox : public SelectionTextBox {
 public:
  ToTextBox(MWindow *mwindow, ZoomBar *zoombar, int x, int y)
      : SelectionTextBox(mwindow, zoombar, x, y, 3) {}
};

class ZoomBar : public GX_SubWindow {
 public:
  ZoomBar(MWindow *mwindow, MWindowGUI *gui);
  ~ZoomBar() override;

  void create_objects();
  void update();
  int draw();
  void update_clocks();
  void update_formatting(GX_TextBox *box);
  void redraw_time_dependancies();
  void update_autozoom();
  // After the main window's layout changed.
  int resize_event();
  int resize_event(int w, int h) override;
  // Applies the boxes' times: 1 from, 2 length, 3 to.
  int set_selection(int which);
  // The range redraws after the shown group's range changed.
  void redraw_autos();
  // Places the widgets right of the zoom panels for the bar's width.
  void place_widgets();

  MWindow *mwindow;
  MWindowGUI *gui;
  SampleZoomPanel *sample_zoom = nullptr;
  AmpZoomPanel *amp_zoom = nullptr;
  TrackZoomPanel *track_zoom = nullptr;
  AutoTypeMenu *auto_type = nullptr;
  AutoZoom *auto_min = nullptr, *auto_max = nullptr;
  ZoomTextBox *auto_text = nullptr;
  FromTextBox *from_value = nullptr;
  LengthTextBox *length_value = nullptr;
  ToTextBox *to_value = nullptr;
};

#endif
