// Automation on the track canvas: curves, step lines and keyframe icons
// drawn in each track's band, and the same walk run in testing mode to
// find the keyframe or line under the pointer. Dragging changes a
// keyframe's time and value from the pointer's travel; fade keyframes of
// ganged tracks follow; the release records one undo step.
#include <libintl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>

#include "base/units.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/dragoperations.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxpixmap.h"

// Keyframes are found, drawn and moved with one shared geometry: calculate_viewport turns scroll
// and zoom into an AutoView, and drawing, hit testing and dragging work from it, so what is seen
// is what can be grabbed. do_keyframes offers the pointer to one walker per automation slot, then
// to the effect rows. A press leaves the keyframe, the pointer's origin and the starting value and
// position in MainSession. The update_drag methods work from that origin rather than from the last
// motion, so rounding does not build up. release_keyframe clears this state, after the ganged
// fades have been let go.
#define _(text) gettext(text)

namespace {

// Per automation slot: the colour of its curve or step line, the
// operation a press on it starts and the one that follows the pointer.
struct SlotKind {
  // Negative for the slots drawn as icons, which do_autos paints from a picture and never asks for
  // a colour.
  int color;
  int press;
  int drag;
};
// Indexed by automation slot in do_keyframes, so the rows must stay in the order of the
// AUTOMATION_ constants. Swapping two rows would give a slot another slot's colour and drag
// operation.
const SlotKind SLOTS[AUTOMATION_TOTAL] = {
    {0x0000ff, DRAG_MUTE_KEY, DRAG_MUTE_KEY},
    {0xff0000, DRAG_CAMERA_X_KEY, DRAG_CAMERA_X_KEY},
    {0x00ff00, DRAG_CAMERA_Y_KEY, DRAG_CAMERA_Y_KEY},
    {0x0000ff, DRAG_CAMERA_Z_KEY, DRAG_CAMERA_Z_KEY},
    {0xff0000, DRAG_PROJECTOR_X_KEY, DRAG_PROJECTOR_X_KEY},
    {0x00ff00, DRAG_PROJECTOR_Y_KEY, DRAG_PROJECTOR_Y_KEY},
    {0x0000ff, DRAG_PROJECTOR_Z_KEY, DRAG_PROJECTOR_Z_KEY},
    {0xffffff, DRAG_FADE_KEY, DRAG_FADE_KEY},
    {-1, DRAG_PAN_KEY_PRESS, DRAG_PAN_KEY},
    {-1, DRAG_MODE_KEY_PRESS, DRAG_MODE_KEY},
    {-1, DRAG_MASK_KEY_PRESS, DRAG_MASK_KEY},
};

// Half the size of a keyframe's box.
const int BOX = 4;

// Effect keyframes have no row in SLOTS, so their two operations are tested apart from the table.
bool is_keyframe_code(int operation) {
  for (const SlotKind &slot : SLOTS)
    if (operation == slot.press || operation == slot.drag) return true;
  return operation == DRAG_PLUGIN_KEY_PRESS || operation == DRAG_PLUGIN_KEY;
}

// Maps the group's range to 0 at its minimum and 1 at its maximum: with a range of 0 to 100, 25
// gives 0.25. A value outside the range gives a result outside 0 to 1, so callers clip. An empty
// range gives 0 instead of dividing by zero.
float fraction(LocalSession *local, int group, float value) {
  float min = local->automation_mins[group];
  float max = local->automation_maxs[group];
  return max == min ? 0 : (value - min) / (max - min);
}

// The value a curve is drawn and hit at.
float display_value(int group, float value) {
  // The clamp also reaches stored data: a keyframe inserted by pressing on the curve takes the
  // value returned here. Groups without a case pass through unchanged.
  switch (group) {
    case AUTOGROUPTYPE_AUDIO_FADE:
      return value <= -40 ? -40 : value;
    case AUTOGROUPTYPE_VIDEO_FADE:
      return std::min(100.0f, std::max(0.0f, value));
    case AUTOGROUPTYPE_ZOOM:
      return value < 0 ? 0 : value;
  }
  return value;
}

}  // namespace

// The scroll position counts pixels, so it is multiplied by samples per pixel and divided by the
// rate to get seconds, then turned into the track's own units. Scrolled 100 pixels at 480 samples
// a pixel and 48000 samples a second, the view starts at 1 second; a canvas 800 wide ends at 9.
void TrackCanvas::calculate_viewport(Track *track, AutoView &view) {
  EDL *edl = mwindow->edl;
  LocalSession *local = edl->local_session;
  double rate = edl->session->sample_rate;
  view.view_start = (double)local->view_start * local->zoom_sample / rate;
  view.unit_start = track->to_doubleunits(view.view_start);
  view.view_end =
      (double)(local->view_start + get_w()) * local->zoom_sample / rate;
  view.unit_end = track->to_doubleunits(view.view_end);
  view.yscale = local->zoom_track;
  // Automation heights are offsets from this row, negative upwards. With a band 64 high it lies 32
  // pixels below the band's top, and the title strip above the band is skipped.
  view.center_pixel = title_height() + (int)(track->y_pixel + view.yscale / 2);
  // Track units per pixel column, kept as a fraction because a column may cover less than one
  // unit: 0.01 second a column is 0.25 of a frame at 25 frames a second.
  view.zoom_units = track->to_doubleunits(local->zoom_sample / rate);
}

// Gives columns from the canvas's left edge and heights from the band's centre. In a band 64 high
// a fraction of 0.75 gives -16, that is 16 pixels above the centre. Nothing is clipped here, so
// results may lie outside the canvas or the band. CURRENT must come from a float list, because it
// is cast without a check.
void TrackCanvas::calculate_auto_position(double *x, double *y, double *in_x,
                                          double *in_y, double *out_x,
                                          double *out_y, Auto *current,
                                          const AutoView &view,
                                          int autogrouptype) {
  LocalSession *local = mwindow->edl->local_session;
  FloatAuto *ptr = (FloatAuto *)current;
  *x = (ptr->position - view.unit_start) / view.zoom_units;
  *y = -view.yscale * (fraction(local, autogrouptype, ptr->value) - 0.5);
  // Control points are stored as offsets from their keyframe in time and value, so the keyframe's
  // own position and value are added first. A null in_x or out_x skips that pair; when it is
  // given, the matching y pointer must be given too.
  if (in_x) {
    *in_x = (ptr->position + ptr->control_in_position - view.unit_start) /
            view.zoom_units;
    *in_y = -view.yscale * (fraction(local, autogrouptype,
                                     ptr->value + ptr->control_in_value) -
                            0.5);
  }
  if (out_x) {
    *out_x = (ptr->position + ptr->control_out_position - view.unit_start) /
             view.zoom_units;
    *out_y = -view.yscale * (fraction(local, autogrouptype,
                                      ptr->value + ptr->control_out_value) -
                             0.5);
  }
}

// ---- All automation ----

int TrackCanvas::do_keyframes(int cursor_x, int cursor_y, int draw,
                              int buttonpress, int &new_cursor,
                              int &update_cursor, int &rerender) {
  EDL *edl = mwindow->edl;
  MainSession *session = mwindow->session;
  AutoConf *conf = edl->session->auto_conf;
  GX_Pixmap *icons[AUTOMATION_TOTAL] = {};
  icons[AUTOMATION_PAN] = pankeyframe_pixmap;
  icons[AUTOMATION_MODE] = modekeyframe_pixmap;
  icons[AUTOMATION_MASK] = maskkeyframe_pixmap;
  int result = 0;
  // The walk ends at the first hit, so one press acts on one keyframe, and upper tracks and lower
  // slot numbers win. While drawing, result stays 0 and the whole project is walked.
  for (Track *track = edl->tracks->first; track && !result;
       track = track->next) {
    Automation *automation = track->automation;
    for (int i = 0; conf && automation && i < AUTOMATION_TOTAL && !result;
         i++) {
      Autos *autos = automation->autos[i];
      if (!conf->autos[i] || !autos) continue;
      Auto *keyframe = nullptr;
      int hit = 0;
      // Slots up to the fade carry a number and are drawn as a curve or step line, chosen by the
      // list's type. The later slots are icons whose height in the band tells nothing about their
      // value.
      if (i <= AUTOMATION_FADE) {
        int type = autos->get_type();
        if (type == AUTOS_TYPE_FLOAT)
          hit = do_float_autos(track, autos, cursor_x, cursor_y, draw,
                               buttonpress, SLOTS[i].color, keyframe);
        else if (type == AUTOS_TYPE_INT)
          hit = do_toggle_autos(track, autos, cursor_x, cursor_y, draw,
                                buttonpress, SLOTS[i].color, keyframe);
      } else {
        hit = do_autos(track, autos, cursor_x, cursor_y, draw, buttonpress,
                       icons[i], keyframe);
      }
      // A drawing pass must not start a drag or open a menu, so everything below is for testing
      // only.
      if (!hit || draw) continue;
      result = 1;
      if (session->current_operation == SLOTS[i].drag) rerender = 1;
      // The right button opens the menu and leaves current_operation alone, so no drag begins. The
      // keyframe is set here because the walkers do not report a hit on a bare line for this
      // button.
      if (buttonpress == 3) {
        open_keyframe_menu(nullptr, autos, keyframe);
        rerender = 1;
      } else if (buttonpress == 1 || buttonpress == 2) {
        // Must follow the walker's hit, which fills in the keyframe, even one just inserted on the
        // curve. A change of 0 gathers the ganged keyframes without altering the values of those
        // that already exist.
        if (i == AUTOMATION_FADE)
          synchronize_autos(0, track, (FloatAuto *)keyframe, 1);
        session->current_operation = SLOTS[i].press;
        rerender = 1;
      }
    }
    // Effect keyframes come last, so an automation hit on the same track takes the press. They are
    // reachable only where effect rows are shown.
    if (!result && conf && conf->plugins && edl->session->show_assets) {
      Plugin *plugin = nullptr;
      KeyFrame *keyframe = nullptr;
      if (do_plugin_autos(track, cursor_x, cursor_y, draw, buttonpress, plugin,
                          keyframe) &&
          !draw) {
        result = 1;
        if (session->current_operation == DRAG_PLUGIN_KEY) rerender = 1;
        if (buttonpress == 1) {
          session->current_operation = DRAG_PLUGIN_KEY_PRESS;
          rerender = 1;
        } else if (buttonpress == 3) {
          open_keyframe_menu(plugin, nullptr, (Auto *)keyframe);
          rerender = 1;
        }
      }
    }
  }
  // During a drag the pointer may leave the keyframe's box, yet the event still belongs to the
  // keyframe and the pointer shape must not flicker, so a running keyframe operation counts as a
  // hit.
  if (is_keyframe_code(session->current_operation)) result = 1;
  update_cursor = 1;
  if (result) new_cursor = UPRIGHT_ARROW_CURSOR;
  return result;
}

// ---- Float curves ----

int TrackCanvas::do_float_autos(Track *track, Autos *autos, int cursor_x,
                                int cursor_y, int draw, int buttonpress,
                                int color, Auto *&auto_instance) {
  MainSession *session = mwindow->session;
  LocalSession *local = mwindow->edl->local_session;
  FloatAutos *list = (FloatAutos *)autos;
  AutoView view;
  calculate_viewport(track, view);
  int group = Automation::autogrouptype(autos->automation_slot, track);
  int center = view.center_pixel;
  int half = (int)view.yscale / 2;
  int top = center - half, bottom = center + half;
  int width = get_w();
  int ctrl = ctrl_down();
  int result = 0;

  // Records what update_drag_floatauto later measures from. HANDLE is 0 for the keyframe, 1 for
  // its in control point and 2 for its out control point; for the latter two START_POSITION is an
  // offset from the keyframe, not a time on the track. Without a left or middle press, hovering
  // changes nothing.
  auto grab = [&](FloatAuto *keyframe, int handle, float start_fraction,
                  int64_t start_position) {
    if (buttonpress != 1 && buttonpress != 2) return;
    session->drag_auto = keyframe;
    session->drag_handle = handle;
    session->drag_start_percentage = start_fraction;
    session->drag_start_position = start_position;
    session->drag_origin_x = cursor_x;
    session->drag_origin_y = cursor_y;
  };
  // The box is 8 by 8 pixels and half open, and is cut at the band's edges so that a keyframe near
  // the border cannot be grabbed from the neighbouring track.
  auto in_box = [&](double bx, double by) {
    return cursor_x >= bx - BOX && cursor_x < bx + BOX &&
           cursor_y >= std::max(top, (int)(center + by - BOX)) &&
           cursor_y < std::min((int)(center + by + BOX), bottom);
  };
  // The neighbours start as null on each call, so no search hint is carried from one column to the
  // next.
  auto value_at = [&](int64_t position) {
    FloatAuto *previous = nullptr, *next = nullptr;
    return display_value(
        group, list->get_value(position, PLAY_FORWARD, previous, next));
  };
  // With the centre at row 100 and a band 64 high, a fraction of 0.75 lands on row 84. Rows are
  // not clipped here; the drawing loop drops those outside the band.
  auto line_y = [&](float value) {
    return center + (int)((fraction(local, group, value) - 0.5) * -view.yscale);
  };
  // The curve goes one pixel column at a time; each unbroken run of it is
  // sent as one line of points, its black shadow one row below and then the
  // line itself, so the server gets a few requests a run, not four a column.
  ArrayList<int> run_x, run_y;
  // The rows are shifted in place for the shadow and shifted back, so both lines share the same
  // points. Fewer than two points make no line and are dropped. Both lists are emptied together at
  // the end, ready for the next run.
  auto draw_run = [&]() {
    if (run_x.total >= 2) {
      for (int j = 0; j < run_y.total; j++) run_y.values[j]++;
      set_color(0x000000);
      draw_polygon(&run_x, &run_y);
      for (int j = 0; j < run_y.total; j++) run_y.values[j]--;
      set_color(color);
      draw_polygon(&run_x, &run_y);
    }
    run_x.total = run_y.total = 0;
  };
  // Only the columns matter; the heights come from the curve itself, so control points bend the
  // line between keyframes. X1 may be negative and is cut to the left edge.
  auto draw_line_span = [&](double x1, double x2) {
    int previous_y = 0;
    int first = (int)std::max(x1, 0.0);
    for (int i = first; i < (int)x2; i++) {
      int64_t position = (int64_t)(view.unit_start + i * view.zoom_units);
      int y = line_y(value_at(position));
      // The first column only supplies the starting height, as there is no earlier point to join
      // it to.
      if (i > first && y >= center - half && y < center + half - 1) {
        // A new run begins with the previous column's point, even if that lay outside the band, so
        // the line visibly enters from the edge rather than starting one column late.
        if (!run_x.total) {
          run_x.append(i - 1);
          run_y.append(previous_y);
        }
        run_x.append(i);
        run_y.append(y);
      } else {
        draw_run();
      }
      previous_y = y;
    }
    draw_run();
  };
  // The line can be hit from 4 rows above to 3 below. Ctrl switches this off because it selects
  // the control points instead. Hovering returns 1 but leaves auto_instance unset, since no
  // keyframe exists there yet.
  auto test_line = [&](double x1, double x2) {
    int64_t position = (int64_t)(cursor_x * view.zoom_units + view.unit_start);
    float value = value_at(position);
    if (cursor_x < x1 || cursor_x >= x2) return 0;
    int y = line_y(value);
    if (cursor_y < y - 4 || cursor_y > y + 3 || ctrl) return 0;
    // The value was read before the insertion, so the new keyframe sits on the displayed curve. It
    // is grabbed at once, so the same press can go on to drag it.
    if (buttonpress == 1 || buttonpress == 2) {
      FloatAuto *keyframe = (FloatAuto *)list->insert_auto(position);
      keyframe->value = value;
      auto_instance = keyframe;
      grab(keyframe, 0, fraction(local, group, keyframe->value),
           keyframe->position);
    }
    return 1;
  };
  auto draw_boxes = [&](FloatAuto *keyframe, double x, double y, double in_x,
                        double in_y, double out_x, double out_y) {
    int y1 = std::max(top, std::min(bottom, (int)(center + y - BOX)));
    int y2 = std::max(top, std::min(bottom, (int)(center + y + BOX)));
    // A box cut down to one row or less by the band's edge is left out.
    if (y1 < y2 - 1) {
      set_color(0x000000);
      draw_box((int)x - 3, y1 + 1, 2 * BOX, y2 - y1);
      set_color(color);
      draw_box((int)x - 4, y1, 2 * BOX, y2 - y1);
    }
    double points[2][2] = {{in_x, in_y}, {out_x, out_y}};
    for (auto &point : points) {
      double px = point[0];
      // The connecting line ends at the band's edge when the control point lies beyond it. If the
      // point's box is wholly outside the band, the line is skipped along with the box.
      double py = std::max((double)-half, std::min((double)half, point[1]));
      int iy1 = std::max(top, std::min(bottom, (int)(center + point[1] - BOX)));
      int iy2 = std::max(top, std::min(bottom, (int)(center + point[1] + BOX)));
      if (iy1 >= iy2) continue;
      set_color(0x000000);
      draw_line((int)x + 1, (int)(center + y + 1), (int)px + 1,
                (int)(center + py + 1));
      draw_box((int)px - 3, iy1 + 1, 2 * BOX, iy2 - iy1);
      set_color(color);
      draw_line((int)x, (int)(center + y), (int)px, (int)(center + py));
      draw_box((int)px - 4, iy1, 2 * BOX, iy2 - iy1);
    }
    (void)keyframe;
  };

  // The start point: the last keyframe before the view, else the first
  // keyframe's (or the default's) height at the left edge.
  Auto *current = list->last;
  // Relies on the list being in time order. The keyframe found lies strictly left of the view, so
  // its column is negative and is cut to 0 further down.
  while (current && current->position >= view.unit_start)
    current = current->previous;
  double x1 = 0, y1 = 0, dummy;
  if (current) {
    calculate_auto_position(&x1, &y1, nullptr, nullptr, nullptr, nullptr,
                            current, view, group);
    // May be null when the last keyframe lies left of the view. The loop is then skipped and the
    // closing step covers the full width.
    current = current->next;
  } else {
    current = list->first ? list->first : autos->default_keyframe;
    if (current)
      calculate_auto_position(&dummy, &y1, nullptr, nullptr, nullptr, nullptr,
                              current, view, group);
    x1 = 0;
  }

  while (current && !result) {
    double x2, y2, in_x, in_y, out_x, out_y;
    calculate_auto_position(&x2, &y2, &in_x, &in_y, &out_x, &out_y, current,
                            view, group);
    // Two keyframes in the same column would divide by zero, so the slope is taken as flat.
    double slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0;
    bool in_view = true;
    // A segment running past the right edge is cut there: from column 700 height 0 to column 900
    // height 40, a canvas 800 wide ends it at height 20. in_view is cleared so that no box is
    // drawn or tested at the cut end, which is not the keyframe's place.
    if (x2 > width) {
      y2 = y1 + (width - x1) * slope;
      x2 = width;
      in_view = false;
    }
    if (x1 < 0) {
      y1 += -x1 * slope;
      x1 = 0;
    }
    // The default keyframe stands for the track's value when the list is empty. It gets no box,
    // cannot be grabbed and ends the loop.
    bool is_keyframe = current != autos->default_keyframe;
    FloatAuto *keyframe = (FloatAuto *)current;
    if (draw) {
      if (is_keyframe && in_view)
        draw_boxes(keyframe, x2, y2, in_x, in_y, out_x, out_y);
      draw_line_span(x1, x2);
    } else if (track->record) {
      if (is_keyframe && in_view) {
        // Ctrl decides what the boxes stand for: without it the keyframe, with it the control
        // points. A keyframe at position 0 offers no in point, as no time lies before it.
        if (!ctrl && in_box(x2, y2)) {
          result = 1;
          auto_instance = keyframe;
          grab(keyframe, 0, keyframe->value_to_percentage(),
               keyframe->position);
        } else if (ctrl && keyframe->position > 0 && in_box(in_x, in_y)) {
          result = 1;
          auto_instance = keyframe;
          grab(keyframe, 1, keyframe->invalue_to_percentage(),
               keyframe->control_in_position);
        } else if (ctrl && in_box(out_x, out_y)) {
          result = 1;
          auto_instance = keyframe;
          grab(keyframe, 2, keyframe->outvalue_to_percentage(),
               keyframe->control_out_position);
        }
      }
      // Boxes are tried first, so a press near a keyframe moves it instead of inserting another
      // beside it. Stopping 4 columns short leaves the left half of the next box to that box.
      if (!result && buttonpress != 3) result = test_line(x1, x2 - 4);
    }
    x1 = x2;
    y1 = y2;
    if (!in_view) break;
    Auto *next = current->next;
    // A next keyframe beyond the view is not visited; the closing step follows the curve from here
    // to the right edge.
    if (!is_keyframe || !next || next->position > view.unit_end) break;
    current = next;
  }
  // Covers the stretch after the last visited keyframe, and the whole width if none was visited.
  if (!result && x1 < width) {
    if (draw)
      draw_line_span(x1, width);
    else if (track->record && buttonpress != 3)
      result = test_line(x1, width);
  }
  return result;
}

// ---- Step lines ----

int TrackCanvas::do_toggle_autos(Track *track, Autos *autos, int cursor_x,
                                 int cursor_y, int draw, int buttonpress,
                                 int color, Auto *&auto_instance) {
  EDL *edl = mwindow->edl;
  MainSession *session = mwindow->session;
  AutoView view;
  calculate_viewport(track, view);
  int center = view.center_pixel;
  int half = (int)view.yscale / 2;
  int width = get_w();
  int result = 0;
  // On lies above the centre and off below it: in a band 50 high, at -20 and 20.
  auto level = [&](Auto *keyframe) {
    return ((IntAuto *)keyframe)->value > 0 ? -0.4 * view.yscale
                                            : 0.4 * view.yscale;
  };
  // The starting fraction is exactly 1 or 0, so update_drag_toggleauto needs about half a band of
  // travel to switch the value.
  auto grab = [&](Auto *keyframe) {
    if (buttonpress != 1 && buttonpress != 2) return;
    session->drag_auto = keyframe;
    session->drag_handle = 0;
    session->drag_start_percentage = ((IntAuto *)keyframe)->value > 0 ? 1 : 0;
    session->drag_start_position = keyframe->position;
    session->drag_origin_x = cursor_x;
    session->drag_origin_y = cursor_y;
  };
  auto draw_box_at = [&](int x, int y) {
    int box_top = std::max(center - half, center + y - BOX);
    int box_bottom = center + std::min(y + BOX, half);
    set_color(0x000000);
    draw_box(x - 3, box_top + 1, 2 * BOX, box_bottom - box_top);
    set_color(color);
    draw_box(x - 4, box_top, 2 * BOX, box_bottom - box_top);
  };
  // A value holds until the next keyframe, so the level runs flat to X2 and only there jumps to
  // Y2, with no slope between.
  auto draw_step = [&](int x1, int y1, int x2, int y2) {
    set_color(0x000000);
    draw_line(x1, center + y1 + 1, x2, center + y1 + 1);
    set_color(color);
    draw_line(x1, center + y1, x2, center + y1);
    if (y1 != y2) {
      set_color(0x000000);
      draw_line(x2 + 1, center + y1, x2 + 1, center + y2);
      set_color(color);
      draw_line(x2, center + y1, x2, center + y2);
    }
  };
  auto test_box = [&](int x, int y) {
    return cursor_x >= x - BOX && cursor_x < x + BOX &&
           cursor_y >= std::max(center - half, center + y - BOX) &&
           cursor_y < std::min(center + y + BOX, center + half);
  };
  auto test_line = [&](int x1, int y1, int x2) {
    if (cursor_x < x1 || cursor_x >= x2 || cursor_y < center + y1 - 4 ||
        cursor_y >= center + y1 + 4)
      return 0;
    // The value in force is read before the insertion and written into the new keyframe, so adding
    // it does not change what the track does until it is dragged.
    if (buttonpress) {
      double time = (double)(cursor_x + edl->local_session->view_start) *
                    edl->local_session->zoom_sample / edl->session->sample_rate;
      int64_t position = track->to_units(time, 0);
      int value = (int)autos->get_automation_constant(position, position);
      IntAuto *keyframe = (IntAuto *)autos->insert_auto(position);
      keyframe->value = value;
      auto_instance = keyframe;
      grab(keyframe);
    }
    return 1;
  };

  Auto *current = autos->last;
  while (current && current->position >= view.unit_start)
    current = current->previous;
  // With no keyframe left of the view, the first one's level is extended back to the left edge, or
  // the default's if the list is empty. With neither there is nothing to draw or hit.
  Auto *start = current
                    ? current
                    : (autos->first ? autos->first : autos->default_keyframe);
  if (!start) return 0;
  int y1 = (int)level(start);
  int x1 = 0;
  current = current ? current->next : autos->first;
  while (current && !result) {
    int x2 = (int)std::min(
        (double)width, (current->position - view.unit_start) / view.zoom_units);
    int y2 = (int)level(current);
    if (draw) {
      if (current != autos->default_keyframe) draw_box_at(x2, y2);
      draw_step(x1, y1, x2, y2);
    } else if (track->record) {
      if (test_box(x2, y2)) {
        result = 1;
        auto_instance = current;
        grab(current);
      } else if (buttonpress != 3) {
        result = test_line(x1, y1, x2);
      }
    }
    x1 = x2;
    y1 = y2;
    Auto *next = current->next;
    if (!next || next->position > view.unit_end) break;
    current = next;
  }
  // The last level holds to the right edge of the canvas.
  if (!result && x1 < width) {
    if (draw)
      draw_step(x1, y1, width, y1);
    else if (track->record && buttonpress != 3)
      result = test_line(x1, y1, width);
  }
  return result;
}

// ---- Icons ----

namespace {

// The Shift rule: the nearer end of the selection, or both ends, go to T.
void select_by_shift(LocalSession *local, int shift, double t) {
  // With a selection from 2 to 6 seconds the middle is 4: a time of 3 moves the start and 5 moves
  // the end. Without Shift both ends meet at T, leaving an insertion point.
  if (shift) {
    double middle =
        (local->get_selectionstart(1) + local->get_selectionend(1)) / 2;
    if (t < middle)
      local->set_selectionstart(t);
    else
      local->set_selectionend(t);
  } else {
    local->set_selectionstart(t);
    local->set_selectionend(t);
  }
}

}  // namespace

// A press on an icon keyframe starts its drag and moves the selection to it
// (Shift extends the nearer end).
void TrackCanvas::grab_icon_keyframe(Track *track, Auto *keyframe, int cursor_x,
                                     int cursor_y) {
  // No starting value is stored, because an icon sits at a fixed height and its vertical travel
  // means nothing.
  MainSession *session = mwindow->session;
  session->drag_auto = keyframe;
  session->drag_start_position = keyframe->position;
  session->drag_origin_x = cursor_x;
  session->drag_origin_y = cursor_y;
  select_by_shift(mwindow->edl->local_session, shift_down(),
                  track->from_units(keyframe->position));
}

int TrackCanvas::do_autos(Track *track, Autos *autos, int cursor_x,
                          int cursor_y, int draw, int buttonpress,
                          GX_Pixmap *pixmap, Auto *&auto_instance) {
  AutoView view;
  calculate_viewport(track, view);
  // Without a picture nothing is drawn, but a box of 8 by 8 pixels can still be hit.
  int icon_w = pixmap ? pixmap->get_w() : 2 * BOX;
  int icon_h = pixmap ? pixmap->get_h() : 2 * BOX;
  for (Auto *current = autos->first; current; current = current->next) {
    if (current->position < view.unit_start ||
        current->position >= view.unit_end)
      continue;
    double key_x = (current->position - view.unit_start) / view.zoom_units;
    // Centres the icon on its time: one 10 pixels wide at column 100 starts at 94.
    int x = (int)(key_x - (icon_w / 2 + 0.5));
    int y = view.center_pixel - icon_h / 2;
    if (draw) {
      if (pixmap) draw_pixmap(pixmap, x, y);
      continue;
    }
    if (cursor_x < x || cursor_x >= x + icon_w || cursor_y < y ||
        cursor_y >= y + icon_h)
      continue;
    // Set on hovering too, not just on a press. Where icons overlap, the earliest in the list
    // wins, although later ones are painted over it.
    auto_instance = current;
    if (buttonpress == 1 || buttonpress == 2) {
      grab_icon_keyframe(track, current, cursor_x, cursor_y);
    }
    return 1;
  }
  return 0;
}

int TrackCanvas::do_plugin_autos(Track *track, int cursor_x, int cursor_y,
                                 int draw, int buttonpress,
                                 Plugin *&keyframe_plugin,
                                 KeyFrame *&keyframe_instance) {
  // A collapsed track shows no effect rows, so its effect keyframes can be neither drawn nor hit.
  if (!track->expand_view) return 0;
  AutoView view;
  calculate_viewport(track, view);
  GX_Pixmap *pixmap = keyframe_pixmap;
  int icon_w = pixmap ? pixmap->get_w() : 2 * BOX;
  int icon_h = pixmap ? pixmap->get_h() : 2 * BOX;
  for (int i = 0; i < track->plugin_set.total; i++) {
    PluginSet *set = track->plugin_set.values[i];
    // Effect rows lie below the media band, one per plugin set. With rows 20 high, the second is
    // centred 30 pixels below the band.
    double row_center = title_height() + track->y_pixel + view.yscale +
                        (i + 0.5) * plugin_row_height();
    for (Plugin *plugin = (Plugin *)set->first; plugin;
         plugin = (Plugin *)plugin->next) {
      if (!plugin->keyframes) continue;
      for (Auto *current = plugin->keyframes->first; current;
           current = current->next) {
        if (current->position < view.unit_start ||
            current->position >= view.unit_end)
          continue;
        // The icon starts at the keyframe's column, where do_autos centres it.
        int x = (int)((current->position - view.unit_start) / view.zoom_units);
        int y = (int)(row_center - icon_h / 2);
        if (draw) {
          if (pixmap) draw_pixmap(pixmap, x, y);
          continue;
        }
        if (cursor_x < x || cursor_x >= x + icon_w || cursor_y < y ||
            cursor_y >= y + icon_h)
          continue;
        keyframe_plugin = plugin;
        keyframe_instance = (KeyFrame *)current;
        if (buttonpress) {
          grab_icon_keyframe(track, current, cursor_x, cursor_y);
        }
        return 1;
      }
    }
  }
  return 0;
}

// ---- Dragging ----

namespace {

// FORMAT must take the time as a string and then an int when INTEGER is set, or a double when it
// is not; a mismatch is undefined behaviour. A null FORMAT shows the time alone.
void show_time(MWindow *mwindow, Track *track, int64_t position,
               const char *format, double value, int integer) {
  EDLSession *session = mwindow->edl->session;
  char time[64], text[128];
  Units::totext(time, track->from_units(position), session->time_format,
                session->sample_rate, session->frame_rate,
                session->frames_per_foot);
  if (!format)
    snprintf(text, sizeof(text), "%s", time);
  else if (integer)
    snprintf(text, sizeof(text), format, time, (int)value);
  else
    snprintf(text, sizeof(text), format, time, value);
  if (mwindow->gui) mwindow->gui->show_message(text, -1);
}

}  // namespace

int TrackCanvas::update_drag_floatauto(int cursor_x, int cursor_y) {
  MainSession *session = mwindow->session;
  FloatAuto *current = (FloatAuto *)session->drag_auto;
  if (!current) return 0;
  Track *track = current->autos->track;
  if (!track->record) return 0;
  LocalSession *local = mwindow->edl->local_session;
  AutoView view;
  calculate_viewport(track, view);
  int group = Automation::autogrouptype(current->autos->automation_slot, track);
  float min = local->automation_mins[group];
  float max = local->automation_maxs[group];
  // Moving up raises the value, and one band height covers the full range: from 0.5, moving up 16
  // pixels in a band 64 high gives 0.75.
  float value_fraction =
      (float)(session->drag_origin_y - cursor_y) / (float)view.yscale +
      session->drag_start_percentage;
  // Only the keyframe itself is held within the range; control points may be dragged beyond it.
  if (session->drag_handle == 0)
    value_fraction = std::min(1.0f, std::max(0.0f, value_fraction));
  int64_t position =
      Units::to_int64((cursor_x - session->drag_origin_x) * view.zoom_units +
                      (double)session->drag_start_position);

  switch (session->drag_handle) {
    case 1:
    // The pointer gives an absolute value, but control points store an offset, so the keyframe's
    // value is subtracted: in a range of 0 to 100, a fraction of 0.75 on a keyframe at 60 stores
    // 15.
    case 2: {
      float value = min + value_fraction * (max - min) - current->value;
      bool in = session->drag_handle == 1;
      // Keeps the in point at or before its keyframe and the out point at or after it.
      if (in && position > 0) position = 0;
      if (!in && position < 0) position = 0;
      float &control_value =
          in ? current->control_in_value : current->control_out_value;
      int64_t &control_position =
          in ? current->control_in_position : current->control_out_position;
      if (value == control_value && position == control_position) return 0;
      control_value = value;
      control_position = position;
      // Ganged keyframes take over the new control points; a change of 0 adds nothing to their
      // values.
      synchronize_autos(0, track, current, 0);
      show_time(mwindow, track, control_position, "%s, %.2f", control_value, 0);
      return 1;
    }
    case 0:
      break;
    default:
      return 0;
  }

  if (position < 0) position = 0;
  float value = min + value_fraction * (max - min);
  // Shift snaps to the nearer neighbour's value: with neighbours at 20 and 80 and the pointer at
  // 60, the result is 80. A tie keeps the previous one. The distances are worked out from the
  // pointer again because value may already have been replaced. A lone keyframe goes to the list's
  // default.
  if (shift_down()) {
    FloatAuto *previous = (FloatAuto *)current->previous;
    FloatAuto *next = (FloatAuto *)current->next;
    if (previous) value = previous->value;
    if (next && (!previous ||
                 fabsf(min + value_fraction * (max - min) - previous->value) >
                     fabsf(min + value_fraction * (max - min) - next->value)))
      value = next->value;
    if (!previous && !next)
      value = ((FloatAutos *)current->autos)->default_value;
  }
  if (value == current->value && position == current->position) return 0;
  // The step since the last motion, not since the press, because synchronize_autos adds it to
  // values that already hold the earlier steps. It must be taken before the new value is stored.
  float change = value - current->value;
  current->value = value;
  current->position = position;
  synchronize_autos(change, track, current, 0);
  show_time(mwindow, track, position, "%s, %.2f", value, 0);
  return 1;
}

int TrackCanvas::update_drag_toggleauto(int cursor_x, int cursor_y) {
  MainSession *session = mwindow->session;
  IntAuto *current = (IntAuto *)session->drag_auto;
  if (!current) return 0;
  Track *track = current->autos->track;
  if (!track->record) return 0;
  AutoView view;
  calculate_viewport(track, view);
  float f = (float)(session->drag_origin_y - cursor_y) / (float)view.yscale +
            session->drag_start_percentage;
  // Exactly 0.5 counts as off: from off in a band 50 high, 25 pixels up stays off and 26 turns on.
  int value = f < 0 ? 0 : f > 1 ? 1 : f > 0.5 ? 1 : 0;
  int64_t position =
      Units::to_int64((cursor_x - session->drag_origin_x) * view.zoom_units +
                      (double)session->drag_start_position);
  if (position < 0) position = 0;
  if (value == current->value && position == current->position) return 0;
  current->value = value;
  current->position = position;
  show_time(mwindow, track, position, "%s, %d", value, 1);
  return 1;
}

int TrackCanvas::update_drag_pluginauto(int cursor_x, int cursor_y) {
  MainSession *session = mwindow->session;
  Auto *current = session->drag_auto;
  if (!current) return 0;
  Track *track = current->autos->track;
  if (!track->record) return 0;
  AutoView view;
  calculate_viewport(track, view);
  int64_t position =
      Units::to_int64((cursor_x - session->drag_origin_x) * view.zoom_units +
                      (double)session->drag_start_position);
  if (position < 0) position = 0;
  if (position == current->position) return 0;
  Plugin *owner = nullptr;
  // The dragged keyframe knows its list but not its effect, so the owner is found by comparing
  // list pointers. It stays null when the list belongs to no effect on this track, and no effect
  // is highlighted then.
  for (int i = 0; i < track->plugin_set.total && !owner; i++)
    for (Plugin *plugin = (Plugin *)track->plugin_set.values[i]->first; plugin;
         plugin = (Plugin *)plugin->next)
      if ((Autos *)plugin->keyframes == current->autos) {
        owner = plugin;
        break;
      }
  session->track_highlighted = track;
  session->plugin_highlighted = owner;
  current->position = position;
  show_time(mwindow, track, position, nullptr, 0, 0);
  // The selection follows the keyframe by the same Shift rule as at the press.
  select_by_shift(mwindow->edl->local_session, shift_down(),
                  track->from_units(position));
  return 1;
}

void TrackCanvas::synchronize_autos(float change, Track *skip, FloatAuto *fauto,
                                    int mode) {
  MainSession *session = mwindow->session;
  LocalSession *local = mwindow->edl->local_session;
  ArrayList<Auto *> *gang = session->drag_auto_gang;
  if (mode == 1) {
    if (!skip || !fauto || !skip->gang) return;
    for (Track *track = mwindow->edl->tracks->first; track;
         track = track->next) {
      // Only armed, ganged tracks of the same data type join. The dragged track is left out, since
      // its keyframe is moved by the drag itself.
      if (track == skip || track->data_type != skip->data_type ||
          !track->gang || !track->record)
        continue;
      FloatAutos *fade =
          (FloatAutos *)track->automation->autos[AUTOMATION_FADE];
      if (!fade) continue;
      // A keyframe already at that time is reused. Otherwise one is inserted with the value the
      // curve has there, read beforehand, so joining the drag does not by itself change that
      // track's level.
      FloatAuto *keyframe = (FloatAuto *)fade->get_auto_at_position(
          skip->from_units(fauto->position));
      if (keyframe) {
        keyframe->value += change;
      } else {
        FloatAuto *previous = nullptr, *next = nullptr;
        float value =
            fade->get_value(fauto->position, PLAY_FORWARD, previous, next);
        keyframe = (FloatAuto *)fade->insert_auto(fauto->position);
        keyframe->value = value;
      }
      keyframe->position = fauto->position;
      keyframe->control_in_value = fauto->control_in_value;
      keyframe->control_out_value = fauto->control_out_value;
      keyframe->control_in_position = fauto->control_in_position;
      keyframe->control_out_position = fauto->control_out_position;
      gang->append(keyframe);
    }
  } else if (mode == 0) {
    for (int i = 0; i < gang->total; i++) {
      FloatAuto *keyframe = (FloatAuto *)gang->values[i];
      int group = Automation::autogrouptype(keyframe->autos->automation_slot,
                                            keyframe->autos->track);
      // Times and control points become equal to the dragged keyframe's, while values move by the
      // same step from their own levels. In a range of 0 to 100, a keyframe at 90 given a step of
      // 20 stops at 100.
      keyframe->position = fauto->position;
      keyframe->value = std::min(
          local->automation_maxs[group],
          std::max(local->automation_mins[group], keyframe->value + change));
      keyframe->control_in_value = fauto->control_in_value;
      keyframe->control_out_value = fauto->control_out_value;
      keyframe->control_in_position = fauto->control_in_position;
      keyframe->control_out_position = fauto->control_out_position;
    }
  } else {
    // Positions are written straight into the keyframes during a drag, without moving them in
    // their lists, so the lists are put through remove_nonsequential only at the release.
    for (int i = 0; i < gang->total; i++)
      gang->values[i]->autos->remove_nonsequential(gang->values[i]);
    // Drops the pointers without deleting the keyframes, which belong to their tracks' lists. The
    // next press appends, so leftovers would be dragged along with it.
    gang->total = 0;
  }
}

int TrackCanvas::release_keyframe() {
  MainSession *session = mwindow->session;
  // Must come before the operation is reset, because the operation tells whether a gang was being
  // dragged.
  if (session->current_operation == DRAG_FADE_KEY)
    synchronize_autos(0, nullptr, nullptr, -1);
  session->current_operation = DRAG_IDLE;
  session->drag_handle = 0;
  Auto *dragged = session->drag_auto;
  session->drag_auto = nullptr;
  // From here on the pointer is only tested for null, not followed, so it does not matter whether
  // the call kept the keyframe.
  if (dragged) dragged->autos->remove_nonsequential(dragged);
  // Comes after the ganged and dragged lists have been tidied, so the undo step records the
  // finished state of both.
  if (mwindow->undo)
    mwindow->undo->update_undo(_("keyframe"), LOAD_PLUGINS, nullptr, 1);
  // Needs the operation to be idle and drag_auto cleared first, or the motion would still find the
  // finished drag in the session.
  cursor_motion_event();
  if (dragged) {
    draw_overlays();
    flash();
  }
  return 1;
}
