/*
 * Lays out the main window from the theme, keeps the session's copy of its geometry current, and
 * turns window events and keys into calls on the controller. Construction has two stages: the
 * constructor opens the window with its parts null, and create_objects makes them in an order the
 * layout depends on. On a resize the theme computes the places first, the parts read them
 * afterwards, and painted areas stand in for parts still null. A key passes through key_command,
 * which only picks a command, and keypress_event then has it carried out.
 */
#include "editor/mainwindow/mwindowgui.h"

#include "editor/mainwindow/mainmenu.h"

#include <libintl.h>

#include <string>

#include "base/gxhash.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/quit.h"
#include "editor/mainwindow/statusbar.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/maincursor.h"
#include "editor/timeline/mtimebar.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxresources.h"

#define _(text) gettext(text)

// The record toggle as the track list counts and sets it.
#define MWINDOW_PATCH_RECORD 2

namespace {
// The main window's least width; a narrower stored width is raised to it,
// so that the layout made from the stored size matches the window.
int least_width(MWindow *mwindow) {
  // Without a theme the floor is 100, so a stored width of 80 becomes 100 in the session as well
  // as in the window.
  int min_w = mwindow->theme ? mwindow->theme->mwindow_min_w : 100;
  if (mwindow->session->mwindow_w < min_w) mwindow->session->mwindow_w = min_w;
  return min_w;
}
}  // namespace

// The order in which the base class arguments are evaluated is not fixed, so the width goes
// through std::max: it comes out at least least_width whether or not the session has been raised
// yet. The parts start null, and the event handlers test for that because create_objects fills
// them in later.
MWindowGUI::MWindowGUI(MWindow *mwindow)
    : GX_Window(_("Vizavuv: Program"), mwindow->session->mwindow_x,
                mwindow->session->mwindow_y,
                std::max(mwindow->session->mwindow_w, least_width(mwindow)),
                mwindow->session->mwindow_h, least_width(mwindow), 100, 1, 1,
                1),
      mwindow(mwindow),
      mainmenu(nullptr),
      mbuttons(nullptr),
      patchbay(nullptr),
      zoombar(nullptr),
      statusbar(nullptr),
      mainclock(nullptr),
      edit_menu(nullptr),
      plugin_menu(nullptr),
      keyframe_menu(nullptr),
      transition_menu(nullptr),
      quit(nullptr),
      view_w(0),
      view_h(0) {}

MWindowGUI::~MWindowGUI() {
  // Runs while the window still exists; the base class destructor takes it down only after this
  // body.
  delete_timeline();
  // The status bar is a child window: the toolkit deletes it with the
  // window. The quit item is this window's own.
  delete quit;
}

void MWindowGUI::create_objects() {
  // The lock is held until every part is made and the window has been flashed.
  lock_window("MWindowGUI::create_objects");
  // The menu bar.
  add_menubar(mainmenu = new MainMenu(mwindow, this));
  mainmenu->create_objects();
  Theme *theme = mwindow->theme;
  VFrame *icon = theme->get_image("mwindow_icon");
  if (icon) set_icon(icon);
  // The menu bar comes first: the layout is asked for once it is there.
  theme->get_mwindow_sizes(this, get_w(), get_h());
  theme->draw_mwindow_bg(this);
  // Nothing but the menu bar exists yet, so all five areas are painted here, over the background
  // drawn just before.
  draw_placeholders();
  get_scrollbars();
  add_subwindow(statusbar = new StatusBar(mwindow, this));
  statusbar->create_objects();
  quit = new Quit(mwindow);
  // Needs the main menu's save item, so the menu must have been created by now.
  quit->create_objects(mainmenu->save);
  create_timeline();
  create_buttons();
  create_patchbay();
  flash();
  unlock_window();
}

void MWindowGUI::draw_placeholders() {
  Theme *theme = mwindow->theme;
  // Areas of the timeline's parts, painted until the parts exist.
  struct Area {
    bool made;
    int x, y, w, h;
    int color;
  } areas[] = {
      {mbuttons != nullptr, theme->mbuttons_x, theme->mbuttons_y,
       theme->mbuttons_w, theme->mbuttons_h, 0xb4b487},
      {timebar != nullptr, theme->mtimebar_x, theme->mtimebar_y,
       theme->mtimebar_w, theme->mtimebar_h, 0x9c9c70},
      {patchbay != nullptr, theme->patchbay_x, theme->patchbay_y,
       theme->patchbay_w, theme->patchbay_h, 0x9c9c70},
      {canvas != nullptr, theme->mcanvas_x, theme->mcanvas_y, theme->mcanvas_w,
       theme->mcanvas_h, 0x202020},
      {zoombar != nullptr, theme->mzoom_x, theme->mzoom_y, theme->mzoom_w,
       theme->mzoom_h, 0xb4b487},
  };
  for (const Area &area : areas) {
    // Parts that exist draw themselves, and an area the layout gives no size is skipped.
    if (area.made || area.w <= 0 || area.h <= 0) continue;
    set_color(area.color);
    draw_box(area.x, area.y, area.w, area.h);
  }
}

void MWindowGUI::get_scrollbars() {
  Theme *theme = mwindow->theme;
  view_w = theme->mcanvas_w;
  view_h = theme->mcanvas_h;
  // The canvas and its scroll bars join the window with the timeline.
}

// The int parameters hide the members of the same names: in this body canvas is the redraw mode,
// not the track canvas.
int MWindowGUI::update(int scrollbars, int canvas, int timebar, int zoombar,
                       int patchbay, int clock, int buttonbar) {
  EDL *edl = mwindow->edl;
  // Track positions are recomputed before anything is drawn, since the patch bay and canvas rows
  // depend on them.
  if (edl && edl->tracks) edl->tracks->update_y_pixels(mwindow->theme);
  if (scrollbars) get_scrollbars();
  update_buttons(zoombar, clock, buttonbar);
  if (patchbay) update_patchbay();
  // update_timeline stands first in the condition so that it runs even when canvas is 0; the
  // placeholders are painted only when there is no timeline and a canvas redraw was asked for.
  if (!update_timeline(scrollbars, canvas, timebar) && canvas) {
    draw_placeholders();
    flash();
  }
  // Rebuilding or re-placing pictures leaves the caches as they are.
  if (canvas != 2 && canvas != 3) mwindow->age_caches();
  return 0;
}

void MWindowGUI::show_message(const char *text, int color) {
  // Messages that arrive before the status bar is made are dropped.
  if (statusbar) statusbar->show_message(text, color);
}

// For "/proj/a.xml" the last slash is at 5, so the title becomes "Vizavuv: a.xml". A null path
// leaves the part after the prefix empty.
void MWindowGUI::update_title(const char *path) {
  std::string name = path ? path : "";
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  set_title((std::string("Vizavuv: ") + name).c_str());
  flush();
}

void MWindowGUI::redraw_time_dependancies() {
  // The zoom bar's times and the clock, then the whole ruler.
  redraw_button_times();
  if (timebar) timebar->update(1, 1);
}

void MWindowGUI::default_positions() {
  MainSession *session = mwindow->session;
  reposition_window(session->mwindow_x, session->mwindow_y, session->mwindow_w,
                    session->mwindow_h);
  // Called directly so that the layout and the parts follow the session's size at once.
  resize_event(session->mwindow_w, session->mwindow_h);
  flush();
}

int MWindowGUI::close_event() {
  // Exactly as choosing File > Quit.
  if (quit) quit->handle_event();
  return 1;
}

// The order matters: the theme must have the new layout before anything is placed, and the
// background must be drawn before the placeholders or it would cover them. The resize calls at the
// end read their places from the theme.
int MWindowGUI::resize_event(int w, int h) {
  mwindow->session->mwindow_w = w;
  mwindow->session->mwindow_h = h;
  GX_Window::resize_event(w, h);
  Theme *theme = mwindow->theme;
  theme->get_mwindow_sizes(this, w, h);
  theme->draw_mwindow_bg(this);
  draw_placeholders();
  flash();
  if (statusbar) statusbar->resize_event(w, h);
  get_scrollbars();
  resize_timeline();
  resize_buttons();
  resize_patchbay();
  return 0;
}

int MWindowGUI::translation_event() {
  mwindow->session->mwindow_x = get_x();
  mwindow->session->mwindow_y = get_y();
  return 0;
}

// The insertion cursor blinks with the window's repeat and hides while the
// window has no focus; it joins the window with the timeline.
int MWindowGUI::repeat_event(int64_t duration) {
  return cursor ? cursor->repeat_event(duration) : 0;
}

int MWindowGUI::recieve_custom_xatoms(xatom_event *event) {
  // An atom of 0 means that no such message is set up, so it is ruled out before the comparison;
  // otherwise a message of type 0 would match it.
  if (mwindow->brender_atom &&
      event->message_type == (Atom)mwindow->brender_atom) {
    mwindow->redraw_brender();
    return 1;
  }
  if (!mwindow->index_atom || event->message_type != (Atom)mwindow->index_atom)
    return 0;
  mwindow->redraw_indexes();
  return 1;
}

int MWindowGUI::focus_in_event() { return 1; }

int MWindowGUI::focus_out_event() {
  if (cursor) cursor->focus_out_event();
  return 1;
}

void MWindowGUI::save_defaults(GX_Hash *defaults) {
  defaults->update("MWINDOWWIDTH", get_w());
  defaults->update("MWINDOWHEIGHT", get_h());
  // The menu's recent lists join here with the main menu.
  GX_WindowBase::save_defaults(defaults);
}

// The menu bar takes everything above the button bar, so its height is the button bar's top in the
// theme's layout.
int MWindowGUI::menu_h() { return mwindow->theme->mbuttons_y; }

int MWindowGUI::drag_motion() {
  if (get_hidden()) return 0;
  // The track canvas follows drags from the asset window.
  if (canvas) canvas->drag_motion();
  return 0;
}

int MWindowGUI::drag_stop() {
  if (get_hidden()) return 0;
  return canvas ? canvas->drag_stop() : 0;
}

// True when the span starts in the view, ends in it, or covers it. Spans that merely touch do not
// count: 0..10 against the view 10..20 gives 0, while 5..15 gives 1. An empty span lying on either
// edge of the view does count.
int MWindowGUI::visible(int64_t x1, int64_t x2, int64_t y1, int64_t y2) {
  return (y1 <= x1 && x1 < y2) || (y1 < x2 && x2 <= y2) ||
         (x1 <= y1 && x2 >= y2);
}

int MWindowGUI::key_command(int key, int ctrl, int alt, int shift) {
  // Ctrl and Alt select the column; Shift matters only where noted.
  struct Entry {
    int key;
    int plain, with_ctrl, with_alt, with_ctrl_alt;
  };
  static const Entry table[] = {
      {UP, MWINDOW_KEY_EXPAND_SAMPLE, MWINDOW_KEY_EXPAND_Y,
       MWINDOW_KEY_EXPAND_AUTOS_GROUP, MWINDOW_KEY_EXPAND_AUTOS_ALL},
      {DOWN, MWINDOW_KEY_ZOOM_IN_SAMPLE, MWINDOW_KEY_ZOOM_IN_Y,
       MWINDOW_KEY_SHRINK_AUTOS_GROUP, MWINDOW_KEY_SHRINK_AUTOS_ALL},
      {LEFT, MWINDOW_KEY_MOVE_LEFT, MWINDOW_KEY_NONE,
       MWINDOW_KEY_PREV_EDIT_HANDLE, MWINDOW_KEY_NONE},
      {RIGHT, MWINDOW_KEY_MOVE_RIGHT, MWINDOW_KEY_NONE,
       MWINDOW_KEY_NEXT_EDIT_HANDLE, MWINDOW_KEY_NONE},
      {PGUP, MWINDOW_KEY_MOVE_UP, MWINDOW_KEY_EXPAND_T, MWINDOW_KEY_NONE,
       MWINDOW_KEY_NONE},
      {PGDN, MWINDOW_KEY_MOVE_DOWN, MWINDOW_KEY_ZOOM_IN_T, MWINDOW_KEY_NONE,
       MWINDOW_KEY_NONE},
  };
  if (key == 'e') return MWINDOW_KEY_TOGGLE_EDITING_MODE;
  // Shift+Tab may arrive as its own key code or as Tab with Shift held; both must be caught before
  // the plain Tab test below.
  if (key == LEFTTAB || (key == TAB && shift)) return MWINDOW_KEY_SOLO_RECORD;
  if (key == TAB) return MWINDOW_KEY_TOGGLE_RECORD;
  for (const Entry &entry : table) {
    if (entry.key != key) continue;
    // Both modifiers are tested first, or Ctrl+Alt+Up would be taken for Ctrl+Up.
    if (ctrl && alt) return entry.with_ctrl_alt;
    if (ctrl) return entry.with_ctrl;
    if (alt) return entry.with_alt;
    return entry.plain;
  }
  return MWINDOW_KEY_NONE;
}

Track *MWindowGUI::track_at(Tracks *tracks, Theme *theme, int y) {
  for (Track *track = tracks->first; track; track = track->next) {
    int top = track->y_pixel;
    int h = track->vertical_span(theme);
    // The bottom row is exclusive: with tracks at 0 and 64, each 64 high, row 64 belongs to the
    // second.
    if (top <= y && y < top + h) return track;
  }
  return nullptr;
}

// With three tracks and none armed, Shift+Tab over the second arms all three, a second press
// leaves only the second armed, and a third arms all again.
int MWindowGUI::arm_tracks(Tracks *tracks, Track *under, int solo) {
  if (!solo) {
    if (!under) return 0;
    under->record = !under->record;
    return 1;
  }
  int armed = tracks->total_of(MWINDOW_PATCH_RECORD);
  if (armed == 0) {
    tracks->select_all(MWINDOW_PATCH_RECORD, 1);
  } else if (armed == 1) {
    if (under && under->record) {
      tracks->select_all(MWINDOW_PATCH_RECORD, 1);
    } else {
      // Everything is cleared before the one track is set. With the pointer over no track, this
      // leaves nothing armed.
      tracks->select_all(MWINDOW_PATCH_RECORD, 0);
      if (under) under->record = 1;
    }
  } else {
    tracks->select_all(MWINDOW_PATCH_RECORD, 0);
    if (under) under->record = 1;
  }
  return 1;
}

int MWindowGUI::navigation_command(int command, int shift) {
  // The zooms and scrolls of the timeline, at the cursor.
  switch (command) {
    case MWINDOW_KEY_EXPAND_SAMPLE:
      // The comma operator discards whatever the call yields and returns 1, marking the key as
      // used; the other cases do the same. Shift reaches only the two edit-handle commands.
      return mwindow->expand_sample(-1), 1;
    case MWINDOW_KEY_EXPAND_Y:
      return mwindow->expand_y(), 1;
    case MWINDOW_KEY_EXPAND_AUTOS_GROUP:
      return mwindow->expand_autos(0, 1, 1), 1;
    case MWINDOW_KEY_EXPAND_AUTOS_ALL:
      return mwindow->expand_autos(1, 1, 1), 1;
    case MWINDOW_KEY_ZOOM_IN_SAMPLE:
      return mwindow->zoom_in_sample(-1), 1;
    case MWINDOW_KEY_ZOOM_IN_Y:
      return mwindow->zoom_in_y(), 1;
    case MWINDOW_KEY_SHRINK_AUTOS_GROUP:
      return mwindow->shrink_autos(0, 1, 1), 1;
    case MWINDOW_KEY_SHRINK_AUTOS_ALL:
      return mwindow->shrink_autos(1, 1, 1), 1;
    case MWINDOW_KEY_MOVE_LEFT:
      return mwindow->move_left(), 1;
    case MWINDOW_KEY_PREV_EDIT_HANDLE:
      return mwindow->prev_edit_handle(shift), 1;
    case MWINDOW_KEY_MOVE_RIGHT:
      return mwindow->move_right(), 1;
    case MWINDOW_KEY_NEXT_EDIT_HANDLE:
      return mwindow->next_edit_handle(shift), 1;
    case MWINDOW_KEY_MOVE_UP:
      return mwindow->move_up(), 1;
    case MWINDOW_KEY_EXPAND_T:
      return mwindow->expand_t(), 1;
    case MWINDOW_KEY_MOVE_DOWN:
      return mwindow->move_down(), 1;
    case MWINDOW_KEY_ZOOM_IN_T:
      return mwindow->zoom_in_t(), 1;
  }
  return 0;
}

int MWindowGUI::keypress_event() {
  int command =
      key_command(get_keypress(), ctrl_down(), alt_down(), shift_down());
  int result = 0;
  switch (command) {
    case MWINDOW_KEY_NONE:
      return 0;
    case MWINDOW_KEY_TOGGLE_EDITING_MODE:
      mwindow->toggle_editing_mode();
      result = 1;
      break;
    case MWINDOW_KEY_TOGGLE_RECORD:
    case MWINDOW_KEY_SOLO_RECORD: {
      EDL *edl = mwindow->edl;
      if (!edl) return 0;
      // The pointer's row on the canvas.
      int y = get_relative_cursor_y() - mwindow->theme->mcanvas_y;
      // Only the pointer's height is used, so a track is found from anywhere along its row, not
      // just over the canvas.
      Track *under = track_at(edl->tracks, mwindow->theme, y);
      arm_tracks(edl->tracks, under, command == MWINDOW_KEY_SOLO_RECORD);
      // Redraws what shows the record state: the canvas in mode 1, the patch bay and the button
      // bar.
      update(0, 1, 0, 0, 1, 0, 1);
      result = 1;
      break;
    }
    default:
      result = navigation_command(command, shift_down());
      break;
  }
  // The command may have moved what lies under a still pointer, so the motion handler runs as if
  // the pointer had moved.
  if (result) cursor_motion_event();
  return result;
}
