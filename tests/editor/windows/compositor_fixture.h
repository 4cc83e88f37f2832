// A controller with its main window and the compositor made as at
// start-up, on a private X server, and a mouse that drives the
// compositor's canvas handlers the way the toolkit's dispatch does: with
// the window locked, the pointer and the modifiers set.
#ifndef VZ_TESTS_EDITOR_WINDOWS_COMPOSITOR_FIXTURE_H
#define VZ_TESTS_EDITOR_WINDOWS_COMPOSITOR_FIXTURE_H

#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowgui.h"
#include "tests/editor/mainwindow/frame_fixture.h"

namespace vztest {

// Modifiers of a simulated event.
enum { SHIFT = 1, CTRL = 2, ALT = 4 };

class Compositor : public MainFrame {
 protected:
  void SetUp() override {
    MainFrame::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // 640 x 480 square pixels at zoom 1, unscrolled: a canvas pixel is an
    // output pixel.
    EDLSession *s = project.edl.session;
    s->output_w = 640;
    s->output_h = 480;
    s->aspect_w = 4;
    s->aspect_h = 3;
    s->cwindow_scrollbars = 1;
    s->cwindow_zoom = 1;
    s->cwindow_xscroll = s->cwindow_yscroll = 0;
    for (Track *t = project.edl.tracks->first; t; t = t->next) {
      t->track_w = 640;
      t->track_h = 480;
    }
    undo = new MainUndo(&project.edl);
    mwindow.undo = undo;
    mwindow.init_playback();
    ASSERT_TRUE(mwindow.cwindow);
    cgui = mwindow.cwindow->gui;
    canvas = cgui->canvas;
    cgui->lock_window("test");
    cgui->show_window();
    cgui->unlock_window();
  }
  void TearDown() override {
    mwindow.delete_playback();
    mwindow.undo = nullptr;
    delete undo;
    MainFrame::TearDown();
  }
  void event_state(int x, int y, int button, int mods) {
    cgui->cursor_x = x;
    cgui->cursor_y = y;
    cgui->button_number = button;
    cgui->shift_mask = (mods & SHIFT) != 0;
    cgui->ctrl_mask = (mods & CTRL) != 0;
    cgui->alt_mask = (mods & ALT) != 0;
  }
  int press(int x, int y, int mods = 0, int button = 1) {
    cgui->lock_window("test press");
    event_state(x, y, button, mods);
    int result = canvas->button_press_event();
    cgui->unlock_window();
    return result;
  }
  int move(int x, int y, int mods = 0) {
    cgui->lock_window("test move");
    event_state(x, y, 1, mods);
    int result = canvas->cursor_motion_event();
    cgui->unlock_window();
    return result;
  }
  int release() {
    cgui->lock_window("test release");
    int result = canvas->button_release_event();
    cgui->unlock_window();
    return result;
  }
  void operation(int number) {
    cgui->lock_window("test operation");
    cgui->set_operation(number);
    cgui->unlock_window();
  }
  int undo_steps() {
    int n = 0;
    for (UndoStackItem *i = undo->undo_stack.first; i; i = i->next) n++;
    return n;
  }
  const char *last_undo() {
    return undo->undo_stack.last ? undo->undo_stack.last->description : "";
  }
  Track *video() {
    for (Track *t = project.edl.tracks->first; t; t = t->next)
      if (t->data_type == TRACK_VIDEO) return t;
    return nullptr;
  }

  MainUndo *undo = nullptr;
  CWindowGUI *cgui = nullptr;
  CWindowCanvas *canvas = nullptr;
};

}  // namespace vztest

#endif
