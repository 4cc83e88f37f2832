// The viewer's window "Vizavuv: Viewer" and its widgets: the canvas, the
// position slider, the clock, the time bar, the transport, the edit
// buttons and the meters, laid out by the theme.
#ifndef EDITOR_WINDOWS_VWINDOWGUI_H
#define EDITOR_WINDOWS_VWINDOWGUI_H

#include <string>

#include "editor/mainwindow/editpanel.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/mainwindow/playtransport.h"
#include "toolkit/gxslider.h"
#include "toolkit/gxwindow.h"

class EDL;
class MainClock;
class MWindow;
class VTimeBar;
class VWindow;
class VWindowCanvas;
class VWindowGUI;

class VWindowSlider : public GX_PercentageSlider {
 public:
  VWindowSlider(MWindow *mwindow, VWindow *vwindow, int x, int y, int pixels);
  int handle_event() override;
  // The slider spans the viewer EDL's preview range; its value is the
  // selection start.
  void set_position();
  MWindow *mwindow;
  VWindow *vwindow;
};

class VWindowTransport : public PlayTransport {
 public:
  VWindowTransport(MWindow *mwindow, VWindowGUI *gui, int x, int y);
  void goto_start() override;
  void goto_end() override;
  EDL *get_edl() override;
  VWindowGUI *gui;
};

class VWindowMeters : public MeterPanel {
 public:
  VWindowMeters(MWindow *mwindow, VWindowGUI *gui, int x, int y, int h);
  int change_status_event() override;
  VWindowGUI *gui;
};

class VWindowEditing : public EditPanel {
 public:
  VWindowEditing(MWindow *mwindow, VWindow *vwindow, VWindowGUI *gui, int x, int y);
  void copy_selection() override;
  void splice_selection() override;
  void overwrite_selection() override;
  void set_inpoint() override;
  void set_outpoint() override;
  void clear_inpoint() override;
  void clear_outpoint() override;
  void to_clip() override;
  void toggle_label() override;
  void prev_label() override;
  void next_label() override;
  MWindow *mwindow;
  VWindow *vwindow;

 private:
  // Moves the viewer onto POSITION after stopping its playback.
  void jump_to(double position);
};

class VWindowGUI : public GX_Window {
 public:
  VWindowGUI(MWindow *mwindow, VWindow *vwindow);
  ~VWindowGUI() override;

  void create_objects();
  // Shows the source EDL titled TITLE: the slider's range, the time bar
  // and the window's title follow. Takes the window's lock itself.
  void change_source(EDL *edl, const char *title);
  // Wakes this window's thread to take the project's viewer EDL.
  void send_reload();
  int recieve_custom_xatoms(xatom_event *event) override;
  int drag_motion();
  int drag_stop();

  int close_event() override;
  int resize_event(int w, int h) override;
  int translation_event() override;
  int keypress_event() override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;
  int cursor_enter_event() override;
  int cursor_leave_event() override;
  // 1 when the edit buttons, the transport and the clock fit side by side
  // at the theme's current places (before the panels exist: 1).
  int controls_fit_one_row();

  MWindow *mwindow;
  VWindow *vwindow;
  VWindowCanvas *canvas = nullptr;
  VWindowSlider *slider = nullptr;
  MainClock *clock = nullptr;
  VTimeBar *timebar = nullptr;
  VWindowTransport *transport = nullptr;
  VWindowEditing *edit_panel = nullptr;
  VWindowMeters *meters = nullptr;
  // The current source's title.
  std::string loaded_title;

 private:
  unsigned long reload_atom = 0;
  // Where the transport starts: right of the edit buttons on their row,
  // else at the theme's place.
  int transport_x();
  // Where the transport starts when it shares the edit buttons' row.
  int transport_x_beside_edit();
  // Moves every widget to where the theme's layout for the current size
  // puts it.
  void place_widgets();
};

#endif
