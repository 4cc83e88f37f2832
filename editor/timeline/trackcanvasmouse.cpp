// How the track canvas answers the mouse: presses look for a target in a
// fixed order (transitions, keyframes, edit handles, effect handles, edits,
// effects, tracks), motions move what a press grabbed or set the pointer
// shape, releases commit. The operation in progress lives in the main
// session so other windows share it.
#include <libintl.h>
#include <stdint.h>

#include "base/gxsignals.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/autoconf.h"
#include "editor/model/autos.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/dragoperations.h"
#include "editor/timeline/editpopup.h"
#include "editor/timeline/keyframepopup.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/pluginpopup.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/transitionpopup.h"
#include "toolkit/gxresources.h"

#define _(text) gettext(text)

namespace {

// Pixels at an edit's or effect's ends that grab its in and out handles.
const int HANDLE_IN = 7;
// These two widths are used only by handle_at, which tests the left end first. In a box narrower
// than both together the left handle therefore takes the shared columns.
const int HANDLE_OUT = 8;

// Seconds under canvas column X.
double column_time(EDL *edl, int64_t x) {
  // The view start is added in pixels before scaling, so the result is project time and not an
  // offset into the window. With view_start 20, 441 samples per pixel and a rate of 44100, column
  // 100 gives 120 * 441 / 44100 = 1.2 seconds. The cast comes first so that the division is not
  // done in integers.
  return (double)(x + edl->local_session->view_start) *
         edl->local_session->zoom_sample / edl->session->sample_rate;
}

// Covers keyframe drags that are already moving. The matching _PRESS states are left out on
// purpose: button_release_event handles those itself, because a key that was pressed but not moved
// has nothing to commit.
bool is_keyframe_drag(int operation) {
  switch (operation) {
    case DRAG_FADE_KEY:
    case DRAG_MUTE_KEY:
    case DRAG_CAMERA_X_KEY:
    case DRAG_CAMERA_Y_KEY:
    case DRAG_CAMERA_Z_KEY:
    case DRAG_PROJECTOR_X_KEY:
    case DRAG_PROJECTOR_Y_KEY:
    case DRAG_PROJECTOR_Z_KEY:
    case DRAG_PAN_KEY:
    case DRAG_MASK_KEY:
    case DRAG_MODE_KEY:
    case DRAG_PLUGIN_KEY:
      return true;
  }
  return false;
}

}  // namespace

// Mode 0 gets the arrow and mode 1 the I-beam; in another mode the pointer keeps the shape it had.
int TrackCanvas::update_cursor() {
  switch (mwindow->edl->session->editing_mode) {
    case 0:
      set_cursor(ARROW_CURSOR);
      break;
    case 1:
      set_cursor(IBEAM_CURSOR);
      break;
  }
  return 0;
}

// The caller must hold the window lock. It is given up around edit_update_cwindow and taken again
// under the name in location, so anything read under the lock before this call may be out of date
// after it.
void TrackCanvas::follow_rerender(const char *location, int timebar) {
  gui->unlock_window();
  mwindow->edit_update_cwindow(1, 0, 0, 0, timebar);
  gui->lock_window(location);
  mwindow->update_plugin_guis();
}

// ---- Press ----

int TrackCanvas::button_press_event() {
  int cursor_x = get_cursor_x();
  int cursor_y = get_cursor_y();
  MainSession *session = mwindow->session;
  // Cleared before every early return, so an effect set stored by an earlier shift over an effect
  // handle cannot leak into this press.
  session->trim_edits = nullptr;
  if (!is_event_win() || !cursor_inside()) return 0;
  EDL *edl = mwindow->edl;
  if (!active) activate();

  int button = get_buttonpress();
  // Playback is stopped for the left button only, and with the window lock released while waiting
  // for it.
  if (button == 1) {
    gui->unlock_window();
    mwindow->edit_stop_playback(1);
    gui->lock_window("TrackCanvas::button_press_event");
  }

  int rerender = 0, update_overlay = 0, update_cursor = 0;
  int new_cursor = 0, redraw = 0;
  int result = 0;
  LocalSession *local = edl->local_session;
  // Kept so that the end of this method can tell whether any of the handlers below moved the
  // selection, without each of them having to report it.
  double old_start = local->get_selectionstart(1),
         old_end = local->get_selectionend(1);
  // Integer division gives 0 for a canvas under ten pixels, hence the fallback to 1 in the calls
  // below, which keeps a wheel step from moving nothing.
  int tenth_w = get_w() / 10, tenth_h = get_h() / 10;
  switch (button) {
    // Buttons 4 and 5 are the wheel: shift zooms, control scrolls sideways, and plain turns scroll
    // the tracks. They return here, so a wheel step never reaches the target search or changes the
    // operation in progress.
    case 4:
      if (shift_down())
        mwindow->expand_sample(-1);
      else if (ctrl_down())
        mwindow->move_left(tenth_w ? tenth_w : 1);
      else
        mwindow->move_up(tenth_h ? tenth_h : 1);
      return 1;
    case 5:
      if (shift_down())
        mwindow->zoom_in_sample(-1);
      else if (ctrl_down())
        mwindow->move_right(tenth_w ? tenth_w : 1);
      else
        mwindow->move_down(tenth_h ? tenth_h : 1);
      return 1;
  }

  int mode = edl->session->editing_mode;
  if (mode == 0 || mode == 1) {
    AutoConf *conf = edl->session->auto_conf;
    bool hit =
        (conf && conf->transitions &&
         do_transitions(cursor_x, cursor_y, 1, new_cursor, update_cursor));
    if (!hit && do_keyframes(cursor_x, cursor_y, 0, button, new_cursor,
                             update_cursor, rerender)) {
      hit = true;
      if (mode == 1) update_overlay = 1;
    }
    // The chain stops at the first handler that takes the press, so the order decides who wins
    // where targets overlap. The handles must come before do_edits and do_plugins, since they lie
    // inside the same boxes and would otherwise be covered by them.
    hit = hit ||
          do_edit_handles(cursor_x, cursor_y, 1, rerender, update_overlay,
                          new_cursor, update_cursor) ||
          do_plugin_handles(cursor_x, cursor_y, 1, rerender, update_overlay,
                            new_cursor, update_cursor) ||
          do_edits(cursor_x, cursor_y, button, 0, update_cursor, rerender,
                   new_cursor, update_cursor) ||
          do_plugins(cursor_x, cursor_y, 0, button, update_cursor, rerender) ||
          do_tracks(cursor_x, cursor_y, button);
    // Only mode 1 turns a press on empty canvas into a selection. In mode 0 such a press leaves
    // the selection alone.
    if (!hit && mode == 1) {
      GX_Signals::new_trace("trackcanvas", "button_press_event", __LINE__);
      rerender = start_selection(column_time(edl, cursor_x));
      // From here cursor_motion_event stretches the selection, repeat_event scrolls it past the
      // window edge, and button_release_event records it for undo.
      session->current_operation = DRAG_SELECT_REGION;
      update_cursor = 1;
      GX_Signals::new_trace("trackcanvas", "button_press_event", __LINE__);
    }
  }
  (void)redraw;

  GX_Signals::new_trace("trackcanvas", "button_press_event", __LINE__);
  if (rerender) follow_rerender("TrackCanvas::button_press_event 2", 1);
  GX_Signals::new_trace("trackcanvas", "button_press_event", __LINE__);
  if (update_overlay) {
    draw_overlays();
    flash();
  }
  GX_Signals::new_trace("trackcanvas", "button_press_event", __LINE__);
  if (update_cursor) {
    if (gui->timebar) gui->timebar->update_highlights();
    if (gui->cursor) {
      // Hiding and showing again redraws the insertion point at the position the press may have
      // just given it.
      gui->cursor->hide(1);
      gui->cursor->show(1);
    }
    flash();
    result = 1;
  }
  // A press that moved the insertion point moves every display of it.
  if (local->get_selectionstart(1) != old_start ||
      local->get_selectionend(1) != old_end)
    mwindow->edit_update_position();
  GX_Signals::new_trace("trackcanvas", "button_press_event", __LINE__);
  return result;
}

// Returns 1 when the start of the selection was set and 0 when only the end moved; callers use
// this as their rerender flag. Whatever the path, selection_midpoint is left holding the end that
// stays fixed while the drag goes on.
int TrackCanvas::start_selection(double position) {
  EDL *edl = mwindow->edl;
  LocalSession *local = edl->local_session;
  position = edl->align_to_frame(position, 0);
  if (shift_down()) {
    // A shift press moves the nearer end. With a selection from 2 to 6 the middle is 4: a press at
    // 5 makes it 2 to 5 anchored at 2, and a press at 3 makes it 3 to 6 anchored at 6. A press
    // exactly on the middle moves the end.
    double midpoint =
        (local->get_selectionstart(1) + local->get_selectionend(1)) / 2;
    if (position >= midpoint) {
      local->set_selectionend(position);
      selection_midpoint = local->get_selectionstart(1);
      return 0;
    }
    local->set_selectionstart(position);
    selection_midpoint = local->get_selectionend(1);
    return 1;
  }
  local->set_selectionstart(position);
  local->set_selectionend(position);
  selection_midpoint = position;
  return 1;
}

// Serves both presses and plain motion, told apart by button_press. Returns 1 when the pointer is
// on a transition, which ends the caller's search.
int TrackCanvas::do_transitions(int cursor_x, int cursor_y, int button_press,
                                int &new_cursor, int &update_cursor) {
  EDL *edl = mwindow->edl;
  if (!edl->session->show_assets || !edl->session->auto_conf ||
      !edl->session->auto_conf->transitions)
    return 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      if (!edit->transition) continue;
      int64_t x, y, w, h;
      edit_dimensions(edit, x, y, w, h);
      // Replaces the edit's box with that of its transition, so the tests below no longer concern
      // the whole edit.
      get_transition_coords(x, y, w, h);
      if (!MWindowGUI::visible(x, x + w, 0, get_w()) ||
          !MWindowGUI::visible(y, y + h, 0, get_h()))
        continue;
      if (cursor_x >= x && cursor_x < x + w && cursor_y >= y &&
          cursor_y < y + h) {
        update_cursor = 1;
        // Motion only picks the pointer shape, and a right press opens the menu. Other buttons do
        // nothing here, yet the press still counts as taken and does not fall through to the edit
        // beneath.
        if (!button_press)
          new_cursor = UPRIGHT_ARROW_CURSOR;
        else if (get_buttonpress() == 3)
          open_transition_menu(edit);
        return 1;
      }
    }
  }
  // A miss asks for a pointer update too. During motion this is what restores the mode's default
  // shape after the pointer leaves a target.
  update_cursor = 1;
  return 0;
}

// The handle of a box from X to X + W that CURSOR_X lies on: 0 the left,
// 1 the right (NEW_CURSOR gets the pointer shape), -1 neither.
int TrackCanvas::handle_at(int cursor_x, int64_t x, int64_t w,
                           int &new_cursor) {
  // For a box at 100 with width 50, columns up to 107 are the left handle, 142 and above the
  // right, and 108 to 141 neither. There is no check that the column is inside the box, so callers
  // must do that first.
  if (cursor_x <= x + HANDLE_IN) {
    new_cursor = LEFT_CURSOR;
    return 0;
  }
  if (cursor_x >= x + w - HANDLE_OUT) {
    new_cursor = RIGHT_CURSOR;
    return 1;
  }
  return -1;
}

// A press on a handle: the session holds the drag from POSITION, and the
// selection starts there.
void TrackCanvas::start_handle_drag(int operation, int handle, double position,
                                    int cursor_x, int cursor_y, int &rerender,
                                    int &update_overlay) {
  MainSession *session = mwindow->session;
  session->drag_handle = handle;
  // Stored counting from zero, so the left button is 0.
  session->drag_button = get_buttonpress() - 1;
  // Both start equal. Motion then changes only drag_position through update_drag_handle, so
  // drag_start keeps the place where the drag began.
  session->drag_position = position;
  session->drag_start = position;
  session->current_operation = operation;
  // The press column is what cursor_motion_event measures its threshold from.
  session->drag_origin_x = cursor_x;
  session->drag_origin_y = cursor_y;
  // With shift held this extends the existing selection to the handle instead of collapsing it
  // there.
  rerender = start_selection(position);
  update_overlay = 1;
}

int TrackCanvas::do_edit_handles(int cursor_x, int cursor_y, int button_press,
                                 int &rerender, int &update_overlay,
                                 int &new_cursor, int &update_cursor) {
  EDL *edl = mwindow->edl;
  if (!edl->session->show_assets) return 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      int64_t x, y, w, h;
      edit_dimensions(edit, x, y, w, h);
      // The right edge counts as inside. Where one edit ends at column 100 and the next begins
      // there, column 100 matches both, and the one earlier in the list wins with its right
      // handle.
      if (cursor_x < x || cursor_x > x + w || cursor_y < y || cursor_y >= y + h)
        continue;
      int handle = handle_at(cursor_x, x, w, new_cursor);
      if (handle < 0) continue;
      update_cursor = 1;
      // Motion stops here with the pointer shape set. Nothing in the session may change until a
      // button is really pressed.
      if (!button_press) return 1;
      mwindow->session->drag_edit = edit;
      start_handle_drag(
          DRAG_EDIT_HANDLE_PRESS, handle,
          track->from_units(handle ? edit->end() : edit->startproject),
          cursor_x, cursor_y, rerender, update_overlay);
      return 1;
    }
  }
  update_cursor = 1;
  return 0;
}

int TrackCanvas::do_plugin_handles(int cursor_x, int cursor_y, int button_press,
                                   int &rerender, int &update_overlay,
                                   int &new_cursor, int &update_cursor) {
  EDL *edl = mwindow->edl;
  if (!edl->tracks->first) {
    update_cursor = 1;
    return 0;
  }
  if (!edl->session->show_assets) return 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    // Effects of a collapsed track are passed over, so they cannot be grabbed.
    if (!track->expand_view) continue;
    for (int i = 0; i < track->plugin_set.total; i++) {
      PluginSet *set = track->plugin_set.values[i];
      for (Plugin *plugin = (Plugin *)set->first; plugin;
           plugin = (Plugin *)plugin->next) {
        int64_t x, y, w, h;
        plugin_dimensions(plugin, x, y, w, h);
        if (cursor_x < x || cursor_x > x + w || cursor_y < y ||
            cursor_y >= y + h)
          continue;
        int handle = handle_at(cursor_x, x, w, new_cursor);
        if (handle < 0) continue;
        MainSession *session = mwindow->session;
        // Shift stores the whole effect set in the session along with the grabbed effect. This
        // line runs during motion as well, which is one reason button_press_event clears the field
        // first.
        if (shift_down()) session->trim_edits = set;
        update_cursor = 1;
        if (!button_press) return 1;
        session->drag_plugin = plugin;
        start_handle_drag(
            DRAG_PLUGIN_HANDLE_PRESS, handle,
            track->from_units(handle ? plugin->end() : plugin->startproject),
            cursor_x, cursor_y, rerender, update_overlay);
        return 1;
      }
    }
  }
  update_cursor = 1;
  return 0;
}

int TrackCanvas::do_tracks(int cursor_x, int cursor_y, int button_press) {
  EDL *edl = mwindow->edl;
  // The last resort for a right press: reached only when nothing more specific took it, it opens
  // the edit menu for the track with no edit. Only the height is compared, so any column of the
  // track will do.
  if (!edl->session->show_assets || button_press != 3) return 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    int64_t x, y, w, h;
    track_dimensions(track, x, y, w, h);
    if (cursor_y >= y && cursor_y < y + h) {
      open_edit_menu(track, nullptr);
      return 1;
    }
  }
  return 0;
}

// Each menu is handed what lies under the pointer just before it opens
// there; what it holds is good only while it is open.
void TrackCanvas::open_edit_menu(Track *track, Edit *edit) {
  if (!gui->edit_menu) return;
  gui->edit_menu->update(track, edit);
  gui->edit_menu->activate_menu();
}

void TrackCanvas::open_plugin_menu(Plugin *plugin) {
  if (!gui->plugin_menu) return;
  gui->plugin_menu->update(plugin);
  gui->plugin_menu->activate_menu();
}

void TrackCanvas::open_transition_menu(Edit *edit) {
  // The menu is updated with the transition itself, so an edit without one opens nothing.
  if (!gui->transition_menu || !edit->transition) return;
  gui->transition_menu->update(edit->transition);
  gui->transition_menu->activate_menu();
}

void TrackCanvas::open_keyframe_menu(Plugin *plugin, Autos *autos,
                                     Auto *keyframe) {
  KeyframePopup *menu = gui->keyframe_menu;
  if (!menu || !keyframe) return;
  // An effect takes precedence over autos. For a track's own keyframe the automation is found
  // through autos->track, and without either owner the menu stays closed.
  if (plugin)
    menu->update(plugin, (KeyFrame *)keyframe);
  else if (autos && autos->track)
    menu->update(autos->track->automation, autos, keyframe);
  else
    return;
  menu->activate_menu();
}

// ---- Motion ----

void TrackCanvas::update_drag_handle() {
  EDL *edl = mwindow->edl;
  // Snapped to a frame, so a dragged handle can only land on frame boundaries even if its starting
  // position did not.
  double position = edl->align_to_frame(column_time(edl, get_cursor_x()), 0);
  if (position != mwindow->session->drag_position)
    mwindow->session->drag_position = position;
}

// Returns 1 only while a region is being selected. Each state of current_operation has its own
// branch, and the flags they set are acted on together after the switch.
int TrackCanvas::cursor_motion_event() {
  EDL *edl = mwindow->edl;
  MainSession *session = mwindow->session;
  int cursor_x = get_cursor_x(), cursor_y = get_cursor_y();
  int rerender = 0, update_overlay = 0, update_cursor = 0;
  int new_cursor =
      edl->session->editing_mode == 1 ? IBEAM_CURSOR : ARROW_CURSOR;
  int region = 0;
  // Only sideways movement counts. A press that wobbles less than this stays in its _PRESS state,
  // and its release then changes no edit or keyframe.
  auto beyond_threshold = [&] {
    return cursor_x > session->drag_origin_x + DRAG_THRESHOLD ||
           cursor_x < session->drag_origin_x - DRAG_THRESHOLD;
  };

  switch (session->current_operation) {
    case DRAG_EDIT_HANDLE_PRESS:
    case DRAG_PLUGIN_HANDLE_PRESS:
      if (beyond_threshold()) {
        session->current_operation =
            session->current_operation == DRAG_EDIT_HANDLE_PRESS
                ? DRAG_EDIT_HANDLE_MOVE
                : DRAG_PLUGIN_HANDLE_MOVE;
        update_overlay = 1;
      }
      break;
    case DRAG_EDIT_HANDLE_MOVE:
    case DRAG_PLUGIN_HANDLE_MOVE:
      update_drag_handle();
      update_overlay = 1;
      break;
    case DRAG_PAN_KEY_PRESS:
    case DRAG_MASK_KEY_PRESS:
    case DRAG_MODE_KEY_PRESS:
    case DRAG_PLUGIN_KEY_PRESS:
      if (beyond_threshold()) {
        // Relies on each of these _PRESS values being followed directly by its dragging value in
        // the enumeration. Reordering or inserting values there would turn the press into a
        // different operation.
        session->current_operation++;
        update_overlay = 1;
      }
      break;
    case DRAG_FADE_KEY:
    case DRAG_CAMERA_X_KEY:
    case DRAG_CAMERA_Y_KEY:
    case DRAG_CAMERA_Z_KEY:
    case DRAG_PROJECTOR_X_KEY:
    case DRAG_PROJECTOR_Y_KEY:
    case DRAG_PROJECTOR_Z_KEY:
      rerender = update_overlay = update_drag_floatauto(cursor_x, cursor_y);
      break;
    case DRAG_MUTE_KEY:
      rerender = update_overlay = update_drag_toggleauto(cursor_x, cursor_y);
      break;
    case DRAG_PAN_KEY:
    case DRAG_MASK_KEY:
    case DRAG_MODE_KEY:
    case DRAG_PLUGIN_KEY:
      rerender = update_overlay = update_drag_pluginauto(cursor_x, cursor_y);
      break;
    case DRAG_SELECT_REGION: {
      region = 1;
      double position = edl->align_to_frame(column_time(edl, cursor_x), 0);
      // Dragging past the left edge can give a negative time, which is held at the start of the
      // project.
      if (position <= 0) position = 0;
      LocalSession *local = edl->local_session;
      // The anchor stays put while the pointer may cross it. With the anchor at 4, a pointer at 3
      // selects 3 to 4 and a pointer at 6 selects 4 to 6. Only the first case moves the start, so
      // only it refreshes the other windows.
      if (selection_midpoint > position) {
        local->set_selectionstart(position);
        local->set_selectionend(selection_midpoint);
        follow_rerender("TrackCanvas::cursor_motion_event 1", 1);
      } else {
        local->set_selectionstart(selection_midpoint);
        local->set_selectionend(position);
      }
      mwindow->edit_update_position();
      break;
    }
    default:
      // With no drag under way, the same handlers as for a press run in nearly the same order, but
      // with a button of 0, so the pointer shape shows what a press would grab.
      if (is_event_win() && cursor_inside()) {
        int dummy = 0;
        if (!do_transitions(cursor_x, cursor_y, 0, new_cursor, update_cursor) &&
            !do_keyframes(cursor_x, cursor_y, 0, 0, new_cursor, update_cursor,
                          rerender) &&
            !do_edit_handles(cursor_x, cursor_y, 0, rerender, update_overlay,
                             new_cursor, update_cursor) &&
            !do_plugin_handles(cursor_x, cursor_y, 0, rerender, update_overlay,
                               new_cursor, update_cursor))
          do_edits(cursor_x, cursor_y, 0, 0, update_overlay, rerender,
                   new_cursor, dummy);
      }
      break;
  }

  // While a drag is in progress update_cursor stays 0, so the pointer keeps the shape it had when
  // the drag began.
  if (update_cursor && new_cursor != get_cursor()) set_cursor(new_cursor);
  if (rerender) {
    // Background rendering is restarted and the changed parameters passed on before the other
    // windows are refreshed.
    mwindow->restart_brender();
    mwindow->sync_parameters(CHANGE_PARAMS);
    follow_rerender("TrackCanvas::cursor_motion_event 2", 1);
  }
  if (region) {
    // Scrolling starts once when the pointer leaves the canvas and stops when it returns;
    // drag_scroll keeps it from being started again on each motion.
    int outside = cursor_x < 0 || cursor_x >= get_w() || cursor_y < 0 ||
                  cursor_y >= get_h();
    if (!drag_scroll && outside)
      start_dragscroll();
    else if (drag_scroll && !outside)
      stop_dragscroll();
  }
  if (update_overlay) {
    draw_overlays();
    flash();
  }
  return region;
}

// ---- Drag-scrolling ----

int TrackCanvas::repeat_event(int64_t duration) {
  // Ticks of other timers arrive here too, so the period is compared. The operation is checked as
  // well, because scrolling makes sense only while a region is being selected.
  if (!drag_scroll || duration != get_resources()->scroll_repeat ||
      mwindow->session->current_operation != DRAG_SELECT_REGION)
    return 0;
  EDL *edl = mwindow->edl;
  LocalSession *local = edl->local_session;
  int cursor_x = get_relative_cursor_x(), cursor_y = get_relative_cursor_y();
  // The step is the distance past the edge: in a canvas 800 wide, a pointer at 830 scrolls 30
  // pixels each tick, so pulling farther scrolls faster.
  int64_t dx = 0, dy = 0;
  if (cursor_x > get_w())
    dx = cursor_x - get_w();
  else if (cursor_x < 0)
    dx = cursor_x;
  if (cursor_y > get_h())
    dy = cursor_y - get_h();
  else if (cursor_y < 0)
    dy = cursor_y;
  if (dx) {
    // Computed before the view moves, so dx is added to find the time that will be under the
    // pointer afterwards. With view_start 1000 and dx 30, column 860 now is the same time as
    // column 830 once the view starts at 1030. Scrolling first would count dx twice.
    double position = edl->align_to_frame(column_time(edl, cursor_x + dx), 0);
    if (position < 0) position = 0;
    if (position < selection_midpoint) {
      local->set_selectionstart(position);
      local->set_selectionend(selection_midpoint);
      gui->unlock_window();
      mwindow->edit_update_cwindow(1, 0, 0, 0, 0);
      gui->lock_window("TrackCanvas::repeat_event");
      mwindow->update_plugin_guis();
    } else {
      local->set_selectionstart(selection_midpoint);
      local->set_selectionend(position);
    }
    mwindow->samplemovement(local->view_start + dx);
    mwindow->edit_update_position();
  }
  // Vertical scrolling leaves the selection as it is, since that spans time only.
  if (dy) mwindow->trackmovement(local->track_start + dy);
  return 1;
}

// ---- Release ----

int TrackCanvas::button_release_event() {
  MainSession *session = mwindow->session;
  int operation = session->current_operation;
  // Keyframe drags are finished entirely by release_keyframe, including whatever it does with the
  // current operation.
  if (is_keyframe_drag(operation)) return release_keyframe();
  switch (operation) {
    case DRAG_EDIT_HANDLE_PRESS:
    case DRAG_PLUGIN_HANDLE_PRESS:
      // The operation must be idle before cursor_motion_event is called. It then takes the branch
      // for plain motion and refreshes the pointer shape; otherwise it would carry on the drag.
      session->current_operation = DRAG_IDLE;
      stop_dragscroll();
      cursor_motion_event();
      return 1;
    case DRAG_EDIT_HANDLE_MOVE:
      session->current_operation = DRAG_IDLE;
      stop_dragscroll();
      mwindow->modify_edithandles();
      cursor_motion_event();
      return 1;
    case DRAG_PLUGIN_HANDLE_MOVE:
      session->current_operation = DRAG_IDLE;
      stop_dragscroll();
      mwindow->modify_pluginhandles();
      cursor_motion_event();
      return 1;
    case DRAG_SELECT_REGION:
      // Undo gets one entry when the button comes up, not one for each motion, so a whole drag is
      // undone in a single step.
      if (mwindow->undo)
        mwindow->undo->update_undo(_("select"), LOAD_SESSION, nullptr, 0);
      session->current_operation = DRAG_IDLE;
      stop_dragscroll();
      return 0;
    // Moves of edits and effects are not ended here: current_operation is left as it was and 0 is
    // returned.
    case DRAG_IDLE:
    case DRAG_AUDIO_EFFECT_MOVE:
    case DRAG_VIDEO_EFFECT_MOVE:
    case DRAG_EDIT_MOVE:
      return 0;
    case DRAG_PAN_KEY_PRESS:
    case DRAG_MASK_KEY_PRESS:
    case DRAG_MODE_KEY_PRESS:
    case DRAG_PLUGIN_KEY_PRESS:
      // Pressed but never moved: nothing to record.
      session->current_operation = DRAG_IDLE;
      session->drag_handle = 0;
      stop_dragscroll();
      return 1;
  }
  // Any operation not named above ends here, so a release cannot leave it or its scrolling
  // running.
  session->current_operation = DRAG_IDLE;
  stop_dragscroll();
  return 0;
}
