/*
 * Edits the mask of the compositor's affected track and writes each change straight into its
 * keyframes. The handlers that change a keyframe ask get_keyframe for the track, keyframe, mask
 * and point, alter what they find and redraw the compositor through update_preview. Data goes the
 * other way in update, which fills the widgets from the same lookup. Handlers run with this
 * window's lock held; get_keyframe with create set, delete_point and the preview refresh let it go
 * for a while and take it back before they return.
 */
#include "editor/windows/cwindowmaskgui.h"

#include <libintl.h>
#include <stdlib.h>
#include <strings.h>

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/maskautos.h"
#include "editor/model/track.h"
#include "editor/windows/cwindow.h"
#include "editor/windows/cwindowcanvas.h"
#include "editor/windows/cwindowgui.h"

#define _(text) gettext(text)

// Closes the gap by value: later points are copied one place down and the last object, by then a
// duplicate, is removed. With points A B C D and N 1 the array becomes A C D D, then A C D. The
// object at index N survives with its neighbour's values, so a MaskPoint pointer kept across this
// call means another point afterwards.
void delete_mask_point(MaskAutos *autos, int mask, int n) {
  auto from = [&](Auto *keyframe) {
    SubMask *submask = ((MaskAuto *)keyframe)->get_submask(mask);
    if (!submask || !submask->points.total) return;
    ArrayList<MaskPoint *> &points = submask->points;
    // A negative N counts as 0 and takes out the first point. With N at or past the last index
    // nothing is copied and only the removal below acts.
    for (int i = n < 0 ? 0 : n; i < points.total - 1; i++)
      *points.values[i] = *points.values[i + 1];
    points.remove_object();
  };
  // The default keyframe is held apart from the list that starts at first; walking the list alone
  // would leave it with one point more than the others.
  if (autos->default_keyframe) from(autos->default_keyframe);
  for (Auto *keyframe = autos->first; keyframe; keyframe = keyframe->next) from(keyframe);
}

// ---- Widgets ----

CWindowMaskMode::CWindowMaskMode(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y)
    : GX_PopupMenu(x, y, 200, mode_to_text(MASK_MODE_MULTIPLY), 1), mwindow(mwindow), gui(gui) {}

void CWindowMaskMode::create_objects() {
  add_item(new GX_MenuItem(mode_to_text(MASK_MODE_MULTIPLY)));
  add_item(new GX_MenuItem(mode_to_text(MASK_MODE_SUBTRACT)));
}

// These texts also serve as keys: handle_event compares the chosen text with them to get the mode
// back, so the menu items must be built from this method. Any mode other than multiply reads as
// subtract.
const char *CWindowMaskMode::mode_to_text(int mode) {
  return mode == MASK_MODE_MULTIPLY ? _("Multiply alpha") : _("Subtract alpha");
}

int CWindowMaskMode::handle_event() {
  Track *track;
  MaskAuto *keyframe;
  SubMask *mask;
  MaskPoint *point;
  // Create is 0 because only the track is needed here; changing the mode must not insert a
  // keyframe.
  gui->get_keyframe(track, keyframe, mask, point, 0);
  // The mode is the track's: it lives in the default keyframe only.
  if (track) {
    MaskAutos *autos = (MaskAutos *)track->automation->autos[AUTOMATION_MASK];
    if (autos->default_keyframe)
      ((MaskAuto *)autos->default_keyframe)->mode =
          !strcasecmp(get_text(), mode_to_text(MASK_MODE_MULTIPLY)) ? MASK_MODE_MULTIPLY
                                                                    : MASK_MODE_SUBTRACT;
  }
  gui->update_preview();
  return 1;
}

CWindowMaskValue::CWindowMaskValue(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y)
    : GX_ISlider(x, y, 0, 200, 200, 0, 100, 0), mwindow(mwindow), gui(gui) {}

int CWindowMaskValue::handle_event() {
  Track *track;
  MaskAuto *keyframe;
  SubMask *mask;
  MaskPoint *point;
  // With create set, this window's lock is let go and retaken inside the call, and a keyframe may
  // be inserted. The keyframe is null when there is no affected track; then nothing is stored,
  // though the preview is still redrawn.
  gui->get_keyframe(track, keyframe, mask, point, 1);
  if (keyframe) keyframe->value = (int)get_value();
  gui->update_preview();
  return 1;
}

CWindowMaskDelete::CWindowMaskDelete(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y)
    : GX_GenericButton(x, y, _("Delete")), mwindow(mwindow), gui(gui) {}

int CWindowMaskDelete::handle_event() {
  gui->delete_point();
  return 1;
}

CWindowMaskNumber::CWindowMaskNumber(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y)
    : GX_TumbleTextBox(gui, (long long)mwindow->edl->session->cwindow_mask, (long long)0,
                       (long long)SUBMASKS - 1, x, y, 100),
      mwindow(mwindow),
      gui(gui) {}

int CWindowMaskNumber::handle_event() {
  // Kept as typed; the keyframes clamp it when they look the mask up.
  mwindow->edl->session->cwindow_mask = atoi(get_text());
  // The masks have separate point lists, so X and Y are reloaded for the new one. Text that does
  // not start with a number became 0 in atoi, and update writes that 0 back into the box.
  gui->update();
  gui->update_preview();
  return 1;
}

CWindowMaskFeather::CWindowMaskFeather(MWindow *mwindow, CWindowMaskGUI *gui, int x, int y)
    : GX_TumbleTextBox(gui, (long long)0, (long long)0, (long long)255, x, y, 100),
      mwindow(mwindow),
      gui(gui) {}

int CWindowMaskFeather::handle_event() {
  Track *track;
  MaskAuto *keyframe;
  SubMask *mask;
  MaskPoint *point;
  gui->get_keyframe(track, keyframe, mask, point, 1);
  if (keyframe) keyframe->feather = (float)atof(get_text());
  gui->update_preview();
  return 1;
}

CWindowMaskBeforePlugins::CWindowMaskBeforePlugins(CWindowMaskGUI *gui, int x, int y)
    : GX_CheckBox(x, y, 1, _("Apply mask before plugins")), gui(gui) {}

int CWindowMaskBeforePlugins::handle_event() {
  Track *track;
  MaskAuto *keyframe;
  SubMask *mask;
  MaskPoint *point;
  gui->get_keyframe(track, keyframe, mask, point, 1);
  if (keyframe) keyframe->apply_before_plugins = get_value();
  gui->update_preview();
  return 1;
}

// ---- The window ----

CWindowMaskGUI::CWindowMaskGUI(MWindow *mwindow, CWindowTool *thread)
    : CWindowToolGUI(mwindow, thread, _("Vizavuv: Mask"), 330, 280) {}

// These four are not passed to add_subwindow in create_objects, unlike the other widgets, so they
// are deleted here. They start as null, which lets a window be deleted even if create_objects
// never ran.
CWindowMaskGUI::~CWindowMaskGUI() {
  delete number;
  delete feather;
  delete x;
  delete y;
}

void CWindowMaskGUI::create_objects() {
  lock_window("CWindowMaskGUI::create_objects");
  GX_Title *title;
  add_subwindow(title = new GX_Title(10, 10, _("Mode:")));
  add_subwindow(mode = new CWindowMaskMode(mwindow, this, title->get_w() + 10, 10));
  mode->create_objects();
  add_subwindow(new GX_Title(10, 50, _("Value:")));
  add_subwindow(value = new CWindowMaskValue(mwindow, this, 60, 50));
  add_subwindow(delete_button = new CWindowMaskDelete(mwindow, this, 10, 80));
  add_subwindow(new GX_Title(10, 110, _("Mask number:")));
  number = new CWindowMaskNumber(mwindow, this, 120, 110);
  number->create_objects();
  add_subwindow(new GX_Title(10, 140, _("Feather:")));
  feather = new CWindowMaskFeather(mwindow, this, 120, 140);
  feather->create_objects();
  GX_Title *x_title, *y_title;
  add_subwindow(x_title = new GX_Title(10, 170, _("X:")));
  x = new CWindowCoord(this, x_title->get_w() + 10, 170, (float)0);
  x->create_objects();
  add_subwindow(y_title = new GX_Title(x_title->get_w() + 160, 170, _("Y:")));
  y = new CWindowCoord(this, x_title->get_w() + 160 + y_title->get_w(), 170, (float)0);
  y->create_objects();
  add_subwindow(before_plugins = new CWindowMaskBeforePlugins(this, 10, 200));
  // Comes last because it writes to the widgets made above. It looks the keyframe up without
  // create, so the lock taken at the top stays held throughout.
  update();
  unlock_window();
}

// The results are found in a chain, each from the one before, and the first failure leaves the
// rest null. A caller that has a point therefore also has a mask, a keyframe and a track. With
// create set, the caller must hold this window's lock exactly where it can be released.
void CWindowMaskGUI::get_keyframe(Track *&track, MaskAuto *&keyframe, SubMask *&mask,
                                  MaskPoint *&point, int create) {
  CWindowGUI *cgui = thread->gui;
  keyframe = nullptr;
  mask = nullptr;
  point = nullptr;
  track = cgui->cwindow->calculate_affected_track();
  if (!track) return;
  // Inserting a keyframe redraws the timeline: not with this window held.
  if (create) unlock_window();
  keyframe = (MaskAuto *)cgui->cwindow->calculate_affected_auto(
      track->automation->autos[AUTOMATION_MASK], create, nullptr, 1);
  if (create) lock_window("CWindowMaskGUI::get_keyframe");
  if (!keyframe) return;
  mask = keyframe->get_submask(mwindow->edl->session->cwindow_mask);
  if (!mask) return;
  // The selected index belongs to the compositor, not to this mask, and may not fit it: index 4 in
  // a mask of four points gives no point.
  int n = cgui->affected_point;
  if (n >= 0 && n < mask->points.total) point = mask->points.values[n];
}

int CWindowMaskGUI::handle_event() {
  Track *track;
  MaskAuto *keyframe;
  SubMask *mask;
  MaskPoint *point;
  get_keyframe(track, keyframe, mask, point, 0);
  // Both coordinates are stored whichever box was changed, so the other box must already show the
  // point's current value; update sees to that.
  if (point) {
    point->x = (float)atof(x->get_text());
    point->y = (float)atof(y->get_text());
  }
  update_preview();
  return 1;
}

void CWindowMaskGUI::update() {
  Track *track;
  MaskAuto *keyframe;
  SubMask *mask;
  MaskPoint *point;
  get_keyframe(track, keyframe, mask, point, 0);
  if (point) {
    x->update(point->x);
    y->update(point->y);
  }
  // A mask implies a keyframe, as get_keyframe returns before looking for a mask when it has none.
  // Without one the widgets keep what they last showed.
  if (mask) {
    feather->update((long long)keyframe->feather);
    value->update((int64_t)keyframe->value);
    before_plugins->update(keyframe->apply_before_plugins);
  }
  number->update((long long)mwindow->edl->session->cwindow_mask);
  if (track) {
    MaskAutos *autos = (MaskAutos *)track->automation->autos[AUTOMATION_MASK];
    if (autos->default_keyframe)
      mode->set_text(CWindowMaskMode::mode_to_text(((MaskAuto *)autos->default_keyframe)->mode));
  }
}

void CWindowMaskGUI::update_preview() { refresh_compositor(); }

int CWindowMaskGUI::keypress_event() {
  int key = get_keypress();
  if (key == BACKSPACE || key == DELETE) {
    delete_point();
    return 1;
  }
  // Other keys go on to the base class, where W closes the window.
  return CWindowToolGUI::keypress_event();
}

void CWindowMaskGUI::delete_point() {
  // The point goes from the project under the main window's lock, as the
  // compositor's own mask edits do; this window's is let go meanwhile.
  unlock_window();
  if (mwindow->gui) mwindow->gui->lock_window("CWindowMaskGUI::delete_point");
  // Looked up after the main window's lock is taken, so the track found is the one the deletion
  // then works on under that same lock.
  Track *track = thread->gui->cwindow->calculate_affected_track();
  if (track)
    delete_mask_point((MaskAutos *)track->automation->autos[AUTOMATION_MASK],
                      mwindow->edl->session->cwindow_mask, thread->gui->affected_point);
  if (mwindow->gui) mwindow->gui->unlock_window();
  lock_window("CWindowMaskGUI::delete_point");
  // Left only after this window's lock is back, since the caller goes on as its holder.
  if (!track) return;
  update();
  update_preview();
}
