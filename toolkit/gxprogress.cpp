/*
 * Draws a bar filled up to a position within a length, and runs it in a window on a thread of its
 * own while a worker reports progress. The worker's calls go through GX_ProgressBox to the bar or
 * title and return whether the user has cancelled. The window lock guards the widgets, while the
 * outcome of the window's loop crosses threads in atomics. The loop must have ended before the
 * window is deleted, which stop_progress ensures by joining the thread.
 */
#include "toolkit/gxprogress.h"

#include <stdio.h>

#include "base/vframe.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtitle.h"

// ----------------------------------------------------------- GX_ProgressBar

GX_ProgressBar::GX_ProgressBar(int x, int y, int w, int64_t length, int do_text)
    : GX_SubWindow(x, y, w, 0, -1), images(2) {
  this->length = length;
  position = 0;
  // The fill width last drawn, which draw compares with the new one to skip needless repaints.
  pixel = 0;
  this->do_text = do_text;
}

GX_ProgressBar::~GX_ProgressBar() {}

int GX_ProgressBar::initialize() {
  VFrame **set = get_resources()->progress_images;
  images.set(parent_window, set);
  h = set[0]->get_h();
  GX_SubWindow::initialize();
  // Forced, because an empty bar has a fill of 0, equal to the initial pixel, and would otherwise
  // not be painted.
  draw(1);
  return 0;
}

// An empty or inverted range shows an empty bar and 0%.
int GX_ProgressBar::fill_pixels(int w, int64_t position, int64_t length) {
  if (length <= 0) return 0;
  // For a width of 200, position 50 of 400 fills 25 pixels. The clamps below catch positions
  // before 0 or past the length.
  int fill = (int)(w * ((float)position / (float)length));
  if (fill < 0) fill = 0;
  if (fill > w) fill = w;
  return fill;
}

int GX_ProgressBar::percentage(int w, int64_t position, int64_t length) {
  if (length <= 0 || w <= 0) return 0;
  return (int)((double)position * 100 / length + 0.5 / w);
}

int GX_ProgressBar::draw(int force) {
  if (!win) return 0;
  int fill = fill_pixels(w, position, length);
  // The text is renewed only together with the fill, so on a bar 50 pixels wide the number moves
  // in steps of about 2.
  if (fill == pixel && !force) return 0;
  pixel = fill;
  draw_top_background(parent_window, 0, 0, w, h);
  if (images[1]) draw_3segmenth(0, 0, fill, 0, w, images[1]);
  if (images[0]) draw_3segmenth(fill, 0, w - fill, 0, w, images[0]);
  if (do_text) {
    char string[32];
    snprintf(string, sizeof(string), "%d%%", percentage(w, position, length));
    set_font(MEDIUMFONT);
    set_color(get_resources()->progress_text);
    // Centred on the text's whole height, descent included.
    int ascent = get_text_ascent(MEDIUMFONT);
    int descent = get_text_descent(MEDIUMFONT);
    // With a height of 20, ascent 10 and descent 4, 3 pixels stay free above the text and its
    // baseline is at 13.
    draw_center_text(w / 2, (h - ascent - descent) / 2 + ascent, string);
  }
  flash();
  return 0;
}

int GX_ProgressBar::update(int64_t position) {
  this->position = position;
  draw();
  return 0;
}

int GX_ProgressBar::update_length(int64_t length) {
  this->length = length;
  position = 0;
  // The new length restarts the bar, and the forced draw renews it even if the fill was already 0.
  draw(1);
  return 0;
}

// Does not redraw; the change shows at the next draw that is not skipped.
int GX_ProgressBar::set_do_text(int value) {
  do_text = value;
  return 0;
}

int GX_ProgressBar::reposition_window(int x, int y, int w, int h) {
  gx_place_widget(this, x, y, w, h);
  draw(1);
  return 0;
}

// -------------------------------------------------------- GX_ProgressWindow

GX_ProgressWindow::GX_ProgressWindow(int x, int y)
    : GX_Window("Progress", x, y, 340,
                100 + get_resources()->ok_images[0]->get_h(), 0, 0, 0, 0, 0, -1,
                "", 1) {
  text = 0;
  bar = 0;
  title = 0;
}

GX_ProgressWindow::~GX_ProgressWindow() {}

int GX_ProgressWindow::create_objects(const char *text, int64_t length) {
  // Only the pointer is kept, not a copy of the text.
  this->text = text;
  if (text) {
    // The 20 is the margin of 10 on either side of the title. The window grows to fit the text but
    // not beyond the screen.
    int wanted = get_text_width(MEDIUMFONT, text) + 20;
    if (wanted > get_w()) {
      int root_w = get_root_w(1);
      resize_window(wanted < root_w ? wanted : root_w, get_h());
    }
  }
  add_tool(title = new GX_Title(10, 10, text ? text : "", MEDIUMFONT,
                                get_resources()->default_text_color));
  // Made after the title, whose height sets its y, and after any resize, so that it spans the
  // final width.
  add_tool(bar = new GX_ProgressBar(10, title->get_h() + 30, get_w() - 20,
                                    length, 1));
  add_tool(new GX_CancelButton(this));
  return 0;
}

// ----------------------------------------------------------- GX_ProgressBox

GX_ProgressBox::GX_ProgressBox(int x, int y, const char *text, int64_t length)
    : Thread(1, 0, 0) {
  set_synchronous(1);
  if (x < 0 || y < 0) {
    GX_DisplayInfo display_info;
    x = display_info.get_abs_cursor_x();
    y = display_info.get_abs_cursor_y();
  }
  // The window and its widgets are built here, before the caller starts the thread, so bar and
  // title exist by the first update.
  pwindow = new GX_ProgressWindow(x, y);
  pwindow->create_objects(text, length);
  cancelled = 0;
  result = 0;
}

// A box still running is stopped first: its window cannot go while its
// loop runs.
GX_ProgressBox::~GX_ProgressBox() {
  if (tid_valid) stop_progress();
  delete pwindow;
}

void GX_ProgressBox::run() {
  int value = pwindow->run_window();
  // Stored before cancelled, so a worker that sees cancelled set also reads the final result.
  __atomic_store_n(&result, value, __ATOMIC_RELEASE);
  if (value) __atomic_store_n(&cancelled, 1, __ATOMIC_RELEASE);
}

int GX_ProgressBox::is_cancelled() {
  return __atomic_load_n(&cancelled, __ATOMIC_ACQUIRE);
}

int GX_ProgressBox::get_result() {
  return __atomic_load_n(&result, __ATOMIC_ACQUIRE);
}

// Asks twice: a cancelled box is left alone, and a cancel arriving during the change is still
// reported. Pass a lock of 0 when already holding the window through lock_window, for instance to
// group several changes.
int GX_ProgressBox::update(int64_t position, int lock) {
  if (is_cancelled()) return 1;
  if (lock) pwindow->lock_window("GX_ProgressBox::update");
  pwindow->bar->update(position);
  if (lock) pwindow->unlock_window();
  return is_cancelled();
}

int GX_ProgressBox::update_length(int64_t length, int lock) {
  if (lock) pwindow->lock_window("GX_ProgressBox::update_length");
  pwindow->bar->update_length(length);
  if (lock) pwindow->unlock_window();
  return is_cancelled();
}

int GX_ProgressBox::update_title(const char *text, int lock) {
  if (lock) pwindow->lock_window("GX_ProgressBox::update_title");
  pwindow->title->update(text);
  if (lock) pwindow->unlock_window();
  return is_cancelled();
}

int GX_ProgressBox::lock_window() {
  pwindow->lock_window("GX_ProgressBox::lock_window");
  return 0;
}

int GX_ProgressBox::unlock_window() {
  pwindow->unlock_window();
  return 0;
}

int GX_ProgressBox::stop_progress() {
  // The 0 is meant as the loop's result, so that run does not count this ending as a cancel.
  pwindow->set_done(0);
  join();
  return 0;
}
