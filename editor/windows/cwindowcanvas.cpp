/*
 * Turns mouse presses, drags and releases on the compositor's picture into edits of the project,
 * and redraws that picture with its overlays. A press that starts a drag stores the operation and
 * the pointer's origin in the CWindowGUI; the motion handler reads them there to go on with the
 * drag, and the release sets current_operation back to -1. The operation handlers do not refresh
 * everything themselves: they raise redraw, redraw_canvas and rerender, and finish_edit acts on
 * these afterwards. Positions come in two scales, canvas pixels for the pointer and for drawing,
 * output pixels for the project's values, so nearly every handler converts between them.
 */
#include "editor/windows/cwindowcanvas.h"

#include <math.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/engine/playbackengine.h"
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
#include "editor/model/mainundo.h"
#include "editor/model/track.h"
#include "editor/windows/cplayback.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowgui.h"

// The canvas starts with the area the theme reserves for it and with the scrollbar setting stored
// in the project's session; update_zoom reads that setting again later.
CWindowCanvas::CWindowCanvas(MWindow *mwindow, CWindowGUI *gui)
    : Canvas(mwindow, gui, mwindow->theme->ccanvas_x, mwindow->theme->ccanvas_y,
             mwindow->theme->ccanvas_w, mwindow->theme->ccanvas_h, 0, 0,
             mwindow->edl->session->cwindow_scrollbars, 1, 0, 0),
      mwindow(mwindow),
      gui(gui) {}

int CWindowCanvas::shift_down() { return gui->shift_down(); }
int CWindowCanvas::ctrl_down() { return gui->ctrl_down(); }
int CWindowCanvas::alt_down() { return gui->alt_down(); }

void CWindowCanvas::status_event() { gui->draw_status(); }

void CWindowCanvas::reset_camera() { reset_keyframe(1); }
void CWindowCanvas::reset_projector() { reset_keyframe(0); }

void CWindowCanvas::zoom_auto() { gui->zoom_canvas(1, 1.0, 1); }

int CWindowCanvas::cursor_leave_event() {
  set_cursor(ARROW_CURSOR);
  return 1;
}

// Picks the cursor shape for the operation selected in the session. For cropping the shape depends
// on which corner lies under the pointer, so test_crop chooses it; the redraw flag it takes is not
// used here.
int CWindowCanvas::cursor_enter_event() {
  int redraw = 0;
  switch (mwindow->edl->session->cwindow_operation) {
    case CWINDOW_PROTECT:
      set_cursor(ARROW_CURSOR);
      break;
    case CWINDOW_ZOOM:
    case CWINDOW_CAMERA:
    case CWINDOW_PROJECTOR:
      set_cursor(MOVE_CURSOR);
      break;
    case CWINDOW_MASK:
    case CWINDOW_EYEDROP:
      set_cursor(CROSS_CURSOR);
      break;
    case CWINDOW_CROP:
      test_crop(0, redraw);
      break;
  }
  return 1;
}

// The window's size does not change, but its layout does, so the resize handler is run with the
// current size to place everything again.
void CWindowCanvas::toggle_controls() {
  MainSession *session = mwindow->session;
  session->cwindow_controls = !session->cwindow_controls;
  gui->resize_event(gui->get_w(), gui->get_h());
}

// The controls and full-screen flags live in the main session, whereas the zoom and scroll below
// live in the session of the EDL.
int CWindowCanvas::get_cwindow_controls() { return mwindow->session->cwindow_controls; }
int CWindowCanvas::get_fullscreen() { return mwindow->session->cwindow_fullscreen; }
void CWindowCanvas::set_fullscreen(int value) { mwindow->session->cwindow_fullscreen = value; }

// Stores the view and copies the session's scrollbar flag into the canvas. A caller that switches
// the scrollbars on, as test_zoom does, must set the session's flag before this call and
// reposition the canvas after it.
void CWindowCanvas::update_zoom(int x, int y, float zoom) {
  EDLSession *session = mwindow->edl->session;
  use_scrollbars = session->cwindow_scrollbars;
  session->cwindow_xscroll = x;
  session->cwindow_yscroll = y;
  session->cwindow_zoom = zoom;
}

int CWindowCanvas::get_xscroll() { return mwindow->edl->session->cwindow_xscroll; }
int CWindowCanvas::get_yscroll() { return mwindow->edl->session->cwindow_yscroll; }
float CWindowCanvas::get_zoom() { return mwindow->edl->session->cwindow_zoom; }

// Resizes the window so that the picture fits at the given zoom while everything around the canvas
// keeps its size. With a window 900 wide, a canvas area of 800 and a picture that needs 960, the
// new width is 900 + 960 - 800 = 1060. This holds as long as the theme's canvas size describes the
// current layout.
void CWindowCanvas::zoom_resize_window(float percentage) {
  EDL *edl = mwindow->edl;
  Theme *theme = mwindow->theme;
  int w, h;
  calculate_sizes(edl->get_aspect_ratio(), edl->session->output_w, edl->session->output_h,
                  percentage, w, h);
  int new_w = gui->get_w() + w - theme->ccanvas_w;
  int new_h = gui->get_h() + h - theme->ccanvas_h;
  gui->resize_window(new_w, new_h);
  gui->resize_event(new_w, new_h);
}

// Repaints from the last frame kept, without asking the engine for a new one. While video is
// running in the canvas it does nothing, overlays included.
void CWindowCanvas::draw_refresh() {
  GX_WindowBase *window = get_canvas();
  // Runs with the window's lock held, which also guards the refresh frame
  // against the driver; the canvas lock is not taken here, as it comes
  // before the window's.
  if (!window || window->get_video_on()) return;
  if (refresh_frame) {
    // The o values are the part of the frame to show and the c values the place for it on the
    // canvas. An empty or reversed area on either side skips the picture, but the cleared
    // background and the overlays are still shown.
    float ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2;
    get_transfers(mwindow->edl, ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2, -1, -1);
    window->clear_box(0, 0, window->get_w(), window->get_h());
    if (cx2 > cx1 && cy2 > cy1 && ox2 > ox1 && oy2 > oy1)
      window->draw_vframe(refresh_frame, (int)cx1, (int)cy1, (int)(cx2 - cx1), (int)(cy2 - cy1),
                          (int)ox1, (int)oy1, (int)(ox2 - ox1), (int)(oy2 - oy1));
  }
  // The overlays come after the picture, since many of them invert the pixels already there; flash
  // comes last, when the drawing is complete.
  draw_overlays();
  window->flash();
}

namespace {

// The canvas's presses, drags and releases edit the project that the main
// window shows, saves and edits too (its keyframes, mask points and undo
// list): they hold the main window's lock, taken inside the compositor's.
struct MainWindowLock {
  // Without a main window there is nothing to lock, and the destructor then skips the unlock too.
  // As the lock is tied to the scope, the handlers can return early and still release it.
  MainWindowLock(MWindow *mwindow, const char *location) : gui(mwindow->gui) {
    if (gui) gui->lock_window(location);
  }
  ~MainWindowLock() {
    if (gui) gui->unlock_window();
  }
  MWindowGUI *gui;
};

}  // namespace

// The conversion works in place: x and y go in as canvas pixels and come out as output pixels. The
// result is not limited to the frame, so callers that need a position inside it must clamp.
void CWindowCanvas::cursor_output(float &x, float &y) {
  x = get_cursor_x();
  y = get_cursor_y();
  canvas_to_output(mwindow->edl, 0, x, y);
}

// Later motion is measured from this point. It is taken at each press, and again when a camera or
// projector drag takes hold of new keyframes.
void CWindowCanvas::calculate_origin() { cursor_output(gui->x_origin, gui->y_origin); }

// The redraw gives an immediate response with the old picture and the new overlays, while rerender
// queues a fresh frame. redraw_canvas concerns the main window's overlays, not this canvas.
void CWindowCanvas::finish_edit(int redraw, int redraw_canvas, int rerender) {
  if (redraw) {
    draw_refresh();
    gui->update_tool();
  }
  if (redraw_canvas && mwindow->gui) {
    mwindow->gui->lock_window("CWindowCanvas::cursor_motion_event 1");
    mwindow->draw_overlays();
    mwindow->gui->unlock_window();
  }
  if (rerender) {
    mwindow->restart_brender();
    mwindow->sync_parameters(CHANGE_PARAMS);
    gui->cwindow->refresh_frame();
    // The tool window was already refreshed above if redraw was set.
    if (!redraw) gui->update_tool();
  }
}

// The base class sees the press first, and a press it consumes starts no edit. The origin and
// offsets are recorded before the operation is chosen, because every drag measures from them.
int CWindowCanvas::button_press_event() {
  if (Canvas::button_press_event()) return 1;
  MainWindowLock hold(mwindow, "CWindowCanvas::button_press_event");
  int result = 0, redraw = 0, redraw_canvas = 0, rerender = 0;
  gui->translating_zoom = shift_down();
  calculate_origin();
  float zoom_x, zoom_y, conformed_w, conformed_h;
  get_zooms(mwindow->edl, 0, zoom_x, zoom_y, conformed_w, conformed_h);
  // The offsets are frozen here for the whole of a scroll drag, since the scroll position in the
  // session changes with each motion.
  gui->x_offset = get_x_offset(mwindow->edl, 0, zoom_x, conformed_w, conformed_h);
  gui->y_offset = get_y_offset(mwindow->edl, 0, zoom_y, conformed_w, conformed_h);
  int button = get_buttonpress();
  // Button 2 scrolls whatever operation is selected, even the protected one, which otherwise
  // ignores presses.
  if (button == 2) {
    gui->current_operation = CWINDOW_SCROLL;
    result = 1;
  } else {
    switch (mwindow->edl->session->cwindow_operation) {
      case CWINDOW_ZOOM:
        result = test_zoom(redraw);
        break;
      case CWINDOW_MASK:
        if (button == 1) result = do_mask(redraw, rerender, 1, 0, 0);
        break;
      case CWINDOW_CAMERA:
      case CWINDOW_PROJECTOR:
        result = test_bezier(1, redraw, redraw_canvas, rerender);
        break;
      case CWINDOW_CROP:
        result = test_crop(1, redraw);
        break;
      case CWINDOW_EYEDROP:
        result = do_eyedrop(rerender, 1);
        break;
    }
  }
  finish_edit(redraw, redraw_canvas, rerender);
  return result;
}

// Follows the operation begun by the press, not the one selected in the session, so a drag keeps
// its meaning until the release.
int CWindowCanvas::cursor_motion_event() {
  int result = 0, redraw = 0, redraw_canvas = 0, rerender = 0;
  MainWindowLock hold(mwindow, "CWindowCanvas::cursor_motion_event");
  switch (gui->current_operation) {
    case CWINDOW_MASK:
    case CWINDOW_MASK_CONTROL_IN:
    case CWINDOW_MASK_CONTROL_OUT:
    case CWINDOW_MASK_TRANSLATE:
      result = do_mask(redraw, rerender, 0, 1, 0);
      break;
    case CWINDOW_CAMERA:
    case CWINDOW_PROJECTOR:
      result = test_bezier(0, redraw, redraw_canvas, rerender);
      break;
    case CWINDOW_CROP:
      result = test_crop(0, redraw);
      break;
    case CWINDOW_EYEDROP:
      result = do_eyedrop(rerender, 0);
      break;
    case CWINDOW_SCROLL: {
      float zoom_x, zoom_y, conformed_w, conformed_h;
      get_zooms(mwindow->edl, 0, zoom_x, zoom_y, conformed_w, conformed_h);
      // The pointer is converted with the offset saved at the press, so that it and the origin
      // share one scale while the view moves. With offset 100, zoom 2 and origin 200, a pointer at
      // canvas 260 gives 260 / 2 + 100 = 230, and the new scroll is 100 + (200 - 230) = 70: the
      // picture follows the pointer to the right.
      float px = get_cursor_x() / zoom_x + gui->x_offset;
      float py = get_cursor_y() / zoom_y + gui->y_offset;
      int x = (int)(gui->x_offset + (gui->x_origin - px));
      int y = (int)(gui->y_offset + (gui->y_origin - py));
      update_zoom(x, y, get_zoom());
      update_scrollbars();
      draw_refresh();
      gui->update_tool();
      return 1;
    }
  }
  // With no drag under way this makes the cursor follow the crop corners as the pointer passes
  // over them.
  if (!result && mwindow->edl->session->cwindow_operation == CWINDOW_CROP)
    result = test_crop(0, redraw);
  finish_edit(redraw, redraw_canvas, rerender);
  return result;
}

// Undo is updated here and not during motion, so a long drag makes one step rather than one for
// each movement. A scroll changes just the view and adds none.
int CWindowCanvas::button_release_event() {
  MainWindowLock hold(mwindow, "CWindowCanvas::button_release_event");
  MainUndo *undo = mwindow->undo;
  switch (gui->current_operation) {
    case CWINDOW_MASK:
    case CWINDOW_MASK_CONTROL_IN:
    case CWINDOW_MASK_CONTROL_OUT:
    case CWINDOW_MASK_TRANSLATE:
      if (undo) undo->update_undo("mask point", LOAD_PLUGINS);
      break;
    case CWINDOW_CAMERA:
      if (undo) undo->update_undo("camera", LOAD_PLUGINS);
      break;
    case CWINDOW_PROJECTOR:
      if (undo) undo->update_undo("projector", LOAD_PLUGINS);
      break;
    case CWINDOW_SCROLL:
      gui->current_operation = -1;
      return 1;
  }
  gui->current_operation = -1;
  return 0;
}

// The first use, with scrollbars off, switches them on and shows the middle of the output at full
// size. Later uses step through cwindow_zooms: button 5, ctrl or shift steps down, other presses
// step up, and the index stays inside the table.
int CWindowCanvas::test_zoom(int &redraw) {
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  float x, y, zoom;
  if (!session->cwindow_scrollbars) {
    session->cwindow_scrollbars = 1;
    zoom = 1.0;
    // Half the canvas is taken off the output's centre: an output 1920 wide on a canvas of 800
    // scrolls to 960 - 400 = 560.
    x = (session->output_w / 2) - w * 0.5;
    y = (session->output_h / 2) - h * 0.5;
  } else {
    cursor_output(x, y);
    int index = CWINDOW_ZOOMS;
    // The stored zoom is a float, so it is matched with a tolerance instead of by equality.
    for (int i = 0; i < CWINDOW_ZOOMS; i++)
      if (fabs(cwindow_zooms[i] - session->cwindow_zoom) < 0.001) index = i;
    if (get_buttonpress() != 5 && !ctrl_down() && !shift_down())
      index++;
    else if (index > 0)
      index--;
    if (index > CWINDOW_ZOOMS - 1) index = CWINDOW_ZOOMS - 1;
    zoom = cwindow_zooms[index];
    // Puts the clicked point in the middle of the view. A click at output 600 on a canvas of 800
    // at zoom 2 shows 400 output pixels, so the scroll becomes 600 - 200 = 400.
    x = x - w / zoom * 0.5;
    y = y - h / zoom * 0.5;
  }
  update_zoom((int)x, (int)y, zoom);
  Theme *theme = mwindow->theme;
  reposition_window(edl, theme->ccanvas_x, theme->ccanvas_y, theme->ccanvas_w, theme->ccanvas_h);
  redraw = 1;
  gui->zoom_panel->update(zoom);
  return 1;
}

// Drags the camera or projector. The press just notes the track and forgets earlier keyframes; the
// first motion finds or creates the keyframes, and later motions write to the same ones. Without
// an affected track the press starts nothing.
int CWindowCanvas::test_bezier(int button_press, int &redraw, int &redraw_canvas, int &rerender) {
  if (button_press) {
    gui->affected_track = gui->cwindow->calculate_affected_track();
    gui->affected_x = gui->affected_y = gui->affected_z = nullptr;
    if (!gui->affected_track) return 0;
    gui->current_operation = mwindow->edl->session->cwindow_operation;
    return 1;
  }
  float px, py;
  cursor_output(px, py);
  if (gui->current_operation != CWINDOW_CAMERA && gui->current_operation != CWINDOW_PROJECTOR)
    return 1;
  int shift = shift_down(), ctrl = ctrl_down();
  // Shift alone drags the zoom and no modifier drags the position; while ctrl is held the current
  // mode stays as it is.
  int mode = gui->translating_zoom;
  if (shift && !ctrl)
    mode = 1;
  else if (!shift && !ctrl)
    mode = 0;
  // Changing mode in mid-drag drops the keyframes, so the block below takes those of the other
  // mode and starts again from the present pointer position, without a jump.
  if (mode != gui->translating_zoom) {
    gui->translating_zoom = mode;
    gui->affected_x = gui->affected_y = gui->affected_z = nullptr;
  }
  Track *track = gui->affected_track;
  if (!gui->affected_x && !gui->affected_y && !gui->affected_z) {
    if (!track) return 0;
    EDL *edl = mwindow->edl;
    int64_t position = track->to_units(edl->local_session->get_selectionstart(1), 0);
    int base =
        gui->current_operation == CWINDOW_CAMERA ? AUTOMATION_CAMERA_X : AUTOMATION_PROJECTOR_X;
    Autos **autos = track->automation->autos;
    auto take = [&](int slot, FloatAuto *&result) {
      FloatAutos *list = (FloatAutos *)autos[slot];
      FloatAuto *previous = nullptr, *next = nullptr;
      // The curve's value must be read before the keyframe is made. A new keyframe then starts
      // with the value the curve already had there, and the picture does not jump when it is
      // created.
      float value = list->get_value(position, PLAY_FORWARD, previous, next);
      int created = 0;
      result = (FloatAuto *)gui->cwindow->calculate_affected_auto(list, 1, &created, 0);
      if (created) {
        result->value = value;
        result->control_in_value = result->control_out_value = 0;
        result->control_in_position = result->control_out_position = 0;
        redraw_canvas = 1;
      }
    };
    // The x, y and zoom curves stand in successive slots from base. Just the curves being dragged
    // get a keyframe, so moving the position leaves the zoom curve alone.
    if (gui->translating_zoom) {
      take(base + 2, gui->affected_z);
      gui->center_z = gui->affected_z->value;
    } else {
      take(base, gui->affected_x);
      take(base + 1, gui->affected_y);
      gui->center_x = gui->affected_x->value;
      gui->center_y = gui->affected_y->value;
    }
    calculate_origin();
    redraw = rerender = 1;
  }
  if (gui->translating_zoom) {
    // A drag of 128 output pixels changes the zoom by 1: from 1.0, moving down 64 gives 1.5 and
    // moving up 128 gives 0, the lowest value allowed.
    float z = (py - gui->y_origin) / 128 + gui->center_z;
    if (z < 0) z = 0;
    if (fabs(z - gui->affected_z->value) < 0.001) return 1;
    gui->affected_z->value = z;
  } else {
    // The distance is counted from the start of the drag and added to the starting value, so small
    // errors do not build up from motion to motion.
    float x = gui->center_x + px - gui->x_origin;
    float y = gui->center_y + py - gui->y_origin;
    if (fabs(x - gui->affected_x->value) < 0.001 && fabs(y - gui->affected_y->value) < 0.001)
      return 1;
    gui->affected_x->value = x;
    gui->affected_y->value = y;
  }
  redraw = redraw_canvas = rerender = 1;
  return 1;
}

// Outlines the track's picture, with its diagonals, where the projector places it. The projector's
// values are used in both cases; do_camera just selects the colour.
void CWindowCanvas::draw_bezier(int do_camera) {
  Track *track = gui->cwindow->calculate_affected_track();
  GX_WindowBase *window = get_canvas();
  if (!track || !window) return;
  EDL *edl = mwindow->edl;
  int64_t position = track->to_units(edl->local_session->get_selectionstart(1), 0);
  float px, py, pz;
  track->automation->get_projector(&px, &py, &pz, position, PLAY_FORWARD);
  float cx = (edl->session->output_w / 2) + px, cy = (edl->session->output_h / 2) + py;
  // For an output and a track both 1920 wide, a projector x of 100 and zoom 0.5, the centre is
  // 1060, the left edge 1060 - 480 = 580 and the right edge 580 + 960 = 1540.
  float x1 = cx - (track->track_w / 2) * pz, y1 = cy - (track->track_h / 2) * pz;
  float x2 = x1 + track->track_w * pz, y2 = y1 + track->track_h * pz;
  output_to_canvas(edl, 0, x1, y1);
  output_to_canvas(edl, 0, x2, y2);
  // The first pass draws in black, one pixel down and right, as a shadow that keeps the coloured
  // lines visible on any picture.
  for (int pass = 0; pass < 2; pass++) {
    int d = pass ? 0 : 1;
    window->set_color(pass ? (do_camera ? 0x00ff00 : 0xff0000) : 0x000000);
    window->draw_rectangle((int)x1 + d, (int)y1 + d, (int)(x2 - x1), (int)(y2 - y1));
    window->draw_line((int)x1 + d, (int)y1 + d, (int)x2 + d, (int)y2 + d);
    window->draw_line((int)x2 + d, (int)y1 + d, (int)x1 + d, (int)y2 + d);
  }
}

// Centres the camera or projector at zoom 1 by writing keyframes at the current position, asking
// for any of the three that does not exist yet. Other keyframes of the curves keep their values.
void CWindowCanvas::reset_keyframe(int do_camera) {
  Track *track = gui->cwindow->calculate_affected_track();
  if (!track) return;
  FloatAuto *x, *y, *z;
  gui->cwindow->calculate_affected_autos(&x, &y, &z, track, do_camera, 1, 1, 1);
  x->value = 0;
  y->value = 0;
  z->value = 1.0;
  mwindow->sync_parameters(CHANGE_PARAMS);
  gui->cwindow->refresh_frame();
  gui->update_tool();
}

// Serves the press, the drag and plain hovering. Handles are numbered 0 top left, 1 top right, 2
// bottom left and 3 bottom right; -1 means none.
int CWindowCanvas::test_crop(int button_press, int &redraw) {
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  int result = 0;
  float x1 = session->crop_x1, y1 = session->crop_y1;
  float x2 = session->crop_x2, y2 = session->crop_y2;
  float cx = get_cursor_x(), cy = get_cursor_y();
  float px = cx, py = cy;
  canvas_to_output(edl, 0, px, py);
  float X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
  output_to_canvas(edl, 0, X1, Y1);
  output_to_canvas(edl, 0, X2, Y2);
  int handle;
  // During a drag the handle stays the one grabbed, even if the pointer leaves its square.
  // Otherwise the corners are tested in canvas pixels, so they stay 10 pixels wide at every zoom
  // and match the boxes of draw_crop.
  if (gui->current_operation == CWINDOW_CROP) {
    handle = gui->crop_handle;
  } else if (cx >= X1 && cx < X1 + 10 && cy >= Y1 && cy < Y1 + 10) {
    handle = 0;
    gui->crop_origin_x = x1;
    gui->crop_origin_y = y1;
  } else if (cx >= X2 - 10 && cx < X2 && cy >= Y1 && cy < Y1 + 10) {
    handle = 1;
    gui->crop_origin_x = x2;
    gui->crop_origin_y = y1;
  } else if (cx >= X1 && cx < X1 + 10 && cy >= Y2 - 10 && cy < Y2) {
    handle = 2;
    gui->crop_origin_x = x1;
    gui->crop_origin_y = y2;
  } else if (cx >= X2 - 10 && cx < X2 && cy >= Y2 - 10 && cy < Y2) {
    handle = 3;
    gui->crop_origin_x = x2;
    gui->crop_origin_y = y2;
  } else {
    handle = -1;
    gui->crop_origin_x = px;
    gui->crop_origin_y = py;
  }

  if (button_press) {
    // Alt moves the whole rectangle wherever the press falls, so all four edges are saved as the
    // starting point.
    if (alt_down()) {
      gui->crop_translate = 1;
      gui->crop_origin_x1 = x1;
      gui->crop_origin_y1 = y1;
      gui->crop_origin_x2 = x2;
      gui->crop_origin_y2 = y2;
    } else {
      gui->crop_translate = 0;
    }
    gui->x_origin = px;
    gui->y_origin = py;
    gui->current_operation = CWINDOW_CROP;
    gui->crop_handle = handle;
    // A press away from the corners discards the old rectangle and starts a new one as a single
    // point.
    if (handle < 0 && !gui->crop_translate) {
      session->crop_x1 = session->crop_x2 = (int)px;
      session->crop_y1 = session->crop_y2 = (int)py;
      redraw = 1;
    }
    result = 1;
  } else if (gui->current_operation != CWINDOW_CROP) {
    static const int cursors[] = {UPLEFT_RESIZE, UPRIGHT_RESIZE, DOWNLEFT_RESIZE, DOWNRIGHT_RESIZE};
    set_cursor(handle < 0 ? ARROW_CURSOR : cursors[handle]);
    result = handle >= 0;
  } else if (gui->crop_translate) {
    float dx = px - gui->x_origin, dy = py - gui->y_origin;
    // Each edge is computed from its saved position, so limiting loses nothing during the drag.
    // Edges 100 and 300 moved by -150 become 0 and 150, and moving back to the start gives 100 and
    // 300 again.
    session->crop_x1 = (int)(gui->crop_origin_x1 + dx);
    session->crop_y1 = (int)(gui->crop_origin_y1 + dy);
    session->crop_x2 = (int)(gui->crop_origin_x2 + dx);
    session->crop_y2 = (int)(gui->crop_origin_y2 + dy);
    redraw = 1;
    result = 1;
  } else {
    float dx = px - gui->x_origin, dy = py - gui->y_origin;
    float nx1 = x1, ny1 = y1, nx2 = x2, ny2 = y2;
    switch (gui->crop_handle) {
      case -1:
        nx1 = fminf(gui->x_origin, px);
        nx2 = fmaxf(gui->x_origin, px);
        ny1 = fminf(gui->y_origin, py);
        ny2 = fmaxf(gui->y_origin, py);
        break;
      case 0:
        nx1 = gui->crop_origin_x + dx;
        ny1 = gui->crop_origin_y + dy;
        break;
      case 1:
        nx2 = gui->crop_origin_x + dx;
        ny1 = gui->crop_origin_y + dy;
        break;
      case 2:
        nx1 = gui->crop_origin_x + dx;
        ny2 = gui->crop_origin_y + dy;
        break;
      case 3:
        nx2 = gui->crop_origin_x + dx;
        ny2 = gui->crop_origin_y + dy;
        break;
    }
    if (fabs(nx1 - x1) < 0.001 && fabs(ny1 - y1) < 0.001 && fabs(nx2 - x2) < 0.001 &&
        fabs(ny2 - y2) < 0.001) {
      result = 0;
    } else {
      // A corner dragged past the opposite one becomes that corner.
      static const int mirror_x[] = {1, 0, 3, 2}, mirror_y[] = {2, 3, 0, 1};
      // With edges 100 and 200, dragging handle 0 by 150 gives 250 and 200; they are swapped to
      // 200 and 250 and the handle becomes 1. The origin stays at 100, so a further move to 160
      // sets the right edge to 260.
      if (nx2 < nx1) {
        float t = nx1;
        nx1 = nx2;
        nx2 = t;
        if (gui->crop_handle >= 0) {
          gui->crop_handle = mirror_x[gui->crop_handle];
          // The dragged corner keeps following the pointer from where the
          // pointer grabbed it.
        }
      }
      if (ny2 < ny1) {
        float t = ny1;
        ny1 = ny2;
        ny2 = t;
        if (gui->crop_handle >= 0) gui->crop_handle = mirror_y[gui->crop_handle];
      }
      session->crop_x1 = (int)nx1;
      session->crop_y1 = (int)ny1;
      session->crop_x2 = (int)nx2;
      session->crop_y2 = (int)ny2;
      redraw = 1;
      result = 1;
    }
  }
  // The limits include output_w and output_h themselves, because the right and bottom values are
  // edges and not pixel indices.
  if (redraw) {
    auto limit = [](int &v, int top) { v = v < 0 ? 0 : v > top ? top : v; };
    limit(session->crop_x1, session->output_w);
    limit(session->crop_x2, session->output_w);
    limit(session->crop_y1, session->output_h);
    limit(session->crop_y2, session->output_h);
  }
  return result;
}

void CWindowCanvas::draw_crophandle(int x, int y) {
  if (GX_WindowBase *window = get_canvas()) window->draw_box(x, y, 10, 10);
}

// Draws the rectangle and its handles by inverting the picture. A rectangle with no width or
// height on the canvas is left out, but its handles still appear, so a crop just begun can be
// seen.
void CWindowCanvas::draw_crop() {
  GX_WindowBase *window = get_canvas();
  if (!window) return;
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  float x1 = session->crop_x1, y1 = session->crop_y1;
  float x2 = session->crop_x2, y2 = session->crop_y2;
  output_to_canvas(edl, 0, x1, y1);
  output_to_canvas(edl, 0, x2, y2);
  window->set_inverse();
  window->set_color(0xffffff);
  if ((int)(x2 - x1) && (int)(y2 - y1))
    window->draw_rectangle((int)x1, (int)y1, (int)(x2 - x1), (int)(y2 - y1));
  draw_crophandle((int)x1, (int)y1);
  draw_crophandle((int)(x2 - 10), (int)y1);
  draw_crophandle((int)x1, (int)(y2 - 10));
  draw_crophandle((int)(x2 - 10), (int)(y2 - 10));
  window->set_opaque();
}

// Picks the colour under the pointer at the press and during the drag, and stores it in the local
// session as fractions where 1.0 is full scale. It does not touch rerender, as the picture stays
// the same. With no frame kept, black is stored.
int CWindowCanvas::do_eyedrop(int &rerender, int button_press) {
  if (button_press)
    gui->current_operation = CWINDOW_EYEDROP;
  else if (gui->current_operation != CWINDOW_EYEDROP)
    return 0;
  float x, y;
  cursor_output(x, y);
  LocalSession *local = mwindow->edl->local_session;
  float red = 0, green = 0, blue = 0;
  if (refresh_frame) {
    int fw = refresh_frame->get_w(), fh = refresh_frame->get_h();
    // Dragging outside the picture picks the nearest border pixel, which also keeps the row and
    // column inside the frame.
    if (x < 0) x = 0;
    if (x > fw - 1) x = fw - 1;
    if (y < 0) y = 0;
    if (y > fh - 1) y = fh - 1;
    unsigned char *row = refresh_frame->get_rows()[(int)y];
    int column = (int)x;
    // U and V are centred on 0.5, so a pixel with both at 0.5 gives red, green and blue equal to
    // Y.
    auto yuv = [&](float Y, float U, float V) {
      red = Y + (V - 0.5) * 1.402;
      green = Y + (U - 0.5) * -0.34414 + (V - 0.5) * -0.71414;
      blue = Y + (U - 0.5) * 1.772;
    };
    switch (refresh_frame->get_color_model()) {
      case GX_RGB888:
      case GX_RGBA8888: {
        unsigned char *p = row + column * (refresh_frame->get_color_model() == GX_RGB888 ? 3 : 4);
        red = p[0] / 255.0;
        green = p[1] / 255.0;
        blue = p[2] / 255.0;
        break;
      }
      case GX_YUV888:
      case GX_YUVA8888: {
        unsigned char *p = row + column * (refresh_frame->get_color_model() == GX_YUV888 ? 3 : 4);
        yuv(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
        break;
      }
      case GX_YUV161616:
      case GX_YUVA16161616: {
        // The row is cast first so that the column counts 16-bit samples: column 10 with three
        // components starts at sample 30, which is byte 60.
        uint16_t *p =
            (uint16_t *)row + column * (refresh_frame->get_color_model() == GX_YUV161616 ? 3 : 4);
        yuv(p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0);
        break;
      }
      case GX_RGB_FLOAT:
      case GX_RGBA_FLOAT: {
        float *p =
            (float *)row + column * (refresh_frame->get_color_model() == GX_RGB_FLOAT ? 3 : 4);
        // Float pixels are copied as they are, so values outside 0 to 1 are kept.
        red = p[0];
        green = p[1];
        blue = p[2];
        break;
      }
      // A colour model not handled above leaves the picked colour unchanged.
      default:
        red = local->red;
        green = local->green;
        blue = local->blue;
        break;
    }
  }
  local->red = red;
  local->green = green;
  local->blue = blue;
  gui->update_tool();
  return 1;
}

// Each rectangle is centred and scaled from half the output size: for a width of 1920 the outer
// one runs from 96 to 1824 and the inner one from 192 to 1728.
void CWindowCanvas::draw_safe_regions() {
  GX_WindowBase *window = get_canvas();
  if (!window) return;
  EDL *edl = mwindow->edl;
  int ow2 = edl->session->output_w / 2, oh2 = edl->session->output_h / 2;
  window->set_inverse();
  window->set_color(0xffffff);
  for (float scale : {0.9f, 0.8f}) {
    float x1 = ow2 - scale * ow2, y1 = oh2 - scale * oh2;
    float x2 = ow2 + scale * ow2, y2 = oh2 + scale * oh2;
    output_to_canvas(edl, 0, x1, y1);
    output_to_canvas(edl, 0, x2, y2);
    window->draw_rectangle((int)x1, (int)y1, (int)(x2 - x1), (int)(y2 - y1));
  }
  window->set_opaque();
}

// Each part that inverts sets the window back to opaque when done, so the next one starts from
// normal drawing.
void CWindowCanvas::draw_overlays() {
  GX_WindowBase *window = get_canvas();
  if (!window) return;
  EDL *edl = mwindow->edl;
  EDLSession *session = edl->session;
  if (session->safe_regions) draw_safe_regions();
  // The output's outline is drawn in the scrollable view, where the frame's edges need not
  // coincide with the canvas's.
  if (session->cwindow_scrollbars) {
    float x1 = 0, y1 = 0, x2 = session->output_w, y2 = session->output_h;
    output_to_canvas(edl, 0, x1, y1);
    output_to_canvas(edl, 0, x2, y2);
    window->set_inverse();
    window->set_color(0xffffff);
    window->draw_rectangle((int)x1, (int)y1, (int)(x2 - x1), (int)(y2 - y1));
    window->set_opaque();
  }
  if (mwindow->session->ccanvas_highlighted) {
    window->set_inverse();
    window->set_color(0xffffff);
    window->draw_rectangle(0, 0, window->get_w(), window->get_h());
    window->draw_rectangle(1, 1, window->get_w() - 2, window->get_h() - 2);
    window->set_opaque();
  }
  int redraw = 0, rerender = 0;
  switch (session->cwindow_operation) {
    case CWINDOW_MASK:
      // The last argument asks do_mask to draw instead of edit, and the flags it may set are
      // dropped, since a repaint must not start another one.
      do_mask(redraw, rerender, 0, 0, 1);
      break;
    case CWINDOW_CAMERA:
      draw_bezier(1);
      break;
    case CWINDOW_PROJECTOR:
      draw_bezier(0);
      break;
    case CWINDOW_CROP:
      draw_crop();
      break;
  }
}
