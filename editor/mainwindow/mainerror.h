// The application-wide error report. Without an error window (no GUI, or
// before the window exists) messages go to standard output.
#ifndef EDITOR_MAINWINDOW_MAINERROR_H
#define EDITOR_MAINWINDOW_MAINERROR_H

class MainError {
 public:
  // Shows TEXT in the error window when there is one; otherwise prints it
  // on standard output, ending it with a newline when it lacks one.
  static void show_error(const char *text);

  // The one instance; null while the program runs without an error window.
  static MainError *main_error;
};

#endif
