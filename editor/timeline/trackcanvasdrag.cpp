// Drags that end on the track canvas: edits and effects moved on the
// canvas, and media, clips, effects and transitions brought in from the
// asset window. While a drag runs the canvas keeps the destination under
// the pointer in the main session and highlights where the drop lands; a
// drop of media or moved edits snaps to edit boundaries and free space.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "base/units.h"
#include "base/vframe.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"
#include "editor/timeline/dragoperations.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxdragwindow.h"

namespace {

// Snapping distance of a drop to a region's ends, in pixels.
const int SNAP_PIXELS = 7;
// Free space after a track's last edit, in track units.
const int64_t OPEN_END = 100000000000000LL;

// The right and bottom edges are excluded, so two spans that touch never both claim a pixel: with
// edits at 0..100 and 100..200, pixel 100 belongs to the second.
bool inside(int64_t px, int64_t py, int64_t x, int64_t y, int64_t w,
            int64_t h) {
  return px >= x && px < x + w && py >= y && py < y + h;
}

// The highlight triangles' colours, in the toolkit's argument order.
const int TRIANGLE_COLORS[5] = {0x000000, 0x00ff00, 0xffff00, 0xff0000,
                                0x0000ff};

// Seconds of a still image or a clip of ASSET on a video track.
double video_seconds(Asset *asset, EDLSession *session) {
  // A negative length marks a still, which has no duration of its own. Without the session's
  // setting it lasts one frame, so 0.04 seconds at 25 frames per second. The division needs a
  // positive frame rate, and both callers test for that first.
  if (asset->video_length < 0)
    return session->si_useduration ? session->si_duration / asset->frame_rate
                                   : 1.0 / asset->frame_rate;
  return asset->video_length / asset->frame_rate;
}

}  // namespace

// ---- Starting a move; double clicks on edits and effects ----

// A double click selects the span of what it hit, widened to whole frames
// when the cursor moves on frames.
void TrackCanvas::select_span(Track *track, int64_t start, int64_t end) {
  EDL *edl = mwindow->edl;
  // Track units are samples on an audio track and frames on a video track, while the selection is
  // kept in seconds, so both ends are converted before they are aligned or stored.
  double from = track->from_units(start);
  double to = track->from_units(end);
  if (edl->session->cursor_on_frames) {
    from = edl->align_to_frame(from, 0);
    to = edl->align_to_frame(to, 1);
  }
  edl->local_session->set_selectionstart(from);
  edl->local_session->set_selectionend(to);
}

// Returns 1 when the press or drag was used and 0 when the caller may try something else. redraw
// and rerender are set for a double click and otherwise left alone; new_cursor and update_cursor
// are not touched here.
int TrackCanvas::do_edits(int cursor_x, int cursor_y, int button_press,
                          int drag_start, int &redraw, int &rerender,
                          int &new_cursor, int &update_cursor) {
  EDL *edl = mwindow->edl;
  MainSession *session = mwindow->session;
  if (!edl->session->show_assets) return 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    // The last edit of a track is not a target in the loop below, so a track that holds a single
    // edit has nothing to hit.
    if (!track->edits->first || track->edits->first == track->edits->last)
      continue;
    for (Edit *edit = track->edits->first; edit && edit != track->edits->last;
         edit = edit->next) {
      int64_t x, y, w, h;
      edit_dimensions(edit, x, y, w, h);
      if (!inside(cursor_x, cursor_y, x, y, w, h)) continue;
      if (button_press && get_double_click() && !drag_start) {
        select_span(track, edit->startproject, edit->end());
        redraw = rerender = 1;
        return 1;
      }
      // Moving an edit needs a track with record set and editing_mode 0. The double click above
      // works without either.
      if (drag_start && track->record && edl->session->editing_mode == 0) {
        session->current_operation = DRAG_EDIT_MOVE;
        session->drag_edit = edit;
        // Setting the count to zero forgets the edits of an earlier drag. With ctrl held the edit
        // moves alone; otherwise the edits that get_affected_edits collects for its start time go
        // along.
        session->drag_edits->total = 0;
        if (ctrl_down())
          session->drag_edits->append(edit);
        else
          edl->tracks->get_affected_edits(session->drag_edits,
                                          track->from_units(edit->startproject),
                                          track);
        session->drag_origin_x = cursor_x;
        session->drag_origin_y = cursor_y;
        // The grab point in seconds, from which get_drop_position works out how far into the edit
        // the pointer took hold. view_start is in pixels and zoom_sample in samples per pixel:
        // cursor 200 with view start 300, zoom 480 and rate 48000 gives 500 * 480 / 48000 = 5
        // seconds.
        session->drag_position =
            (double)(cursor_x + edl->local_session->view_start) *
            edl->local_session->zoom_sample / edl->session->sample_rate;
        // The popup is decoration: when the icon is missing or a popup already exists, the drag
        // still starts with the session state set above.
        VFrame *icon = mwindow->theme->get_image("clip_icon");
        if (icon && !drag_popup)
          drag_popup = new GX_DragWindow(
              gui, icon, get_abs_cursor_x(0) - icon->get_w() / 2,
              get_abs_cursor_y(0) - icon->get_h() / 2);
        return 1;
      }
      // The pointer is on this edit but nothing applies to it, so the search ends here instead of
      // going on to other tracks.
      return 0;
    }
  }
  return 0;
}

// Looks for the effect under the pointer first and then decides what to do with it. drag_start
// comes before button_press here, the reverse of do_edits, and since both are ints a swapped call
// would still compile.
int TrackCanvas::do_plugins(int cursor_x, int cursor_y, int drag_start,
                            int button_press, int &redraw, int &rerender) {
  EDL *edl = mwindow->edl;
  if (!edl->session->show_assets) return 0;
  Plugin *found = nullptr;
  for (Track *track = edl->tracks->first; track && !found;
       track = track->next) {
    if (!track->expand_view) continue;
    for (int i = 0; i < track->plugin_set.total && !found; i++) {
      PluginSet *set = track->plugin_set.values[i];
      for (Plugin *plugin = (Plugin *)set->first; plugin;
           plugin = (Plugin *)plugin->next) {
        int64_t x, y, w, h;
        plugin_dimensions(plugin, x, y, w, h);
        // Effects scrolled out of the canvas are passed over before the pointer test.
        if (!MWindowGUI::visible(x, x + w, 0, get_w()) ||
            !MWindowGUI::visible(y, y + h, 0, get_h()))
          continue;
        if (plugin->plugin_type != PLUGIN_TYPE_NONE &&
            inside(cursor_x, cursor_y, x, y, w, h)) {
          found = plugin;
          // This leaves the innermost loop; the two outer loops stop because their conditions test
          // found.
          break;
        }
      }
    }
  }
  if (!found) return 0;
  Track *track = found->track;
  if (drag_start) {
    // Returning 0 lets drag_start_event go on to try the edits at the same point.
    if (!track->record || edl->session->editing_mode != 0) return 0;
    MainSession *session = mwindow->session;
    // The kind of track is stored in the operation itself, so that highlighting and dropping can
    // compare it with the destination track's data type.
    session->current_operation = track->data_type == TRACK_AUDIO
                                     ? DRAG_AUDIO_EFFECT_MOVE
                                     : DRAG_VIDEO_EFFECT_MOVE;
    session->drag_plugin = found;
    // The icon stays null when the effect's title is not in the plugin database. The move then
    // runs without a popup.
    VFrame *icon = nullptr;
    if (found->plugin_type == PLUGIN_TYPE_EFFECT) {
      PluginServer *server =
          mwindow->scan_plugindb(found->title, track->data_type);
      if (server) icon = server->picon;
    } else if (found->plugin_type == PLUGIN_TYPE_SHARED_EFFECT ||
               found->plugin_type == PLUGIN_TYPE_SHARED_TRACK) {
      icon = mwindow->theme->get_image("clip_icon");
    }
    if (icon && !drag_popup)
      drag_popup =
          new GX_DragWindow(gui, icon, get_abs_cursor_x(0) - icon->get_w() / 2,
                            get_abs_cursor_y(0) - icon->get_h() / 2);
    return 1;
  }
  // The menu is tested before the double click, so a quick second press of button 3 opens the menu
  // again and does not select the span.
  if (button_press == 3) {
    open_plugin_menu(found);
    return 1;
  }
  if (button_press && get_double_click()) {
    select_span(track, found->startproject, found->end());
    redraw = rerender = 1;
    return 1;
  }
  return 0;
}

int TrackCanvas::drag_start_event() {
  // A drag already under way must not be replaced, because its operation and dragged items live in
  // the shared session.
  if (mwindow->session->current_operation != DRAG_IDLE || !is_event_win())
    return 0;
  int x = get_drag_x(), y = get_drag_y();
  int redraw = 0, rerender = 0, new_cursor = 0, update_cursor = 0;
  // Effects are tried before edits; an edit drag begins when no effect took the event.
  if (do_plugins(x, y, 1, 0, redraw, rerender)) return 1;
  return do_edits(x, y, 0, 1, redraw, rerender, new_cursor, update_cursor);
}

// ---- Following the pointer ----

int TrackCanvas::drag_motion_event() { return drag_motion(); }

int TrackCanvas::drop_cursor_x() { return get_relative_cursor_x(); }

// Null when there is no patchbay, which drag_motion treats as having no destination.
Track *TrackCanvas::patch_track_under_pointer() {
  return gui->patchbay ? gui->patchbay->is_over_track() : nullptr;
}

// Works out the track, edit, effect row and effect under the pointer and stores all four in the
// session. The highlight code and drag_stop read them from there, so a drop uses the destination
// found by the latest motion.
int TrackCanvas::drag_motion() {
  MainSession *session = mwindow->session;
  int cursor_x = get_relative_cursor_x(), cursor_y = get_relative_cursor_y();
  if (drag_popup) drag_popup->cursor_motion_event();
  int operation = session->current_operation;
  if (operation == DRAG_IDLE) return 0;

  // All four start out null, so whatever the pointer has left is cleared from the session on this
  // motion.
  Track *track = nullptr;
  Edit *edit = nullptr;
  PluginSet *set = nullptr;
  Plugin *plugin = nullptr;
  if (cursor_x >= 0 && cursor_x < get_w() && cursor_y >= 0 &&
      cursor_y < get_h()) {
    for (Track *t = mwindow->edl->tracks->first; t; t = t->next) {
      int64_t x, y, w, h;
      track_dimensions(t, x, y, w, h);
      if (cursor_y < y || cursor_y >= y + h) continue;
      track = t;
      bool transition = operation == DRAG_AUDIO_TRANSITION ||
                        operation == DRAG_VIDEO_TRANSITION;
      for (Edit *e = t->edits->first; e; e = e->next) {
        // A transition may be dropped on a track's last edit. For the other operations that edit
        // does not count as a destination.
        if (e == t->edits->last && !transition) break;
        edit_dimensions(e, x, y, w, h);
        if (inside(cursor_x, cursor_y, x, y, w, h)) {
          edit = e;
          break;
        }
      }
      for (int i = 0; i < t->plugin_set.total; i++) {
        PluginSet *s = t->plugin_set.values[i];
        if (!s->first || s->first == s->last) continue;
        for (Plugin *p = (Plugin *)s->first; p && p != s->last;
             p = (Plugin *)p->next) {
          plugin_dimensions(p, x, y, w, h);
          // The row is matched by height alone and the effect by width as well. A pointer beside
          // the effects of a row therefore yields a set without a plugin, which the drop code
          // handles as a case of its own.
          if (cursor_y >= y && cursor_y < y + h) {
            set = s;
            if (cursor_x >= x && cursor_x < x + w) plugin = p;
          }
        }
      }
      break;
    }
  }
  // Off the canvas's tracks the destination is the track whose patch is
  // under the pointer, with nothing on it.
  if (!track) track = patch_track_under_pointer();

  // Compared before the session is overwritten; afterwards the old destination would be lost.
  int changed = session->track_highlighted != track ||
                session->edit_highlighted != edit ||
                session->pluginset_highlighted != set ||
                session->plugin_highlighted != plugin;
  session->track_highlighted = track;
  session->edit_highlighted = edit;
  session->pluginset_highlighted = set;
  session->plugin_highlighted = plugin;
  // Media and moved edits are redrawn on each motion, because their drop position shifts while the
  // pointer stays on the same edit. For the other operations the highlight depends on the
  // destination, so a redraw is needed when that changes.
  if (operation == DRAG_EDIT_MOVE || operation == DRAG_ASSET || changed) {
    lock_window("TrackCanvas::drag_motion");
    draw_overlays();
    flash();
    unlock_window();
  }
  return 0;
}

// ---- Snapping ----

int64_t TrackCanvas::get_drop_position(int *is_insertion, Edit *moved_edit,
                                       int64_t moved_edit_length) {
  // Returns the start of the drop in units of the highlighted track, or -1 when there is no place
  // for it. moved_edit is null for media and clips. is_insertion becomes 1 when the drop belongs
  // at a boundary and stays 0 when it lands in a region at the returned position.
  EDL *edl = mwindow->edl;
  MainSession *session = mwindow->session;
  Track *track = session->track_highlighted;
  *is_insertion = 0;
  // The member repeats the flag for draw_paste_destination, which picks the shape of the highlight
  // by it. It is cleared before the early return so that no value of an earlier call remains.
  drop_insertion = 0;
  if (!track) return -1;
  LocalSession *local = edl->local_session;
  double rate = edl->session->sample_rate;
  int cursor_x = drop_cursor_x();
  double pointer_time = local->view_start * local->zoom_sample / rate +
                        cursor_x * local->zoom_sample / rate;

  // Where the start of the dropped item would go without snapping. A moved edit keeps its grab
  // offset: taken at 5 seconds when it starts at 4, with the pointer now at 10, it wants 10 - (5 -
  // 4) = 9. Media is centred instead: 100 units with the pointer at 250 want 200.
  int64_t wanted;
  if (moved_edit)
    wanted = track->to_units(
        pointer_time - (session->drag_position - moved_edit->track->from_units(
                                                     moved_edit->startproject)),
        1);
  else
    wanted = track->to_units(pointer_time, 1) - moved_edit_length / 2;
  // The spot under the pointer itself, apart from wanted, which is the start of the item. The free
  // space test further down needs both.
  int64_t pointer = track->to_units(pointer_time, 0);
  // Near the beginning of the track the offset or half length can push the start below zero.
  if (wanted < 0) wanted = 0;
  if (pointer < 0) pointer = 0;
  int64_t result = wanted;

  if (track->edits->first) {
    // A stretch of the track in track units. free means that a drop may land inside it; moved
    // means that it contains the edit being dragged.
    struct Region {
      int64_t start, length;
      bool free, moved;
    };
    std::vector<Region> regions;
    // The empty region at zero makes the track's start a snapping point and guarantees that
    // regions.back() is valid in the loop.
    regions.push_back({0, 0, true, false});
    for (Edit *edit = track->edits->first; edit; edit = edit->next) {
      // push_back may move the vector's storage, so this reference must not be used after the push
      // at the end of the loop body.
      Region &last = regions.back();
      // The moved edit leaves its own place, so it counts as space together with the silence on
      // both sides. Silence at 100..150, the edit at 150..230 and silence at 230..300 become one
      // free region 100..300, in which the edit can be shifted by less than its own length.
      if (moved_edit && edit == moved_edit && edit->previous &&
          edit->previous->silence() && !last.moved &&
          last.start == edit->previous->startproject && regions.size() > 1) {
        // The silence before the moved edit joins its region.
        last.length += edit->length;
        last.free = true;
        last.moved = true;
        continue;
      }
      // The silence right after the moved edit joins too, whether or not there was silence before
      // it.
      if (moved_edit && last.moved && edit->silence() &&
          edit->previous == moved_edit) {
        last.length += edit->length;
        continue;
      }
      // Other edits with content block a moved edit. Without a moved edit each region counts as
      // free, so media can be placed within the span of an existing edit.
      bool occupied = moved_edit && !edit->silence() && edit != moved_edit;
      regions.push_back(
          {edit->startproject, edit->length, !occupied, edit == moved_edit});
    }
    // The space after the last edit is open. If the moved edit is in the last region, that region
    // is extended, so the edit's own place and the open space stay in one piece.
    if (regions.back().moved)
      regions.back().length += OPEN_END;
    else
      regions.push_back({regions.back().start + regions.back().length, OPEN_END,
                         true, false});

    bool found = false;
    // The first region that matches decides, and within a region the order of the tests matters:
    // closeness to an end beats landing in free space. Distances to the ends are measured in
    // pixels, so snapping feels the same at any zoom.
    for (const Region &region : regions) {
      int64_t x = time_to_pixel(track->from_units(region.start));
      int64_t w =
          time_to_pixel(track->from_units(region.start + region.length)) - x;
      int64_t s = region.start, l = region.length;
      if (llabs(x - cursor_x) <= SNAP_PIXELS) {
        result = s;
        *is_insertion = 1;
      } else if (llabs(x + w - cursor_x) <= SNAP_PIXELS) {
        result = s + l;
        *is_insertion = 1;
      } else if (region.free && s <= wanted &&
                 wanted + moved_edit_length <= s + l) {
        // The whole item fits where it is wanted, so it stays there unsnapped and without
        // insertion.
        result = wanted;
      } else if (region.free && s <= pointer && pointer < s + l &&
                 l >= moved_edit_length) {
        // The item fits the region but would stick out where it is wanted, so it is pushed against
        // the nearer end. For region 100..200, length 80, pointer 150 and wanted 130, the end at
        // 210 is too far; the distances tie at 50, and the result is 200 - 80 = 120.
        result = llabs(pointer - s) < llabs(pointer - (s + l))
                     ? s
                     : s + l - moved_edit_length;
      } else if (x < cursor_x && cursor_x <= x + w / 2) {
        // The region is occupied or too short, so the drop becomes an insertion at the end on the
        // pointer's half. For a region drawn at pixels 100 to 180, a cursor at 130 gives the start
        // and one at 160 gives the end.
        result = s;
        *is_insertion = 1;
      } else if (x + w / 2 < cursor_x && cursor_x <= x + w) {
        result = s + l;
        *is_insertion = 1;
      } else {
        continue;
      }
      found = true;
      break;
    }
    // No region took the drop. Callers must test for -1 before converting the result to seconds.
    if (!found) result = -1;
  }
  // A pointer at or before the track's start means an insertion at zero, whatever the regions
  // gave, even -1.
  if (pointer == 0) {
    result = 0;
    *is_insertion = 1;
  }
  drop_insertion = *is_insertion;
  return result;
}

// ---- Highlights ----

void TrackCanvas::draw_highlight_rectangle(int x, int y, int w, int h) {
  // The triangles take two thirds of the height and begin a sixth down, which centres them: a
  // height of 60 gives 40 pixels with 10 above and below.
  int e = 2 * h / 3;
  const int *c = TRIANGLE_COLORS;
  // A destination wholly outside the canvas is shown as a triangle at the edge it lies behind,
  // since its frame would not be visible.
  if (x + w < 1) {
    draw_triangle_left(0, y + h / 6, e, e, c[0], c[1], c[2], c[3], c[4]);
    return;
  }
  if (x >= get_w()) {
    draw_triangle_right(get_w() - e, y + h / 6, e, e, c[0], c[1], c[2], c[3],
                        c[4]);
    return;
  }
  // A very narrow span is widened to 3 pixels so that the frame can still be seen.
  if (w <= 2) {
    x -= w / 2;
    w = 3;
  }
  draw_highlight_frame(x, y, w, h);
}

void TrackCanvas::draw_highlight_frame(int x, int y, int w, int h) {
  // Kept just past the canvas so no edge of the frame shows.
  if (x < -10) {
    // Moving the left edge takes the same amount off the width, so the right edge stays put: x -50
    // with width 100 becomes x -10 with width 60, and both end at 50.
    w -= -10 - x;
    x = -10;
  }
  if (y < -10) {
    h -= -10 - y;
    y = -10;
  }
  // The limit leaves room for 10 pixels beyond each side, which matches the -10 above.
  if (w > get_w() + 20) w = get_w() + 20;
  if (h > get_h() + 20) h = get_h() + 20;
  set_color(0xffffff);
  set_inverse();
  draw_rectangle(x, y, w, h);
  // A second rectangle one pixel further in makes the border two pixels thick.
  draw_rectangle(x + 1, y + 1, w - 2, h - 2);
  // Inverse drawing is a state of the canvas and would affect whatever is drawn next if it were
  // left on.
  set_opaque();
}

// Marks a boundary, so x is the insertion point and not a left edge. Two pairs of triangles meet
// at x, one in the upper and one in the lower half: with height 80 they are 20 high and begin 10
// and 50 pixels down.
void TrackCanvas::draw_highlight_insertion(int x, int y, int w, int h) {
  const int *c = TRIANGLE_COLORS;
  set_inverse();
  int e = h / 4;
  draw_triangle_right(x - e, y + h / 8, e, e, c[0], c[1], c[2], c[3], c[4]);
  draw_triangle_right(x - e, y + 5 * (h / 8), e, e, c[0], c[1], c[2], c[3],
                      c[4]);
  draw_triangle_left(x, y + h / 8, e, e, c[0], c[1], c[2], c[3], c[4]);
  draw_triangle_left(x, y + 5 * (h / 8), e, e, c[0], c[1], c[2], c[3], c[4]);
  // The frame is centred on the insertion point, half of the item's width to each side.
  int left = x - w / 2;
  if (w <= 2) {
    left = x - 2 * (w / 2);
    w = 3;
  }
  draw_highlight_frame(left, y, w, h);
}

// Chooses the area to highlight from the running operation and the destination stored by
// drag_motion. An operation without a case here, such as DRAG_IDLE, draws nothing.
void TrackCanvas::draw_highlighting() {
  MainSession *session = mwindow->session;
  EDL *edl = mwindow->edl;
  Track *track = session->track_highlighted;
  int64_t x = 0, y = 0, w = 0, h = 0;
  bool draw = false;
  // Reads x, y, w and h by reference, so it has to be called after they have been filled in for
  // the case at hand.
  auto span_visible = [&] {
    return MWindowGUI::visible(x, x + w, 0, get_w()) &&
           MWindowGUI::visible(y, y + h, 0, get_h());
  };
  switch (session->current_operation) {
    case DRAG_ASSET:
    case DRAG_EDIT_MOVE:
      if (track) {
        track_dimensions(track, x, y, w, h);
        // The test is vertical because draw_paste_destination works out its own horizontal spans,
        // and one beyond the sides may still need an edge triangle.
        if (MWindowGUI::visible(y, y + h, 0, get_h())) draw_paste_destination();
      }
      return;
    case DRAG_AUDIO_TRANSITION:
    case DRAG_VIDEO_TRANSITION: {
      int type = session->current_operation == DRAG_AUDIO_TRANSITION
                     ? TRACK_AUDIO
                     : TRACK_VIDEO;
      Edit *edit = session->edit_highlighted;
      if (edit && track && track->data_type == type) {
        edit_dimensions(edit, x, y, w, h);
        if (span_visible()) {
          get_transition_coords(x, y, w, h);
          draw = true;
        }
      }
      break;
    }
    case DRAG_AUDIO_EFFECT:
    case DRAG_VIDEO_EFFECT: {
      int type = session->current_operation == DRAG_AUDIO_EFFECT ? TRACK_AUDIO
                                                                 : TRACK_VIDEO;
      if (!track || track->data_type != type) break;
      PluginSet *set = session->pluginset_highlighted;
      Plugin *last = set ? (Plugin *)set->last : nullptr;
      if (session->plugin_highlighted) {
        plugin_dimensions(session->plugin_highlighted, x, y, w, h);
      } else if (last) {
        plugin_dimensions(last, x, y, w, h);
        x += w;
        // The track's end as a pixel on the canvas. The highlight runs from the last effect to
        // there, or takes the canvas width when nothing remains of the track.
        int64_t end =
            Units::round(track->get_length() * edl->session->sample_rate /
                             edl->local_session->zoom_sample -
                         edl->local_session->view_start);
        w = end <= x ? get_w() : end - x;
      } else {
        track_dimensions(track, x, y, w, h);
        LocalSession *local = edl->local_session;
        double start = local->get_selectionstart(0);
        double end = local->get_selectionend(0);
        double rate = edl->session->sample_rate;
        // A selection takes priority over the edit under the pointer, in the same order as in
        // drag_stop. With neither, the track's own dimensions remain.
        if (end > start) {
          x = Units::to_int64(start * rate / local->zoom_sample -
                              local->view_start);
          w = Units::to_int64((end - start) * rate / local->zoom_sample);
        } else if (session->edit_highlighted) {
          // The edit's vertical values are thrown away, so the highlight keeps the y and height of
          // the track.
          int64_t ey, eh;
          edit_dimensions(session->edit_highlighted, x, ey, w, eh);
        }
      }
      draw = span_visible();
      break;
    }
    case DRAG_AUDIO_EFFECT_MOVE:
    case DRAG_VIDEO_EFFECT_MOVE: {
      int type = session->current_operation == DRAG_AUDIO_EFFECT_MOVE
                     ? TRACK_AUDIO
                     : TRACK_VIDEO;
      Plugin *dragged = session->drag_plugin;
      PluginSet *set = session->pluginset_highlighted;
      Plugin *last = set ? (Plugin *)set->last : nullptr;
      if (session->plugin_highlighted) {
        plugin_dimensions(session->plugin_highlighted, x, y, w, h);
      } else if (track && track->data_type == type && last) {
        plugin_dimensions(last, x, y, w, h);
        x += w;
      } else if (track && track->data_type == type) {
        track_dimensions(track, x, y, w, h);
        if (session->edit_highlighted) {
          int64_t ey, ew, eh;
          // The edit supplies the left end alone; the width is set below from the dragged effect.
          edit_dimensions(session->edit_highlighted, x, ey, ew, eh);
        }
      } else {
        break;
      }
      if (!dragged) break;
      LocalSession *local = edl->local_session;
      // The dragged effect's own length sets the width, whatever it is held over. Video lengths
      // are frames and must become samples first: 60 frames at 30 per second are 2 seconds, 96000
      // samples at 48000, and 96 pixels at zoom 1000. Audio lengths are samples already.
      if (dragged->track->data_type == TRACK_VIDEO)
        w = (int64_t)(dragged->length / edl->session->frame_rate *
                      edl->session->sample_rate / local->zoom_sample);
      else
        w = dragged->length / local->zoom_sample;
      draw = span_visible();
      break;
    }
    case DRAG_PLUGIN_KEY:
      if (session->plugin_highlighted) {
        plugin_dimensions(session->plugin_highlighted, x, y, w, h);
        draw = span_visible();
      }
      break;
  }
  if (draw) draw_highlight_rectangle(x, y, w, h);
}

// Draws one highlight for each track that would receive part of the drop, starting at the
// highlighted track and going down. Lengths are in seconds until they are turned into pixels.
void TrackCanvas::draw_paste_destination() {
  MainSession *session = mwindow->session;
  EDL *edl = mwindow->edl;
  LocalSession *local = edl->local_session;
  EDLSession *es = edl->session;
  double rate = es->sample_rate;
  Track *dest = session->track_highlighted;
  if (!dest) return;
  Asset *asset = nullptr;
  EDL *clip = nullptr;
  double audio_length = 0, video_length = 0;
  double audio_position = 0, video_position = 0;
  int insertion = 0;
  int operation = session->current_operation;

  if (operation == DRAG_ASSET) {
    // The first asset or clip stands for the whole drag, and an asset is preferred when both lists
    // have entries.
    if (session->drag_assets->total) asset = session->drag_assets->values[0];
    if (session->drag_clips->total) clip = session->drag_clips->values[0];
    if (!asset && !clip) return;
    if (asset) {
      if (es->cursor_on_frames) {
        audio_length = video_length =
            asset->total_length_framealigned(es->frame_rate);
      } else {
        // The rate of a missing stream may be zero, so each division is guarded and the length
        // stays 0.
        if (asset->sample_rate > 0)
          audio_length = (double)asset->audio_length / asset->sample_rate;
        if (asset->frame_rate > 0)
          video_length = (double)asset->video_length / asset->frame_rate;
      }
      // Comes after both branches above, so a still's negative length is replaced with or without
      // frame alignment.
      if (asset->video_data && asset->video_length < 0 && asset->frame_rate > 0)
        video_length = video_seconds(asset, es);
      if (asset->audio_data) {
        double length = asset->video_data && dest->data_type == TRACK_VIDEO
                            ? video_length
                            : audio_length;
        int64_t position =
            get_drop_position(&insertion, nullptr, dest->to_units(length, 1));
        // The -1 is passed on unconverted, because the loop below tells a refused drop by a
        // negative position.
        audio_position = position < 0 ? -1 : dest->from_units(position);
      }
      if (asset->video_data) {
        int64_t position = get_drop_position(&insertion, nullptr,
                                             dest->to_units(video_length, 1));
        video_position = position < 0 ? -1 : dest->from_units(position);
      }
    } else {
      double length = clip->tracks->total_length();
      audio_length = video_length =
          es->cursor_on_frames
              ? clip->tracks->total_length_framealigned(es->frame_rate)
              : length;
      // The position is computed from the unaligned length, as drag_stop does, so the highlight
      // shows where the clip will land. The aligned length affects the width that is drawn.
      int64_t position =
          get_drop_position(&insertion, nullptr, dest->to_units(length, 1));
      audio_position = video_position =
          position < 0 ? -1 : dest->from_units(position);
    }
  } else if (operation != DRAG_EDIT_MOVE || !session->drag_edits->total) {
    return;
  }

  int audio_done = 0, video_done = 0;
  int next_edit = 0;
  auto next_dragged = [&](int type) -> Edit * {
    while (next_edit < session->drag_edits->total) {
      Edit *edit = session->drag_edits->values[next_edit++];
      if (edit->track->data_type == type) return edit;
    }
    return nullptr;
  };
  for (Track *track = dest; track; track = track->next) {
    // Tracks without record are skipped and use up no channel, layer or edit.
    if (!track->record) continue;
    double position = -1;
    int64_t pixels = -1;
    bool audio = track->data_type == TRACK_AUDIO;
    bool video = track->data_type == TRACK_VIDEO;
    if (!audio && !video) continue;
    if (operation == DRAG_ASSET) {
      int limit = asset ? (audio ? asset->channels : asset->layers)
                        : (audio ? clip->tracks->total_audio_tracks()
                                 : clip->tracks->total_video_tracks());
      // A stream the asset does not contain gets no tracks, whatever its channel or layer count
      // says.
      if (asset && !(audio ? asset->audio_data : asset->video_data)) limit = 0;
      int &done = audio ? audio_done : video_done;
      // An asset with 2 channels marks the first two recordable audio tracks from the destination
      // down; later audio tracks are passed over while video tracks are still counted separately.
      if (done >= limit) continue;
      position = audio ? audio_position : video_position;
      pixels = Units::to_int64((audio ? audio_length : video_length) * rate /
                               local->zoom_sample);
      if (position >= 0) done++;
    } else {
      Edit *edit = next_dragged(track->data_type);
      if (!edit) continue;
      if (audio)
        pixels = edit->length / local->zoom_sample;
      else
        pixels = Units::to_int64(edit->track->from_units(edit->length) * rate /
                                 local->zoom_sample);
      // The dragged edit and its length are the same arguments that drag_stop passes, so highlight
      // and drop agree on the position. Each track gets the same one, since it is computed on the
      // highlighted track.
      int64_t units = get_drop_position(&insertion, session->drag_edit,
                                        session->drag_edit->length);
      position = units < 0 ? -1 : dest->from_units(units);
    }
    if (position < 0 || pixels < 0) continue;
    int64_t x = Units::to_int64(position * rate / local->zoom_sample) -
                local->view_start;
    int64_t y = track->y_pixel;
    int64_t h = track->vertical_span(mwindow->theme);
    if (drop_insertion)
      draw_highlight_insertion(x, y, pixels, h);
    else
      draw_highlight_rectangle(x, y, pixels, h);
  }
}

// ---- Dropping ----

int TrackCanvas::drag_stop_event() {
  // drag_stop returns early in several cases, so the popup is removed here, after it, whatever the
  // result. Clearing the pointer lets the next drag create a new one.
  int result = drag_stop();
  delete drag_popup;
  drag_popup = nullptr;
  return result;
}

// Carries out the drop on the destination held in the session. finish ends the drag and clears
// that destination; redraw_only repaints without doing either. The early returns skip the cleanup
// at the end.
int TrackCanvas::drag_stop() {
  MainSession *session = mwindow->session;
  EDL *edl = mwindow->edl;
  Track *track = session->track_highlighted;
  int result = 0;
  bool finish = false, redraw_only = false;
  int operation = session->current_operation;

  switch (operation) {
    case DRAG_ASSET: {
      if (!track) return 0;
      double length = 0;
      if (session->drag_assets->total) {
        Asset *asset = session->drag_assets->values[0];
        // The length is taken from the stream that suits the destination track, since it decides
        // both the centring and whether the media fits a region.
        if (asset->video_data && track->data_type == TRACK_VIDEO &&
            asset->frame_rate > 0) {
          length = video_seconds(asset, edl->session);
        } else if (asset->audio_data && track->data_type == TRACK_AUDIO &&
                   asset->sample_rate > 0) {
          length = (double)asset->audio_length / asset->sample_rate;
        } else {
          // Nothing of the media fits this track.
          finish = true;
          result = 1;
          break;
        }
      } else if (session->drag_clips->total) {
        length = session->drag_clips->values[0]->tracks->total_length();
      } else {
        printf(
            "DRAG_ASSET error: Asset dropped, but both drag_clips and "
            "drag_assets total is zero\n");
      }
      int insertion = 0;
      int64_t position =
          get_drop_position(&insertion, nullptr, track->to_units(length, 1));
      // With -1 nothing is pasted, but the drag still ends. The last argument is 0 for an
      // insertion and 1 for a drop at a position inside a region.
      if (position != -1)
        mwindow->paste_assets(track->from_units(position), track,
                              insertion ? 0 : 1);
      finish = true;
      result = 1;
      break;
    }
    case DRAG_AUDIO_TRANSITION:
    case DRAG_VIDEO_TRANSITION: {
      int type = operation == DRAG_AUDIO_TRANSITION ? TRACK_AUDIO : TRACK_VIDEO;
      if (session->edit_highlighted && track && track->data_type == type) {
        // Set before the paste, so that a redraw during the call finds no drag to highlight.
        session->current_operation = DRAG_IDLE;
        mwindow->paste_transition();
        finish = true;
        result = 1;
      } else {
        redraw_only = true;
      }
      break;
    }
    case DRAG_AUDIO_EFFECT:
    case DRAG_VIDEO_EFFECT: {
      if (!track) return 0;
      int type = operation == DRAG_AUDIO_EFFECT ? TRACK_AUDIO : TRACK_VIDEO;
      if (track->data_type != type) {
        finish = true;
        result = 1;
        break;
      }
      // The range is chosen in order: the effect under the pointer, the row under the pointer, the
      // selection, the edit under the pointer, and at last the whole track. Both values are in
      // seconds.
      double start = 0, length = track->get_length();
      Plugin *plugin = session->plugin_highlighted;
      PluginSet *set = session->pluginset_highlighted;
      LocalSession *local = edl->local_session;
      if (plugin) {
        start = track->from_units(plugin->startproject);
        length = track->from_units(plugin->length);
        // An effect of zero length gives no usable range, so the track's length is used.
        if (length <= 0) length = track->get_length();
      } else if (set && set->last) {
        start = track->from_units(set->last->startproject);
        length = track->get_length() - start;
        if (length <= 0) length = track->get_length();
      } else if (local->get_selectionend(0) > local->get_selectionstart(0)) {
        start = local->get_selectionstart(0);
        length = local->get_selectionend(0) - start;
      } else if (session->edit_highlighted) {
        start = track->from_units(session->edit_highlighted->startproject);
        length = track->from_units(session->edit_highlighted->length);
      }
      mwindow->insert_effects_canvas(start, length);
      if (session->track_highlighted) {
        finish = true;
        result = 1;
      } else {
        redraw_only = true;
      }
      break;
    }
    case DRAG_AUDIO_EFFECT_MOVE:
    case DRAG_VIDEO_EFFECT_MOVE: {
      session->current_operation = DRAG_IDLE;
      int type =
          operation == DRAG_AUDIO_EFFECT_MOVE ? TRACK_AUDIO : TRACK_VIDEO;
      if (!track || track->data_type != type) return 0;
      Plugin *plugin = session->plugin_highlighted;
      PluginSet *set = session->pluginset_highlighted;
      // The destination is either an existing row, with a null track, or the track, with a null
      // row. The position is in track units, and without an edit under the pointer it is zero.
      if (plugin)
        mwindow->move_effect(session->drag_plugin, plugin->plugin_set, nullptr,
                             plugin->startproject);
      else if (set && set->last)
        mwindow->move_effect(session->drag_plugin, set, nullptr,
                             set->last->startproject);
      else if (session->edit_highlighted)
        mwindow->move_effect(session->drag_plugin, nullptr, track,
                             session->edit_highlighted->startproject);
      else
        mwindow->move_effect(session->drag_plugin, nullptr, track, 0);
      finish = true;
      result = 1;
      break;
    }
    case DRAG_EDIT_MOVE: {
      session->current_operation = DRAG_IDLE;
      if (!track) return 0;
      Edit *dragged = session->drag_edit;
      // An edit dropped on a track of the other type is not moved, but the drag ends all the same.
      if (dragged && dragged->track->data_type == track->data_type) {
        int insertion = 0;
        int64_t position =
            get_drop_position(&insertion, dragged, dragged->length);
        if (position != -1)
          mwindow->move_edits(session->drag_edits, track,
                              track->from_units(position), insertion ? 0 : 1);
      }
      finish = true;
      result = 1;
      break;
    }
    default:
      return 0;
  }

  bool redraw = redraw_only;
  if (finish) {
    // Has to be worked out before the pointers are cleared below; afterwards nothing would tell
    // that a highlight is still on the screen.
    redraw = redraw || session->track_highlighted ||
             session->edit_highlighted || session->pluginset_highlighted ||
             session->plugin_highlighted;
    session->track_highlighted = nullptr;
    session->edit_highlighted = nullptr;
    session->pluginset_highlighted = nullptr;
    session->plugin_highlighted = nullptr;
    session->current_operation = DRAG_IDLE;
  }
  if (redraw) {
    // A drop can change the layout of the tracks, so their vertical positions and the scrollbars
    // are brought up to date before the canvas is drawn from them.
    edl->tracks->update_y_pixels(mwindow->theme);
    gui->get_scrollbars();
    draw(0, 1);
    if (gui->cursor) gui->cursor->update();
    flash();
    flush();
  }
  return result;
}
