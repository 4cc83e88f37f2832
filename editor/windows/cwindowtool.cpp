/*
 * Runs the compositor's tool windows one at a time and holds the camera, projector, crop and
 * colour windows. start_tool builds a window on the caller's thread and hands it over in tool_gui
 * to run, which drives and deletes it on this object's own thread. input_lock signals that a
 * window is ready, output_lock that the previous one is gone, and tool_gui_lock guards the
 * pointer. Edits go to keyframes or to the session; the compositor is then redrawn with the tool
 * window's lock released, because the compositor's lock comes first in the lock order.
 */
#include "editor/windows/cwindowtool.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/localsession.h"
#include "editor/model/track.h"
#include "editor/windows/cpanel.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowgui.h"
#include "editor/windows/cwindowmaskgui.h"

#define _(text) gettext(text)

// ---- The thread ----

CWindowTool::CWindowTool(MWindow *mwindow, CWindowGUI *gui)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      gui(gui),
      input_lock(new Condition(0, "CWindowTool::input_lock")),
      output_lock(new Condition(1, "CWindowTool::output_lock")),
      tool_gui_lock(new Mutex("CWindowTool::tool_gui_lock")) {}

// The order matters: done is set first so that the loop ends after its current pass, stop_tool
// makes a running window return, and the unlock wakes a thread that is waiting for a window. The
// locks are deleted only after join, since run uses them up to its last pass.
CWindowTool::~CWindowTool() {
  done = 1;
  stop_tool();
  input_lock->unlock();
  join();
  delete input_lock;
  delete output_lock;
  delete tool_gui_lock;
}

// Each pass waits for one signal on input_lock, runs the window it finds, if there is one, and
// gives output_lock back. tool_gui_lock is not held during run_window; otherwise stop_tool could
// not get in to end the window.
void CWindowTool::run() {
  while (!done) {
    input_lock->lock("CWindowTool::run");
    // A window handed over just before the end is run too (it has been told
    // to finish, so it returns at once) and deleted like any other: skipped,
    // it stayed alive with its connection and threads after the compositor.
    tool_gui_lock->lock("CWindowTool::run 1");
    CWindowToolGUI *window = tool_gui;
    tool_gui_lock->unlock();
    if (window) {
      window->run_window();
      // Deleting and clearing the pointer happen under one hold of tool_gui_lock. The other
      // methods test and use tool_gui under the same lock, so they see either a live window or
      // null.
      tool_gui_lock->lock("CWindowTool::run 2");
      delete window;
      tool_gui = nullptr;
      tool_gui_lock->unlock();
    }
    output_lock->unlock();
  }
}

// Only constructs the window; start_tool calls create_objects later, once the old window is gone.
// Operations without a tool window give null.
CWindowToolGUI *CWindowTool::new_tool_gui(int operation) {
  switch (operation) {
    case CWINDOW_MASK:
      return new CWindowMaskGUI(mwindow, this);
    case CWINDOW_CAMERA:
      return new CWindowCameraGUI(mwindow, this);
    case CWINDOW_PROJECTOR:
      return new CWindowProjectorGUI(mwindow, this);
    case CWINDOW_CROP:
      return new CWindowCropGUI(mwindow, this);
    case CWINDOW_EYEDROP:
      return new CWindowEyedropGUI(mwindow, this);
  }
  return nullptr;
}

// Call it with the compositor's lock held, as it is released and retaken on the way. Choosing the
// current tool again only refreshes its values.
void CWindowTool::start_tool(int operation) {
  if (operation == current_tool) {
    update_values();
    return;
  }
  current_tool = operation;
  CWindowToolGUI *window =
      operation >= CWINDOW_MASK && operation <= CWINDOW_EYEDROP ? new_tool_gui(operation) : nullptr;
  stop_tool();
  // For an operation without a window the old one has still been told to finish, and current_tool
  // has changed, so going back to the earlier tool builds a new window.
  if (!window) return;
  // The old window is deleted on this object's thread. Meanwhile it may be
  // finishing an edit that waits for the compositor: the compositor's lock
  // is let go until then.
  gui->unlock_window();
  // output_lock starts at 1, so the first window does not wait. Taking it brings the count to 0,
  // and run brings it back to 1 after deleting that window; a second start therefore waits here
  // until the first window is gone.
  output_lock->lock("CWindowTool::start_tool");
  gui->lock_window("CWindowTool::start_tool");
  tool_gui_lock->lock("CWindowTool::start_tool");
  tool_gui = window;
  tool_gui_lock->unlock();
  window->create_objects();
  window->lock_window("CWindowTool::start_tool");
  if (mwindow->edl->session->tool_window && mwindow->session->show_cwindow) window->show_window();
  window->flush();
  window->unlock_window();
  // Signalled last: from here on the other thread may run the window and delete it, so the local
  // pointer must not be used any more.
  input_lock->unlock();
}

// Only asks the window to finish; run deletes it later on its own thread. tool_gui_lock is taken
// before the window's lock, here and in the methods below, so code that holds a tool window's lock
// must not call them.
void CWindowTool::stop_tool() {
  tool_gui_lock->lock("CWindowTool::stop_tool");
  if (tool_gui) {
    tool_gui->lock_window("CWindowTool::stop_tool");
    tool_gui->set_done(0);
    tool_gui->unlock_window();
  }
  tool_gui_lock->unlock();
}

void CWindowTool::update_values() {
  tool_gui_lock->lock("CWindowTool::update_values");
  if (tool_gui) {
    tool_gui->lock_window("CWindowTool::update_values");
    tool_gui->update();
    tool_gui->flush();
    tool_gui->unlock_window();
  }
  tool_gui_lock->unlock();
}

// Applies the session's tool_window setting to the live window. The values are refreshed before it
// is shown, so a window that was hidden does not appear with old numbers.
void CWindowTool::update_show_window() {
  tool_gui_lock->lock("CWindowTool::update_show_window");
  if (tool_gui) {
    tool_gui->lock_window("CWindowTool::update_show_window");
    if (mwindow->edl->session->tool_window) {
      tool_gui->update();
      tool_gui->show_window();
    } else {
      tool_gui->hide_window();
    }
    tool_gui->flush();
    tool_gui->unlock_window();
  }
  tool_gui_lock->unlock();
}

// Together with hide_tool this changes visibility without touching the tool_window setting. A
// window the user has closed has that setting at 0, so it is not brought back here.
void CWindowTool::show_tool() {
  tool_gui_lock->lock("CWindowTool::show_tool");
  if (tool_gui && mwindow->edl->session->tool_window) {
    tool_gui->lock_window("CWindowTool::show_tool");
    tool_gui->show_window();
    tool_gui->unlock_window();
  }
  tool_gui_lock->unlock();
}

void CWindowTool::hide_tool() {
  tool_gui_lock->lock("CWindowTool::hide_tool");
  if (tool_gui && mwindow->edl->session->tool_window) {
    tool_gui->lock_window("CWindowTool::hide_tool");
    tool_gui->hide_window();
    tool_gui->unlock_window();
  }
  tool_gui_lock->unlock();
}

// ---- The window ----

CWindowToolGUI::CWindowToolGUI(MWindow *mwindow, CWindowTool *thread, const char *title, int w,
                               int h)
    : GX_Window(title, mwindow->session->ctool_x, mwindow->session->ctool_y, w, h, w, h, 0, 0, 1),
      mwindow(mwindow),
      thread(thread) {}

// Closing hides the window and does not end it: run_window goes on, and update_show_window can
// show the same window again once tool_window is set.
int CWindowToolGUI::close_event() {
  hide_window();
  flush();
  EDLSession *session = mwindow->edl->session;
  session->tool_window = 0;
  // Tool window after the compositor in the lock order: ours goes first.
  unlock_window();
  CWindowGUI *cgui = thread->gui;
  cgui->lock_window("CWindowToolGUI::close_event");
  cgui->composite_panel->set_operation(session->cwindow_operation);
  cgui->flush();
  cgui->unlock_window();
  lock_window("CWindowToolGUI::close_event");
  return 1;
}

// Returns 0 for keys it does not use. Windows with keys of their own test those first and then
// call this.
int CWindowToolGUI::keypress_event() {
  int key = get_keypress();
  if (key == 'w' || key == 'W') return close_event();
  return 0;
}

// The position is shared by the tools: the constructor reads the same two session fields, so the
// next tool opens where the last one was left.
int CWindowToolGUI::translation_event() {
  mwindow->session->ctool_x = get_x();
  mwindow->session->ctool_y = get_y();
  return 0;
}

// Call it with this window's lock held; it is held again on return. In between it is free, so
// another thread may change the widgets, and values read from them before the call can be out of
// date.
void CWindowToolGUI::refresh_compositor() {
  unlock_window();
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_PARAMS);
  CWindowGUI *cgui = thread->gui;
  cgui->cwindow->refresh_frame();
  cgui->lock_window("CWindowToolGUI::refresh_compositor");
  cgui->canvas->draw_refresh();
  cgui->unlock_window();
  lock_window("CWindowToolGUI::refresh_compositor");
}

// ---- Number boxes ----

CWindowCoord::CWindowCoord(CWindowToolGUI *gui, int x, int y, float value, int log_increment)
    : GX_TumbleTextBox(gui, value, (float)-65536, (float)65536, x, y, 100), gui(gui) {
  set_log_floatincrement(log_increment);
}

CWindowCoord::CWindowCoord(CWindowToolGUI *gui, int x, int y, int value)
    : GX_TumbleTextBox(gui, (long long)value, (long long)-65536, (long long)65536, x, y, 100),
      gui(gui) {}

// The boxes of a window share one gui handler. event_caller records which box changed, and
// CWindowTranslateGUI::handle_event tells X, Y and Z apart by it.
int CWindowCoord::handle_event() {
  gui->event_caller = textbox;
  gui->handle_event();
  return 1;
}

// Text that does not begin with a number reads as 0, here and in get_int.
float CWindowCoord::get_float() { return (float)atof(get_text()); }
int64_t CWindowCoord::get_int() { return (int64_t)atoll(get_text()); }

// ---- Camera and projector ----

float justify_position(int button, int use_camera, int track_w, int track_h, float z, int frame_w,
                       int frame_h) {
  // Positions are offsets from the centre, which is why centring gives 0. For a camera with
  // track_w 1920, zoom 2 and a source 1280 wide, 960 is shown: left gives 480 - 640 = -160 and
  // right gives 160. For a projector at zoom 0.5 and an output 1920 wide, the picture is also 960
  // wide: left gives 480 - 960 = -480. The camera case divides by z, so the caller must rule out
  // zero.
  int horizontal = button == JUSTIFY_LEFT || button == JUSTIFY_CENTER || button == JUSTIFY_RIGHT;
  if (button == JUSTIFY_CENTER || button == JUSTIFY_MIDDLE) return 0;
  long double track = horizontal ? track_w : track_h;
  long double frame = horizontal ? frame_w : frame_h;
  // The camera looks at a part of the source that shrinks as it zooms in;
  // the projector's picture grows with its zoom.
  long double shown = use_camera ? track / z : track * z;
  float value = (float)(shown * 0.5L - frame * 0.5L);
  if (button == JUSTIFY_RIGHT || button == JUSTIFY_BOTTOM) value = -value;
  return value;
}

namespace {

struct JustifyEntry {
  const char *images;
  const char *tooltip;
};

// Indexed by the JUSTIFY_ value of the button, so the order must match those constants. The
// tooltips stay untranslated here and go through gettext when a button is built.
const JustifyEntry justify_entries[6] = {
    {"left_justify", "Left justify"},      {"center_justify", "Center horizontal"},
    {"right_justify", "Right justify"},    {"top_justify", "Top justify"},
    {"middle_justify", "Center vertical"}, {"bottom_justify", "Bottom justify"},
};

}  // namespace

CWindowJustify::CWindowJustify(MWindow *mwindow, CWindowTranslateGUI *gui, int button, int x, int y)
    : GX_Button(x, y, mwindow->theme->get_image_set(justify_entries[button].images)),
      mwindow(mwindow),
      gui(gui),
      button(button) {
  set_tooltip(_(justify_entries[button].tooltip));
}

int CWindowJustify::handle_event() {
  gui->justify(button);
  return 1;
}

CWindowTranslateGUI::CWindowTranslateGUI(MWindow *mwindow, CWindowTool *thread, const char *title,
                                         int use_camera)
    : CWindowToolGUI(mwindow, thread, title, 170, 170), use_camera(use_camera) {}

CWindowTranslateGUI::~CWindowTranslateGUI() {
  delete x;
  delete y;
  delete z;
}

CWindowCameraGUI::CWindowCameraGUI(MWindow *mwindow, CWindowTool *thread)
    : CWindowTranslateGUI(mwindow, thread, _("Vizavuv: Camera"), 1) {}

CWindowProjectorGUI::CWindowProjectorGUI(MWindow *mwindow, CWindowTool *thread)
    : CWindowTranslateGUI(mwindow, thread, _("Vizavuv: Projector"), 0) {}

// The keyframes are looked up before this window is locked. The three zeros at the end of that
// call mean that nothing is taken for editing; opening the window inserts no keyframes. Without an
// affected track the boxes start at 0, 0 and a zoom of 1.
void CWindowTranslateGUI::create_objects() {
  CWindow *cwindow = thread->gui->cwindow;
  FloatAuto *x_auto = nullptr, *y_auto = nullptr, *z_auto = nullptr;
  if (Track *track = cwindow->calculate_affected_track())
    cwindow->calculate_affected_autos(&x_auto, &y_auto, &z_auto, track, use_camera, 0, 0, 0);
  lock_window("CWindowTranslateGUI::create_objects");
  GX_Title *title;
  add_subwindow(title = new GX_Title(10, 10, _("X:")));
  x = new CWindowCoord(this, title->get_w() + 10, 10, x_auto ? x_auto->value : (float)0);
  x->create_objects();
  add_subwindow(title = new GX_Title(10, 40, _("Y:")));
  y = new CWindowCoord(this, title->get_w() + 10, 40, y_auto ? y_auto->value : (float)0);
  y->create_objects();
  add_subwindow(title = new GX_Title(10, 70, _("Z:")));
  z = new CWindowCoord(this, title->get_w() + 10, 70, z_auto ? z_auto->value : (float)1, 1);
  z->create_objects();
  z->set_boundaries((float).0001, (float)256);
  int bx = 10, by = 100;
  for (int i = 0; i < 6; i++) {
    // The second row starts at the top button and takes its offset from the right button's height,
    // so that button must already have been made: JUSTIFY_RIGHT has to come before JUSTIFY_TOP.
    if (i == JUSTIFY_TOP) {
      bx = 10;
      by = 100 + buttons[JUSTIFY_RIGHT]->get_h();
    }
    add_subwindow(buttons[i] = new CWindowJustify(mwindow, this, i, bx, by));
    bx += buttons[i]->get_w();
  }
  unlock_window();
}

int CWindowTranslateGUI::handle_event() {
  CWindow *cwindow = thread->gui->cwindow;
  Track *track = cwindow->calculate_affected_track();
  if (!track) return 1;
  // The X, Y and Z slots must follow one another in the automation array, because the box adds 0,
  // 1 or 2 to the X slot chosen here.
  int slot = (use_camera ? AUTOMATION_CAMERA_X : AUTOMATION_PROJECTOR_X);
  CWindowCoord *box = event_caller == z->textbox   ? z
                      : event_caller == y->textbox ? y
                      : event_caller == x->textbox ? x
                                                   : nullptr;
  // This return and the one for a missing track come before the unlock, so the caller's lock stays
  // balanced.
  if (!box) return 1;
  slot += box == x ? 0 : box == y ? 1 : 2;
  float value = box->get_float();
  // A typed -3 becomes 0 and anything over max_z() becomes max_z(). Zero itself passes, which is
  // why justify tests a camera's zoom before dividing by it. The value is settled now, while the
  // lock still protects the box.
  if (box == z) value = value < 0 ? 0 : value > max_z() ? max_z() : value;
  // Taking the keyframe may redraw the timeline: not with this window held.
  unlock_window();
  FloatAuto *keyframe =
      (FloatAuto *)cwindow->calculate_affected_auto(track->automation->autos[slot], 1, nullptr, 1);
  // Without a keyframe nothing has changed, so both the store and the later preview are skipped.
  if (keyframe) {
    keyframe->value = value;
    if (box == z) mwindow->draw_overlays();
  }
  lock_window("CWindowTranslateGUI::handle_event");
  if (keyframe) update_preview();
  return 1;
}

void CWindowTranslateGUI::update() {
  CWindow *cwindow = thread->gui->cwindow;
  Track *track = cwindow->calculate_affected_track();
  if (!track) return;
  FloatAuto *x_auto, *y_auto, *z_auto;
  cwindow->calculate_affected_autos(&x_auto, &y_auto, &z_auto, track, use_camera, 0, 0, 0);
  // Each box is updated on its own, and one without a keyframe keeps its text.
  if (x_auto) x->update(x_auto->value);
  if (y_auto) y->update(y_auto->value);
  if (z_auto) z->update(z_auto->value);
}

void CWindowTranslateGUI::update_preview() { refresh_compositor(); }

// Moves one axis only: left, centre and right set X, the other three set Y. The edge buttons also
// need the zoom and the size of the frame to align with; centring needs neither.
void CWindowTranslateGUI::justify(int button) {
  CWindow *cwindow = thread->gui->cwindow;
  Track *track = cwindow->calculate_affected_track();
  if (!track) return;
  int horizontal = button == JUSTIFY_LEFT || button == JUSTIFY_CENTER || button == JUSTIFY_RIGHT;
  int center = button == JUSTIFY_CENTER || button == JUSTIFY_MIDDLE;
  int frame_w = 0, frame_h = 0;
  if (!center) {
    // The camera is aligned with the source at the start of the selection, the projector with the
    // output frame.
    if (use_camera) {
      EDL *edl = mwindow->edl;
      track->get_source_dimensions(edl->local_session->get_selectionstart(1), frame_w, frame_h);
    } else {
      frame_w = mwindow->edl->session->output_w;
      frame_h = mwindow->edl->session->output_h;
    }
    // Over silence there is nothing to justify against.
    if (!frame_w || !frame_h) return;
  }
  unlock_window();
  FloatAuto *x_auto = nullptr, *y_auto = nullptr, *z_auto = nullptr;
  // The changed position is taken for editing, the zoom in force is read.
  cwindow->calculate_affected_autos(horizontal ? &x_auto : nullptr, horizontal ? nullptr : &y_auto,
                                    center ? nullptr : &z_auto, track, use_camera, 1, 1, 0);
  // The axis that was not asked for stayed null in the call above, so no keyframe is taken for it.
  FloatAuto *target = horizontal ? x_auto : y_auto;
  // A camera zoomed to nothing sees no part of the source to place.
  int changed = target && (center || (z_auto && (!use_camera || z_auto->value != 0)));
  if (changed)
    target->value = justify_position(button, use_camera, track->track_w, track->track_h,
                                     center ? 1 : z_auto->value, frame_w, frame_h);
  lock_window("CWindowTranslateGUI::justify");
  // The lock is retaken before this test, so it is held on either way out. After a change update
  // comes first, putting the new position in the boxes before the redraw.
  if (!changed) return;
  update();
  update_preview();
}

// ---- Crop ----

CWindowCropOK::CWindowCropOK(MWindow *mwindow, CWindowCropGUI *gui, int x, int y)
    : GX_GenericButton(x, y, _("Do it")), mwindow(mwindow), gui(gui) {}

int CWindowCropOK::handle_event() {
  gui->crop();
  return 1;
}

CWindowCropGUI::CWindowCropGUI(MWindow *mwindow, CWindowTool *thread)
    : CWindowToolGUI(mwindow, thread, _("Vizavuv: Crop"), 330, 100) {}

CWindowCropGUI::~CWindowCropGUI() {
  delete x1;
  delete y1;
  delete width;
  delete height;
}

void CWindowCropGUI::create_objects() {
  EDLSession *s = mwindow->edl->session;
  lock_window("CWindowCropGUI::create_objects");
  // A row is as high as the taller of a text box and a line of text, plus 5, so larger fonts do
  // not make the rows overlap.
  int row = GX_TextBox::calculate_h(this, MEDIUMFONT, 1, 1);
  int text_h = get_text_height(MEDIUMFONT, "X");
  if (text_h > row) row = text_h;
  row += 5;
  GX_Title *title;
  add_subwindow(title = new GX_Title(10, 10, _("X1:")));
  int column1_w = title->get_w();
  add_subwindow(title = new GX_Title(10, row + 10, _("W:")));
  if (title->get_w() > column1_w) column1_w = title->get_w();
  int box_x = column1_w + 15;
  // The session's crop values are whole numbers, which selects the integer form of CWindowCoord.
  // The session stores two corners, while the window shows one corner and a size.
  x1 = new CWindowCoord(this, box_x, 10, s->crop_x1);
  x1->create_objects();
  width = new CWindowCoord(this, box_x, row + 10, s->crop_x2 - s->crop_x1);
  width->create_objects();
  add_subwindow(ok = new CWindowCropOK(mwindow, this, 10, 2 * row + 10));
  int column2_x = column1_w + x1->get_w() + 25;
  GX_Title *y1_title, *h_title;
  add_subwindow(y1_title = new GX_Title(column2_x, 10, _("Y1:")));
  add_subwindow(h_title = new GX_Title(column2_x, row + 10, _("H:")));
  int column2_w = y1_title->get_w() > h_title->get_w() ? y1_title->get_w() : h_title->get_w();
  y1 = new CWindowCoord(this, column2_x + column2_w + 5, 10, s->crop_y1);
  y1->create_objects();
  height = new CWindowCoord(this, column2_x + column2_w + 5, row + 10, s->crop_y2 - s->crop_y1);
  height->create_objects();
  unlock_window();
}

// Reads all four boxes whichever one changed. With X from 100 to 500, typing 150 for X1 leaves 400
// in the width box, so the rectangle becomes 150 to 550; typing 300 for the width instead gives
// 100 to 400.
int CWindowCropGUI::handle_event() {
  EDLSession *s = mwindow->edl->session;
  int new_x1 = (int)x1->get_int(), new_y1 = (int)y1->get_int();
  // A moved corner moves the rectangle, which keeps its size.
  if (new_x1 != s->crop_x1) {
    s->crop_x2 += new_x1 - s->crop_x1;
    s->crop_x1 = new_x1;
  }
  if (new_y1 != s->crop_y1) {
    s->crop_y2 += new_y1 - s->crop_y1;
    s->crop_y1 = new_y1;
  }
  s->crop_x2 = s->crop_x1 + (int)width->get_int();
  s->crop_y2 = s->crop_y1 + (int)height->get_int();
  // Writes the numbers as they were understood back into the boxes, while this window is still
  // locked; the compositor's lock is taken only after this one is released.
  update();
  unlock_window();
  CWindowGUI *cgui = thread->gui;
  cgui->lock_window("CWindowCropGUI::handle_event");
  cgui->canvas->draw_refresh();
  cgui->unlock_window();
  lock_window("CWindowCropGUI::handle_event");
  return 1;
}

void CWindowCropGUI::update() {
  EDLSession *s = mwindow->edl->session;
  x1->update((long long)s->crop_x1);
  y1->update((long long)s->crop_y1);
  width->update((long long)(s->crop_x2 - s->crop_x1));
  height->update((long long)(s->crop_y2 - s->crop_y1));
}

int CWindowCropGUI::keypress_event() {
  if (get_keypress() == RETURN) {
    crop();
    return 1;
  }
  return CWindowToolGUI::keypress_event();
}

void CWindowCropGUI::crop() {
  // The crop is an edit of the controller, made under the main window's
  // lock; this window's is let go meanwhile.
  unlock_window();
  if (mwindow->gui) mwindow->gui->lock_window("CWindowCropGUI::crop");
  // Runs even when there is no main window; only the locking and the redraw of that window depend
  // on it.
  mwindow->crop_video();
  if (mwindow->gui) {
    mwindow->gui->update(1, 1, 1, 1, 0, 1, 0);
    mwindow->gui->unlock_window();
  }
  // The output size changed: the compositor lays its canvas out again.
  thread->gui->cwindow->update(1, 0, 1);
  lock_window("CWindowCropGUI::crop");
}

// ---- Colour ----

CWindowEyedropGUI::CWindowEyedropGUI(MWindow *mwindow, CWindowTool *thread)
    : CWindowToolGUI(mwindow, thread, _("Vizavuv: Color"), 150, 150) {}

void CWindowEyedropGUI::create_objects() {
  lock_window("CWindowEyedropGUI::create_objects");
  GX_Title *red_title, *green_title, *blue_title;
  add_subwindow(red_title = new GX_Title(10, 10, "Red:"));
  add_subwindow(green_title = new GX_Title(10, red_title->get_h() + 15, "Green:"));
  add_subwindow(blue_title =
                    new GX_Title(10, red_title->get_h() + green_title->get_h() + 20, "Blue:"));
  add_subwindow(red = new GX_Title(70, red_title->get_y(), "0"));
  add_subwindow(green = new GX_Title(70, green_title->get_y(), "0"));
  add_subwindow(blue = new GX_Title(70, blue_title->get_y(), "0"));
  add_subwindow(sample = new GX_SubWindow(10, blue->get_y() + blue->get_h() + 5, 50, 50));
  // Needs the three value titles and the sample made above, because it writes to all of them.
  update();
  unlock_window();
}

// Packs the channels as 0xRRGGBB. Values outside 0 to 1 are clamped and fractions are cut off: red
// 1, green 0.5 and blue 0 give 255, 127 and 0, which is 0xFF7F00.
int CWindowEyedropGUI::swatch_color(float red, float green, float blue) {
  auto channel = [](float value) {
    if (value < 0) return 0;
    if (value > 1) return 255;
    return (int)(value * 255);
  };
  return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

void CWindowEyedropGUI::update() {
  LocalSession *local = mwindow->edl->local_session;
  char text[64];
  // The text shows the stored value unclamped, so a red of 1.2 reads 1.2000 while the swatch uses
  // 255.
  snprintf(text, sizeof(text), "%.4f", local->red);
  red->update(text);
  snprintf(text, sizeof(text), "%.4f", local->green);
  green->update(text);
  snprintf(text, sizeof(text), "%.4f", local->blue);
  blue->update(text);
  sample->set_color(swatch_color(local->red, local->green, local->blue));
  sample->draw_box(0, 0, sample->get_w(), sample->get_h());
  // The black outline is drawn after the fill, which would otherwise cover it.
  sample->set_color(0x000000);
  sample->draw_rectangle(0, 0, sample->get_w(), sample->get_h());
  sample->flash();
}
