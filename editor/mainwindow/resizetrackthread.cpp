/*
 * Lets the user edit a track's size as pixels or as scale factors and applies the result after OK.
 * start_window() copies the track's size into the thread object and starts run(), which builds the
 * window, waits for it and then resizes the track. The numbers live in the thread object; the
 * boxes and the swap button write there and call ResizeTrackWindow::update(), which recalculates
 * the other pair. Scales are relative to w1 and h1, the size the track had when the dialog was
 * opened.
 */
#include "editor/mainwindow/resizetrackthread.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>

#include "editor/devices/playbackconfig.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

ResizeTrackThread::ResizeTrackThread(MWindow *mwindow, int track_number)
    : Thread(1, 0, 0), mwindow(mwindow), track_number(track_number) {}

ResizeTrackThread::~ResizeTrackThread() {
  if (ResizeTrackWindow *open = window) {
    open->lock_window("ResizeTrackThread::~ResizeTrackThread");
    // The done value 1 counts as cancelled in run(), so a dialog closed this way doesn't resize
    // the track.
    open->set_done(1);
    open->unlock_window();
  }
  if (running()) join();
}

void ResizeTrackThread::start_window(Track *track, int track_number) {
  // One dialog at a time: a second request shows the open one.
  ResizeTrackWindow *open = window;
  if (running() && open) {
    open->lock_window("ResizeTrackThread::start_window");
    open->raise_window();
    open->unlock_window();
    return;
  }
  // An earlier run still reads track_number, w and h after its dialog has closed, so it has to end
  // before they are overwritten.
  if (running()) join();
  w_scale = h_scale = 1.0;
  this->track_number = track_number;
  // w1 and h1 stay fixed while the dialog is open; w and h follow the edits. They are set before
  // start() because the new thread reads them.
  w = w1 = track->track_w;
  h = h1 = track->track_h;
  start();
}

void ResizeTrackThread::run() {
  int button_h = GX_OKButton::calculate_h();
  MWindowGUI *gui = mwindow->gui;
  int x = 0, y = 0;
  // The main window is locked only to read the pointer, not while the dialog runs. Without a main
  // window the dialog opens at 0, 0.
  if (gui) {
    gui->lock_window("ResizeTrackThread::run 1");
    x = gui->get_abs_cursor_x(0) - 160;
    y = gui->get_abs_cursor_y(0) + 50 - button_h;
    gui->unlock_window();
  }
  ResizeTrackWindow *new_window = new ResizeTrackWindow(mwindow, this, x, y);
  new_window->create_objects();
  // Published only once its widgets exist, so other threads don't find a half-built dialog.
  window = new_window;
  int cancelled = new_window->run_window();
  // Cleared before the delete, so that a later read of the pointer doesn't yield a deleted window.
  window = nullptr;
  delete new_window;

  if (!cancelled) {
    if (gui) gui->lock_window("ResizeTrackThread::run 2");
    // The track list may have changed while the dialog was open.
    Track *track = mwindow->edl->tracks->number(track_number);
    // If no track has that number any more, the new size is dropped.
    if (track) mwindow->resize_track(track, w, h);
    if (gui) gui->unlock_window();
  }

  if (((w % 4) || (h % 4)) &&
      mwindow->edl->session->playback_config->video_config->driver ==
          PLAYBACK_X11_GL)
    MainError::show_error(
        _("This track's dimensions are not multiples of 4 so\n"
          "it can't be rendered by OpenGL."));
}

ResizeTrackBox::ResizeTrackBox(ResizeTrackWindow *gui,
                               ResizeTrackThread *thread, Kind kind, int x,
                               int y)
    : GX_TextBox(x, y, 90, 1, ""), gui(gui), thread(thread), kind(kind) {}

// Only the display is rounded: a scale of 2/3 reads 0.6667 while the thread object keeps the full
// value.
void ResizeTrackBox::show(double value) {
  char text[64];
  if (kind == WIDTH || kind == HEIGHT)
    snprintf(text, sizeof(text), "%d", (int)value);
  else
    snprintf(text, sizeof(text), "%.4f", value);
  update(text);
}

// Stores the typed number, then refreshes only the other pair of boxes, so the text being typed
// isn't rewritten. Text that doesn't start with a number counts as 0.
int ResizeTrackBox::handle_event() {
  switch (kind) {
    case WIDTH:
      thread->w = (int)strtol(get_text(), nullptr, 10);
      gui->update(0, 1, 0);
      break;
    case HEIGHT:
      thread->h = (int)strtol(get_text(), nullptr, 10);
      gui->update(0, 1, 0);
      break;
    case SCALE_W:
      thread->w_scale = strtod(get_text(), nullptr);
      gui->update(1, 0, 0);
      break;
    case SCALE_H:
      thread->h_scale = strtod(get_text(), nullptr);
      gui->update(1, 0, 0);
      break;
  }
  return 1;
}

ResizeTrackSwap::ResizeTrackSwap(ResizeTrackWindow *gui,
                                 ResizeTrackThread *thread, int x, int y)
    : GX_Button(x, y, gui->mwindow->theme->get_image_set("swap_extents")),
      gui(gui),
      thread(thread) {
  set_tooltip(_("Swap dimensions"));
}

// The scales are recalculated against the unswapped w1 and h1: 1920 x 1080 becomes 1080 x 1920
// with scales 0.5625 and 1.7778.
int ResizeTrackSwap::handle_event() {
  int w = thread->w;
  thread->w = thread->h;
  thread->h = w;
  gui->w->show(thread->w);
  gui->h->show(thread->h);
  gui->update(0, 1, 0);
  return 1;
}

ResizeTrackWindow::ResizeTrackWindow(MWindow *mwindow,
                                     ResizeTrackThread *thread, int x, int y)
    : GX_Window(_("Vizavuv: Resize Track"), x, y, 340,
                100 + GX_OKButton::calculate_h(), 340,
                100 + GX_OKButton::calculate_h(), 0, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

// In this class w and h are the text boxes, while thread->w and thread->h are the numbers. The
// boxes are created from left to right because the later positions use the widths of the earlier
// ones.
void ResizeTrackWindow::create_objects() {
  add_subwindow(new GX_Title(10, 10, _("Size:"), MEDIUMFONT));
  add_subwindow(w = new ResizeTrackWidth(this, thread, 60, 10));
  add_subwindow(new GX_Title(70 + w->get_w(), 10, _("x"), MEDIUMFONT));
  add_subwindow(h = new ResizeTrackHeight(this, thread, 85 + w->get_w(), 10));
  // The project format dialogs' frame-size list joins here, between the
  // height and the swap button, once those dialogs exist.
  add_subwindow(
      new ResizeTrackSwap(this, thread, 95 + w->get_w() + h->get_w(), 10));
  add_subwindow(new GX_Title(10, 40, _("Scale:"), MEDIUMFONT));
  add_subwindow(w_scale = new ResizeTrackScaleW(this, thread, 60, 40));
  add_subwindow(new GX_Title(160, 40, _("x"), MEDIUMFONT));
  add_subwindow(h_scale = new ResizeTrackScaleH(this, thread, 175, 40));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  // The boxes are constructed empty and get their first values here.
  w->show(thread->w);
  h->show(thread->h);
  w_scale->show(thread->w_scale);
  h_scale->show(thread->h_scale);
  show_window();
  flush();
}

void ResizeTrackWindow::update(int changed_scale, int changed_size,
                               int changed_all) {
  if (changed_all || changed_scale) {
    // Scaling starts from the original size, so repeated edits don't add up rounding errors. The
    // cast drops the fraction: 1920 * 0.3333 = 639.936 gives 639.
    thread->w = (int)(thread->w1 * thread->w_scale);
    thread->h = (int)(thread->h1 * thread->h_scale);
    w->show(thread->w);
    h->show(thread->h);
  } else if (changed_size) {
    // An original size of 0 gives scale 0 instead of a division by zero. Otherwise 360 typed for
    // an original 720 gives 0.5.
    thread->w_scale = thread->w1 ? (double)thread->w / thread->w1 : 0;
    thread->h_scale = thread->h1 ? (double)thread->h / thread->h1 : 0;
    w_scale->show(thread->w_scale);
    h_scale->show(thread->h_scale);
  }
}
