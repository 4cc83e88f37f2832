/*
 * Builds and refreshes the controls of an audio track's patch and writes what the user does with
 * them into the track's automation. APatchGUI stacks its rows under the base class's part, and
 * update() creates, refreshes or deletes each one by the height left in the track. Moving the
 * fader or the pan control goes the other way: its handle_event() gets a keyframe to edit at the
 * cursor, stores the control's value there, records an undo step and then syncs the parameters.
 * The cursor in the local session ties both directions together.
 */
#include "editor/timeline/apatchgui.h"

#include <libintl.h>

#include <algorithm>

#include "base/vframe.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/atrack.h"
#include "editor/model/autos.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/panautos.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/trackcanvas.h"
#include "toolkit/gxpan.h"
#include "toolkit/gxresources.h"

#define _(text) gettext(text)

namespace {

// The frame-aligned cursor in the track's units.
int64_t cursor_units(MWindow *mwindow, Track *track) {
  EDL *edl = mwindow->edl;
  return track->to_units(
      edl->align_to_frame(edl->local_session->get_selectionstart(1), 0), 0);
}

// Nothing is drawn unless the session shows this kind of automation. The canvas pointer can be
// null, so it is tested before use.
void redraw_overlays(MWindow *mwindow, int autoidx) {
  MWindowGUI *gui = mwindow->gui;
  if (mwindow->edl->session->auto_conf->autos[autoidx] && gui->canvas) {
    gui->canvas->draw_overlays();
    gui->canvas->flash();
  }
}

// The pan row's height: the theme's, or the pan control's own when that is
// taller, so that the control never reaches into the next track's patch.
int pan_row_h(Theme *theme) {
  VFrame **images =
      gx_widget_images(GX_WindowBase::get_resources()->pan_data, GX_PAN_IMAGES);
  // Without an image the control counts as 0 high and the theme's height stands. With a theme
  // height of 30 and an image 42 high, the row becomes 42.
  int control_h = images && images[PAN_UP] ? images[PAN_UP]->get_h() : 0;
  return std::max(theme->patch_pan_h, control_h);
}

}  // namespace

// The three rows start null, which update() reads as not yet created.
APatchGUI::APatchGUI(MWindow *mwindow, PatchBay *patchbay, ATrack *track, int x,
                     int y)
    : PatchGUI(mwindow, patchbay, (Track *)track, x, y),
      atrack(track),
      fade(nullptr),
      meter(nullptr),
      pan(nullptr) {
  data_type = TRACK_AUDIO;
}

// Rows that did not fit the track are null here, and deleting null does nothing.
APatchGUI::~APatchGUI() {
  delete fade;
  delete meter;
  delete pan;
}

// Creation is a first update(): the rows are still null, so those that fit get built.
int APatchGUI::create_objects() { return update(x, y); }

// Moves the existing rows without creating or deleting any, so its offsets must match those in
// update(). Each control keeps its own x and only y follows the patch. The heights of missing rows
// are added too, as update() does for its result.
int APatchGUI::reposition(int x, int y) {
  Theme *theme = mwindow->theme;
  int r = PatchGUI::reposition(x, y);
  if (fade) fade->reposition_window(fade->get_x(), y + r);
  if (meter)
    meter->reposition_window(meter->get_x(), y + r + theme->patch_fader_h,
                             meter->get_w());
  int pan_y = y + r + theme->patch_fader_h + theme->patch_meter_h;
  if (pan) pan->reposition_window(pan->get_x(), pan_y);
  if (nudge) nudge->reposition_window(nudge->get_x(), pan_y);
  return r + theme->patch_fader_h + theme->patch_meter_h + pan_row_h(theme);
}

// Lays the rows out from the top: h is the track's whole height and r the part used so far. r
// grows by a row's height whether or not the row exists, so lower rows never move up into a gap.
// With h 100, r 40 and rows of 20, 15 and 30, the fader finds 60 left and the meter 40, so both
// fit; the pan row finds 25 and is left out.
int APatchGUI::update(int x, int y) {
  Theme *theme = mwindow->theme;
  EDL *edl = mwindow->edl;
  int h = track->vertical_span(theme);
  int r = PatchGUI::update(x, y);
  int group = AUTOGROUPTYPE_AUDIO_FADE;
  // The range is read on every update, so an existing fader takes on a changed range together with
  // its value.
  float min = edl->local_session->automation_mins[group];
  float max = edl->local_session->automation_maxs[group];

  if (fade && h - r >= theme->patch_fader_h) {
    FloatAuto *previous = nullptr, *next = nullptr;
    float value = ((FloatAutos *)track->automation->autos[AUTOMATION_FADE])
                      ->get_value(cursor_units(mwindow, track), PLAY_FORWARD,
                                  previous, next);
    fade->update(fade->get_w(), value, min, max);
  } else if (fade) {
    delete fade;
    // The pointer has to be cleared: reposition(), the destructor and the next update() take a
    // non-null row for a live control.
    fade = nullptr;
  } else if (h - r >= theme->patch_fader_h) {
    patchbay->add_subwindow(
        fade = new AFadePatch(mwindow, this, x, y + r, patchbay->get_w() - 10));
  }
  r += theme->patch_fader_h;

  if (meter && h - r < theme->patch_meter_h) {
    delete meter;
    meter = nullptr;
  } else if (!meter && h - r >= theme->patch_meter_h) {
    patchbay->add_subwindow(meter = new AMeterPatch(mwindow, this, x, y + r));
  }
  r += theme->patch_meter_h;

  int pan_h = pan_row_h(theme);
  if (pan && h - r >= pan_h) {
    // The handle is passed on only while the control has as many values as the session has
    // channels. A control built for 2 channels in a session that now has 6 takes the other branch
    // and gets the new count and positions.
    if (pan->get_total_values() == edl->session->audio_channels) {
      PanAuto *previous = nullptr, *next = nullptr;
      int handle_x, handle_y;
      ((PanAutos *)track->automation->autos[AUTOMATION_PAN])
          ->get_handle(handle_x, handle_y, cursor_units(mwindow, track),
                       PLAY_FORWARD, previous, next);
      pan->update(handle_x, handle_y);
    } else {
      pan->change_channels(edl->session->audio_channels,
                           edl->session->achannel_positions);
    }
    if (nudge) nudge->update();
  } else if (pan) {
    delete pan;
    pan = nullptr;
    // The nudge field shares the pan control's row, so the two are created and deleted together.
    delete nudge;
    nudge = nullptr;
  } else if (h - r >= pan_h) {
    patchbay->add_subwindow(pan = new APanPatch(mwindow, this, x + 10, y + r));
    // The nudge field gets the width beside the pan control. In a patchbay 150 wide with a pan
    // control 40 wide, it starts at x + 60 and is 80 wide.
    int pan_w = pan->get_w();
    patchbay->add_subwindow(
        nudge = new NudgePatch(mwindow, this, x + pan_w + 20, y + r,
                               patchbay->get_w() - pan_w - 30));
  }
  return r + pan_h;
}

// Static, because the constructor calls it while initializing the base class, before this object's
// own members are set.
FloatAuto *AFadePatch::get_keyframe(MWindow *mwindow, APatchGUI *patch) {
  return (FloatAuto *)patch_keyframe_at_cursor(mwindow, patch->track,
                                               AUTOMATION_FADE);
}

// The slider starts at the keyframe's value, or at 0 when there is no keyframe.
AFadePatch::AFadePatch(MWindow *mwindow, APatchGUI *patch, int x, int y, int w)
    : GX_FSlider(x, y, 0, w, w,
                 mwindow->edl->local_session
                     ->automation_mins[AUTOGROUPTYPE_AUDIO_FADE],
                 mwindow->edl->local_session
                     ->automation_maxs[AUTOGROUPTYPE_AUDIO_FADE],
                 get_keyframe(mwindow, patch)
                     ? get_keyframe(mwindow, patch)->value
                     : 0),
      mwindow(mwindow),
      patch(patch) {}

float AFadePatch::update_edl() {
  int existed = 0;
  FloatAuto *keyframe = (FloatAuto *)patch_keyframe_for_editing(
      mwindow, patch->track, AUTOMATION_FADE, &existed);
  // Read before it is overwritten, so that the result is the change: going from -6 to -2 returns
  // 4.
  float old_value = keyframe->value;
  keyframe->value = get_value();
  // Moves on one keyframe merge into one step; an inserted keyframe gets
  // a step of its own.
  mwindow->undo->update_undo(_("fade"), LOAD_PLUGINS, existed ? this : nullptr);
  return keyframe->value - old_value;
}

// The shift reset must come first, since update_edl() takes its value from the slider. For a
// ganged track, synchronize_faders() is given the change rather than the new value, and the
// parameters are synced after that.
int AFadePatch::handle_event() {
  if (shift_down()) {
    update(0.0f);
    set_tooltip(get_caption());
  }
  float change = update_edl();
  if (patch->track->gang)
    patch->patchbay->synchronize_faders(change, TRACK_AUDIO, patch->track);
  mwindow->sync_parameters(CHANGE_PARAMS);
  redraw_overlays(mwindow, AUTOMATION_FADE);
  return 1;
}

PanAuto *APanPatch::get_keyframe(MWindow *mwindow, APatchGUI *patch) {
  return (PanAuto *)patch_keyframe_at_cursor(mwindow, patch->track,
                                             AUTOMATION_PAN);
}

// With no keyframe the handle starts at 0, 0 and no channel values are handed over.
APanPatch::APanPatch(MWindow *mwindow, APatchGUI *patch, int x, int y)
    : GX_Pan(
          x, y, 50, 1.0, mwindow->edl->session->audio_channels,
          mwindow->edl->session->achannel_positions,
          get_keyframe(mwindow, patch) ? get_keyframe(mwindow, patch)->handle_x
                                       : 0,
          get_keyframe(mwindow, patch) ? get_keyframe(mwindow, patch)->handle_y
                                       : 0,
          get_keyframe(mwindow, patch) ? get_keyframe(mwindow, patch)->values
                                       : nullptr),
      mwindow(mwindow),
      patch(patch) {
  set_tooltip(_("Pan"));
}

int APanPatch::handle_event() {
  int existed = 0;
  PanAuto *keyframe = (PanAuto *)patch_keyframe_for_editing(
      mwindow, patch->track, AUTOMATION_PAN, &existed);
  keyframe->handle_x = get_stick_x();
  keyframe->handle_y = get_stick_y();
  int channels = mwindow->edl->session->audio_channels;
  // The smallest of three counts limits the copy: the session's channels, the values the control
  // holds and MAXCHANNELS. With 6 session channels and a control still holding 2 values, just
  // values[0] and values[1] are written and the others keep what they had.
  if (channels > get_total_values()) channels = get_total_values();
  if (channels > MAXCHANNELS) channels = MAXCHANNELS;
  for (int i = 0; i < channels; i++) keyframe->values[i] = get_values()[i];
  mwindow->undo->update_undo(_("pan"), LOAD_PLUGINS, existed ? this : nullptr);
  mwindow->sync_parameters(CHANGE_PARAMS);
  // Editing an existing keyframe does not move it in time, so the overlays are redrawn only after
  // an insertion.
  if (!existed) redraw_overlays(mwindow, AUTOMATION_PAN);
  return 1;
}

AMeterPatch::AMeterPatch(MWindow *mwindow, APatchGUI *patch, int x, int y)
    : GX_Meter(x, y, METER_HORIZ, patch->patchbay->get_w() - 10,
               mwindow->edl->session->min_meter_db,
               mwindow->edl->session->max_meter_db,
               mwindow->edl->session->meter_format, 0, 240, 24),
      mwindow(mwindow),
      patch(patch) {}

// Must be entered with this window's lock held. Other buttons, and presses outside the meter, go
// to the base class.
int AMeterPatch::button_press_event() {
  // A left press clears the over indicator of every meter. That takes the
  // level window's lock before this window's, in the order the level
  // window's own meters take them, so this window's is let go meanwhile.
  if (is_event_win() && cursor_inside() && get_buttonpress() == 1) {
    unlock_window();
    mwindow->reset_meters();
    // Taken again before returning, so the caller still holds the lock it came with.
    lock_window("AMeterPatch::button_press_event");
    return 1;
  }
  return GX_Meter::button_press_event();
}
