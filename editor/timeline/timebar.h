// The thin ruler above a time line, the base of the main window's,
// compositor's and viewer's rulers. It keeps one toggle per label and the
// in and out point toggles in step with the project, and handles the
// ruler's mouse: a click puts the insertion point under the pointer, a drag
// moves it (scrolling the timeline past the canvas's edges), a double click
// selects between the neighbouring labels, Ctrl+click cycles the time
// format, and on rulers spanning the whole project the preview region is
// dragged by its edges or its inside.
#ifndef EDITOR_TIMELINE_TIMEBAR_H
#define EDITOR_TIMELINE_TIMEBAR_H

#include <stdint.h>

#include "base/arraylist.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxtoggle.h"

class EDL;
class Label;
class LabelEdit;
class MWindow;
class TimeBar;
class VFrame;

// Operations of a drag on the bar.
#define TIMEBAR_NONE 0
#define TIMEBAR_SELECT 1
#define TIMEBAR_DRAG_START 2
#define TIMEBAR_DRAG_END 3
#define TIMEBAR_DRAG_REGION 4

class LabelGUI : public GX_Toggle {
 public:
  LabelGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel, int y,
           double position, VFrame **data = nullptr);
  ~LabelGUI() override;

  static int get_y(MWindow *mwindow, TimeBar *timebar);
  // Toggles are centred on their column.
  static int translate_pixel(MWindow *mwindow, int64_t pixel);
  void reposition();
  int button_press_event() override;
  int handle_event() override;

  MWindow *mwindow;
  TimeBar *timebar;
  Label *label;
  int64_t pixel;
  double position;
};

class InPointGUI : public LabelGUI {
 public:
  InPointGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel,
             double position);
  ~InPointGUI() override;
  static int get_y(MWindow *mwindow, TimeBar *timebar);
};

class OutPointGUI : public LabelGUI {
 public:
  OutPointGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel,
              double position);
  ~OutPointGUI() override;
  static int get_y(MWindow *mwindow, TimeBar *timebar);
};

class PresentationGUI : public LabelGUI {
 public:
  PresentationGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel,
                  double position);
  ~PresentationGUI() override;
};

class TimeBar : public GX_SubWindow {
 public:
  TimeBar(MWindow *mwindow, GX_WindowBase *gui, int x, int y, int w, int h);
  ~TimeBar() override;

  void create_objects();
  // Scale, label and point toggles, then a flash.
  void update(int do_range, int do_others);
  void update_labels();
  void update_points();
  void update_highlights();
  void get_edl_length();
  // The preview region's columns, repairing a region outside the project.
  void get_preview_pixels(int &x1, int &x2);
  // Selects between the labels around POSITION.
  void select_region(double position);
  // The insertion point under the pointer.
  void update_cursor();
  // 1 when the preview region moved and the bar wants a redraw.
  int move_preview(int &redraw);

  int repeat_event(int64_t duration) override;
  int button_press_event() override;
  int button_release_event() override;
  int cursor_motion_event() override;

  virtual void draw_time();
  virtual void draw_range();
  virtual void select_label(double position);
  virtual void stop_playback();
  virtual EDL *get_edl();
  virtual int test_preview(int do_it);
  virtual void update_preview();
  virtual int64_t position_to_pixel(double position);

  // Opens the label info dialog on LABEL, one of the labels this bar
  // shows (a right click on its toggle). The bar's editor is made by its
  // first use.
  void edit_label(Label *label);

  MWindow *mwindow;
  GX_WindowBase *gui;
  LabelEdit *label_edit;
  int current_operation;
  ArrayList<LabelGUI *> labels;
  InPointGUI *in_point;
  OutPointGUI *out_point;
  ArrayList<PresentationGUI *> presentations;
  double drag_origin;
  double drag_origin_start;
  double drag_origin_end;
  double seconds_per_pixel;
  double project_length;
  int press_x;
  // The pointer's column in the bar at the press or motion being handled,
  // which the program may read long after the pointer has moved on; a
  // repeat, without an event, takes where the pointer is now.
  int pointer_x;
};

#endif
