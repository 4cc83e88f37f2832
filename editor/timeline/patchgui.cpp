/*
 * Builds a track's patch and turns presses and typing on it into changes of the track, an undo
 * update and the redraw or engine sync they call for. update() moves the patch, refreshes the
 * title, and makes, refreshes or deletes the switches by the height of the row. A press runs
 * PatchSwitch::button_press_event(), which flips the picture and hands toggle_behavior() a pointer
 * to the setting; that stores the value and leaves the drag state in the patch bay until the
 * release. Mute differs in that its value lives in a keyframe at the cursor.
 */
#include "editor/timeline/patchgui.h"

#include <libintl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/gxsignals.h"
#include "base/vframe.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/intautos.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"

#define _(text) gettext(text)

Auto *patch_keyframe_at_cursor(MWindow *mwindow, Track *track, int autoidx) {
  EDL *edl = mwindow->edl;
  double position =
      edl->align_to_frame(edl->local_session->get_selectionstart(1), 0);
  int64_t unit_position = track->to_units(position, 0);
  Auto *current = nullptr;
  return track->automation->autos[autoidx]->get_prev_auto(
      unit_position, PLAY_FORWARD, current, 1);
}

Auto *patch_keyframe_for_editing(MWindow *mwindow, Track *track, int autoidx,
                                 int *existed) {
  Autos *autos = track->automation->autos[autoidx];
  double position = mwindow->edl->local_session->get_selectionstart(1);
  // Asked before the keyframe is fetched, so that the answer describes the list as it stood before
  // this call.
  if (existed) *existed = autos->auto_exists_for_editing(position);
  Auto *result = autos->get_auto_for_editing(position);
  if (!result) {
    // A list left without keyframes gets one at the cursor rather than
    // dropping the change.
    EDL *edl = mwindow->edl;
    // The two calls above take the cursor in seconds, but an insertion needs the frame-aligned
    // position converted to the track's units.
    result = autos->insert_auto(
        track->to_units(edl->align_to_frame(position, 0), 0));
    // The keyframe was made just now, so this overrides whatever the earlier test answered.
    if (existed) *existed = 0;
  }
  return result;
}

namespace {

// Width of the first picture of a theme image set, 0 when it is missing.
int image_w(MWindow *mwindow, const char *name) {
  VFrame **images = mwindow->theme->get_image_set(name);
  return images && images[0] ? images[0]->get_w() : 0;
}

// Where the expand switch sits: at the patch bay's right end.
int expand_x(MWindow *mwindow, PatchBay *patchbay) {
  // The 10 is a margin in pixels: a bay 200 wide with a picture 20 wide puts the switch at 170. A
  // missing picture counts as width 0 and gives 190.
  return patchbay->get_w() - image_w(mwindow, "expandpatch_data") - 10;
}

}  // namespace

// Only records its arguments; the child windows stay null until update() makes them. A patch
// without a track gets the id -1.
PatchGUI::PatchGUI(MWindow *mwindow, PatchBay *patchbay, Track *track, int x,
                   int y)
    : mwindow(mwindow),
      patchbay(patchbay),
      track(track),
      track_id(track ? track->id : -1),
      data_type(-1),
      x(x),
      y(y),
      title(nullptr),
      play(nullptr),
      record(nullptr),
      gang(nullptr),
      draw(nullptr),
      mute(nullptr),
      expand(nullptr),
      nudge(nullptr) {
  string_return[0] = 0;
}

// Children that were never made, or that update() already deleted, are null here, and deleting
// null does nothing.
PatchGUI::~PatchGUI() {
  delete title;
  delete play;
  delete record;
  delete gang;
  delete draw;
  delete mute;
  delete expand;
  delete nudge;
}

// The position equals the stored one, so reposition() returns early and update() goes straight to
// making the title and, if they fit, the switches.
int PatchGUI::create_objects() { return update(x, y); }

// Needs all six switches to exist. Five are packed from the left by their own widths, in the same
// order in which update() makes them, while the expand switch is placed from the right edge of the
// bay.
void PatchGUI::place_switches() {
  int row = y + mwindow->theme->patch_title_h;
  int x1 = x;
  PatchSwitch *row_switches[] = {play, record, gang, draw, mute};
  for (PatchSwitch *toggle : row_switches) {
    toggle->reposition_window(x1, row);
    x1 += toggle->get_w();
  }
  expand->reposition_window(expand_x(mwindow, patchbay), row);
}

int PatchGUI::reposition(int x, int y) {
  Theme *theme = mwindow->theme;
  // The height taken from the row's top, title plus switches, is returned whether or not the
  // switches exist now: 20 and 18 give 38.
  int used = theme->patch_title_h + theme->patch_toggles_h;
  if (x == this->x && y == this->y) return used;
  GX_Signals::new_trace("PatchGUI::reposition 1\n");
  // Stored before the children move, because place_switches() reads the members and not the
  // arguments.
  this->x = x;
  this->y = y;
  if (title) {
    GX_Signals::new_trace("PatchGUI::reposition 2\n");
    // Its size stays as it is (a text box's third and fourth arguments
    // are its width and its count of rows).
    title->reposition_window(x, y);
  }
  if (play) {
    GX_Signals::new_trace("PatchGUI::reposition 3\n");
    place_switches();
    GX_Signals::new_trace("PatchGUI::reposition 4\n");
  }
  GX_Signals::new_trace("PatchGUI::reposition 5\n");
  return used;
}

// The switches need a row at least as high as title plus switches. With a title of 20 and switches
// of 18, a row of 38 shows them and a row of 30 leaves only 10, so they are deleted or not made.
// Returns the same height as reposition(), also when only the title is shown.
int PatchGUI::update(int x, int y) {
  reposition(x, y);
  Theme *theme = mwindow->theme;
  int h = track->vertical_span(theme);
  int t = theme->patch_title_h;
  int s = theme->patch_toggles_h;
  if (title)
    title->update(track->title);
  else
    patchbay->add_subwindow(title = new TitlePatch(mwindow, this, x, y));

  // The play pointer stands for all six switches, since they are made together and deleted
  // together.
  if (play && h - t >= s) {
    play->update(track->play);
    record->update(track->record);
    gang->update(track->gang);
    draw->update(track->draw);
    // Mute has no field in the track, so its value is looked up again from the keyframe at the
    // cursor.
    mute->update(mute->current());
    expand->update(track->expand_view);
  } else if (play) {
    // A pressed switch that goes away never sees its release: its drag
    // ends here.
    PatchSwitch *row_switches[] = {play, record, gang, draw, mute, expand};
    for (PatchSwitch *toggle : row_switches)
      if (patchbay->drag_toggle == toggle) {
        patchbay->drag_toggle = nullptr;
        patchbay->drag_operation = 0;
      }
    delete play;
    delete record;
    delete gang;
    delete draw;
    delete mute;
    delete expand;
    // The pointers must be cleared: reposition() and the next update() take a non-null play as
    // proof that the switches exist.
    play = nullptr;
    record = nullptr;
    gang = nullptr;
    draw = nullptr;
    mute = nullptr;
    expand = nullptr;
  } else if (h - t >= s) {
    int x1 = x;
    int row = y + t;
    patchbay->add_subwindow(play = new PlayPatch(mwindow, this, x1, row));
    x1 += play->get_w();
    patchbay->add_subwindow(record = new RecordPatch(mwindow, this, x1, row));
    x1 += record->get_w();
    patchbay->add_subwindow(gang = new GangPatch(mwindow, this, x1, row));
    x1 += gang->get_w();
    patchbay->add_subwindow(draw = new DrawPatch(mwindow, this, x1, row));
    x1 += draw->get_w();
    patchbay->add_subwindow(mute = new MutePatch(mwindow, this, x1, row));
    patchbay->add_subwindow(
        expand =
            new ExpandPatch(mwindow, this, expand_x(mwindow, patchbay), row));
  }
  return t + s;
}

// A plain press stores VALUE and starts a drag that carries it to other tracks. A press with shift
// works on all tracks at once. Either way the model is changed first, then the engine or other
// windows are told, and the undo update comes last.
void PatchGUI::toggle_behavior(int kind, int value, GX_Toggle *toggle,
                               int *setting) {
  EDL *edl = mwindow->edl;
  if (!patchbay->shift_down()) {
    *setting = value;
    patchbay->drag_operation = kind;
    patchbay->new_status = value;
    patchbay->drag_toggle = toggle;
  } else {
    // Solo: when no other track has the switch on, every track gets it;
    // otherwise the clicked track alone keeps it.
    int total = edl->tracks->total_of(kind);
    // With switches on in two of four tracks the count is 2, so all are cleared and the clicked
    // one is set. Shift-clicking the same track again finds a count of 1 with its own setting on,
    // and turns the switch on everywhere.
    if (total == 0 || (total == 1 && *setting)) {
      edl->tracks->select_all(kind, 1);
    } else {
      edl->tracks->select_all(kind, 0);
      *setting = 1;
    }
    // The press has already flipped the picture, which may now disagree with the outcome: the only
    // lit switch was flipped to 0 but ends at 1. The patch bay's update then brings the other
    // patches into line.
    toggle->set_value(*setting);
    patchbay->update();
    patchbay->drag_operation = kind;
    // Both solo outcomes leave the clicked switch on, so a drag that follows turns the switch on
    // in the tracks it reaches.
    patchbay->new_status = 1;
    patchbay->drag_toggle = toggle;
  }

  MWindowGUI *gui = mwindow->gui;
  const char *description = "";
  switch (kind) {
    case PATCH_PLAY:
      // The window lock is given up for the restart and the sync and taken again afterwards,
      // because the press handler goes on using the window when this returns.
      gui->unlock_window();
      mwindow->restart_brender();
      mwindow->sync_parameters(CHANGE_EDL);
      gui->lock_window("PatchGUI::toggle_behavior 1");
      description = _("play patch");
      break;
    case PATCH_RECORD:
      mwindow->edit_update_cwindow(0, 1, 1, 0, 0);
      description = _("record patch");
      break;
    case PATCH_GANG:
      description = _("gang patch");
      break;
    case PATCH_DRAW:
      description = _("draw patch");
      break;
    case PATCH_MUTE:
      gui->unlock_window();
      mwindow->restart_brender();
      // Mute changes a keyframe's value, and is passed on as CHANGE_PARAMS where play uses
      // CHANGE_EDL.
      mwindow->sync_parameters(CHANGE_PARAMS);
      gui->lock_window("PatchGUI::toggle_behavior 2");
      description = _("mute patch");
      break;
    case PATCH_EXPAND:
      description = _("expand patch");
      break;
  }
  mwindow->undo->update_undo(description, LOAD_TRACK_STATE);
  // The draw switch decides whether media appear in the track's row, so the main window has to be
  // redrawn for it.
  if (kind == PATCH_DRAW) gui->update(0, 1, 0, 0, 0, 0, 0);
}

// Reads the number at the start of the text and ignores what follows it, so "12abc" gives 12 in
// the native format. In seconds, "0.5" on an audio track at 48000 samples per second gives 24000.
int64_t PatchGUI::calculate_nudge(const char *text) {
  // A text without a number leaves the nudge as it is.
  if (mwindow->edl->session->nudge_format) {
    float seconds;
    if (sscanf(text, "%f", &seconds) != 1) return track->nudge;
    return track->to_units(seconds, 0);
  }
  long long units;
  if (sscanf(text, "%lld", &units) != 1) return track->nudge;
  return units;
}

// The result points into the patch's own string_return, so the next call overwrites it. While the
// nudge field does not exist yet, as during its construction, the value counts as changed.
char *PatchGUI::calculate_nudge_text(int *changed) {
  const char *shown = nudge ? nudge->get_text() : "";
  if (mwindow->edl->session->nudge_format) {
    double seconds = track->from_units(track->nudge);
    snprintf(string_return, sizeof(string_return), "%.4f", seconds);
    // Both texts are compared as numbers, so a typed "0.5" equals "0.5000" and is left alone. The
    // nudge is compared after rounding to four decimals.
    if (changed) *changed = !nudge || atof(shown) != atof(string_return);
  } else {
    snprintf(string_return, sizeof(string_return), "%lld",
             (long long)track->nudge);
    if (changed)
      *changed = !nudge || strtoll(shown, nullptr, 10) != track->nudge;
  }
  return string_return;
}

PatchSwitch::PatchSwitch(MWindow *mwindow, PatchGUI *patch, int kind, int x,
                         int y, int value, const char *images,
                         const char *tooltip)
    : GX_Toggle(x, y, mwindow->theme->get_image_set(images), value),
      mwindow(mwindow),
      patch(patch),
      kind(kind) {
  set_select_drag(1);
  // The expand switch passes null and goes without a tooltip.
  if (tooltip) set_tooltip(tooltip);
}

// Returns a pointer into the track itself, so writing through it changes the track. The default
// branch serves PATCH_EXPAND; mute never gets here, because MutePatch overrides this.
int *PatchSwitch::setting() {
  Track *track = patch->track;
  switch (kind) {
    case PATCH_PLAY:
      return &track->play;
    case PATCH_RECORD:
      return &track->record;
    case PATCH_GANG:
      return &track->gang;
    case PATCH_DRAW:
      return &track->draw;
    default:
      return &track->expand_view;
  }
}

// Reading through setting() is fine here because the base version only picks a field. MutePatch
// overrides both, as its setting() writes to a keyframe.
int PatchSwitch::current() { return *setting(); }

int PatchSwitch::button_press_event() {
  if (!is_event_win() || get_buttonpress() != 1 || !cursor_inside()) return 0;
  hide_tooltip();
  set_status(TOGGLE_DOWN);
  // The flip must come before setting() is called: MutePatch::setting() copies get_value() into
  // the keyframe and would otherwise store the old value.
  set_value(!get_value());
  patch->toggle_behavior(kind, get_value(), this, setting());
  after_press();
  return 1;
}

int PatchSwitch::button_release_event() {
  int result = GX_Toggle::button_release_event();
  // The drag ends whatever the base class made of the release, so that later pointer motion no
  // longer changes switches.
  patch->patchbay->drag_operation = 0;
  patch->patchbay->drag_toggle = nullptr;
  return result;
}

PlayPatch::PlayPatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : PatchSwitch(mwindow, patch, PATCH_PLAY, x, y, patch->track->play,
                  "playpatch_data", _("Play track")) {}

RecordPatch::RecordPatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : PatchSwitch(mwindow, patch, PATCH_RECORD, x, y, patch->track->record,
                  "recordpatch_data", _("Arm track")) {}

GangPatch::GangPatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : PatchSwitch(mwindow, patch, PATCH_GANG, x, y, patch->track->gang,
                  "gangpatch_data", _("Gang faders")) {}

DrawPatch::DrawPatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : PatchSwitch(mwindow, patch, PATCH_DRAW, x, y, patch->track->draw,
                  "drawpatch_data", _("Draw media")) {}

// Starts with the value in effect at the cursor, or off when no keyframe is found.
MutePatch::MutePatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : PatchSwitch(mwindow, patch, PATCH_MUTE, x, y,
                  get_keyframe(mwindow, patch)
                      ? get_keyframe(mwindow, patch)->value
                      : 0,
                  "mutepatch_data", _("Don't send to output")) {}

IntAuto *MutePatch::get_keyframe(MWindow *mwindow, Track *track) {
  // The cast relies on the mute slot holding IntAuto keyframes.
  return (IntAuto *)patch_keyframe_at_cursor(mwindow, track, AUTOMATION_MUTE);
}

IntAuto *MutePatch::get_keyframe(MWindow *mwindow, PatchGUI *patch) {
  return get_keyframe(mwindow, patch->track);
}

int MutePatch::current() {
  IntAuto *keyframe = get_keyframe(mwindow, patch);
  return keyframe ? keyframe->value : 0;
}

// Unlike current(), this takes a keyframe for editing and stores the switch's new value in it.
// There is no null test because patch_keyframe_for_editing() inserts a keyframe when the list
// yields none.
int *MutePatch::setting() {
  IntAuto *keyframe = (IntAuto *)patch_keyframe_for_editing(
      mwindow, patch->track, AUTOMATION_MUTE, nullptr);
  keyframe->value = get_value();
  return &keyframe->value;
}

void MutePatch::after_press() {
  mwindow->undo->update_undo(_("keyframe"), LOAD_PLUGINS);
  MWindowGUI *gui = mwindow->gui;
  // The canvas needs repainting only when the session's auto_conf has mute turned on.
  if (mwindow->edl->session->auto_conf->autos[AUTOMATION_MUTE] && gui->canvas) {
    gui->canvas->draw_overlays();
    gui->canvas->flash();
  }
}

ExpandPatch::ExpandPatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : PatchSwitch(mwindow, patch, PATCH_EXPAND, x, y, patch->track->expand_view,
                  "expandpatch_data", nullptr) {}

void ExpandPatch::after_press() {
  // Expanding changes the height of the row, so the tracks below must move; passing the present
  // track_start keeps the view scrolled where it is.
  mwindow->trackmovement(mwindow->edl->local_session->track_start);
}

TitlePatch::TitlePatch(MWindow *mwindow, PatchGUI *patch, int x, int y)
    : GX_TextBox(x, y, patch->patchbay->get_w() - 10, 1, patch->track->title, 1,
                 MEDIUMFONT),
      mwindow(mwindow),
      patch(patch) {}

int TitlePatch::handle_event() {
  Track *track = patch->track;
  strncpy(track->title, get_text(), sizeof(track->title) - 1);
  // strncpy writes no terminator when the text fills the space, so a long title is cut and ended
  // here.
  track->title[sizeof(track->title) - 1] = 0;
  mwindow->update_plugin_titles();
  TrackCanvas *canvas = mwindow->gui->canvas;
  if (canvas) {
    canvas->draw_overlays();
    canvas->flash();
  }
  mwindow->undo->update_undo(_("track title"), LOAD_TRACK_STATE);
  return 1;
}

NudgePatch::NudgePatch(MWindow *mwindow, PatchGUI *patch, int x, int y, int w)
    : GX_TextBox(x, y, w, 1, patch->calculate_nudge_text(nullptr), 1,
                 MEDIUMFONT),
      mwindow(mwindow),
      patch(patch) {
  set_tooltip(_("Nudge"));
}

int NudgePatch::handle_event() {
  set_value(patch->calculate_nudge(get_text()));
  return 1;
}

// Shared by typing and by the wheel. The ganged tracks get the value before the undo update, so
// that it comes after all the changes. Expects the window to be locked and leaves it locked,
// giving up the lock only around the restart and the sync.
void NudgePatch::set_value(int64_t value) {
  Track *track = patch->track;
  track->nudge = value;
  if (track->gang) patch->patchbay->synchronize_nudge(value, track);
  mwindow->undo->update_undo(_("nudge"), LOAD_PLUGINS, this);
  MWindowGUI *gui = mwindow->gui;
  gui->unlock_window();
  if (track->data_type == TRACK_VIDEO) mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_PARAMS);
  gui->lock_window("NudgePatch::handle_event 2");
  mwindow->session->changes_made = 1;
}

// Audio steps by a tenth of a second, 4800 samples at 48000. Otherwise the step is one frame at
// frame rates of 1 and above, since 1/25 rounds up to 1; a rate of 0.5 gives 2. A rate of zero or
// less is caught before the division.
int64_t NudgePatch::calculate_increment() {
  EDLSession *session = mwindow->edl->session;
  if (patch->track->data_type == TRACK_AUDIO) return session->sample_rate / 10;
  if (session->frame_rate <= 0) return 1;
  return (int64_t)ceil(1.0 / session->frame_rate);
}

void NudgePatch::update() {
  int changed = 0;
  char *text = patch->calculate_nudge_text(&changed);
  // Text with the same value is left as typed, so that an update does not rewrite the field under
  // the user. The class name is needed because this update() hides the text box's.
  if (changed) GX_TextBox::update(text);
}

int NudgePatch::button_press_event() {
  if (is_event_win() && cursor_inside()) {
    switch (get_buttonpress()) {
      case 4:
        // The step starts from the text in the field and not from the stored nudge: in the native
        // format "4800" plus a step of 4800 stores 9600. update() then shows the new value.
        set_value(patch->calculate_nudge(get_text()) + calculate_increment());
        update();
        return 1;
      case 5:
        set_value(patch->calculate_nudge(get_text()) - calculate_increment());
        update();
        return 1;
      case 3:
        patch->patchbay->nudge_popup->activate_menu(patch);
        return 1;
    }
  }
  // Other buttons, and presses outside the field, keep their usual text box behaviour.
  return GX_TextBox::button_press_event();
}
