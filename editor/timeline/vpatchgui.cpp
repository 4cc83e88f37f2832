/*
 * Fills a video track's patch from the top down and keeps its fade slider and mode menu in step
 * with the track's automation. VPatchGUI::update creates, refreshes or deletes these widgets as
 * the track's height allows, and create_objects is just the first call of it. Values flow from the
 * automation at the cursor into the widgets. A change by the user flows back: into a keyframe,
 * then into the undo history, and from there to playback and the curves drawn over the canvas.
 */
#include "editor/timeline/vpatchgui.h"

#include <libintl.h>

#include "editor/compositing/transfermodes.h"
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
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/atrack.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxpixmap.h"

#define _(text) gettext(text)

namespace {

// Skips the drawing when this kind of automation is not switched on for display. It touches the
// canvas, so the main window should be locked, as VFadePatch::handle_event arranges before
// calling.
void redraw_overlays(MWindow *mwindow, int autoidx) {
  MWindowGUI *gui = mwindow->gui;
  if (mwindow->edl->session->auto_conf->autos[autoidx] && gui->canvas) {
    gui->canvas->draw_overlays();
    gui->canvas->flash();
  }
}

// Names of the overlay modes, by mode number.
const char *const mode_texts[PATCHBAY_MODES] = {
    "Normal", "Addition", "Subtract", "Multiply", "Divide", "Replace", "Max"};

}  // namespace

VPatchGUI::VPatchGUI(MWindow *mwindow, PatchBay *patchbay, VTrack *track, int x,
                     int y)
    : PatchGUI(mwindow, patchbay, (Track *)track, x, y),
      vtrack(track),
      fade(nullptr),
      mode(nullptr) {
  data_type = TRACK_VIDEO;
}

// The nudge field belongs to the base class's members and is not deleted here.
VPatchGUI::~VPatchGUI() {
  delete fade;
  delete mode;
}

int VPatchGUI::create_objects() { return update(x, y); }

// Moves the widgets that exist and keeps their x. The returned height counts both rows even when
// their widgets are absent. With y 100, a base height of 40 and rows of 20 and 25, the fader goes
// to 140, the menu to 160, and 85 is returned.
int VPatchGUI::reposition(int x, int y) {
  Theme *theme = mwindow->theme;
  int r = PatchGUI::reposition(x, y);
  if (fade) fade->reposition_window(fade->get_x(), y + r);
  int mode_y = y + r + theme->patch_fader_h;
  if (mode) mode->reposition_window(mode->get_x(), mode_y);
  if (nudge) nudge->reposition_window(nudge->get_x(), mode_y);
  return r + theme->patch_fader_h + theme->patch_mode_h;
}

int VPatchGUI::update(int x, int y) {
  Theme *theme = mwindow->theme;
  EDL *edl = mwindow->edl;
  // h is the whole height the track has, and r below is the part used so far, so h - r is what
  // remains for the next row.
  int h = track->vertical_span(theme);
  int r = PatchGUI::update(x, y);

  // For a track 70 high with 40 used by the base and rows of 20 and 25, 30 remain and the fader
  // fits; then 10 remain and the mode row does not.
  if (fade && h - r >= theme->patch_fader_h) {
    FloatAuto *previous = nullptr, *next = nullptr;
    // The curve is read at the selection's start, aligned to a frame and converted to the track's
    // own units.
    int64_t position = track->to_units(
        edl->align_to_frame(edl->local_session->get_selectionstart(1), 0), 0);
    float value = ((FloatAutos *)track->automation->autos[AUTOMATION_FADE])
                      ->get_value(position, PLAY_FORWARD, previous, next);
    fade->update(
        fade->get_w(), (int64_t)value,
        (int64_t)edl->local_session->automation_mins[AUTOGROUPTYPE_VIDEO_FADE],
        (int64_t)edl->local_session->automation_maxs[AUTOGROUPTYPE_VIDEO_FADE]);
  } else if (fade) {
    delete fade;
    fade = nullptr;
  } else if (h - r >= theme->patch_fader_h) {
    patchbay->add_subwindow(
        fade = new VFadePatch(mwindow, this, x, y + r, patchbay->get_w() - 10));
  }
  // Added even when there is no fader, so the mode row needs room for both rows and is the first
  // to go as a track shrinks.
  r += theme->patch_fader_h;

  if (mode) {
    // The menu and the nudge field share a row and go together. Both pointers are cleared because
    // reposition and the next update test them.
    if (h - r < theme->patch_mode_h) {
      delete mode;
      mode = nullptr;
      delete nudge;
      nudge = nullptr;
    } else {
      IntAuto *keyframe = VModePatch::get_keyframe(mwindow, this);
      mode->update(keyframe ? keyframe->value : TRANSFER_NORMAL);
      if (nudge) nudge->update();
    }
  } else if (h - r >= theme->patch_mode_h) {
    patchbay->add_subwindow(mode = new VModePatch(mwindow, this, x, y + r));
    mode->create_objects();
    // The menu's width places the nudge field: 10 pixels of gap before it and 10 left over at the
    // end. In a patch bay 150 wide, with x 0 and a menu of 40, the field starts at 50 and is 90
    // wide.
    int menu_w = mode->get_w();
    patchbay->add_subwindow(
        nudge = new NudgePatch(mwindow, this, x + menu_w + 10, y + r,
                               patchbay->get_w() - menu_w - 20));
  }
  return r + theme->patch_mode_h;
}

// Static because the constructor calls it for the slider's first value, before the object is
// built.
FloatAuto *VFadePatch::get_keyframe(MWindow *mwindow, VPatchGUI *patch) {
  return (FloatAuto *)patch_keyframe_at_cursor(mwindow, patch->track,
                                               AUTOMATION_FADE);
}

// Without a keyframe the slider starts at 100. A keyframe's value loses its fraction in the cast,
// so 87.6 starts at 87.
VFadePatch::VFadePatch(MWindow *mwindow, VPatchGUI *patch, int x, int y, int w)
    : GX_ISlider(x, y, 0, w, w,
                 (int64_t)mwindow->edl->local_session
                     ->automation_mins[AUTOGROUPTYPE_VIDEO_FADE],
                 (int64_t)mwindow->edl->local_session
                     ->automation_maxs[AUTOGROUPTYPE_VIDEO_FADE],
                 get_keyframe(mwindow, patch)
                     ? (int64_t)get_keyframe(mwindow, patch)->value
                     : 100),
      mwindow(mwindow),
      patch(patch) {}

// Returns how far the value moved, which handle_event passes on to ganged tracks: going from 80 to
// 65 gives -15. The old value must therefore be read before the keyframe is overwritten.
float VFadePatch::update_edl() {
  int existed = 0;
  FloatAuto *keyframe = (FloatAuto *)patch_keyframe_for_editing(
      mwindow, patch->track, AUTOMATION_FADE, &existed);
  float old_value = keyframe->value;
  keyframe->value = get_value();
  mwindow->undo->update_undo(_("fade"), LOAD_PLUGINS, existed ? this : nullptr);
  return keyframe->value - old_value;
}

int VFadePatch::handle_event() {
  // With Shift held the slider jumps back to 100. This comes before update_edl, which stores
  // whatever the slider then shows.
  if (shift_down()) {
    update((int64_t)100);
    set_tooltip(get_caption());
  }
  float change = update_edl();
  if (patch->track->gang)
    patch->patchbay->synchronize_faders(change, TRACK_VIDEO, patch->track);
  MWindowGUI *gui = mwindow->gui;
  // The handler is entered with the window locked. The lock is given up while rendering and
  // playback are told of the change, then taken again for the drawing and for the caller.
  gui->unlock_window();
  mwindow->restart_brender();
  mwindow->sync_parameters(CHANGE_PARAMS);
  gui->lock_window("VFadePatch::handle_event");
  redraw_overlays(mwindow, AUTOMATION_FADE);
  return 1;
}

IntAuto *VModePatch::get_keyframe(MWindow *mwindow, VPatchGUI *patch) {
  return (IntAuto *)patch_keyframe_at_cursor(mwindow, patch->track,
                                             AUTOMATION_MODE);
}

// The width is that of the normal mode's icon plus 20, or 20 alone when there is no such icon.
VModePatch::VModePatch(MWindow *mwindow, VPatchGUI *patch, int x, int y)
    : GX_PopupMenu(
          x, y,
          (patch->patchbay->mode_to_icon(TRANSFER_NORMAL)
               ? patch->patchbay->mode_to_icon(TRANSFER_NORMAL)->get_w()
               : 0) +
              20,
          "", 1, mwindow->theme->get_image_set("mode_popup"), 10),
      mwindow(mwindow),
      patch(patch),
      mode(get_keyframe(mwindow, patch) ? get_keyframe(mwindow, patch)->value
                                        : TRANSFER_NORMAL) {
  set_tooltip(_("Overlay mode"));
}

const char *VModePatch::mode_to_text(int mode) {
  // A number outside the table, such as -1, gets the normal mode's name instead of reading past
  // the array. The table holds untranslated names, translated at each call.
  if (mode < 0 || mode >= PATCHBAY_MODES) mode = TRANSFER_NORMAL;
  return _(mode_texts[mode]);
}

void VModePatch::create_objects() {
  for (int i = 0; i < PATCHBAY_MODES; i++)
    add_item(new VModePatchItem(this, mode_to_text(i), i));
  update(mode);
}

// Changes what is shown, not what is stored: the parameter hides the field mode, which keeps its
// value. A mode without an icon leaves the previous icon in place, though the check marks still
// move.
void VModePatch::update(int mode) {
  GX_Pixmap *icon = patch->patchbay->mode_to_icon(mode);
  if (icon) set_icon(icon);
  for (int i = 0; i < total_items(); i++) {
    VModePatchItem *item = (VModePatchItem *)get_item(i);
    item->set_checked(item->mode == mode);
  }
}

// Expects the field mode to hold the new choice already.
int VModePatch::handle_event() {
  update(mode);
  int existed = 0;
  IntAuto *keyframe = (IntAuto *)patch_keyframe_for_editing(
      mwindow, patch->track, AUTOMATION_MODE, &existed);
  keyframe->value = mode;
  mwindow->undo->update_undo(_("mode"), LOAD_PLUGINS, existed ? this : nullptr);
  mwindow->sync_parameters(CHANGE_PARAMS);
  redraw_overlays(mwindow, AUTOMATION_MODE);
  mwindow->session->changes_made = 1;
  return 1;
}

VModePatchItem::VModePatchItem(VModePatch *popup, const char *text, int mode)
    : GX_MenuItem(text), popup(popup), mode(mode) {}

int VModePatchItem::handle_event() {
  // Set first, since the popup's handler takes the choice from this field.
  popup->mode = mode;
  popup->handle_event();
  return 1;
}
