// Mask editing on the compositor's canvas: hit testing, editing and drawing
// the outline of the affected track's mask, in one walk of the outline.
#include <math.h>

#include <algorithm>

#include "editor/mainwindow/mwindow.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/maskautos.h"
#include "editor/model/track.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/maskoutline.h"

namespace {

// The sample of the curve from P0 to P3 with controls P1 and P2 at T.
inline void bezier(float t, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                   float y3, float &x, float &y) {
  // The four weights add up to 1, and the ends are exact: t = 0 gives P0 and t = 1 gives P3. At t
  // = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the values 0, 0, 8, 8 give 4.
  float s = 1 - t;
  x = s * s * s * x0 + 3 * t * s * s * x1 + 3 * t * t * s * x2 + t * t * t * x3;
  y = s * s * s * y0 + 3 * t * s * s * y1 + 3 * t * t * s * y2 + t * t * t * y3;
}

// The square of the distance of (X, Y) from the origin, exact for floats
// (each square needs 48 bits; the sum is rounded once).
inline double square_distance(float x, float y) { return (double)x * x + (double)y * y; }

// Inserts a copy of POINT at INDEX of SUBMASK.
void insert_point(SubMask *submask, int index, const MaskPoint &point) {
  // Each call allocates its own copy, so one point can be put into many submasks without their
  // sharing it. The index must lie between 0 and the old count. With three points and index 1, the
  // append makes four slots, the loop moves 2 to 3 and 1 to 2, and slot 1 takes the copy; at the
  // old count the loop does nothing.
  MaskPoint *copy = new MaskPoint;
  *copy = point;
  ArrayList<MaskPoint *> &points = submask->points;
  points.append(copy);
  for (int i = points.total - 1; i > index; i--) points.values[i] = points.values[i - 1];
  points.values[index] = copy;
}

}  // namespace

// Tests a click, draws the outline, or both. The click comes twice: mx and my in mask coordinates
// for points and outline, qx and qy in canvas pixels for handles and the pick squares. Without
// press nothing in hit changes, without a window nothing is drawn, and an empty list leaves hit as
// the caller made it.
void walk_mask_outline(ArrayList<MaskPoint *> &points, const MaskMapping &map, float mx, float my,
                       float qx, float qy, int press, int shift, int ctrl, int affected_point,
                       GX_WindowBase *window, MaskHit &hit) {
  if (!points.total) return;
  // Points and handles compare squared distances, exact in double for
  // float differences; the outline's samples compare distances.
  float best_outline = 65536;
  // The have_ flags let the first point and the first sample win however far away they are; the
  // large starting values alone would turn down anything beyond 65536.
  double best_point = 65536.0 * 65536.0, best_handle = 65536.0 * 65536.0;
  int have_outline = 0, have_point = 0;
  ArrayList<int> polygon_x, polygon_y;
  if (window) {
    window->set_inverse();
    window->set_color(0xffffff);
  }
  int n = points.total;
  // A click is tested only against the samples of segments that can hold
  // the nearest one. The first sample of each segment is its first point,
  // so no sample nearer than the nearest point can lie farther than it;
  // and a cubic lies within the box of its four points. A segment whose box
  // is farther from the click than that (less a pixel for rounding) is
  // passed over; a walk that draws samples every segment.
  double reach = 0;
  if (press && !window) {
    double nearest = 65536.0 * 65536.0;
    for (int j = 0; j < n; j++)
      nearest =
          std::min(nearest, square_distance(points.values[j]->x - mx, points.values[j]->y - my));
    reach = sqrt(nearest) + 1;
  }
  for (int j = 0; j < n; j++) {
    // The outline is closed, so the last point's segment leads back to point 0. A single point is
    // its own successor.
    int next = j + 1 < n ? j + 1 : 0;
    MaskPoint *p0 = points.values[j], *p3 = points.values[next];
    float x0 = p0->x, y0 = p0->y, x3 = p3->x, y3 = p3->y;
    // Handles are stored as offsets from their point, so the curve's controls are sums: the out
    // handle of the first point and the in handle of the second.
    float x1 = x0 + p0->out_x, y1 = y0 + p0->out_y;
    float x2 = x3 + p3->in_x, y2 = y3 + p3->in_y;
    float c0x, c0y, c3x, c3y, h1x, h1y, h2x, h2y;
    map.to_canvas(x0, y0, c0x, c0y);
    map.to_canvas(x3, y3, c3x, c3y);
    map.to_canvas(x1, y1, h1x, h1y);
    map.to_canvas(x2, y2, h2x, h2y);
    // The points and handles: what does not depend on the samples.
    if (press) {
      double dj = square_distance(x0 - mx, y0 - my), dn = square_distance(x3 - mx, y3 - my);
      if (dj < best_point || !have_point) {
        best_point = dj;
        have_point = 1;
        hit.nearest_point = j;
      }
      if (dn < best_point) {
        best_point = dn;
        hit.nearest_point = next;
      }
      // With shift the nearest handle is chosen, with no pick radius, by its distance in canvas
      // pixels. Handle 2 is the out handle of this segment's first point and handle 1 the in
      // handle of its second, the numbers do_mask turns into drag operations.
      if (shift) {
        double dh = square_distance(h1x - qx, h1y - qy);
        if (dh < best_handle) {
          best_handle = dh;
          hit.selected_point = j;
          hit.selected_handle = 2;
        }
        dh = square_distance(h2x - qx, h2y - qy);
        if (dh < best_handle) {
          best_handle = dh;
          hit.selected_point = next;
          hit.selected_handle = 1;
        }
      } else if (ctrl) {
        // Reassigned on each segment, so the value is final only after the last one, when the
        // nearest of all points is known.
        hit.selected_point = hit.nearest_point;
      } else {
        // Without modifiers a point is picked only inside a square of 10 pixels around it. Where
        // squares overlap the later point wins; leaving out the end of the last segment keeps
        // point 0, already tested at the start, from replacing a later one.
        if (qx >= c0x - 5 && qx < c0x + 5 && qy >= c0y - 5 && qy < c0y + 5) hit.selected_point = j;
        if (j < n - 1 && qx >= c3x - 5 && qx < c3x + 5 && qy >= c3y - 5 && qy < c3y + 5)
          hit.selected_point = next;
      }
    }
    if (!window) {
      if (!press) continue;
      // The gap is the distance from the click to the box along one axis, and zero within its
      // span. For a box from 10 to 30, a click at 4 gives 6, one at 20 gives 0 and one at 35 gives
      // 5.
      float gap_x = std::max(std::max(std::min(std::min(x0, x1), std::min(x2, x3)) - mx, 0.0f),
                             mx - std::max(std::max(x0, x1), std::max(x2, x3)));
      float gap_y = std::max(std::max(std::min(std::min(y0, y1), std::min(y2, y3)) - my, 0.0f),
                             my - std::max(std::max(y0, y1), std::max(y2, y3)));
      // The first segment is sampled regardless, so a click always gets an insertion place. If the
      // nearest point is 10 away, reach is 11, and a later box with a gap of 12 is passed over
      // because 144 exceeds 121.
      if (have_outline && square_distance(gap_x, gap_y) > reach * reach) continue;
    }
    // About one sample per unit of the straight distance between the ends: points 100 apart give
    // 101 samples. Ends less than one unit apart give the single sample t = 0, which also avoids
    // dividing by zero below.
    int segments = (int)hypotf(x3 - x0, y3 - y0);
    if (segments < 1) segments = 0;
    for (int k = 0; k <= segments; k++) {
      float t = segments ? (float)k / segments : 0;
      float bx, by;
      bezier(t, x0, y0, x1, y1, x2, y2, x3, y3, bx, by);
      if (press) {
        float d = hypotf(bx - mx, by - my);
        // The strict comparison keeps the earlier segment on a tie, as when the nearest sample is
        // the point that two segments share.
        if (d < best_outline || !have_outline) {
          best_outline = d;
          have_outline = 1;
          hit.insert_after = j;
          hit.insert_before = next;
        }
      }
      if (window) {
        float sx, sy;
        map.to_canvas(bx, by, sx, sy);
        // The first sample carries the out handle, and on the first segment also the large disc
        // marking where the outline begins.
        if (k == 0) {
          if (j == 0) window->draw_disc((int)sx - 10, (int)sy - 10, 20, 20);
          window->draw_line((int)sx, (int)sy, (int)h1x, (int)h1y);
          window->draw_rectangle((int)h1x - 5, (int)h1y - 5, 10, 10);
        }
        polygon_x.append((int)sx);
        polygon_y.append((int)sy);
        if (k == segments) {
          // Each segment marks the point it ends at, filled for the affected point and hollow for
          // others. The last segment ends at point 0, which already has its large disc.
          if (j < n - 1) {
            if (next == affected_point)
              window->draw_disc((int)sx - 5, (int)sy - 5, 10, 10);
            else
              window->draw_circle((int)sx - 5, (int)sy - 5, 10, 10);
          }
          window->draw_line((int)sx, (int)sy, (int)h2x, (int)h2y);
          window->draw_rectangle((int)h2x - 5, (int)h2y - 5, 10, 10);
        }
      }
    }
  }
  if (window) {
    // The samples of all segments were collected so that the whole outline is drawn by one call,
    // after which the drawing mode set at the start is put back to opaque.
    window->draw_polygon(&polygon_x, &polygon_y);
    window->set_opaque();
  }
}

// Serves three callers: a press selects or adds a point, a motion drags what the press selected,
// and a draw paints the outline. The drag's state lives in the window object between calls. redraw
// and rerender are only ever set here, never cleared, and 0 is returned only when there is no
// affected track.
int CWindowCanvas::do_mask(int &redraw, int &rerender, int button_press, int cursor_motion,
                           int draw) {
  Track *track = gui->cwindow->calculate_affected_track();
  if (!track) return 0;
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  MaskAutos *mask_autos = (MaskAutos *)track->automation->autos[AUTOMATION_MASK];
  int64_t position = track->to_units(edl->local_session->get_selectionstart(1), 0);
  ArrayList<MaskPoint *> points;
  mask_autos->get_points(&points, session->cwindow_mask, position, PLAY_FORWARD);

  float px, py, pz;
  track->automation->get_projector(&px, &py, &pz, position, PLAY_FORWARD);
  px += session->output_w / 2;
  py += session->output_h / 2;
  float hw = track->track_w * 0.5, hh = track->track_h * 0.5;
  // Mask coordinates to canvas pixels: the projector, then the canvas's
  // zoom and offset, one affine map.
  float zoom_x, zoom_y, conformed_w, conformed_h;
  get_zooms(edl, 0, zoom_x, zoom_y, conformed_w, conformed_h);
  float x_offset = get_x_offset(edl, 0, zoom_x, conformed_w, conformed_h);
  float y_offset = get_y_offset(edl, 0, zoom_y, conformed_w, conformed_h);
  MaskMapping map;
  // With a track and output 720 wide, no projector shift, pz = 2, zoom 0.5 and offset 0, ax is 1
  // and bx is (360 - 720) * 0.5 = -180. The track's middle, 360, then lands on pixel 180, the
  // middle of the output at that zoom.
  map.ax = pz * zoom_x;
  map.bx = (px - hw * pz - x_offset) * zoom_x;
  map.ay = pz * zoom_y;
  map.by = (py - hh * pz - y_offset) * zoom_y;

  float qx = get_cursor_x(), qy = get_cursor_y();
  float ox = qx, oy = qy;
  canvas_to_output(edl, 0, ox, oy);
  // The inverse of the projector step, taking the pointer from output to mask coordinates, so
  // drags below are measured in the units the points are stored in, whatever the zoom.
  float mx = (ox - px) / pz + hw, my = (oy - py) / pz + hh;
  if (button_press) {
    gui->x_origin = mx;
    gui->y_origin = my;
  }

  GX_WindowBase *window = draw ? get_canvas() : nullptr;
  int shift = button_press ? shift_down() : 0;
  int ctrl = button_press ? ctrl_down() : 0;
  int alt = button_press ? alt_down() : 0;
  MaskHit hit;
  // A motion continues with the point chosen by the press, so it needs no hit test and skips the
  // walk.
  if (!cursor_motion)
    walk_mask_outline(points, map, mx, my, qx, qy, button_press, shift, ctrl, gui->affected_point,
                      window, hit);
  int selected_point = hit.selected_point, selected_handle = hit.selected_handle;
  int insert_after = hit.insert_after, insert_before = hit.insert_before;
  // Only the indexes found by the walk are used from here on; edits go to the submask of the
  // affected keyframe.
  points.remove_all_objects();

  if (button_press) {
    gui->affected_track = track;
    MaskAuto *keyframe =
        (MaskAuto *)gui->cwindow->calculate_affected_auto(mask_autos, 1, nullptr, 1);
    gui->affected_keyframe = keyframe;
    SubMask *submask = keyframe->get_submask(session->cwindow_mask);
    // The order of the tests sets the priority: alt moves the whole mask even when a point is
    // under the pointer, then comes a selected point or handle, and only a press without shift or
    // alt can add a point. Translation sets the affected point to 0 so that the range check in the
    // motion branch passes.
    if (alt && submask && submask->points.total) {
      gui->current_operation = CWINDOW_MASK_TRANSLATE;
      gui->affected_point = 0;
    } else if (selected_point >= 0) {
      gui->affected_point = selected_point;
      gui->current_operation = selected_handle == 1   ? CWINDOW_MASK_CONTROL_IN
                               : selected_handle == 2 ? CWINDOW_MASK_CONTROL_OUT
                                                      : session->cwindow_operation;
    } else if (shift || alt) {
      // Nothing is hit and nothing added.
    } else if (submask) {
      MaskPoint point;
      point.x = mx;
      point.y = my;
      point.in_x = point.in_y = point.out_x = point.out_y = 0;
      int a = insert_after, b = insert_before;
      // The closing segment gives its indexes in descending order. After the swap a difference
      // above 1 identifies it: with four points, segment 3 to 0 becomes 0 and 3.
      if (a > b) {
        int t = a;
        a = b;
        b = t;
      }
      // Every keyframe keeps the same number of points.
      auto each_submask = [&](auto f) {
        if (mask_autos->default_keyframe)
          if (SubMask *s =
                  ((MaskAuto *)mask_autos->default_keyframe)->get_submask(session->cwindow_mask))
            f(s);
        for (Auto *k = mask_autos->first; k; k = k->next)
          if (SubMask *s = ((MaskAuto *)k)->get_submask(session->cwindow_mask)) f(s);
      };
      if (b - a <= 1) {
        // A negative index means the walk had no outline to measure. The first press on an empty
        // mask adds the same point twice, giving the outline two ends, and the second copy becomes
        // the one being dragged.
        if (a < 0) {
          each_submask([&](SubMask *s) { insert_point(s, s->points.total, point); });
          if (submask->points.total < 2)
            each_submask([&](SubMask *s) { insert_point(s, s->points.total, point); });
          gui->affected_point = submask->points.total - 1;
        } else {
          each_submask([&](SubMask *s) {
            if (s->points.total >= b) insert_point(s, b, point);
          });
          gui->affected_point = b;
        }
      } else {
        // On the closing segment the new point belongs after the last one, so it is appended: with
        // four points it becomes index 4, between 3 and 0.
        each_submask([&](SubMask *s) { insert_point(s, s->points.total, point); });
        gui->affected_point = submask->points.total - 1;
      }
      gui->current_operation = session->cwindow_operation;
      if (mwindow->undo) mwindow->undo->update_undo("mask point", LOAD_PLUGINS);
    }
    redraw = rerender = 1;
    // Records the point as it stands at the press, after any insertion, so that a drag can be
    // computed from these starting values.
    if (submask && gui->affected_point >= 0 && gui->affected_point < submask->points.total) {
      MaskPoint *point = submask->points.values[gui->affected_point];
      gui->center_x = point->x;
      gui->center_y = point->y;
      gui->control_in_x = point->in_x;
      gui->control_in_y = point->in_y;
      gui->control_out_x = point->out_x;
      gui->control_out_y = point->out_y;
    }
    return 1;
  }

  if (cursor_motion && gui->affected_keyframe) {
    SubMask *submask = gui->affected_keyframe->get_submask(session->cwindow_mask);
    if (submask && gui->affected_point >= 0 && gui->affected_point < submask->points.total) {
      MaskPoint *point = submask->points.values[gui->affected_point];
      MaskPoint before;
      before = *point;
      // Points and handles are set to the starting value plus the whole distance since the press,
      // so rounding does not build up over many motions.
      float dx = mx - gui->x_origin, dy = my - gui->y_origin;
      switch (gui->current_operation) {
        case CWINDOW_MASK:
          point->x = gui->center_x + dx;
          point->y = gui->center_y + dy;
          break;
        case CWINDOW_MASK_CONTROL_IN:
          point->in_x = gui->control_in_x + dx;
          point->in_y = gui->control_in_y + dy;
          break;
        case CWINDOW_MASK_CONTROL_OUT:
          point->out_x = gui->control_out_x + dx;
          point->out_y = gui->control_out_y + dy;
          break;
        case CWINDOW_MASK_TRANSLATE:
          // Every point moves by the step since the last motion, so the origin has to follow the
          // pointer. After a press at 10, motions to 12 and 15 add 2 and then 3; with a fixed
          // origin the second would add 5.
          for (int i = 0; i < submask->points.total; i++) {
            submask->points.values[i]->x += dx;
            submask->points.values[i]->y += dy;
          }
          gui->x_origin = mx;
          gui->y_origin = my;
          break;
      }
      // Asks for a redraw and a render only if the affected point changed by at least 0.001. For a
      // translation point 0 stands for the whole mask, as all points move by the same amount.
      if (fabsf(before.x - point->x) >= 0.001 || fabsf(before.y - point->y) >= 0.001 ||
          fabsf(before.in_x - point->in_x) >= 0.001 || fabsf(before.in_y - point->in_y) >= 0.001 ||
          fabsf(before.out_x - point->out_x) >= 0.001 ||
          fabsf(before.out_y - point->out_y) >= 0.001)
        redraw = rerender = 1;
    }
  }
  return 1;
}
