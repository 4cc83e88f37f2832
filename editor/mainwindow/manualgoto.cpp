/*
 * Runs a small dialog that reads a time and moves the project's cursor to it. The first
 * open_window makes the window and starts the thread; later calls refill and show the same window,
 * which is hidden rather than deleted after an answer. The thread in run() waits for each answer,
 * reads the four number boxes and the sign, lets target() work out the position and then updates
 * the main window and the compositor. The boxes keep their own numbers in range and pass the focus
 * along as they fill.
 */
#include "editor/mainwindow/manualgoto.h"

#include <libintl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

ManualGoto::ManualGoto(MWindow *mwindow, GX_WindowBase *panel_window)
    : Thread(1, 0, 0), mwindow(mwindow), panel_window(panel_window), done(0) {}

// The flag is set before the window is told to end, so the thread finds it when run_window returns
// and leaves its loop. The window is deleted after the join, as run() uses it until then. Without
// a window the thread was never started and nothing is left to do.
ManualGoto::~ManualGoto() {
  done = 1;
  if (gotowindow) {
    gotowindow->set_done(1);
    if (running()) join();
    delete gotowindow;
  }
}

namespace {
// The project's timecode offset in seconds.
double timecode_offset(EDL *edl) {
  // An offset of 90 frames at 30 frames per second gives 3 seconds.
  return (double)edl->session->get_frame_offset() / edl->session->frame_rate;
}
}  // namespace

// The window is complete and filled before start(), because run() uses gotowindow at once.
void ManualGoto::open_window() {
  // The viewer's panel joins with the viewer window; every other panel
  // moves the project's cursor.
  EDL *edl = mwindow->edl;
  double position =
      edl->local_session->get_selectionstart(1) + timecode_offset(edl);
  if (gotowindow) {
    gotowindow->reset_data(position);
    return;
  }
  gotowindow = new ManualGotoWindow(mwindow, this);
  gotowindow->create_objects();
  gotowindow->reset_data(position);
  start();
}

// With a timecode offset of 3 seconds and the cursor at 10, the dialog shows 13. Entering "=" 20
// gives 17, "+" 5 gives 15, and "-" 12 gives -2, which is raised to 0. The relative forms leave
// the offset out, since CURRENT does not contain it.
double ManualGoto::target(MWindow *mwindow, double current, double entered,
                          char sign) {
  EDL *edl = mwindow->edl;
  double result;
  switch (sign) {
    case '+':
      result = edl->align_to_frame(current + entered, 1);
      break;
    case '-':
      result = edl->align_to_frame(current - entered, 1);
      break;
    default:
      // The absolute time means the time the dialog showed, which
      // includes the offset.
      result = edl->align_to_frame(entered, 1) - timecode_offset(edl);
      break;
  }
  return result < 0 ? 0 : result;
}

// Each turn of the loop is one showing of the dialog. A cancelled one goes back to the loop's
// condition, which is also where a set done flag ends the thread.
void ManualGoto::run() {
  while (!done) {
    int cancelled = gotowindow->run_window();
    // The entry is copied out under the dialog's lock, and that lock is released before the main
    // window's is taken, so the two are not held together here.
    gotowindow->lock_window("ManualGoto::run");
    gotowindow->hide_window();
    double entered = gotowindow->get_entered_position_sec();
    char sign = gotowindow->signtitle->get_text()[0];
    gotowindow->unlock_window();
    if (cancelled || done) continue;

    MWindowGUI *gui = mwindow->gui;
    if (gui) gui->lock_window("ManualGoto::run");
    LocalSession *local = mwindow->edl->local_session;
    double current = local->get_selectionstart(1);
    double position = target(mwindow, current, entered, sign);
    // An exact comparison is enough: when the target equals the cursor there is nothing to redraw.
    int moved = position != current;
    if (moved) {
      local->set_selectionstart(position);
      local->set_selectionend(position);
      mwindow->find_cursor();
      if (gui) gui->update(1, 1, 1, 1, 1, 1, 0);
    }
    if (gui) gui->unlock_window();
    // The compositor locks its own window.
    if (moved) mwindow->edit_update_cwindow(1, 0, 0, 0, 0);
  }
}

// ---- The number boxes ----

ManualGotoNumber::ManualGotoNumber(ManualGotoWindow *window, int x, int y,
                                   int w, int min, int max, int chars)
    : GX_TextBox(x, y, w, 1, "0"),
      window(window),
      min(min),
      max(max),
      chars(chars) {}

// Typing moves nothing by itself; the boxes are read once the dialog is answered.
int ManualGotoNumber::handle_event() { return 1; }

// An empty box reads as 0. In a box for 0 to 59 the value 75 becomes 59, and 7 in the three-place
// box shows as "007".
void ManualGotoNumber::reshape_update(int64_t value) {
  if (value < 0) value = strtoll(get_text(), nullptr, 10);
  if (value < min) value = min;
  if (value > max) value = max;
  char format[16], string[32];
  // The width goes into the format first: three places make "%03lli".
  snprintf(format, sizeof(format), "%%0%dlli", chars);
  snprintf(string, sizeof(string), format, (long long)value);
  update(string);
  set_ibeam_letter((int)strlen(string));
}

// With the whole number selected, the first digit typed replaces it instead of being refused as
// one too many.
int ManualGotoNumber::activate() {
  int result = GX_TextBox::activate();
  select_whole_text(1);
  return result;
}

// Leaving a box tidies it, so "5" in the minutes turns into "05".
int ManualGotoNumber::deactivate() {
  reshape_update(-1);
  return GX_TextBox::deactivate();
}

// A return of 0 leaves the key to others, while 1 swallows it. Keys the box has no use for are
// swallowed too.
int ManualGotoNumber::keypress_event() {
  if (!active) return 0;
  int key = get_keypress();
  // The sign goes to the title before the boxes, whichever box has the focus; run() reads its
  // first character.
  if (key == '+' || key == '-' || key == '=') {
    char sign[2] = {(char)key, 0};
    window->signtitle->update(sign);
    return 1;
  }
  bool digit = key >= '0' && key <= '9';
  // strchr looks at a single char and also finds the terminating zero, hence the tests for key
  // below 256 and for a key other than 0.
  bool ctrl_edit = ctrl_down() && key < 256 && strchr("cvxCVX", key) && key;
  bool accepted = key == RETURN || key == '.' || digit ||
                  (key >= UP && key <= TAB) ||
                  (key >= DELETE && key <= LEFTTAB) || ctrl_edit;
  if (!accepted) return 1;
  // A full box refuses another digit unless a selection is there to be replaced.
  if (digit && (int)strlen(get_text()) >= chars &&
      selection_start == selection_end)
    return 1;
  if (key == '.') {
    cycle_textboxes(1);
    return 1;
  }
  int result = GX_TextBox::keypress_event();
  // Typing 4 and then 5 over the selected minutes fills both places and moves on to the seconds.
  if (key != TAB && (int)strlen(get_text()) == chars &&
      get_ibeam_letter() == chars)
    cycle_textboxes(1);
  return result;
}

// ---- The dialog ----

ManualGotoWindow::ManualGotoWindow(MWindow *mwindow, ManualGoto *thread)
    : GX_Window(_("Vizavuv: Goto position"), 0, 0, 250, 80, 250, 80, 0, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

// Each box is placed from the real widths of those before it, with gaps of 4 pixels, so the order
// of creation matters.
void ManualGotoWindow::create_objects() {
  GX_Title *title;
  add_subwindow(
      title = new GX_Title(74, 5, _("hour  min     sec     msec"), SMALLFONT));
  int y = title->get_h() + 8;
  add_subwindow(signtitle = new GX_Title(59, y, "=", LARGEFONT));
  int x = 76;
  add_subwindow(hours = new ManualGotoNumber(this, x, y, 16, 0, 9, 1));
  x = 80 + hours->get_w();
  add_subwindow(minutes = new ManualGotoNumber(this, x, y, 26, 0, 59, 2));
  x = 84 + hours->get_w() + minutes->get_w();
  add_subwindow(seconds = new ManualGotoNumber(this, x, y, 26, 0, 59, 2));
  x = 88 + hours->get_w() + minutes->get_w() + seconds->get_w();
  add_subwindow(msecs = new ManualGotoNumber(this, x, y, 34, 0, 999, 3));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
}

void ManualGotoWindow::reset_data(double position) {
  lock_window("ManualGotoWindow::reset_data");
  // Half of the 250 x 80 size is taken off, which centres the dialog on the mouse pointer.
  reposition_window(get_abs_cursor_x(0) - 125, get_abs_cursor_y(0) - 40);
  set_entered_position_sec(position);
  signtitle->update("=");
  activate();
  show_window();
  unlock_window();
}

// 3725.5 seconds split into 1 hour, 2 minutes, 5 seconds and 500 milliseconds. The absolute value
// keeps the parts from being negative, which reshape_update would take as a request to keep the
// box's own text.
void ManualGotoWindow::set_entered_position_sec(double position) {
  double a = fabs(position);
  int64_t h = (int64_t)(a / 3600);
  int64_t m = (int64_t)(a / 60 - h * 60);
  int64_t s = (int64_t)a - h * 3600 - m * 60;
  int64_t ms = (int64_t)(a * 1000) % 1000;
  hours->reshape_update(h);
  minutes->reshape_update(m);
  seconds->reshape_update(s);
  msecs->reshape_update(ms);
}

// The reverse of the split: 1, 2, 5 and 500 give 3725.5. The cast keeps the milliseconds from
// being lost to integer division.
double ManualGotoWindow::get_entered_position_sec() {
  int64_t h = strtoll(hours->get_text(), nullptr, 10);
  int64_t m = strtoll(minutes->get_text(), nullptr, 10);
  int64_t s = strtoll(seconds->get_text(), nullptr, 10);
  int64_t ms = strtoll(msecs->get_text(), nullptr, 10);
  return h * 3600 + m * 60 + s + (double)ms / 1000;
}

// Tidies all four boxes, then leaves the hours as the one box with the focus, whichever had it
// when the dialog was last used.
int ManualGotoWindow::activate() {
  ManualGotoNumber *boxes[] = {hours, minutes, seconds, msecs};
  for (ManualGotoNumber *box : boxes) box->reshape_update(-1);
  GX_Window::activate();
  minutes->deactivate();
  seconds->deactivate();
  msecs->deactivate();
  hours->activate();
  return 0;
}
