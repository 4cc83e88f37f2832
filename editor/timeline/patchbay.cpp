/*
 * Keeps a column of patch views in the order of the EDL's tracks and carries settings from one
 * track to others. update() matches views to tracks by row and id, and is called again after
 * resizes, drags and nudge format changes. A drag writes new_status to the track under the
 * pointer, while the synchronize methods spread a fader or nudge change over tracks that are both
 * ganged and armed for recording. Meter calls reach only the audio patches. The nudge menu changes
 * a session setting shared by all tracks.
 */
#include "editor/timeline/patchbay.h"

#include <libintl.h>

#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/apatchgui.h"
#include "editor/timeline/patchgui.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/vpatchgui.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxmeter.h"

#define _(text) gettext(text)

namespace {

// Theme pictures of the overlay modes, in mode order.
const char *const mode_icon_names[PATCHBAY_MODES] = {
    "mode_normal", "mode_add",     "mode_subtract", "mode_multiply",
    "mode_divide", "mode_replace", "mode_max"};

}  // namespace

PatchBay::PatchBay(MWindow *mwindow, MWindowGUI *gui)
    : GX_SubWindow(mwindow->theme->patchbay_x, mwindow->theme->patchbay_y,
                   mwindow->theme->patchbay_w, mwindow->theme->patchbay_h),
      mwindow(mwindow),
      gui(gui),
      nudge_popup(nullptr),
      drag_operation(0),
      new_status(0),
      drag_toggle(nullptr) {
  for (GX_Pixmap *&icon : mode_icons) icon = nullptr;
}

PatchBay::~PatchBay() {
  // The patches go before the icons, because mode_to_icon() hands out pointers that the bay still
  // owns.
  patches.remove_all_objects();
  for (GX_Pixmap *icon : mode_icons) delete icon;
}

int PatchBay::create_objects() {
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  flash();
  for (int i = 0; i < PATCHBAY_MODES; i++) {
    VFrame *picture = mwindow->theme->get_image(mode_icon_names[i]);
    // A picture the theme lacks leaves its entry null, and mode_to_icon() then returns null for
    // that mode.
    if (picture) mode_icons[i] = new GX_Pixmap(this, picture, PIXMAP_ALPHA);
  }
  add_subwindow(nudge_popup = new NudgePopup(mwindow, this));
  nudge_popup->create_objects();
  return 0;
}

GX_Pixmap *PatchBay::mode_to_icon(int mode) {
  // Stored modes come from project files: an unknown one looks Normal.
  if (mode < 0 || mode >= PATCHBAY_MODES) mode = 0;
  return mode_icons[mode];
}

// Reuses a view only if the same row still holds the same track id. After the first of tracks 1,
// 2, 3 is deleted, row 0 (1 against 2) and row 1 (2 against 3) are rebuilt and the third row is
// trimmed.
int PatchBay::update() {
  int i = 0;
  for (Track *track = mwindow->edl->tracks->first; track;
       track = track->next, i++) {
    int y = track->y_pixel;
    if (i < patches.total && patches.values[i]->track_id == track->id) {
      patches.values[i]->update(3, y);
      continue;
    }
    PatchGUI *patch;
    if (track->data_type == TRACK_AUDIO)
      patch = new APatchGUI(mwindow, this, (ATrack *)track, 3, y);
    else
      patch = new VPatchGUI(mwindow, this, (VTrack *)track, 3, y);
    if (i < patches.total) {
      delete patches.values[i];
      // The new view is in the list before its create_objects() runs, in both branches.
      patches.values[i] = patch;
    } else {
      patches.append(patch);
    }
    patch->create_objects();
  }
  while (patches.total > i) patches.remove_object();
  return 0;
}

void PatchBay::resize_event() {
  Theme *theme = mwindow->theme;
  reposition_window(theme->patchbay_x, theme->patchbay_y, theme->patchbay_w,
                    theme->patchbay_h);
  // The background is painted before update() so that the patches are refreshed over it.
  draw_top_background(get_parent(), 0, 0, get_w(), get_h());
  update();
  flash();
}

int PatchBay::resize_event(int w, int h) {
  Theme *theme = mwindow->theme;
  reposition_window(theme->patchbay_x, theme->patchbay_y, theme->patchbay_w,
                    theme->patchbay_h);
  return 0;
}

int PatchBay::button_press_event() { return 0; }

// Applies the running drag to the track under the pointer. The vertical range is checked but not
// the horizontal one, so a drag that drifts sideways goes on.
int PatchBay::cursor_motion_event() {
  int y = get_relative_cursor_y();
  if (!drag_operation || y < 0 || y >= get_h()) return 0;
  EDL *edl = mwindow->edl;
  int changed = 0;
  for (Track *track = edl->tracks->first; track; track = track->next) {
    int top = track->y_pixel;
    if (y < top || y >= top + track->vertical_span(mwindow->theme)) continue;
    switch (drag_operation) {
      case PATCH_PLAY:
        // Motion events repeat while the pointer stays on one track; this test keeps playback and
        // background rendering from being restarted for each of them.
        if (track->play == new_status) break;
        track->play = new_status;
        // The window lock is let go around the two controller calls and taken again before the
        // loop goes on.
        gui->unlock_window();
        mwindow->restart_brender();
        mwindow->sync_parameters(CHANGE_EDL);
        gui->lock_window("");
        changed = 1;
        break;
      case PATCH_RECORD:
      case PATCH_GANG:
      case PATCH_DRAW: {
        int *setting = drag_operation == PATCH_RECORD ? &track->record
                       : drag_operation == PATCH_GANG ? &track->gang
                                                      : &track->draw;
        if (*setting == new_status) break;
        *setting = new_status;
        changed = 1;
        break;
      }
      case PATCH_MUTE: {
        // Mute is automation, not a plain track flag: the present keyframe is compared first, and
        // the one for editing is requested only when the value differs.
        IntAuto *current = MutePatch::get_keyframe(mwindow, track);
        if (current && current->value == new_status) break;
        IntAuto *keyframe = (IntAuto *)track->automation->autos[AUTOMATION_MUTE]
                                ->get_auto_for_editing(
                                    edl->local_session->get_selectionstart(1));
        if (keyframe) keyframe->value = new_status;
        mwindow->undo->update_undo(_("keyframe"), LOAD_PLUGINS);
        gui->unlock_window();
        mwindow->restart_brender();
        mwindow->sync_parameters(CHANGE_PARAMS);
        gui->lock_window("");
        changed = 1;
        // The overlays need redrawing only if mute automation is set to be shown.
        if (edl->session->auto_conf->autos[AUTOMATION_MUTE] && gui->canvas) {
          gui->canvas->draw_overlays();
          gui->canvas->flash();
        }
        break;
      }
      case PATCH_EXPAND:
        if (track->expand_view == new_status) break;
        track->expand_view = new_status;
        // Expanding changes the track's height, so the view is laid out again from the same
        // track_start in place of the update() at the end.
        mwindow->trackmovement(edl->local_session->track_start);
        changed = 0;
        break;
    }
  }
  if (changed) update();
  return 0;
}

// Gives the track under the pointer, or null when the pointer is outside the bay or below the last
// track. A track's full vertical span counts, not just its patch's controls.
Track *PatchBay::is_over_track() {
  int x = get_relative_cursor_x();
  int y = get_relative_cursor_y();
  if (!gui->get_cursor_over_window() || x < 0 || x >= get_w() || y < 0 ||
      y >= get_h())
    return nullptr;
  Track *result = nullptr;
  for (Track *track = mwindow->edl->tracks->first; track; track = track->next)
    if (y >= track->y_pixel &&
        y < track->y_pixel + track->vertical_span(mwindow->theme))
      result = track;
  return result;
}

PatchGUI *PatchBay::patch_of(Track *track) {
  for (int i = 0; i < patches.total; i++)
    if (patches.values[i]->track == track) return patches.values[i];
  return nullptr;
}

// Adds the same change to each matching fader, so ganged tracks keep their differences until one
// hits a limit. With a maximum of 6, a fader at 4 moved by +3 stops at 6, and a following -3
// leaves it at 3. A null skip leaves no track out.
void PatchBay::synchronize_faders(float change, int data_type, Track *skip) {
  EDL *edl = mwindow->edl;
  int group = data_type == TRACK_AUDIO ? AUTOGROUPTYPE_AUDIO_FADE
                                       : AUTOGROUPTYPE_VIDEO_FADE;
  float min = edl->local_session->automation_mins[group];
  float max = edl->local_session->automation_maxs[group];
  for (Track *track = edl->tracks->first; track; track = track->next) {
    if (track == skip || track->data_type != data_type || !track->gang ||
        !track->record)
      continue;
    FloatAuto *keyframe =
        (FloatAuto *)track->automation->autos[AUTOMATION_FADE]
            ->get_auto_for_editing(edl->local_session->get_selectionstart(1));
    if (!keyframe) continue;
    float value = keyframe->value + change;
    if (value < min) value = min;
    if (value > max) value = max;
    keyframe->value = value;
    PatchGUI *patch = patch_of(track);
    // Passing the patch its own place refreshes its controls without moving it.
    if (patch) patch->update(patch->x, patch->y);
  }
}

// Copies the value itself, not a difference, so the matching tracks end up with equal nudges. skip
// must not be null, because its data type selects the tracks.
void PatchBay::synchronize_nudge(long long nudge, Track *skip) {
  for (Track *track = mwindow->edl->tracks->first; track; track = track->next) {
    if (track == skip || track->data_type != skip->data_type || !track->gang ||
        !track->record)
      continue;
    track->nudge = nudge;
    PatchGUI *patch = patch_of(track);
    if (patch) patch->update(patch->x, patch->y);
  }
}

// levels holds one entry per audio patch, in row order. With video, audio, audio, entry 0 goes to
// the second row and entry 1 to the third; rows past the end of the list keep their reading.
int PatchBay::update_meters(ArrayList<double> *levels) {
  int level = 0;
  for (int i = 0; i < patches.total && level < levels->total; i++) {
    PatchGUI *patch = patches.values[i];
    if (patch->data_type != TRACK_AUDIO) continue;
    AMeterPatch *meter = ((APatchGUI *)patch)->meter;
    if (meter) {
      double value = levels->values[level];
      // A level above 1 is also reported as over.
      meter->update(value, value > 1);
    }
    // Counts audio patches without a meter too, so that the following levels stay with their
    // tracks.
    level++;
  }
  return 0;
}

void PatchBay::stop_meters() {
  for (int i = 0; i < patches.total; i++) {
    PatchGUI *patch = patches.values[i];
    if (patch->data_type == TRACK_AUDIO && ((APatchGUI *)patch)->meter)
      ((APatchGUI *)patch)->meter->reset();
  }
}

void PatchBay::reset_meters() {
  for (int i = 0; i < patches.total; i++) {
    PatchGUI *patch = patches.values[i];
    if (patch->data_type == TRACK_AUDIO && ((APatchGUI *)patch)->meter)
      ((APatchGUI *)patch)->meter->reset_over();
  }
}

// Changes the existing meters only; a patch without a meter is passed over.
void PatchBay::change_meter_format(int mode, int min, int max) {
  for (int i = 0; i < patches.total; i++) {
    PatchGUI *patch = patches.values[i];
    if (patch->data_type == TRACK_AUDIO && ((APatchGUI *)patch)->meter)
      ((APatchGUI *)patch)->meter->change_format(mode, min, max);
  }
}

NudgePopup::NudgePopup(MWindow *mwindow, PatchBay *patchbay)
    : GX_PopupMenu(0, 0, 0, "", 0),
      mwindow(mwindow),
      patchbay(patchbay),
      seconds(nullptr),
      native(nullptr) {}

NudgePopup::~NudgePopup() {}

// Must run before activate_menu(), which uses both items without a null check.
void NudgePopup::create_objects() {
  add_item(seconds = new NudgePopupSeconds(this));
  add_item(native = new NudgePopupNative(this));
}

// Check marks and the native unit's name are set at each opening, because one menu serves all
// patches: a video track offers Frames, any other Samples.
void NudgePopup::activate_menu(PatchGUI *patch) {
  int format = mwindow->edl->session->nudge_format;
  seconds->set_checked(format == 1);
  native->set_checked(format == 0);
  native->set_text(patch->track->data_type == TRACK_VIDEO ? _("Frames")
                                                          : _("Samples"));
  GX_PopupMenu::activate_menu();
}

NudgePopupSeconds::NudgePopupSeconds(NudgePopup *popup)
    : GX_MenuItem(_("Seconds")), popup(popup) {}

int NudgePopupSeconds::handle_event() {
  popup->mwindow->edl->session->nudge_format = 1;
  // The format belongs to the session, so every patch is refreshed, not just the one whose menu
  // was opened.
  popup->patchbay->update();
  return 1;
}

// activate_menu() sets the caption, which depends on the patch's track.
NudgePopupNative::NudgePopupNative(NudgePopup *popup)
    : GX_MenuItem(""), popup(popup) {}

int NudgePopupNative::handle_event() {
  // Format 0 counts in the track's own unit, while 1 stands for seconds.
  popup->mwindow->edl->session->nudge_format = 0;
  popup->patchbay->update();
  return 1;
}
