/*
 * Draws a time bar with its label and point toggles and turns mouse events on it into selections
 * and changes of the preview range. update calls draw_time, then matches the toggles to the
 * visible labels and the in and out points, with pixels taken from position_to_pixel. A press
 * stores pointer_x, and current_operation then tells the motion, repeat and release handlers
 * whether a selection or a drag of the preview range is under way. Preview drags work from times
 * saved at the press, and the release sets current_operation back to TIMEBAR_NONE.
 */
#include "editor/timeline/timebar.h"

#include <math.h>
#include <stdio.h>

#include "base/vframe.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/windows/labeledit.h"
#include "toolkit/gxresources.h"

// The first picture of a toggle set, for sizes.
static VFrame *first_image(VFrame **data) { return data ? data[0] : nullptr; }

// PIXEL is where the time falls on the bar; the toggle itself is placed half a picture to the
// left. label stays null until update_labels sets it, and the in and out points keep it null,
// which is why button_press_event tests it.
LabelGUI::LabelGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel, int y,
                   double position, VFrame **data)
    : GX_Toggle(translate_pixel(mwindow, pixel), y,
                data ? data : mwindow->theme->label_toggle_data, 0, "", 0,
                MEDIUMFONT, -1),
      mwindow(mwindow),
      timebar(timebar),
      label(nullptr),
      pixel(pixel),
      position(position) {}

LabelGUI::~LabelGUI() {}

int LabelGUI::get_y(MWindow *mwindow, TimeBar *timebar) {
  VFrame *image = first_image(mwindow->theme->label_toggle_data);
  return timebar->get_h() - (image ? image->get_h() : 0);
}

// Centres the toggle on PIXEL: a picture 15 wide at pixel 100 starts at 93.
int LabelGUI::translate_pixel(MWindow *mwindow, int64_t pixel) {
  VFrame *image = first_image(mwindow->theme->label_toggle_data);
  return (int)(pixel - (image ? image->get_w() / 2 : 0));
}

void LabelGUI::reposition() {
  // The y stays as it was; the base class is named because the two-argument get_y of this class
  // hides the plain one.
  reposition_window(translate_pixel(mwindow, pixel), GX_WindowBase::get_y());
}

int LabelGUI::button_press_event() {
  int result = 0;
  // A right click on a label opens its text in the label editor.
  if (label && get_buttonpress() == 3 && is_event_win()) {
    timebar->edit_label(label);
    result = 1;
  } else {
    result = GX_Toggle::button_press_event();
  }
  if (label) set_tooltip(label->textstr);
  return result;
}

int LabelGUI::handle_event() {
  timebar->select_label(position);
  return 1;
}

InPointGUI::InPointGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel,
                       double position)
    : LabelGUI(mwindow, timebar, pixel, get_y(mwindow, timebar), position,
               mwindow->theme->in_point_data) {}

InPointGUI::~InPointGUI() {}

int InPointGUI::get_y(MWindow *mwindow, TimeBar *timebar) {
  VFrame *image = first_image(mwindow->theme->in_point_data);
  return timebar->get_h() - (image ? image->get_h() : 0);
}

OutPointGUI::OutPointGUI(MWindow *mwindow, TimeBar *timebar, int64_t pixel,
                         double position)
    : LabelGUI(mwindow, timebar, pixel, get_y(mwindow, timebar), position,
               mwindow->theme->out_point_data) {}

OutPointGUI::~OutPointGUI() {}

int OutPointGUI::get_y(MWindow *mwindow, TimeBar *timebar) {
  VFrame *image = first_image(mwindow->theme->out_point_data);
  return timebar->get_h() - (image ? image->get_h() : 0);
}

PresentationGUI::PresentationGUI(MWindow *mwindow, TimeBar *timebar,
                                 int64_t pixel, double position)
    : LabelGUI(mwindow, timebar, pixel, LabelGUI::get_y(mwindow, timebar),
               position) {}

PresentationGUI::~PresentationGUI() {}

TimeBar::TimeBar(MWindow *mwindow, GX_WindowBase *gui, int x, int y, int w,
                 int h)
    : GX_SubWindow(x, y, w, h),
      mwindow(mwindow),
      gui(gui),
      label_edit(nullptr),
      current_operation(TIMEBAR_NONE),
      in_point(nullptr),
      out_point(nullptr),
      drag_origin(0),
      drag_origin_start(0),
      drag_origin_end(0),
      seconds_per_pixel(0),
      project_length(0),
      press_x(0),
      pointer_x(0) {}

TimeBar::~TimeBar() {
  delete label_edit;
  delete in_point;
  delete out_point;
  labels.remove_all_objects();
  presentations.remove_all_objects();
}

void TimeBar::edit_label(Label *label) {
  if (!label_edit)
    label_edit = new LabelEdit(mwindow, mwindow->awindow, nullptr);
  // The label is read under the main window's lock; the viewer's and the
  // compositor's bars hold their own window's, which comes first.
  MWindowGUI *main = mwindow->gui;
  int lock = main && gui != main;
  if (lock) main->lock_window("TimeBar::edit_label");
  // Looked up once the lock is held, because the label may have left the project while this
  // waited.
  if (LabelEdit::in_project(mwindow->edl, label)) label_edit->edit_label(label);
  if (lock) main->unlock_window();
}

void TimeBar::create_objects() {
  in_point = nullptr;
  out_point = nullptr;
  current_operation = TIMEBAR_NONE;
  update(1, 1);
}

void TimeBar::update(int do_range, int do_others) {
  draw_time();
  update_labels();
  update_points();
  flash();
}

EDL *TimeBar::get_edl() { return mwindow->edl; }

// Refreshes project_length and the scale, which move_preview later uses as they were left. 120
// seconds on a bar 600 wide give 0.2 seconds per pixel. Below 0.001 seconds the project counts as
// empty and the scale is 0, which position_to_pixel answers with -1 instead of dividing.
void TimeBar::get_edl_length() {
  EDL *edl = get_edl();
  project_length = edl ? edl->tracks->total_playable_length() : 0;
  if (fabs(project_length) < 0.001)
    seconds_per_pixel = 0;
  else
    seconds_per_pixel = project_length / get_w();
}

int64_t TimeBar::position_to_pixel(double position) {
  get_edl_length();
  if (seconds_per_pixel == 0) return -1;
  return (int64_t)(position / seconds_per_pixel);
}

// Gives the preview range in pixels and also corrects it in the session. The end goes first,
// because the start is then compared with the corrected end: in a project of 60 seconds a range of
// 70 to 90 becomes 0 to 60. An empty project gives the whole width and leaves the session alone.
void TimeBar::get_preview_pixels(int &x1, int &x2) {
  x1 = x2 = 0;
  get_edl_length();
  EDL *edl = get_edl();
  if (!edl) return;
  if (fabs(project_length) < 0.001) {
    x1 = 0;
    x2 = get_w();
    return;
  }
  LocalSession *local = edl->local_session;
  if (local->preview_end <= 0 || local->preview_end > project_length)
    local->preview_end = project_length;
  if (local->preview_start > local->preview_end) local->preview_start = 0;
  x1 = (int)(local->preview_start / seconds_per_pixel);
  x2 = (int)(local->preview_end / seconds_per_pixel);
}

void TimeBar::draw_time() {}

void TimeBar::draw_range() {
  EDL *edl = get_edl();
  if (!edl) {
    draw_top_background(get_parent(), 0, 0, get_w(), get_h());
    return;
  }
  int x1, x2;
  get_preview_pixels(x1, x2);
  VFrame *picture = mwindow->theme->timebar_range_picture;
  if (picture) {
    // The picture covers the two parts outside the range: with 50 and 400 on a bar 600 wide, 0 to
    // 50 and 400 to 600.
    if (x1 > 0) draw_3segmenth(0, 0, x1, picture);
    if (x2 < get_w()) draw_3segmenth(x2, 0, get_w() - x2, picture);
  }
  draw_top_background(get_parent(), x1, 0, x2 - x1, get_h());
  set_color(0x000000);
  draw_line(x1, 0, x1, get_h());
  draw_line(x2, 0, x2, get_h());
  int64_t pixel = position_to_pixel(edl->local_session->get_selectionstart(1));
  set_color(0xff0000);
  draw_line((int)pixel, 0, (int)pixel, get_h());
}

// This and the next two do nothing here; LabelGUI::handle_event, button_press_event and
// move_preview call them.
void TimeBar::select_label(double position) {}
void TimeBar::stop_playback() {}
void TimeBar::update_preview() {}

// Toggles are reused by order and not tied to a label: the n-th visible label takes the n-th
// toggle, and output counts them. With five toggles and three visible labels the loop at the end
// deletes the last two; without an EDL it deletes them all.
void TimeBar::update_labels() {
  EDL *edl = get_edl();
  int output = 0;
  if (edl) {
    double start = edl->local_session->get_selectionstart(1);
    double end = edl->local_session->get_selectionend(1);
    for (Label *label = edl->labels->first; label; label = label->next) {
      int64_t pixel = position_to_pixel(label->position);
      if (pixel < 0 || pixel >= get_w()) continue;
      LabelGUI *toggle;
      if (output < labels.total) {
        toggle = labels.values[output];
        if (toggle->pixel != pixel) {
          toggle->pixel = pixel;
          toggle->reposition();
        } else {
          toggle->draw_face();
        }
        // Set again on each pass, since a label added or removed earlier in the list shifts the
        // later ones to other toggles.
        toggle->position = label->position;
        toggle->label = label;
        toggle->set_tooltip(label->textstr);
      } else {
        toggle = new LabelGUI(mwindow, this, pixel,
                              LabelGUI::get_y(mwindow, this), label->position);
        add_subwindow(toggle);
        toggle->set_cursor(ARROW_CURSOR);
        toggle->label = label;
        toggle->set_tooltip(label->textstr);
        labels.append(toggle);
      }
      // A label is lit anywhere from the start to the end of the selection, both included, while
      // update_highlights lights those at its two ends.
      if (start <= label->position && label->position <= end)
        toggle->update(1);
      else if (toggle->get_value())
        toggle->update(0);
      output++;
    }
  }
  while (labels.total > output) labels.remove_object_number(labels.total - 1);
}

// Keeps one point toggle in step: made, moved or deleted.
template <class PointGUI>
static void update_point(TimeBar *bar, PointGUI *&toggle, int valid,
                         double position) {
  // An unset point is given -1 and ends in the delete below, like a point off the bar.
  int64_t pixel = valid ? bar->position_to_pixel(position) : -1;
  if (valid && pixel >= 0 && pixel < bar->get_w()) {
    if (toggle) {
      // The pixel is compared too, as a new scale moves the point while its time stays the same.
      if (fabs(toggle->position - position) < 0.001 && toggle->pixel == pixel) {
        toggle->draw_face();
      } else {
        toggle->pixel = pixel;
        toggle->position = position;
        toggle->reposition();
      }
    } else {
      toggle = new PointGUI(bar->mwindow, bar, pixel, position);
      bar->add_subwindow(toggle);
      toggle->set_cursor(ARROW_CURSOR);
    }
    return;
  }
  // The toggle is a reference to the bar's own member: once cleared, it is not deleted again by
  // the destructor, and a later call can make a new one.
  delete toggle;
  toggle = nullptr;
}

void TimeBar::update_points() {
  EDL *edl = get_edl();
  LocalSession *local = edl ? edl->local_session : nullptr;
  update_point(this, in_point, local && local->inpoint_valid(),
               local ? local->get_inpoint() : 0);
  update_point(this, out_point, local && local->outpoint_valid(),
               local ? local->get_outpoint() : 0);
}

// Brings the toggles in line with a changed selection without moving them, and updates just those
// whose value differs.
void TimeBar::update_highlights() {
  EDL *edl = get_edl();
  if (!edl) return;
  double start = edl->local_session->get_selectionstart(1);
  double end = edl->local_session->get_selectionend(1);
  auto at_selection = [&](double position) {
    return edl->equivalent(position, start) || edl->equivalent(position, end);
  };
  for (int i = 0; i < labels.total; i++) {
    LabelGUI *toggle = labels.values[i];
    int value = at_selection(toggle->position);
    if (toggle->get_value() != value) toggle->update(value);
  }
  if (in_point) {
    int value = at_selection(edl->local_session->get_inpoint());
    if (in_point->get_value() != value) in_point->update(value);
  }
  if (out_point) {
    int value = at_selection(edl->local_session->get_outpoint());
    if (out_point->get_value() != value) out_point->update(value);
  }
}

// Selects the stretch between the labels around POSITION. The last label in the list at or before
// it becomes the start, which relies on the list running in order of time. With labels at 10, 20
// and 40, 25 selects 20 to 40, 5 selects 0 to 10, and 50 selects 40 to the project's end. With no
// labels the selection stays as it is.
void TimeBar::select_region(double position) {
  EDL *edl = mwindow->edl;
  Label *next = nullptr, *prev = nullptr;
  for (Label *label = edl->labels->first; label; label = label->next) {
    if (label->position <= position) prev = label;
    if (label->position > position && !next) next = label;
  }
  if (next || prev) {
    edl->local_session->set_selectionstart(prev ? prev->position : 0);
    edl->local_session->set_selectionend(next ? next->position
                                              : edl->tracks->total_length());
  }
  MWindowGUI *main = mwindow->gui;
  if (main && main->cursor) {
    main->cursor->hide(0);
    main->cursor->draw(1);
  }
  if (main && main->canvas) {
    main->canvas->flash();
    main->canvas->activate();
  }
  mwindow->edit_update_position();
  mwindow->edit_update_cwindow(1, 0, 0, 0, 1);
  if (mwindow->undo) mwindow->undo->update_undo("select", LOAD_SESSION);
  update_highlights();
}

void TimeBar::update_cursor() {
  EDL *edl = mwindow->edl;
  // Columns from the project's start times samples per column, divided by the rate: pointer 150,
  // view start 50, zoom 480 and rate 48000 give 2 seconds. The cast makes the division a floating
  // one, which keeps fractions of a second.
  double position = (double)(pointer_x + edl->local_session->view_start) *
                    edl->local_session->zoom_sample / edl->session->sample_rate;
  position = edl->align_to_frame(position, 0);
  if (position < 0) position = 0;
  current_operation = TIMEBAR_SELECT;
  mwindow->select_point(position);
  update_highlights();
}

// Finds which part of the preview range is under pointer_x. With DO_IT a hit saves the times to
// drag from and press_x and sets current_operation; without it a hit sets the mouse cursor, and
// over either end the result is 0 when that shape is already shown.
int TimeBar::test_preview(int do_it) {
  EDL *edl = get_edl();
  if (!edl) return 0;
  int x1, x2;
  get_preview_pixels(x1, x2);
  int x = pointer_x;
  int inside = cursor_inside();
  LocalSession *local = edl->local_session;
  // An end can be caught from 8 pixels left to 7 right of its line: for 100, from 92 to 107. The
  // start is tested first and wins where the two overlap, except when the end lies within the
  // first 8 pixels; the start is then passed over so that the end can still be caught.
  if (inside && x >= x1 - 8 && x <= x1 + 7 && x2 > 8) {
    if (do_it) {
      current_operation = TIMEBAR_DRAG_START;
      drag_origin = local->preview_start;
      press_x = x;
      return 1;
    }
    if (get_cursor() == LEFT_CURSOR) return 0;
    set_cursor(LEFT_CURSOR);
    return 1;
  }
  if (inside && x >= x2 - 8 && x <= x2 + 7 && x1 < get_w() - 8) {
    if (do_it) {
      current_operation = TIMEBAR_DRAG_END;
      drag_origin = local->preview_end;
      press_x = x;
      return 1;
    }
    if (get_cursor() == RIGHT_CURSOR) return 0;
    set_cursor(RIGHT_CURSOR);
    return 1;
  }
  if (inside && x >= x1 && x < x2) {
    if (do_it) {
      current_operation = TIMEBAR_DRAG_REGION;
      drag_origin_start = local->preview_start;
      drag_origin_end = local->preview_end;
      press_x = x;
      return 1;
    }
    set_cursor(HSEPARATE_CURSOR);
    return 1;
  }
  if (get_cursor() == LEFT_CURSOR || get_cursor() == RIGHT_CURSOR) {
    set_cursor(ARROW_CURSOR);
    return 1;
  }
  return do_it && inside ? 1 : 0;
}

int TimeBar::move_preview(int &redraw) {
  EDL *edl = get_edl();
  redraw = 0;
  if (!edl) return 0;
  LocalSession *local = edl->local_session;
  // The shift is the whole way since the press and is applied to the times saved then, so limits
  // met on the way do not add up over the drag.
  double d = (pointer_x - press_x) * seconds_per_pixel;
  switch (current_operation) {
    case TIMEBAR_DRAG_START:
      local->preview_start = drag_origin + d;
      if (local->preview_start > local->preview_end)
        local->preview_start = local->preview_end;
      if (local->preview_start < 0) local->preview_start = 0;
      break;
    case TIMEBAR_DRAG_END:
      local->preview_end = drag_origin + d;
      if (local->preview_end < local->preview_start)
        local->preview_end = local->preview_start;
      else if (local->preview_end > project_length)
        local->preview_end = project_length;
      break;
    case TIMEBAR_DRAG_REGION:
      local->preview_start = drag_origin_start + d;
      local->preview_end = drag_origin_end + d;
      // Moving the range keeps its length at both limits. In a project of 60 seconds, 10 to 30
      // moved by -15 becomes -5 to 15 and then 0 to 20; moved by 40 it becomes 50 to 70 and then
      // 40 to 60.
      if (local->preview_start < 0) {
        local->preview_end -= local->preview_start;
        local->preview_start = 0;
      } else if (local->preview_end > project_length) {
        local->preview_start -= local->preview_end - project_length;
        local->preview_end = project_length;
      }
      break;
    default:
      return 0;
  }
  update_preview();
  redraw = 1;
  return 1;
}

int TimeBar::button_press_event() {
  if (!is_event_win() || !cursor_inside()) return 0;
  pointer_x = relative_cursor_x(this);
  if (ctrl_down()) {
    if (get_buttonpress() == 1)
      mwindow->next_time_format();
    else if (get_buttonpress() == 2)
      mwindow->prev_time_format();
    return 1;
  }
  if (test_preview(1)) return 0;
  stop_playback();
  EDL *edl = mwindow->edl;
  // Handled before update_cursor, which would select a single point instead of the stretch between
  // labels.
  if (get_double_click()) {
    double position = (double)(pointer_x + edl->local_session->view_start) *
                      edl->local_session->zoom_sample /
                      edl->session->sample_rate;
    select_region(position);
    return 1;
  }
  if (cursor_inside()) {
    update_cursor();
    if (mwindow->gui && mwindow->gui->canvas) mwindow->gui->canvas->activate();
    return 1;
  }
  return 0;
}

int TimeBar::cursor_motion_event() {
  pointer_x = relative_cursor_x(this);
  switch (current_operation) {
    case TIMEBAR_SELECT: {
      update_cursor();
      TrackCanvas *canvas = mwindow->gui ? mwindow->gui->canvas : nullptr;
      if (canvas) {
        // Measured on the canvas and not on the bar. Beyond either side drag scrolling is switched
        // on, and repeat_event then moves the view even while the mouse rests.
        int x = relative_cursor_x(canvas);
        if (x < 0 || x >= canvas->get_w())
          canvas->start_dragscroll();
        else
          canvas->stop_dragscroll();
      }
      return 1;
    }
    case TIMEBAR_DRAG_START:
    case TIMEBAR_DRAG_END:
    case TIMEBAR_DRAG_REGION: {
      int redraw = 0;
      move_preview(redraw);
      if (redraw) update(1, 1);
      return 1;
    }
    default:
      return test_preview(0);
  }
}

int TimeBar::button_release_event() {
  if (current_operation == TIMEBAR_NONE) return 0;
  // The undo entry for a dragged selection is made once, at the release, and not for each motion.
  if (current_operation == TIMEBAR_SELECT) {
    if (mwindow->undo) mwindow->undo->update_undo("select", LOAD_SESSION);
    TrackCanvas *canvas = mwindow->gui ? mwindow->gui->canvas : nullptr;
    if (canvas) canvas->stop_dragscroll();
  }
  current_operation = TIMEBAR_NONE;
  return 1;
}

int TimeBar::repeat_event(int64_t duration) {
  TrackCanvas *canvas = mwindow->gui ? mwindow->gui->canvas : nullptr;
  if (!canvas || !canvas->drag_scroll ||
      duration != get_resources()->scroll_repeat ||
      current_operation != TIMEBAR_SELECT)
    return 0;
  int x = canvas->get_relative_cursor_x();
  int64_t distance;
  // The further the pointer is outside the canvas, the bigger the step: on a canvas 800 wide, 830
  // asks for 30 columns to the right and -12 for 12 to the left. Inside the canvas the view rests.
  if (x >= canvas->get_w())
    distance = x - canvas->get_w();
  else if (x >= 0)
    return 1;
  else
    distance = x;
  pointer_x = get_relative_cursor_x();
  update_cursor();
  mwindow->samplemovement(mwindow->edl->local_session->view_start + distance);
  return 1;
}
