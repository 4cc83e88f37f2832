/*
 * Asks a question in a small window and turns a click or a key into that window's done value. The
 * caller constructs the window, fills and shows it with create_objects(), then runs it. An answer
 * button knows only its key and its answer, and ends the run through its top-level window.
 */
#include "editor/mainwindow/question.h"

#include <libintl.h>

#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

const int question_w = 375, question_h = 160;

}  // namespace

int question_pointer_x() {
  GX_DisplayInfo info;
  return info.get_abs_cursor_x();
}

int question_pointer_y() {
  GX_DisplayInfo info;
  return info.get_abs_cursor_y();
}

// The position is needed before the base window exists, so free functions read the pointer. With
// the pointer at (500, 400) the corner is at (500 - 187, 400 - 80) = (313, 320).
QuestionWindow::QuestionWindow(MWindow *mwindow)
    : GX_Window(_("Vizavuv: Question"), question_pointer_x() - question_w / 2,
                question_pointer_y() - question_h / 2, question_w, question_h,
                question_w, question_h, 1, 0, 0, -1, "", 1),
      mwindow(mwindow) {}

QuestionWindow::~QuestionWindow() {}

void QuestionWindow::create_objects(const char *text, int use_cancel) {
  lock_window("QuestionWindow::create_objects");
  add_subwindow(new GX_Title(10, 10, text));
  add_subwindow(new QuestionYesButton(mwindow, this, 10, 40));
  // In a window 375 wide, No starts at 187 + 10 = 197 and Cancel, if wanted, at 275.
  add_subwindow(new QuestionNoButton(mwindow, this, get_w() / 2 + 10, 40));
  if (use_cancel) add_subwindow(new GX_CancelButton(get_w() - 100, 40));
  show_window();
  unlock_window();
}

QuestionAnswerButton::QuestionAnswerButton(int x, int y, const char *text,
                                           int key, int answer)
    : GX_GenericButton(x, y, text), key(key), answer(answer) {
  set_underline(-1);
}

int QuestionAnswerButton::handle_event() {
  get_top_level()->set_done(answer);
  return 1;
}

int QuestionAnswerButton::keypress_event() {
  // Only the lower-case letter: a shifted one is not an answer.
  if (get_keypress() == key) return handle_event();
  // Returning 0 reports the key as not taken by this button.
  return 0;
}

QuestionYesButton::QuestionYesButton(MWindow *mwindow, QuestionWindow *window,
                                     int x, int y)
    : QuestionAnswerButton(x, y, _("Yes"), 'y', QUESTION_YES), window(window) {}

QuestionNoButton::QuestionNoButton(MWindow *mwindow, QuestionWindow *window,
                                   int x, int y)
    : QuestionAnswerButton(x, y, _("No"), 'n', QUESTION_NO), window(window) {}
