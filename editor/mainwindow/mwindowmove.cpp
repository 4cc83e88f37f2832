// The controller's timeline navigation and zooms. They move the view and
// the cursor and change the drawn value ranges; the project's content and
// the undo history stay as they are.
#include <math.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"

// The horizontal zoom counts samples per canvas pixel, as view_start_seconds() and time_visible()
// show, and view_start counts pixels at the current zoom. The stepping methods keep to these
// limits before they hand a value on, since zoom_sample() and zoom_amp() store what they are
// given.
#define ZOOM_SAMPLE_MAX 0x100000
#define ZOOMY_MIN 8
#define ZOOMY_MAX 0x40000
#define ZOOM_TRACK_MIN 32
#define ZOOM_TRACK_MAX 1024

namespace {

// Adds 0.5 away from zero, then truncates.
int64_t round_away(double value) {
  // The shift follows the sign because the cast cuts toward zero: -2.7 becomes -3.2 and then -3,
  // while 2.4 becomes 2.9 and then 2.
  return (int64_t)(value < 0 ? value - 0.5 : value + 0.5);
}

// Pixels times samples per pixel gives samples, and the sample rate turns those into seconds:
// view_start 441 at zoom 100 and 44100 Hz is 1 second. The cast comes first so that the whole sum
// is done in floating point.
double view_start_seconds(EDL *edl) {
  return (double)edl->local_session->view_start *
         edl->local_session->zoom_sample / edl->session->sample_rate;
}

double time_visible(MWindow *mwindow) {
  EDL *edl = mwindow->edl;
  return (double)mwindow->edit_canvas_w() * edl->local_session->zoom_sample /
         edl->session->sample_rate;
}

}  // namespace

// ---- Horizontal ----

int MWindow::samplemovement(int64_t view_start) {
  // A negative start is held at 0, so callers may pass the plain result of a subtraction. There is
  // no upper limit here.
  edl->local_session->view_start = view_start < 0 ? 0 : view_start;
  edit_redraw(1, 1, 1, 1, 0, 0);
  return 0;
}

// The distance is in pixels, and 0 asks for a tenth of the canvas: 80 pixels on a canvas 800 wide.
int MWindow::move_right(int64_t distance) {
  if (!distance) distance = edit_canvas_w() / 10;
  samplemovement(edl->local_session->view_start + distance);
  return 0;
}

int MWindow::move_left(int64_t distance) {
  if (!distance) distance = edit_canvas_w() / 10;
  int64_t view_start = edl->local_session->view_start - distance;
  samplemovement(view_start < 0 ? 0 : view_start);
  return 0;
}

// Puts the middle of the selection in the middle of the canvas. It only stores view_start and
// draws nothing, so the caller has to follow with samplemovement(), as zoom_sample() does.
void MWindow::find_cursor() {
  LocalSession *local = edl->local_session;
  double middle =
      (local->get_selectionstart(1) + local->get_selectionend(1)) / 2;
  // With a selection from 4 to 6 s, 48000 Hz, zoom 480 and a canvas of 800, the middle lies at
  // pixel 500 and the view starts at 100. Near the project's start the result can be negative,
  // hence the clamp below.
  int64_t view_start =
      round_away(middle * edl->session->sample_rate / local->zoom_sample -
                 edit_canvas_w() * 0.5);
  local->view_start = view_start < 0 ? 0 : view_start;
}

namespace {

// What the jumps to the start and the end redraw after moving.
void after_goto(MWindow *mwindow) {
  mwindow->update_plugin_guis();
  mwindow->edit_redraw(0, 0, 0, 1, 1, 0);
  mwindow->edit_update_position();
  mwindow->edit_update_cwindow(1, 0, 0, 0, 1);
}

}  // namespace

int MWindow::goto_start() {
  LocalSession *local = edl->local_session;
  int64_t old_view_start = local->view_start;
  local->view_start = 0;
  // With shift held the end stays put, so a selection from 3 to 5 s becomes 0 to 5 s. Without
  // shift both ends meet at 0.
  if (edit_shift_down()) {
    local->set_selectionstart(0);
  } else {
    local->set_selectionstart(0);
    local->set_selectionend(0);
  }
  // view_start is already 0 here; the call is made for its redraw, and skipped when the view was
  // at the start before.
  if (old_view_start != local->view_start) samplemovement(0);
  after_goto(this);
  return 0;
}

int MWindow::goto_end() {
  LocalSession *local = edl->local_session;
  int64_t old_view_start = local->view_start;
  double length = edl->tracks->total_length();
  // A project longer than the canvas shows gets its end centred: an end at pixel 1000 on a canvas
  // of 800 starts the view at 600. A shorter one fits from 0, where centring could give a negative
  // start.
  if (length > time_visible(this))
    local->view_start =
        round_away(length * edl->session->sample_rate / local->zoom_sample -
                   edit_canvas_w() / 2);
  else
    local->view_start = 0;
  // With shift held the start stays, so the selection stretches from there to the project's end.
  if (!edit_shift_down()) local->set_selectionstart(length);
  local->set_selectionend(length);
  if (old_view_start != local->view_start) samplemovement(local->view_start);
  after_goto(this);
  return 0;
}

namespace {

// After a jump to T: the view scrolls to centre T when T is off the
// canvas, else it stays.
void after_jump(MWindow *mwindow, double t) {
  EDL *edl = mwindow->edl;
  mwindow->update_plugin_guis();
  double left = view_start_seconds(edl);
  // The left edge counts as visible and the right edge does not, so a T exactly on the right edge
  // scrolls.
  if (t >= left + time_visible(mwindow) || t < left) {
    // For a T close to the project's start the centred value is negative, and samplemovement()
    // turns it into 0.
    mwindow->samplemovement((int64_t)(t * edl->session->sample_rate /
                                          edl->local_session->zoom_sample -
                                      mwindow->edit_canvas_w() / 2));
  } else {
    mwindow->edit_redraw(0, 0, 1, 1, 1, 0);
  }
  mwindow->edit_update_position();
  mwindow->edit_update_cwindow(1, 0, 0, 0, 1);
}

}  // namespace

// Scans the edits of the tracks that have record set for the latest start before the selection's
// start. When there is none, goto_start() takes over, and there the shift key, not extend, decides
// whether the selection stretches.
int MWindow::prev_edit_handle(int extend) {
  LocalSession *local = edl->local_session;
  double position = local->get_selectionstart(1);
  double found = -1;
  int have = 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    if (!track->record) continue;
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      double start = track->from_units(edit->startproject);
      // The equivalent() test passes over an edge that counts as the same place as the cursor, so
      // a repeated step does not stop where the last one landed. The have flag lets the first
      // match in without comparing it with the placeholder in found.
      if (start < position && !edl->equivalent(start, position) &&
          (!have || start > found)) {
        found = start;
        have = 1;
      }
    }
  }
  if (!have) return goto_start();
  local->set_selectionstart(found);
  if (!extend) local->set_selectionend(found);
  after_jump(this, found);
  return 0;
}

// Mirrors prev_edit_handle() with edit ends, measured from the selection's end. With edits at 0 to
// 4 s and 4 to 9 s and the cursor at 4, the end at 4 is passed over and the cursor goes to 9.
int MWindow::next_edit_handle(int extend) {
  LocalSession *local = edl->local_session;
  double position = local->get_selectionend(1);
  double found = 0;
  int have = 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    if (!track->record) continue;
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      double end = track->from_units(edit->startproject + edit->length);
      if (end > position && !edl->equivalent(end, position) &&
          (!have || end < found)) {
        found = end;
        have = 1;
      }
    }
  }
  if (!have) return goto_end();
  local->set_selectionend(found);
  if (!extend) local->set_selectionstart(found);
  after_jump(this, found);
  return 0;
}

int MWindow::prev_label(int extend) {
  LocalSession *local = edl->local_session;
  Label *label = edl->labels->prev_label(local->get_selectionstart(1));
  if (!label) return goto_start();
  local->set_selectionstart(label->position);
  // With extend the end stays where it was, so the selection grows back to the label.
  if (!extend) local->set_selectionend(label->position);
  after_jump(this, label->position);
  return 0;
}

int MWindow::next_label(int extend) {
  LocalSession *local = edl->local_session;
  Label *label = edl->labels->next_label(local->get_selectionstart(1));
  // goto_end() does its own scrolling and redrawing, so after_jump() is not needed on this path.
  if (!label) return goto_end();
  local->set_selectionend(label->position);
  if (!extend) local->set_selectionstart(label->position);
  after_jump(this, label->position);
  return 0;
}

// ---- Vertical ----

int MWindow::trackmovement(int64_t track_start) {
  edl->local_session->track_start = track_start < 0 ? 0 : track_start;
  // The tracks' pixel positions are updated after the new start is stored and before the redraw,
  // so that drawing does not use positions from the old start.
  edl->tracks->update_y_pixels(theme);
  edit_redraw(1, 1, 0, 0, 1, 0);
  return 0;
}

// Does nothing without a vertical scrollbar. A distance of 0 means the height of one track.
int MWindow::move_down(int64_t distance) {
  if (!edit_have_vscroll()) return 0;
  if (!distance) distance = edl->local_session->zoom_track;
  trackmovement(edl->local_session->track_start + distance);
  return 0;
}

int MWindow::move_up(int64_t distance) {
  if (!edit_have_vscroll()) return 0;
  if (!distance) distance = edl->local_session->zoom_track;
  // This can go below 0 near the top; trackmovement() holds it there.
  trackmovement(edl->local_session->track_start - distance);
  return 0;
}

// ---- Time zoom ----

int MWindow::zoom_sample(int64_t zoom_sample, int64_t view_start) {
  LocalSession *local = edl->local_session;
  // The new zoom has to be stored before find_cursor() runs, because that turns seconds into
  // pixels with it.
  local->zoom_sample = zoom_sample;
  // A negative start is a request to centre the selection, not a position. Callers that work out a
  // real start must therefore clamp it to 0 first.
  if (view_start < 0)
    find_cursor();
  else
    local->view_start = view_start;
  if (edit_have_hscroll()) {
    samplemovement(local->view_start);
  } else {
    // Without a horizontal scrollbar the view is put at 0, whatever start was asked for.
    local->view_start = 0;
    samplemovement(0);
  }
  return 0;
}

// Halves the samples per pixel while the given time, in seconds, keeps its place on the canvas. A
// negative position leaves view_start at -1, so zoom_sample() centres the selection instead.
int MWindow::zoom_in_sample(double position) {
  LocalSession *local = edl->local_session;
  if (!edit_have_mwindow() || local->zoom_sample <= 1) return 0;
  int64_t new_zoom = local->zoom_sample / 2;
  int64_t view_start = -1;
  if (position >= 0) {
    double left = view_start_seconds(edl);
    // Half the time span now fills the canvas, so the distance from the left edge is halved too.
    // With the left edge at 10 s and the position at 14 s, the new edge is 12 s.
    double new_left = left + (position - left) / 2;
    // The start is counted in pixels of the new zoom, so the division uses new_zoom rather than
    // the value still stored.
    view_start = round_away(new_left * edl->session->sample_rate / new_zoom);
    if (view_start < 0) view_start = 0;
  }
  return zoom_sample(new_zoom, view_start);
}

int MWindow::expand_sample(double position) {
  LocalSession *local = edl->local_session;
  if (!edit_have_mwindow() || local->zoom_sample >= ZOOM_SAMPLE_MAX) return 0;
  int64_t new_zoom = local->zoom_sample * 2;
  int64_t view_start = -1;
  if (position >= 0) {
    double left = view_start_seconds(edl);
    // The distance to the left edge doubles along with the visible span: an edge at 12 s and a
    // position at 14 s give 10 s, which undoes the zoom-in example. An edge at 2 s and a position
    // at 6 s give -2 s, which must become 0 or zoom_sample() would centre the selection.
    double new_left = 2 * left - position;
    view_start = round_away(new_left * edl->session->sample_rate / new_zoom);
    // A left edge before the start shows the start.
    if (view_start < 0) view_start = 0;
  }
  return zoom_sample(new_zoom, view_start);
}

int MWindow::fit_selection() {
  LocalSession *local = edl->local_session;
  double length = local->get_selectionend(1) - local->get_selectionstart(1);
  // A selection shorter than a millisecond counts as a bare cursor, and the length of the whole
  // project is fitted instead.
  if (length < 0.001) length = edl->tracks->total_length();
  int64_t canvas_w = edit_canvas_w();
  int64_t zoom = 1;
  // Finds the smallest power of two at which the length fits: 10 s at 48000 Hz is 480000 samples,
  // too many for 800 pixels at 512 but not at 1024. The limit is itself a power of two, so the
  // doubling stops exactly on it even if the length still does not fit.
  while (zoom < ZOOM_SAMPLE_MAX &&
         length * edl->session->sample_rate > (double)canvas_w * zoom)
    zoom *= 2;
  if (zoom > ZOOM_SAMPLE_MAX) zoom = ZOOM_SAMPLE_MAX;
  return zoom_sample(zoom, -1);
}

// ---- Track height and amplitude ----

int MWindow::zoom_amp(int64_t zoomy) {
  edl->local_session->zoomy = zoomy;
  edit_redraw(0, 1, 0, 0, 1, 0);
  return 0;
}

int MWindow::zoom_in_y() {
  // The halving is in whole numbers and then held at the lower limit: 10 gives 5, which becomes 8.
  int64_t zoomy = edl->local_session->zoomy / 2;
  zoom_amp(zoomy < ZOOMY_MIN ? ZOOMY_MIN : zoomy);
  return 0;
}

int MWindow::expand_y() {
  int64_t zoomy = edl->local_session->zoomy * 2;
  zoom_amp(zoomy > ZOOMY_MAX ? ZOOMY_MAX : zoomy);
  return 0;
}

// Changes the track height and scales the amplitude zoom by the same ratio, so going from 64 to
// 128 turns a zoomy of 100 into 200. Heights of 0 or less are ignored.
int MWindow::zoom_track(int64_t zoom_track) {
  LocalSession *local = edl->local_session;
  if (zoom_track <= 0) return 0;
  // Falling back to the new height makes the ratio 1 and keeps the division below from dividing by
  // zero.
  int64_t old_track = local->zoom_track > 0 ? local->zoom_track : zoom_track;
  // Multiplying before dividing keeps the ratio in whole numbers: 100 * 32 / 64 is 50, whereas 32
  // / 64 alone would be 0.
  int64_t zoomy = local->zoomy * zoom_track / old_track;
  if (zoomy < ZOOMY_MIN) zoomy = ZOOMY_MIN;
  if (zoomy > ZOOMY_MAX) zoomy = ZOOMY_MAX;
  local->zoomy = zoomy;
  local->zoom_track = zoom_track;
  // The start is unchanged; the call is for the new track positions and the redraw that the new
  // height needs.
  trackmovement(local->track_start);
  return 0;
}

int MWindow::zoom_in_t() {
  int64_t height = edl->local_session->zoom_track / 2;
  zoom_track(height < ZOOM_TRACK_MIN ? ZOOM_TRACK_MIN : height);
  return 0;
}

int MWindow::expand_t() {
  int64_t height = edl->local_session->zoom_track * 2;
  // A height of 600 would double to 1200 and is held at 1024.
  zoom_track(height > ZOOM_TRACK_MAX ? ZOOM_TRACK_MAX : height);
  return 0;
}

// ---- Automation value ranges ----

void MWindow::change_currentautorange(int autogrouptype, int increment,
                                      int changemax) {
  // The group indexes the range arrays below, so anything outside them is turned away first.
  if (autogrouptype < 0 || autogrouptype >= AUTOGROUPTYPE_COUNT) return;
  LocalSession *local = edl->local_session;
  // These are references, so the assignments at the end write straight into the session.
  float &min = local->automation_mins[autogrouptype];
  float &max = local->automation_maxs[autogrouptype];
  float value = changemax ? max : min;
  switch (autogrouptype) {
    case AUTOGROUPTYPE_AUDIO_FADE:
      value += increment ? 2 : -2;
      break;
    case AUTOGROUPTYPE_VIDEO_FADE:
      value += increment ? 1 : -1;
      break;
    case AUTOGROUPTYPE_ZOOM:
      if (increment) {
        // Doubling cannot leave 0, so a small value starts it off; from there it goes to 0.002,
        // 0.004 and so on.
        value = value == 0 ? 0.001 : value * 2;
      } else if (value > 0) {
        value /= 2;
      }
      if (value < 0) value = 0;
      break;
    case AUTOGROUPTYPE_X:
    case AUTOGROUPTYPE_Y:
      // The floor brings a fractional bound back to a whole number: 12.5 goes up to 17 or down to
      // 7.
      value = floor(value + (increment ? 5 : -5));
      break;
    case AUTOGROUPTYPE_INT255:
      return;
  }
  if (changemax) {
    // A step that would make the bounds meet or cross is dropped and the old bound stays. An audio
    // fade range of 0 to 2 refuses to lower its maximum, since 0 is not above 0.
    if (value > min) max = value;
  } else {
    if (value < max) min = value;
  }
}

void MWindow::expand_autos(int changeall_autogrouptypes, int domin, int domax) {
  // Without the all-groups flag, first and last are the same, so the loop handles just the group
  // shown in the zoom bar.
  int first = changeall_autogrouptypes ? 0 : zoombar_showautotype;
  int last = changeall_autogrouptypes ? AUTOGROUPTYPE_COUNT - 1 : first;
  for (int i = first; i <= last; i++) {
    if (domin) change_currentautorange(i, 1, 0);
    if (domax) change_currentautorange(i, 1, 1);
  }
  draw_overlays();
  edit_redraw(0, 0, 0, 1, 1, 0);
}

void MWindow::shrink_autos(int changeall_autogrouptypes, int domin, int domax) {
  int first = changeall_autogrouptypes ? 0 : zoombar_showautotype;
  int last = changeall_autogrouptypes ? AUTOGROUPTYPE_COUNT - 1 : first;
  for (int i = first; i <= last; i++) {
    // The minimum goes down before the maximum is tested against it. An audio fade range of 0 to 2
    // becomes -2 to 0 this way; with the maximum first, that step would be refused.
    if (domin) change_currentautorange(i, 0, 0);
    if (domax) change_currentautorange(i, 0, 1);
  }
  draw_overlays();
  edit_redraw(0, 0, 0, 1, 1, 0);
}

void MWindow::fit_autos(int doall) {
  LocalSession *local = edl->local_session;
  double start = local->get_selectionstart(1);
  double end = local->get_selectionend(1);
  // As in fit_selection(), less than a millisecond counts as no selection and the whole project is
  // measured.
  if (end - start < 0.001) {
    start = 0;
    end = edl->tracks->total_length();
  }
  int first = doall ? 0 : zoombar_showautotype;
  int last = doall ? AUTOGROUPTYPE_COUNT - 1 : first;
  for (int group = first; group <= last; group++) {
    float min, max;
    edl->tracks->get_automation_extents(&min, &max, start, end, group);
    switch (group) {
      case AUTOGROUPTYPE_ZOOM:
        // A nearly constant curve would leave almost no range to draw in, so the range opens to
        // about half and double the value, cut to two decimals: a steady 1 gives 0.5 to 2.
        if (max - min < 0.001) {
          min = floor(min * 50) / 100;
          max = floor(max * 200) / 100;
        }
        break;
      case AUTOGROUPTYPE_X:
      case AUTOGROUPTYPE_Y:
        // A nearly flat curve gets 50 on either side of its centre, so a steady 10 is drawn from
        // -40 to 60.
        if (max - min < 5) {
          float centre = floor((min + max) / 2);
          min = centre - 50;
          max = centre + 50;
        }
        break;
      case AUTOGROUPTYPE_AUDIO_FADE:
      case AUTOGROUPTYPE_VIDEO_FADE:
        // A nearly flat fade keeps the range already in use, which grows only where the curve lies
        // outside it.
        if (max - min < 0.1) {
          if (local->automation_mins[group] < min)
            min = local->automation_mins[group];
          if (local->automation_maxs[group] > max)
            max = local->automation_maxs[group];
        }
        break;
    }
    // Groups marked as fixed go through the same steps, but their stored range is left alone.
    if (!Automation::autogrouptypes_fixedrange[group]) {
      local->automation_mins[group] = min;
      local->automation_maxs[group] = max;
    }
  }
  edit_redraw(0, 0, 0, 1, 0, 0);
  draw_overlays();
}
