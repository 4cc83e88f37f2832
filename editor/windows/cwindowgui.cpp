/*
 * Builds the compositor window, lays it out from coordinates the theme computes, and turns its
 * input into calls on the canvas, the main window object and the transport. create_objects makes
 * the widgets in dependency order and must run before any layout, operation or zoom call, since
 * those use the widgets without checking them. After that place_widgets redoes the whole layout,
 * whether the window was resized or the meters were toggled. Mouse events are forwarded to the
 * canvas, while keys are tried here first and then by the transport. Methods that release the
 * window's lock around playback or project calls take it back before returning.
 */
#include "editor/windows/cwindowgui.h"

#include <libintl.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/tracks.h"
#include "editor/timeline/dragoperations.h"
#include "editor/windows/cpanel.h"
#include "editor/windows/cplayback.h"
#include "editor/windows/ctimebar.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowtool.h"
#include "toolkit/gxpixmap.h"

#define _(text) gettext(text)

// The initialiser must keep pace with CWINDOW_ZOOMS: with too few values the rest of the table
// would be zero, and zoom_canvas divides by the zoom it is given.
const double cwindow_zooms[CWINDOW_ZOOMS] = {0.25, 0.33, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};

// ---- Widgets ----

CWindowSlider::CWindowSlider(MWindow *mwindow, CWindow *cwindow, int x, int y, int pixels)
    : GX_PercentageSlider(x, y, 0, pixels, pixels, 0, 1, 0), mwindow(mwindow), cwindow(cwindow) {
  set_precision(0.00001);
  set_pagination(1.0, 10.0);
}

// Entered and left with this window locked. The lock is dropped while playback is interrupted,
// then both locks are held for select_point, which moves the insertion point to the slider's
// value.
int CWindowSlider::handle_event() {
  unlock_window();
  cwindow->playback_engine->interrupt_playback(1);
  lock_window("CWindowSlider::handle_event 1");
  // Compositor first, then the main window.
  if (mwindow->gui) mwindow->gui->lock_window("CWindowSlider::handle_event 2");
  mwindow->select_point((double)get_value());
  if (mwindow->gui) mwindow->gui->unlock_window();
  return 1;
}

// Stepping the slider plays a single frame through the transport instead of changing the value
// directly. handle_transport runs without this window's lock, which is retaken for the caller.
int CWindowSlider::increase_value() {
  unlock_window();
  cwindow->gui->transport->handle_transport(TRANSPORT_FRAME_PLAY, 0, 0, 1);
  lock_window("CWindowSlider::increase_value");
  return 1;
}

int CWindowSlider::decrease_value() {
  unlock_window();
  cwindow->gui->transport->handle_transport(TRANSPORT_FRAME_REVERSE, 0, 0, 1);
  lock_window("CWindowSlider::decrease_value");
  return 1;
}

// Static, so the range can be mended without a slider. An end that is unset (zero or less) or past
// the project becomes the total length, and a start beyond the end goes back to 0. With a total of
// 10, a range of 11 to 12 first gets the end 10, then the start 0; a range of 3 to 0 becomes 3 to
// 10.
void CWindowSlider::mend_preview_range(EDL *edl) {
  LocalSession *local = edl->local_session;
  double total = edl->tracks->total_playable_length();
  // The project is written only when the range needs mending: other
  // threads read it meanwhile.
  double end = local->preview_end, start = local->preview_start;
  // The end has to be settled first, because the start is judged against the mended end.
  if (end <= 0 || end > total) end = total;
  if (end < start) start = 0;
  if (end != local->preview_end) local->preview_end = end;
  if (start != local->preview_start) local->preview_start = start;
}

// Mends the range before reading it, so the slider is never given an end beyond the playable
// length.
void CWindowSlider::set_position() {
  EDL *edl = mwindow->edl;
  LocalSession *local = edl->local_session;
  mend_preview_range(edl);
  update(mwindow->theme->cslider_w, (float)local->get_selectionstart(1),
         (float)local->preview_start, (float)local->preview_end);
}

CWindowTransport::CWindowTransport(MWindow *mwindow, CWindowGUI *gui, int x, int y)
    : PlayTransport(mwindow, gui, x, y), gui(gui) {}

// The transport call runs with no lock taken here, and the cursor move with only the main
// window's. The compositor's lock is retaken last, after the main window's has been released, so
// the two are not nested.
void CWindowTransport::goto_start() {
  gui->unlock_window();
  handle_transport(TRANSPORT_REWIND, 1, 0, 1);
  if (mwindow->gui) mwindow->gui->lock_window("CWindowTransport::goto_start 1");
  mwindow->goto_start();
  if (mwindow->gui) mwindow->gui->unlock_window();
  gui->lock_window("CWindowTransport::goto_start 2");
}

void CWindowTransport::goto_end() {
  gui->unlock_window();
  handle_transport(TRANSPORT_END, 1, 0, 1);
  if (mwindow->gui) mwindow->gui->lock_window("CWindowTransport::goto_end 1");
  mwindow->goto_end();
  if (mwindow->gui) mwindow->gui->unlock_window();
  gui->lock_window("CWindowTransport::goto_end 2");
}

EDL *CWindowTransport::get_edl() { return mwindow->edl; }

CWindowZoom::CWindowZoom(MWindow *mwindow, CWindowGUI *gui, int x, int y)
    : ZoomPanel(mwindow, gui, mwindow->edl->session->cwindow_zoom, x, y, 80,
                (double *)cwindow_zooms, CWINDOW_ZOOMS, ZOOM_PERCENTAGE),
      gui(gui) {}

// The comparison uses the translated word because that is the text create_objects adds to the
// menu. The last argument is 0 since the menu already shows the user's choice and needs no
// rewriting.
int CWindowZoom::handle_event() {
  if (!strcasecmp(get_text(), _("Auto")))
    gui->zoom_canvas(1, get_value(), 0);
  else
    gui->zoom_canvas(0, get_value(), 0);
  return 1;
}

CWindowMeters::CWindowMeters(MWindow *mwindow, CWindowGUI *gui, int x, int y, int h)
    : MeterPanel(mwindow, gui, x, y, h, mwindow->edl->session->audio_channels,
                 mwindow->edl->session->cwindow_meter, 0),
      gui(gui) {}

// Showing or hiding the meters changes the room left for the canvas, so the choice is stored in
// the session first and a resize to the present size then moves every widget.
int CWindowMeters::change_status_event() {
  mwindow->edl->session->cwindow_meter = visible;
  mwindow->theme->get_cwindow_sizes(gui, mwindow->session->cwindow_controls);
  gui->resize_event(gui->get_w(), gui->get_h());
  return 1;
}

// Reads cwindow->gui for the base class, so that pointer must already be set when create_objects
// makes this panel.
CWindowEditing::CWindowEditing(MWindow *mwindow, CWindow *cwindow, int x, int y)
    : EditPanel(mwindow, cwindow->gui, x, y, mwindow->edl->session->editing_mode, 0, 1, 0, 0, 0, 0,
                1, 1, 1, 0, 0, 1, 1, 1, 0, 1),
      cwindow(cwindow) {}

void CWindowEditing::set_inpoint() { mwindow->set_inpoint(0); }
void CWindowEditing::set_outpoint() { mwindow->set_outpoint(0); }

// ---- The window ----

CWindowGUI::CWindowGUI(MWindow *mwindow, CWindow *cwindow)
    : GX_Window(_("Vizavuv: Compositor"), mwindow->session->cwindow_x, mwindow->session->cwindow_y,
                mwindow->session->cwindow_w, mwindow->session->cwindow_h, 100, 100, 1, 1, 1, -1,
                mwindow->edl->session->get_cwindow_display(), 1),
      mwindow(mwindow),
      cwindow(cwindow) {}

// The pointers start out null and deleting null does nothing, so a window whose create_objects
// never ran can be destroyed too. The time bar and the slider are not deleted here; they were
// handed to add_subwindow.
CWindowGUI::~CWindowGUI() {
  delete tool_panel;
  delete meters;
  delete composite_panel;
  delete canvas;
  delete transport;
  delete edit_panel;
  delete zoom_panel;
  delete active;
  delete inactive;
}

// Differing y values mean the theme gave the edit buttons their own row. On a shared row the
// theme's x is ignored and the buttons start 10 pixels after the transport.
int CWindowGUI::edit_x() {
  Theme *theme = mwindow->theme;
  if (theme->cedit_y != theme->ctransport_y) return theme->cedit_x;
  return theme->ctransport_x + PlayTransport::get_transport_width(mwindow) + 10;
}

// Measures the single-row arrangement whatever the present layout is, so the answer does not
// depend on the row chosen last. With the transport at 10 and 200 wide and edit buttons 150 wide,
// the buttons end at 370 and fit if the zoom panel starts at 380 or later.
int CWindowGUI::controls_fit_one_row() {
  if (!edit_panel || !zoom_panel) return 1;
  Theme *theme = mwindow->theme;
  int edit_end =
      theme->ctransport_x + PlayTransport::get_transport_width(mwindow) + 10 + edit_panel->get_w();
  return edit_end + 10 <= zoom_x();
}

// The status light's position matters only when its picture exists. With the theme's place at 600,
// the light at 640 and a panel 80 wide, the panel starts at min(600, 640 - 80 - 4) = 556.
int CWindowGUI::zoom_x() {
  Theme *theme = mwindow->theme;
  if (!zoom_panel || !active) return theme->czoom_x;
  return std::min(theme->czoom_x, theme->cstatus_x - zoom_panel->get_w() - 4);
}

// The order matters: the theme's sizes come before any widget that is placed by them, the meters
// before the edit panel that refers to them, and the slider before the transport that is given it.
// The window stays locked throughout.
void CWindowGUI::create_objects() {
  Theme *theme = mwindow->theme;
  EDLSession *session = mwindow->edl->session;
  lock_window("CWindowGUI::create_objects");
  // send_update stamps its messages with this atom and recieve_custom_xatoms compares against it,
  // so it has to be interned before an update is sent.
  update_atom = XInternAtom(display, "CWINDOWGUI_UPDATE", False);
  if (VFrame *icon = theme->get_image("cwindow_icon", 0)) set_icon(icon);
  if (VFrame *picture = theme->get_image("cwindow_active", 0))
    active = new GX_Pixmap(this, picture, PIXMAP_ALPHA);
  if (VFrame *picture = theme->get_image("cwindow_inactive", 0))
    inactive = new GX_Pixmap(this, picture, PIXMAP_ALPHA);
  theme->get_cwindow_sizes(this, mwindow->session->cwindow_controls);
  theme->draw_cwindow_bg(this);
  flash();

  meters = new CWindowMeters(mwindow, this, theme->cmeter_x, theme->cmeter_y, theme->cmeter_h);
  meters->create_objects();
  composite_panel =
      new CPanel(mwindow, this, theme->cpanel_x, theme->cpanel_y, theme->cpanel_w, theme->cpanel_h);
  composite_panel->create_objects();
  canvas = new CWindowCanvas(mwindow, this);
  canvas->create_objects(mwindow->edl);
  add_subwindow(timebar = new CTimeBar(mwindow, this, theme->ctimebar_x, theme->ctimebar_y,
                                       theme->ctimebar_w, theme->ctimebar_h));
  timebar->create_objects();
  add_subwindow(slider = new CWindowSlider(mwindow, cwindow, theme->cslider_x, theme->cslider_y,
                                           theme->cslider_w));
  transport = new CWindowTransport(mwindow, this, theme->ctransport_x, theme->ctransport_y);
  transport->create_objects();
  transport->set_slider(slider);
  edit_panel = new CWindowEditing(mwindow, cwindow, edit_x(), theme->cedit_y);
  edit_panel->set_meters(meters);
  edit_panel->create_objects();
  zoom_panel = new CWindowZoom(mwindow, this, theme->czoom_x, theme->czoom_y);
  zoom_panel->create_objects();
  // The panel's width is known only once it exists, so it is made at the theme's place and moved
  // afterwards if it would reach the status light.
  if (zoom_x() != theme->czoom_x) zoom_panel->reposition_window(zoom_x(), theme->czoom_y);
  // The layout was chosen before the controls had their widths.
  if (!controls_fit_one_row()) place_widgets();
  zoom_panel->zoom_text->add_item(new GX_MenuItem(_("Auto")));
  if (!session->cwindow_scrollbars) zoom_panel->update(_("Auto"));
  tool_panel = new CWindowTool(mwindow, this);
  tool_panel->start();
  // Run after the panels exist so that the buttons, the tool window and the canvas all start from
  // the operation stored in the session.
  set_operation(session->cwindow_operation);
  canvas->draw_refresh();
  draw_status();
  unlock_window();
}

// Brings the operation panel, the edit buttons, the tool window and the canvas into step with one
// operation. The tool panel may still be null, but the other three must exist.
void CWindowGUI::set_operation(int operation) {
  // Following the session's own operation writes nothing: other threads
  // copy the project meanwhile.
  EDLSession *session = mwindow->edl->session;
  if (session->cwindow_operation != operation) session->cwindow_operation = operation;
  composite_panel->set_operation(operation);
  edit_panel->update();
  if (tool_panel) tool_panel->start_tool(operation);
  canvas->draw_refresh();
}

void CWindowGUI::update_tool() {
  if (tool_panel) tool_panel->update_values();
}

// Keeps the middle of the picture in the middle of the canvas when the zoom changes. The
// update_menu flag is 0 when the menu itself caused the change.
void CWindowGUI::zoom_canvas(int use_auto, double value, int update_menu) {
  EDLSession *session = mwindow->edl->session;
  Theme *theme = mwindow->theme;
  float old_zoom = session->cwindow_zoom;
  float new_zoom = value;
  float x = canvas->w / 2, y = canvas->h / 2;
  // The centre is converted to output coordinates before any zoom setting is changed, so it
  // describes the view as the user saw it.
  canvas->canvas_to_output(mwindow->edl, 0, x, y);
  session->cwindow_scrollbars = use_auto ? 0 : 1;
  // Goes from the centre to the new left edge by half of what will be visible at the new zoom.
  // With the centre at 320, 640 visible and a zoom going from 1 to 2, the edge is 320 - 320 * 1 /
  // 2 = 160.
  x = x - (canvas->w_visible / 2) * old_zoom / new_zoom;
  y = y - old_zoom * (canvas->h_visible / 2) / new_zoom;
  if (update_menu) {
    if (use_auto)
      zoom_panel->update(_("Auto"));
    else
      zoom_panel->update(value);
  }
  canvas->update_zoom((int)x, (int)y, new_zoom);
  canvas->reposition_window(mwindow->edl, theme->ccanvas_x, theme->ccanvas_y, theme->ccanvas_w,
                            theme->ccanvas_h);
  canvas->draw_refresh();
}

void CWindowGUI::keyboard_zoomin() { zoom_panel->zoom_tumbler->handle_up_event(); }
void CWindowGUI::keyboard_zoomout() { zoom_panel->zoom_tumbler->handle_down_event(); }

// Shows the lit picture while the canvas has video on or is processing. Usable before the canvas
// exists, which counts as unlit, and it draws nothing when the theme lacks the needed picture. The
// flashed area takes the lit picture's size for both states.
void CWindowGUI::draw_status() {
  Theme *theme = mwindow->theme;
  GX_WindowBase *window = canvas ? canvas->get_canvas() : nullptr;
  int on = (window && window->get_video_on()) || (canvas && canvas->is_processing);
  GX_Pixmap *picture = on ? active : inactive;
  if (!picture || !active) return;
  draw_pixmap(picture, theme->cstatus_x, theme->cstatus_y);
  flash(theme->cstatus_x, theme->cstatus_y, active->get_w(), active->get_h());
}

// The message carries no data: what to update waits in cwindow->pending_update, so those bits must
// be set before this is called.
void CWindowGUI::send_update() {
  xatom_event event = {};
  event.message_type = update_atom;
  event.format = 32;
  send_custom_xatom(&event);
}

int CWindowGUI::recieve_custom_xatoms(xatom_event *event) {
  if (event->message_type != update_atom) return 0;
  // Takes and clears the bits in one step, so bits set afterwards are left for a later message,
  // and a message that finds nothing pending applies nothing. A value of 5 passes a nonzero first
  // and third flag; flags arrive as 4, 8 or 16, not as 1, so test them for nonzero only.
  int bits = cwindow->pending_update.exchange(0);
  cwindow->apply_update(bits & 1, bits & 2, bits & 4, bits & 8, bits & 16);
  return 1;
}

// Closing only hides the window, so its widgets and state survive until it is shown again. The w
// key takes the same path.
int CWindowGUI::close_event() {
  cwindow->hide_window();
  return 1;
}

// Stores the position along with the size, then lays out the widgets before the base class handles
// the event.
int CWindowGUI::resize_event(int w, int h) {
  MainSession *session = mwindow->session;
  session->cwindow_x = get_x();
  session->cwindow_y = get_y();
  session->cwindow_w = w;
  session->cwindow_h = h;
  place_widgets();
  GX_WindowBase::resize_event(w, h);
  return 1;
}

// Every widget made by create_objects except the tool panel must exist. The theme's sizes are
// refreshed first because all coordinates below, including those from edit_x and zoom_x, are read
// from it, and the background is drawn before the widgets and the status light go over it.
void CWindowGUI::place_widgets() {
  Theme *theme = mwindow->theme;
  theme->get_cwindow_sizes(this, mwindow->session->cwindow_controls);
  theme->draw_cwindow_bg(this);
  flash();
  composite_panel->reposition_buttons(theme->cpanel_x, theme->cpanel_y);
  canvas->reposition_window(mwindow->edl, theme->ccanvas_x, theme->ccanvas_y, theme->ccanvas_w,
                            theme->ccanvas_h);
  timebar->resize_event();
  slider->reposition_window(theme->cslider_x, theme->cslider_y, theme->cslider_w);
  slider->set_position();
  transport->reposition_buttons(theme->ctransport_x, theme->ctransport_y);
  edit_panel->reposition_buttons(edit_x(), theme->cedit_y);
  zoom_panel->reposition_window(zoom_x(), theme->czoom_y);
  meters->reposition_window(theme->cmeter_x, theme->cmeter_y, theme->cmeter_h);
  draw_status();
}

int CWindowGUI::translation_event() {
  mwindow->session->cwindow_x = get_x();
  mwindow->session->cwindow_y = get_y();
  return 0;
}

// Returns 1 for keys used up here. The key and the shift state are copied to locals while the
// window is locked, because the branches below give up the lock before acting on them.
int CWindowGUI::keypress_event() {
  int key = get_keypress();
  if (key == '+' || key == '=') {
    keyboard_zoomin();
    return 1;
  }
  if (key == '-') {
    keyboard_zoomout();
    return 1;
  }
  if (key == 'w' || key == 'W') return close_event();
  if (key == 'f') {
    unlock_window();
    if (mwindow->session->cwindow_fullscreen)
      canvas->stop_fullscreen();
    else
      canvas->start_fullscreen();
    lock_window("CWindowGUI::keypress_event 1");
  } else if (key == ESC) {
    unlock_window();
    if (mwindow->session->cwindow_fullscreen) canvas->stop_fullscreen();
    // Fullscreen is entered and left without this window's lock. Neither f nor ESC returns here,
    // so both go on to the transport, whose result is returned.
    lock_window("CWindowGUI::keypress_event 2");
  } else if ((key == LEFT || key == RIGHT) && !ctrl_down()) {
    // Alt with an arrow stops the main window's transport and jumps between edit handles, with
    // shift passed along; the arrow alone moves the cursor. With ctrl held this branch is skipped
    // and the transport gets the key.
    if (alt_down()) {
      int shift = shift_down();
      unlock_window();
      if (mwindow->gui && mwindow->gui->mbuttons)
        mwindow->gui->mbuttons->transport->handle_transport(TRANSPORT_STOP, 1, 0, 0);
      // The compositor's lock is released while the main window's is held.
      if (mwindow->gui) mwindow->gui->lock_window("CWindowGUI::keypress_event 3");
      if (key == LEFT)
        mwindow->prev_edit_handle(shift);
      else
        mwindow->next_edit_handle(shift);
      if (mwindow->gui) mwindow->gui->unlock_window();
      lock_window("CWindowGUI::keypress_event 4");
    } else {
      unlock_window();
      if (mwindow->gui) mwindow->gui->lock_window("CWindowGUI::keypress_event 5");
      if (key == LEFT)
        mwindow->move_left(0);
      else
        mwindow->move_right(0);
      if (mwindow->gui) mwindow->gui->unlock_window();
      lock_window("CWindowGUI::keypress_event 6");
    }
    return 1;
  }
  return transport->keypress_event();
}

// Until create_objects has made a canvas with a drawing window, this and the other mouse handlers
// report the event as unhandled.
int CWindowGUI::button_press_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->button_press_event_base(canvas->get_canvas());
}

int CWindowGUI::button_release_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->button_release_event();
}

int CWindowGUI::cursor_motion_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  canvas->get_canvas()->unhide_cursor();
  return canvas->cursor_motion_event();
}

int CWindowGUI::cursor_enter_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->cursor_enter_event_base(canvas->get_canvas());
}

int CWindowGUI::cursor_leave_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->cursor_leave_event_base(canvas->get_canvas());
}

// Tracks whether a droppable item is over the canvas and redraws only when that changes, not on
// each motion. The result in ccanvas_highlighted is what drag_stop relies on to accept a drop.
int CWindowGUI::drag_motion() {
  if (get_hidden()) return 0;
  MainSession *session = mwindow->session;
  int operation = session->current_operation;
  if (operation != DRAG_ASSET && operation != DRAG_VIDEO_TRANSITION &&
      operation != DRAG_VIDEO_EFFECT)
    return 0;
  int px = get_relative_cursor_x(), py = get_relative_cursor_y();
  // The far edges are excluded: a canvas at 10 with a width of 100 covers 10 to 109.
  int over = get_cursor_over_window() && px >= canvas->x && px < canvas->x + canvas->w &&
             py >= canvas->y && py < canvas->y + canvas->h;
  if (over != session->ccanvas_highlighted) {
    session->ccanvas_highlighted = over;
    canvas->draw_refresh();
  }
  return over;
}

int CWindowGUI::drag_stop() {
  if (get_hidden()) return 0;
  MainSession *session = mwindow->session;
  int operation = session->current_operation;
  if (operation != DRAG_ASSET && operation != DRAG_VIDEO_TRANSITION &&
      operation != DRAG_VIDEO_EFFECT)
    return 0;
  // A drop counts only if the last drag_motion found the pointer over the canvas. The flag is
  // cleared before the redraw so that the highlight disappears.
  if (!session->ccanvas_highlighted) return 0;
  session->ccanvas_highlighted = 0;
  canvas->draw_refresh();
  EDL *edl = mwindow->edl;
  if (operation == DRAG_ASSET) {
    if (session->drag_assets->total || session->drag_clips->total) {
      if (mwindow->gui) mwindow->gui->lock_window("CWindowGUI::drag_stop 1");
      if (session->drag_assets->total) {
        mwindow->clear(0);
        mwindow->load_assets(session->drag_assets, edl->local_session->get_selectionstart(0),
                             LOADMODE_PASTE, session->track_highlighted, nullptr,
                             edl->session->labels_follow_edits, edl->session->plugins_follow_edits,
                             0);
      }
      if (session->drag_clips->total) {
        mwindow->clear(0);
        mwindow->paste_edls(session->drag_clips, LOADMODE_PASTE, session->track_highlighted,
                            edl->local_session->get_selectionstart(0),
                            edl->session->labels_follow_edits, edl->session->plugins_follow_edits,
                            0);
      }
      // Backup, background render restart, redraw and undo entry come once, after both lists are
      // placed, so dropping assets and clips together makes a single undo step. The parameters are
      // synchronised after the main window is unlocked.
      mwindow->save_backup();
      mwindow->restart_brender();
      if (mwindow->gui) mwindow->gui->update(1, 1, 1, 1, 0, 1, 0);
      if (mwindow->undo) mwindow->undo->update_undo(_("insert assets"), LOAD_ALL);
      if (mwindow->gui) mwindow->gui->unlock_window();
      mwindow->sync_parameters(CHANGE_ALL);
    }
  } else if (operation == DRAG_VIDEO_EFFECT) {
    // The target track is looked up before the main window is locked. Setting DRAG_IDLE after the
    // insertion marks the drag as finished.
    Track *track = cwindow->calculate_affected_track();
    if (mwindow->gui) mwindow->gui->lock_window("CWindowGUI::drag_stop 3");
    mwindow->insert_effects_cwindow(track);
    session->current_operation = DRAG_IDLE;
    if (mwindow->gui) mwindow->gui->unlock_window();
  } else {
    Track *track = cwindow->calculate_affected_track();
    if (mwindow->gui) mwindow->gui->lock_window("CWindowGUI::drag_stop 4");
    mwindow->paste_transition_cwindow(track);
    session->current_operation = DRAG_IDLE;
    if (mwindow->gui) mwindow->gui->unlock_window();
  }
  return 1;
}
