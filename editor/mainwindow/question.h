// The general question window: a text with Yes and No, and Cancel when
// asked for. Run it and read its result: 2 Yes, 0 No, 1 Cancel. "y" and "n"
// press Yes and No; Escape presses Cancel.
#ifndef EDITOR_MAINWINDOW_QUESTION_H
#define EDITOR_MAINWINDOW_QUESTION_H

#include "toolkit/gxbutton.h"
#include "toolkit/gxwindow.h"

class MWindow;

// The pointer's place on the screen, where the question windows open.
int question_pointer_x();
int question_pointer_y();

// Done values of the question windows.
#define QUESTION_NO 0
#define QUESTION_CANCEL 1
#define QUESTION_YES 2

class QuestionWindow : public GX_Window {
 public:
  // Centred on the pointer.
  explicit QuestionWindow(MWindow *mwindow);
  ~QuestionWindow() override;

  void create_objects(const char *text, int use_cancel);

  MWindow *mwindow;
};

// A text button that answers one lower-case key and ends its window with a
// done value.
class QuestionAnswerButton : public GX_GenericButton {
 public:
  QuestionAnswerButton(int x, int y, const char *text, int key, int answer);
  int handle_event() override;
  int keypress_event() override;

  int key;
  int answer;
};

class QuestionYesButton : public QuestionAnswerButton {
 public:
  QuestionYesButton(MWindow *mwindow, QuestionWindow *window, int x, int y);
  QuestionWindow *window;
};

class QuestionNoButton : public QuestionAnswerButton {
 public:
  QuestionNoButton(MWindow *mwindow, QuestionWindow *window, int x, int y);
  QuestionWindow *window;
};

#endif
