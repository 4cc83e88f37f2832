/*
 * Builds the viewer's window and turns its events into calls on the viewer. The widgets hold no
 * position of their own: they read and write the selection, preview range and labels of the
 * viewer's current EDL, which can be missing, and then refresh the slider and time bar. Sizes go
 * through the main session to the theme, and from the theme's fields to the widgets. Handlers run
 * with the window's lock held and let go of it while playback is stopped or fullscreen is
 * switched, so the source has to be looked up again afterwards. Reload requests from other threads
 * arrive as a window message.
 */
#include "editor/windows/vwindowgui.h"

#include <libintl.h>
#include <math.h>

#include <algorithm>

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainclock.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/playtransport.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/timeline/dragoperations.h"
#include "editor/windows/vplayback.h"
#include "editor/windows/vtimebar.h"
#include "editor/windows/vwindow.h"
#include "editor/windows/vwindowcanvas.h"

#define _(text) gettext(text)

// ---- Widgets ----

VWindowSlider::VWindowSlider(MWindow *mwindow, VWindow *vwindow, int x, int y, int pixels)
    : GX_PercentageSlider(x, y, 0, pixels, pixels, 0, 1, 0), mwindow(mwindow), vwindow(vwindow) {
  set_precision(0.00001);
  set_pagination(1.0, 10.0);
}

// Playback is interrupted without the window's lock; the lock is taken again before
// update_position(), which needs it. The arguments make the slider the origin of the new position,
// so the slider itself is not moved again.
int VWindowSlider::handle_event() {
  unlock_window();
  vwindow->playback_engine->interrupt_playback(1);
  lock_window("VWindowSlider::handle_event");
  vwindow->update_position(0, 1, 0);
  vwindow->gui->timebar->update(1, 0);
  return 1;
}

// Mends the preview range in the EDL itself before showing it. An end within 0.001 of zero counts
// as unset and becomes the full length, as does an end past the source; a start past the source
// goes back to 0. With a source of 10 seconds, a range of 12 to 15 becomes 0 to 10.
void VWindowSlider::set_position() {
  EDL *edl = vwindow->get_edl();
  if (!edl) return;
  LocalSession *local = edl->local_session;
  double total = edl->tracks->total_playable_length();
  if (fabs(local->preview_end) < 0.001 || local->preview_end > total) local->preview_end = total;
  if (local->preview_start > total) local->preview_start = 0;
  update(mwindow->theme->vslider_w, (float)local->get_selectionstart(1),
         (float)local->preview_start, (float)local->preview_end);
}

VWindowTransport::VWindowTransport(MWindow *mwindow, VWindowGUI *gui, int x, int y)
    : PlayTransport(mwindow, gui, x, y), gui(gui) {}

// The transport command is given without the window's lock, which is taken again for the viewer's
// goto_start(), as that expects its caller to hold it. goto_end() follows the same order.
void VWindowTransport::goto_start() {
  gui->unlock_window();
  handle_transport(TRANSPORT_REWIND, 1, 0, 0);
  gui->lock_window("VWindowTransport::goto_start");
  gui->vwindow->goto_start();
}

void VWindowTransport::goto_end() {
  gui->unlock_window();
  handle_transport(TRANSPORT_END, 1, 0, 0);
  gui->lock_window("VWindowTransport::goto_end");
  gui->vwindow->goto_end();
}

EDL *VWindowTransport::get_edl() { return gui->vwindow->get_edl(); }

VWindowMeters::VWindowMeters(MWindow *mwindow, VWindowGUI *gui, int x, int y, int h)
    : MeterPanel(mwindow, gui, x, y, h, mwindow->edl->session->audio_channels,
                 mwindow->edl->session->vwindow_meter, 0),
      gui(gui) {}

// The switch is stored before the theme works out the sizes. Sending the window's unchanged size
// through resize_event() then moves all the widgets to the new layout.
int VWindowMeters::change_status_event() {
  mwindow->edl->session->vwindow_meter = visible;
  mwindow->theme->get_vwindow_sizes(gui);
  gui->resize_event(gui->get_w(), gui->get_h());
  return 1;
}

// In point, out point, splice, overwrite, to clip, copy, meters, labels
// and go to.
VWindowEditing::VWindowEditing(MWindow *mwindow, VWindow *vwindow, VWindowGUI *gui, int x, int y)
    : EditPanel(mwindow, gui, x, y, mwindow->edl->session->editing_mode, 0, 0, 1, 1, 0, 0, 1, 0, 0,
                0, 0, 1, 1, 1, 0, 0),
      mwindow(mwindow),
      vwindow(vwindow) {}

void VWindowEditing::copy_selection() { vwindow->copy(); }

void VWindowEditing::splice_selection() {
  EDL *edl = vwindow->get_edl();
  if (!edl) return;
  // Viewer, then main window.
  if (mwindow->gui) mwindow->gui->lock_window("VWindowEditing::splice_selection");
  mwindow->splice(edl);
  if (mwindow->gui) mwindow->gui->unlock_window();
}

// Takes the locks in the same order as splice_selection(): the viewer's is already held, the main
// window's is added around the edit.
void VWindowEditing::overwrite_selection() {
  EDL *edl = vwindow->get_edl();
  if (!edl) return;
  if (mwindow->gui) mwindow->gui->lock_window("VWindowEditing::overwrite_selection");
  mwindow->overwrite(edl);
  if (mwindow->gui) mwindow->gui->unlock_window();
}

void VWindowEditing::set_inpoint() { vwindow->set_inpoint(); }
void VWindowEditing::set_outpoint() { vwindow->set_outpoint(); }
void VWindowEditing::clear_inpoint() { vwindow->clear_inpoint(); }
void VWindowEditing::clear_outpoint() { vwindow->clear_outpoint(); }
void VWindowEditing::to_clip() { vwindow->to_clip(); }

void VWindowEditing::toggle_label() {
  EDL *edl = vwindow->get_edl();
  if (!edl) return;
  // The label goes into the source's own EDL, not onto the project's timeline, so only the
  // viewer's time bar is refreshed.
  edl->labels->toggle_label(edl->local_session->get_selectionstart(1),
                            edl->local_session->get_selectionend(1));
  vwindow->gui->timebar->update(1, 0);
}

// Expects the window's lock held and a source present, which both callers check. The lock is let
// go while playback stops, so the EDL found before may be gone by the time it is back; it is only
// compared with the current one, and not used if they differ.
void VWindowEditing::jump_to(double position) {
  EDL *edl = vwindow->get_edl();
  vwindow->gui->unlock_window();
  vwindow->playback_engine->interrupt_playback(1);
  vwindow->gui->lock_window("VWindowEditing::jump_to");
  // The source may have changed while the lock was let go.
  if (edl != vwindow->get_edl()) return;
  // Start and end on the same position leave a bare cursor. update_position() then takes its place
  // from this selection and moves the slider to it.
  edl->local_session->set_selectionstart(position);
  edl->local_session->set_selectionend(position);
  vwindow->update_position(0, 0, 1);
  vwindow->gui->timebar->update(1, 0);
}

void VWindowEditing::next_label() {
  EDL *edl = vwindow->get_edl();
  if (!edl) return;
  Label *label = edl->labels->next_label(edl->local_session->get_selectionstart(1));
  // Past the last label the jump goes to the end of the source: with labels at 2 and 5 and the
  // cursor at 6, to its total length. The position is passed by value, so no label is touched
  // after jump_to() lets go of the lock.
  jump_to(label ? label->position : edl->tracks->total_length());
}

void VWindowEditing::prev_label() {
  EDL *edl = vwindow->get_edl();
  if (!edl) return;
  Label *label = edl->labels->prev_label(edl->local_session->get_selectionstart(1));
  // Before the first label the jump goes to the start of the source.
  jump_to(label ? label->position : 0);
}

// ---- The window ----

namespace {
// The viewer's least width; a narrower stored width is raised to it, so
// that the layout made from the stored size matches the window.
int least_width(MWindow *mwindow) {
  // Without a theme 100 pixels serve as the least width. With a least width of 500, a stored width
  // of 300 becomes 500 in the session as well, while 700 is left alone.
  int min_w = mwindow->theme ? mwindow->theme->vwindow_min_w : 100;
  if (mwindow->session->vwindow_w < min_w) mwindow->session->vwindow_w = min_w;
  return min_w;
}
}  // namespace

// The base class's arguments may be evaluated in any order. Taking the larger of the stored and
// the least width gives the same result whether or not least_width() has already raised the stored
// one.
VWindowGUI::VWindowGUI(MWindow *mwindow, VWindow *vwindow)
    : GX_Window(_("Vizavuv: Viewer"), mwindow->session->vwindow_x, mwindow->session->vwindow_y,
                std::max(mwindow->session->vwindow_w, least_width(mwindow)),
                mwindow->session->vwindow_h, least_width(mwindow), 100, 1, 1, 1, -1, "", 1),
      mwindow(mwindow),
      vwindow(vwindow) {}

// Deletes the four helpers that were not passed to add_subwindow(); the slider, clock and time bar
// were, and are left out here.
VWindowGUI::~VWindowGUI() {
  delete meters;
  delete canvas;
  delete transport;
  delete edit_panel;
}

// The order matters: the theme's sizes come before the widgets that are placed by them, the meters
// before the edit panel that is given them, and the slider before the transport that is tied to
// it. The whole build runs under the window's lock.
void VWindowGUI::create_objects() {
  Theme *theme = mwindow->theme;
  lock_window("VWindowGUI::create_objects");
  reload_atom = XInternAtom(display, "VWINDOWGUI_RELOAD", False);
  if (VFrame *icon = theme->get_image("vwindow_icon", 0)) set_icon(icon);
  theme->get_vwindow_sizes(this);
  theme->draw_vwindow_bg(this);
  flash();
  meters = new VWindowMeters(mwindow, this, theme->vmeter_x, theme->vmeter_y, theme->vmeter_h);
  meters->create_objects();
  edit_panel = new VWindowEditing(mwindow, vwindow, this, theme->vedit_x, theme->vedit_y);
  edit_panel->set_meters(meters);
  edit_panel->create_objects();
  add_subwindow(slider = new VWindowSlider(mwindow, vwindow, theme->vslider_x, theme->vslider_y,
                                           theme->vslider_w));
  // transport_x() can read the edit panel's width, so the panel has to be built by now.
  transport = new VWindowTransport(mwindow, this, transport_x(), theme->vtransport_y);
  transport->create_objects();
  transport->set_slider(slider);
  add_subwindow(clock = new MainClock(mwindow, theme->vclock_x, theme->vclock_y, theme->vclock_w));
  canvas = new VWindowCanvas(mwindow, this);
  canvas->create_objects(mwindow->edl);
  add_subwindow(timebar = new VTimeBar(mwindow, this, theme->vtimebar_x, theme->vtimebar_y,
                                       theme->vtimebar_w, theme->vtimebar_h));
  timebar->create_objects();
  // The layout was chosen before the panels had their widths.
  if (!controls_fit_one_row()) place_widgets();
  slider->activate();
  canvas->draw_refresh();
  unlock_window();
}

// An equal vertical place in the theme means that transport and edit buttons share a row; only
// then does the panel's real width decide.
int VWindowGUI::transport_x() {
  Theme *theme = mwindow->theme;
  if (theme->vtransport_y != theme->vedit_y || !edit_panel) return theme->vtransport_x;
  return transport_x_beside_edit();
}

int VWindowGUI::transport_x_beside_edit() {
  return mwindow->theme->vedit_x + edit_panel->get_w() + 10;
}

// Asks for 10 pixels of space on both sides of the transport. With the edit buttons at 10 and 300
// wide, the transport starts at 320; if it is 200 wide it ends at 520, and the clock must start at
// 530 or later.
int VWindowGUI::controls_fit_one_row() {
  if (!edit_panel) return 1;
  int transport_end = transport_x_beside_edit() + PlayTransport::get_transport_width(mwindow);
  return transport_end + 10 <= mwindow->theme->vclock_x;
}

void VWindowGUI::change_source(EDL *edl, const char *title) {
  loaded_title = title ? title : "";
  lock_window("VWindowGUI::change_source");
  // The slider asks the viewer for its source, so the viewer must hold the new one before this
  // method is called.
  slider->set_position();
  timebar->update(1, 0);
  std::string window_title = loaded_title.empty() ? "Vizavuv" : "Vizavuv: " + loaded_title;
  set_title(window_title.c_str());
  unlock_window();
}

// The message carries only its type. The request itself is the viewer's reload_pending flag.
void VWindowGUI::send_reload() {
  xatom_event event = {};
  event.message_type = reload_atom;
  event.format = 32;
  send_custom_xatom(&event);
}

int VWindowGUI::recieve_custom_xatoms(xatom_event *event) {
  if (event->message_type != reload_atom) return 0;
  // Reading and clearing the flag in one step joins requests that pile up: if two messages wait,
  // the first reloads and the second finds 0 and does nothing.
  if (vwindow->reload_pending.exchange(0)) vwindow->change_source();
  return 1;
}

int VWindowGUI::close_event() {
  vwindow->hide_window();
  return 1;
}

// The size goes into the session first, because the layout made by place_widgets() starts from the
// stored size.
int VWindowGUI::resize_event(int w, int h) {
  MainSession *session = mwindow->session;
  session->vwindow_x = get_x();
  session->vwindow_y = get_y();
  session->vwindow_w = w;
  session->vwindow_h = h;
  place_widgets();
  GX_WindowBase::resize_event(w, h);
  return 1;
}

// Needs every widget to exist, so create_objects() calls it only at its end. The theme's places
// are worked out first, and the edit panel is moved before the transport, whose place can depend
// on the panel's width. Without a source the canvas is fitted to the project's EDL.
void VWindowGUI::place_widgets() {
  Theme *theme = mwindow->theme;
  theme->get_vwindow_sizes(this);
  theme->draw_vwindow_bg(this);
  flash();
  edit_panel->reposition_buttons(theme->vedit_x, theme->vedit_y);
  slider->reposition_window(theme->vslider_x, theme->vslider_y, theme->vslider_w);
  slider->set_position();
  timebar->resize_event();
  transport->reposition_buttons(transport_x(), theme->vtransport_y);
  clock->reposition_window(theme->vclock_x, theme->vclock_y, theme->vclock_w);
  canvas->reposition_window(vwindow->get_edl() ? vwindow->get_edl() : mwindow->edl,
                            theme->vcanvas_x, theme->vcanvas_y, theme->vcanvas_w, theme->vcanvas_h);
  meters->reposition_window(theme->vmeter_x, theme->vmeter_y, theme->vmeter_h);
}

// A move changes no layout; the place is only kept in the session, from which the constructor
// opens the window.
int VWindowGUI::translation_event() {
  mwindow->session->vwindow_x = get_x();
  mwindow->session->vwindow_y = get_y();
  return 0;
}

// Only the closing key returns at once. Every other key, including those handled here, is also
// offered to the transport at the end.
int VWindowGUI::keypress_event() {
  int key = get_keypress();
  if (key == 'w' || key == 'W') return close_event();
  if (key == 'z') {
    mwindow->undo_entry(this);
  } else if (key == 'Z') {
    mwindow->redo_entry(this);
  } else if (key == 'f') {
    // The canvas's lock comes before its window's in the lock order, so the window's is let go
    // before the canvas switches fullscreen.
    unlock_window();
    if (mwindow->session->vwindow_fullscreen)
      canvas->stop_fullscreen();
    else
      canvas->start_fullscreen();
    lock_window("VWindowGUI::keypress_event 1");
  } else if (key == ESC) {
    unlock_window();
    if (mwindow->session->vwindow_fullscreen) canvas->stop_fullscreen();
    lock_window("VWindowGUI::keypress_event 2");
  }
  return transport->keypress_event();
}

// This and the other mouse handlers hand the event to the canvas, and report it as not handled
// while the canvas or its drawing window does not exist.
int VWindowGUI::button_press_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->button_press_event_base(canvas->get_canvas());
}

int VWindowGUI::button_release_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->button_release_event();
}

int VWindowGUI::cursor_motion_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  canvas->get_canvas()->unhide_cursor();
  return canvas->cursor_motion_event();
}

int VWindowGUI::cursor_enter_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->cursor_enter_event_base(canvas->get_canvas());
}

int VWindowGUI::cursor_leave_event() {
  if (!canvas || !canvas->get_canvas()) return 0;
  return canvas->cursor_leave_event_base(canvas->get_canvas());
}

// Hit-tests the canvas with its right and bottom edges excluded: one at 10 and 100 wide covers 10
// to 109. The result is kept in the session for drag_stop(), and the canvas is redrawn only when
// it changes, not at each motion.
int VWindowGUI::drag_motion() {
  MainSession *session = mwindow->session;
  if (get_hidden() || session->current_operation != DRAG_ASSET) return 0;
  int px = get_relative_cursor_x(), py = get_relative_cursor_y();
  int over = get_cursor_over_window() && px >= canvas->x && px < canvas->x + canvas->w &&
             py >= canvas->y && py < canvas->y + canvas->h;
  if (over != session->vcanvas_highlighted) {
    session->vcanvas_highlighted = over;
    canvas->draw_refresh();
  }
  return over;
}

// Relies on the highlight left by the last drag_motion() instead of testing the cursor again. The
// highlight is cleared and redrawn before the source changes, so it does not stay on the new
// picture.
int VWindowGUI::drag_stop() {
  MainSession *session = mwindow->session;
  if (!session->vcanvas_highlighted || session->current_operation != DRAG_ASSET) return 0;
  session->vcanvas_highlighted = 0;
  canvas->draw_refresh();
  // Assets go before clips, and only the first one dragged is shown: dropping three assets opens
  // values[0].
  if (session->drag_assets->total)
    vwindow->change_source(session->drag_assets->values[0]);
  else if (session->drag_clips->total)
    vwindow->change_source(session->drag_clips->values[0]);
  return 1;
}
