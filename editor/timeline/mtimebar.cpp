/*
 * Draws the ruler from the EDL's view start and zoom, and turns label clicks into selection
 * changes. draw_time() first has draw_range() paint the background, then measures the widest time
 * text, converts that width to seconds and asks get_spacing() for the distance between texts and
 * between ticks. select_label() stops playback before it moves the selection, then redraws the
 * cursor and passes the new position on to the other windows.
 */
#include "editor/timeline/mtimebar.h"

#include <algorithm>

#include "base/units.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxresources.h"

// Time formats that count frames, and the one that counts feet of film.
#define TIME_FORMAT_HMSF 1
#define TIME_FORMAT_FRAMES 4
#define TIME_FORMAT_FEET_FRAMES 5

// Spacings in whole seconds for texts more than a second apart.
static const double second_spacings[] = {2,   5,   10,  15,   20,   30,  60,
                                         120, 300, 600, 1200, 1800, 3600};

// The first multiple FACTOR x UNIT not below MIN for the factors 10, 25,
// 50, 100, 250 ... 100000; 0 when none is.
static double frame_factor(double unit, double min) {
  static const double steps[] = {2.5, 2, 2};
  double factor = 10;
  for (int i = 0; factor <= 100000; i++) {
    if (factor * unit >= min) return factor * unit;
    // The three steps repeat, so each round multiplies by ten: 10, 25, 50, 100, then 250. The cast
    // drops any fraction.
    factor = (double)(int64_t)(factor * steps[i % 3]);
  }
  return 0;
}

MTimeBar::MTimeBar(MWindow *mwindow, MWindowGUI *gui, int x, int y, int w,
                   int h)
    : TimeBar(mwindow, gui, x, y, w, h), mwindow_gui(gui) {}

MTimeBar::~MTimeBar() {}

// Picks a spacing in seconds first, then lets the frame and feet formats replace it with a
// multiple of their own unit, so that texts fall on whole frames or on parts of a foot. If no such
// multiple is large enough, the spacing in seconds stays.
void MTimeBar::get_spacing(double min, int time_format, double frame_rate,
                           double frames_per_foot, double seconds_per_pixel,
                           double &text_spacing, double &tick_spacing) {
  double f = 1.0 / frame_rate;
  double T;
  if (min <= 1) {
    static const double divisors[] = {2, 2, 2.5};
    T = 1;
    // Walks down 1, 0.5, 0.25, 0.1, 0.05 and so on, stopping before the value falls below min: a
    // min of 0.3 gives 0.5, and 0.08 gives 0.1.
    for (int i = 0; T / divisors[i % 3] >= min; i++) T /= divisors[i % 3];
  } else {
    // Stays 1 when min is above the last table entry; the doubling further down then raises it, so
    // 5000 gives 8192.
    T = 1;
    for (double spacing : second_spacings) {
      if (spacing >= min) {
        T = spacing;
        break;
      }
    }
  }

  if (time_format == TIME_FORMAT_HMSF || time_format == TIME_FORMAT_FRAMES) {
    double frames = 0;
    // At 25 frames per second and a min of 0.3, the multiples 1, 2 and 5 give at most 0.2, so
    // frame_factor() supplies 10 frames, 0.4 s.
    for (double multiple : {1.0, 2.0, 5.0}) {
      if (multiple * f >= min) {
        frames = multiple * f;
        break;
      }
    }
    if (!frames) frames = frame_factor(f, min);
    if (frames) T = frames;
  } else if (time_format == TIME_FORMAT_FEET_FRAMES) {
    double foot = f * frames_per_foot;
    double feet = 0;
    if (f >= min) feet = f;
    if (!feet) {
      // With 16 frames to a foot at 24 frames per second a foot lasts 0.667 s. A min of 0.1
      // rejects the eighth (0.083) and takes the quarter (0.167), which is 4 frames.
      for (double part : {foot / 8, foot / 4, foot / 2, foot}) {
        if (part > min) {
          feet = part;
          break;
        }
      }
    }
    if (!feet) {
      for (double multiple : {2.0, 5.0}) {
        if (multiple * foot >= min) {
          feet = multiple * foot;
          break;
        }
      }
    }
    if (!feet) feet = frame_factor(foot, min);
    if (feet) T = feet;
  }

  while (T < min) T *= 2;
  text_spacing = T;
  tick_spacing = T;
  // Single frames get their own ticks only when a frame is wider than 5 pixels; otherwise ticks
  // and texts share one spacing.
  if ((time_format == TIME_FORMAT_HMSF || time_format == TIME_FORMAT_FRAMES ||
       time_format == TIME_FORMAT_FEET_FRAMES) &&
      f / seconds_per_pixel > 5)
    tick_spacing = f;
}

int64_t MTimeBar::position_to_pixel(double position) {
  EDL *edl = mwindow->edl;
  return (int64_t)(edl->session->sample_rate * position /
                       edl->local_session->zoom_sample -
                   edl->local_session->view_start);
}

int MTimeBar::test_preview(int do_it) { return 0; }

int MTimeBar::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->mtimebar_x, theme->mtimebar_y, theme->mtimebar_w,
                    theme->mtimebar_h);
  update(1, 1);
  return 1;
}

void MTimeBar::stop_playback() {
  // The main transport's stop waits for the tracking thread, which takes
  // this window's lock: the lock is let go around it.
  mwindow_gui->unlock_window();
  mwindow->edit_stop_playback(1);
  mwindow_gui->lock_window("MTimeBar::stop_playback");
}

void MTimeBar::select_label(double position) {
  EDL *edl = mwindow->edl;
  stop_playback();
  // Aligned before the comparison below, so the edge chosen and the value stored use the same
  // frame position.
  position = edl->align_to_frame(position, 1);
  LocalSession *local = edl->local_session;
  if (shift_down()) {
    // Shift moves the edge on the label's side of the midpoint. With 2 to 6 s selected, a label at
    // 5 moves the end and one at 3 moves the start; a label exactly at the midpoint moves the
    // start.
    if (position >
        (local->get_selectionend(1) + local->get_selectionstart(1)) / 2)
      local->set_selectionend(position);
    else
      local->set_selectionstart(position);
  } else {
    local->set_selectionstart(position);
    local->set_selectionend(position);
  }
  if (mwindow_gui->cursor) {
    // hide() erases the box at its old columns; draw() then finds it hidden and computes the new
    // ones.
    mwindow_gui->cursor->hide(0);
    mwindow_gui->cursor->draw(1);
  }
  if (mwindow_gui->canvas) mwindow_gui->canvas->activate();
  mwindow->update_plugin_guis();
  update_highlights();
  mwindow->edit_update_position();
  mwindow->edit_update_cwindow(1, 0, 0, 0, 1);
  if (mwindow_gui->canvas) mwindow_gui->canvas->flash();
}

// Video tracks that play.
static int playable_vtracks(EDL *edl) {
  int result = 0;
  for (Track *track = edl->tracks->first; track; track = track->next)
    if (track->data_type == TRACK_VIDEO && track->play) result++;
  return result;
}

void MTimeBar::draw_range() {
  EDL *edl = mwindow->edl;
  if (playable_vtracks(edl) && mwindow->preferences &&
      mwindow->preferences->use_brender && mwindow->session) {
    double s =
        (double)edl->local_session->zoom_sample / edl->session->sample_rate;
    // Both ends are turned into columns of the whole timeline before the view start is taken off,
    // so x1 may be negative and x2 may lie past the right edge.
    int64_t x1 = (int64_t)(edl->session->brender_start / s) -
                 edl->local_session->view_start;
    int64_t x2 = (int64_t)(mwindow->session->brender_end / s) -
                 edl->local_session->view_start;
    VFrame *strip = mwindow->theme->get_image("timebar_brender");
    if (x1 < x2 && x1 < get_w() && x2 > 0 && strip) {
      // In an 800 pixel ruler, a span from -50 to 300 is drawn from 0 to 300 and plain background
      // fills the other 500. The strip call gets the unclipped span as well as the visible piece.
      int64_t left = std::max<int64_t>(x1, 0);
      int64_t right = std::min<int64_t>(x2, get_w());
      draw_top_background(get_parent(), 0, 0, (int)left, get_h());
      draw_3segmenth((int)left, 0, (int)(right - left), (int)x1, (int)(x2 - x1),
                     strip);
      draw_top_background(get_parent(), (int)right, 0, get_w() - (int)right,
                          get_h());
      return;
    }
  }
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
}

void MTimeBar::draw_time() {
  draw_range();
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  int64_t view_start = edl->local_session->view_start;
  int64_t zoom_sample = edl->local_session->zoom_sample;
  int sample_rate = (int)(uint32_t)session->sample_rate;
  double s = (double)zoom_sample / session->sample_rate;
  double start = view_start * s;
  double end = (view_start + get_w()) * s;
  char text[256];
  Units::totext(text, start, session->time_format, sample_rate,
                session->frame_rate, session->frames_per_foot);
  int text_w = get_text_width(MEDIUMFONT, text);
  Units::totext(text, end, session->time_format, sample_rate,
                session->frame_rate, session->frames_per_foot);
  // Start and end of the view stand in for all texts between them; the 4 pixels match the gap
  // between a tick and its text.
  text_w = 4 + std::max(text_w, get_text_width(MEDIUMFONT, text));
  double min = (double)text_w * zoom_sample / session->sample_rate;
  double T, t;
  get_spacing(min, session->time_format, session->frame_rate,
              session->frames_per_foot, s, T, t);

  set_color(get_resources()->default_text_color);
  set_font(MEDIUMFONT);
  auto column = [&](double position) {
    return (int)((int64_t)(position / s) - view_start);
  };
  // Starts at the multiple of T at or before the view's start, so texts keep their times while
  // scrolling: a start of 12.3 with T = 5 begins at 10.
  double p0 = T * (int64_t)(start / T);
  for (int64_t n = 0;; n++) {
    // Multiplying from p0 keeps rounding errors from adding up across the ruler.
    double p = p0 + n * T;
    if (p >= end) break;
    int x = column(p);
    Units::totext(text, p, session->time_format, sample_rate,
                  session->frame_rate, session->frames_per_foot);
    // A label the ruler's ends would cut is left out; its tick stays.
    if (x + 4 >= 0 && x + 4 + get_text_width(MEDIUMFONT, text) <= get_w())
      draw_text(x + 4, get_text_ascent(MEDIUMFONT), text);
    draw_line(x, 3, x, get_h() - 2);
    int next_x = column(p + T);
    if (t < T) {
      for (double q = p; q < p + T; q += t) {
        int c = column(q);
        // Leaves out short ticks within one pixel of the long ones on either side.
        if (abs(c - x) > 1 && abs(c - next_x) > 1)
          draw_line(c, 16, c, get_h() - 2);
      }
    }
  }
}
