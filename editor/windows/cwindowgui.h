// The compositor's window "Vizavuv: Compositor" and its widgets: the
// canvas, the operation panel, the time bar, the position slider, the
// transport, the edit buttons, the zoom menu, the meters and the status
// light, laid out by the theme.
#ifndef EDITOR_WINDOWS_CWINDOWGUI_H
#define EDITOR_WINDOWS_CWINDOWGUI_H

#include "editor/mainwindow/editpanel.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/playtransport.h"
#include "editor/timeline/zoompanel.h"
#include "toolkit/gxslider.h"
#include "toolkit/gxwindow.h"

class CPanel;
class CTimeBar;
class CWindow;
class CWindowCanvas;
class CWindowTool;
class EDL;
class CWindowGUI;
class FloatAuto;
class GX_Pixmap;
class MaskAuto;
class MWindow;
class Track;

// The zoom values of the compositor's menu and of the magnifier.
#define CWINDOW_ZOOMS 9
extern const double cwindow_zooms[CWINDOW_ZOOMS];

class CWindowSlider : public GX_PercentageSlider {
 public:
  CWindowSlider(MWindow *mwindow, CWindow *cwindow, int x, int y, int pixels);
  int handle_event() override;
  int increase_value() override;
  int decrease_value() override;
  // The slider spans the preview range; its value is the insertion point.
  void set_position();
  // Keeps the project's preview range inside its playable length, writing
  // the project only when the range needs mending.
  static void mend_preview_range(EDL *edl);
  MWindow *mwindow;
  CWindow *cwindow;
};

class CWindowTransport : public PlayTransport {
 public:
  CWindowTransport(MWindow *mwindow, CWindowGUI *gui, int x, int y);
  void goto_start() override;
  void goto_end() override;
  EDL *get_edl() override;
  CWindowGUI *gui;
};

class CWindowZoom : public ZoomPanel {
 public:
  CWindowZoom(MWindow *mwindow, CWindowGUI *gui, int x, int y);
  int handle_event() override;
  CWindowGUI *gui;
};

class CWindowMeters : public MeterPanel {
 public:
  CWindowMeters(MWindow *mwindow, CWindowGUI *gui, int x, int y, int h);
  int change_status_event() override;
  CWindowGUI *gui;
};

class CWindowEditing : public EditPanel {
 public:
  CWindowEditing(MWindow *mwindow, CWindow *cwindow, int x, int y);
  void set_inpoint() override;
  void set_outpoint() override;
  CWindow *cwindow;
};

class CWindowGUI : public GX_Window {
 public:
  CWindowGUI(MWindow *mwindow, CWindow *cwindow);
  ~CWindowGUI() override;

  void create_objects();
  void set_operation(int operation);
  void update_tool();
  void zoom_canvas(int use_auto, double value, int update_menu);
  void keyboard_zoomin();
  void keyboard_zoomout();
  void draw_status();
  // Dropping onto the picture: 1 when the pointer is over the canvas.
  int drag_motion();
  int drag_stop();

  // Wakes this window's thread to apply the compositor's pending update.
  void send_update();
  int recieve_custom_xatoms(xatom_event *event) override;

  int close_event() override;
  int resize_event(int w, int h) override;
  // 1 when the transport, the edit buttons and the zoom panel fit side by
  // side at the theme's places; 1 too until they are made. The theme puts
  // the edit buttons on a row of their own when they do not.
  int controls_fit_one_row();
  int translation_event() override;
  int keypress_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_enter_event() override;
  int cursor_leave_event() override;

  MWindow *mwindow;
  CWindow *cwindow;
  CWindowCanvas *canvas = nullptr;
  CPanel *composite_panel = nullptr;
  CTimeBar *timebar = nullptr;
  CWindowSlider *slider = nullptr;
  CWindowTransport *transport = nullptr;
  CWindowEditing *edit_panel = nullptr;
  CWindowZoom *zoom_panel = nullptr;
  CWindowMeters *meters = nullptr;
  CWindowTool *tool_panel = nullptr;
  GX_Pixmap *active = nullptr, *inactive = nullptr;

  // The state of a mouse operation on the canvas.
  int current_operation = -1;
  Track *affected_track = nullptr;
  FloatAuto *affected_x = nullptr, *affected_y = nullptr, *affected_z = nullptr;
  MaskAuto *affected_keyframe = nullptr;
  int affected_point = 0;
  float x_offset = 0, y_offset = 0;
  float x_origin = 0, y_origin = 0;
  int crop_handle = 0;
  int crop_translate = 0;
  float crop_origin_x = 0, crop_origin_y = 0;
  float crop_origin_x1 = 0, crop_origin_y1 = 0, crop_origin_x2 = 0, crop_origin_y2 = 0;
  float center_x = 0, center_y = 0, center_z = 0;
  float control_in_x = 0, control_in_y = 0, control_out_x = 0, control_out_y = 0;
  int translating_zoom = 0;

 private:
  // The edit buttons start right of the transport, or where the theme
  // puts them on a row of their own.
  int edit_x();
  // Asks the theme for the layout and moves every widget to it.
  void place_widgets();
  // Where the zoom panel starts: the theme's place, moved left when the
  // panel would run into the status light.
  int zoom_x();
  unsigned long update_atom = 0;
};

#endif
