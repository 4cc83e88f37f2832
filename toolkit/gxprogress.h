// A horizontal bar that fills in proportion to a position within a length,
// and the progress box: a thread that runs a small window with a title, a
// bar and a Cancel button while a worker updates it and polls whether the
// user cancelled.
#ifndef TOOLKIT_GXPROGRESS_H
#define TOOLKIT_GXPROGRESS_H

#include <stdint.h>

#include "base/thread.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxwidget.h"
#include "toolkit/gxwindow.h"

class GX_Title;

class GX_ProgressBar : public GX_SubWindow {
 public:
  GX_ProgressBar(int x, int y, int w, int64_t length, int do_text = 1);
  virtual ~GX_ProgressBar();
  int initialize() override;

  int update(int64_t position);
  int update_length(int64_t length);
  int set_do_text(int value);
  int reposition_window(int x, int y, int w = -1, int h = -1);
  // Draws when the fill moved by a pixel or when forced.
  int draw(int force = 0);
  int64_t get_position() { return position; }
  int64_t get_length() { return length; }
  // The fill width and percentage shown for a position.
  static int fill_pixels(int w, int64_t position, int64_t length);
  static int percentage(int w, int64_t position, int64_t length);

  int64_t length, position;
  int pixel;
  int do_text;
  GX_StateImages images;
};

class GX_ProgressWindow : public GX_Window {
 public:
  GX_ProgressWindow(int x, int y);
  virtual ~GX_ProgressWindow();
  int create_objects(const char *text, int64_t length);

  const char *text;
  GX_ProgressBar *bar;
  GX_Title *title;
};

class GX_ProgressBox : public Thread {
 public:
  // A negative X or Y puts the window at the pointer. The caller starts
  // the thread.
  GX_ProgressBox(int x, int y, const char *text, int64_t length);
  virtual ~GX_ProgressBox();
  void run() override;

  // Each returns 1 once the user cancelled. With LOCK the window is locked
  // for the change, as a thread other than the window's own must.
  int update(int64_t position, int lock);
  int update_length(int64_t length, int lock);
  int update_title(const char *text, int lock);
  int is_cancelled();
  int lock_window();
  int unlock_window();
  // Ends the window's loop and joins the thread.
  int stop_progress();
  // What the window's loop returned.
  int get_result();

  GX_ProgressWindow *pwindow;
  // Written by the box's thread when its loop ends, read by the worker.
  int cancelled;
  int result;
};

#endif
